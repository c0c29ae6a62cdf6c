/*
 * Checks the window that lists the operation log, over one database filled once and shared by the
 * tests. The set-up writes 61 rows with known users, times and texts, and the expected counts and
 * newest texts are worked out from them, so a row added there shifts those numbers. Each test
 * opens its own window on the shared connection and compares the row count, the detail boxes or
 * the printed units. Nothing is restored between tests: a change to the rows stays for those that
 * follow, and the one update of the log is made in the last test.
 */
#include "TestDatabase.h"
#include "TestWorld.h"
#include "app/options/frmVisualizzaLog.h"
#include "app/print/SequenzaReport.h"
#include "controls/list-view/Sorvane8_ML.h"
#include "core/startup/RunState.h"
#include "core/text/DateText.h"
#include "core/text/Language.h"
#include "platform/db/Connection.h"
#include "platform/dialogs/Dialogs.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QtTest>

using namespace vlt;

namespace {
// Writes a day of March 2024 as the date fields expect it typed, so the tests follow the program's
// own short format.
QString giorno(int d) {
    return QLocale().toString(QDate(2024, 3, d), FormatoDataBreve());
}
} // namespace

class TstLogViewer : public QObject {
    Q_OBJECT
    QTemporaryDir m_lingua;
    // Members are destroyed in reverse order, so the connection declared after this one goes
    // before the world that gave it its file.
    std::unique_ptr<TestWorld> m_mondo;
    db::Connection m_conn;
    CostoHashMinimo m_costo;
    int m_admin = 0, m_altro = 0;
    QString m_nomeAdmin;

    int righe(frmVisualizzaLog &f) { return f.sorvaneLogOperazioni->RecordCount(); }

private slots:
    void initTestCase() {
        // The folder is new and empty; wrongDates counts on a message coming back as its bare
        // code, 0842.
        ImpostaCartellaProgramma(m_lingua.path());
        m_mondo = std::make_unique<TestWorld>();
        QVERIFY(CreaDatabaseDiProva(m_conn, m_mondo->file("db.sqlite")));
        m_admin = m_conn.scalar("SELECT MIN(IDUtente) FROM Utenti").toInt();
        m_nomeAdmin = m_conn.scalar("SELECT UserID FROM Utenti WHERE IDUtente = ?", {m_admin}).toString();
        QVERIFY(!m_nomeAdmin.isEmpty());
        m_altro = m_admin + 100;
        QVERIFY(m_conn.exec("INSERT INTO Utenti (IDUtente, UserID, IDGruppo) VALUES (?, ?, 2)",
                            {m_altro, "d'angelo"}));
        // Ten rows a day from the 1st to the 6th of March: the admin's in the
        // morning, d'angelo's in the afternoon, one of a deleted user.
        for (int d = 1; d <= 6; ++d)
            for (int h = 0; h < 10; ++h) {
                // The first five hours, 08:00 to 12:00, are the admin's, 13:00 to 17:00
                // d'angelo's. Even h gives Inserimento, odd h Modifica, and the number is d * 10 +
                // h: day 2 at 17:00 is d'angelo:Modifica voce 29.
                const bool admin = h < 5;
                QVERIFY(
                    m_conn.exec("INSERT INTO LogOperazioni (IDUtente, DataOra, Operazione, MACaddress) "
                                "VALUES (?, ?, ?, '')",
                                {admin ? m_admin : m_altro, QDateTime(QDate(2024, 3, d), QTime(8 + h, 0)),
                                 QString("%1:%2 voce %3")
                                     .arg(admin ? "admin" : "d'angelo", h % 2 ? "Modifica" : "Inserimento")
                                     .arg(d * 10 + h)}));
            }
        // No user here has the ID 999. Dated after the rest, this row is the newest of 61, that is
        // 6 * 10 + 1.
        QVERIFY(m_conn.exec("INSERT INTO LogOperazioni (IDUtente, DataOra, Operazione, MACaddress) "
                            "VALUES (999, ?, 'ex:Eliminazione', '')",
                            {QDateTime(QDate(2024, 3, 7), QTime(0, 0))}));
    }

    // Newest first, the detail of the newest row shown; a row of a deleted
    // user is listed with an empty user.
    void wholeLog() {
        frmVisualizzaLog f(m_conn);
        QCOMPARE(righe(f), 61);
        QCOMPARE(f.txtOperazione->toPlainText(), QString("ex:Eliminazione"));
        QVERIFY(f.txtUtente->text().isEmpty());
        QCOMPARE(f.txtData->text(), QString("07/03/2024 00:00:00"));
        QVERIFY(f.txtDataLogDa->text().isEmpty() && f.cmbUtentiFiltro->currentText().isEmpty());
        QVERIFY(!f.txtProtocollo->isVisible());
    }

    void filters_data() {
        QTest::addColumn<QString>("da");
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("utente");
        QTest::addColumn<QString>("testo");
        QTest::addColumn<int>("attese");
        QTest::addColumn<QString>("prima");
        // The end day counts in full: its newest row, of 17:00, is in the list.
        QTest::newRow("one day") << giorno(2) << giorno(2) << ""
                                 << "" << 10 << "d'angelo:Modifica voce 29";
        QTest::newRow("from only") << giorno(6) << ""
                                   << ""
                                   << "" << 11 << "ex:Eliminazione";
        QTest::newRow("to only") << "" << giorno(1) << ""
                                 << "" << 10 << "d'angelo:Modifica voce 19";
        QTest::newRow("blanks exclude nothing") << " "
                                                << " "
                                                << ""
                                                << "" << 61 << "ex:Eliminazione";
        QTest::newRow("user with an apostrophe") << ""
                                                 << ""
                                                 << "d'angelo"
                                                 << "" << 30 << "d'angelo:Modifica voce 69";
        QTest::newRow("user and days") << giorno(3) << giorno(4) << "admin"
                                       << "" << 10 << "admin:Inserimento voce 44";
        // Odd h is Modifica, five of the ten rows a day, so six days give 30.
        QTest::newRow("text, any case") << ""
                                        << ""
                                        << ""
                                        << "MODIFICA" << 30 << "d'angelo:Modifica voce 69";
        // The sign is meant literally and no text holds one; taken as a wildcard it would match
        // all 61.
        QTest::newRow("text with a wildcard") << ""
                                              << ""
                                              << ""
                                              << "%" << 0 << "";
        QTest::newRow("all four") << giorno(5) << giorno(5) << "admin"
                                  << "voce 53" << 1 << "admin:Modifica voce 53";
    }
    void filters() {
        QFETCH(QString, da);
        QFETCH(QString, a);
        QFETCH(QString, utente);
        QFETCH(QString, testo);
        QFETCH(int, attese);
        QFETCH(QString, prima);
        frmVisualizzaLog f(m_conn);
        f.txtDataLogDa->setText(da);
        f.txtDataLogA->setText(a);
        // In the table admin stands for the name the new database gave its first user; the texts
        // of the log hold the word admin itself.
        f.cmbUtentiFiltro->setEditText(utente == "admin" ? m_nomeAdmin : utente);
        f.txtTestoFiltro->setText(testo);
        dialogs::Script script;
        f.cmdVisualizzaLog->click();
        QVERIFY(script.shown().isEmpty());
        QCOMPARE(righe(f), attese);
        // With no row the detail is empty: it shows no row the list left out.
        QCOMPARE(f.txtOperazione->toPlainText(), prima);
        QCOMPARE(f.txtData->text().isEmpty(), attese == 0);
        // Empty without a row, or when the row shown is the deleted user's, known by its ex:
        // prefix.
        QCOMPARE(f.txtUtente->text().isEmpty(), attese == 0 || prima.startsWith("ex:"));
    }

    // A wrong date stops before any query: the list stays as it was.
    void wrongDates() {
        frmVisualizzaLog f(m_conn);
        f.txtDataLogDa->setText(giorno(5));
        f.txtDataLogA->setText(giorno(4));
        dialogs::Script script;
        f.cmdVisualizzaLog->click();
        QCOMPARE(script.texts(), QStringList{"0842"});
        QCOMPARE(righe(f), 61);
    }

    // The register's entry filter; printing hands every filtered row to the
    // report, newest first.
    void entryFilterAndPrint() {
        // In LIKE the underscore stands for exactly one character, so this marks voce 10 to voce
        // 19, the ten rows of the 1st.
        QVERIFY(m_conn.exec("UPDATE LogOperazioni SET IDProtocollo = 4242 WHERE Operazione LIKE '%voce 1_'"));
        frmVisualizzaLog f(m_conn);
        f.txtIDProtocolloFiltro->setText("4242");
        f.VisualizzaLogOperazioni();
        QCOMPARE(righe(f), 10);
        QStringList unita;
        // Takes the place of the real printing and pulls units until prossimaUnita returns false,
        // one for each filtered row.
        f.EseguiStampa = [&](const print::RichiestaReport &r) {
            QString u;
            while (r.prossimaUnita(&u))
                unita << u;
        };
        f.cmdStampa->click();
        QCOMPARE(unita.size(), 10);
        QVERIFY(unita.first().contains("voce 19"));
        QVERIFY(unita.last().contains("voce 10"));
        QVERIFY(unita.first().contains("d&#x27;angelo") || unita.first().contains("d'angelo"));
    }
};

QTEST_MAIN(TstLogViewer)
#include "tst_logviewer.moc"
