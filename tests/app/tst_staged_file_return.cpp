// A file added to a record is never lost: copied or moved into an entry with
// its own folder, an entry or a case still without one, or a new entry, it is
// in the record's folder after the save; after a cancel a moved file is back
// where it came from, and nothing stored about it stays (fingerprint, log
// row) unless the record's own folder holds it.

#include "DatabaseDelProgramma.h"
#include "ModaleDiProva.h"
#include "PannelloDiProva.h"
#include "PannelloPraticaDiProva.h"
#include "TestHome.h"
#include "app/common/PannelloDocumenti.h"
#include "app/main-window/frmCopiaSposta.h"
#include "core/files/DocumentiRecord.h"
#include "core/files/FileFingerprint.h"
#include "core/files/RawFileNames.h"
#include "core/files/RecordFolders.h"
#include "core/files/StagedDocuments.h"
#include "core/startup/RunState.h"
#include "core/text/Language.h"
#include "platform/clipboard/ClipboardFiles.h"
#include "platform/dialogs/Dialogs.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QLockFile>
#include <QProcess>
#include <QPushButton>
#include <QScopeGuard>
#include <QTreeWidget>
#include <QtTest>

#include <sys/stat.h>
#include <unistd.h>

namespace dlg = vlt::dialogs;

namespace {

enum class Record { ConCartella, SenzaCartella, Nuovo, PraticaSenzaCartella, PraticaConCartella };

const char *descrizione(Record r) {
    switch (r) {
    case Record::ConCartella:
        return "entry with its folder";
    case Record::SenzaCartella:
        return "entry without a folder";
    case Record::Nuovo:
        return "new entry";
    case Record::PraticaSenzaCartella:
        return "case without a folder";
    case Record::PraticaConCartella:
        return "case with its folder";
    }
    return "";
}

QByteArray leggi(const QString &p) {
    QFile f(p);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The register's entry 1 (with or without its folder) on the entry panel.
struct Registro : PannelloSuConnessione {
    explicit Registro(bool conCartella) {
        ok = ok &&
             c.exec("INSERT INTO Protocolli (IDProtocollo, NumProtocollo, DataProtocollo, EntrataUscita, "
                    "Oggetto, "
                    "MittenteDestinatario, FileAssociato, IDTipoCorrispondenza, IDTipoDocumento) "
                    "SELECT 1, 1, '2024-03-01 00:00:00', 1, 'Prima', 'Rossi', ?, "
                    "MIN(tc.IDTipoCorrispondenza), MIN(td.IDTipoDocumento) FROM TipiCorrispondenza tc, "
                    "TipiDocumento td",
                    {conCartella ? QVariant(QStringLiteral("1")) : QVariant(QMetaType::fromType<QString>())});
        if (conCartella)
            ok = ok && QDir().mkpath(Stato().CartellaDocumenti + "/1");
        monta(5000);
        pannello->Documenti()->ospite().registrazioneImpronta = [] { return true; };
    }
    // Edits the entry and moves fuori/lettera.pdf, holding dati, into it.
    QString spostaInModifica(dlg::Script &script, const QByteArray &dati) {
        ok = ok && c.exec("UPDATE Utenti SET DopoAssociazioneFile = 1 WHERE IDUtente = 1");
        const QString src = w.write("fuori/lettera.pdf", dati);
        bar->Edit();
        script.text(src).answer(dlg::Yes);
        pannello->Documenti()->cmdAggiungi_Click();
        return src;
    }
    int righeLog(const QString &nome) {
        return conta("SELECT COUNT(*) FROM LogOperazioni WHERE Operazione LIKE '%" + nome + "%'");
    }
};

// A stored case (without a folder, or with doc/Dossiers/1) on the case panel.
struct Pratiche : DatabaseDelProgramma {
    QWidget finestra;
    vlt::rekalon::Rekalon8_ML *bar = nullptr;
    PannelloPratica *p = nullptr;
    int preferenza = 0;
    explicit Pratiche(bool conCartella = false) {
        Stato().IDUtenteCorrente = 1;
        Stato().UserIDCorrente = QStringLiteral("admin");
        ok = ok &&
             c.exec("INSERT INTO Pratiche (IDPratica, Titolo, DataApertura, Chiusa, IDUtente, CartellaFile) "
                    "VALUES (1, 'Lavori', '2024-03-01 00:00:00', 0, 1, ?)",
                    {conCartella ? QVariant(QStringLiteral("1")) : QVariant(QMetaType::fromType<QString>())});
        if (conCartella)
            ok = ok && QDir().mkpath(w.file("doc/Dossiers/1"));
        p = PannelloPraticaSuBarra(c, finestra, w.file("doc"), bar);
        ok = ok && p->CollegaBarra();
        p->documenti()->ospite().dopoAssociazioneFile = [this] { return preferenza; };
    }
    ~Pratiche() { Stato().IDUtenteCorrente = 0; }
};

// The lock file at path as a process that no longer runs leaves it.
bool lockAbbandonato(const QString &path) {
    const QString modello = path + QStringLiteral(".modello");
    QLockFile vivo(modello);
    if (!vivo.tryLock(0))
        return false;
    QFile f(modello);
    f.open(QIODevice::ReadOnly);
    QList<QByteArray> righe = f.readAll().split('\n');
    f.close();
    vivo.unlock();
    righe[0] = "4194303"; // above any process id the system gives
    QFile morto(path);
    return morto.open(QIODevice::WriteOnly | QIODevice::Truncate) && morto.write(righe.join('\n')) > 0;
}

// What a program killed in the middle of an edit leaves in the staging root:
// its folder, and the lock of a process that no longer runs.
QString sessioneFinita(const QString &radice, const QString &quale = QStringLiteral("finita")) {
    const QString nome = radice + QStringLiteral("/session-4194303-") + quale;
    QDir().mkpath(nome);
    return lockAbbandonato(nome + QStringLiteral(".lock")) ? nome : QString();
}

// A program killed now: its staged folder and journals are moved to a
// folder whose program is gone (this one still holds its own), the
// journal's paths following it. The folder it went to, "" on failure.
QString lasciatoDaUnaChiusura(const QString &radice, const QString &staged) {
    const QString sessione = sessioneFinita(radice);
    if (sessione.isEmpty())
        return {};
    const QString nome = staged.section(QLatin1Char('/'), -1);
    const QString qui = sessione + QLatin1Char('/') + nome;
    if (!QDir().rename(staged, qui))
        return {};
    if (QFile::exists(staged + ".record") && !QFile::rename(staged + ".record", qui + ".record"))
        return {};
    QByteArray diario = leggi(staged + ".moves");
    diario.replace(QUrl::toPercentEncoding(staged), QUrl::toPercentEncoding(qui));
    QFile f(qui + ".moves");
    if (!f.open(QIODevice::WriteOnly) || f.write(diario) != diario.size() ||
        !QFile::remove(staged + ".moves"))
        return {};
    return sessione;
}

// A file in the desktop's trash under that name.
bool nelCestino(const QString &home, const QString &nome) {
    return QFile::exists(home + QStringLiteral("/.local/share/Trash/files/") + nome);
}

} // namespace

Q_DECLARE_METATYPE(Record)

class TstStagedFileReturn : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { ImpostaCartellaProgramma(QStringLiteral(VELTRONA_SOURCE_DIR "/share")); }

    void aggiunta_data() {
        QTest::addColumn<Record>("record");
        QTest::addColumn<bool>("sposta");
        QTest::addColumn<bool>("salva");
        for (Record r :
             {Record::ConCartella, Record::SenzaCartella, Record::Nuovo, Record::PraticaSenzaCartella})
            for (bool sposta : {false, true})
                for (bool salva : {true, false})
                    QTest::addRow("%s, %s, %s", descrizione(r), sposta ? "move" : "copy",
                                  salva ? "save" : "cancel")
                        << r << sposta << salva;
    }

    void aggiunta() {
        QFETCH(Record, record);
        QFETCH(bool, sposta);
        QFETCH(bool, salva);
        dlg::Script script;
        const QByteArray dati = "lettera firmata";
        if (record == Record::PraticaSenzaCartella) {
            Pratiche f;
            QVERIFY(f.ok);
            f.preferenza = sposta ? 1 : 0;
            const QString src = f.w.write("fuori/lettera.pdf", dati);
            f.bar->Edit();
            script.text(src).answer(dlg::Yes);
            f.p->documenti()->cmdAggiungi_Click();
            QCOMPARE(f.p->documenti()->NumeroVoci(), 1);
            QCOMPARE(QFile::exists(src), !sposta);
            salva ? f.bar->Update() : f.bar->Annulla();
            const QString nelRecord = f.w.file("doc/Dossiers/1/lettera.pdf");
            if (salva) {
                QCOMPARE(leggi(nelRecord), dati);
                QCOMPARE(f.c.scalar("SELECT CartellaFile FROM Pratiche WHERE IDPratica = 1").toString(),
                         QString("1"));
            } else {
                QVERIFY(!QFile::exists(nelRecord));
                QCOMPARE(leggi(src), dati);
            }
            QCOMPARE(script.unexpected(), 0);
            return;
        }

        Registro f(record == Record::ConCartella);
        QVERIFY(f.ok);
        QVERIFY(f.c.exec("UPDATE Utenti SET DopoAssociazioneFile = ? WHERE IDUtente = 1", {sposta ? 1 : 0}));
        const QString src = f.w.write("fuori/lettera.pdf", dati);
        const QString impronta = FingerPrintFile(src);
        if (record == Record::Nuovo)
            f.nuovo("Con allegato", ContattoDiProva({}, "Verdi"));
        else
            f.bar->Edit();
        script.text(src).answer(dlg::Yes);
        f.pannello->Documenti()->cmdAggiungi_Click();
        QCOMPARE(f.pannello->Documenti()->NumeroVoci(), 1);
        QCOMPARE(QFile::exists(src), !sposta);
        salva ? f.bar->Update() : f.bar->Annulla();
        QVERIFY(!f.pannello->InModifica());
        const int id = record == Record::Nuovo ? 2 : 1;
        const QString nelRecord = Stato().CartellaDocumenti + QStringLiteral("/%1/lettera.pdf").arg(id);
        // Edited in place, the entry's own folder keeps what it was given.
        const bool resta = salva || record == Record::ConCartella;
        QCOMPARE(leggi(nelRecord), resta ? dati : QByteArray());
        if (!resta)
            QCOMPARE(leggi(src), dati); // back where it came from, or never gone
        const QString memorizzata =
            f.c.scalar("SELECT ImprontaSHA1 FROM Protocolli WHERE IDProtocollo = ?", {id}).toString();
        QCOMPARE(memorizzata, resta ? impronta : QString());
        // A new entry's files are logged by its save, not as they are added.
        if (record != Record::Nuovo)
            QCOMPARE(f.righeLog("lettera.pdf"), resta ? 1 : 0);
        QCOMPARE(script.unexpected(), 0);
    }

    // Moved in, cancelled, and the place it came from is taken meanwhile: the
    // file stays staged, is named in a box, and is offered at the next edit.
    void nonPuoTornare() {
        dlg::Script script;
        Registro f(false);
        QVERIFY(f.ok);
        const QString src = f.spostaInModifica(script, "originale");
        QVERIFY(f.ok);
        f.w.write("fuori/lettera.pdf", "un altro file");
        script.clear();
        script.answer(dlg::OK);
        f.bar->Annulla();
        QCOMPARE(script.shown().size(), 1);
        QVERIFY(script.texts().value(0).startsWith(LeggiStringaLingua("FX01")));
        QVERIFY(script.texts().value(0).contains("lettera.pdf"));
        QCOMPARE(leggi(src), QByteArray("un altro file"));
        f.bar->Edit();
        QCOMPARE(f.pannello->Documenti()->NomiElencati(), QStringList{"lettera.pdf"});
        f.bar->Update();
        QCOMPARE(leggi(Stato().CartellaDocumenti + "/1/lettera.pdf"), QByteArray("originale"));
        QCOMPARE(script.unexpected(), 0);
    }

    // A program killed after a file was moved into a record it then never
    // saved nor cancelled: at the next start each file goes back where it
    // came from (beside its place under a free name when that is taken; to
    // the trash when it has no place to go), one box says where each went,
    // and neither the record nor a new entry of that key lists it.
    void dopoUnaChiusuraImprovvisa_data() {
        QTest::addColumn<QString>("staged"); // inside the killed program's folder
        QTest::addColumn<QByteArray>("nome");
        QTest::addColumn<QString>("provenienza"); // "" when made in the folder
        QTest::addColumn<bool>("postoOccupato");
        QTest::addColumn<QByteArray>("arrivo"); // in the world; "" for the trash
        QTest::newRow("entry, its place free")
            << "1" << QByteArray("lettera.pdf") << "fuori" << false << QByteArray("fuori/lettera.pdf");
        QTest::newRow("entry, its place taken")
            << "1" << QByteArray("lettera.pdf") << "fuori" << true << QByteArray("fuori/lettera(1).pdf");
        QTest::newRow("name not UTF-8")
            << "1" << QByteArray("caf\xe9.txt") << "fuori" << false << QByteArray("fuori/caf\xe9.txt");
        QTest::newRow("its folder gone")
            << "1" << QByteArray("lettera.pdf") << "sparita" << false << QByteArray();
        QTest::newRow("made from a template")
            << "2" << QByteArray("Modulo.txt") << "" << false << QByteArray();
        QTest::newRow("case") << "Dossiers/7" << QByteArray("lettera.pdf") << "fuori" << false
                              << QByteArray("fuori/lettera.pdf");
        // "(1)" after 255 bytes would be too long a name: a shorter free one.
        QTest::newRow("255 bytes, its place taken")
            << "1" << QByteArray(251, 'x') + ".txt"
            << "fuori" << true << "fuori/" + QByteArray(248, 'x') + "(1).txt";
    }
    void dopoUnaChiusuraImprovvisa() {
        QFETCH(QString, staged);
        QFETCH(QByteArray, nome);
        QFETCH(QString, provenienza);
        QFETCH(bool, postoOccupato);
        QFETCH(QByteArray, arrivo);
        dlg::Script script;
        Registro f(false);
        QVERIFY(f.ok);
        TestHome home(f.w.path());
        const QString sessione = sessioneFinita(f.pannello->RadicePreparazione());
        QVERIFY(!sessione.isEmpty());
        const QString cartella = sessione + QLatin1Char('/') + staged;
        QVERIFY(QDir().mkpath(cartella));
        const QString qui = cartella + QLatin1Char('/') + decodeFileName(nome);
        QFile file;
        QVERIFY(openRaw(file, qui, QIODevice::WriteOnly));
        file.write("firmato");
        file.close();
        QVERIFY(QDir().mkpath(f.w.file("fuori")));
        const QString sorgente = provenienza.isEmpty()
                                     ? QString()
                                     : f.w.file(provenienza) + QLatin1Char('/') + decodeFileName(nome);
        RicordaSpostamento(cartella, sorgente, qui);
        const QString postoSuo = f.w.file("fuori/") + decodeFileName(nome);
        if (postoOccupato)
            QCOMPARE(f.w.write("fuori/" + QString::fromUtf8(nome), "un altro file"), postoSuo);

        script.answer(dlg::OK);
        f.pannello->OffriTuttiIDocumentiInAttesa();
        QCOMPARE(script.shown().size(), 1);
        const QString testo = script.texts().value(0);
        QVERIFY(testo.startsWith(LeggiStringaLingua("FY02")));
        QVERIFY(testo.contains(shownFileName(decodeFileName(nome))));
        if (arrivo.isEmpty()) {
            QVERIFY(testo.contains(LeggiStringaLingua("FY03")));
            QVERIFY(nelCestino(home.path(), decodeFileName(nome)));
        } else {
            QFile tornato;
            QVERIFY(openRaw(tornato, f.w.file(decodeFileName(arrivo)), QIODevice::ReadOnly));
            QCOMPARE(tornato.readAll(), QByteArray("firmato"));
        }
        if (postoOccupato)
            QCOMPARE(leggi(postoSuo), QByteArray("un altro file"));
        QVERIFY(!QFileInfo::exists(sessione)); // nothing of it left
        // Neither the record's next edit nor the next new entry lists it.
        f.bar->Edit();
        QCOMPARE(f.pannello->Documenti()->NomiElencati(), QStringList());
        f.bar->Annulla();
        f.nuovo("Dopo", ContattoDiProva({}, "Verdi"));
        QCOMPARE(f.pannello->Documenti()->NomiElencati(), QStringList());
        f.bar->Annulla();
        // Offered once: the next start has nothing to say.
        f.pannello->OffriTuttiIDocumentiInAttesa();
        QCOMPARE(script.shown().size(), 1);
        QCOMPARE(script.unexpected(), 0);
        if (!arrivo.isEmpty())
            QVERIFY(removeForGood(f.w.file(decodeFileName(arrivo))));
    }

    // Killed after a file was moved into a stored entry that has no folder:
    // the fingerprint and the log row written at once are taken back with
    // the file at the next start, as its cancel would have.
    void scrittoDalProgrammaFinito() {
        dlg::Script script;
        Registro f(false);
        QVERIFY(f.ok);
        const QString src = f.spostaInModifica(script, "firmato");
        QVERIFY(f.ok);
        QVERIFY(!f.c.scalar("SELECT ImprontaSHA1 FROM Protocolli WHERE IDProtocollo = 1").isNull());
        QCOMPARE(f.righeLog("lettera.pdf"), 1);
        // The program dies here.
        QVERIFY(QFile::exists(Stato().CartellaLavoroProtocollo + ".record"));
        QVERIFY(!lasciatoDaUnaChiusura(f.pannello->RadicePreparazione(), Stato().CartellaLavoroProtocollo)
                     .isEmpty());

        script.answer(dlg::OK);
        f.pannello->OffriTuttiIDocumentiInAttesa();
        QCOMPARE(script.texts().size(), 3); // the file dialog, the move's question, this
        QVERIFY(script.texts().value(2).startsWith(LeggiStringaLingua("FY02")));
        QCOMPARE(leggi(src), QByteArray("firmato"));
        QVERIFY(f.c.scalar("SELECT ImprontaSHA1 FROM Protocolli WHERE IDProtocollo = 1").isNull());
        QCOMPARE(f.righeLog("lettera.pdf"), 0);
        QCOMPARE(script.unexpected(), 0);
    }

    // A new entry cancelled after a document was made from a template and a
    // moved file's place was taken meanwhile: nothing stays for the next new
    // entry of the same key, one box says where both went (a name too long
    // for "(1)" beside it takes a shorter free one).
    void nuovoAnnullatoNonLasciaNulla_data() {
        QTest::addColumn<QString>("nome");
        QTest::addColumn<QString>("libero");
        QTest::newRow("short name") << "lettera.pdf"
                                    << "lettera(1).pdf";
        QTest::newRow("255 bytes") << QString(251, 'x') + ".txt" << QString(248, 'x') + "(1).txt";
    }
    void nuovoAnnullatoNonLasciaNulla() {
        QFETCH(QString, nome);
        QFETCH(QString, libero);
        dlg::Script script;
        Registro f(false);
        QVERIFY(f.ok);
        TestHome home(f.w.path());
        QVERIFY(f.c.exec("UPDATE Utenti SET DopoAssociazioneFile = 1 WHERE IDUtente = 1"));
        const QString modello = f.w.write("modelli/Modulo.txt", "Gentile cliente");
        f.pannello->Documenti()->ospite().modello = [modello] { return modello; };
        const QString src = f.w.write("fuori/" + nome, "originale");
        f.nuovo("Con modello", ContattoDiProva({}, "Verdi"));
        QVERIFY(!NuovoDocumentoDaModello(*f.pannello->Documenti()).isEmpty());
        script.text(src).answer(dlg::Yes);
        f.pannello->Documenti()->cmdAggiungi_Click();
        QCOMPARE(f.pannello->Documenti()->NomiElencati().size(), 2);
        f.w.write("fuori/" + nome, "un altro file");
        script.clear();
        script.answer(dlg::OK);
        f.bar->Annulla();
        QCOMPARE(script.shown().size(), 1);
        const QString testo = script.texts().value(0);
        QVERIFY(testo.startsWith(LeggiStringaLingua("FY01")));
        QVERIFY(testo.contains("Modulo.txt \u2192 " + LeggiStringaLingua("FY03")));
        QVERIFY(testo.contains(nome + " \u2192 " + f.w.file("fuori/" + libero)));
        QCOMPARE(leggi(f.w.file("fuori/" + libero)), QByteArray("originale"));
        QCOMPARE(leggi(src), QByteArray("un altro file"));
        QVERIFY(nelCestino(home.path(), "Modulo.txt"));
        f.nuovo("Senza modello", ContattoDiProva({}, "Verdi"));
        QCOMPARE(f.pannello->Documenti()->NomiElencati(), QStringList());
        f.bar->Annulla();
        QCOMPARE(script.unexpected(), 0);
    }

    // The clerk cuts two different files of one name from two folders and
    // pastes them at once, into a record with or without its folder: the
    // second never replaces the first (which may be its only copy), it takes
    // a free name beside it. A file of that name the record's own folder
    // held ("Sì" to replace it) is set aside, and comes back beside the new
    // one at the cancel or at the next start after a kill, or goes to the
    // trash at the save. Whatever happens, each source's bytes are
    // somewhere named.
    void stessoNomeDaDueCartelle_data() {
        QTest::addColumn<Record>("record");
        QTest::addColumn<bool>("giaPresente"); // the record's folder holds a doppio.txt of its own
        QTest::addColumn<QString>("fine");     // "cancel", "killed" or "save"
        for (Record r :
             {Record::SenzaCartella, Record::Nuovo, Record::ConCartella, Record::PraticaConCartella})
            for (const char *fine : {"cancel", "killed"})
                QTest::addRow("%s, %s", descrizione(r), fine) << r << false << QString(fine);
        for (Record r : {Record::ConCartella, Record::PraticaConCartella})
            for (const char *fine : {"cancel", "killed", "save"})
                QTest::addRow("%s holding one, %s", descrizione(r), fine) << r << true << QString(fine);
    }
    void stessoNomeDaDueCartelle() {
        QFETCH(Record, record);
        QFETCH(bool, giaPresente);
        QFETCH(QString, fine);
        dlg::Script script;
        const bool pratica = record == Record::PraticaConCartella;
        std::unique_ptr<Registro> r;
        std::unique_ptr<Pratiche> pr;
        if (pratica)
            pr = std::make_unique<Pratiche>(true);
        else
            r = std::make_unique<Registro>(record == Record::ConCartella);
        DatabaseDelProgramma &f = pratica ? static_cast<DatabaseDelProgramma &>(*pr) : *r;
        QVERIFY(f.ok);
        TestHome home(f.w.path());
        PannelloDocumenti *doc = pratica ? pr->p->documenti() : r->pannello->Documenti();
        vlt::rekalon::Rekalon8_ML *bar = pratica ? pr->bar : r->bar;
        const QString cartellaRecord =
            pratica ? f.w.file("doc/Dossiers/1") : Stato().CartellaDocumenti + QStringLiteral("/1");
        const bool conCartella = record == Record::ConCartella || pratica;
        if (conCartella) {
            f.w.write(cartellaRecord.mid(f.w.path().size() + 1) + "/esistente.txt", "di prima");
            if (giaPresente)
                f.w.write(cartellaRecord.mid(f.w.path().size() + 1) + "/doppio.txt", "di D");
        }
        const QString a = f.w.write("A/doppio.txt", "di A");
        const QString b = f.w.write("B/doppio.txt", "di B");
        if (record == Record::Nuovo)
            r->nuovo("Doppio", ContattoDiProva({}, "Verdi"));
        else
            bar->Edit();
        const QString qui = doc->CartellaRadice();
        QCOMPARE(qui == cartellaRecord, conCartella);
        QVERIFY(vlt::clipboard::ClipboardCopyFiles({a, b}, true));
        script.answer(dlg::Yes);
        IncollaFile(*doc);
        // Asked only about the file the record held before the paste.
        QCOMPARE(script.shown().size(), giaPresente ? 1 : 0);
        if (giaPresente)
            QVERIFY(script.texts().value(0).endsWith(LeggiStringaLingua("FY05"))); // a move, not a copy
        QVERIFY(!QFile::exists(a) && !QFile::exists(b));
        QCOMPARE(leggi(qui + "/doppio.txt"), QByteArray("di A"));
        QCOMPARE(leggi(qui + "/doppio(1).txt"), QByteArray("di B"));
        const QString accantonati = doc->CartellaAccantonati();
        QCOMPARE(accantonati.isEmpty(), !conCartella);
        script.clear();
        QString testo; // the one box after the paste, if any
        if (fine == "killed") {
            // Left by the program killed: the staged folder, or what was set aside.
            const QString cartella = conCartella ? accantonati : qui;
            const bool lasciato = !conCartella || giaPresente;
            const QString radice = r ? r->pannello->RadicePreparazione() : f.w.file("staging-dopo");
            if (lasciato)
                QVERIFY(!lasciatoDaUnaChiusura(radice, cartella).isEmpty());
            script.answer(dlg::OK);
            if (r) {
                r->pannello->OffriTuttiIDocumentiInAttesa();
            } else {
                const QList<FileRimesso> rimessi = RimettiSpostamentiDiProgrammiFiniti(radice);
                if (!rimessi.isEmpty())
                    MostraFileRimessi(LeggiStringaLingua("FY02"), rimessi);
            }
            if (!conCartella)
                QCOMPARE(script.shown().size(), 1);
            testo = script.texts().value(0);
        } else if (fine == "save") {
            bar->Update();
        } else {
            script.answer(dlg::OK);
            bar->Annulla();
            testo = script.texts().value(0);
        }
        if (!conCartella) {
            // Back, each in its own folder.
            QCOMPARE(leggi(a), QByteArray("di A"));
            QCOMPARE(leggi(b), QByteArray("di B"));
            if (fine == "killed") {
                QVERIFY(testo.startsWith(LeggiStringaLingua("FY02")));
                QVERIFY(testo.contains("doppio.txt \u2192 " + a));
                QVERIFY(testo.contains("doppio(1).txt \u2192 " + b));
            } else {
                QCOMPARE(script.shown().size(), 0); // all back in its own place: nothing to say
            }
        } else {
            // Edited in place: both stay, under their two names.
            QCOMPARE(leggi(qui + "/doppio.txt"), QByteArray("di A"));
            QCOMPARE(leggi(qui + "/doppio(1).txt"), QByteArray("di B"));
            QCOMPARE(leggi(qui + "/esistente.txt"), QByteArray("di prima"));
            if (!giaPresente) {
                QCOMPARE(script.shown().size(), 0);
            } else if (fine == "save") {
                QCOMPARE(script.shown().size(), 0);
                QVERIFY(nelCestino(home.path(), "doppio.txt"));
                QCOMPARE(leggi(home.path() + "/.local/share/Trash/files/doppio.txt"), QByteArray("di D"));
            } else {
                // The replaced one beside the one that took its place, named.
                QCOMPARE(script.shown().size(), 1);
                QVERIFY(testo.startsWith(LeggiStringaLingua(fine == "killed" ? "FY02" : "FY07")));
                QVERIFY2(testo.contains("doppio.txt \u2192 " + qui + "/doppio(2).txt"), qPrintable(testo));
                QCOMPARE(leggi(qui + "/doppio(2).txt"), QByteArray("di D"));
            }
            if (giaPresente && fine != "killed")
                QVERIFY(!rawExists(accantonati)); // nothing of it left
        }
        QCOMPARE(script.unexpected(), 0);
    }

    // A moved-in file the clerk deletes, then another of its name copied in:
    // the cancel hands the first file's folder nothing that is not its own.
    void eliminatoNonTorna() {
        dlg::Script script;
        Registro f(false);
        QVERIFY(f.ok);
        const QString src = f.spostaInModifica(script, "di A");
        QVERIFY(f.ok && !QFile::exists(src));
        f.pannello->Documenti()->lista()->topLevelItem(0)->setSelected(true);
        script.clear();
        script.answer(dlg::Yes);
        f.pannello->Documenti()->cmdElimina_Click();
        QCOMPARE(f.pannello->Documenti()->NumeroVoci(), 0);
        QVERIFY(f.c.exec("UPDATE Utenti SET DopoAssociazioneFile = 0 WHERE IDUtente = 1"));
        const QString altro = f.w.write("altro/lettera.pdf", "di C");
        script.text(altro).answer(dlg::Yes);
        f.pannello->Documenti()->cmdAggiungi_Click();
        QCOMPARE(f.pannello->Documenti()->NomiElencati(), QStringList{"lettera.pdf"});
        f.bar->Annulla();
        QVERIFY(!QFile::exists(src));
        QCOMPARE(leggi(altro), QByteArray("di C"));
        QCOMPARE(script.shown().size(), 3); // the delete's question, the file dialog, the copy's question
        QCOMPARE(script.unexpected(), 0);
    }

    // A trash that cannot take a file: a new entry's document made from a
    // template stays beside the entry's staging folder, the box names where
    // (never "in the trash"), the next new entry of the key lists nothing,
    // nothing is written in the working folder, and the next start tries the
    // trash again.
    void cestinoInutilizzabile_data() {
        QTest::addColumn<QString>("occupato"); // a plain file in this folder's place
        QTest::addColumn<bool>("chiusura");    // killed instead of "Annulla"
        for (bool chiusura : {false, true}) {
            const char *come = chiusura ? "killed" : "cancelled";
            QTest::addRow("trash folder, %s", come) << ".local/share/Trash" << chiusura;
            QTest::addRow("info folder, %s", come) << ".local/share/Trash/info" << chiusura;
        }
    }
    void cestinoInutilizzabile() {
        QFETCH(QString, occupato);
        QFETCH(bool, chiusura);
        dlg::Script script;
        Registro f(false);
        QVERIFY(f.ok);
        TestHome home(f.w.path());
        QVERIFY(QDir().mkpath(QFileInfo(home.path() + '/' + occupato).path()));
        const QString tappo = f.w.write("home/" + occupato, "not a folder");
        const QString modello = f.w.write("modelli/Modulo.txt", "Gentile cliente");
        f.pannello->Documenti()->ospite().modello = [modello] { return modello; };
        f.nuovo("Con modello", ContattoDiProva({}, "Verdi"));
        const QString staged = Stato().CartellaLavoroProtocollo;
        QVERIFY(!NuovoDocumentoDaModello(*f.pannello->Documenti()).isEmpty());
        const QString lavoro = QDir::currentPath();
        QVERIFY(QDir::setCurrent(f.w.file("modelli")));
        script.answer(dlg::OK);
        QString accanto;
        if (chiusura) {
            const QString sessione = lasciatoDaUnaChiusura(f.pannello->RadicePreparazione(), staged);
            QVERIFY(!sessione.isEmpty());
            accanto = sessione + '/' + staged.section('/', -1) + ".rimasti";
            f.pannello->OffriTuttiIDocumentiInAttesa();
        } else {
            accanto = staged + ".rimasti";
            f.bar->Annulla();
        }
        QDir::setCurrent(lavoro);
        QCOMPARE(script.shown().size(), 1);
        const QString testo = script.texts().value(0);
        QVERIFY(testo.startsWith(LeggiStringaLingua(chiusura ? "FY02" : "FY01")));
        QVERIFY(!testo.contains(LeggiStringaLingua("FY03")));
        QVERIFY(testo.contains("Modulo.txt \u2192 " +
                               LeggiStringaLingua("FY04").replace("[C]", shownFileName(accanto))));
        QCOMPARE(leggi(accanto + "/Modulo.txt"), QByteArray("Gentile cliente"));
        QCOMPARE(QDir(f.w.file("modelli")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
                 QStringList{"Modulo.txt"});
        if (chiusura)
            f.bar->Annulla(); // the entry of the program killed ends here too
        f.nuovo("Dopo", ContattoDiProva({}, "Verdi"));
        QCOMPARE(f.pannello->Documenti()->NomiElencati(), QStringList());
        f.bar->Annulla();
        // With the trash usable again, the next start puts it there.
        if (chiusura) {
            QVERIFY(QFile::remove(tappo));
            script.clear();
            script.answer(dlg::OK);
            f.pannello->OffriTuttiIDocumentiInAttesa();
            QCOMPARE(script.shown().size(), 1);
            QVERIFY(script.texts().value(0).contains("Modulo.txt \u2192 " + LeggiStringaLingua("FY03")));
            QVERIFY(nelCestino(home.path(), "Modulo.txt"));
        }
        QCOMPARE(script.unexpected(), 0);
    }

    // A new entry cancelled on a disk where the journal beside its staged
    // folder cannot be written, the trash taking nothing either: the moved
    // file stays staged and its line in the entry's journal, the box says it
    // is offered again because a journal holds it, and the next start puts
    // it back once its folder is there again.
    void diarioNonScrivibile_data() {
        QTest::addColumn<bool>("discoPieno"); // a small disk of its own, filled (needs root)
        QTest::newRow("journal's new copy blocked") << false;
        QTest::newRow("full disk") << true;
    }
    void diarioNonScrivibile() {
        QFETCH(bool, discoPieno);
        dlg::Script script;
        Registro f(false);
        QVERIFY(f.ok);
        TestHome home(f.w.path());
        const QString disco = f.w.file("disco");
        QVERIFY(QDir().mkpath(disco));
        if (discoPieno) {
            if (::geteuid() != 0 ||
                QProcess::execute("mount", {"-t", "tmpfs", "-o", "size=256k,mode=0700", "tmpfs", disco}) != 0)
                QSKIP("a small disk of its own needs root");
        }
        const auto smonta = qScopeGuard([&] {
            if (discoPieno)
                QProcess::execute("umount", {"-l", disco});
        });
        if (discoPieno)
            f.pannello->ImpostaRadicePreparazione(disco + "/staging");
        QVERIFY(QDir().mkpath(home.path() + "/.local/share"));
        f.w.write("home/.local/share/Trash", "not a folder");
        QVERIFY(f.c.exec("UPDATE Utenti SET DopoAssociazioneFile = 1 WHERE IDUtente = 1"));
        const QString src = f.w.write("fuori/pieno.txt", "pieno");
        f.nuovo("Pieno", ContattoDiProva({}, "Verdi"));
        const QString staged = Stato().CartellaLavoroProtocollo;
        script.text(src).answer(dlg::Yes);
        f.pannello->Documenti()->cmdAggiungi_Click();
        QVERIFY(!QFile::exists(src));
        QVERIFY(QDir(f.w.file("fuori")).removeRecursively());
        const QString riempito = disco + "/riempito";
        if (discoPieno) {
            QVERIFY(staged.startsWith(disco + "/"));
            QFile pieno(riempito);
            QVERIFY(pieno.open(QIODevice::WriteOnly));
            const QByteArray blocco(4096, 'x');
            while (pieno.write(blocco) == blocco.size() && pieno.flush()) {
            }
        } else {
            // The journal of what stays beside the folder cannot be written
            // (as on a full disk: its new copy is never made).
            QVERIFY(QDir().mkpath(staged + ".rimasti.moves.new/x"));
        }
        script.clear();
        script.answer(dlg::OK);
        f.bar->Annulla();
        QCOMPARE(script.shown().size(), 1);
        const QString testo = script.texts().value(0);
        QVERIFY(testo.startsWith(LeggiStringaLingua("FY01")));
        QVERIFY2(testo.contains("pieno.txt \u2192 " + LeggiStringaLingua("FY04").replace("[C]", staged)),
                 qPrintable(testo));
        QCOMPARE(leggi(staged + "/pieno.txt"), QByteArray("pieno"));
        QVERIFY(leggi(staged + ".moves").contains("pieno.txt"));
        QVERIFY(!QFile::exists(staged + ".rimasti/pieno.txt"));
        // The next start, the disk freed and the folder made again.
        QVERIFY(discoPieno ? QFile::remove(riempito)
                           : QDir(staged + ".rimasti.moves.new").removeRecursively());
        QVERIFY(QDir().mkpath(f.w.file("fuori")));
        QVERIFY(!lasciatoDaUnaChiusura(f.pannello->RadicePreparazione(), staged).isEmpty());
        script.clear();
        script.answer(dlg::OK);
        f.pannello->OffriTuttiIDocumentiInAttesa();
        QCOMPARE(script.shown().size(), 1);
        QVERIFY(script.texts().value(0).startsWith(LeggiStringaLingua("FY02")));
        QVERIFY(script.texts().value(0).contains("pieno.txt \u2192 " + src));
        QCOMPARE(leggi(src), QByteArray("pieno"));
        QCOMPARE(script.unexpected(), 0);
    }

    // A new entry given copies (pasted, or a dropped message) and cancelled:
    // the copies go at once, names that are not UTF-8 too; what a program
    // that ended left without a journal goes at the next start, and a folder
    // with a journal is first put right.
    void copieAnnullateNonRestano_data() {
        QTest::addColumn<bool>("messaggio");
        QTest::newRow("pasted copies") << false;
        QTest::newRow("dropped message") << true;
    }
    void copieAnnullateNonRestano() {
        QFETCH(bool, messaggio);
        dlg::Script script;
        Registro f(false);
        QVERIFY(f.ok);
        const QString a = f.w.write("fuori/lettera.txt", "di A");
        const QString b = decodeFileName(encodeFileName(f.w.file("fuori")) + "/caf\xe9.txt");
        QFile fb;
        QVERIFY(openRaw(fb, b, QIODevice::WriteOnly));
        fb.write("di B");
        fb.close();
        f.nuovo("Copie", ContattoDiProva({}, "Verdi"));
        const QString staged = Stato().CartellaLavoroProtocollo;
        if (messaggio) {
            f.pannello->Documenti()->RiceviTrascinati({},
                                                      {QByteArray("Subject: richiesta\r\n\r\ntesto\r\n")});
        } else {
            QVERIFY(vlt::clipboard::ClipboardCopyFiles({a, b}, false));
            IncollaFile(*f.pannello->Documenti());
        }
        QVERIFY(!f.pannello->Documenti()->NomiElencati().isEmpty());
        script.clear();
        f.bar->Annulla();
        QVERIFY(!rawExists(staged));
        QCOMPARE(leggi(a), QByteArray("di A"));
        QVERIFY(rawExists(b));

        // Left by programs that ended: copies alone, and a folder whose
        // journal names a file moved in.
        const QString radice = f.w.file("radice");
        const QString copie = sessioneFinita(radice, "copie");
        const QString diario = sessioneFinita(radice, "diario");
        QVERIFY(!copie.isEmpty() && !diario.isEmpty());
        QVERIFY(QDir().mkpath(copie + "/3/sotto"));
        QFile c;
        QVERIFY(
            openRaw(c, decodeFileName(encodeFileName(copie) + "/3/sotto/d\xe9.pdf"), QIODevice::WriteOnly));
        c.write("copia");
        c.close();
        QVERIFY(QDir().mkpath(diario + "/4"));
        const QString spostato = f.w.write("radice/session-4194303-diario/4/spostato.txt", "spostato");
        QVERIFY(RicordaSpostamento(diario + "/4", f.w.file("fuori/spostato.txt"), spostato));
        // The start makes its own folder and removes what holds no journal.
        const QString propria = StagingFolder(radice);
        QVERIFY(!propria.isEmpty());
        QVERIFY(!rawExists(copie));
        QVERIFY(rawExists(spostato));
        // Once the register is on screen the journal is put right.
        const QList<FileRimesso> rimessi = RimettiSpostamentiDiProgrammiFiniti(radice);
        QCOMPARE(rimessi.size(), 1);
        QCOMPARE(leggi(f.w.file("fuori/spostato.txt")), QByteArray("spostato"));
        QVERIFY(!rawExists(diario));
        QCOMPARE(QDir(radice).entryList(QDir::Dirs | QDir::NoDotAndDotDot),
                 QStringList{propria.section('/', -1)});
    }

    // A new entry cancelled with files of every kind of name in its staging
    // folder (a dropped message named in Latin-1 bytes among them): the next
    // new entry of the key starts empty.
    void annullatoConNomiNonUtf8() {
        dlg::Script script;
        Registro f(false);
        QVERIFY(f.ok);
        f.nuovo("Con messaggio", ContattoDiProva({}, "Verdi"));
        const QByteArray staged = encodeFileName(Stato().CartellaLavoroProtocollo);
        for (const QByteArray &nome : {QByteArray("nota.txt"), QByteArray("richiesta-caf\xe9.eml"),
                                       QByteArray("sotto-\xe8"), QByteArray("sotto-\xe8/d\xe9.pdf")}) {
            if (nome.startsWith("sotto-") && !nome.contains('/')) {
                QVERIFY(::mkdir((staged + '/' + nome).constData(), 0700) == 0);
                continue;
            }
            QFile file;
            QVERIFY(openRaw(file, decodeFileName(staged + '/' + nome), QIODevice::WriteOnly));
            file.write("Subject: richiesta\r\n\r\nx");
        }
        f.pannello->Documenti()->AggiornaElenco();
        QCOMPARE(f.pannello->Documenti()->NomiElencati().size(), 3);
        f.bar->Annulla();
        f.nuovo("Dopo", ContattoDiProva({}, "Verdi"));
        QCOMPARE(Stato().CartellaLavoroProtocollo, decodeFileName(staged));
        QCOMPARE(f.pannello->Documenti()->NomiElencati(), QStringList());
        QVERIFY(listFolderRaw(decodeFileName(staged)).isEmpty());
        f.bar->Annulla();
        QCOMPARE(script.unexpected(), 0);
    }

    // Documents that stayed pending because the save could not move aside
    // an earlier entry's folder (DR02): the next delivery moves it aside,
    // says where (DR01), and every file arrives, names that are not UTF-8
    // included.
    void consegnaDopoCartellaRimasta() {
        dlg::Script script;
        Registro f(false);
        QVERIFY(f.ok);
        const QByteArray attesa =
            encodeFileName(PendingFolder(f.pannello->RadicePreparazione(), f.conn.fileName(), 1));
        QVERIFY(QDir().mkpath(decodeFileName(attesa)));
        QFile doc;
        QVERIFY(openRaw(doc, decodeFileName(attesa + "/caf\xe9.txt"), QIODevice::WriteOnly));
        doc.write("caffe");
        doc.close();
        f.w.write("documenti/1/vecchio.txt", "di un altro protocollo");
        script.answer(dlg::Yes).answer(dlg::OK);
        f.pannello->OffriTuttiIDocumentiInAttesa();
        QCOMPARE(script.shown().size(), 2);
        QVERIFY(
            script.texts().value(1).startsWith(LeggiStringaLingua("DR01").section(QLatin1Char('['), 0, 0)));
        QFile arrivato;
        QVERIFY(openRaw(arrivato, Stato().CartellaDocumenti + "/1/caf" + QChar(0xDCE9) + ".txt",
                        QIODevice::ReadOnly));
        QCOMPARE(arrivato.readAll(), QByteArray("caffe"));
        QVERIFY(!QFile::exists(Stato().CartellaDocumenti + "/1/vecchio.txt"));
        QVERIFY(!rawExists(decodeFileName(attesa)));
        QCOMPARE(f.c.scalar("SELECT FileAssociato FROM Protocolli WHERE IDProtocollo = 1").toString(),
                 QString("1"));
        QCOMPARE(script.unexpected(), 0);
        QVERIFY(removeForGood(Stato().CartellaDocumenti + "/1"));
    }

    // "Ask each time" shows the copy-or-move window: Sposta moves, Annulla
    // adds nothing, and the window opens on Copia under the product's name.
    void chiediOgniVolta_data() {
        QTest::addColumn<QString>("pulsante");
        QTest::newRow("copy") << "cmdCopia";
        QTest::newRow("move") << "cmdSposta";
        QTest::newRow("cancel") << "cmdAnnulla";
    }
    void chiediOgniVolta() {
        QFETCH(QString, pulsante);
        dlg::Script script;
        Registro f(true);
        QVERIFY(f.ok);
        QVERIFY(f.c.exec("UPDATE Utenti SET DopoAssociazioneFile = 2 WHERE IDUtente = 1"));
        const QString src = f.w.write("fuori/lettera.pdf", "x");
        f.bar->Edit();
        script.text(src);
        int mostrate = 0;
        QString titolo;
        bool suCopia = false;
        ModaleDiProva m([&](QDialog &d) {
            auto &q = dynamic_cast<frmCopiaSposta &>(d);
            ++mostrate;
            q.show();
            titolo = q.windowTitle();
            suCopia = q.focusWidget() == q.cmdCopia;
            QPushButton *b = pulsante == "cmdCopia"    ? q.cmdCopia
                             : pulsante == "cmdSposta" ? q.cmdSposta
                                                       : q.cmdAnnulla;
            b->click();
            return 0;
        });
        f.pannello->Documenti()->cmdAggiungi_Click();
        QCOMPARE(mostrate, 1);
        QCOMPARE(titolo, kTitoloProgramma);
        QVERIFY(suCopia);
        QCOMPARE(QFile::exists(Stato().CartellaDocumenti + "/1/lettera.pdf"), pulsante != "cmdAnnulla");
        QCOMPARE(QFile::exists(src), pulsante != "cmdSposta");
        QCOMPARE(script.shown().size(), 1); // the file dialog only
        QCOMPARE(script.unexpected(), 0);
        f.bar->Annulla();
    }
};

QTEST_MAIN(TstStagedFileReturn)
#include "tst_staged_file_return.moc"
