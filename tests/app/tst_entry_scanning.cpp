// The register's scan command: the documents panel opens the scanning window
// over the entry's folder, the pages go in as one file, and the panel lists
// it with the entry's fingerprint.
#include "AcquirenteDiProva.h"
#include "OspiteDiProva.h"
#include "PannelloDiProva.h"
#include "app/common/FinestraModale.h"
#include "app/common/FinestraSezione.h"
#include "app/common/PannelloDocumenti.h"
#include "app/register/frmProtocollo.h"
#include "app/scanning/frmVBScan.h"
#include "core/files/FileFingerprint.h"
#include "core/notifications/ImpostazioniUtente.h"
#include "core/options/OpzioniInstallazione.h"
#include "core/startup/RunState.h"
#include "core/text/Language.h"
#include "platform/dialogs/Dialogs.h"
#include "platform/shell/Shell.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QUrl>
#include <QtTest>

namespace {

// The setup result is gathered in ok, so a test checks r.ok before it calls apri(). p and bar are
// borrowed from the window and stay null until then.
struct Registro : DatabaseDelProgramma {
    OspiteDiProva principale{c};
    std::unique_ptr<frmProtocollo> finestra;
    PannelloProtocollo *p = nullptr;
    vlt::rekalon::Rekalon8_ML *bar = nullptr;
    AcquirenteDiProva scanner;
    Registro() {
        principale.installazione.RegistrazioneImpronta = true;
        ok = ok && PreparaStatoRegistro(w, c);
    }
    // Separate from the constructor, which lets a test change the options in principale first, as
    // userOptionsRuleTheSave does. The test scanner is handed over before the window is shown.
    void apri() {
        finestra = std::make_unique<frmProtocollo>(principale);
        finestra->ImpostaAcquirenteScansione(&scanner);
        p = finestra->fraProtocolloCont();
        bar = finestra->BarraNavigazioneRecord();
        bar->setMessaggioConfermaNuovoDisabilitato(true);
        p->ImpostaDialogoDuplicato([](int) { return true; });
        finestra->resize(1200, 900);
        finestra->show();
    }
    // Fills in the entry without storing it: Protocolli stays empty until bar->Update() or the
    // stamp saves it. Needs apri() first, since p and bar are dereferenced.
    void nuovo() { CompilaProtocollo(*p, *bar, QStringLiteral("Richiesta"), ContattoDiProva("C1", "Rossi")); }
    QToolButton *comandoScansione() const { return p->Documenti()->findChild<QToolButton *>("cmdScansione"); }
};

} // namespace

class TstEntryScanning : public QObject {
    Q_OBJECT
    std::function<int(QDialog &)> m_modale;
private slots:
    void init() {
        ImpostaCartellaProgramma(QStringLiteral(VELTRONA_BIN_DIR));
        m_modale = MostraFinestraModale;
    }
    // QtTest runs this after each data row, even when a failed QVERIFY leaves the test early.
    // Otherwise the lambda set in pagesAttachedToTheEntry, which captures that test's locals by
    // reference, would stay installed after they are gone.
    void cleanup() { MostraFinestraModale = m_modale; }
    void pagesAttachedToTheEntry_data();
    void pagesAttachedToTheEntry();
    void noScanCommandWithoutWindow();
    void userOptionsRuleTheSave_data();
    void userOptionsRuleTheSave();
    void documentsFolderOpensOnTheDesktop_data();
    void documentsFolderOpensOnTheDesktop();
};

void TstEntryScanning::pagesAttachedToTheEntry_data() {
    QTest::addColumn<bool>("memorizzato"); // the entry was stored before the scan
    QTest::addColumn<bool>("timbro");
    // Stored entries expected right after the scan, in row order: 0, 1, 1.
    QTest::newRow("new entry") << false << false;
    QTest::newRow("stored entry being edited") << true << false;
    QTest::newRow("new entry saved for the stamp") << false << true;
}

// Two pages scanned, attached as one PDF; the panel lists the file and the
// entry keeps its fingerprint once stored.
void TstEntryScanning::pagesAttachedToTheEntry() {
    QFETCH(bool, memorizzato);
    QFETCH(bool, timbro);
    vlt::dialogs::Script s;
    Registro r;
    QVERIFY(r.ok);
    r.apri();
    QVERIFY(QTest::qWaitForWindowExposed(r.finestra.get()));
    QVERIFY(!r.comandoScansione()->isEnabled()); // browsing: no files change
    r.nuovo();
    if (memorizzato) {
        r.bar->Update();
        QCOMPARE(r.c.scalar("SELECT COUNT(*) FROM Protocolli").toInt(), 1);
        r.bar->Edit();
    }
    QVERIFY(r.comandoScansione()->isVisible() && r.comandoScansione()->isEnabled());
    r.scanner.sheets = 2;
    bool aperta = false;
    // Takes the place of the modal loop, so its return value is the dialog's result. It must be
    // set before the click on the scan command, because the whole scan runs inside that click.
    MostraFinestraModale = [&](QDialog &d) {
        auto *w = qobject_cast<frmVBScan *>(&d);
        if (!w)
            return int(QDialog::Accepted); // the scan settings as proposed
        aperta = true;
        w->show();
        // The sources may not be listed yet when show() returns, so events run until there is one;
        // on timeout the window is given up instead of scanning without a source.
        if (!QTest::qWaitFor(
                [w] { return w->findChild<QComboBox *>(QStringLiteral("cmbSorgenti"))->count() > 0; }))
            return int(QDialog::Rejected);
        w->findChild<QPushButton *>(QStringLiteral("cmdAvviaScansione"))->click();
        if (!QTest::qWaitFor([w] { return !w->scansioneInCorso(); }))
            return int(QDialog::Rejected);
        if (timbro)
            w->findChild<QCheckBox *>(QStringLiteral("chkTimbro"))->click();
        // Queued before the click because the name is asked for inside it. "Lettera" becomes
        // Lettera.pdf in the entry's folder.
        s.text(QStringLiteral("Lettera"));
        w->findChild<QPushButton *>(QStringLiteral("cmdAggiungiPDF"))->click();
        return w->result();
    };
    r.comandoScansione()->click();
    QVERIFY(aperta);
    QVERIFY2(s.unexpected() == 0, qPrintable(s.texts().join(QLatin1Char('|'))));

    PannelloDocumenti *d = r.p->Documenti();
    QVERIFY2(d->NomiElencati().contains(QStringLiteral("Lettera.pdf")),
             qPrintable(d->NomiElencati().join(',')));
    const QString file = QDir(d->CartellaRadice()).filePath(QStringLiteral("Lettera.pdf"));
    const QString impronta = FingerPrintFile(file);
    // A SHA-1 digest has 20 bytes, written as 40 hex digits. Checking the length keeps an empty
    // fingerprint from matching an empty box below.
    QCOMPARE(impronta.size(), 40);
    QCOMPARE(r.p->testoCasella(PannelloProtocollo::CasellaImprontaSHA1), impronta);
    // The stamp saved the new entry on the way; the others store it now.
    QCOMPARE(r.c.scalar("SELECT COUNT(*) FROM Protocolli").toInt(), memorizzato || timbro ? 1 : 0);
    // The || binds tighter than the ?, so only the plain new entry is still in Inserimento here; a
    // stored or stamped one is in Modifica.
    QCOMPARE(r.bar->State(), int(memorizzato || timbro ? vlt::rekalon::Modifica : vlt::rekalon::Inserimento));
    r.bar->Update();
    QCOMPARE(r.c.scalar("SELECT ImprontaSHA1 FROM Protocolli").toString().trimmed(), impronta);
    r.p->Documenti()->ShowFile();
    QVERIFY(r.p->Documenti()->NomiElencati().contains(QStringLiteral("Lettera.pdf")));
}

// A record window that gives no scan function shows no scan command.
void TstEntryScanning::noScanCommandWithoutWindow() {
    PannelloDocumenti d(ConfigurazioneDocumenti{});
    d.show();
    d.AbilitaComandiFile(true);
    QVERIFY(!d.findChild<QToolButton *>("cmdScansione")->isVisible());
    // The function does nothing, as only its presence matters here. AbilitaComandiFile() then runs
    // again so that the panel takes it into account.
    d.ospite().scansione = [](const QString &) {};
    d.AbilitaComandiFile(true);
    QVERIFY(d.findChild<QToolButton *>("cmdScansione")->isVisible());
}

QTEST_MAIN(TstEntryScanning)
// The register window saves by the signed-in user's options: an entry without
// a file is refused where the user must attach one.
void TstEntryScanning::userOptionsRuleTheSave_data() {
    QTest::addColumn<bool>("fileObbligatorio");
    // Serves twice: as the number of entries expected in the table, and to choose the expected
    // boxes, where 0 means one box with text 1383 and 1 means none.
    QTest::addColumn<int>("salvati");
    QTest::newRow("file not required") << false << 1;
    QTest::newRow("file required") << true << 0;
}

void TstEntryScanning::userOptionsRuleTheSave() {
    QFETCH(bool, fileObbligatorio);
    QFETCH(int, salvati);
    vlt::dialogs::Script s;
    Registro r;
    QVERIFY(r.ok);
    r.principale.utente.FileAssociatoProtocolloObbligatorio = fileObbligatorio;
    r.apri();
    r.nuovo();
    r.bar->Update();
    // "Associare almeno un documento al protocollo."
    QCOMPARE(s.texts(), salvati ? QStringList() : QStringList{LeggiStringaLingua(QStringLiteral("1383"))});
    QCOMPARE(r.c.scalar("SELECT COUNT(*) FROM Protocolli").toInt(), salvati);
    // The refused entry is still open for input, so it is dropped before the window is destroyed.
    if (salvati == 0)
        r.bar->Annulla();
}

// A double click on the documents caption offers the entry's stored folder
// to the desktop's file manager; nothing for a user who may not change
// entries or an entry without a folder.
void TstEntryScanning::documentsFolderOpensOnTheDesktop_data() {
    QTest::addColumn<bool>("conCartella");
    QTest::addColumn<bool>("modificaDisabilitata");
    QTest::addColumn<int>("risposta");
    QTest::addColumn<int>("aperte");
    QTest::newRow("yes") << true << false << int(vlt::dialogs::Yes) << 1;
    QTest::newRow("no") << true << false << int(vlt::dialogs::No) << 0;
    // Yes is scripted in this row and the next although no question is expected: a No would hide
    // one that was wrongly asked.
    QTest::newRow("no folder") << false << false << int(vlt::dialogs::Yes) << 0;
    QTest::newRow("may not change entries") << true << true << int(vlt::dialogs::Yes) << 0;
}

void TstEntryScanning::documentsFolderOpensOnTheDesktop() {
    QFETCH(bool, conCartella);
    QFETCH(bool, modificaDisabilitata);
    QFETCH(int, risposta);
    QFETCH(int, aperte);
    vlt::dialogs::Script s;
    vlt::shell::Recorder desktop;
    Registro r;
    QVERIFY(r.ok);
    r.apri();
    r.nuovo();
    r.bar->Update();
    const QString chiave = QStringLiteral("7");
    if (conCartella)
        QVERIFY(QDir().mkpath(Stato().CartellaDocumenti + QLatin1Char('/') + chiave));
    // The key goes into the box after the save, so no file has to be attached; the folder looked
    // for is CartellaDocumenti plus "/7".
    r.p->impostaCasella(PannelloProtocollo::CasellaFileAssociato, chiave);
    Stato().PermessiUtente.ModificaDisabilitato = modificaDisabilitata;
    s.answer(risposta);
    QTest::mouseDClick(r.p->lblFileAssociati, Qt::LeftButton);
    // Stato() outlives the test and a failed QCOMPARE returns at once, so the permission is reset
    // before the checks to keep it out of later tests.
    Stato().PermessiUtente.ModificaDisabilitato = false;
    QCOMPARE(desktop.opened.size(), aperte);
    if (aperte)
        QCOMPARE(desktop.opened.first(),
                 QUrl::fromLocalFile(Stato().CartellaDocumenti + QLatin1Char('/') + chiave));
    // The question needs both a folder and the right to change entries: one box for "yes" and
    // "no", none for the other two rows.
    QCOMPARE(s.texts().size(), conCartella && !modificaDisabilitata ? 1 : 0);
}

#include "tst_entry_scanning.moc"
