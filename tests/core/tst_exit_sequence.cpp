// The exit sequence without windows: confirmation, pending edits of the
// sections' bars (save, drop, refused save), geometry and backup on exit.

#include "TestWorld.h"
#include "core/shell/SequenzaUscita.h"
#include "core/text/Language.h"
#include "platform/dialogs/Dialogs.h"
#include "platform/settings/Settings.h"

#include <QtTest>

using namespace vlt;

namespace {
// A bar with an edit in progress; its save is refused when told.
struct Barra : BarraInSospeso {
    // chiave is the text key of the question asked for this bar; the tests find it again among the
    // texts shown. The two counters start at 0 and record which way the sequence took.
    Barra(QString k, bool inModifica, bool rifiuta = false)
        : chiave(k), modifica(inModifica), rifiuta(rifiuta) {}
    QString chiave;
    bool modifica;
    bool rifiuta;
    int salvataggi = 0;
    int annullamenti = 0;
    QString ChiaveDomandaUscita() const override { return chiave; }
    bool ModificaInCorso() const override { return modifica; }
    // The call is counted even when refused, so a refused save still shows as one attempt. The
    // edit then stays open, as the caller must not lose it.
    bool Salva() override {
        ++salvataggi;
        if (rifiuta)
            return false;
        modifica = false;
        return true;
    }
    void Annulla() override {
        ++annullamenti;
        modifica = false;
    }
};

// Hands out pointers to bars it does not own; the bars are locals of the test and must outlive the
// call to Esegui.
struct Sezione : SezioneConModificheInSospeso {
    QList<BarraInSospeso *> barre;
    QList<BarraInSospeso *> BarreInSospeso() override { return barre; }
};
} // namespace

class TstExitSequence : public QObject {
    Q_OBJECT
private slots:
    // The program folder is set to an empty one, so a text reads as its key and the tests can
    // compare keys such as 1771 in place of translated words.
    void initTestCase() { ImpostaCartellaProgramma(m_lingua.path()); }
    void pendingEdits_data();
    void pendingEdits();
    void confirmationNoStopsEverything();
    void backupOnExit_data();
    void backupOnExit();
    void missingFolderTextNamesTheFolder();

private:
    QTemporaryDir m_lingua; // no language files: texts show as their keys
};

// Register inserting (1771) and contacts editing (1773), answered in turn;
// "r" refuses the save of that bar.
void TstExitSequence::pendingEdits_data() {
    // The answers leave out the Yes to the first question, 0392, which pendingEdits gives itself.
    // Each list of questions is therefore one longer than its list of answers.
    QTest::addColumn<QList<int>>("risposte");
    QTest::addColumn<bool>("rifiutaPrimo");
    QTest::addColumn<QStringList>("domande");
    QTest::addColumn<int>("esito");
    QTest::addColumn<QList<int>>("salvati");   // saves of bar 1, bar 2
    QTest::addColumn<QList<int>>("annullati"); // drops of bar 1, bar 2
    const int prosegui = int(SequenzaUscita::Esito::Prosegui), fermati = int(SequenzaUscita::Esito::Fermati);
    QTest::newRow("save both") << QList<int>{dialogs::Yes, dialogs::Yes} << false
                               << QStringList{"0392", "1771", "1773"} << prosegui << QList<int>{1, 1}
                               << QList<int>{0, 0};
    QTest::newRow("drop the first, save the second")
        << QList<int>{dialogs::No, dialogs::Yes} << false << QStringList{"0392", "1771", "1773"} << prosegui
        << QList<int>{0, 1} << QList<int>{1, 0};
    QTest::newRow("drop both") << QList<int>{dialogs::No, dialogs::No} << false
                               << QStringList{"0392", "1771", "1773"} << prosegui << QList<int>{0, 0}
                               << QList<int>{1, 1};
    // With the save refused the sequence must stop before asking about the second bar. One answer
    // is enough, and a second question would count as unexpected.
    QTest::newRow("refused save stops, second bar untouched")
        << QList<int>{dialogs::Yes} << true << QStringList{"0392", "1771"} << fermati << QList<int>{1, 0}
        << QList<int>{0, 0};
}

// Runs the exit over three sections: one bar to save or drop, one more after it, and one without
// an edit.
void TstExitSequence::pendingEdits() {
    QFETCH(QList<int>, risposte);
    QFETCH(bool, rifiutaPrimo);
    QFETCH(QStringList, domande);
    QFETCH(int, esito);
    QFETCH(QList<int>, salvati);
    QFETCH(QList<int>, annullati);
    const int prosegui = int(SequenzaUscita::Esito::Prosegui);
    TestWorld w;
    Barra protocollo("1771", true, rifiutaPrimo), inattiva("1775", false), contatto("1773", true);
    Sezione registro, archivi, anagrafica;
    registro.barre = {&protocollo};
    anagrafica.barre = {&contatto};
    archivi.barre = {&inattiva};
    int geometrie = 0;
    SequenzaUscita u;
    // The order of this list is the order of the questions, so 1771 has to come before 1773. The
    // bar without an edit comes last and must be neither asked about, saved nor dropped.
    u.sezioni = [&] { return QList<SezioneConModificheInSospeso *>{&registro, &anagrafica, &archivi}; };
    u.memorizzaGeometria = [&] { ++geometrie; };
    dialogs::Script s;
    // Answers are used in the order they are given, so the confirmation's Yes goes in before the
    // answers of the row.
    s.answer(dialogs::Yes);
    for (int r : risposte)
        s.answer(r);
    QCOMPARE(int(u.Esegui()), esito);
    QCOMPARE(s.texts(), domande);
    QCOMPARE(s.unexpected(), 0);
    QCOMPARE((QList<int>{protocollo.salvataggi, contatto.salvataggi}), salvati);
    QCOMPARE((QList<int>{protocollo.annullamenti, contatto.annullamenti}), annullati);
    QCOMPARE(inattiva.salvataggi + inattiva.annullamenti, 0);
    // The geometry is stored only when the exit goes on past the edits.
    QCOMPARE(geometrie, esito == prosegui ? 1 : 0);
    // After a save or a drop the first bar is no longer being edited; after a refused save it
    // still is.
    QVERIFY(protocollo.modifica == (esito != prosegui));
}

// Answering No at the confirmation must leave the open edit alone and ask nothing more.
void TstExitSequence::confirmationNoStopsEverything() {
    TestWorld w;
    Barra b("1771", true);
    Sezione sz;
    sz.barre = {&b};
    int geometrie = 0;
    SequenzaUscita u;
    u.sezioni = [&] { return QList<SezioneConModificheInSospeso *>{&sz}; };
    u.memorizzaGeometria = [&] { ++geometrie; };
    dialogs::Script s;
    s.answer(dialogs::No);
    QCOMPARE(u.Esegui(), SequenzaUscita::Esito::Fermati);
    QCOMPARE(s.shown().size(), 1);
    QCOMPARE(s.shown()[0].title, QString("Veltrona"));
    QCOMPARE(s.shown()[0].icon, int(dialogs::Question));
    // The counters only go up, so a sum of 0 proves that each of them is 0.
    QCOMPARE(geometrie + b.salvataggi + b.annullamenti, 0);
}

// Only the exact text "True" turns the backup on. When the folder is missing, OK goes on without a
// backup and Cancel gives an outcome of its own, distinct from Fermati. An empty path counts as
// missing.
void TstExitSequence::backupOnExit_data() {
    QTest::addColumn<QString>("attivo");
    QTest::addColumn<QString>("cartella"); // "@" = an existing folder
    QTest::addColumn<int>("risposta");     // to the missing-folder question, 0 = none asked
    QTest::addColumn<int>("esito");
    QTest::addColumn<bool>("backup");
    const int prosegui = int(SequenzaUscita::Esito::Prosegui);
    const int cartella = int(SequenzaUscita::Esito::FermatiSullaCartellaBackup);
    QTest::newRow("off") << ""
                         << "@" << 0 << prosegui << false;
    QTest::newRow("lower-case true is off") << "true"
                                            << "@" << 0 << prosegui << false;
    QTest::newRow("on, folder there") << "True"
                                      << "@" << 0 << prosegui << true;
    QTest::newRow("on, folder missing, OK") << "True"
                                            << "/nowhere/bak" << int(dialogs::OK) << prosegui << false;
    QTest::newRow("on, folder missing, Cancel")
        << "True"
        << "/nowhere/bak" << int(dialogs::Cancel) << cartella << false;
    QTest::newRow("on, no folder set, Cancel") << "True"
                                               << "" << int(dialogs::Cancel) << cartella << false;
}

// No sections are set here, so the confirmation leads straight to the backup step.
void TstExitSequence::backupOnExit() {
    QFETCH(QString, attivo);
    QFETCH(QString, cartella);
    QFETCH(int, risposta);
    QFETCH(int, esito);
    QFETCH(bool, backup);
    TestWorld w;
    // The existing folder is known only once the test world is made, so the data rows carry "@" in
    // its place.
    const QString percorso = cartella == "@" ? w.path() : cartella;
    // An empty value in the row means the setting is not written at all.
    if (!attivo.isEmpty())
        settings::setMachineValue("Settings", "BackupAutomatico", attivo);
    settings::setMachineValue("Settings", "PercorsoBackup", percorso);
    QStringList eseguiti;
    int geometrie = 0;
    SequenzaUscita u;
    u.memorizzaGeometria = [&] { ++geometrie; };
    // Records the folder instead of copying anything, which shows both whether a backup was
    // started and with which path.
    u.eseguiBackup = [&](const QString &c) { eseguiti << c; };
    dialogs::Script s;
    s.answer(dialogs::Yes);
    if (risposta)
        s.answer(risposta);
    QCOMPARE(int(u.Esegui()), esito);
    QCOMPARE(eseguiti, backup ? QStringList{percorso} : QStringList{});
    QCOMPARE(s.unexpected(), 0);
    // One dialog for the confirmation, and a second when the folder is missing.
    QCOMPARE(s.shown().size(), risposta ? 2 : 1);
    if (risposta) {
        // Both texts joined, every [C] replaced by the folder, then the two choices.
        QCOMPARE(s.shown()[1].text, QString("17661768\r\n1769\r\n1770"));
        QCOMPARE(s.shown()[1].buttons, int(dialogs::OKCancel));
    }
    // The geometry is kept before the backup step, also when it stops there.
    QCOMPARE(geometrie, 1);
}

void TstExitSequence::missingFolderTextNamesTheFolder() {
    // Switches to the real language files, since the bare keys used elsewhere contain no [C] to
    // replace.
    ImpostaCartellaProgramma(QStringLiteral(VELTRONA_SOURCE_DIR "/share"));
    const QString t = TestoCartellaBackupMancante("/media/bak");
    // Set back before the checks, because a failing one returns at once and would leave the real
    // texts in place for later tests.
    ImpostaCartellaProgramma(m_lingua.path());
    QVERIFY2(t.contains("\"/media/bak\"") && !t.contains("[C]"), qPrintable(t));
    QCOMPARE(t.count("\r\n"), 2);
    // With the keys as texts, 1766 and 1768 join without a break, and an empty folder changes
    // nothing.
    QCOMPARE(TestoCartellaBackupMancante(""), QString("17661768\r\n1769\r\n1770"));
}

QTEST_MAIN(TstExitSequence)
#include "tst_exit_sequence.moc"
