// The register over a database file with a damaged page of its entries: the
// main window opens, its record bar and its list both fail to read the same
// pages, and the user is told once, in the program's words for a damaged
// database with the driver's text in the details. Nothing is written, and
// going through the list again tells it at most once per action.

#include "ControlByName.h"
#include "DamagedPage.h"
#include "DatabaseDelProgramma.h"
#include "ListaDanneggiata.h"
#include "PrincipaleDiProva.h"
#include "StartupFixtures.h"
#include "TestDatabase.h"
#include "app/register/entry/PannelloProtocollo.h"
#include "app/register/frmProtocollo.h"
#include "controls/list-view/Sorvane8_ML.h"
#include "controls/record-bar/Rekalon8_ML.h"
#include "controls/record-bar/clsADONavigator.h"
#include "core/shell/SezioniMenu.h"
#include "core/startup/RunState.h"
#include "core/text/Language.h"
#include "platform/db/QueuedWriteTransaction.h"
#include "platform/dialogs/Dialogs.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTableView>
#include <QtTest>

namespace dlg = vlt::dialogs;

class TstDamagedRegister : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { ImpostaCartellaProgramma(QStringLiteral(VELTRONA_SOURCE_DIR "/share")); }

    // The root of a small table, and a leaf in the middle of a larger one:
    // there the rows before and after the damaged page still read, and a
    // walk through the table fails only when it reaches the page.
    // A leaf whose own header is kept and whose cells are broken: a walk
    // fails part way, a key sought there reads as no row.
    void toldOnce_data() {
        QTest::addColumn<int>("voci");
        QTest::addColumn<bool>("foglia");
        QTest::addColumn<bool>("intestazione");
        QTest::newRow("root of three rows") << 3 << false << false;
        QTest::newRow("leaf amid fifteen hundred rows") << 1500 << true << false;
        QTest::newRow("cells of a leaf amid three thousand rows") << 3001 << true << true;
    }
    void toldOnce() {
        QFETCH(int, voci);
        QFETCH(bool, foglia);
        QFETCH(bool, intestazione);
        DatabaseDelProgramma d;
        QVERIFY(d.ok);
        if (d.c.dialect() != vlt::db::Dialect::SQLite)
            QSKIP("a damaged page is a file's");
        QVERIFY(vlt::db::writeInTurn(d.c, [&] {
            for (int i = 1; i <= voci; ++i)
                if (!d.c.exec(
                        "INSERT INTO Protocolli (IDProtocollo, NumProtocollo, DataProtocollo, "
                        "EntrataUscita, IDUtente, Oggetto) VALUES (?, ?, '2026-01-02 00:00:00', 1, 1, ?)",
                        {i, i, QStringLiteral("Voce %1 ").arg(i) + QString(40, u'x')}))
                    return false;
            return true;
        }));
        // Figures as the program keeps them for a register of this size:
        // with them the key list is read from a smaller index.
        if (intestazione)
            QVERIFY(d.c.exec("ANALYZE"));
        const QString path = d.c.fileName();
        d.c.close();
        if (foglia) {
            QVERIFY(middleLeafPage(path, QStringLiteral("Protocolli")) > 0);
            QVERIFY(damageMiddleLeaf(path, QStringLiteral("Protocolli"), intestazione));
        } else {
            QVERIFY(damagePage(path, QStringLiteral("Protocolli")));
        }
        const QByteArray before = ContenutoFile(path);

        dlg::Script s;
        vlt::db::Connection conn;
        QVERIFY(conn.openSqlite(path));
        // A large register: its record bar walks the rows without a key
        // list, so the list is the first to read past the first rows.
        const qint64 soglia = vlt::rekalon::clsADONavigator::keysetFrom();
        if (foglia && !intestazione)
            vlt::rekalon::clsADONavigator::setKeysetFrom(0);
        {
            PrincipaleDiProva m(conn, SezioniProgramma(), d.w.file("documenti"));
            m.principale->resize(1000, 800);
            m.principale->show();
            frmProtocollo *registro = m.registro();
            QVERIFY(registro);
            QTest::qWait(200);
            QVERIFY2(s.shown().size() == 1, qPrintable(descritti(s)));
            const dlg::ShownBox b = s.shown().at(0);
            QCOMPARE(b.text, LeggiStringaLingua("DE03"));
            QCOMPARE(b.title, LeggiStringaLingua("DE07"));
            QVERIFY2(b.detail.contains("malformed"), qPrintable(b.detail));
            QVERIFY2(!contoComeIntero(registro->lista(), voci),
                     qPrintable(ctl<QLabel>(registro->lista(), "lblNumRecord")->text()));
            // Nor does the record bar, which counts what the list holds.
            const QString posizione = registro->BarraNavigazioneRecord()->recordBox()->text();
            QVERIFY2(posizione.isEmpty() || posizione == "0" || posizione.endsWith(u'+'),
                     qPrintable(posizione));

            // Painting the list again, going through its pages and reading
            // it again: at most one box for each.
            vlt::sorvane::Sorvane8_ML *lista = registro->lista();
            QVERIFY(lista);
            for (int i = 0; i < 3; ++i) {
                lista->repaint();
                QCoreApplication::processEvents();
            }
            QVERIFY2(s.shown().size() == 1, qPrintable(descritti(s)));
            const auto passo = [&](const std::function<void()> &azione) {
                const qsizetype prima = s.shown().size();
                azione();
                QTest::qWait(100);
                QVERIFY2(s.shown().size() - prima <= 1, qPrintable(descritti(s)));
            };
            passo([&] { lista->MoveToNextPage(); });
            passo([&] { lista->MoveToLastPage(); });
            passo([&] { registro->VisualizzaProtocolli(); });
            passo([&] { registro->BarraNavigazioneRecord()->MoveTo("1"); });

            // Told once: a later list that could not be read says so where
            // its count stands, never as a clean answer.
            const qsizetype detti = s.shown().size();
            registro->VisualizzaProtocolli();
            QTest::qWait(100);
            QCOMPARE(s.shown().size(), detti);
            const QString conto = ctl<QLabel>(lista, "lblNumRecord")->text();
            QVERIFY2(conto == LeggiStringaLingua("LE30") || conto == LeggiStringaLingua("LE31"),
                     qPrintable(conto));
        }
        vlt::rekalon::clsADONavigator::setKeysetFrom(soglia);
        conn.close();
        QCOMPARE(ContenutoFile(path), before);
    }

    // The register of three thousand entries with a leaf's cells broken:
    // after the one DE03, "Ultimo record" (each time) and a move past the
    // rows read say that the rest could not be read, and the entry shown
    // has its boxes filled or is told.
    void walkedToItsEnd() {
        DatabaseDelProgramma d;
        QVERIFY(d.ok);
        if (d.c.dialect() != vlt::db::Dialect::SQLite)
            QSKIP("a damaged page is a file's");
        constexpr int voci = 3001;
        QVERIFY(d.c.exec("INSERT INTO Pratiche (IDPratica, Titolo) VALUES (1, 'Lavori')"));
        QVERIFY(vlt::db::writeInTurn(d.c, [&] {
            for (int i = 1; i <= voci; ++i)
                if (!d.c.exec(
                        "INSERT INTO Protocolli (IDProtocollo, NumProtocollo, DataProtocollo, "
                        "EntrataUscita, IDUtente, Oggetto, IDTipoCorrispondenza, IDTipoDocumento, "
                        "IDSettore, IDPratica) VALUES (?, ?, '2026-01-02 00:00:00', 1, 1, ?, 2, 1, 1, 1)",
                        {i, i, QStringLiteral("Voce %1 ").arg(i) + QString(40, u'x')}))
                    return false;
            return true;
        }));
        QVERIFY(d.c.exec("ANALYZE"));
        const QString path = d.c.fileName();
        d.c.close();
        QVERIFY(damageMiddleLeaf(path, QStringLiteral("Protocolli"), true));

        dlg::Script s;
        vlt::db::Connection conn;
        QVERIFY(conn.openSqlite(path));
        {
            PrincipaleDiProva m(conn, SezioniProgramma(), d.w.file("documenti"));
            m.principale->resize(1000, 800);
            m.principale->show();
            frmProtocollo *registro = m.registro();
            QVERIFY(registro);
            QTest::qWait(200);
            QVERIFY2(s.shown().size() == 1, qPrintable(descritti(s)));
            QCOMPARE(s.shown().at(0).text, LeggiStringaLingua("DE03"));
            // The entry shown: every box that names a row of another table
            // shows it, or the clerk was told.
            PannelloProtocollo *p = registro->fraProtocolloCont();
            QCOMPARE(p->IDProtocolloCorrente(), voci);
            for (const char *nome : {"cmbTipoCorrispondenza", "cmbTipiDocumento", "cmbSettori", "cmbPratica"})
                QVERIFY2(!ctl<QComboBox>(p, nome)->currentText().isEmpty(), nome);
            vlt::rekalon::Rekalon8_ML *bar = registro->BarraNavigazioneRecord();
            // The last row read is no last record: said, each time, and
            // neither the bar's count nor the list's ever reads as whole.
            for (int volta = 1; volta <= 2; ++volta) {
                s.clear();
                bar->button(vlt::rekalon::Pulsante::Ultimo)->trigger();
                QTest::qWait(100);
                QCOMPARE(s.texts(), QStringList{LeggiStringaLingua("AG46")});
                QVERIFY2(bar->recordBox()->text().endsWith(u'+'), qPrintable(bar->recordBox()->text()));
                QVERIFY2(!contoComeIntero(registro->lista(), voci),
                         qPrintable(ctl<QLabel>(registro->lista(), "lblNumRecord")->text()));
            }
            // At the last row read, the next one is asked for: said too.
            s.clear();
            bar->button(vlt::rekalon::Pulsante::Successivo)->trigger();
            QTest::qWait(100);
            QCOMPARE(s.texts(), QStringList{LeggiStringaLingua("AG46")});
            QVERIFY2(bar->recordBox()->text().endsWith(u'+'), qPrintable(bar->recordBox()->text()));
            // A record typed past the rows read: said the same.
            s.clear();
            bar->recordBox()->setText(QString::number(voci));
            QTest::keyClick(bar->recordBox(), Qt::Key_Return);
            QCOMPARE(s.texts(), QStringList{LeggiStringaLingua("AG46")});
            QVERIFY2(bar->recordBox()->text().endsWith(u'+'), qPrintable(bar->recordBox()->text()));
        }
        conn.close();
    }
};

QTEST_MAIN(TstDamagedRegister)
#include "tst_damaged_register.moc"
