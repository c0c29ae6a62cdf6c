// The case list and the contacts over a database file with a damaged page of
// their table: the user is told once, in the program's words for a damaged
// database, no count is shown as the whole, and nothing is written.

#include "ControlByName.h"
#include "DamagedPage.h"
#include "DatabaseDelProgramma.h"
#include "ListaDanneggiata.h"
#include "PrincipaleDiProva.h"
#include "StartupFixtures.h"
#include "TestDatabase.h"
#include "controls/list-view/Sorvane8_ML.h"
#include "core/contacts/RicercaContatti.h"
#include "core/shell/SezioniMenu.h"
#include "core/startup/RunState.h"
#include "core/text/Language.h"
#include "platform/dialogs/Dialogs.h"

#include <QLabel>
#include <QLineEdit>
#include <QtTest>

namespace dlg = vlt::dialogs;

// The count line shows, and says the list was read only in part, or not read.
static bool contoDiceLetturaMancata(vlt::sorvane::Sorvane8_ML *lista) {
    const QLabel *riga = ctl<QLabel>(lista, "lblNumRecord");
    const QString conto = riga->text();
    return riga->isVisibleTo(lista) &&
           (conto == LeggiStringaLingua("LE30") || conto == LeggiStringaLingua("LE31"));
}

class TstDamagedLists : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { ImpostaCartellaProgramma(QStringLiteral(VELTRONA_SOURCE_DIR "/share")); }

    // The case list and the contacts over a damaged page of their table:
    // one box in the program's words, and no count told as the whole.
    void otherListsToldOnce_data() {
        QTest::addColumn<QString>("tabella");
        QTest::addColumn<int>("righe");
        QTest::addColumn<bool>("foglia");
        QTest::addColumn<bool>("intestazione");
        for (const char *t : {"Pratiche", "Contatti"}) {
            QTest::addRow("%s, root of three rows", t) << QString(t) << 3 << false << false;
            QTest::addRow("%s, leaf amid four hundred rows", t) << QString(t) << 400 << true << false;
            QTest::addRow("%s, cells of a leaf amid four hundred rows", t)
                << QString(t) << 400 << true << true;
        }
    }
    void otherListsToldOnce() {
        QFETCH(QString, tabella);
        QFETCH(int, righe);
        QFETCH(bool, foglia);
        QFETCH(bool, intestazione);
        DatabaseDelProgramma d;
        QVERIFY(d.ok);
        if (d.c.dialect() != vlt::db::Dialect::SQLite)
            QSKIP("a damaged page is a file's");
        const QString lungo(40, u'x');
        for (int i = 1; i <= righe; ++i) {
            if (tabella == "Pratiche")
                QVERIFY(
                    d.c.exec("INSERT INTO Pratiche (IDPratica, Titolo, Descrizione, DataApertura, Chiusa, "
                             "IDUtente, IDSettore) VALUES (?, ?, ?, '2026-03-01 00:00:00', 0, 1, 1)",
                             {i, QStringLiteral("Pratica %1").arg(i), lungo}));
            else
                QVERIFY(d.c.exec("INSERT INTO Contatti (IDContatto, RagioneSociale, IDCountry, Note) VALUES "
                                 "(?, ?, 1, ?)",
                                 {QStringLiteral("C%1").arg(i, 7, 10, QLatin1Char('0')),
                                  QStringLiteral("Contatto %1").arg(i), lungo}));
        }
        const QString path = d.c.fileName();
        d.c.close();
        QVERIFY(foglia ? damageMiddleLeaf(path, tabella, intestazione) : damagePage(path, tabella));
        const QByteArray before = ContenutoFile(path);

        dlg::Script s;
        vlt::db::Connection conn;
        QVERIFY(conn.openSqlite(path));
        {
            PrincipaleDiProva m(conn, SezioniProgramma(), d.w.file("documenti"), righe);
            m.principale->resize(1000, 800);
            m.principale->show();
            const char *nomeLista = "SorvaneClienti";
            if (tabella == "Pratiche") {
                m.principale->ClickSuMenuPratiche();
                nomeLista = "sorvanePratiche";
            } else {
                m.principale->ClickSuMenuAnagrafica();
            }
            QTest::qWait(300);
            auto *lista = ctl<vlt::sorvane::Sorvane8_ML>(
                *m.principale->Sezione(tabella == "Pratiche" ? kSezionePratiche : kSezioneAnagrafica),
                nomeLista);
            QVERIFY2(s.shown().size() == 1, qPrintable(descritti(s)));
            QCOMPARE(s.shown().at(0).text, LeggiStringaLingua("DE03"));
            // The first list says what it holds: a part, or nothing read.
            QVERIFY2(contoDiceLetturaMancata(lista), qPrintable(ctl<QLabel>(lista, "lblNumRecord")->text()));
            QVERIFY2(!contoComeIntero(lista, righe), qPrintable(ctl<QLabel>(lista, "lblNumRecord")->text()));
            lista->MoveToLastPage();
            QTest::qWait(100);
            QVERIFY2(s.shown().size() == 1, qPrintable(descritti(s)));
            QVERIFY2(!contoComeIntero(lista, righe), qPrintable(ctl<QLabel>(lista, "lblNumRecord")->text()));
            // Read again, as a search does: told where the count stands.
            lista->PopulateList();
            QTest::qWait(100);
            QVERIFY2(s.shown().size() == 1, qPrintable(descritti(s)));
            QVERIFY2(contoDiceLetturaMancata(lista), qPrintable(ctl<QLabel>(lista, "lblNumRecord")->text()));
            if (tabella == "Contatti") {
                // A search for an intact contact: found, or the list says it
                // was not read whole; the damage is not told again.
                auto *testo =
                    ctl<QLineEdit>(*m.principale->Sezione(kSezioneAnagrafica), "txtAnagraficaTesto");
                testo->setText(QStringLiteral("Contatto 1"));
                testo->setModified(true);
                QTest::keyClick(testo, Qt::Key_Return);
                QTRY_VERIFY2_WITH_TIMEOUT(!lista->rst()->readingAside(), "the search never ended", 5000);
                QTest::qWait(100);
                bool trovato = false;
                for (int r = 0; r < lista->RecordCount() && !trovato; ++r)
                    trovato = lista->rst()->rowKey(r).toString() == QStringLiteral("C0000001");
                QVERIFY2(trovato || contoDiceLetturaMancata(lista),
                         qPrintable(ctl<QLabel>(lista, "lblNumRecord")->text()));
                QVERIFY2(s.shown().size() == 1, qPrintable(descritti(s)));
            }
        }
        conn.close();
        QCOMPARE(ContenutoFile(path), before);
    }

    void searchesPastTheDamage_data();
    void searchesPastTheDamage();
};

// The keys of the contacts that cannot be read whole, each sought alone
// through its key, on a connection of its own.
static QSet<QString> contattiIlleggibili(const QString &path, int righe) {
    QSet<QString> out;
    vlt::db::Connection c;
    if (!c.openSqlite(path))
        return out;
    for (int i = 1; i <= righe; ++i) {
        const QString chiave = QStringLiteral("C%1").arg(i, 7, 10, QLatin1Char('0'));
        const vlt::db::Recordset rs =
            c.query("SELECT RagioneSociale, Note FROM Contatti WHERE IDContatto = ?", {chiave});
        if (!rs.isOpen() || rs.RecordCount() != 1)
            out.insert(chiave);
    }
    return out;
}

// The keys the list holds, in its order.
static QStringList chiaviElenco(vlt::sorvane::Sorvane8_ML *lista) {
    QStringList out;
    for (int r = 0; r < lista->RecordCount(); ++r)
        out << lista->rst()->rowKey(r).toString();
    return out;
}

void TstDamagedLists::searchesPastTheDamage_data() {
    QTest::addColumn<bool>("intestazione");
    QTest::addColumn<QString>("cercato");
    // The names of the middle rows first: the first list meets the damage.
    QTest::addColumn<bool>("mezzoPrima");
    for (bool cells : {false, true}) {
        const char *pagina = cells ? "cells of a leaf" : "a leaf";
        for (const char *c : {"every contact", "first by name", "last by name", "on the damaged page"})
            QTest::addRow("%s, %s", pagina, c) << cells << QString(c) << false;
        QTest::addRow("%s, names of the page first, every contact", pagina)
            << cells << "every contact" << true;
    }
}

// A search over contacts one of whose pages is damaged: every contact off
// that page that matches is listed, in name order, and the list says it was
// read only in part; a contact that lives on the page is never told as
// missing from the register.
void TstDamagedLists::searchesPastTheDamage() {
    QFETCH(bool, intestazione);
    QFETCH(QString, cercato);
    QFETCH(bool, mezzoPrima);
    DatabaseDelProgramma d;
    QVERIFY(d.ok);
    if (d.c.dialect() != vlt::db::Dialect::SQLite)
        QSKIP("a damaged page is a file's");
    const int righe = 400;
    const QString lungo(40, u'x');
    QMap<QString, QString> nomi; // key -> name
    for (int i = 1; i <= righe; ++i) {
        const QString chiave = QStringLiteral("C%1").arg(i, 7, 10, QLatin1Char('0'));
        nomi.insert(chiave, QStringLiteral("Contatto %1 #%2#")
                                .arg(mezzoPrima ? QStringLiteral("%1").arg(std::abs(i - righe / 2), 3, 10,
                                                                           QLatin1Char('0'))
                                                : QString::number(i))
                                .arg(i));
        QVERIFY(
            d.c.exec("INSERT INTO Contatti (IDContatto, RagioneSociale, IDCountry, Note) VALUES (?, ?, 1, ?)",
                     {chiave, nomi.value(chiave), lungo}));
    }
    // As the program saves them: each with its text for the search.
    QVERIFY(d.c.exec("UPDATE Contatti SET SearchText = " + EspressioneTestoRicerca(d.c.dialect())));
    const QString path = d.c.fileName();
    d.c.close();
    QVERIFY(damageMiddleLeaf(path, "Contatti", intestazione));
    const QSet<QString> persi = contattiIlleggibili(path, righe);
    QVERIFY(!persi.isEmpty() && persi.size() < righe / 2);
    // The intact contacts in name order (the list's shown name adds a blank).
    QStringList integri;
    for (auto it = nomi.cbegin(); it != nomi.cend(); ++it)
        if (!persi.contains(it.key()))
            integri << it.key();
    std::sort(integri.begin(), integri.end(),
              [&](const QString &a, const QString &b) { return nomi.value(a) < nomi.value(b); });
    QStringList attesi;
    QString testo;
    if (cercato == "every contact") {
        testo = QStringLiteral("Contatto");
        attesi = integri;
    } else if (cercato == "on the damaged page") {
        const QStringList sulla = QStringList(persi.cbegin(), persi.cend());
        testo = nomi.value(sulla.first()).section(u' ', 2);
    } else {
        const QString chiave = cercato == "first by name" ? integri.first() : integri.last();
        testo = nomi.value(chiave).section(u' ', 2);
        attesi << chiave;
    }
    const QByteArray before = ContenutoFile(path);

    dlg::Script s;
    vlt::db::Connection conn;
    QVERIFY(conn.openSqlite(path));
    {
        PrincipaleDiProva m(conn, SezioniProgramma(), d.w.file("documenti"), 0);
        m.principale->resize(1000, 800);
        m.principale->show();
        m.principale->ClickSuMenuAnagrafica();
        QTest::qWait(300);
        auto sezione = m.principale->Sezione(kSezioneAnagrafica);
        auto *lista = ctl<vlt::sorvane::Sorvane8_ML>(*sezione, "SorvaneClienti");
        // The first list: the first intact contacts by name, read in part.
        const QStringList primi = chiaviElenco(lista);
        QVERIFY2(contoDiceLetturaMancata(lista), qPrintable(ctl<QLabel>(lista, "lblNumRecord")->text()));
        QVERIFY(!primi.isEmpty());
        QCOMPARE(primi, mezzoPrima ? integri : integri.mid(0, primi.size()));
        auto *campo = ctl<QLineEdit>(*sezione, "txtAnagraficaTesto");
        campo->setText(testo);
        campo->setModified(true);
        QTest::keyClick(campo, Qt::Key_Return);
        QTRY_VERIFY2_WITH_TIMEOUT(!lista->rst()->readingAside(), "the search never ended", 5000);
        QTest::qWait(100);
        const QString conto = ctl<QLabel>(lista, "lblNumRecord")->text();
        QCOMPARE(chiaviElenco(lista), attesi);
        // Never the whole result's count, nor "no rows".
        QVERIFY2(contoDiceLetturaMancata(lista), qPrintable(conto));
        // The damage is told once, whatever the list met since.
        QVERIFY2(s.shown().size() == 1, qPrintable(descritti(s)));
        QCOMPARE(s.shown().at(0).text, LeggiStringaLingua("DE03"));
    }
    conn.close();
    QCOMPARE(ContenutoFile(path), before);
}

QTEST_MAIN(TstDamagedLists)
#include "tst_damaged_lists.moc"
