#pragma once
// The register the search tests read: five entries of two users in three
// sectors (below), on the test backend, with the helpers that list what a
// filter finds, count the engine's steps and read the server's plan.

#include "DatabaseDelProgramma.h"
#include "TestServer.h"
#include "core/register/CondizioniVisibilita.h"
#include "core/register/QueryRegistro.h"
#include "core/startup/RunState.h"
#include "platform/db/PagedQueryModel.h"
#include "platform/db/Recordset.h"

#include <QRegularExpression>
#include <QSqlDriver>
#include <QtTest>

#include <functional>
#include <memory>
#include <sqlite3.h>

using Chiavi = QList<int>;

// Sectors 1 (seeded) to 3; users 2 "mario" (sector 1) and 3 "luisa"
// (sectors 2, 3); contacts C1 and C2. Entries:
// 1 2024-01-10 in,  sector 1, Posta ordinaria, Lettera,       mario, C1, title 1, case "Lavori"
// 2 2024-03-05 out, sector 2, Raccomandata,    Comunicazione, luisa, doc date 2024-03-01, secondary AB-7
// 3 2025-02-01 in,  sector 2, Posta ordinaria, Fattura,       mario, C2, C1 a further recipient, class 5
// 4 2025-06-30 23:30 out, sector 1, E-mail,    Lettera,       luisa, cancelled, sub-class 9
// 5 2025-07-01 in,  sector 3, Fax,             Circolare,     luisa, recipient "Verdi Anna" in Ferrara
struct Registro : DatabaseDelProgramma {
    Registro() {
        ok = ok &&
             c.exec("INSERT INTO Settori (IDSettore, Settore) VALUES (2, 'Ragioneria'), (3, 'Tecnico')") &&
             c.exec("UPDATE Settori SET GestitoDaTuttiGliUtenti = 0") &&
             c.exec("INSERT INTO Utenti (IDUtente, UserID) VALUES (2, 'mario'), (3, 'luisa')") &&
             c.exec(
                 "INSERT INTO DettaglioSettoriUtenti (IDSettore, IDUtente) VALUES (1, 2), (2, 3), (3, 3)") &&
             c.exec("INSERT INTO Contatti (IDContatto, RagioneSociale) VALUES ('C1', 'Rossi Mario'), "
                    "('C2', 'O''Brien & Figli')") &&
             c.exec("INSERT INTO Pratiche (IDPratica, Titolo) VALUES (1, 'Lavori'), (2, 'Bilancio')") &&
             inserisci(1, "2024-01-10 00:00:00", 1, 1, 1, 1, 2, "C1", "Rossi Mario", "Bologna",
                       "Richiesta contributo per la CITTÀ", {}) &&
             inserisci(2, "2024-03-05 00:00:00", 2, 2, 2, 2, 3, {}, "Ufficio tributi", "Modena",
                       "Risposta: sconto 50% e sconto_speciale", {}) &&
             inserisci(3, "2025-02-01 00:00:00", 1, 2, 1, 3, 2, "C2", "O'Brien & Figli", "Cork",
                       "Fattura C:\\archivio\\2025", "nota breve") &&
             inserisci(4, "2025-06-30 23:30:00", 2, 1, 4, 1, 3, {}, "Παπαδόπουλος", "Αθήνα",
                       "Ελληνικό κείμενο", "Annullato per errore") &&
             inserisci(5, "2025-07-01 00:00:00", 1, 3, 3, 4, 3, {}, "Comune", "Parma", "Circolare ab", {}) &&
             c.exec("UPDATE Protocolli SET IDTitolo = 1, IDPratica = 1 WHERE IDProtocollo = 1") &&
             c.exec("UPDATE Protocolli SET DataDocumento = '2024-03-01 00:00:00', NumProtocolloSecondario = "
                    "'AB-7' "
                    "WHERE IDProtocollo = 2") &&
             c.exec("UPDATE Protocolli SET IDClasse = 5 WHERE IDProtocollo = 3") &&
             c.exec("UPDATE Protocolli SET Annullato = 1, IDSottoClasse = 9 WHERE IDProtocollo = 4") &&
             c.exec("INSERT INTO DettaglioProtocolliClienti (IDProtocollo, IDContatto, MittenteDestinatario, "
                    "Comune) "
                    "VALUES (3, 'C1', 'Rossi Mario', 'Bologna'), (5, NULL, 'Verdi Anna', 'Ferrara')");
    }
    bool inserisci(int id, const char *data, int verso, int settore, int corr, int doc, int utente,
                   const QVariant &contatto, const QString &nome, const QString &comune,
                   const QString &oggetto, const QVariant &note) {
        return c.exec(
            "INSERT INTO Protocolli (IDProtocollo, NumProtocollo, DataProtocollo, EntrataUscita, IDSettore, "
            "IDTipoCorrispondenza, IDTipoDocumento, IDUtente, IDContatto, MittenteDestinatario, Comune, "
            "Oggetto, Note) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
            {id, id, QString::fromLatin1(data), verso, settore, corr, doc, utente,
             contatto.isValid() ? contatto : QVariant(QMetaType::fromType<QString>()), nome, comune, oggetto,
             note.isValid() ? note : QVariant(QMetaType::fromType<QString>())});
    }
    // The user as the register window sees him.
    UtenteRegistro utente(int id) {
        Stato().IDUtenteCorrente = id;
        const UtenteRegistro u{CondizioneBarraProtocolli(c, id), id, false};
        Stato().IDUtenteCorrente = 0;
        return u;
    }
    // Every key of the list, newest first, read in blocks of a few rows.
    static Chiavi lette(vlt::db::PagedQueryModel &m, const vlt::db::SqlCondition &q) {
        m.setBlockSize(4);
        if (!m.setQuery(q.sql, q.values))
            return {-1};
        m.setRowSelect(RigheRegistro());
        m.setSort(-1, Qt::DescendingOrder);
        Chiavi out;
        for (int i = 0; i < m.rowCount(); ++i)
            out << m.data(m.index(i, 0)).toInt();
        return out;
    }
    // The list of the filter's query for the user, as lette reads it.
    Chiavi letteDelFiltro(vlt::db::PagedQueryModel &m, const FiltroProtocolli &f, const UtenteRegistro &u) {
        vlt::db::SqlCondition q;
        if (!QueryRegistro(c.dialect(), f, u, &q))
            return {-2};
        return lette(m, q);
    }
    // The same list read again part after part, newest keys first.
    static Chiavi aPezzi(vlt::db::PagedQueryModel &m, const QList<vlt::db::PagedQueryModel::KeyPart> &parti) {
        if (!m.setKeyParts(parti))
            return {-1};
        Chiavi out;
        for (int i = 0; i < m.rowCount(); ++i)
            out << m.data(m.index(i, 0)).toInt();
        return out;
    }
    Chiavi righe(const FiltroProtocolli &f, const UtenteRegistro &u = {}) {
        vlt::db::SqlCondition q;
        if (!QueryRegistro(c.dialect(), f, u, &q))
            return {-2};
        vlt::db::Recordset rs = c.query("SELECT IDProtocollo FROM (" + q.sql + ") AS r ORDER BY 1", q.values);
        Chiavi out;
        if (!rs.isOpen()) {
            qWarning("%s", qPrintable(c.lastError()));
            return {-1};
        }
        for (rs.MoveFirst(); rs.hasCurrent(); rs.MoveNext())
            out << rs.value(0).toInt();
        return out;
    }
};

// The engine's steps a routine takes on the connection (SQLite; none on the
// server).
inline qint64 passiDi(vlt::db::Connection &c, const std::function<void()> &fai) {
    sqlite3 *db = nullptr;
    if (c.dialect() == vlt::db::Dialect::SQLite) {
        const QVariant h = c.database().driver()->handle();
        if (h.isValid() && qstrcmp(h.typeName(), "sqlite3*") == 0)
            db = *static_cast<sqlite3 *const *>(h.constData());
    }
    qint64 n = 0;
    if (db)
        sqlite3_progress_handler(
            db, 1,
            [](void *conta) {
                ++*static_cast<qint64 *>(conta);
                return 0;
            },
            &n);
    fai();
    if (db)
        sqlite3_progress_handler(db, 0, nullptr, nullptr);
    return n;
}

inline QDate d(const char *iso) {
    return QDate::fromString(QString::fromLatin1(iso), Qt::ISODate);
}

// The server's plan of a statement, its values written in (an EXPLAIN
// cannot be prepared), lower case; `come` adds EXPLAIN's options.
inline QString pianoServer(vlt::db::Connection &c, vlt::db::SqlCondition q, const QString &come = {}) {
    qsizetype da = 0;
    for (const QVariant &v : std::as_const(q.values)) {
        const qsizetype i = q.sql.indexOf(QLatin1Char('?'), da);
        const QString testo = v.typeId() == QMetaType::QDateTime
                                  ? v.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))
                                  : v.toString();
        const bool quotato = v.typeId() == QMetaType::QString || v.typeId() == QMetaType::QDateTime;
        const QString valore = quotato ? QLatin1Char('\'') +
                                             QString(testo).replace(QLatin1Char('\''), QLatin1String("''")) +
                                             QLatin1Char('\'')
                                       : testo;
        q.sql.replace(i, 1, valore);
        da = i + valore.size();
    }
    const vlt::db::Recordset r = c.query(QStringLiteral("EXPLAIN ") + come + QLatin1Char(' ') + q.sql);
    QStringList righe;
    for (int i = 0; i < r.RecordCount(); ++i)
        righe << r.row(i).value(0).toString();
    return righe.join(QLatin1Char('\n')).toLower();
}

// The pages the server's statements of a routine read (its SELECTs run
// again under EXPLAIN ANALYZE): the steps' count of the server.
inline qint64 pagineDi(vlt::db::Connection &c, const std::function<void()> &fai) {
    QList<vlt::db::SqlCondition> fatte;
    c.setStatementObserver([&](const QString &sql, const QVariantList &values, qint64) {
        if (sql.trimmed().startsWith(QLatin1String("SELECT"), Qt::CaseInsensitive))
            fatte.append({sql, values});
    });
    fai();
    c.setStatementObserver({});
    static const QRegularExpression pagine(
        QStringLiteral(R"(^\s*buffers: shared(?: hit=(\d+))?(?: read=(\d+))?)"));
    qint64 n = 0;
    for (const vlt::db::SqlCondition &q : std::as_const(fatte)) {
        // The top node's buffers hold its children's.
        const QString piano = pianoServer(c, q, QStringLiteral("(ANALYZE, BUFFERS)"));
        for (const QString &riga : piano.split(QLatin1Char('\n'))) {
            const QRegularExpressionMatch m = pagine.match(riga);
            if (m.hasMatch()) {
                n += m.captured(1).toLongLong() + m.captured(2).toLongLong();
                break;
            }
        }
    }
    return n;
}

// The rows of one function share the register its first row made (a new
// database per row took most of the run on the server).
class RegistroDelleRighe {
public:
    // prepara adds what every row of the function reads; a row undoes what it
    // changes itself. Null (the failure reported) when it could not be made.
    // `insieme`: a name shared by the functions that read the same register.
    Registro *per(const std::function<void(Registro &)> &prepara, const QByteArray &insieme = {}) {
        const QByteArray chi = insieme.isEmpty() ? QByteArray(QTest::currentTestFunction()) : insieme;
        if (m_righe && m_funzione == chi)
            return m_righe.get();
        m_funzione = chi;
        m_righe.reset(); // gone before the next one, so their worlds nest
        m_righe = std::make_unique<Registro>();
        if (m_righe->ok)
            prepara(*m_righe);
        if (!m_righe->ok || QTest::currentTestFailed())
            m_righe.reset();
        return m_righe.get();
    }
    void reset() { m_righe.reset(); }

private:
    QByteArray m_funzione;
    std::unique_ptr<Registro> m_righe;
};

Q_DECLARE_METATYPE(FiltroProtocolli)
