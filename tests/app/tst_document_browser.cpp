#include "MountNamespace.h"
#include "TestWorld.h"
#include "app/common/PannelloDocumenti.h"
#include "core/files/DocumentiRecord.h"
#include "core/files/RawFileNames.h"
#include "core/startup/RunState.h"
#include "core/text/Language.h"
#include "platform/dialogs/Dialogs.h"
#include "platform/shell/Shell.h"

#include <QClipboard>
#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QGuiApplication>
#include <QHeaderView>
#include <QMimeData>
#include <QToolButton>
#include <QTreeWidget>
#include <QtTest>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace dlg = vlt::dialogs;

class TstDocumentBrowser : public QObject {
    Q_OBJECT
private slots:
    void browse_data();
    void browse();
    void namesTakeTheRoom();
    void addFaults_data();
    void addFaults();
    void configurations_data();
    void configurations();
    void renameRefused_data();
    void renameRefused();
    void namesNotUtf8();
    void namesArriveByTheirBytes_data();
    void namesArriveByTheirBytes();
    void pasteNamesWhatFails();
    void caseDeleteToTrash_data();
    void caseDeleteToTrash();
    void caseDeleteOnReadOnlyDisk();
    void openFailureIsTold_data();
    void openFailureIsTold();
    void addChosenByItsBytes();
    void menuFromTheKeyboard_data();
    void menuFromTheKeyboard();
};

namespace {

QString L(const char *k) {
    return LeggiStringaLingua(QString::fromLatin1(k));
}

// A record's folder, the browser over it and what the browser told its record.
struct Banco {
    TestWorld w;
    QString radice;
    QString impronta;
    QStringList log;
    QStringList importati;
    bool nuovo = false;
    int preferenza = 0;
    PannelloDocumenti pannello;

    Banco(const ConfigurazioneDocumenti &c, bool staged) : pannello(c) {
        // The trash of this world: the desktop takes the home trash for files
        // on the home's disk, so home is here too.
        qputenv("HOME", w.path().toUtf8());
        qputenv("XDG_DATA_HOME", w.file("data").toUtf8());
        Stato().CartellaDocumenti = w.file("docs");
        Stato().CartellaTemp = staged ? w.file("tmp") : QString();
        nuovo = staged;
        radice = CartellaRadiceRecord(c, Stato().CartellaDocumenti, w.file("tmp"), "K1", staged);
        w.write(QDir(w.path()).relativeFilePath(radice + "/b.pdf"), "BBB");
        w.write(QDir(w.path()).relativeFilePath(radice + "/a.txt"), "AAA");
        w.write(QDir(w.path()).relativeFilePath(radice + "/.hidden"), "H");
        w.write(QDir(w.path()).relativeFilePath(radice + "/Sub/inner.txt"), "I");
        PannelloDocumenti::Ospite o;
        o.chiave = [] { return QStringLiteral("K1"); };
        o.inPreparazione = [staged] { return staged; };
        o.modificabile = [] { return true; };
        o.nuovo = [this] { return nuovo; };
        o.senzaNumero = [this] { return nuovo; };
        o.impronta = [this] { return impronta; };
        o.impostaImpronta = [this](const QString &v) { impronta = v; };
        o.registra = [this](const QString &k1, const QString &k2, const QString &nomi, const QString &) {
            log << k1 + "/" + k2 + ":" + nomi;
        };
        o.importaMessaggio = [this](const QString &p, const QString &) {
            importati << QFileInfo(p).fileName();
        };
        o.registrazioneImpronta = [] { return true; };
        o.dopoAssociazioneFile = [this] { return preferenza; };
        pannello.setOspite(o);
        pannello.AbilitaComandiFile(true);
        pannello.ShowFile();
    }
    QStringList shown() const {
        QStringList s;
        for (int i = 0; i < pannello.lista()->topLevelItemCount(); ++i)
            s << pannello.lista()->topLevelItem(i)->text(0);
        return s;
    }
    QTreeWidgetItem *item(const QString &file) const {
        for (int i = 0; i < pannello.lista()->topLevelItemCount(); ++i)
            if (pannello.lista()->topLevelItem(i)->toolTip(0) == file)
                return pannello.lista()->topLevelItem(i);
        return nullptr;
    }
    void select(const QString &file) {
        pannello.lista()->clearSelection();
        if (QTreeWidgetItem *it = item(file))
            it->setSelected(true);
    }
};

QByteArray leggi(const QString &p) {
    QFile f(p);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

void TstDocumentBrowser::browse_data() {
    QTest::addColumn<bool>("pratica");
    QTest::addColumn<bool>("staged");
    QTest::newRow("entry, new (staged)") << false << true;
    QTest::newRow("entry, stored") << false << false;
    QTest::newRow("case, new (staged)") << true << true;
    QTest::newRow("case, stored") << true << false;
}

// A wide panel gives its room to the file names, not to the last column.
void TstDocumentBrowser::namesTakeTheRoom() {
    Banco b(ConfigurazioneProtocollo(), false);
    b.pannello.resize(1000, 300);
    b.pannello.show();
    QVERIFY(QTest::qWaitForWindowExposed(&b.pannello));
    QTreeWidget *l = b.pannello.lista();
    QHeaderView *h = l->header();
    QCOMPARE(h->length(), l->viewport()->width());
    QCOMPARE(h->sectionSize(3), 2000 / 15); // the date keeps its width
    QVERIFY2(h->sectionSize(0) > l->viewport()->width() / 2, qPrintable(QString::number(h->sectionSize(0))));
    // A narrow panel keeps the names' own width.
    b.pannello.resize(300, 300);
    QApplication::processEvents();
    QCOMPARE(h->sectionSize(0), 2300 / 15);
}

void TstDocumentBrowser::browse() {
    QFETCH(bool, pratica);
    QFETCH(bool, staged);
    Banco b(pratica ? ConfigurazionePratica() : ConfigurazioneProtocollo(), staged);
    QCOMPARE(pratica ? Stato().CartellaLavoroPratica : Stato().CartellaLavoroProtocollo, b.radice);
    // Files first, then folders; hidden files are not listed.
    QCOMPARE(b.shown(), QStringList({"a", "b", "Sub"}));
    QCOMPARE(b.item("b.pdf")->text(1), QString("1 KB"));

    // Into the sub-folder and back up.
    auto *su = b.pannello.findChild<QToolButton *>("cmdLivelloSup");
    b.pannello.listViewFiles_DblClick(b.item("Sub"));
    QCOMPARE(b.shown(), QStringList({"inner"}));
    QVERIFY(!su->isHidden());
    b.pannello.cmdLivelloSup_Click();
    QCOMPARE(b.shown(), QStringList({"a", "b", "Sub"}));
    QVERIFY(su->isHidden());

    // A drop: a file and a message copied, processed in order, sources kept.
    const QString src = b.w.write("out/c.doc", "CCC");
    b.pannello.RiceviTrascinati({src}, {"Subject: x\r\n\r\nbody\r\n"});
    QVERIFY(QFile::exists(src));
    QCOMPARE(leggi(b.radice + "/c.doc"), QByteArray("CCC"));
    QVERIFY(QFile::exists(b.radice + "/Messaggio.eml"));
    QCOMPARE(b.importati, staged ? QStringList({"Messaggio.eml"}) : QStringList());
    QCOMPARE(b.log.size(), staged ? 0 : 1);
    if (!staged)
        QVERIFY(b.log[0].startsWith("1440/0873:Messaggio.eml con impronta SHA1 "));
    QCOMPARE(b.impronta, QString("d46432d5b3a697a1e420703b23956de82f468741")); // the first file's: CCC
    // A folder among the dropped items: nothing written.
    {
        dlg::Script s;
        QDir().mkpath(b.w.file("out/dir"));
        b.pannello.RiceviTrascinati({b.w.file("out/dir"), src}, {});
        QCOMPARE(s.shown().size(), 1);
        QCOMPARE(s.shown()[0].text, L("1426"));
    }

    // Rename in place keeps the extension; a taken name is refused.
    {
        dlg::Script s;
        s.answer(dlg::Yes);
        b.item("a.txt")->setText(0, "z");
        QVERIFY(QFile::exists(b.radice + "/z.txt"));
        QVERIFY(!QFile::exists(b.radice + "/a.txt"));
        b.w.write(QDir(b.w.path()).relativeFilePath(b.radice + "/taken.txt"), "T");
        b.pannello.ShowFile();
        b.item("z.txt")->setText(0, "taken");
        QVERIFY(QFile::exists(b.radice + "/z.txt"));
        QVERIFY(s.shown().last().text.startsWith(L("0617")));
    }

    // New sub-folders are numbered.
    b.pannello.CreaSottoCartella();
    b.pannello.CreaSottoCartella();
    QVERIFY(QFileInfo(b.radice + "/Nuova Cartella(1)").isDir());

    // Delete: an entry's file goes for good, a case's to the trash; the log
    // names what went.
    {
        dlg::Script s;
        s.answer(dlg::Yes);
        b.select("z.txt");
        b.pannello.cmdElimina_Click();
        QVERIFY(!QFile::exists(b.radice + "/z.txt"));
        QCOMPARE(QFile::exists(b.w.file("data/Trash/files/z.txt")), pratica);
        if (!staged)
            QCOMPARE(b.log.last(), QString("1621/1622:z.txt"));
    }

    // With a file required, one item always stays.
    {
        dlg::Script s;
        s.handler = [](const dlg::ShownBox &, int *a, QString *) {
            *a = dlg::Yes;
            return true;
        };
        b.pannello.ospite().fileObbligatorio = [] { return true; };
        b.pannello.lista()->selectAll();
        const int voci = b.pannello.NumeroVoci();
        b.pannello.cmdElimina_Click();
        QCOMPARE(b.pannello.NumeroVoci(), 1);
        QCOMPARE(s.texts().count(L("1610")), 1);
        QVERIFY(voci > 2);
        b.pannello.ospite().fileObbligatorio = nullptr;
        b.w.write(QDir(b.w.path()).relativeFilePath(b.radice + "/c.doc"), "CCC");
        b.pannello.ShowFile();
    }

    // A shortcut is a link in the root folder, opened at its target.
    {
        dlg::Script s;
        s.text(src).answer(dlg::Yes);
        b.pannello.listViewFiles_DblClick(b.item("Sub"));
        b.pannello.cmdCollegamento_Click();
        QVERIFY(QFileInfo(b.radice + "/c.doc.lnk").isSymLink());
        b.pannello.TornaAllaRadice();
        vlt::shell::Recorder r;
        b.pannello.listViewFiles_DblClick(b.item("c.doc.lnk"));
        QCOMPARE(r.opened, QList<QUrl>({QUrl::fromLocalFile(src)}));
    }

    // Fingerprint: compared with the stored one; a changed file differs.
    {
        dlg::Script s;
        b.select("c.doc");
        b.pannello.cmdVerificaImpronta_Click();
        QCOMPARE(s.shown().last().text, L("1887").replace("[F]", "c.doc"));
        QFile f(b.radice + "/c.doc");
        QVERIFY(f.open(QIODevice::Append));
        f.write("x");
        f.close();
        b.pannello.cmdVerificaImpronta_Click();
        QCOMPARE(s.shown().last().text, L("1888").replace("[F]", "c.doc"));
        // A folder has no fingerprint: nothing stored, nothing said to match.
        b.impronta.clear();
        b.select("Sub");
        b.pannello.cmdVerificaImpronta_Click();
        QVERIFY(b.impronta.isEmpty());
    }
}

void TstDocumentBrowser::addFaults_data() {
    QTest::addColumn<QString>("caso");
    QTest::newRow("move of a file already in the folder") << "same";
    QTest::newRow("move onto a folder of the same name") << "readonly";
}

// A failed add never loses the source and never reports success.
void TstDocumentBrowser::addFaults() {
    QFETCH(QString, caso);
    Banco b(ConfigurazioneProtocollo(), false);
    b.preferenza = 1; // move
    dlg::Script s;
    QString src;
    if (caso == "same") {
        src = b.radice + "/b.pdf";
        s.text(src).answer(dlg::Yes).answer(dlg::Yes);
    } else {
        // A folder of the file's name holds the place: the copy cannot land.
        src = b.w.write("out/d.pdf", "DDD");
        b.w.write(QDir(b.w.path()).relativeFilePath(b.radice + "/d.pdf/keep.txt"), "K");
        s.text(src).answer(dlg::Yes).answer(dlg::Yes);
    }
    b.pannello.cmdAggiungi_Click();
    QVERIFY(QFile::exists(src));
    QCOMPARE(leggi(src).isEmpty(), false);
    QVERIFY(b.log.isEmpty());
    QVERIFY(b.impronta.isEmpty());
    if (caso == "readonly") {
        QCOMPARE(leggi(b.radice + "/d.pdf/keep.txt"), QByteArray("K"));
        QCOMPARE(s.shown().last().icon, int(dlg::Critical)); // said, not reported as done
    }
}

// Where entries and cases differ: the same browser class, configured.
void TstDocumentBrowser::configurations_data() {
    QTest::addColumn<bool>("pratica");
    QTest::addColumn<bool>("staged");
    QTest::addColumn<bool>("ownRoots");
    QTest::addColumn<QString>("root");
    QTest::newRow("entry, stored") << false << false << false << "docs/K1";
    QTest::newRow("entry, staged") << false << true << false << "tmp/K1";
    QTest::newRow("case, stored") << true << false << false << "docs/Dossiers/K1";
    QTest::newRow("case, staged") << true << true << false << "tmp/Dossiers/K1";
    QTest::newRow("case, stored, roots of its window") << true << false << true << "mine/Dossiers/K1";
    QTest::newRow("case, staged, roots of its window") << true << true << true << "minetmp/Dossiers/K1";
}

void TstDocumentBrowser::configurations() {
    QFETCH(bool, pratica);
    QFETCH(bool, staged);
    QFETCH(bool, ownRoots);
    QFETCH(QString, root);
    const ConfigurazioneDocumenti c = pratica ? ConfigurazionePratica() : ConfigurazioneProtocollo();
    QCOMPARE(c.menuPratica, pratica);
    Banco b(c, staged);
    if (ownRoots) {
        QDir().mkpath(b.w.file("mine/Dossiers/K1")); // a stored case's folder that is there
        b.pannello.ospite().radiceDocumenti = [&b] { return b.w.file("mine"); };
        b.pannello.ospite().radiceTemporanea = [&b] { return b.w.file("minetmp"); };
    }
    b.pannello.TornaAllaRadice();
    QCOMPARE(b.pannello.CartellaRadice(), b.w.file(root));
    QCOMPARE(pratica ? Stato().CartellaLavoroPratica : Stato().CartellaLavoroProtocollo, b.w.file(root));
    // A key that is not one plain folder name gives no folder at all.
    b.pannello.ospite().chiave = [] { return QStringLiteral("../K1"); };
    QVERIFY(b.pannello.CartellaRadice().isEmpty());
}

void TstDocumentBrowser::renameRefused_data() {
    QTest::addColumn<QString>("testo");
    QTest::newRow("a character refused in file names") << "a?b";
    // A leading dot would hide the file from the list for good.
    QTest::newRow("a hidden name") << ".nascosto";
    QTest::newRow("a hidden name, blanks before") << "  .nascosto";
}

void TstDocumentBrowser::renameRefused() {
    QFETCH(QString, testo);
    Banco b(ConfigurazioneProtocollo(), false);
    dlg::Script s;
    s.answer(dlg::Yes);
    b.item("a.txt")->setText(0, testo);
    QVERIFY(QFile::exists(b.radice + "/a.txt"));
    QCOMPARE(QDir(b.radice).entryList(QDir::Files | QDir::Hidden),
             QStringList({".hidden", "a.txt", "b.pdf"}));
    QCOMPARE(s.texts().last(), L("0624") + "\"");
    QCOMPARE(s.shown().last().icon, int(dlg::Critical));
    QCOMPARE(b.shown(), QStringList({"a", "b", "Sub"}));
}

// A name that is not UTF-8 is listed with replacement characters, and every
// command reaches the file by its bytes.
void TstDocumentBrowser::namesNotUtf8() {
    Banco b(ConfigurazioneProtocollo(), false);
    const QByteArray radice = QFile::encodeName(b.radice);
    auto crea = [&](const QByteArray &nome) {
        const int fd = ::open((radice + "/" + nome).constData(), O_CREAT | O_WRONLY, 0644);
        QVERIFY(fd >= 0);
        QCOMPARE(::write(fd, "LATIN1", 6), ssize_t(6));
        ::close(fd);
    };
    auto esiste = [&](const QByteArray &nome) {
        struct stat st;
        return ::lstat((radice + "/" + nome).constData(), &st) == 0;
    };
    crea("caf\xe9.txt");
    crea("r\xe9sum\xe9.pdf");
    b.pannello.ShowFile();
    const QString caffe = QString("caf") + QChar(0xFFFD);
    QCOMPARE(b.shown(), QStringList({"a", "b", caffe, QString("r%1sum%1").arg(QChar(0xFFFD)), "Sub"}));
    QVERIFY(b.pannello.NomiElencati().contains(caffe + ".txt")); // the receipt's list

    // Opened at its own bytes.
    QTreeWidgetItem *it = b.item(caffe + ".txt");
    QVERIFY(it);
    {
        vlt::shell::Recorder r;
        b.pannello.listViewFiles_DblClick(it);
        QCOMPARE(r.opened.size(), 1);
        QVERIFY2(r.opened[0].toEncoded().endsWith("/caf%E9.txt"), r.opened[0].toEncoded().constData());
    }
    // Selected for sending: the path gives the bytes back.
    b.select(caffe + ".txt");
    QCOMPARE(b.pannello.FileSelezionati().size(), 1);
    QFile f;
    QVERIFY(openRaw(f, b.pannello.FileSelezionati()[0], QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), QByteArray("LATIN1"));
    f.close();

    dlg::Script s;
    s.handler = [](const dlg::ShownBox &, int *a, QString *) {
        *a = dlg::Yes;
        return true;
    };
    // Renamed.
    b.item(caffe + ".txt")->setText(0, "caffe");
    QVERIFY(!esiste("caf\xe9.txt"));
    QCOMPARE(leggi(b.radice + "/caffe.txt"), QByteArray("LATIN1"));
    // Deleted, for good.
    b.select(QString("r%1sum%1.pdf").arg(QChar(0xFFFD)));
    b.pannello.cmdElimina_Click();
    QVERIFY(!esiste("r\xe9sum\xe9.pdf"));
    QCOMPARE(b.log.last(), QString("1621/1622:r%1sum%1.pdf").arg(QChar(0xFFFD)));
    QCOMPARE(s.unexpected(), 0);
}

void TstDocumentBrowser::menuFromTheKeyboard_data() {
    QTest::addColumn<int>("tasto");
    QTest::addColumn<int>("modificatori");
    QTest::addColumn<QString>("corrente"); // the current file; "": none
    QTest::newRow("menu key on a file") << int(Qt::Key_Menu) << int(Qt::NoModifier) << "b.pdf";
    QTest::newRow("Shift+F10 on a file") << int(Qt::Key_F10) << int(Qt::ShiftModifier) << "a.txt";
    QTest::newRow("Shift+F10, no file current") << int(Qt::Key_F10) << int(Qt::ShiftModifier) << "";
}

// The file menu opens from the keyboard as from the mouse, under the current
// file with that file still chosen.
void TstDocumentBrowser::menuFromTheKeyboard() {
    QFETCH(int, tasto);
    QFETCH(int, modificatori);
    QFETCH(QString, corrente);
    Banco b(ConfigurazioneProtocollo(), false);
    QList<QPoint> aperti;
    QStringList scelti;
    b.pannello.ospite().menu = [&](DocumentiRecord &d, const QPoint &p) {
        aperti << p;
        scelti = d.FileSelezionati();
    };
    b.pannello.resize(600, 400);
    b.pannello.show();
    QVERIFY(QTest::qWaitForWindowExposed(&b.pannello));
    QTreeWidget *l = b.pannello.lista();
    l->setFocus();
    if (!corrente.isEmpty()) {
        l->setCurrentItem(b.item(corrente));
        QVERIFY(l->currentItem());
    }
    QTest::keyClick(l, Qt::Key(tasto), Qt::KeyboardModifiers(modificatori));
    QCOMPARE(aperti.size(), 1);
    if (!corrente.isEmpty()) {
        QCOMPARE(l->itemAt(l->viewport()->mapFromGlobal(aperti.first())), l->currentItem());
        QCOMPARE(scelti.size(), 1);
        QVERIFY(scelti.first().endsWith(corrente));
    }
    // Plain F10 is no way in.
    QTest::keyClick(l, Qt::Key_F10);
    QCOMPARE(aperti.size(), 1);
}

void TstDocumentBrowser::namesArriveByTheirBytes_data() {
    QTest::addColumn<QByteArray>("nome"); // relative to the source folder, as bytes
    QTest::addColumn<QString>("via");
    const QList<QPair<const char *, QByteArray>> nomi = {{"ascii", "lettera.txt"},
                                                         {"latin-1", "caf\xe9.txt"},
                                                         {"non-UTF-8 sub-folder", "verbali \xe0/nota.txt"}};
    for (const auto &[caso, nome] : nomi)
        for (const char *via : {"paste", "cut and paste", "drop"})
            QTest::addRow("%s, %s", caso, via) << nome << QString(via);
}

// Pasted or dropped as a file manager offers them (percent-encoded bytes in
// text/uri-list): every file arrives byte for byte, and a cut one leaves.
void TstDocumentBrowser::namesArriveByTheirBytes() {
    QFETCH(QByteArray, nome);
    QFETCH(QString, via);
    Banco b(ConfigurazioneProtocollo(), false);
    const QByteArray fuori = encodeFileName(b.w.file("fuori")) + "/";
    const QByteArray sorgente = fuori + nome;
    QVERIFY(QDir().mkpath(b.w.file("fuori")));
    if (nome.contains('/'))
        QVERIFY(::mkdir(sorgente.left(sorgente.lastIndexOf('/')).constData(), 0755) == 0);
    {
        const int fd = ::open(sorgente.constData(), O_CREAT | O_WRONLY, 0644);
        QVERIFY(fd >= 0);
        QCOMPARE(::write(fd, "contenuto\xff", 10), ssize_t(10));
        ::close(fd);
    }
    // A folder dropped is refused; for the sub-folder case the file inside it goes.
    const QByteArray elemento = sorgente;
    auto *dati = new QMimeData;
    dati->setData("text/uri-list", "file://" + elemento.toPercentEncoding("/") + "\r\n");
    if (via == "cut and paste")
        dati->setData("application/x-kde-cutselection", "1");
    dlg::Script s;
    if (via == "drop") {
        // Entered first: a drop reaches only the widget its drag entered.
        QWidget *vista = b.pannello.lista()->viewport();
        QDragEnterEvent entra(QPoint(5, 5), Qt::CopyAction, dati, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(vista, &entra);
        QVERIFY(entra.isAccepted());
        QDropEvent e(QPointF(5, 5), Qt::CopyAction, dati, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(vista, &e);
        QVERIFY(e.isAccepted());
        QCoreApplication::processEvents();
        delete dati;
    } else {
        QGuiApplication::clipboard()->setMimeData(dati);
        IncollaFile(b.pannello);
    }
    const QByteArray arrivato = encodeFileName(b.radice) + "/" + nome.mid(nome.lastIndexOf('/') + 1);
    QFile f;
    QVERIFY2(openRaw(f, decodeFileName(arrivato), QIODevice::ReadOnly), arrivato.constData());
    QCOMPARE(f.readAll(), QByteArray("contenuto\xff"));
    QCOMPARE(rawExists(decodeFileName(sorgente)), via != "cut and paste");
    QCOMPARE(s.unexpected(), 0);
    // Qt cannot remove what it cannot name.
    QVERIFY(removeForGood(b.w.file("fuori")) && removeForGood(b.radice));
}

// "Aggiungi file" takes the file the desktop's dialog names by its URL, a
// name that is not UTF-8 included: copied whole, fingerprinted and logged
// under the name as shown.
void TstDocumentBrowser::addChosenByItsBytes() {
    Banco b(ConfigurazioneProtocollo(), false);
    b.nuovo = false;
    const QByteArray sorgente = encodeFileName(b.w.file("fuori")) + "/caf\xe9.txt";
    QVERIFY(QDir().mkpath(b.w.file("fuori")));
    {
        QFile f;
        QVERIFY(openRaw(f, decodeFileName(sorgente), QIODevice::WriteOnly));
        f.write("LATIN1");
    }
    dlg::Script s;
    s.text(QString::fromLatin1("file://" + sorgente.toPercentEncoding("/"))).answer(dlg::Yes);
    b.pannello.cmdAggiungi_Click();
    QFile arrivato;
    QVERIFY(openRaw(arrivato, b.radice + "/caf" + QChar(0xDCE9) + ".txt", QIODevice::ReadOnly));
    QCOMPARE(arrivato.readAll(), QByteArray("LATIN1"));
    QCOMPARE(b.impronta.size(), 40);
    QCOMPARE(b.log, QStringList{"0872/0873:caf" + QString(QChar(0xFFFD)) + ".txt"});
    QCOMPARE(s.unexpected(), 0);
    QVERIFY(removeForGood(b.w.file("fuori")) && removeForGood(b.radice));
}

// A pasted file that cannot be added (gone meanwhile) is named in one box.
void TstDocumentBrowser::caseDeleteToTrash_data() {
    QTest::addColumn<QByteArray>("nome");
    QTest::addColumn<QByteArray>("nelCestino"); // "" when the trash cannot take it
    QTest::addColumn<int>("perSempre");         // the answer to "delete it for good?"
    QTest::newRow("255 bytes") << QByteArray(251, 'x') + ".pdf" << QByteArray(241, 'x') + ".pdf" << 0;
    QTest::newRow("Latin-1 bytes") << QByteArray("caf\xe9.pdf") << QByteArray("caf\xe9.pdf") << 0;
    QTest::newRow("trash unusable, kept") << QByteArray("lettera.pdf") << QByteArray() << int(dlg::No);
    QTest::newRow("trash unusable, for good") << QByteArray("lettera.pdf") << QByteArray() << int(dlg::Yes);
}

// A case's document deleted goes to the trash whatever its name: a name
// too long for the trash's info file takes a shorter one there. When the
// trash cannot take it (its info folder a file), it goes for good only if
// the user says so.
void TstDocumentBrowser::caseDeleteToTrash() {
    QFETCH(QByteArray, nome);
    QFETCH(QByteArray, nelCestino);
    QFETCH(int, perSempre);
    Banco b(ConfigurazionePratica(), false);
    if (nelCestino.isEmpty())
        b.w.write("data/Trash/info", "not a folder");
    const QString file = decodeFileName(encodeFileName(b.radice) + '/' + nome);
    {
        QFile f;
        QVERIFY(openRaw(f, file, QIODevice::WriteOnly));
        f.write("documento");
    }
    b.pannello.ShowFile();
    b.select(shownFileName(decodeFileName(nome)));
    QCOMPARE(b.pannello.FileSelezionati(), QStringList{file});
    dlg::Script s;
    s.answer(dlg::Yes);
    if (perSempre)
        s.answer(perSempre);
    b.pannello.cmdElimina_Click();
    QCOMPARE(s.shown().size(), perSempre ? 2 : 1); // no error box
    if (perSempre)
        QCOMPARE(s.texts().value(1), L("FY06").replace("[F]", "lettera.pdf"));
    QCOMPARE(rawExists(file), perSempre == dlg::No);
    QCOMPARE(b.log.size(), perSempre == dlg::No ? 0 : 1);
    if (!nelCestino.isEmpty()) {
        QFile cestinato;
        QVERIFY(openRaw(cestinato, decodeFileName(encodeFileName(b.w.file("data/Trash/files/")) + nelCestino),
                        QIODevice::ReadOnly));
        QCOMPARE(cestinato.readAll(), QByteArray("documento"));
    } else {
        QVERIFY(QDir(b.w.file("data/Trash/files")).isEmpty());
    }
    QCOMPARE(s.unexpected(), 0);
}

// A case's document on a read-only documents disk: neither the trash nor a
// delete for good can take it, so neither is offered after the question;
// the box says why it stays, in the program's words.
void TstDocumentBrowser::caseDeleteOnReadOnlyDisk() {
    VLT_IN_MOUNT_NAMESPACE("caseDeleteOnReadOnlyDisk");
    Banco b(ConfigurazionePratica(), false);
    b.w.write(QDir(b.w.path()).relativeFilePath(b.radice + "/disco-ro.txt"), "documento");
    b.pannello.ShowFile();
    b.select("disco-ro.txt");
    QCOMPARE(b.pannello.FileSelezionati(), QStringList{b.radice + "/disco-ro.txt"});
    if (!vlt::testing::MountReadOnly(Stato().CartellaDocumenti))
        QSKIP("no read-only file system can be made here");
    dlg::Script s;
    s.answer(dlg::Yes).answer(dlg::OK);
    b.pannello.cmdElimina_Click();
    vlt::testing::Unmount(Stato().CartellaDocumenti);
    QCOMPARE(s.texts(), QStringList({L("1609") + "disco-ro.txt ?",
                                     L("FZ01").replace("[F]", "disco-ro.txt").replace("[C]", b.radice)}));
    QCOMPARE(s.shown().value(1).title, L("0014"));
    QCOMPARE(leggi(b.radice + "/disco-ro.txt"), QByteArray("documento"));
    QVERIFY(b.log.isEmpty());
    QVERIFY(QDir(b.w.file("data/Trash/files")).isEmpty());
    QCOMPARE(s.unexpected(), 0);
}

void TstDocumentBrowser::openFailureIsTold_data() {
    QTest::addColumn<QByteArray>("opener"); // the desktop's opener, a script
    QTest::addColumn<bool>("aperto");
    QTest::newRow("no program for the file's kind")
        << QByteArray("echo 'x-terminal-emulator: not found' >&2\nexit 3\n") << false;
    QTest::newRow("failing after a while") << QByteArray("sleep 1\nexit 4\n") << false;
    QTest::newRow("opened") << QByteArray("exit 0\n") << true;
}

// A file the desktop's opener starts on and then fails to open is told
// (0561) and not logged as opened; one it opened is logged. The window is
// never held while the opener runs.
void TstDocumentBrowser::openFailureIsTold() {
    QFETCH(QByteArray, opener);
    QFETCH(bool, aperto);
    Banco b(ConfigurazioneProtocollo(), false);
    const QString bin = b.w.file("bin");
    const QString script = b.w.write("bin/xdg-open", "#!/bin/sh\n" + opener);
    QVERIFY(QFile::setPermissions(script, QFile::permissions(script) | QFile::ExeOwner | QFile::ExeUser));
    // The fake opener first on the path, for this test only.
    struct Percorso {
        const QByteArray prima = qgetenv("PATH");
        ~Percorso() { qputenv("PATH", prima); }
    } percorso;
    qputenv("PATH", QFile::encodeName(bin) + ':' + percorso.prima);
    b.pannello.ospite().registraApertura = [&b](const QString &nome) -> std::function<void()> {
        return [&b, nome] { b.log << "aperto:" + nome; };
    };
    dlg::Script s;
    s.answer(dlg::OK);
    b.pannello.listViewFiles_DblClick(b.item("a.txt"));
    // Back at once: told only when the opener has ended.
    QVERIFY(s.shown().isEmpty() && b.log.isEmpty());
    QTRY_COMPARE_WITH_TIMEOUT(s.shown().size() + b.log.size(), 1, 8000);
    QCOMPARE(b.log, aperto ? QStringList{"aperto:a.txt"} : QStringList{});
    QCOMPARE(s.texts(), aperto ? QStringList{} : QStringList{L("0561")});
    if (!aperto)
        QCOMPARE(s.shown().value(0).title, L("0539"));
    QTest::qWait(200);
    QCOMPARE(s.shown().size() + b.log.size(), 1);
}

void TstDocumentBrowser::pasteNamesWhatFails() {
    Banco b(ConfigurazioneProtocollo(), false);
    auto *dati = new QMimeData;
    dati->setData("text/uri-list",
                  "file://" + encodeFileName(b.w.file("fuori")).toPercentEncoding("/") + "/caf%E9.txt\r\n");
    QGuiApplication::clipboard()->setMimeData(dati);
    dlg::Script s;
    s.answer(dlg::OK);
    IncollaFile(b.pannello);
    QCOMPARE(s.shown().size(), 1);
    QVERIFY(s.shown()[0].text.startsWith(L("DC04")));
    QVERIFY(s.shown()[0].text.contains(QString("caf") + QChar(0xFFFD) + ".txt"));
    QCOMPARE(s.unexpected(), 0);
}

QTEST_MAIN(TstDocumentBrowser)
#include "tst_document_browser.moc"
