#pragma once
// Databases the upgrade tests bring up to date, and what they read of them.

#include "TestDatabase.h"
#include "TestWorld.h"
#include "core/archives/TitolarioLivelli.h"
#include "core/cases/Pratiche.h"
#include "core/database/DataAccess.h"
#include "core/database/DatabaseSchema.h"
#include "core/database/SchemaUpgrade.h"
#include "core/startup/RunState.h"
#include "core/text/Language.h"
#include "platform/db/Connection.h"
#include "platform/db/QueuedWriteTransaction.h"
#include "platform/db/Recordset.h"
#include "platform/db/Schema.h"
#include "platform/dialogs/Dialogs.h"
#include "platform/settings/Settings.h"
#include <optional>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QThread>
#include <QTimer>
#include <QtTest>
#include <atomic>

using namespace vlt::db;
using vlt::dialogs::Script;

// Every table's definition and rows, to tell whether anything changed.
inline QString dump(Connection &c) {
    SchemaReader schema(c);
    QString out = QStringLiteral("views: ") + schema.views().join(',') + '\n';
    QStringList tabelle = schema.tables();
    tabelle.sort(Qt::CaseInsensitive);
    for (const QString &t : tabelle) {
        out += t + ':';
        QStringList ordine;
        for (const ColumnInfo &col : schema.columns(t)) {
            out += QStringLiteral(" %1 %2 %3 %4")
                       .arg(col.name, col.declaredType)
                       .arg(col.nullable)
                       .arg(col.primaryKey);
            ordine << QString::number(col.ordinal);
        }
        for (const ForeignKeyInfo &fk : schema.foreignKeys(t))
            out += QStringLiteral(" %1>%2").arg(fk.name, fk.pkTable);
        out += '\n';
        Recordset r = c.query(QStringLiteral("SELECT * FROM %1 ORDER BY %2").arg(t, ordine.join(',')));
        for (r.MoveFirst(); !r.isEOF(); r.MoveNext()) {
            QStringList v;
            for (int i = 0; i < r.fieldCount(); ++i)
                v << (r.value(i).isNull() ? QStringLiteral("<null>") : r.value(i).toString());
            out += v.join('|') + '\n';
        }
    }
    return out;
}

inline bool haColonna(Connection &c, const char *tabella, const char *colonna) {
    return SchemaReader(c).hasColumn(tabella, colonna);
}

inline int conta(Connection &c, const QString &sql, const QVariantList &p = {}) {
    return c.scalar(sql, p).toInt();
}

// The rows of a one-column query, joined by commas.
inline QString elenco(Connection &c, const QString &sql) {
    QStringList out;
    Recordset r = c.query(sql);
    for (r.MoveFirst(); !r.isEOF(); r.MoveNext())
        out << r.value(0).toString();
    return out.join(',');
}

inline int boxCon(const Script &s, const QString &testo) {
    int n = 0;
    for (const auto &b : s.shown())
        n += b.text == testo;
    return n;
}

// The base tables holding a few rows, as an office's old file would, on the
// open, empty database c.
inline bool riempiDatabaseVecchio(Connection &c) {
    if (!CreaDatabaseBase(c))
        return false;
    const QList<QVariantList> utenti = {{2, "anna"}, {3, "bruno"}};
    for (const QVariantList &u : utenti)
        if (!c.exec("INSERT INTO Utenti (IDUtente, UserID, Password, IDGruppo) VALUES (?, ?, ?, 2)",
                    u + QVariantList{"x"}))
            return false;
    for (int id = 1; id <= 3; ++id)
        if (!c.exec("INSERT INTO Protocolli (IDProtocollo, NumProtocollo, DataProtocollo, EntrataUscita, "
                    "Oggetto, "
                    "IDUtente, FileAssociato) VALUES (?, ?, ?, 1, ?, 2, ?)",
                    {id * 10, id, QStringLiteral("2009-03-0%1 10:00:00").arg(id), "Richiesta",
                     "cartella vecchia"}))
            return false;
    return true;
}

// A base database holding a few rows, as an office's old file would.
inline bool databaseVecchio(Connection &c, const QString &path) {
    return ApriDatabaseVuotaDiProva(c, path) && riempiDatabaseVecchio(c);
}

// Planner statistics kept for a table (sqlite_stat1, pg_statistic): only an
// ANALYZE makes them.
inline int statistiche(Connection &c, const QString &tabella) {
    return conta(c,
                 c.dialect() == Dialect::SQLite
                     ? QStringLiteral("SELECT count(*) FROM sqlite_master AS m WHERE m.name = 'sqlite_stat1' "
                                      "AND EXISTS (SELECT 1 FROM sqlite_stat1 WHERE lower(tbl) = lower(?))")
                     : QStringLiteral("SELECT count(*) FROM pg_stats WHERE tablename = lower(?)"),
                 {tabella});
}

// An old database brought to the step before passo: a copy of one built so
// once, unless the steps would do something outside the database in this
// world (a documents folder to make, a list layout to forget).
inline bool databaseAlPasso(Connection &c, const QString &path, int passo) {
    Script muto;
    const auto alPasso = [passo](Connection &d) {
        return riempiDatabaseVecchio(d) && EseguiPassiAggiornamento(d, passo - 1).completato;
    };
    if (Stato().CartellaDocumenti.isEmpty() &&
        vlt::settings::settingKeys(kTitoloProgramma, QStringLiteral("sorvaneProtocolliNotificati")).isEmpty())
        return ApriCopiaDiProva(c, path, QStringLiteral("vecchio%1").arg(passo), alPasso);
    return ApriDatabaseVuotaDiProva(c, path) && alPasso(c);
}

struct CartellaDocumentiDiProva {
    explicit CartellaDocumentiDiProva(const QString &p) { Stato().CartellaDocumenti = p; }
    ~CartellaDocumentiDiProva() { Stato().CartellaDocumenti.clear(); }
};

// What every upgrade test program holds, and undoes after each function.
struct ProgrammaAggiornamento {
    // The databases made here are fixtures: their passwords are hashed at the least cost.
    CostoHashMinimo costoHash;
    // A failed or interrupted step a function planted is gone after it.
    static void annullaPassiDiProva() {
        ImpostaPassoFallitoPerProva(0);
        ImpostaDentroPassoPerProva({});
    }
};
