#pragma once
// A private world for the list control's tests: settings and language files
// in a temporary folder, a database on the test backend (tests/support/
// TestServer) with one small table built by plain SQL, and controls made the
// way a host window makes them.

#include "TestServer.h"
#include "controls/list-view/Sorvane8_ML.h"
#include "platform/db/Connection.h"
#include "platform/db/Schema.h"
#include "platform/dialogs/Dialogs.h"

#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QTableView>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

using vlt::sorvane::Sorvane8_ML;

class ListViewWorld {
    QTemporaryDir m_dir; // first made, last removed
    QByteArray m_oldConfig;

public:
    vlt::db::Connection conn;

    ListViewWorld() {
        QLocale::setDefault(QLocale(QLocale::Italian, QLocale::Italy));
        m_oldConfig = qgetenv("VELTRONA_CONFIG_DIR");
        QDir().mkpath(m_dir.filePath("config"));
        qputenv("VELTRONA_CONFIG_DIR", m_dir.filePath("config").toUtf8());
        QDir().mkpath(langDir());
        write(langDir() + "/LangSetting.ini", "[Language]\nCurrentLanguage=italian\n");
        QByteArray lng = "[Strings]\n";
        for (int i = 1; i <= 28; ++i)
            if (i < 6 || i > 12)
                lng += QString("LE%1=T%1\n").arg(i, 2, 10, QChar('0')).toUtf8();
        lng += "LE06=Sono presenti\nLE07=record\nLE08=in\nLE09=pagine\nLE10=\"Pagina \"\n"
               "LE11=Nessun record\nLE12=Un record\nLE32=Sono presenti più di [X] record\n"
               "0024=Errore\nAG44=Non riuscito\n";
        write(langDir() + "/italian.lng", lng);
        ApriDatabaseVuotaDiProva(conn, m_dir.filePath("elenco.sqlite"));
        const vlt::db::Dialect d = conn.dialect();
        vlt::db::createServerSupport(conn);
        conn.exec("CREATE TABLE Voci (IDVoce INTEGER PRIMARY KEY, Oggetto " +
                  vlt::db::columnTypeSql("Text(100)", d) + ", DataVoce " +
                  vlt::db::columnTypeSql("DateTime", d) + ", Importo DOUBLE PRECISION, Codice " +
                  vlt::db::columnTypeSql("Text(20)", d) + ")");
    }
    ~ListViewWorld() {
        if (m_oldConfig.isEmpty())
            qunsetenv("VELTRONA_CONFIG_DIR");
        else
            qputenv("VELTRONA_CONFIG_DIR", m_oldConfig);
    }

    QString path(const QString &rel) const { return m_dir.filePath(rel); }
    bool sqlite() const { return conn.dialect() == vlt::db::Dialect::SQLite; }
    // A second connection to the world's database (another computer).
    bool openOther(vlt::db::Connection &other) const {
        return ApriDatabaseDiProva(other, IndirizzoDatabaseDiProva(conn));
    }

    // Temporary files (the exported workbooks) go into the world's "tmp".
    void useTempFolder() const {
        QDir().mkpath(path("tmp"));
        qputenv("TMPDIR", path("tmp").toUtf8());
    }
    QString langDir() const { return m_dir.filePath("lang"); }

    static void write(const QString &p, const QByteArray &content) {
        QFile f(p);
        if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            f.write(content);
    }

    // Rows 1..n: "Voce i", a date per day from 1 March 2024 (Null every
    // tenth row), an amount, a code with leading zeros.
    bool fill(int n, int from = 1) {
        if (!sqlite())
            return conn.exec("INSERT INTO Voci SELECT i, 'Voce ' || i, CASE WHEN i % 10 = 0 THEN NULL ELSE "
                             "TIMESTAMP '2024-03-01' + i * INTERVAL '1 day' END, i * 2.5, "
                             "CASE WHEN i < 100000 THEN lpad(i::text, 5, '0') ELSE i::text END "
                             "FROM generate_series(?::integer, ?::integer) AS k(i)",
                             {from, from + n - 1});
        return conn.exec("WITH RECURSIVE k(i) AS (SELECT ? UNION ALL SELECT i + 1 FROM k WHERE i < ?) "
                         "INSERT INTO Voci SELECT i, 'Voce ' || i, CASE WHEN i % 10 = 0 THEN NULL ELSE "
                         "datetime('2024-03-01', '+' || i || ' days') END, i * 2.5, printf('%05d', i) FROM k",
                         {from, from + n - 1});
    }

    // A list as the host makes it: language, rows, Init_class, columns.
    std::unique_ptr<Sorvane8_ML>
    list(const QString &name, int heightPx = 400, bool paged = true,
         const QString &select = "SELECT IDVoce, Oggetto, DataVoce, Importo, Codice FROM Voci",
         int countLaterFrom = 0) {
        auto c = std::make_unique<Sorvane8_ML>();
        c->setObjectName(name);
        c->setCountLaterFrom(countLaterFrom);
        c->resize(700, heightPx);
        c->show();
        c->CambiaLingua(langDir());
        c->setRst(conn, select);
        c->Init_class("Prova");
        if (c->Columns(1)) {
            c->Columns(1)->Intestazione = "Oggetto";
            c->Columns(1)->Larghezza = 3000;
        }
        if (c->Columns(2)) {
            c->Columns(2)->Intestazione = "Data";
            c->Columns(2)->TipoCampo = 2;
            c->Columns(2)->Formattazione = "dd/mm/yyyy";
        }
        if (c->Columns(3)) {
            c->Columns(3)->Intestazione = "Importo";
            c->Columns(3)->TipoCampo = 1;
            c->Columns(3)->Allineamento = 1;
            c->Columns(3)->Formattazione = "\"€\" 0.00";
        }
        if (c->Columns(4))
            c->Columns(4)->Intestazione = "Codice";
        c->setPaged(paged);
        return c;
    }

    // Shown texts of a column, top to bottom.
    static QStringList column(const Sorvane8_ML &c, int col) {
        QStringList out;
        auto *m = c.righe();
        for (int r = 0; r < m->rowCount(); ++r)
            out << m->data(m->index(r, col)).toString();
        return out;
    }
};
