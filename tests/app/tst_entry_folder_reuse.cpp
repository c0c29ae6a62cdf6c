// An entry's documents folder through the register window in the main
// window: a deleted entry's documents go by their real bytes, a new entry
// that takes a key again lists only its own documents, and an entry deleted
// while its documents still wait to move names them in its log row.

#include "DatabaseDelProgramma.h"
#include "PannelloDiProva.h"
#include "PrincipaleDiProva.h"
#include "app/common/PannelloDocumenti.h"
#include "app/register/entry/PannelloProtocollo.h"
#include "app/register/frmProtocollo.h"
#include "controls/record-bar/Rekalon8_ML.h"
#include "core/files/RawFileNames.h"
#include "core/files/StagedDocuments.h"
#include "core/shell/SezioniMenu.h"
#include "core/startup/RunState.h"
#include "core/text/Language.h"
#include "platform/dialogs/Dialogs.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLockFile>
#include <QtTest>

namespace dlg = vlt::dialogs;

namespace {

// A file under a path given as bytes (a name that need not be UTF-8).
bool scriviGrezzo(const QByteArray &percorso, const QByteArray &dati) {
    QFile f;
    return openRaw(f, decodeFileName(percorso), QIODevice::WriteOnly) && f.write(dati) == dati.size();
}

// Entry 1 of today, the year's last, whose folder holds a.txt, Sub/b.txt and
// a name with the byte 0xE9; the operations log on.
struct Mondo : DatabaseDelProgramma {
    std::unique_ptr<PrincipaleDiProva> programma;
    mdiFrmPrincipale *principale = nullptr;
    QString documenti;

    Mondo() {
        documenti = w.file(QStringLiteral("docs"));
        ok = ok &&
             c.exec("INSERT INTO Protocolli (IDProtocollo, NumProtocollo, DataProtocollo, EntrataUscita, "
                    "IDSettore, IDTipoCorrispondenza, IDTipoDocumento, IDUtente, Oggetto, "
                    "MittenteDestinatario, FileAssociato) VALUES (1, 1, ?, 1, 1, 1, 1, 1, 'prima', "
                    "'Rossi', '1')",
                    {QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd 00:00:00"))});
        ok = ok && QDir().mkpath(documenti + "/1/Sub") &&
             scriviGrezzo(QFile::encodeName(documenti) + "/1/a.txt", "a") &&
             scriviGrezzo(QFile::encodeName(documenti) + "/1/Sub/b.txt", "b") &&
             scriviGrezzo(QFile::encodeName(documenti) + "/1/caf\xe9.txt", "latin1");
        RegistroSezioni r;
        r.Registra(kSezioneProtocollo, [](OspiteSezioni &m) { return new frmProtocollo(m); });
        programma = std::make_unique<PrincipaleDiProva>(c, r, documenti);
        principale = programma->principale.get();
        Stato().LogOperazioniAttivo = true;
    }
    // Names that are not UTF-8 are beyond the temporary folder's own removal.
    ~Mondo() { removeForGood(documenti); }

    frmProtocollo *registro() { return programma->registro(); }
    // A new entry typed and saved with the given documents staged; the
    // boxes of the save are left in the script.
    int registra(const QStringList &file, dlg::Script &s) {
        frmProtocollo *r = registro();
        PannelloProtocollo *p = r->fraProtocolloCont();
        CompilaProtocollo(*p, *r->BarraNavigazioneRecord(), QStringLiteral("nuova"),
                          ContattoDiProva({}, QStringLiteral("Verdi")));
        s.clear(); // the bar's "add a new record?"
        for (const QString &n : file) {
            QFile f(Stato().CartellaLavoroProtocollo + QLatin1Char('/') + n);
            if (!f.open(QIODevice::WriteOnly) || f.write(n.toUtf8()) <= 0)
                return 0;
        }
        p->Documenti()->ShowFile();
        r->BarraNavigazioneRecord()->Update();
        return p->IDProtocolloCorrente();
    }
    QString ultimoLog() {
        return c
            .scalar("SELECT Operazione FROM LogOperazioni WHERE IDOperazione = (SELECT MAX(IDOperazione) "
                    "FROM LogOperazioni)")
            .toString();
    }
};

// Yes to the bar's questions, OK to the rest; the texts are recorded.
void rispondiSi(dlg::Script &s) {
    s.handler = [](const dlg::ShownBox &b, int *a, QString *) {
        *a = (b.buttons & 7) == dlg::YesNo ? dlg::Yes : dlg::OK;
        return true;
    };
}

} // namespace

class TstEntryFolderReuse : public QObject {
    Q_OBJECT
private slots:
    void init() { ImpostaCartellaProgramma(QStringLiteral(VELTRONA_SOURCE_DIR "/share")); }

    // "Elimina record" takes every name of the folder, sub-folders and a name
    // that is not UTF-8 too, and its log row names them as the list showed
    // them; the next entry takes a key of its own and lists only its file.
    void eliminatoENuovo() {
        Mondo m;
        QVERIFY(m.ok);
        dlg::Script s;
        rispondiSi(s);
        frmProtocollo *r = m.registro();
        r->BarraNavigazioneRecord()->MoveTo("1");
        PannelloProtocollo *p = r->fraProtocolloCont();
        const QString cafe = QStringLiteral("caf") + QChar(0xFFFD) + QStringLiteral(".txt");
        QCOMPARE(p->Documenti()->NomiElencati(), (QStringList{"a.txt", cafe, "Sub"}));
        s.clear();
        r->BarraNavigazioneRecord()->Delete();
        QCOMPARE(m.c.scalar("SELECT COUNT(*) FROM Protocolli").toInt(), 0);
        QVERIFY2(!rawExists(m.documenti + "/1"), qPrintable(s.texts().join('\n')));
        for (const QString &t : s.texts())
            QVERIFY2(!t.contains(m.documenti + "/1"), qPrintable(t));
        QVERIFY2(m.ultimoLog().endsWith(LeggiStringaLingua("0369") + "Sub, " + cafe + ", a.txt"),
                 qPrintable(m.ultimoLog()));

        s.clear();
        QCOMPARE(m.registra({"nuovo.pdf"}, s), 2);
        QCOMPARE(p->Documenti()->NomiElencati(), QStringList{"nuovo.pdf"});
        QCOMPARE(listFolderRaw(m.documenti).size(), 1);
        QVERIFY2(s.texts().isEmpty(), qPrintable(s.texts().join("\n---\n")));
    }

    void cartellaRimasta_data() {
        QTest::addColumn<QStringList>("propri");
        QTest::newRow("with a document of its own") << QStringList{"nuovo.pdf"};
        QTest::newRow("without documents") << QStringList{};
    }
    // What an earlier entry of the key left in the folder (a file, an empty
    // sub-folder) is moved aside, whole, and said; the new entry lists only
    // its own documents.
    void cartellaRimasta() {
        QFETCH(QStringList, propri);
        Mondo m;
        QVERIFY(m.ok);
        QVERIFY(QDir().mkpath(m.documenti + "/2/Vuota"));
        QVERIFY(scriviGrezzo(QFile::encodeName(m.documenti) + "/2/vecchio\xe8.pdf", "vecchio"));
        dlg::Script s;
        rispondiSi(s);
        QCOMPARE(m.registra(propri, s), 2);
        PannelloProtocollo *p = m.registro()->fraProtocolloCont();
        QCOMPARE(p->Documenti()->NomiElencati(), propri);
        QVERIFY2(s.texts().size() == 1, qPrintable(s.texts().join("\n---\n")));
        QVERIFY2(s.texts().value(0).startsWith(LeggiStringaLingua("DR01").section("[C]", 0, 0)),
                 qPrintable(s.texts().value(0)));
        QStringList spostate;
        for (const RawDirEntry &e : listFolderRaw(m.documenti))
            if (e.name.startsWith("2 "))
                spostate << e.path;
        QCOMPARE(spostate.size(), 1);
        QVERIFY2(s.texts().value(0).contains(spostate.value(0)), qPrintable(s.texts().value(0)));
        QFile f;
        QVERIFY(openRaw(f, decodeFileName(QFile::encodeName(spostate.value(0)) + "/vecchio\xe8.pdf"),
                        QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), QByteArray("vecchio"));
        QVERIFY(rawIsDir(spostate.value(0) + "/Vuota"));
        QCOMPARE(m.c.scalar("SELECT FileAssociato FROM Protocolli WHERE IDProtocollo = 2").toString(),
                 propri.isEmpty() ? QString() : QString("2"));
    }

    // An entry whose documents could not move (another program held them,
    // and the clerk said No to moving them now) is deleted: its log row names
    // the waiting documents, and they go with it.
    void eliminatoInAttesa() {
        Mondo m;
        QVERIFY(m.ok);
        dlg::Script s;
        frmProtocollo *r = m.registro();
        const QString attesa = PendingFolder(DefaultStagingRoot(), m.c.fileName(), 2);
        QVERIFY(QDir().mkpath(QFileInfo(attesa).path()));
        auto blocco = std::make_unique<QLockFile>(attesa + ".lock");
        QVERIFY(blocco->tryLock(0));
        rispondiSi(s);
        QCOMPARE(m.registra({"lettera.pdf", "allegato.pdf"}, s), 2);
        QVERIFY2(s.texts().size() == 1, qPrintable(s.texts().join("\n---\n")));
        QVERIFY2(s.texts().value(0).contains(LeggiStringaLingua("PE32")), qPrintable(s.texts().value(0)));
        QVERIFY(QFileInfo::exists(attesa + "/lettera.pdf"));
        blocco.reset();
        s.clear();
        s.handler = [](const dlg::ShownBox &b, int *a, QString *) {
            *a = (b.buttons & 7) == dlg::YesNo ? dlg::No : dlg::OK;
            return true;
        };
        // Offered with the register on screen, and when the entry is opened
        // again (told by the save a moment ago, it is not asked at once).
        r->fraProtocolloCont()->OffriTuttiIDocumentiInAttesa();
        for (int volta = 0; volta < 2; ++volta) {
            r->BarraNavigazioneRecord()->MoveTo("1");
            r->BarraNavigazioneRecord()->MoveTo("2");
        }
        QCOMPARE(s.texts(), (QStringList{LeggiStringaLingua("PE35"), LeggiStringaLingua("PE33")}));
        rispondiSi(s);
        s.clear();
        r->BarraNavigazioneRecord()->Delete();
        QCOMPARE(m.c.scalar("SELECT COUNT(*) FROM Protocolli WHERE IDProtocollo = 2").toInt(), 0);
        QVERIFY2(m.ultimoLog().endsWith(LeggiStringaLingua("0369") + "lettera.pdf, allegato.pdf"),
                 qPrintable(m.ultimoLog()));
        QVERIFY(!QFileInfo::exists(attesa));
        QVERIFY(!rawExists(m.documenti + "/2"));
    }
};

QTEST_MAIN(TstEntryFolderReuse)
#include "tst_entry_folder_reuse.moc"
