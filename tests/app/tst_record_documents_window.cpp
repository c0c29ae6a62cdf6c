// A record's documents through the real register and case windows of the
// main window: a new document from the template of the entry's document
// type (the file menu's item and the template button), and what the list
// says when a record's folder or the documents root is gone.

#include "ControlByName.h"
#include "DatabaseDelProgramma.h"
#include "PannelloDiProva.h"
#include "PrincipaleDiProva.h"
#include "app/cases/frmPratiche.h"
#include "app/common/FinestraModale.h"
#include "app/common/PannelloDocumenti.h"
#include "app/register/entry/PannelloProtocollo.h"
#include "app/register/frmProtocollo.h"
#include "app/settings/frmImpostazioni.h"
#include "controls/record-bar/Rekalon8_ML.h"
#include "core/files/FileOffice.h"
#include "core/files/OfficeConversion.h"
#include "core/register/NumerazioneProtocolli.h"
#include "core/shell/SezioniMenu.h"
#include "core/startup/RunState.h"
#include "core/startup/Startup.h"
#include "core/text/Language.h"
#include "platform/dialogs/Dialogs.h"
#include "platform/shell/Shell.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTimer>
#include <QTreeWidget>
#include <QtTest>

namespace dlg = vlt::dialogs;

namespace {

// Entry 1 (type "Lettera") and case 7 stored with their folders, each holding
// one file; the documents root inside the world.
struct Mondo : DatabaseDelProgramma {
    std::unique_ptr<PrincipaleDiProva> programma;
    mdiFrmPrincipale *principale = nullptr;
    QString documenti;

    Mondo() {
        documenti = w.file(QStringLiteral("documenti"));
        const QString oggi = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd 00:00:00"));
        ok =
            ok &&
            c.exec(
                "UPDATE Opzioni SET ProtocolloSeparatoEntrataUscita = 0, ProtocolloSeparatoPerSettori = 0") &&
            c.exec("UPDATE Settori SET GestitoDaTuttiGliUtenti = ? WHERE IDSettore = 1", {true}) &&
            c.exec("INSERT INTO Protocolli (IDProtocollo, NumProtocollo, DataProtocollo, EntrataUscita, "
                   "IDSettore, IDTipoCorrispondenza, IDTipoDocumento, IDUtente, Oggetto, FileAssociato) "
                   "VALUES (1, 1, ?, 1, 1, 1, 1, 1, 'prima', '1')",
                   {oggi}) &&
            c.exec("INSERT INTO Pratiche (IDPratica, Titolo, DataApertura, IDUtente, CartellaFile) VALUES "
                   "(7, 'Lavori', ?, 1, '7')",
                   {oggi}) &&
            AllineaNumerazione(c);
        w.write(QStringLiteral("documenti/1/a.txt"), "a");
        w.write(QStringLiteral("documenti/Dossiers/7/b.txt"), "b");
    }

    // The main window over the documents root (none when radice is false),
    // its start section listing entry 1.
    void apri(bool radice = true) {
        if (principale)
            return;
        RegistroSezioni r;
        r.Registra(kSezioneProtocollo, [](OspiteSezioni &m) { return new frmProtocollo(m); });
        r.Registra(kSezionePratiche, [](OspiteSezioni &m) { return new frmPratiche(m); });
        programma = std::make_unique<PrincipaleDiProva>(c, r, radice ? documenti : QString());
        principale = programma->principale.get();
    }

    // The template of type "Lettera": a copy of the fixture under that name.
    QString modello(const QString &fixture, const QString &nome) {
        const QString m = w.file(QStringLiteral("modelli/") + nome);
        QDir().mkpath(w.file(QStringLiteral("modelli")));
        if (fixture.isEmpty())
            ok = ok && CreaDocumentoVuoto(m);
        else
            ok = ok && QFile::copy(QStringLiteral(VELTRONA_TEST_DATA_DIR "/templates/") + fixture, m);
        ok = ok && c.exec("UPDATE TipiDocumento SET Modello = ? WHERE IDTipoDocumento = 1", {m});
        return m;
    }

    frmProtocollo *registro() {
        apri();
        if (!principale->SezioneCaricata(kSezioneProtocollo)) {
            principale->ClickSuMenuProtocollo();
            dynamic_cast<frmProtocollo *>(principale->Sezione(kSezioneProtocollo))
                ->fraProtocolloCont()
                ->ImpostaSelettoreSettore([](QComboBox *) {});
        } else {
            principale->ClickSuMenuProtocollo();
        }
        return dynamic_cast<frmProtocollo *>(principale->Sezione(kSezioneProtocollo));
    }
    // The register on screen.
    frmProtocollo *registroInVista() {
        frmProtocollo *r = registro();
        principale->show();
        return QTest::qWaitForWindowExposed(principale) ? r : nullptr;
    }
    frmPratiche *pratiche(int n) {
        apri();
        principale->ClickSuMenuPratiche();
        auto *p = dynamic_cast<frmPratiche *>(principale->Sezione(kSezionePratiche));
        p->VaiAPratica(QString::number(n));
        return p;
    }
    int protocolli() { return c.scalar("SELECT COUNT(*) FROM Protocolli").toInt(); }

    // Right click on the documents list, then the item of the file menu the
    // main window pops up; false when the item was not offered.
    bool dalMenu(PannelloDocumenti *d, const char *voce) {
        bool offerta = false;
        QTimer::singleShot(0, [&] {
            QMenu *menu = principale->mnuFile();
            QAction *a = principale->Voce(QLatin1String(voce));
            offerta = menu->isVisible() && a && a->isVisible();
            // As a click on the item: the menu closes, then its command runs.
            menu->close();
            if (offerta)
                a->trigger();
        });
        emit d->lista()->customContextMenuRequested(QPoint(2, 2));
        return offerta;
    }
};

bool entra(QWidget *w) {
    w->setFocus(Qt::TabFocusReason);
    QApplication::processEvents();
    return w->hasFocus();
}

QByteArray leggi(const QString &path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The text a bookmark holds in the file made: read back by the program's own
// reader for archives, by antiword for binary files ("" when it is missing).
QString testoDocumento(const QString &path) {
    bool ok = false;
    QString t;
    for (const auto &s : LeggiSegnalibri(path, &ok))
        t += s.first + QLatin1Char('=') + s.second + QLatin1Char('\n');
    if (ok)
        return t;
    const QString antiword = QStandardPaths::findExecutable(QStringLiteral("antiword"));
    if (antiword.isEmpty())
        return {};
    QProcess a;
    a.start(antiword, {path});
    a.waitForFinished(30000);
    return QString::fromUtf8(a.readAllStandardOutput());
}

bool nomeInModifica(PannelloDocumenti *d) {
    for (QLineEdit *e : d->lista()->viewport()->findChildren<QLineEdit *>())
        if (e->isVisible())
            return true;
    return false;
}

} // namespace

class TstRecordDocumentsWindow : public QObject {
    Q_OBJECT
    std::function<int(QDialog &)> m_modale;
private slots:
    // Language texts are the keys themselves: the bookmarks are named T003...
    void init() {
        ImpostaCartellaProgramma(m_lingua.path());
        m_modale = MostraFinestraModale;
    }
    void cleanup() { MostraFinestraModale = m_modale; }
    void templateFromTheWindow_data();
    void templateFromTheWindow();
    void templateWithoutBookmarks();
    void noTemplateNoCommand();
    void missingFolders_data();
    void missingFolders();

private:
    QTemporaryDir m_lingua;
};

void TstRecordDocumentsWindow::templateFromTheWindow_data() {
    QTest::addColumn<QString>("fixture");
    QTest::addColumn<QString>("nome");  // the template's name
    QTest::addColumn<bool>("pulsante"); // the template button, else the file menu's item
    QTest::addColumn<bool>("nuovo");    // an entry being typed, else the stored entry edited
    QTest::addColumn<int>("risposta");  // to the question before storing a new entry
    QTest::newRow("docx, stored entry, file menu") << "bookmarks.docx"
                                                   << "Modulo.docx" << false << false << int(dlg::Yes);
    QTest::newRow("docx, stored entry, template button") << "bookmarks.docx"
                                                         << "Modulo.docx" << true << false << int(dlg::Yes);
    QTest::newRow("docx, new entry, stored first") << "bookmarks.docx"
                                                   << "Modulo.docx" << true << true << int(dlg::Yes);
    QTest::newRow("docx, new entry, not stored") << "bookmarks.docx"
                                                 << "Modulo.docx" << false << true << int(dlg::No);
    QTest::newRow("binary doc, new entry, file menu") << "bookmarks_word97.doc"
                                                      << "Modulo.doc" << false << true << int(dlg::Yes);
}

// The document lands in the stored entry's folder under a free name, is
// selected, gets the entry's values in its bookmarks and is opened; a new
// entry is stored first when the user says so.
void TstRecordDocumentsWindow::templateFromTheWindow() {
    QFETCH(QString, fixture);
    QFETCH(QString, nome);
    QFETCH(bool, pulsante);
    QFETCH(bool, nuovo);
    QFETCH(int, risposta);
    const bool binario = nome.endsWith(QLatin1String(".doc"));
    if (binario && OfficeProgram().isEmpty())
        QSKIP("LibreOffice is not installed");
    Mondo m;
    m.modello(fixture, nome);
    QVERIFY(m.ok);
    dlg::Script s;
    vlt::shell::Recorder desktop;
    frmProtocollo *r = m.registroInVista();
    QVERIFY(r);
    PannelloProtocollo *p = r->fraProtocolloCont();
    vlt::rekalon::Rekalon8_ML *bar = r->BarraNavigazioneRecord();
    PannelloDocumenti *d = p->Documenti();
    QPushButton *cmdModello = ctl<QPushButton>(r, "cmdModello");
    QCOMPARE(cmdModello->toolTip(), QString("FP28"));
    if (nuovo) {
        bar->setMessaggioConfermaNuovoDisabilitato(true);
        CompilaProtocollo(*p, *bar, QStringLiteral("Richiesta"), ContattoDiProva("C1", "Rossi"));
        p->cmbTipiDocumento->setCurrentIndex(p->cmbTipiDocumento->findText(QStringLiteral("Lettera")));
        QVERIFY(entra(p->cmbTipiDocumento));
        QVERIFY(entra(p->cmbPratica));
    } else {
        QCOMPARE(p->IDProtocolloCorrente(), 1);
        bar->Edit();
    }
    // Offered as soon as the edit starts, or once the type is chosen.
    QVERIFY(cmdModello->isVisible());
    s.answer(risposta);
    auto crea = [&] {
        if (pulsante)
            cmdModello->click();
        else
            QVERIFY(m.dalMenu(d, "mnuModello"));
    };
    crea();
    QCOMPARE(s.texts(), nuovo ? QStringList{"1802\r\n1803"} : QStringList());
    if (risposta == dlg::No) {
        QCOMPARE(m.protocolli(), 1);
        QCOMPARE(bar->State(), int(vlt::rekalon::Inserimento));
        QCOMPARE(d->NumeroVoci(), 0);
        QVERIFY(desktop.opened.isEmpty());
        bar->Annulla();
        return;
    }
    const int id = nuovo ? 2 : 1;
    QCOMPARE(m.protocolli(), nuovo ? 2 : 1);
    const QString cartella = m.documenti + QLatin1Char('/') + QString::number(id);
    const QString fatto = cartella + QLatin1Char('/') + nome;
    QVERIFY2(QFileInfo::exists(fatto), qPrintable(QDir(cartella).entryList().join(',')));
    // The stand-in that let the save through is gone.
    QVERIFY(!QFileInfo::exists(cartella + QStringLiteral("/Modulo")));
    QCOMPARE(d->FileSelezionati(), QStringList{fatto});
    QCOMPARE(desktop.opened, QList<QUrl>{QUrl::fromLocalFile(fatto)});
    QVERIFY(!nomeInModifica(d));
    const QString numero = p->testoCasella(PannelloProtocollo::CasellaNumProtocollo);
    QCOMPARE(numero.toInt(), id);
    const QString testo = testoDocumento(fatto);
    if (!testo.isEmpty()) {
        QVERIFY2(testo.contains(r->ValoriSegnalibri().value("T003")), qPrintable(testo));
        if (nuovo) // the recipients' block
            QVERIFY2(testo.contains("Rossi"), qPrintable(testo));
        QVERIFY2(!testo.contains("NUMERO"), qPrintable(testo));
    }
    if (binario)
        QVERIFY(leggi(fatto).startsWith(QByteArray("\xd0\xcf\x11\xe0", 4)));
    QVERIFY2(s.unexpected() == 0, qPrintable(s.texts().join('|')));
    if (nuovo || binario)
        return;
    // Again: the next free name.
    crea();
    QVERIFY(QFileInfo::exists(cartella + QStringLiteral("/Modulo(1).docx")));
    QCOMPARE(d->FileSelezionati(), QStringList{cartella + QStringLiteral("/Modulo(1).docx")});
    bar->Update();
    QCOMPARE(QDir(cartella).entryList(QDir::Files, QDir::Name),
             (QStringList{"Modulo(1).docx", "Modulo.docx", "a.txt"}));
}

// A template without bookmarks is copied as it is and its name is put in
// edit at once.
void TstRecordDocumentsWindow::templateWithoutBookmarks() {
    Mondo m;
    const QString modello = m.modello(QString(), QStringLiteral("Vuoto.odt"));
    QVERIFY(m.ok);
    dlg::Script s;
    vlt::shell::Recorder desktop;
    frmProtocollo *r = m.registroInVista();
    QVERIFY(r);
    PannelloDocumenti *d = r->fraProtocolloCont()->Documenti();
    r->BarraNavigazioneRecord()->Edit();
    QVERIFY(m.dalMenu(d, "mnuModello"));
    const QString fatto = m.documenti + QStringLiteral("/1/Vuoto.odt");
    QCOMPARE(leggi(fatto), leggi(modello));
    QCOMPARE(d->FileSelezionati(), QStringList{fatto});
    QTRY_VERIFY(nomeInModifica(d));
    QTest::qWait(200);
    QVERIFY(nomeInModifica(d)); // still there once the menu is gone
    QVERIFY(desktop.opened.isEmpty());
    QVERIFY(s.texts().isEmpty());
    r->BarraNavigazioneRecord()->Annulla();
}

// A document type without a template offers neither the button nor the item.
void TstRecordDocumentsWindow::noTemplateNoCommand() {
    Mondo m;
    QVERIFY(m.ok);
    dlg::Script s;
    frmProtocollo *r = m.registroInVista();
    QVERIFY(r);
    r->BarraNavigazioneRecord()->Edit();
    QVERIFY(!ctl<QPushButton>(r, "cmdModello")->isVisible());
    QVERIFY(!m.dalMenu(r->fraProtocolloCont()->Documenti(), "mnuModello"));
    QVERIFY(m.principale->Voce("mnuTxt")->isVisible());
    r->BarraNavigazioneRecord()->Annulla();
    QVERIFY(s.texts().isEmpty());
}

void TstRecordDocumentsWindow::missingFolders_data() {
    QTest::addColumn<bool>("pratica"); // the case window, else the register
    QTest::addColumn<QString>("caso");
    for (bool pratica : {false, true}) {
        const char *chi = pratica ? "case: " : "entry: ";
        QTest::newRow(qPrintable(chi + QString("folder removed"))) << pratica << "cartella";
        QTest::newRow(qPrintable(chi + QString("documents root gone"))) << pratica << "radice";
        QTest::newRow(qPrintable(chi + QString("documents root not set"))) << pratica << "nessuna";
    }
}

// A record's folder that was removed is made again and said; a documents
// root that is gone brings the documents folder window with its warning,
// the record's files listed once it is reconnected there; one that is not
// set is said.
void TstRecordDocumentsWindow::missingFolders() {
    QFETCH(bool, pratica);
    QFETCH(QString, caso);
    Mondo m;
    QVERIFY(m.ok);
    const QString cartella = pratica ? m.documenti + QStringLiteral("/Dossiers/7") : m.documenti + "/1";
    if (caso == "cartella")
        QVERIFY(QDir(cartella).removeRecursively());
    if (caso == "radice")
        QVERIFY(QDir().rename(m.documenti, m.documenti + QStringLiteral(".smontata")));
    QString info, colore, finestra;
    MostraFinestraModale = [&](QDialog &dialogo) {
        finestra = dialogo.metaObject()->className();
        auto *f = qobject_cast<frmImpostazioni *>(&dialogo);
        if (!f)
            return int(QDialog::Rejected);
        info = f->lblInfo->text();
        colore = f->lblInfo->styleSheet();
        // The share is mounted again; OK keeps the folder.
        QDir().rename(m.documenti + QStringLiteral(".smontata"), m.documenti);
        f->cmdOK->click();
        return f->result();
    };
    dlg::Script s;
    m.apri(caso != "nessuna"); // the register lists entry 1 at once
    int prima = 0;
    if (pratica) {
        // What the register said is not the case window's.
        prima = s.shown().size();
        finestra.clear();
        if (caso == "radice")
            QVERIFY(QDir().rename(m.documenti, m.documenti + QStringLiteral(".smontata")));
    }
    QWidget *w = pratica ? static_cast<QWidget *>(m.pratiche(7)) : static_cast<QWidget *>(m.registro());
    PannelloDocumenti *d = pratica ? w->findChild<PannelloDocumenti *>()
                                   : static_cast<frmProtocollo *>(w)->fraProtocolloCont()->Documenti();
    QVERIFY(d);
    const QString numero = pratica ? QStringLiteral("7") : QStringLiteral("1");
    const QList<dlg::ShownBox> detti = s.shown().mid(prima);
    const QStringList testi = s.texts().mid(prima);
    if (caso == "cartella") {
        QCOMPARE(testi, QStringList{"0643 " + numero + "!\r\n0644"});
        QCOMPARE(detti[0].icon, int(dlg::Critical));
        QCOMPARE(detti[0].title, QString("0014"));
        QVERIFY(QFileInfo(cartella).isDir()); // made again, empty
        QCOMPARE(d->NumeroVoci(), 0);
    } else if (caso == "radice") {
        QVERIFY(testi.isEmpty());
        QCOMPARE(finestra, QString("frmImpostazioni"));
        QCOMPARE(info, TestoInfoDocumentiMancanti());
        QVERIFY(info.startsWith("0014\n0647\n0648\n"));
        QVERIFY2(colore.contains("255, 0, 0"), qPrintable(colore));
        QCOMPARE(Stato().CartellaDocumenti, m.documenti);
        // Reconnected in the window: the record's files are listed at once.
        QCOMPARE(d->NumeroVoci(), 1);
    } else {
        QCOMPARE(testi, QStringList{"0555"});
        QCOMPARE(detti[0].icon, int(dlg::Critical));
        QCOMPARE(detti[0].title, kTitoloProgramma);
    }
    const int totale = s.shown().size();
    MostraFinestraModale = [&](QDialog &) { return int(QDialog::Rejected); };
    d->ShowFile();
    if (caso == "nessuna") {
        QCOMPARE(s.shown().size(), totale + 1); // said at every listing
        return;
    }
    // The next listing shows the folder as it is now, and says nothing.
    QCOMPARE(s.shown().size(), totale);
    QCOMPARE(d->NumeroVoci(), caso == "cartella" ? 0 : 1);
}

QTEST_MAIN(TstRecordDocumentsWindow)
#include "tst_record_documents_window.moc"
