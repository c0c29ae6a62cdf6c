// The case window's record panel on its bar: the save of a new case (number,
// memo, log row, folder in one go), edits and cancels of the history, the
// closed flag and the pickers' lines; and the new-case and search dialogs.

#include "ControlByName.h"
#include "DatabaseDelProgramma.h"
#include "OspiteDiProva.h"
#include "PannelloPraticaDiProva.h"
#include "app/cases/DialoghiPratica.h"
#include "app/cases/frmPratiche.h"
#include "app/common/CalendarioMese.h"
#include "app/common/DatePopup.h"
#include "app/common/FinestraModale.h"
#include "app/common/PannelloDocumenti.h"
#include "app/contacts/dialogs/frmCercaContatto.h"
#include "app/contacts/dialogs/frmNuovoContatto.h"
#include "controls/list-view/Sorvane8_ML.h"
#include "controls/record-bar/Rekalon8_ML.h"
#include "controls/type-ahead/Miravex8_ML.h"
#include "core/startup/RunState.h"
#include "core/text/DateText.h"
#include "core/text/Language.h"
#include "platform/dialogs/Dialogs.h"
#include "platform/settings/Settings.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QSplitter>
#include <QTableView>
#include <QToolButton>
#include <QTreeWidget>
#include <QtTest>

namespace {
// The memo is stored with CRLF line ends, while the text boxes give back plain line feeds;
// comparisons between the two have to convert.
const QString kCrLf = QStringLiteral("\r\n");
// The rule of 100 dashes that separates a new memo block from the text before it. A memo's first
// block has none.
const QString kRiga = QString(100, QLatin1Char('-'));

// The world of most cases here: a case panel attached to its bar on a fresh database, with user 1
// logged in and a script that holds the answers to message boxes. Check ok before anything else,
// since the set-up reports failure only through it.
struct Finestra : DatabaseDelProgramma {
    QWidget finestra;
    vlt::rekalon::Rekalon8_ML *bar = nullptr;
    PannelloPratica *p = nullptr;
    vlt::dialogs::Script script;
    Finestra() {
        // The user and the log flag are set before the panel is built and attached, so both steps
        // already find a logged-in user.
        Stato().IDUtenteCorrente = 1;
        Stato().UserIDCorrente = QStringLiteral("admin");
        Stato().LogOperazioniAttivo = true;
        ok = ok && c.exec("INSERT INTO Utenti (IDUtente, UserID) VALUES (2, 'mario')");
        p = PannelloPraticaSuBarra(c, finestra, w.file("doc"), bar);
        ok = ok && p->CollegaBarra();
    }
    // The program's state outlives this struct, so the user and the log flag are switched off
    // again for the next case.
    ~Finestra() {
        Stato().IDUtenteCorrente = 0;
        Stato().LogOperazioniAttivo = false;
    }
    // The memo as stored, CRLF included; a NULL memo comes back as an empty string.
    QString memo(int id) {
        return c.scalar("SELECT Descrizione FROM Pratiche WHERE IDPratica = ?", {id}).toString();
    }
    // Leaves the new case open and unsaved, so that the caller can look at it or change it before
    // calling Update. Addnew comes first because the boxes are filled for the record it opens.
    void nuova(const QString &titolo, const QString &nota = {}) {
        bar->Addnew();
        p->casella(PannelloPratica::CasellaTitolo)->setText(titolo);
        ctl<QPlainTextEdit>(p, "txtNuovaNotaTrattativa")->setPlainText(nota);
    }
};

// Replaces how modal windows are shown for the length of a case.
struct Modale {
    // Takes the handler in place before the constructor's body replaces it; the destructor puts it
    // back, so a later case does not call a lambda whose captured locals are gone.
    std::function<int(QDialog &)> prima = MostraFinestraModale;
    explicit Modale(std::function<int(QDialog &)> f) { MostraFinestraModale = std::move(f); }
    ~Modale() { MostraFinestraModale = prima; }
};

// The memo's blocks after its date-time heads, which change with the clock.
QString senzaOra(const QString &memo) {
    // A head line followed by "nota" gives "T|nota". A line break that is not CRLF stays inside
    // its piece and makes the comparison fail, so the line ends are tested too.
    QStringList righe = memo.split(kCrLf);
    for (QString &r : righe)
        if (r.endsWith(QStringLiteral(" - admin")))
            r = QStringLiteral("T");
    return righe.join(QLatin1Char('|'));
}
} // namespace

// Cases of the panel alone use Finestra; those of the whole window build frmPratiche on a test
// host and set and clear the user themselves. Message boxes are met by a script: answers are
// queued before the action that asks, and the number or text of the boxes shown is checked
// afterwards. A function ending in _data supplies the rows for the one with the same name.
class TstCasesWindow : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls this before each case and before each data row, so no case depends on a
    // program folder left by another.
    void init() { ImpostaCartellaProgramma(QStringLiteral(VELTRONA_SOURCE_DIR "/share")); }
    void nuovaPraticaInUnaScrittura();
    void numeroPresoNelFrattempoECartella();
    void titoloObbligatorio();
    void testoLungoRifiutato_data();
    void testoLungoRifiutato();
    void storiaModificaEAnnulla();
    void convalidaDueVolteUnSoloBlocco();
    void chiusuraERiapertura();
    void righeAutomatiche();
    void bloccoConRigheENota();
    void dialogoNuovaPratica();
    void dialogoCercaPratica();
    void eliminazione_data();
    void eliminazione();
    void documentiNelPannello();
    void stagingSenzaCartellaTemporanea();
    void contattoDellaPratica_data();
    void contattoDellaPratica();
    void duplicatoConIlSuoContatto();
    void dateDalCalendario();
    void filtroCalendariDaTastiera();
    void vaiAPraticaLasciaIlFiltro();
    void separatoreNelleImpostazioni();
    void filtroViaMentreSiScrive_data();
    void filtroViaMentreSiScrive();
};

// A plain save: number, title, first memo block, owner and one log row are all there after a
// single Update, and no message box appears.
void TstCasesWindow::nuovaPraticaInUnaScrittura() {
    Finestra f;
    QVERIFY(f.ok);
    QVERIFY(f.c.exec("INSERT INTO Pratiche (IDPratica, Titolo) VALUES (7, 'x')"));
    // Quotes, search wildcards, a backslash, markup and a statement end: the text has to come back
    // from the title and the memo exactly as typed.
    const QString ostile = QStringLiteral("l'atto %_\\ <b> \"x\" ; DROP TABLE Pratiche");
    f.nuova(ostile, QStringLiteral("prima nota ") + ostile);
    // The number is already shown while typing: the highest stored is 7, so 8.
    QCOMPARE(f.p->casella(PannelloPratica::CasellaIDPratica)->text(), QStringLiteral("8"));
    f.bar->Update();
    QVERIFY(!f.p->InModifica());
    QCOMPARE(f.p->IDPraticaCorrente(), 8);
    QCOMPARE(f.c.scalar("SELECT Titolo FROM Pratiche WHERE IDPratica = 8").toString(), ostile);
    // The first block of a memo starts at its head, with no dashed rule before it.
    QCOMPARE(senzaOra(f.memo(8)), QStringLiteral("T|prima nota ") + ostile);
    QCOMPARE(f.c.scalar("SELECT IDUtente FROM Pratiche WHERE IDPratica = 8").toInt(), 1);
    QCOMPARE(f.c.scalar("SELECT COUNT(*) FROM LogOperazioni WHERE IDPratica = 8").toInt(), 1);
    QCOMPARE(f.c.scalar("SELECT COUNT(*) FROM Pratiche WHERE IDPratica < 0").toInt(), 0);
    // No documents: no folder.
    QVERIFY(f.c.scalar("SELECT CartellaFile FROM Pratiche WHERE IDPratica = 8").isNull());
    QCOMPARE(f.script.shown().size(), 0);
}

// The number shown while typing is only provisional. Here 1 is shown, taken by another row before
// the save, and the case ends up as 2 with its documents in folder "2".
void TstCasesWindow::numeroPresoNelFrattempoECartella() {
    Finestra f;
    QVERIFY(f.ok);
    f.nuova(QStringLiteral("mia"));
    QCOMPARE(f.p->casella(PannelloPratica::CasellaIDPratica)->text(), QStringLiteral("1"));
    // Written straight into the staging folder, where the documents of an unsaved case wait for
    // the save to move them.
    QFile doc(f.p->CartellaStaging() + "/lettera.pdf");
    QVERIFY(doc.open(QIODevice::WriteOnly));
    doc.close();
    // Another program stores case 1 meanwhile; a folder "1" of its own is there.
    QVERIFY(f.c.exec("INSERT INTO Pratiche (IDPratica, Titolo, CartellaFile) VALUES (1, 'altra', '1')"));
    const QString dossiers = f.w.file("doc") + "/Dossiers";
    // The other case's folder exists but is empty, so a document put under the number first shown
    // would be found there.
    QVERIFY(QDir().mkpath(dossiers + "/1"));
    f.bar->Update();
    QVERIFY(!f.p->InModifica());
    QCOMPARE(f.c.scalar("SELECT IDPratica FROM Pratiche WHERE Titolo = 'mia'").toInt(), 2);
    QCOMPARE(f.c.scalar("SELECT CartellaFile FROM Pratiche WHERE IDPratica = 2").toString(),
             QStringLiteral("2"));
    QVERIFY(QFile::exists(dossiers + "/2/lettera.pdf"));
    // Nothing of the new case may end up in the folder of the number it lost.
    QVERIFY(QDir(dossiers + "/1").isEmpty());
    QCOMPARE(f.p->IDPraticaCorrente(), 2);
}

void TstCasesWindow::titoloObbligatorio() {
    Finestra f;
    QVERIFY(f.ok);
    // A title made of blanks counts as missing: the save is refused and the case stays open for
    // correction.
    f.nuova(QStringLiteral("   "), QStringLiteral("nota"));
    // The answer has to be queued before Update, which opens the box and returns only after it is
    // answered.
    f.script.answer(vlt::dialogs::OK);
    f.bar->Update();
    QVERIFY(f.p->InModifica());
    // Messages are compared through their key in the language strings, so a change of wording
    // there does not break the case.
    QVERIFY(f.script.anyTextContains(LeggiStringaLingua("0588")));
    QCOMPARE(f.c.scalar("SELECT COUNT(*) FROM Pratiche").toInt(), 0);
    // The number shown stays, the typed note too.
    QCOMPARE(f.p->casella(PannelloPratica::CasellaIDPratica)->text(), QStringLiteral("1"));
    QCOMPARE(ctl<QPlainTextEdit>(f.p, "txtNuovaNotaTrattativa")->toPlainText(), QStringLiteral("nota"));
}

// Each row gives a box of the panel, the column it is stored in and that column's length.
void TstCasesWindow::testoLungoRifiutato_data() {
    QTest::addColumn<int>("casella");
    QTest::addColumn<QString>("colonna");
    QTest::addColumn<int>("massimo");
    QTest::newRow("title") << int(PannelloPratica::CasellaTitolo) << "Titolo" << 100;
    QTest::newRow("secondary number")
        << int(PannelloPratica::CasellaNumPraticaSecondario) << "NumPraticaSecondario" << 50;
}

// A pasted text longer than its column stays whole in the box and the save
// says so, naming the box by its caption, instead of storing it cut.
void TstCasesWindow::testoLungoRifiutato() {
    QFETCH(int, casella);
    QFETCH(QString, colonna);
    QFETCH(int, massimo);
    Finestra f;
    QVERIFY(f.ok);
    f.nuova(QStringLiteral("Lavori"));
    QLineEdit *box = f.p->casella(casella);
    box->clear();
    // 60 characters over the limit: 160 for the title, 110 for the secondary number.
    const QString lungo = QString(massimo + 60, QLatin1Char('x'));
    box->insert(lungo);
    // A maximum length set on the box would already have cut the text here, and the save would
    // have nothing left to refuse.
    QCOMPARE(box->text(), lungo);
    f.script.answer(vlt::dialogs::OK);
    f.bar->Update();
    QVERIFY(f.p->InModifica());
    QCOMPARE(f.script.texts().size(), 1);
    const QString messaggio = f.script.texts().first();
    // The box is named by the caption the clerk reads, not by its column.
    QVERIFY(!box->accessibleName().isEmpty());
    // The message has to carry the caption and the limit, and must not show the column's name.
    QVERIFY2(messaggio.contains(box->accessibleName()) && !messaggio.contains(colonna) &&
                 messaggio.contains(QString::number(massimo)),
             qPrintable(messaggio));
    QCOMPARE(f.c.scalar("SELECT COUNT(*) FROM Pratiche").toInt(), 0);
    QCOMPARE(box->text(), lungo);
    // Exactly as long as its column: stored.
    box->setText(QString(massimo, QLatin1Char('y')));
    f.bar->Update();
    QVERIFY(!f.p->InModifica());
    // A column name cannot be a bound parameter, so it is put into the statement; it comes from
    // the data rows above. The table holds one row, hence no condition.
    QCOMPARE(f.c.scalar(QStringLiteral("SELECT %1 FROM Pratiche").arg(colonna)).toString(),
             QString(massimo, QLatin1Char('y')));
}

void TstCasesWindow::storiaModificaEAnnulla() {
    Finestra f;
    QVERIFY(f.ok);
    // A memo of two lines, to show that the stored text is carried over whole when a block is
    // added after it.
    QVERIFY(f.c.exec("INSERT INTO Pratiche (IDPratica, Titolo, Descrizione) VALUES (3, 'x', ?)",
                     {QStringLiteral("m1") + kCrLf + QStringLiteral("m2")}));
    f.bar->MoveTo("3");
    // Nothing new: the memo stays.
    f.bar->Edit();
    // An edit saved without a note or a change must not append an empty block.
    f.bar->Update();
    QCOMPARE(f.memo(3), QStringLiteral("m1") + kCrLf + QStringLiteral("m2"));
    f.bar->Edit();
    // Typed with a line feed, stored with CRLF: n1 and n2 come out as separate pieces below.
    ctl<QPlainTextEdit>(f.p, "txtNuovaNotaTrattativa")->setPlainText(QStringLiteral("n1\nn2"));
    f.bar->Update();
    // The order of an appended block: old text, dashed rule, head, then the note's lines.
    QCOMPARE(senzaOra(f.memo(3)), QStringLiteral("m1|m2|") + kRiga + QStringLiteral("|T|n1|n2"));
    const QString salvato = f.memo(3);
    // After the save the history box shows the new memo without the record being moved to again.
    QCOMPARE(ctl<QPlainTextEdit>(f.p, "txtNoteTrattativa")->toPlainText(),
             QString(salvato).replace(kCrLf, QStringLiteral("\n")));
    // A cancelled edit writes nothing.
    f.bar->Edit();
    ctl<QPlainTextEdit>(f.p, "txtNuovaNotaTrattativa")->setPlainText(QStringLiteral("annullata"));
    // The add button of the documents panel serves as a probe for the edit mode: on while the case
    // is edited, off while it is browsed.
    auto *aggiungi =
        ctl<PannelloDocumenti>(f.p, "fraDocumentiPratica")->findChild<QToolButton *>("cmdAggiungi");
    QVERIFY(aggiungi->isEnabled());
    f.bar->Annulla();
    QCOMPARE(f.memo(3), salvato);
    QVERIFY(ctl<QPlainTextEdit>(f.p, "txtNuovaNotaTrattativa")->isHidden());
    // Browsing again, though the bar still reports the edit while it shows the row.
    QVERIFY(!aggiungi->isEnabled());
    QVERIFY(f.p->InConsultazione());
}

// The check before a save can run more than once for the same edit, so it must not add the note's
// block each time.
void TstCasesWindow::convalidaDueVolteUnSoloBlocco() {
    Finestra f;
    QVERIFY(f.ok);
    QVERIFY(f.c.exec("INSERT INTO Pratiche (IDPratica, Titolo, Descrizione) VALUES (3, 'x', 'm')"));
    f.bar->MoveTo("3");
    // A user who cannot rewrite the history.
    Stato().IDUtenteCorrente = 2;
    f.bar->Edit();
    QVERIFY(ctl<QPlainTextEdit>(f.p, "txtNoteTrattativa")->isReadOnly());
    ctl<QPlainTextEdit>(f.p, "txtNuovaNotaTrattativa")->setPlainText(QStringLiteral("n"));
    // The exit runs the check itself before the bar's save runs it again.
    bool annulla = false;
    // Sent by hand as the exit does. The handler could set the flag to stop the save, so it is
    // read back before going on.
    emit f.bar->ValidateBeforeSave(&annulla);
    QVERIFY(!annulla);
    f.bar->Update();
    // One rule and one head: a block added at each check would give two. The head still ends in
    // admin because only the user's number was changed above, not the name kept in the state.
    QCOMPARE(senzaOra(f.memo(3)), QStringLiteral("m|") + kRiga + QStringLiteral("|T|n"));
}

// Closing and reopening through the check box: the flag, the closing date and an automatic memo
// line have to change together, and only in edit mode.
void TstCasesWindow::chiusuraERiapertura() {
    Finestra f;
    QVERIFY(f.ok);
    QVERIFY(f.c.exec("INSERT INTO Pratiche (IDPratica, Titolo, Descrizione) VALUES (3, 'x', 'm')"));
    f.bar->MoveTo("3");
    // Browse mode: a click changes nothing.
    ctl<QCheckBox>(f.p, "chkPraticaChiusa")->click();
    QVERIFY(ctl<QPlainTextEdit>(f.p, "txtNuovaNotaTrattativa")->toPlainText().isEmpty());
    // Puts the box back to unticked whatever the click did to it, so that the next click, in edit
    // mode, ticks it.
    ctl<QCheckBox>(f.p, "chkPraticaChiusa")->setChecked(false);
    f.bar->Edit();
    ctl<QCheckBox>(f.p, "chkPraticaChiusa")->click();
    // The closing date is filled in by the click itself, before the save.
    QVERIFY(!f.p->casella(PannelloPratica::CasellaDataChiusura)->text().isEmpty());
    f.bar->Update();
    QCOMPARE(f.c.scalar("SELECT Chiusa FROM Pratiche WHERE IDPratica = 3").toInt(), 1);
    QVERIFY(!f.c.scalar("SELECT DataChiusura FROM Pratiche WHERE IDPratica = 3").isNull());
    // A block with an automatic line and no note: head, empty line, closing text. The last | comes
    // from the line end after that text.
    QCOMPARE(senzaOra(f.memo(3)),
             QStringLiteral("m|") + kRiga + QStringLiteral("|T||") + LeggiStringaLingua("0591") + "|");
    // The window is never shown in this case, so isVisible would be false; isVisibleTo asks
    // whether the label would appear if it were.
    QVERIFY(ctl<QLabel>(f.p, "lblPraticaChiusaIl")->isVisibleTo(&f.finestra));
    // Reopening clears the flag, sets the date back to NULL and adds a second block, leaving the
    // closing block in the history.
    f.bar->Edit();
    ctl<QCheckBox>(f.p, "chkPraticaChiusa")->click();
    f.bar->Update();
    QCOMPARE(f.c.scalar("SELECT Chiusa FROM Pratiche WHERE IDPratica = 3").toInt(), 0);
    QVERIFY(f.c.scalar("SELECT DataChiusura FROM Pratiche WHERE IDPratica = 3").isNull());
    QVERIFY(f.memo(3).endsWith(LeggiStringaLingua("0592") + kCrLf));
}

// Changing the sector and the user of a case writes a line for each into the memo, both under one
// head.
void TstCasesWindow::righeAutomatiche() {
    Finestra f;
    QVERIFY(f.ok);
    QVERIFY(f.c.exec("INSERT INTO Settori (IDSettore, Settore) VALUES (2, 'Ragioneria')"));
    QVERIFY(
        f.c.exec("INSERT INTO Pratiche (IDPratica, Titolo, Descrizione, IDUtente) VALUES (3, 'x', 'm', 1)"));
    // The pickers are replaced by functions that hand back key and name and return true, as for a
    // confirmed choice, so no dialog has to be driven.
    f.p->ImpostaSceltaSettore([](QWidget *, const QString &, QString *k, QString *n) {
        *k = "2";
        *n = "Ragioneria";
        return true;
    });
    f.p->ImpostaSceltaUtente([](QWidget *, const QString &, QString *k, QString *n) {
        *k = "2";
        *n = "mario";
        return true;
    });
    f.bar->MoveTo("3");
    f.bar->Edit();
    // The handlers are called directly, after Edit, since the case has to be open for the choices
    // to be taken in.
    f.p->cmdPraticaSettore_Click();
    f.p->lblUtentePratica_DblClick();
    f.bar->Update();
    QCOMPARE(f.c.scalar("SELECT IDSettore FROM Pratiche WHERE IDPratica = 3").toInt(), 2);
    QCOMPARE(f.c.scalar("SELECT IDUtente FROM Pratiche WHERE IDPratica = 3").toInt(), 2);
    // Both lines share one rule and one head, the sector first and then the user, whose line
    // starts with a space. With no note the block ends in a line end, which gives the closing |.
    QCOMPARE(senzaOra(f.memo(3)), QStringLiteral("m|") + kRiga + QStringLiteral("|T|") +
                                      LeggiStringaLingua("0692") + QStringLiteral(" Ragioneria| ") +
                                      LeggiStringaLingua("0590") + QStringLiteral(" mario|"));
    QCOMPARE(ctl<QLabel>(f.p, "lblSettorePratica")->text(), QStringLiteral("Ragioneria"));
}

// A block with automatic lines and a note: an empty line between them, and
// the head's date in the general form (four-digit year, seconds).
void TstCasesWindow::bloccoConRigheENota() {
    Finestra f;
    QVERIFY(f.ok);
    QVERIFY(
        f.c.exec("INSERT INTO Pratiche (IDPratica, Titolo, Descrizione, IDUtente) VALUES (3, 'x', 'm', 1)"));
    f.p->ImpostaSceltaUtente([](QWidget *, const QString &, QString *k, QString *n) {
        *k = "2";
        *n = "mario";
        return true;
    });
    f.bar->MoveTo("3");
    f.bar->Edit();
    f.p->lblUtentePratica_DblClick();
    ctl<QPlainTextEdit>(f.p, "txtNuovaNotaTrattativa")->setPlainText(QStringLiteral("nota"));
    f.bar->Update();
    // Six pieces: old memo, rule, head, automatic line, empty line, note. Unlike a block without a
    // note, this one has no line end after its last line.
    const QStringList righe = f.memo(3).split(kCrLf);
    QCOMPARE(righe.size(), 6);
    QCOMPARE(righe[0], QStringLiteral("m"));
    QCOMPARE(righe[1], kRiga);
    // The day and month part is left open; what is fixed is the four-digit year, the time with
    // seconds and the user's name at the end.
    QVERIFY2(QRegularExpression(QStringLiteral("^.*\\d{4} \\d{2}:\\d{2}:\\d{2} - admin$"))
                 .match(righe[2])
                 .hasMatch(),
             qPrintable(righe[2]));
    QCOMPARE(righe[3], QLatin1Char(' ') + LeggiStringaLingua("0590") + QStringLiteral(" mario"));
    QCOMPARE(righe[4], QString());
    QCOMPARE(righe[5], QStringLiteral("nota"));
}

// The new-case dialog from refusal to success: a blank title, then a date that does not exist,
// then a valid save whose number was taken in the meantime.
void TstCasesWindow::dialogoNuovaPratica() {
    Finestra f;
    QVERIFY(f.ok);
    QVERIFY(f.c.exec("INSERT INTO Pratiche (IDPratica, Titolo) VALUES (4, 'x')"));
    // A source text of 150 characters, longer than a title may be; the button that copies it into
    // the title has to cut it to 100.
    frmNuovaPratica d(f.c, QString(150, QLatin1Char('s')));
    QCOMPARE(ctl<QLineEdit>(d, "txtIDPratica")->text(), QStringLiteral("5"));
    QCOMPARE(ctl<QLineEdit>(d, "txtDataApertura")->text(), QDate::currentDate().toString("dd/MM/yyyy"));
    ctl<QLineEdit>(d, "txtTitolo")->setText("  ");
    f.script.answer(vlt::dialogs::OK);
    d.cmdSalva_Click();
    QVERIFY(f.script.anyTextContains(LeggiStringaLingua("0532")));
    // February has no 31st, not even in a leap year such as 2024, so the save has to refuse the
    // date although its form is right.
    ctl<QLineEdit>(d, "txtDataApertura")->setText("31/02/2024");
    d.cmdOggettoInDescrizione_Click();
    QCOMPARE(ctl<QLineEdit>(d, "txtTitolo")->text().size(), 100);
    f.script.answer(vlt::dialogs::OK);
    d.cmdSalva_Click();
    QVERIFY(f.script.anyTextContains(LeggiStringaLingua("0530")));
    // 0 stands for no case created, which still holds after two refused saves.
    QCOMPARE(d.IDPraticaCreata(), 0);
    ctl<QLineEdit>(d, "txtDataApertura")->setText("01/03/2026");
    // Another program takes the number shown meanwhile.
    QVERIFY(f.c.exec("INSERT INTO Pratiche (IDPratica, Titolo) VALUES (5, 'altra')"));
    d.cmdSalva_Click();
    QCOMPARE(d.result(), int(QDialog::Accepted));
    // The dialog showed 5, the highest stored number plus one; with 5 taken the save moves on to
    // 6, without asking.
    QCOMPARE(d.IDPraticaCreata(), 6);
    QCOMPARE(f.c.scalar("SELECT Titolo FROM Pratiche WHERE IDPratica = 6").toString(), d.TitoloCreato());
    // With neither note nor automatic lines the first block is just its head and a line end.
    QCOMPARE(senzaOra(f.memo(6)), QStringLiteral("T|"));
    // A sector left unchosen is stored as NULL, not as 0.
    QVERIFY(f.c.scalar("SELECT IDSettore FROM Pratiche WHERE IDPratica = 6").isNull());
}

// The search dialog, each time in a new instance: by text in the title, by text in a history the
// user may not read, and by number and state.
void TstCasesWindow::dialogoCercaPratica() {
    Finestra f;
    QVERIFY(f.ok);
    QVERIFY(f.c.exec("INSERT INTO Settori (IDSettore, Settore) VALUES (2, 'Ragioneria')"));
    // Set on all sectors, so the restriction holds whatever value the insert gave the new one.
    QVERIFY(f.c.exec("UPDATE Settori SET GestitoDaTuttiGliUtenti = 0"));
    // One case with an apostrophe in its title, one with the searched word only in its history and
    // in sector 2, and one closed.
    QVERIFY(f.c.exec(
        "INSERT INTO Pratiche (IDPratica, Titolo, Descrizione, IDSettore, Chiusa) VALUES "
        "(1, 'l''atto', NULL, NULL, 0), (2, 'altro', 'segreto', 2, 0), (3, 'chiusa', NULL, NULL, 1)"));
    frmCercaPratica d(f.c);
    // Upper case and a leading apostrophe: the text has to match "l'atto" regardless of case, and
    // the quote must not end the statement's string.
    ctl<QLineEdit>(d, "txtTesto")->setText("'ATTO");
    d.CercaPratica();
    d.cmdSeleziona_Click();
    QCOMPARE(d.IDPraticaScelta(), 1);
    QCOMPARE(d.TitoloScelto(), QStringLiteral("l'atto"));
    // The history of a case outside the user's sectors is not searched.
    Stato().IDUtenteCorrente = 2;
    frmCercaPratica n(f.c);
    ctl<QLineEdit>(n, "txtTesto")->setText("segreto");
    f.script.answer(vlt::dialogs::OK);
    n.CercaPratica();
    QVERIFY(f.script.anyTextContains(LeggiStringaLingua("0526")));
    // Selecting with no result must not choose anything: the number stays 0.
    n.cmdSeleziona_Click();
    QCOMPARE(n.IDPraticaScelta(), 0);
    Stato().IDUtenteCorrente = 1;
    // Number and state together.
    frmCercaPratica c(f.c);
    // Case 3 is the closed one, so the number and the chosen state have to agree on it.
    ctl<QLineEdit>(c, "txtNumero")->setText("3");
    ctl<QRadioButton>(c, "opt2")->setChecked(true);
    c.CercaPratica();
    c.cmdSeleziona_Click();
    QCOMPARE(c.IDPraticaScelta(), 3);
}

// The number of answers in a row is also the number of boxes expected, so a row fails when a
// question is left out or one too many is asked.
void TstCasesWindow::eliminazione_data() {
    QTest::addColumn<bool>("documenti");
    QTest::addColumn<QList<int>>("risposte"); // to the questions, in order
    QTest::addColumn<bool>("eliminata");
    QTest::newRow("yes to both") << false << QList<int>{vlt::dialogs::Yes, vlt::dialogs::Yes} << true;
    // Nothing is unlinked before the last question is answered.
    QTest::newRow("no to the notifications")
        << false << QList<int>{vlt::dialogs::Yes, vlt::dialogs::No} << false;
    // A no to the first question ends the matter: the second one must not appear.
    QTest::newRow("no to the entries") << false << QList<int>{vlt::dialogs::No} << false;
    // The single OK answers a notice, not a question: with documents present the deletion is
    // refused outright.
    QTest::newRow("documents in a sub-folder") << true << QList<int>{vlt::dialogs::OK} << false;
}

void TstCasesWindow::eliminazione() {
    QFETCH(bool, documenti);
    QFETCH(QList<int>, risposte);
    QFETCH(bool, eliminata);
    Finestra f;
    QVERIFY(f.ok);
    // Switches off the bar's own confirmation, so that the boxes counted below are just the ones
    // about entries, notifications and documents.
    f.bar->setMessaggioConfermaEliminaDisabilitato(true);
    QVERIFY(f.c.exec("INSERT INTO Pratiche (IDPratica, Titolo, CartellaFile) VALUES (3, 'x', '3')"));
    // Two register entries tied to case 3, the rows that raise the first question; the
    // notification below raises the second.
    QVERIFY(f.c.exec(
        "INSERT INTO Protocolli (IDProtocollo, NumProtocollo, DataProtocollo, EntrataUscita, IDUtente, "
        "IDPratica) VALUES (1, 1, '2026-01-02 00:00:00', 1, 1, 3), (2, 2, '2026-01-03 00:00:00', 1, 1, 3)"));
    QVERIFY(f.c.exec(
        "INSERT INTO DettaglioPraticheUtenti (IDDettaglio, IDPratica, IDUtente, Letto) VALUES (1, 3, 2, 0)"));
    const QString cartella = f.w.file("doc") + "/Dossiers/3";
    QVERIFY(QDir().mkpath(cartella));
    if (documenti) {
        QVERIFY(QDir().mkpath(cartella + "/sotto"));
        // A dot file one level down: a look at the files directly in the case's folder, or one
        // that skips hidden files, would take the folder for empty.
        QFile nascosto(cartella + "/sotto/.doc");
        QVERIFY(nascosto.open(QIODevice::WriteOnly));
    }
    f.bar->MoveTo("3");
    for (int r : risposte)
        f.script.answer(r);
    // Runs through all the questions before it returns, which is why every answer was queued
    // first.
    f.bar->Delete();
    QVERIFY2(f.script.shown().size() == risposte.size(), qPrintable(f.script.texts().join(" / ")));
    QCOMPARE(f.c.scalar("SELECT COUNT(*) FROM Pratiche WHERE IDPratica = 3").toInt(), eliminata ? 0 : 1);
    QCOMPARE(f.c.scalar("SELECT COUNT(*) FROM Protocolli WHERE IDPratica = 3").toInt(), eliminata ? 0 : 2);
    // The register entries themselves survive in every row; a deletion only removes their link to
    // the case.
    QCOMPARE(f.c.scalar("SELECT COUNT(*) FROM Protocolli").toInt(), 2);
    // The notification row, unlike the entries, goes away together with the case.
    QCOMPARE(f.c.scalar("SELECT COUNT(*) FROM DettaglioPraticheUtenti").toInt(), eliminata ? 0 : 1);
}

// The case's documents through the shared folder browser: dropped and
// renamed while the case is new (staged), in Dossiers after the save.
void TstCasesWindow::documentiNelPannello() {
    Finestra f;
    QVERIFY(f.ok);
    PannelloDocumenti *d = ctl<PannelloDocumenti>(f.p, "fraDocumentiPratica");
    QVERIFY(d);
    QCOMPARE(d->configurazione().sottoCartella, QStringLiteral("Dossiers"));
    // The case is not open yet, so documents cannot be added.
    QVERIFY(!d->findChild<QToolButton *>("cmdAggiungi")->isEnabled());
    QVERIFY(d->findChild<QToolButton *>("cmdVerificaImpronta")->isHidden()); // a case keeps no fingerprint
    f.nuova(QStringLiteral("con file"));
    QVERIFY(d->findChild<QToolButton *>("cmdAggiungi")->isEnabled());
    // An unsaved case has no final number, so its documents are kept under the staging folder
    // until the save.
    QCOMPARE(d->CartellaRadice(), f.p->CartellaStaging());
    // A name with an apostrophe, angle brackets, an ampersand and an accented letter, which must
    // come through the copy and the move unchanged.
    const QString a = f.w.write("fuori/l'atto <1> & \u00e8.pdf", "A");
    const QString b = f.w.write("fuori/b.txt", "B");
    d->RiceviTrascinati({a, b}, {});
    QCOMPARE(d->NumeroVoci(), 2);
    QVERIFY(QFile::exists(a)); // dropped files are copied
    {
        // A script for this block only, with a Yes ready for the renaming.
        vlt::dialogs::Script s;
        s.answer(vlt::dialogs::Yes);
        // Setting the text of the first column acts like finishing an edit in place. The list
        // shows "b" for b.txt, so the new text "nota" has to give nota.txt, with the extension
        // kept.
        for (int i = 0; i < d->lista()->topLevelItemCount(); ++i)
            if (d->lista()->topLevelItem(i)->text(0) == QStringLiteral("b"))
                d->lista()->topLevelItem(i)->setText(0, QStringLiteral("nota"));
    }
    f.bar->Update();
    QVERIFY(!f.p->InModifica());
    const QString cartella = f.w.file("doc") + "/Dossiers/1";
    QCOMPARE(f.c.scalar("SELECT CartellaFile FROM Pratiche WHERE IDPratica = 1").toString(),
             QStringLiteral("1"));
    // The panel follows the files: after the save its root is the case's own folder, no longer the
    // staging one.
    QCOMPARE(d->CartellaRadice(), cartella);
    QVERIFY(QFile::exists(cartella + "/nota.txt"));
    QVERIFY(QFile::exists(cartella + "/l'atto <1> & \u00e8.pdf"));
    QCOMPARE(d->NumeroVoci(), 2);
    // The save ends the edit, so adding is off again.
    QVERIFY(!d->findChild<QToolButton *>("cmdAggiungi")->isEnabled());
}

// At the program's start no temporary folder is set yet: a new case makes
// one for its documents.
void TstCasesWindow::stagingSenzaCartellaTemporanea() {
    // Built by hand instead of through Finestra, because the temporary folder has to be empty
    // before the panel exists.
    DatabaseDelProgramma d;
    QVERIFY(d.ok);
    Stato().IDUtenteCorrente = 1;
    Stato().CartellaTemp.clear();
    Stato().CartellaDocumenti = d.w.file("doc");
    // Declared after the database, so the window and the bar and panel it owns are destroyed
    // first, while the connection is still there.
    QWidget finestra;
    auto *bar = new vlt::rekalon::Rekalon8_ML(&finestra);
    // Without this the bar would ask for confirmation at Addnew, and no script is here to answer.
    bar->setMessaggioConfermaNuovoDisabilitato(true);
    auto *p = new PannelloPratica(d.c, bar, &finestra);
    QVERIFY(p->CollegaBarra());
    bar->Addnew();
    QVERIFY(p->InModifica());
    QVERIFY(!p->CartellaStaging().isEmpty());
    // The folder has to exist on disk, not just have a name, since documents are copied into it.
    QVERIFY(QFileInfo(ctl<PannelloDocumenti>(p, "fraDocumentiPratica")->CartellaCorrente()).isDir());
    Stato().IDUtenteCorrente = 0;
    Stato().CartellaDocumenti.clear();
}

// "nuovo" picks the dialog, creating a contact or searching for one; "conferma" tells whether it
// is saved or cancelled.
void TstCasesWindow::contattoDellaPratica_data() {
    QTest::addColumn<bool>("nuovo");
    QTest::addColumn<bool>("conferma");
    QTest::newRow("search, chosen") << false << true;
    QTest::newRow("search, cancelled") << false << false;
    QTest::newRow("new contact, saved") << true << true;
    QTest::newRow("new contact, cancelled") << true << false;
}

// The contact chosen through either dialog goes into the case and is stored
// with it; a cancelled dialog leaves the case without one.
void TstCasesWindow::contattoDellaPratica() {
    QFETCH(bool, nuovo);
    QFETCH(bool, conferma);
    Finestra f;
    QVERIFY(f.ok);
    QVERIFY(f.c.exec("INSERT INTO Contatti (IDContatto, RagioneSociale) VALUES ('C0000002', 'Bianchi')"));
    // Shown because isVisible, used below for the picker and its button, is true only when the
    // parent window is visible too.
    f.finestra.show();
    f.nuova(QStringLiteral("con contatto"));
    QVERIFY(ctl<vlt::miravex::Miravex8_ML>(f.p, "miravexContatti")->isVisible());
    QVERIFY(ctl<QToolButton>(f.p, "cmdCercaClientePerFiltro")->isVisible());
    QString chiamante, salvato;
    // Stands in for showing the dialogs: it presses their buttons through their methods and
    // returns the result, as a modal run would. The casts tell which dialog the panel opened.
    Modale modale([&](QDialog &d) {
        if (auto *c = qobject_cast<frmCercaContatto *>(&d)) {
            chiamante = c->Chiamante();
            c->CercaCliente(QStringLiteral("Bianchi"));
            conferma ? c->cmdSeleziona_Click() : c->cmdAnnulla_Click();
        } else if (auto *n = qobject_cast<frmNuovoContatto *>(&d)) {
            chiamante = n->Chiamante();
            if (!conferma) {
                n->cmdAnnulla_Click();
            } else {
                // The new contact gets a legal status and a surname before it is saved.
                n->cmbStatoGiuridico->setCurrentIndex(0);
                n->txtCognome->setText(QStringLiteral("Verdi"));
                n->cmdSalva_Click();
                // The new contact's key is known only after its save, so it is taken from the
                // dialog here for the comparison further down.
                salvato = n->IDContattoSalvato();
            }
        }
        return d.result();
    });
    // A new contact is asked for by the picker's signal, an existing one by the search button.
    if (nuovo)
        emit ctl<vlt::miravex::Miravex8_ML>(f.p, "miravexContatti")->NewElement(QStringLiteral("Verdi"));
    else
        ctl<QToolButton>(f.p, "cmdCercaClientePerFiltro")->click();
    // The two paths give the dialogs different caller names, so both are checked.
    QCOMPARE(chiamante, QString::fromLatin1(nuovo ? "Pratiche" : "GestionePratiche"));
    // Empty after a cancel, the key just saved for a new contact, otherwise the one found by name.
    const QString atteso = !conferma ? QString() : nuovo ? salvato : QStringLiteral("C0000002");
    QCOMPARE(f.p->casella(PannelloPratica::CasellaIDContatto)->text(), atteso);
    if (conferma)
        QVERIFY(ctl<vlt::miravex::Miravex8_ML>(f.p, "miravexContatti")
                    ->GetText()
                    .contains(nuovo ? "Verdi" : "Bianchi"));
    f.bar->Update();
    QVERIFY(!f.p->InModifica());
    // The picker is there only while the case is typed; the save hides it again.
    QVERIFY(!ctl<vlt::miravex::Miravex8_ML>(f.p, "miravexContatti")->isVisible());
    const QVariant stored = f.c.scalar("SELECT IDContatto FROM Pratiche WHERE IDPratica = 1");
    // Compared as text, so a cancelled dialog passes with NULL as well as with an empty string.
    QCOMPARE(stored.toString(), atteso);
}

// A duplicated case keeps its source's contact, and the picker shows its name.
void TstCasesWindow::duplicatoConIlSuoContatto() {
    Finestra f;
    QVERIFY(f.ok);
    QVERIFY(
        f.c.exec("INSERT INTO Contatti (IDContatto, RagioneSociale, Nome) VALUES ('C1', 'Rossi', 'Ada')"));
    // Case 2 has no contact and the highest number is 3, so the copy must become 4 and take its
    // contact from case 3.
    QVERIFY(f.c.exec("INSERT INTO Pratiche (IDPratica, Titolo, IDContatto) VALUES (2, 'altra', NULL), "
                     "(3, 'fonte', 'C1')"));
    f.bar->MoveTo("3");
    // Answers the confirmation asked before duplicating.
    f.script.answer(vlt::dialogs::Yes);
    f.bar->button(vlt::rekalon::Pulsante::Duplica)->trigger();
    QVERIFY(f.p->InModifica());
    QCOMPARE(f.p->casella(PannelloPratica::CasellaIDContatto)->text(), QStringLiteral("C1"));
    // The picker shows business name and first name together: "Rossi" and "Ada" give "Rossi Ada".
    QCOMPARE(ctl<vlt::miravex::Miravex8_ML>(f.p, "miravexContatti")->GetText(), QStringLiteral("Rossi Ada"));
    f.bar->Update();
    QCOMPARE(f.c.scalar("SELECT IDContatto FROM Pratiche WHERE IDPratica = 4").toString(),
             QStringLiteral("C1"));
}

// The calendar buttons: a date picked goes into the box while the case is
// typed, and changes nothing while it is browsed.
void TstCasesWindow::dateDalCalendario() {
    Finestra f;
    QVERIFY(f.ok);
    // The calendars are checked with isVisible, which needs the window on screen.
    f.finestra.show();
    f.nuova(QStringLiteral("date"));
    // Ties each calendar button to the box it fills and to the name of its popup, so both dates go
    // through the same steps.
    struct Coppia {
        QToolButton *bottone;
        QLineEdit *casella;
        const char *selettore;
    } coppie[] = {
        {ctl<QToolButton>(f.p, "cmdDataAperturaPratica"), f.p->casella(PannelloPratica::CasellaDataApertura),
         "dtpDataAperturaPratica"},
        {ctl<QToolButton>(f.p, "cmdDataChiusuraPratica"), f.p->casella(PannelloPratica::CasellaDataChiusura),
         "dtpDataChiusuraPratica"},
    };
    const QDate scelta(2026, 3, 5);
    for (const Coppia &k : coppie) {
        auto *popup = f.finestra.findChild<DatePopup *>(QString::fromLatin1(k.selettore));
        QVERIFY(popup);
        k.bottone->click();
        QVERIFY(popup->isVisible());
        popup->calendar()->setData(scelta);
        // setData only moves the calendar to the day; Return on the grid confirms it and closes
        // the popup.
        QTest::keyClick(popup->calendar()->griglia(), Qt::Key_Return);
        QVERIFY(!popup->isVisible());
        // Compared as a date read back from the text, so the form in which the box writes it does
        // not matter.
        QCOMPARE(LeggiDataTesto(k.casella->text()), scelta);
    }
    f.bar->Update();
    QVERIFY(!f.p->InModifica());
    QCOMPARE(DataDaValore(f.c.scalar("SELECT DataApertura FROM Pratiche WHERE IDPratica = 1")), scelta);
    // Browsing: the picker opens, the box keeps the stored date.
    const QString mostrata = coppie[0].casella->text();
    // Now the case is stored and browsed: the same steps with another day must leave the box
    // alone.
    auto *popup = f.finestra.findChild<DatePopup *>(QStringLiteral("dtpDataAperturaPratica"));
    coppie[0].bottone->click();
    popup->calendar()->setData(QDate(2026, 4, 1));
    QTest::keyClick(popup->calendar()->griglia(), Qt::Key_Return);
    QVERIFY(!popup->isVisible());
    QCOMPARE(coppie[0].casella->text(), mostrata);
}

// The filter's two date boxes: Tab reaches each calendar button after its
// box, Space opens the calendar under the box's name, Escape closes it and
// leaves the box as it was.
void TstCasesWindow::filtroCalendariDaTastiera() {
    DatabaseDelProgramma d;
    QVERIFY(d.ok);
    Stato().IDUtenteCorrente = 1;
    vlt::dialogs::Script script;
    // The filter shows once the office has a case.
    QVERIFY(d.c.exec("INSERT INTO Pratiche (IDPratica, Titolo, Chiusa) VALUES (1, 'a', 0)"));
    // frmPratiche needs a host window; this one stands in for the main window on the same
    // database.
    OspiteDiProva principale(d.c);
    frmPratiche f(principale);
    f.frmActivate();
    f.show();
    // Box, button and popup share the rest of their name and differ in the prefix: txt, cmd, dtp.
    for (const char *nome : {"DataAperturaDa", "DataAperturaA"}) {
        auto *box = ctl<QLineEdit>(f, qPrintable(QStringLiteral("txt") + QLatin1String(nome)));
        auto *b = ctl<QToolButton>(f, qPrintable(QStringLiteral("cmd") + QLatin1String(nome)));
        auto *popup = f.findChild<DatePopup *>(QStringLiteral("dtp") + QLatin1String(nome));
        QVERIFY(popup);
        box->setText(QStringLiteral("05/03/2026"));
        box->setFocus(Qt::TabFocusReason);
        QTest::keyClick(box, Qt::Key_Tab);
        // Asks the window for its focus widget, not the application, so the check does not need
        // the window to be the active one.
        QCOMPARE(f.focusWidget(), b);
        // The button's spoken name begins with that of its box, so the two date buttons can be
        // told apart by ear.
        QVERIFY2(b->accessibleName().startsWith(box->accessibleName()), qPrintable(b->accessibleName()));
        QTest::keyClick(b, Qt::Key_Space);
        QVERIFY(popup->isVisible());
        QCOMPARE(popup->windowTitle(),
                 box->accessibleName() + QStringLiteral(" - ") + LeggiStringaLingua("AC01"));
        // The calendar opens on the date typed in the box, not on today.
        QCOMPARE(popup->calendar()->data(), QDate(2026, 3, 5));
        QTest::keyClick(popup->calendar()->griglia(), Qt::Key_Escape);
        QVERIFY(!popup->isVisible());
        QCOMPARE(box->text(), QStringLiteral("05/03/2026"));
    }
    QCOMPARE(script.shown().size(), 0);
    Stato().IDUtenteCorrente = 0;
}

// A jump to a case (the register's go-to-case command) shows that case,
// whatever the list was filtered by, the contact included.
void TstCasesWindow::vaiAPraticaLasciaIlFiltro() {
    DatabaseDelProgramma d;
    QVERIFY(d.ok);
    Stato().IDUtenteCorrente = 1;
    vlt::dialogs::Script script;
    // Case 1 is closed and belongs to another contact than the one filtered by, so it can be
    // reached only if the filter is dropped.
    QVERIFY(d.c.exec("INSERT INTO Pratiche (IDPratica, Titolo, Chiusa, IDContatto) VALUES (1, 'a', 1, 'C1'), "
                     "(2, 'b', 0, 'C2')"));
    OspiteDiProva principale(d.c);
    frmPratiche f(principale);
    f.frmActivate();
    f.FiltraPerContatto(QStringLiteral("Verdi"), QStringLiteral("C2"));
    // Proves that the contact filter was at work before the jump: of two cases only case 2 is
    // listed.
    QCOMPARE(ctl<vlt::sorvane::Sorvane8_ML>(f, "sorvanePratiche")->RecordCount(), 1);
    QCOMPARE(ctl<vlt::sorvane::Sorvane8_ML>(f, "sorvanePratiche")->rst()->rowKey(0).toInt(), 2);
    // Blanks around the number are accepted.
    f.VaiAPratica(QStringLiteral(" 1 "));
    // Again one row, but now case 1: the jump replaces the filter instead of adding to its result.
    QCOMPARE(ctl<vlt::sorvane::Sorvane8_ML>(f, "sorvanePratiche")->RecordCount(), 1);
    QCOMPARE(ctl<vlt::sorvane::Sorvane8_ML>(f, "sorvanePratiche")->rst()->rowKey(0).toInt(), 1);
    QCOMPARE(ctl<PannelloPratica>(f, "fraPratica")->IDPraticaCorrente(), 1);
    QCOMPARE(script.shown().size(), 0);
    Stato().IDUtenteCorrente = 0;
}

// The separator's place is kept in the user's settings file, the one the
// test's world holds, and the next window takes it from there.
void TstCasesWindow::separatoreNelleImpostazioni() {
    DatabaseDelProgramma d;
    QVERIFY(d.ok);
    Stato().IDUtenteCorrente = 1;
    vlt::dialogs::Script script;
    OspiteDiProva principale(d.c);
    QList<int> spostate;
    {
        // The first window lives in its own block and is gone before the file is read, so the
        // second can take the place only from the settings.
        frmPratiche f(principale);
        f.resize(1000, 800);
        f.show();
        auto *sep = ctl<QSplitter>(f, "pctSeparatorePratiche");
        // The splitter has its real sizes only after the window is laid out on screen.
        QVERIFY(QTest::qWaitForWindowExposed(&f));
        const QList<int> prima = sep->sizes();
        // Moves 60 pixels from the lower part to the upper one, so the sum stays the same.
        spostate = {prima[0] + 60, prima[1] - 60};
        sep->setSizes(spostate);
        // Read back because the splitter may adjust the request, for instance to its parts'
        // minimum sizes.
        spostate = sep->sizes();
        // setSizes does not send this signal, a drag by hand does, so it is sent here to play the
        // user's part.
        emit sep->splitterMoved(spostate[0], 1);
    }
    QVERIFY(QFile(vlt::settings::userFile()).exists());
    QVERIFY(!vlt::settings::GetSetting(kTitoloProgramma, "Settings", "TopSepPratiche").isEmpty());
    frmPratiche f(principale);
    f.resize(1000, 800);
    f.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f));
    // The sizes can be compared directly because both windows were given the same 1000 x 800.
    QCOMPARE(ctl<QSplitter>(f, "pctSeparatorePratiche")->sizes(), spostate);
    QCOMPARE(script.shown().size(), 0);
    Stato().IDUtenteCorrente = 0;
}

// While a case is typed (new or edited) the filter frame and its list are
// away; after "Annulla" or "Salva" the frame is back, the hint gone, and the
// bar's buttons are on only where they can act, at the list's position.
void TstCasesWindow::filtroViaMentreSiScrive_data() {
    // The four rows combine new or edited with saved or cancelled; the row count and the button
    // states expected are worked out from these two flags.
    QTest::addColumn<bool>("nuova");
    QTest::addColumn<bool>("salva");
    QTest::newRow("new, cancelled") << true << false;
    QTest::newRow("new, saved") << true << true;
    QTest::newRow("edit, cancelled") << false << false;
    QTest::newRow("edit, saved") << false << true;
}

void TstCasesWindow::filtroViaMentreSiScrive() {
    QFETCH(bool, nuova);
    QFETCH(bool, salva);
    DatabaseDelProgramma d;
    QVERIFY(d.ok);
    Stato().IDUtenteCorrente = 1;
    Stato().UserIDCorrente = QStringLiteral("admin");
    vlt::dialogs::Script script;
    QVERIFY(d.c.exec("INSERT INTO Pratiche (IDPratica, Titolo, Chiusa) VALUES (1, 'a', 0), (2, 'b', 0)"));
    OspiteDiProva principale(d.c);
    frmPratiche f(principale);
    f.frmActivate();
    f.resize(1200, 900);
    f.show();
    auto *bar = ctl<vlt::rekalon::Rekalon8_ML>(f, "BarraNavigazionePratiche");
    auto *lista = ctl<vlt::sorvane::Sorvane8_ML>(f, "sorvanePratiche");
    auto *filtro = ctl<QGroupBox>(f, "fraFiltroPratica");
    // No confirmation at Addnew, so the script needs no answer queued for it.
    bar->setMessaggioConfermaNuovoDisabilitato(true);
    QCOMPARE(lista->RecordCount(), 2);
    // The list's current row is the case shown, at "1 of 2".
    lista->RendiCorrente(0);
    // The panel has to follow the list's current row before the edit starts, or the comparison of
    // the two at the end would prove nothing.
    QCOMPARE(ctl<PannelloPratica>(f, "fraPratica")->IDPraticaCorrente(), lista->rst()->rowKey(0).toInt());
    QVERIFY(filtro->isVisibleTo(&f));
    if (nuova) {
        bar->Addnew();
        ctl<PannelloPratica>(f, "fraPratica")->casella(PannelloPratica::CasellaTitolo)->setText("c");
    } else {
        bar->Edit();
        ctl<PannelloPratica>(f, "fraPratica")->casella(PannelloPratica::CasellaTitolo)->setText("a2");
    }
    QVERIFY(!filtro->isVisibleTo(&f));
    // Each way of typing has its own hint, shown in the place of the filter.
    QVERIFY(ctl<QFrame>(f, nuova ? "pctSuggerimentoNuovaPratica" : "pctSuggerimentoModificaPratica")
                ->isVisibleTo(&f));
    salva ? bar->Update() : bar->Annulla();
    // Lets the event loop run, so that updates posted by the save or the cancel are done before
    // the window is looked at.
    QTest::qWait(50);
    QCOMPARE(bar->State() == vlt::rekalon::Inserimento || bar->State() == vlt::rekalon::Modifica, false);
    QVERIFY(filtro->isVisibleTo(&f));
    for (const char *hint : {"pctSuggerimentoNuovaPratica", "pctSuggerimentoModificaPratica"})
        QVERIFY2(!ctl<QFrame>(f, hint)->isVisibleTo(&f), hint);
    const int n = lista->RecordCount();
    // Only a new case that was saved adds a row: 3 there, 2 in the other three combinations.
    QCOMPARE(n, salva && nuova ? 3 : 2);
    const int r = lista->RigaCorrente();
    QVERIFY(r >= 0);
    // List and panel must agree on the case shown after the frame is back.
    QCOMPARE(lista->rst()->rowKey(r).toInt(), ctl<PannelloPratica>(f, "fraPratica")->IDPraticaCorrente());
    using vlt::rekalon::Pulsante;
    // At row 0 of 2 the first two buttons are off and the other two on; at row 2 of 3 it is the
    // reverse.
    QCOMPARE(bar->button(Pulsante::Primo)->isEnabled(), r > 0);
    QCOMPARE(bar->button(Pulsante::Precedente)->isEnabled(), r > 0);
    QCOMPARE(bar->button(Pulsante::Successivo)->isEnabled(), r < n - 1);
    QCOMPARE(bar->button(Pulsante::Ultimo)->isEnabled(), r < n - 1);
    // The list counts rows from 0 and the bar from 1, so row 0 of 2 reads as 1 and 2 with the
    // language's word between them.
    QCOMPARE(bar->recordBox()->text(),
             QStringLiteral("%1 %2 %3").arg(r + 1).arg(LeggiStringaLingua("AG30")).arg(n));
    QCOMPARE(script.unexpected(), 0);
    Stato().IDUtenteCorrente = 0;
}

QTEST_MAIN(TstCasesWindow)
#include "tst_cases_window.moc"
