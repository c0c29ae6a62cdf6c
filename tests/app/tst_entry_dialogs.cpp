/*
 * Tests the two dialogs that show a stored entry in summary: the one offered when a new entry
 * looks like an existing one, and the one that asks for the reasons of a cancellation. Both are
 * given an entry key and fill a shared summary panel with fields, recipients and the files of the
 * entry's folder. Registro supplies a database with one full entry and one sparse one, and Script
 * catches the message boxes. The folder root is global state, set by the tests that list files and
 * emptied again at their end. Two small helpers for file sizes and file names are checked on their
 * own.
 */
#include "TestDatabase.h"
#include "TestWorld.h"
#include "app/register/dialogs/DatiRiepilogoProtocollo.h"
#include "app/register/dialogs/RiepilogoProtocollo.h"
#include "app/register/dialogs/frmAnnullaProtocollo.h"
#include "app/register/dialogs/frmDettagliProtocollo.h"
#include "controls/record-bar/Rekalon8_ML.h"
#include "core/startup/RunState.h"
#include "core/text/Language.h"
#include "platform/db/Connection.h"
#include "platform/dialogs/Dialogs.h"

#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTreeWidget>
#include <QtTest>

namespace {

QString L(const char *key) {
    return LeggiStringaLingua(QString::fromLatin1(key));
}

// Entry 41: incoming, with sector, types, user and case file, stored contact
// "Comune di Forlì" and one further recipient; entry 42: direction 2, no
// sector, no types, no town, no further recipient.
struct Registro {
    // Declared before the connection, so it is destroyed after it: the database file lives at a
    // path this object hands out.
    TestWorld w;
    vlt::db::Connection c;
    bool ok = false;
    Registro() {
        // The rows that entry 41 refers to (types, sector, case file) go in before the entry
        // itself. The first failure ends the chain and leaves ok false, which is why every user of
        // Registro checks ok first.
        ok = CreaDatabaseDiProva(c, w.file("VeltronaDB.sqlite")) &&
             exec("INSERT INTO TipiCorrispondenza (IDTipoCorrispondenza, Descrizione) VALUES (101, "
                  "'Raccomandata')") &&
             exec("INSERT INTO TipiDocumento (IDTipoDocumento, Descrizione) VALUES (201, 'Lettera')") &&
             exec("INSERT INTO Settori (IDSettore, Settore) VALUES (2, 'Ragioneria')") &&
             exec("INSERT INTO Pratiche (IDPratica, Titolo) VALUES (12, 'Lavori')") &&
             exec("INSERT INTO Protocolli (IDProtocollo, NumProtocollo, DataProtocollo, EntrataUscita, "
                  "DataDocumento, "
                  "Oggetto, MittenteDestinatario, Indirizzo, CAP, Comune, Provincia, Nazione, "
                  "IDTipoCorrispondenza, "
                  "IDTipoDocumento, IDUtente, FileAssociato, IDSettore, IDPratica, Note) VALUES (41, 7, "
                  "'2024-03-05 00:00:00', 1, '2024-03-01 00:00:00', 'Richiesta', 'Comune di Forlì', 'Piazza "
                  "Saffi 8', "
                  "'47121', 'Forlì', 'FC', 'Italia', 101, 201, 1, '41', 2, 12, 'Nota')") &&
             exec("INSERT INTO Protocolli (IDProtocollo, NumProtocollo, EntrataUscita, MittenteDestinatario, "
                  "Oggetto) "
                  "VALUES (42, 8, 2, 'Rossi', 'Altro')") &&
             exec("INSERT INTO DettaglioProtocolliClienti (IDProtocollo, MittenteDestinatario, Comune, CAP) "
                  "VALUES (41, 'Bianchi', 'Cesena', '47521')");
    }
    bool exec(const QString &sql, const QVariantList &p = {}) {
        if (c.exec(sql, p))
            return true;
        // Prints the statement with the database's error, because the ok flag alone would not tell
        // which insert failed.
        qWarning("%s: %s", qPrintable(sql), qPrintable(c.lastError()));
        return false;
    }
};

} // namespace

class TstEntryDialogs : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        ImpostaCartellaProgramma(VELTRONA_BIN_DIR);
        QLocale::setDefault(QLocale(QLocale::Italian, QLocale::Italy));
    }
    void fileSizes_data();
    void fileSizes();
    void fileNames_data();
    void fileNames();
    void summaryOfAnEntry();
    void summaryOfAnEntryLackingReferences();
    void documentsList();
    void duplicateDialogCommands();
    void cancellationReasons_data();
    void cancellationReasons();
    void trialOnADesktop();
};

// Sizes are whole KB of 1024 bytes, rounded up only from a remainder of 200 bytes. So 2247 = 2 *
// 1024 + 199 stays at 2, while 2248 gives 3. 2000000 is 1953 KB with 128 left over, shown with the
// Italian thousands point.
void TstEntryDialogs::fileSizes_data() {
    QTest::addColumn<qint64>("bytes");
    QTest::addColumn<QString>("testo");
    QTest::newRow("0") << qint64(0) << "0 KB";
    QTest::newRow("1023") << qint64(1023) << "1 KB";
    QTest::newRow("1100 remainder 76") << qint64(1100) << "1 KB";
    QTest::newRow("1300 remainder 276") << qint64(1300) << "2 KB";
    QTest::newRow("2247 remainder 199") << qint64(2247) << "2 KB";
    QTest::newRow("2248 remainder 200") << qint64(2248) << "3 KB";
    QTest::newRow("grouped") << qint64(2000000) << "1.953 KB";
}

void TstEntryDialogs::fileSizes() {
    QFETCH(qint64, bytes);
    QFETCH(QString, testo);
    QCOMPARE(FormatFileDimension(bytes), testo);
}

void TstEntryDialogs::fileNames_data() {
    QTest::addColumn<QString>("nome");
    QTest::addColumn<QString>("chiave");
    QTest::addColumn<QString>("mostrato");
    // Only the part after the last dot counts as the extension; without a dot the key is empty and
    // the whole name is shown.
    QTest::newRow("two dots") << "report.final.pdf"
                              << "pdf"
                              << "report.final";
    QTest::newRow("no dot") << "LEGGIMI"
                            << ""
                            << "LEGGIMI";
    // A shortcut takes two extensions off the name, and its key puts "lnk" in front of the inner
    // one.
    QTest::newRow("shortcut") << "Lettera.doc.lnk"
                              << "lnk.doc"
                              << "Lettera";
    QTest::newRow("case kept") << "Foto.JPG"
                               << "JPG"
                               << "Foto";
}

void TstEntryDialogs::fileNames() {
    QFETCH(QString, nome);
    QFETCH(QString, chiave);
    QFETCH(QString, mostrato);
    QCOMPARE(ChiaveEstensioneFile(nome), chiave);
    QCOMPARE(NomeFileMostrato(nome), mostrato);
}

void TstEntryDialogs::summaryOfAnEntry() {
    Registro r;
    QVERIFY(r.ok);
    vlt::dialogs::Script s;
    frmDettagliProtocollo d(r.c, nullptr);
    // The text before an entry is loaded; it changes only when the entry is found, as the test
    // with key 99 shows.
    QCOMPARE(d.lblMessaggio->text(), L("1657"));
    d.VisualizzaDettagliProtocollo(41);
    RiepilogoProtocollo *p = d.riepilogo();
    QCOMPARE(p->txtNumProtocollo->text(), QString("7"));
    QCOMPARE(p->txtDataProtocollo->text(), QString("05/03/2024"));
    QCOMPARE(p->txtTipoCorrispondenza->text(), QString("Raccomandata"));
    // The name and the town are joined by " - "; the separator stays when the town is missing, so
    // entry 42 reads "Rossi - ".
    QCOMPARE(p->txtMittenteDestinatario->text(), QString("Comune di Forlì - Forlì"));
    QCOMPARE(p->txtPratica->text(), QString("Lavori"));
    QCOMPARE(p->lblSettore->text(), QString("Ragioneria"));
    QCOMPARE(p->txtNote->toPlainText(), QString("Nota"));
    // The radio button of the other direction is disabled, so the direction can be read but not
    // switched.
    QVERIFY(p->optEntrata->isChecked() && !p->optUscita->isEnabled());
    QCOMPARE(p->lblMittenteDestinatario->text(), L("0331"));
    QCOMPARE(d.lblMessaggio->text(), L("1660") + "\r\n" + L("1661"));
    // The entry's own contact and its one further recipient: the list shows.
    QCOMPARE(p->lstvDestinatari->topLevelItemCount(), 2);
    QCOMPARE(p->lstvDestinatari->topLevelItem(0)->text(0), QString("Comune di Forlì"));
    QCOMPARE(p->lstvDestinatari->topLevelItem(1)->text(2), QString("Cesena"));
    // The stack turns to the recipients list once there is more than the entry's own contact.
    // Entry 42 has one row only and stays on page 0.
    QCOMPARE(p->findChild<QStackedWidget *>()->currentWidget(), static_cast<QWidget *>(p->lstvDestinatari));
    // No documents root: headers, no rows, no message.
    QCOMPARE(p->listViewFiles->topLevelItemCount(), 0);
    QCOMPARE(p->listViewFiles->headerItem()->text(0), L("1729"));
    QVERIFY(s.shown().isEmpty());
}

void TstEntryDialogs::summaryOfAnEntryLackingReferences() {
    Registro r;
    QVERIFY(r.ok);
    vlt::dialogs::Script s;
    // Entry 42 leaves sector, types and case file empty, so a lookup that demanded a match for
    // each of them would lose the entry.
    frmDettagliProtocollo d(r.c, nullptr);
    d.VisualizzaDettagliProtocollo(42);
    RiepilogoProtocollo *p = d.riepilogo();
    // Found although it has no sector or types; direction 2 is outgoing.
    QVERIFY(p->trovato());
    QCOMPARE(p->txtOggetto->text(), QString("Altro"));
    QCOMPARE(p->txtMittenteDestinatario->text(), QString("Rossi - "));
    QVERIFY(p->optUscita->isChecked() && !p->optEntrata->isEnabled());
    QCOMPARE(d.lblMessaggio->text(), L("1660") + "\r\n" + L("1664"));
    QCOMPARE(p->lstvDestinatari->topLevelItemCount(), 1);
    QCOMPARE(p->findChild<QStackedWidget *>()->currentIndex(), 0);
    // An entry that does not exist: message unchanged, key kept for the cancel.
    frmDettagliProtocollo d2(r.c, nullptr);
    d2.VisualizzaDettagliProtocollo(99);
    QCOMPARE(d2.lblMessaggio->text(), L("1657"));
    QCOMPARE(d2.riepilogo()->IDProtocollo(), QString("99"));
    QVERIFY(s.shown().isEmpty());
}

void TstEntryDialogs::documentsList() {
    Registro r;
    QVERIFY(r.ok);
    // The files of an entry lie in a folder under this root, named by the entry's FileAssociato,
    // here '41'.
    const QString radice = r.w.file("Documenti");
    QDir().mkpath(radice + "/41/Sotto");
    auto scrivi = [&](const QString &nome, int byte) {
        QFile f(radice + "/41/" + nome);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(byte, 'x'));
    };
    // 2248 bytes is the smallest size that rounds up to 3 KB, so the list is seen to use the same
    // rounding as fileSizes.
    scrivi("report.final.pdf", 2248);
    scrivi(".nascosto", 10);
    scrivi("LEGGIMI", 0);
    // Set before the dialog loads the entry, because the files are listed during that call. It is
    // global and would reach later tests, so it is emptied at the end.
    Stato().CartellaDocumenti = radice;
    vlt::dialogs::Script s;
    frmAnnullaProtocollo d(r.c);
    d.VisualizzaDettagliProtocollo(41);
    QTreeWidget *lv = d.riepilogo()->listViewFiles;
    QCOMPARE(lv->topLevelItemCount(), 2); // no hidden file, no sub-folder
    QCOMPARE(lv->headerItem()->text(3), QString("Data ultima modifica"));
    QStringList nomi;
    for (int i = 0; i < lv->topLevelItemCount(); ++i)
        nomi << lv->topLevelItem(i)->text(0) + "|" + lv->topLevelItem(i)->text(1).trimmed();
    // Sorted here so that the comparison does not depend on the order in which the list shows the
    // files.
    nomi.sort();
    QCOMPARE(nomi, QStringList({"LEGGIMI|0 KB", "report.final|3 KB"}));
    // The size text is padded to 20 characters, which is why the loop above trims it before
    // comparing.
    QCOMPARE(lv->topLevelItem(0)->text(1).size(), 20);
    QVERIFY(s.shown().isEmpty());
    // A folder that is not there: the listing's error box, an empty list.
    QVERIFY(r.exec("UPDATE Protocolli SET FileAssociato = '77' WHERE IDProtocollo = 41"));
    frmAnnullaProtocollo d2(r.c);
    d2.VisualizzaDettagliProtocollo(41);
    QCOMPARE(d2.riepilogo()->listViewFiles->topLevelItemCount(), 0);
    QCOMPARE(s.shown().size(), 1);
    QVERIFY(s.shown().at(0).detail.startsWith("ListFiles \rErr = "));
    QCOMPARE(s.shown().at(0).text, LeggiStringaLingua(QStringLiteral("AG44")));
    Stato().CartellaDocumenti.clear();
}

void TstEntryDialogs::duplicateDialogCommands() {
    Registro r;
    QVERIFY(r.ok);
    vlt::dialogs::Script s;
    frmDettagliProtocollo d(r.c, nullptr);
    d.VisualizzaDettagliProtocollo(41);
    // A click on the label of a command runs it as a click on its area does.
    QLabel *etichetta = d.findChild<QLabel *>("lblAnnullaInserimento");
    QVERIFY(etichetta);
    // The mouse event goes to the label, not to the area around it, so the command runs only if
    // the label's clicks are handled too.
    QTest::mouseClick(etichetta, Qt::LeftButton);
    QCOMPARE(d.SceltaFatta(), frmDettagliProtocollo::Scelta::AnnullaInserimento);
    QCOMPARE(d.result(), int(QDialog::Rejected));
    frmDettagliProtocollo d2(r.c, nullptr);
    // The icon of the other command, clicked in a fresh dialog, since the first already holds its
    // choice and result.
    QTest::mouseClick(d2.findChild<QLabel *>("pctIconaProseguiInserimento"), Qt::LeftButton);
    QCOMPARE(d2.SceltaFatta(), frmDettagliProtocollo::Scelta::ProseguiInserimento);
    QCOMPARE(d2.result(), int(QDialog::Accepted));

    // With the register's bar inserting a new entry: cancel abandons the
    // insert and shows the existing entry; nothing is stored.
    QWidget contenitore;
    // A small form for the bar: the Tag property of each box names the column it shows, and the
    // bar is told the container, the table and the key column.
    contenitore.setObjectName("fraProtocollo");
    auto *id = new QLineEdit(&contenitore);
    id->setProperty("Tag", "IDProtocollo");
    auto *oggetto = new QLineEdit(&contenitore);
    oggetto->setProperty("Tag", "Oggetto");
    vlt::rekalon::Rekalon8_ML barra;
    QVERIFY(barra.AddFonteDati(r.c, "Protocolli", &contenitore, "IDProtocollo"));
    // Answers Yes to every box without a queued list, as the number of questions the bar asks is
    // not what is tested here.
    s.handler = [](const vlt::dialogs::ShownBox &, int *risposta, QString *) {
        *risposta = vlt::dialogs::Yes; // the bar's own questions
        return true;
    };
    barra.Addnew();
    // State 5 is what the bar reports while a new entry is being typed; after the cancel it must
    // have left it.
    QCOMPARE(barra.State(), 5);
    id->setText("43");
    oggetto->setText("Nuovo");
    frmDettagliProtocollo d3(r.c, &barra);
    d3.VisualizzaDettagliProtocollo(41);
    QTest::mouseClick(d3.findChild<QFrame *>("pctAnnullaInserimento"), Qt::LeftButton);
    QVERIFY(barra.State() != 5 && barra.State() != 6);
    // The typed "43" and "Nuovo" are gone and the boxes show entry 41, which the dialog had
    // loaded; the row count stays at the two of Registro.
    QCOMPARE(id->text(), QString("41"));
    QCOMPARE(oggetto->text(), QString("Richiesta"));
    QCOMPARE(r.c.scalar("SELECT COUNT(*) FROM Protocolli").toInt(), 2);
    for (const vlt::dialogs::ShownBox &b : s.shown())
        QVERIFY2(b.icon != vlt::dialogs::Critical, qPrintable(b.text));
}

// Only blanks at the two ends are cut. Tabs and line breaks count as text, so they are kept and
// are enough for a reason, and blanks inside the text stay, even before a line break.
void TstEntryDialogs::cancellationReasons_data() {
    QTest::addColumn<QString>("scritto");
    QTest::addColumn<QString>("motivi");
    QTest::newRow("blanks only") << "    "
                                 << "";
    QTest::newRow("blanks at the ends") << "  Errore di  registrazione \n ok  "
                                        << "Errore di  registrazione \n ok";
    QTest::newRow("line breaks count") << "\n\n"
                                       << "\n\n";
    QTest::newRow("tab counts") << " \t "
                                << "\t";
    QTest::newRow("quotes kept") << "l'oggetto \"errato\""
                                 << "l'oggetto \"errato\"";
}

void TstEntryDialogs::cancellationReasons() {
    QFETCH(QString, scritto);
    QFETCH(QString, motivi);
    Registro r;
    QVERIFY(r.ok);
    vlt::dialogs::Script s;
    frmAnnullaProtocollo d(r.c);
    d.VisualizzaDettagliProtocollo(41);
    QCOMPARE(d.windowTitle(), L("AN01"));
    d.txtMotiviAnnullamento->setPlainText(scritto);
    // The command's handler is called directly, so the dialog needs no event loop of its own; its
    // result is read afterwards.
    d.cmdAnnullaProtocollo_Click();
    QCOMPARE(d.MotiviAnnullamento(), motivi);
    if (motivi.isEmpty()) {
        // A refusal shows one message and leaves the typed text alone. Rejected is also what a
        // QDialog reports before it is closed, so the message is the real sign of the refusal.
        QCOMPARE(s.texts(), QStringList{L("1677")});
        QCOMPARE(d.result(), int(QDialog::Rejected));
        QCOMPARE(d.txtMotiviAnnullamento->toPlainText(), scritto);
    } else {
        QVERIFY(s.shown().isEmpty());
        QCOMPARE(d.result(), int(QDialog::Accepted));
    }
    // Exit hands nothing back, whatever was typed.
    frmAnnullaProtocollo e(r.c);
    e.txtMotiviAnnullamento->setPlainText("qualcosa");
    // The text typed is not blank, so an empty answer here comes from the exit and not from the
    // trimming.
    e.cmdEsci_Click();
    QVERIFY(e.MotiviAnnullamento().isEmpty());
}

// Run by hand only: both dialogs shown over entry 41 for
// VELTRONA_TRIAL_SECONDS each, for a person to look at.
void TstEntryDialogs::trialOnADesktop() {
    // Gives 0 when the variable is unset or not a number, so an ordinary run skips this test.
    const int secondi = qEnvironmentVariableIntValue("VELTRONA_TRIAL_SECONDS");
    if (secondi <= 0)
        QSKIP("a trial on a desktop, run by hand");
    Registro r;
    QVERIFY(r.ok);
    const QString radice = r.w.file("Documenti");
    // By the rounding rule 3000 bytes show as 3 KB (2048 and 952 left over) and 300 bytes as 1 KB.
    r.w.write("Documenti/41/Lettera del Comune.pdf", QByteArray(3000, 'x'));
    r.w.write("Documenti/41/Allegato.odt", QByteArray(300, 'x'));
    Stato().CartellaDocumenti = radice;
    frmDettagliProtocollo d(r.c, nullptr);
    d.VisualizzaDettagliProtocollo(41);
    d.show();
    // Waits with the event loop running, so the window is painted and can be used meanwhile.
    QTest::qWait(secondi * 1000);
    d.hide();
    frmAnnullaProtocollo a(r.c);
    a.VisualizzaDettagliProtocollo(41);
    a.show();
    QTest::qWait(secondi * 1000);
    Stato().CartellaDocumenti.clear();
}

QTEST_MAIN(TstEntryDialogs)
#include "tst_entry_dialogs.moc"
