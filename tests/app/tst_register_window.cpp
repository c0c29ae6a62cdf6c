/*
 * Opens the register window on a small database of known entries and checks what its list and
 * entry panel show after filtering, jumping by key, clearing the filter, and moving between
 * entries. One fixture database serves the whole run, while each case builds its own window on it
 * and reads the dialogs raised through a script. The current user and permissions live in state
 * outside the window, so they are set again before each case and data row. Expected row counts
 * come straight from the fixture's four entries, so a change to their dates, sectors, types or
 * subjects changes the results expected further down.
 */
#include "DatabaseDelProgramma.h"
#include "app/register/PannelloFiltro.h"
#include "app/register/entry/PannelloProtocollo.h"
#include "app/register/frmProtocollo.h"
#include "controls/list-view/Sorvane8_ML.h"
#include "controls/record-bar/Rekalon8_ML.h"
#include "core/startup/RunState.h"
#include "core/text/DateText.h"
#include "core/text/Language.h"
#include "platform/db/PagedQueryModel.h"
#include "platform/dialogs/Dialogs.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QtTest>

namespace {

// This year's entries 1-4 (1 and 3 incoming), sector 1 but entry 4 in
// sector 2 "Ragioneria"; user 2 works in sector 1 only.
struct Finestra : DatabaseDelProgramma {
    // Each step runs only while ok still holds, so the first statement that fails leaves ok false
    // and the rest are skipped; the cases check it before they touch a window.
    Finestra() {
        // The entries must fall in the running year, because the window opens with its protocol
        // dates set to that year and would otherwise list none of them. Entry i is dated the first
        // of month i, padded to two digits: entry 4 gets "-04-01 00:00:00" after the year, and
        // entry 1 lies exactly on the lower bound.
        const int anno = QDate::currentDate().year();
        auto data = [anno](int mese) {
            return QStringLiteral("%1-%2-01 00:00:00").arg(anno).arg(mese, 2, 10, QLatin1Char('0'));
        };
        // The update has no condition and follows the insert, so it covers sector 2 as well. With
        // that flag at 0, the single row that ties user 2 to sector 1 decides what this user sees:
        // three entries out of four.
        ok = ok && c.exec("INSERT INTO Settori (IDSettore, Settore) VALUES (2, 'Ragioneria')") &&
             c.exec("UPDATE Settori SET GestitoDaTuttiGliUtenti = 0") &&
             c.exec("INSERT INTO Utenti (IDUtente, UserID) VALUES (2, 'mario')") &&
             c.exec("INSERT INTO DettaglioSettoriUtenti (IDSettore, IDUtente) VALUES (1, 2)");
        // Numbers are 10 + key, so a search by number cannot be mistaken for one by key: 12 is
        // entry 2. Entry 4 is number 14, outgoing, sector 2, document type 2. The subjects carry
        // an apostrophe, a percent sign, an underscore with a backslash, and Greek letters, one
        // entry each, for the hostile text cases. The list's first string is empty because i
        // starts at 1.
        for (int i = 1; ok && i <= 4; ++i)
            ok = c.exec(
                "INSERT INTO Protocolli (IDProtocollo, NumProtocollo, DataProtocollo, EntrataUscita, "
                "IDSettore, "
                "IDTipoCorrispondenza, IDTipoDocumento, IDUtente, Oggetto) VALUES (?, ?, ?, ?, ?, 1, ?, 1, "
                "?)",
                {i, 10 + i, data(i), i % 2 ? 1 : 2, i == 4 ? 2 : 1, i <= 2 ? 1 : 2,
                 QStringList{"", "Domanda d'accesso", "Sconto 50%", "snake_case \\ path", "Ελληνικό"}.at(i)});
        Stato().IDUtenteCorrente = 1;
        Stato().PermessiUtente = PermessiUtenteT();
    }
    // The current user is kept outside this object and would outlive it.
    ~Finestra() { Stato().IDUtenteCorrente = 0; }
    int righe(frmProtocollo &w) { return w.lista()->RecordCount(); }
};

} // namespace

class TstRegisterWindow : public QObject {
    Q_OBJECT
    // No case writes to the register: they share one.
    std::unique_ptr<Finestra> m_f;
private slots:
    // A failed setup is not reported here; every case verifies the fixture's ok for itself.
    void initTestCase() { m_f = std::make_unique<Finestra>(); }
    void cleanupTestCase() { m_f.reset(); }
    // QtTest runs this before every data row too, so a row that switched to user 2 does not pass
    // that user on to the next.
    void init() {
        Stato().IDUtenteCorrente = 1;
        Stato().PermessiUtente = PermessiUtenteT();
    }
    void apertura();
    void verifiche_data();
    void verifiche();
    void filtri_data();
    void filtri();
    void testoOstile_data();
    void testoOstile();
    void salto_data();
    void salto();
    void azzeramento();
    void tipiMostrati_data();
    void tipiMostrati();
};

void TstRegisterWindow::apertura() {
    Finestra &f = *m_f;
    QVERIFY(f.ok);
    vlt::dialogs::Script s;
    frmProtocollo w(f.c, 1);
    QCOMPARE(f.righe(w), 4);
    QCOMPARE(w.PrimoProtocollo(), 4);           // newest first
    QCOMPARE(w.lista()->rst()->countsRun(), 0); // a small register: its first read tells the count
    QCOMPARE(w.filtro()->txtDataProtDa->text(), TestoDataBreve(QDate(QDate::currentDate().year(), 1, 1)));
    QCOMPARE(w.filtro()->txtDataProtA->text(), TestoDataBreve(QDate(QDate::currentDate().year(), 12, 31)));
    QCOMPARE(w.windowTitle(), LeggiStringaLingua("FP01"));
    QCOMPARE(s.texts(), QStringList());
    // A user of one sector sees its entries only.
    Stato().IDUtenteCorrente = 2;
    // The user is given both in the shared state and to the constructor, and the two must agree.
    // Entry 4, in sector 2, is the one left out.
    frmProtocollo u(f.c, 2);
    QCOMPARE(f.righe(u), 3);
}

void TstRegisterWindow::verifiche_data() {
    // The order here must match the array of boxes in verifiche, which fills them by position. An
    // empty key means the filter is accepted without a message.
    QTest::addColumn<QStringList>("caselle"); // number, prot. from, prot. to, doc. from, doc. to
    QTest::addColumn<QString>("chiave");
    QTest::addColumn<QString>("fuoco");
    QTest::newRow("number not whole") << QStringList{"12a", "", "", "", ""} << "1458"
                                      << "txtIDProtocollo";
    // Read as a floating-point number this would be 1000, a whole value, so the check has to look
    // at the digits typed.
    QTest::newRow("number with exponent") << QStringList{"1e3", "", "", "", ""} << "1458"
                                          << "txtIDProtocollo";
    // Well formed, but February has no 31st day.
    QTest::newRow("first protocol date") << QStringList{"", "31/02/2024", "", "", ""} << "1460"
                                         << "txtDataProtDa";
    QTest::newRow("last protocol date") << QStringList{"", "", "domani", "", ""} << "1462"
                                        << "txtDataProtA";
    // Each date is valid alone; the pair fails, and the focus goes to the second box.
    QTest::newRow("protocol dates reversed") << QStringList{"", "02/01/2024", "01/01/2024", "", ""} << "1464"
                                             << "txtDataProtA";
    QTest::newRow("first document date") << QStringList{"", "", "", "x", ""} << "1466"
                                         << "txtDataDocDa";
    QTest::newRow("last document date") << QStringList{"", "", "", "", "32/01/2024"} << "1468"
                                        << "txtDataDocA";
    QTest::newRow("document dates reversed") << QStringList{"", "", "", "05/05/2024", "04/05/2024"} << "1470"
                                             << "txtDataDocA";
    QTest::newRow("first failure wins") << QStringList{"x", "x", "x", "x", "x"} << "1458"
                                        << "txtIDProtocollo";
    // A range of a single day is valid. It lists nothing, since the fixture's entries are of this
    // year and are given no document date.
    QTest::newRow("equal dates pass")
        << QStringList{"", "01/01/2024", "01/01/2024", "05/05/2024", "05/05/2024"} << ""
        << "";
}

void TstRegisterWindow::verifiche() {
    QFETCH(QStringList, caselle);
    QFETCH(QString, chiave);
    QFETCH(QString, fuoco);
    Finestra &f = *m_f;
    QVERIFY(f.ok);
    vlt::dialogs::Script s;
    frmProtocollo w(f.c, 1);
    w.show();
    PannelloFiltro *p = w.filtro();
    // The boxes are filled with the panel suspended and the filter is run once afterwards, because
    // the case expects exactly one message.
    p->setSospeso(true);
    QLineEdit *box[] = {p->txtIDProtocollo, p->txtDataProtDa, p->txtDataProtA, p->txtDataDocDa,
                        p->txtDataDocA};
    for (int i = 0; i < 5; ++i)
        box[i]->setText(caselle.at(i));
    p->setSospeso(false);
    w.cmdFiltraProtocollo_Click();
    if (chiave.isEmpty()) {
        QVERIFY(s.shown().isEmpty());
        QCOMPARE(f.righe(w), 0);
        return;
    }
    QCOMPARE(s.shown().size(), 1);
    QCOMPARE(s.shown().first().text, LeggiStringaLingua(chiave));
    QCOMPARE(s.shown().first().title, LeggiStringaLingua("0014"));
    QCOMPARE(s.shown().first().icon, int(vlt::dialogs::Exclamation));
    // For a window, focusWidget gives the child that would take the focus, so the check does not
    // depend on the window being active on the desktop.
    QCOMPARE(w.focusWidget() ? w.focusWidget()->objectName() : QString(), fuoco);
    QCOMPARE(f.righe(w), 4); // the list keeps its rows
}

// Each filter of the panel alone and combined, run the way the user runs it.
void TstRegisterWindow::filtri_data() {
    QTest::addColumn<QString>("numero");
    QTest::addColumn<QString>("testo");
    QTest::addColumn<QString>("tipoDoc");
    QTest::addColumn<QString>("settore");
    // Index of the direction button: 0 for both, otherwise the value stored in EntrataUscita, 1
    // incoming and 2 outgoing.
    QTest::addColumn<int>("verso");
    QTest::addColumn<int>("righe");
    QTest::newRow("none") << ""
                          << ""
                          << ""
                          << "" << 0 << 4;
    QTest::newRow("number") << "12"
                            << ""
                            << ""
                            << "" << 0 << 1;
    QTest::newRow("text") << ""
                          << "accesso"
                          << ""
                          << "" << 0 << 1;
    QTest::newRow("document type") << ""
                                   << ""
                                   << "Lettera"
                                   << "" << 0 << 2;
    QTest::newRow("sector") << ""
                            << ""
                            << ""
                            << "Ragioneria" << 0 << 1;
    QTest::newRow("outgoing") << ""
                              << ""
                              << ""
                              << "" << 2 << 2;
    // Two entries are of this type, 1 and 2, and only entry 1 is incoming.
    QTest::newRow("incoming and type") << ""
                                       << ""
                                       << "Lettera"
                                       << "" << 1 << 1;
    QTest::newRow("type and sector") << ""
                                     << ""
                                     << "Comunicazione"
                                     << "Ragioneria" << 0 << 1;
    // Number 11 is entry 1 and "sconto" is found in entry 2. Each filter alone finds a row;
    // together they find none, so the conditions must all hold at once.
    QTest::newRow("text and number, no match") << "11"
                                               << "sconto"
                                               << ""
                                               << "" << 0 << 0;
}

void TstRegisterWindow::filtri() {
    QFETCH(QString, numero);
    QFETCH(QString, testo);
    QFETCH(QString, tipoDoc);
    QFETCH(QString, settore);
    QFETCH(int, verso);
    QFETCH(int, righe);
    Finestra &f = *m_f;
    QVERIFY(f.ok);
    vlt::dialogs::Script s;
    frmProtocollo w(f.c, 1);
    w.show();
    PannelloFiltro *p = w.filtro();
    p->txtIDProtocollo->setText(numero);
    p->txtTesto->setText(testo);
    p->cmbFiltroTipoDocumento->setEditText(tipoDoc); // runs, as a user's choice does
    p->cmbFiltroSettore->setEditText(settore);
    p->optEntrataUscitaFiltro[verso]->setChecked(true);
    w.cmdFiltraProtocollo_Click();
    QCOMPARE(f.righe(w), righe);
    QCOMPARE(w.lista()->rst()->countsRun(), 0);
    QVERIFY(s.shown().isEmpty());
}

// Hostile text in every box is searched as typed: no failure, no wildcard.
void TstRegisterWindow::testoOstile_data() {
    QTest::addColumn<QString>("casella");
    QTest::addColumn<QString>("testo");
    QTest::addColumn<int>("righe");
    const QString lungo = QString(4000, QChar(0x4E2D));
    for (const char *c : {"txtTesto", "cmbFiltroTipoCorrispondenza", "cmbFiltroTipoDocumento",
                          "cmbFiltroSettore", "cmbFiltroPratica", "txtIDContatto"}) {
        // Only the text box searches the subjects, so only there do these texts have a match.
        // Taken as a wildcard, "%" would list all four entries instead of entry 2 alone; the
        // lower-case Greek word must find entry 4, whose subject starts with a capital.
        const bool testo = QByteArray(c) == "txtTesto";
        QTest::newRow(QByteArray(c) + " quote") << c << "d'accesso" << (testo ? 1 : 0);
        // Spliced into the statement, this text could make its condition true for every row;
        // searched as typed it matches none.
        QTest::newRow(QByteArray(c) + " injection") << c << "' OR '1'='1" << 0;
        QTest::newRow(QByteArray(c) + " percent") << c << "%" << (testo ? 1 : 0);
        QTest::newRow(QByteArray(c) + " underscore") << c << "_" << (testo ? 1 : 0);
        QTest::newRow(QByteArray(c) + " backslash") << c << "\\" << (testo ? 1 : 0);
        QTest::newRow(QByteArray(c) + " very long") << c << lungo << 0;
        QTest::newRow(QByteArray(c) + " non-Latin") << c << "ελληνικό" << (testo ? 1 : 0);
    }
}

void TstRegisterWindow::testoOstile() {
    QFETCH(QString, casella);
    QFETCH(QString, testo);
    QFETCH(int, righe);
    Finestra &f = *m_f;
    QVERIFY(f.ok);
    vlt::dialogs::Script s;
    frmProtocollo w(f.c, 1);
    w.show();
    PannelloFiltro *p = w.filtro();
    p->setSospeso(true);
    // The names in the data are the widgets' object names: one that is not a line edit is taken to
    // be a combo box.
    if (auto *t = p->findChild<QLineEdit *>(casella))
        t->setText(testo);
    else
        p->findChild<QComboBox *>(casella)->setEditText(testo);
    p->setSospeso(false);
    w.cmdFiltraProtocollo_Click();
    QCOMPARE(s.shown().size(), 0);
    QCOMPARE(f.righe(w), righe);
    // Counted past the window, to tell that the text removed or added no entry.
    QCOMPARE(f.c.scalar("SELECT count(*) FROM Protocolli").toInt(), 4);
}

// Enter in the number box: a leading "0" jumps to an entry's key, if the
// user may see it.
void TstRegisterWindow::salto_data() {
    QTest::addColumn<int>("utente");
    QTest::addColumn<QString>("testo");
    QTest::addColumn<int>("scelto"); // 0: "1630"
    QTest::newRow("scanned label") << 1 << "00000003" << 3;
    QTest::newRow("no such entry") << 1 << "00000099" << 0;
    // Entry 4 exists, but the answer is the same as for a missing one.
    QTest::newRow("entry of a hidden sector") << 2 << "04" << 0;
    // A conversion that honours base prefixes would read this as 3 and open entry 3.
    QTest::newRow("zero and letters") << 1 << "0x3" << 0;
    QTest::newRow("visible to the user") << 2 << "02" << 2;
}

void TstRegisterWindow::salto() {
    QFETCH(int, utente);
    QFETCH(QString, testo);
    QFETCH(int, scelto);
    Finestra &f = *m_f;
    QVERIFY(f.ok);
    vlt::dialogs::Script s;
    Stato().IDUtenteCorrente = utente;
    frmProtocollo w(f.c, utente);
    w.show();
    // Attached after the window is built and shown, so choices signalled while opening are not
    // counted.
    QSignalSpy spy(&w, &frmProtocollo::ProtocolloScelto);
    w.filtro()->txtIDProtocollo->setText(testo);
    w.txtIDProtocollo_KeyDown(13);
    if (scelto == 0) {
        QCOMPARE(s.texts(), QStringList{LeggiStringaLingua("1630")});
        QVERIFY(w.filtro()->txtIDProtocollo->text().isEmpty());
        QCOMPARE(spy.count(), 0);
        return;
    }
    QVERIFY(s.shown().isEmpty());
    QVERIFY(spy.count() >= 1);
    QCOMPARE(spy.first().first().toInt(), scelto);
    QCOMPARE(f.righe(w), 1);
    // The key typed is replaced by the entry's number: "00000003" ends as "13", with that entry
    // alone in the list.
    QCOMPARE(w.filtro()->txtIDProtocollo->text(), QString::number(10 + scelto));
}

void TstRegisterWindow::azzeramento() {
    Finestra &f = *m_f;
    QVERIFY(f.ok);
    vlt::dialogs::Script s;
    frmProtocollo w(f.c, 1);
    w.show();
    PannelloFiltro *p = w.filtro();
    p->txtTesto->setText("sconto");
    w.cmdFiltraProtocollo_Click();
    QCOMPARE(f.righe(w), 1);
    // The answer is set before the click, which asks its question while it runs. After No the text
    // stays; after Yes it goes, and the dates return to this year instead of being emptied.
    s.answer(vlt::dialogs::No);
    p->cmdResettaFiltro->click();
    QCOMPARE(p->txtTesto->text(), QString("sconto"));
    s.answer(vlt::dialogs::Yes);
    p->cmdResettaFiltro->click();
    QCOMPARE(s.texts(), (QStringList{LeggiStringaLingua("0611"), LeggiStringaLingua("0611")}));
    QVERIFY(p->txtTesto->text().isEmpty());
    QCOMPARE(p->txtDataProtDa->text(), TestoDataBreve(QDate(QDate::currentDate().year(), 1, 1)));
    QCOMPARE(f.righe(w), 4);
    // Clearing empties the dates too: every year counts.
    w.PulisciFiltro();
    QVERIFY(p->txtDataProtDa->text().isEmpty());
}

QTEST_MAIN(TstRegisterWindow)
#include "tst_register_window.moc"

// The entry shown keeps its two types in the panel's combos, whichever way
// it came on show, and a save of it writes them back as they were.
void TstRegisterWindow::tipiMostrati_data() {
    QTest::addColumn<QString>("strada");
    QTest::addColumn<int>("id");
    // Each name selects a branch in tipiMostrati, and "opening" has none: the window is checked as
    // it came up. A name matching no branch would do the same. The expected entry is the newest,
    // 4, unless the way there picks another. QByteArray makes the comparison one of contents, not
    // of pointers.
    for (const char *strada : {"opening", "row", "number", "empty filter", "cancelled edit", "cancelled new"})
        QTest::newRow(strada) << strada
                              << (QByteArray(strada) == "number" ? 2
                                  : QByteArray(strada) == "row"  ? 3
                                                                 : 4);
}

// Brings an entry on show by the given way, compares the combos with the database, then saves a
// change to another field and compares the stored types again. The save writes a sender into the
// shared fixture; as the last slot declared, it runs after the cases that count and search
// entries.
void TstRegisterWindow::tipiMostrati() {
    QFETCH(QString, strada);
    QFETCH(int, id);
    Finestra &f = *m_f;
    QVERIFY(f.ok);
    vlt::dialogs::Script s;
    frmProtocollo w(f.c, 1);
    w.show();
    vlt::rekalon::Rekalon8_ML *b = w.BarraNavigazioneRecord();
    auto numero = [&](const QString &n) {
        w.filtro()->txtIDProtocollo->setText(n);
        w.cmdFiltraProtocollo_Click();
    };
    // Rows count from 0 and the newest comes first, so row 1 is entry 3.
    if (strada == "row")
        w.lista()->RendiCorrente(1);
    else if (strada == "number")
        numero("12");
    else if (strada == "empty filter") {
        // No entry has number 99, so the list empties and the panel loses its entry; clearing the
        // number must bring entry 4 back with its types.
        numero("99");
        QCOMPARE(f.righe(w), 0);
        numero("");
    } else if (strada == "cancelled edit") {
        b->Edit();
        b->Annulla();
    } else if (strada == "cancelled new") {
        b->Addnew();
        b->Annulla();
    }
    QApplication::processEvents();
    PannelloProtocollo *p = w.fraProtocolloCont();
    QCOMPARE(p->testoCasella(PannelloProtocollo::CasellaIDProtocollo), QString::number(id));
    // Reads the descriptions, to compare with the combos, next to the stored keys, to compare
    // before and after the save.
    const QString tipi =
        "SELECT c.Descrizione, d.Descrizione, p.IDTipoCorrispondenza, p.IDTipoDocumento "
        "FROM Protocolli p JOIN TipiCorrispondenza c ON c.IDTipoCorrispondenza = "
        "p.IDTipoCorrispondenza JOIN TipiDocumento d ON d.IDTipoDocumento = p.IDTipoDocumento "
        "WHERE p.IDProtocollo = ?";
    const QVariantList prima = f.c.query(tipi, {id}).row(0);
    QCOMPARE(p->cmbTipoCorrispondenza->currentText(), prima.value(0).toString());
    QCOMPARE(p->cmbTipiDocumento->currentText(), prima.value(1).toString());
    // Only messages raised from here on count against the save.
    const int chieste = s.texts().size(); // "Nuovo" asks first
    b->Edit();
    p->impostaCasella(PannelloProtocollo::CasellaMittenteDestinatario, "Rossi"); // the fixture has none
    b->Update();
    QCOMPARE(s.texts().mid(chieste), QStringList());
    QCOMPARE(f.c.query(tipi, {id}).row(0), prima);
}
