// Two clerks on one record: the window works on a connection of its own, and
// "another program" changes the stored row meanwhile through the test's
// connection. A save writes only what its clerk changed and keeps what the
// other stored; the same field changed by both stops it with one message,
// nothing written and the typed values kept; a record deleted meanwhile is
// left; a key naming a row deleted meanwhile is refused by name.

#include "DatabaseDelProgramma.h"
#include "PannelloDiProva.h"
#include "PannelloPraticaDiProva.h"
#include "TestDatabase.h"
#include "app/archives/frmArchiviDiBase.h"
#include "app/archives/frmComuni.h"
#include "app/archives/frmGestioneSettori.h"
#include "app/archives/frmTitolario.h"
#include "app/common/TitolarioAlbero.h"
#include "app/contacts/dialogs/frmGruppiContatti.h"
#include "app/contacts/frmAnagrafica.h"
#include "app/notifications/frmDettagliNotifica.h"
#include "app/options/PannelloOpzioniUtente.h"
#include "app/options/frmOpzioni.h"
#include "controls/record-bar/Rekalon8_ML.h"
#include "core/archives/ArchiviDiBase.h"
#include "core/archives/TitolarioLivelli.h"
#include "core/cases/Pratiche.h"
#include "core/contacts/ConsegnaContatto.h"
#include "core/database/DataAccess.h"
#include "core/notifications/ImpostazioniUtente.h"
#include "core/startup/RunState.h"
#include "core/text/Language.h"
#include "platform/dialogs/Dialogs.h"

#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QtTest>

namespace dlg = vlt::dialogs;
using vlt::rekalon::Inserimento;
using vlt::rekalon::Modifica;

namespace {

// The entry window over an entry with a subject, a note and a sector, and
// a case and a state another program may link it to.
struct Registro : PannelloSuConnessione {
    // The base class sets ok first, and the && chain adds to it: one failed statement skips the
    // rest and leaves ok false. A test therefore has to check f.ok before it relies on entry 1.
    Registro() {
        // The rows the entry refers to go in before it: sector 2 and contact K1. The entry takes
        // its two type keys from MIN over the stored types. An aggregate without GROUP BY gives
        // exactly one row, so exactly one entry is inserted however many types there are.
        ok = ok && c.exec("INSERT INTO Settori (IDSettore, Settore) VALUES (2, 'Ragioneria')") &&
             c.exec("INSERT INTO Pratiche (IDPratica, Titolo) VALUES (5, 'Lavori')") &&
             c.exec("INSERT INTO Contatti (IDContatto, RagioneSociale) VALUES ('K1', 'Rossi'), ('K2', "
                    "'Verdi')") &&
             c.exec("INSERT INTO Protocolli (IDProtocollo, NumProtocollo, DataProtocollo, EntrataUscita, "
                    "Oggetto, IDSettore, Note, IDContatto, MittenteDestinatario, IDTipoCorrispondenza, "
                    "IDTipoDocumento) SELECT 1, 1, '2024-03-01 00:00:00', 1, 'Prima', 2, 'Urgente', 'K1', "
                    "'Rossi', MIN(tc.IDTipoCorrispondenza), MIN(td.IDTipoDocumento) FROM TipiCorrispondenza "
                    "tc, TipiDocumento td");
        monta(5000);
        // The window already shows entry 1 when the constructor returns, so a test can open an
        // edit without moving first.
        bar->MoveTo("1");
    }
    // Reads through the test's connection, so it tells what is stored and not what the window
    // shows. The column name becomes part of the SQL text, since a name cannot be bound as a
    // parameter; pass only a real column of Protocolli.
    QVariant campo(const char *colonna) {
        return c.scalar(QStringLiteral("SELECT %1 FROM Protocolli WHERE IDProtocollo = 1").arg(colonna));
    }
    // The highest IDLog comes first, so this is the operation logged last. Read it right after the
    // save under test, before anything else can add a line.
    QString log() { return c.scalar("SELECT Operazione FROM LogOperazioni ORDER BY IDLog DESC").toString(); }
};

// The administrator's program on a connection of its own ("finestre"), and
// another program's statements on u.c.
struct DueProgrammi {
    // Members are destroyed in reverse order: the windows' connection goes first, then the
    // database it was opened on, and the script last. A window a test declares after this object
    // is gone before any of them.
    dlg::Script script;
    DatabaseDelProgramma u;
    vlt::db::Connection finestre;
    bool ok = false;
    // The current user is set to 1 and the rights of that same user are read into the shared
    // state, so windows opened later work as user 1. If a step fails, ok is false and finestre may
    // not be open; each test checks ok first.
    DueProgrammi() {
        Stato().IDUtenteCorrente = 1;
        ok = u.ok && archivi::LeggiPermessi(u.c, 1, Stato().PermessiUtente, nullptr) &&
             ApriDatabaseDiProva(finestre, IndirizzoDatabaseDiProva(u.c), 5000);
    }
    // The state is global to the process, so it is put back to its defaults for the next test. A
    // destructor does this even when a failed check returns early from the test.
    ~DueProgrammi() { Stato() = StatoProgramma(); }
};

// One record through a bar: another program changes one column while this
// clerk edits another (both kept), then the column this clerk changes (one
// box with the stored value, nothing written, the edit still open).
struct DueModifiche {
    // The key given to the bar's MoveTo, as text even where the column is a number.
    QString chiave;
    QString altra, stessa; // the other program's statements
    // Both type into the window and do not save. What scriviAncora types must go into the column
    // that stessa changes, and must differ from the value stessa stores, or there is no conflict
    // to refuse.
    std::function<void()> scrivi, scriviAncora;
    // Gives the stored columns as one text, read afresh at each call. It has to include the
    // columns of both clerks, or a lost change would go unseen.
    std::function<QString()> memorizzato;
    // The first is what memorizzato must give after the first save, the second is the text the
    // refusal must contain. For the municipality these are "40121 RA" and "FE".
    QString dopoLaPrima, valoreDellAltro;
};

// Declared ahead because provaDueModifiche calls it before its definition.
QStringList avvisi(const dlg::Script &s);

// The options dialog on the screen, the SMTP route chosen.
bool apriOpzioniSMTP(frmOpzioni &f) {
    // Focus events reach the boxes only in an active window, and the options tests depend on them.
    // If the window does not become active in time the function returns false and the caller's
    // QVERIFY stops the test.
    f.show();
    f.activateWindow();
    if (!QTest::qWaitForWindowActive(&f))
        return false;
    // The port box being enabled afterwards is the proof that the click chose the route. Without
    // it the texts typed later would go into disabled boxes.
    f.pannello->optInvioEmail[1]->click();
    return f.txtPorta->isEnabled();
}

// A failed check in here returns from this function only, not from the test, so a caller that goes
// on has to look at QTest::currentTestFailed(). The script is cleared at the start but not at the
// end: the caller can still read the refusal box.
void provaDueModifiche(vlt::rekalon::Rekalon8_ML *bar, vlt::db::Connection &c, dlg::Script &script,
                       const DueModifiche &d) {
    script.clear();
    bar->MoveTo(d.chiave);
    // The edit is opened before the other program's statement runs. In the reverse order the
    // window could simply load the new value and there would be no meeting of two changes.
    bar->Edit();
    QVERIFY2(c.exec(d.altra), qPrintable(d.altra + ": " + c.lastError()));
    d.scrivi();
    bar->Update();
    QVERIFY2(avvisi(script).isEmpty(), qPrintable(avvisi(script).join(" | ")));
    QCOMPARE(d.memorizzato(), d.dopoLaPrima);
    bar->Edit();
    QVERIFY(c.exec(d.stessa));
    // Read after the other program's statement, so it already holds that program's value. For the
    // municipality it is "40121 FE"; "MO" is then typed, and the same "40121 FE" after the save
    // proves that nothing was written.
    const QString prima = d.memorizzato();
    d.scriviAncora();
    bar->Update();
    // The count is checked before at(0) is read, which must not be called on an empty list. The
    // first save showed no box, so this one belongs to the second save.
    QCOMPARE(avvisi(script).size(), 1);
    QVERIFY2(avvisi(script).at(0).contains(d.valoreDellAltro), qPrintable(avvisi(script).at(0)));
    QCOMPARE(d.memorizzato(), prima);
    QCOMPARE(bar->State(), int(Modifica));
    // The refused save left the edit open; it is closed here so that the caller gets the bar back
    // outside an edit.
    bar->Annulla();
}

// One text for each box shown, in the order shown. A box without text gives its title, so the size
// of the list is the number of boxes, and an empty list means the clerk was told nothing.
QStringList avvisi(const dlg::Script &s) {
    QStringList out;
    for (const dlg::ShownBox &b : s.shown())
        out << (b.text.isEmpty() ? b.title : b.text);
    return out;
}

} // namespace

// Qt Test runs the private slots in the order they are declared and feeds a slot from the rows of
// the slot with the same name plus _data. Each test opens a database object of its own, so the
// rows one test stores are not counted on by another.
class TstTwoClerks : public QObject {
    Q_OBJECT
private slots:
    // Runs once, before the first test and before any _data slot. The tests type and expect dates
    // with the day first, so 02/05/2024 is the second of May.
    void initTestCase() {
        QLocale::setDefault(QLocale(QLocale::Italian, QLocale::Italy));
        ImpostaCartellaProgramma(QStringLiteral(VELTRONA_SOURCE_DIR "/share"));
    }

    void protocollo_data() {
        QTest::addColumn<QString>("altro");   // what the other program stores meanwhile
        QTest::addColumn<QString>("casella"); // the box this clerk changes: note or oggetto
        QTest::addColumn<QString>("esito");   // saved, conflict or gone
        QTest::addColumn<QString>("colonna"); // the other's column, kept when saved
        QTest::addColumn<QString>("valore");
        QTest::newRow("subject meanwhile, notes here")
            << "UPDATE Protocolli SET Oggetto = 'Da B' WHERE IDProtocollo = 1"
            << "note"
            << "saved"
            << "Oggetto"
            << "Da B";
        // Case 5 is the one Registro stores. The expected value is text because the test compares
        // columns of different types through toString.
        QTest::newRow("case linked meanwhile") << "UPDATE Protocolli SET IDPratica = 5 WHERE IDProtocollo = 1"
                                               << "note"
                                               << "saved"
                                               << "IDPratica"
                                               << "5";
        // The highest state key is known only once the database is open, after this row is built.
        // The word "max" marks that, and the test replaces it with the key it reads.
        QTest::newRow("delivery state meanwhile") << "UPDATE Protocolli SET IDStatoProtocollo = (SELECT "
                                                     "MAX(IDStatoProtocollo) FROM StatoProtocollo) "
                                                     "WHERE IDProtocollo = 1"
                                                  << "note"
                                                  << "saved"
                                                  << "IDStatoProtocollo"
                                                  << "max";
        // An empty expected value means NULL here: the test turns a null column into an empty
        // string before comparing.
        QTest::newRow("sector meanwhile") << "UPDATE Protocolli SET IDSettore = NULL WHERE IDProtocollo = 1"
                                          << "note"
                                          << "saved"
                                          << "IDSettore"
                                          << "";
        QTest::newRow("same subject meanwhile")
            << "UPDATE Protocolli SET Oggetto = 'Da B' WHERE IDProtocollo = 1"
            << "oggetto"
            << "conflict"
            << "Oggetto"
            << "Da B";
        // Both programs store the same new subject. The stored value has changed since the edit
        // began but is already what this clerk typed, so a save without any box is expected.
        QTest::newRow("same subject, same value")
            << "UPDATE Protocolli SET Oggetto = 'Da A' WHERE IDProtocollo = 1"
            << "oggetto"
            << "saved"
            << "Oggetto"
            << "Da A";
        QTest::newRow("deleted meanwhile") << "DELETE FROM Protocolli WHERE IDProtocollo = 1"
                                           << "note"
                                           << "gone"
                                           << ""
                                           << "";
    }
    // The register entry through its window and the register's one save routine.
    void protocollo() {
        QFETCH(QString, altro);
        QFETCH(QString, casella);
        QFETCH(QString, esito);
        QFETCH(QString, colonna);
        QFETCH(QString, valore);
        // The script is made before the window and destroyed after it, so it is in place for any
        // box shown during the window's whole life.
        dlg::Script script;
        Registro f;
        QVERIFY(f.ok);
        // Confirms that the window has loaded the entry before the other program touches it. The
        // tests on kept and lost values mean something only from this starting point.
        QCOMPARE(f.casella(PannelloProtocollo::CasellaOggetto), QString("Prima"));
        f.bar->Edit();
        QCOMPARE(f.bar->State(), int(Modifica));
        // The change lands between the opening of the edit and the save, the moment all these rows
        // are about.
        QVERIFY(f.c.exec(altro));
        const auto box =
            casella == "note" ? PannelloProtocollo::CasellaNote : PannelloProtocollo::CasellaOggetto;
        f.pannello->impostaCasella(box, "Da A");
        // Nothing adds a state between the statement and this read, so it gives the same key the
        // UPDATE stored.
        if (valore == "max")
            valore = f.c.scalar("SELECT MAX(IDStatoProtocollo) FROM StatoProtocollo").toString();
        f.bar->Update();
        const QStringList shown = avvisi(script);
        if (esito == "saved") {
            QVERIFY2(shown.isEmpty(), qPrintable(shown.join(" | ")));
            QCOMPARE(f.campo(casella == "note" ? "Note" : "Oggetto").toString(), QString("Da A"));
            // Inside this block the name altro hides the SQL statement fetched above and holds the
            // other program's column as now stored.
            const QVariant altro = f.campo(qPrintable(colonna));
            QCOMPARE(altro.isNull() ? QString() : altro.toString(), valore);
            QVERIFY(f.bar->State() != Modifica);
            // The log names this clerk's change only.
            QVERIFY2(!f.log().contains("Lavori") && !f.log().contains("Ragioneria"), qPrintable(f.log()));
        } else if (esito == "conflict") {
            // One refusal is one box, whatever the number of fields. Its text begins with the
            // conflict message and carries the value now stored, so the clerk sees what he would
            // overwrite.
            QCOMPARE(shown.size(), 1);
            QVERIFY2(shown.at(0).startsWith(LeggiStringaLingua("CZ01")) && shown.at(0).contains("Da B"),
                     qPrintable(shown.at(0)));
            QCOMPARE(f.campo("Oggetto").toString(), QString("Da B"));
            // The note was touched by nobody, so it must still be the one Registro stored.
            QCOMPARE(f.campo("Note").toString(), QString("Urgente"));
            QCOMPARE(f.bar->State(), int(Modifica));
            // The box still holds what the clerk typed, although the record holds "Da B": a
            // refused save must not cost him his text.
            QCOMPARE(f.casella(PannelloProtocollo::CasellaOggetto), QString("Da A"));
            // Saved again, the clerk's value is his choice over the stored one.
            f.pannello->impostaCasella(PannelloProtocollo::CasellaOggetto, "Da B");
            script.clear();
            f.bar->Annulla();
            QCOMPARE(f.casella(PannelloProtocollo::CasellaOggetto), QString("Da B"));
        } else {
            // Comparing the whole list checks the number of boxes and the text in one step.
            QCOMPARE(shown, QStringList{LeggiStringaLingua("TS04")});
            QVERIFY(f.bar->State() != Modifica);
            // The save must not bring the deleted entry back by inserting it again.
            QCOMPARE(f.conta("SELECT COUNT(*) FROM Protocolli"), 0);
            // The edit is over and its record is gone, so the typed subject may no longer stand in
            // the window as if it were stored.
            QVERIFY(f.casella(PannelloProtocollo::CasellaOggetto) != QString("Da A"));
        }
    }

    void chiaveScomparsa_data() {
        QTest::addColumn<bool>("nuovo");
        QTest::addColumn<bool>("ripresa"); // another program then makes a contact
        QTest::newRow("new entry") << true << false;
        QTest::newRow("changed entry") << false << false;
        QTest::newRow("new entry, then a new contact") << true << true;
        QTest::newRow("changed entry, then a new contact") << false << true;
    }
    // The contact a clerk picked is deleted by another program before he
    // saves: one message naming the field, nothing stored, also when the
    // other program made a new contact meanwhile (its key is never the
    // deleted one's).
    void chiaveScomparsa() {
        QFETCH(bool, nuovo);
        QFETCH(bool, ripresa);
        dlg::Script script;
        Registro f;
        QVERIFY(f.ok);
        // The key the program would give the next contact, so that without
        // a record of deleted keys the new contact would take it again.
        const QString scelto =
            ripresa ? GeneraID(f.c, "Contatti", "IDContatto", "C", 1, 8) : QStringLiteral("K2");
        // K2 is already among the contacts Registro stores, but the generated key has no row yet.
        // It needs one, so that there is something to pick and then delete.
        if (ripresa)
            QVERIFY(f.c.exec("INSERT INTO Contatti (IDContatto, RagioneSociale) VALUES (?, 'Bianchi')",
                             {scelto}));
        // Both ways end with the same state: an unsaved entry whose contact is the chosen key. A
        // new entry goes through the window's insertion, a changed one replaces K1 on entry 1.
        if (nuovo) {
            f.nuovo("Nuova", ContattoDiProva(scelto, "Verdi"));
            f.pannello->impostaCasella(PannelloProtocollo::CasellaDataProtocollo, "02/05/2024");
        } else {
            f.bar->Edit();
            f.pannello->ImpostaContattoPrincipale(ContattoDiProva(scelto, "Verdi"));
        }
        // Deleted after the pick and before the save, so the window holds a key that no longer
        // names a row.
        QVERIFY(f.c.exec("DELETE FROM Contatti WHERE IDContatto = ?", {scelto}));
        if (ripresa) {
            // If this gave the deleted key again, the row for 'Neri' would make the key valid and
            // the save would quietly link the entry to the wrong contact.
            const QString altro = GeneraID(f.c, "Contatti", "IDContatto", "C", 1, 8);
            QVERIFY(!altro.isEmpty());
            QVERIFY(
                f.c.exec("INSERT INTO Contatti (IDContatto, RagioneSociale) VALUES (?, 'Neri')", {altro}));
        }
        f.bar->Update();
        const QStringList shown = avvisi(script);
        QCOMPARE(shown.size(), 1);
        // The message has the placeholder [F] where the field's name goes. Taking the part after
        // it lets this check pass whichever field is named; the name is checked on its own below.
        QVERIFY2(shown.at(0).contains(LeggiStringaLingua("CZ04").section("[F]", 1)), qPrintable(shown.at(0)));
        // Told as every refused save (nothing stored), then named as the
        // clerk reads the box he picked it in.
        const QString motivo = shown.at(0).section(QLatin1Char('\n'), 1);
        QVERIFY2(shown.at(0).startsWith(LeggiStringaLingua("AG43") + QLatin1Char('\n')),
                 qPrintable(shown.at(0)));
        // The caption may be either of the two, so both are accepted. What matters is that the
        // reason begins with a caption and not with a column name.
        QVERIFY2(motivo.startsWith("Mittente:") || motivo.startsWith("Destinatario:"),
                 qPrintable(shown.at(0)));
        // The one entry is the one Registro stored: a refused new entry leaves no row, not even a
        // partial one.
        QCOMPARE(f.conta("SELECT COUNT(*) FROM Protocolli"), 1);
        QCOMPARE(f.campo("IDContatto").toString(), QString("K1"));
        // The bar stays in the state the edit began in, so the clerk can pick another contact and
        // save again.
        QCOMPARE(f.bar->State(), int(nuovo ? Inserimento : Modifica));
    }

    // The last column holds the column names, then "|", then their values. For the entry row this
    // builds INSERT INTO Protocolli (IDProtocollo, NumProtocollo, DataProtocollo, EntrataUscita)
    // VALUES (?, 1, '2024-03-01 00:00:00', 1), with the key bound to the question mark.
    void chiaviNonRiusate_data() {
        QTest::addColumn<QString>("tabella");
        QTest::addColumn<QString>("colonna");
        QTest::addColumn<QString>("altre"); // the other columns and values of a new row
        QTest::newRow("contact") << "Contatti"
                                 << "IDContatto"
                                 << "RagioneSociale|'Rossi'";
        QTest::newRow("entry") << "Protocolli"
                               << "IDProtocollo"
                               << "NumProtocollo, DataProtocollo, EntrataUscita|1, '2024-03-01 00:00:00', 1";
        QTest::newRow("case") << "Pratiche"
                              << "IDPratica"
                              << "Titolo|'Lavori'";
        QTest::newRow("document type") << "TipiDocumento"
                                       << "IDTipoDocumento"
                                       << "Descrizione|'Lettera'";
        QTest::newRow("correspondence type") << "TipiCorrispondenza"
                                             << "IDTipoCorrispondenza"
                                             << "Descrizione|'Corriere'";
        QTest::newRow("sector") << "Settori"
                                << "IDSettore"
                                << "Settore|'Tributi'";
        QTest::newRow("user") << "Utenti"
                              << "IDUtente"
                              << "UserID|'mario'";
        QTest::newRow("municipality") << "Paesi"
                                      << "IDPaese"
                                      << "Paese|'Borgo'";
        QTest::newRow("contact list") << "GruppiContatti"
                                      << "IDGruppo"
                                      << "Gruppo|'Fornitori'";
        QTest::newRow("title") << "Titoli"
                               << "IDTitolo"
                               << "Titolo, Descrizione|1, 'Affari'";
        QTest::newRow("class") << "Classi"
                               << "IDClasse"
                               << "Classe, Descrizione|1, 'Atti'";
        QTest::newRow("subclass") << "SottoClassi"
                                  << "IDSottoClasse"
                                  << "SottoClasse, Descrizione|1, 'Copie'";
        QTest::newRow("entry notification") << "DettaglioProtocolliUtenti"
                                            << "IDDettaglio"
                                            << "IDUtente, Letto|1, 0";
        QTest::newRow("case notification") << "DettaglioPraticheUtenti"
                                           << "IDDettaglio"
                                           << "IDUtente, Letto|1, 0";
    }
    // A deleted row's key is never handed out again, by any of the routines
    // that make new keys, whoever deleted it.
    void chiaviNonRiusate() {
        QFETCH(QString, tabella);
        QFETCH(QString, colonna);
        QFETCH(QString, altre);
        DatabaseDelProgramma u;
        QVERIFY(u.ok);
        // Contacts and cases have key routines of their own; the other tables share
        // archivi::NuovaChiave. The return type is written out because the branches give different
        // types, which a lambda cannot deduce.
        auto nuova = [&]() -> QVariant {
            if (tabella == "Contatti")
                return GeneraID(u.c, tabella, colonna, "C", 1, 8);
            if (tabella == "Pratiche")
                return ProssimoNumeroPratica(u.c);
            return archivi::NuovaChiave(u.c, tabella, colonna);
        };
        const QVariant prima = nuova();
        QVERIFY(prima.isValid() && !prima.toString().isEmpty());
        const QString inserisci = QStringLiteral("INSERT INTO %1 (%2, %3) VALUES (?, %4)")
                                      .arg(tabella, colonna, altre.section('|', 0, 0), altre.section('|', 1));
        // The key has to be stored once and then deleted. A key merely asked for and never used
        // would prove nothing about deleted rows.
        QVERIFY2(u.c.exec(inserisci, {prima}), qPrintable(u.c.lastError()));
        QVERIFY(u.c.exec(QStringLiteral("DELETE FROM %1 WHERE %2 = ?").arg(tabella, colonna), {prima}));
        // A key made only from the highest stored one would come back here. With rows up to 4, key
        // 5 is handed out, stored and deleted, and 4 + 1 gives 5 again.
        const QVariant dopo = nuova();
        QVERIFY(!dopo.toString().isEmpty());
        QVERIFY2(dopo.toString() != prima.toString(), qPrintable(dopo.toString()));
        // No row was added since dopo was read, so both routines must arrive at the same number.
        // If they differed, entries could take keys by two rules.
        if (tabella == "Protocolli") {
            // The entry's own save takes its key the same way.
            QCOMPARE(GeneraIDNumerico(u.c, tabella, colonna, QString(), 1, 18), dopo.toLongLong());
        }
    }

    // Two programs start a new row of an archive at once: both are stored,
    // each under a key of its own, which its window then shows.
    void nuoviInsieme() {
        DueProgrammi p;
        QVERIFY(p.ok);
        // Questions are answered with Yes and other boxes with OK, so that the saves go through
        // without a person. The texts are still recorded and are checked in the loop.
        p.script.handler = [](const dlg::ShownBox &box, int *a, QString *) {
            *a = box.icon == dlg::Question ? dlg::Yes : dlg::OK;
            return true;
        };
        // Two windows need two connections: one window works on p.finestre and the other on this
        // one, while p.u.c only reads the result.
        vlt::db::Connection altra;
        QVERIFY(ApriDatabaseDiProva(altra, IndirizzoDatabaseDiProva(p.u.c), 5000));
        using Bar = vlt::rekalon::Rekalon8_ML;
        // The window is owned by w; the bar and the two boxes are plain pointers into it and are
        // valid only as long as w is. Because of the unique_ptr the struct can be moved but not
        // copied.
        struct Finestra {
            std::unique_ptr<QWidget> w;
            Bar *barra;
            QLineEdit *chiave, *nome;
        };
        // Ties an archive's table to its window: the columns that hold the key and the name, and a
        // function that opens a fresh window on a given connection.
        struct Caso {
            const char *tabella, *colonnaChiave, *colonnaNome;
            std::function<Finestra(vlt::db::Connection &)> apri;
        };
        const QList<Caso> casi{
            {"TipiDocumento", "IDTipoDocumento", "Descrizione",
             [](vlt::db::Connection &c) {
                 auto *w = new frmArchiviDiBase(c);
                 // The window is never shown in this test, so its activation routine is called by
                 // hand before the bar is used.
                 w->Form_Activate();
                 return Finestra{std::unique_ptr<QWidget>(w), w->BarraNavigazioneDocumenti,
                                 w->txtIDTipoDocumento, w->txtDescrizioneDocumento};
             }},
            {"Settori", "IDSettore", "Settore",
             [](vlt::db::Connection &c) {
                 auto *w = new frmGestioneSettori(c);
                 w->Form_Activate();
                 return Finestra{std::unique_ptr<QWidget>(w), w->BarraNavigazioneSettori, w->txtIDSettore,
                                 w->txtSettore};
             }},
            {"Paesi", "IDPaese", "Paese",
             [](vlt::db::Connection &c) {
                 auto *w = new frmComuni(c);
                 return Finestra{std::unique_ptr<QWidget>(w), w->BarraNavigazioneComuni,
                                 w->txtCasellaInserimento[0], w->txtCasellaInserimento[1]};
             }},
            {"GruppiContatti", "IDGruppo", "Gruppo",
             [](vlt::db::Connection &c) {
                 auto *w = new frmGruppiContatti(c);
                 return Finestra{std::unique_ptr<QWidget>(w), w->bnrGruppiContatti, w->txtIDGruppo,
                                 w->txtGruppo};
             }},
        };
        for (const Caso &caso : casi) {
            p.script.clear();
            // Both windows are open before either writes, and below both rows are started before
            // either is saved. If a key were fixed when a row is started, both windows could hold
            // the same one and the second save would clash with the first.
            Finestra a = caso.apri(p.finestre), b = caso.apri(altra);
            a.barra->Addnew();
            b.barra->Addnew();
            a.nome->setText("Di A");
            b.nome->setText("Di B");
            a.barra->Update();
            b.barra->Update();
            // The bars' questions alone.
            QCOMPARE(avvisi(p.script), QStringList(2, LeggiStringaLingua("AG08")));
            // The stored row is found by the name typed, which differs between the windows, and
            // its key is compared with the key box. This catches both a lost row and a window
            // still showing a key it did not get.
            for (const Finestra *f : {&a, &b}) {
                const QString chiave =
                    p.u.c
                        .scalar(QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ?")
                                    .arg(caso.colonnaChiave, caso.tabella, caso.colonnaNome),
                                {f->nome->text()})
                        .toString();
                // The loop has no test rows of its own to name a failure, so the table is given as
                // the message.
                QVERIFY2(!chiave.isEmpty(), caso.tabella);
                QCOMPARE(f->chiave->text(), chiave);
            }
        }
    }

    void pratica_data() {
        QTest::addColumn<QString>("altro");
        QTest::addColumn<QString>("titolo"); // typed here, or empty
        QTest::addColumn<bool>("salvata");
        // COALESCE is needed because in SQL joining text to NULL gives NULL. From 'Inizio' the
        // statement makes 'InizioNota di B', and the title is changed in the same step.
        QTest::newRow("note and title meanwhile")
            << "UPDATE Pratiche SET Descrizione = COALESCE(Descrizione, '') || 'Nota di B', Titolo = 'Di B' "
               "WHERE IDPratica = 3"
            << "" << true;
        QTest::newRow("closed meanwhile") << "UPDATE Pratiche SET Chiusa = 1, DataChiusura = '2024-05-02 "
                                             "00:00:00' WHERE IDPratica = 3"
                                          << "" << true;
        // The title is changed on both sides, so the save is refused. The new note typed in the
        // same edit must then stay unwritten too.
        QTest::newRow("same title meanwhile") << "UPDATE Pratiche SET Titolo = 'Di B' WHERE IDPratica = 3"
                                              << "Di A" << false;
    }
    // The case file: a note added here goes after the notes stored meanwhile.
    void pratica() {
        QFETCH(QString, altro);
        QFETCH(QString, titolo);
        QFETCH(bool, salvata);
        dlg::Script script;
        DatabaseDelProgramma u;
        QVERIFY(u.ok);
        Stato().IDUtenteCorrente = 1;
        Stato().UserIDCorrente = QStringLiteral("admin");
        vlt::db::Connection finestre;
        QVERIFY(ApriDatabaseDiProva(finestre, IndirizzoDatabaseDiProva(u.c), 5000));
        QVERIFY(u.c.exec("INSERT INTO Pratiche (IDPratica, Titolo, Descrizione, Chiusa) VALUES (3, 'Lavori', "
                         "'Inizio', 0)"));
        QWidget finestra;
        // Starts null and is filled in by PannelloPraticaSuBarra, which takes the pointer by
        // reference. It can be used only after that call.
        vlt::rekalon::Rekalon8_ML *bar = nullptr;
        PannelloPratica *p = PannelloPraticaSuBarra(finestre, finestra, u.w.file("doc"), bar);
        // The panel is linked to the bar before the bar moves, so that moving to case 3 shows it
        // in the panel.
        QVERIFY(p->CollegaBarra());
        bar->MoveTo("3");
        bar->Edit();
        QVERIFY(u.c.exec(altro));
        finestra.findChild<QPlainTextEdit *>("txtNuovaNotaTrattativa")->setPlainText("Nota di A");
        // The title is typed only in the row that gives one. In the other rows the box stays as
        // loaded, with 'Lavori', and a save that wrote it back would destroy the other program's
        // 'Di B'.
        if (!titolo.isEmpty())
            p->casella(PannelloPratica::CasellaTitolo)->setText(titolo);
        bar->Update();
        const QStringList shown = avvisi(script);
        const QString memo = u.c.scalar("SELECT Descrizione FROM Pratiche WHERE IDPratica = 3").toString();
        if (salvata) {
            QVERIFY2(shown.isEmpty(), qPrintable(shown.join(" | ")));
            // The memo is checked by its start, its parts and their order, not as one exact text,
            // so anything the program writes around a note does not matter here.
            QVERIFY2(memo.startsWith("Inizio") && memo.contains("Nota di A"), qPrintable(memo));
            if (altro.contains("Nota di B")) {
                // The note stored meanwhile has to come first. A save that added its note to the
                // memo as loaded would have dropped 'Nota di B' altogether.
                QVERIFY2(memo.indexOf("Nota di B") < memo.indexOf("Nota di A"), qPrintable(memo));
                QCOMPARE(u.c.scalar("SELECT Titolo FROM Pratiche WHERE IDPratica = 3").toString(),
                         QString("Di B"));
            } else {
                QCOMPARE(u.c.scalar("SELECT Chiusa FROM Pratiche WHERE IDPratica = 3").toInt(), 1);
                QVERIFY(!u.c.scalar("SELECT DataChiusura FROM Pratiche WHERE IDPratica = 3").isNull());
            }
        } else {
            QCOMPARE(shown.size(), 1);
            QVERIFY2(shown.at(0).contains("Di B"), qPrintable(shown.at(0)));
            // The note does not conflict with anything, yet it is not stored: one refused field
            // holds back the whole save.
            QCOMPARE(memo, QString("Inizio"));
            QCOMPARE(bar->State(), int(Modifica));
        }
        Stato() = StatoProgramma();
    }

    // The contacts' card through the record bar's engine, and a sector's
    // member ticks: only what this clerk changed is written.
    void anagraficaESettore() {
        DueProgrammi p;
        QVERIFY(p.ok);
        dlg::Script &script = p.script;
        DatabaseDelProgramma &u = p.u;
        vlt::db::Connection &finestre = p.finestre;
        QVERIFY(u.c.exec("INSERT INTO Contatti (IDContatto, IDStatoGiuridico, RagioneSociale, Indirizzo, "
                         "Telefono, IDCountry) VALUES ('C0000001', 3, 'Acme', 'Via Vecchia 1', '051 1', 1)"));
        {
            // The block ends the card's life before the sector part begins, so only one window at
            // a time works on the connection.
            frmAnagrafica f(finestre);
            f.frmActivate();
            f.BarraNavigazioneAnagrafica->MoveTo("C0000001");
            f.BarraNavigazioneAnagrafica->Edit();
            QVERIFY(u.c.exec("UPDATE Contatti SET Indirizzo = 'Via Nuova 2' WHERE IDContatto = 'C0000001'"));
            f.ImpostaTesto(frmAnagrafica::CasellaTelefono, "051 2");
            f.BarraNavigazioneAnagrafica->Update();
            QVERIFY2(avvisi(script).isEmpty(), qPrintable(avvisi(script).join(" | ")));
            // The query needs no WHERE because C0000001 is the only contact this test stores. The
            // address is the other program's and the phone this clerk's, so both changes survived
            // one save.
            QCOMPARE(u.c.scalar("SELECT Indirizzo || ' / ' || Telefono FROM Contatti").toString(),
                     QString("Via Nuova 2 / 051 2"));
            // The same field: refused with the stored value, nothing written.
            f.BarraNavigazioneAnagrafica->Edit();
            QVERIFY(u.c.exec("UPDATE Contatti SET Telefono = '051 3' WHERE IDContatto = 'C0000001'"));
            f.ImpostaTesto(frmAnagrafica::CasellaTelefono, "051 4");
            // The address is typed as well, though only the phone collides. The record must still
            // read "Via Nuova 2", so the refusal of one field keeps the other from being written.
            f.ImpostaTesto(frmAnagrafica::CasellaIndirizzo, "Via Terza 3");
            f.BarraNavigazioneAnagrafica->Update();
            QCOMPARE(avvisi(script).size(), 1);
            QVERIFY2(avvisi(script).at(0).contains("051 3"), qPrintable(avvisi(script).at(0)));
            QCOMPARE(u.c.scalar("SELECT Indirizzo || ' / ' || Telefono FROM Contatti").toString(),
                     QString("Via Nuova 2 / 051 3"));
            QCOMPARE(f.BarraNavigazioneAnagrafica->State(), int(Modifica));
            f.BarraNavigazioneAnagrafica->Annulla();
        }
        // Removes the refusal box of the first part; the sector part expects no box at all.
        script.clear();
        QVERIFY(u.c.exec("INSERT INTO Utenti (IDUtente, UserID, Nome, Cognome) VALUES (2, 'mario', 'Mario', "
                         "'Rossi'), (3, 'anna', 'Anna', 'Bianchi')"));
        QVERIFY(u.c.exec(
            "INSERT INTO Settori (IDSettore, Settore, GestitoDaTuttiGliUtenti) VALUES (7, 'Tributi', 0)"));
        QVERIFY(u.c.exec("INSERT INTO DettaglioSettoriUtenti (IDSettore, IDUtente) VALUES (7, 1)"));
        frmGestioneSettori w(finestre);
        w.Form_Activate();
        w.BarraNavigazioneSettori->MoveTo("7");
        w.BarraNavigazioneSettori->Edit();
        // Meanwhile: Mario joins and the sector gets a note.
        QVERIFY(u.c.exec("INSERT INTO DettaglioSettoriUtenti (IDSettore, IDUtente) VALUES (7, 2)"));
        QVERIFY(u.c.exec("UPDATE Settori SET Note = 'Di B' WHERE IDSettore = 7"));
        // Each row of the list keeps its user's key in the UserRole of column 0, so the user is
        // found by key and not by position. The window was loaded before Mario joined, so his tick
        // is missing here.
        for (int i = 0; i < w.lstvUtentiSettori->topLevelItemCount(); ++i)
            if (w.lstvUtentiSettori->topLevelItem(i)->data(0, Qt::UserRole).toInt() == 3)
                w.lstvUtentiSettori->topLevelItem(i)->setCheckState(0, Qt::Checked);
        w.txtSettore->setText("Tributi locali");
        w.BarraNavigazioneSettori->Update();
        QVERIFY2(avvisi(script).isEmpty(), qPrintable(avvisi(script).join(" | ")));
        QCOMPARE(u.c.scalar("SELECT Settore || ' / ' || Note FROM Settori WHERE IDSettore = 7").toString(),
                 QString("Tributi locali / Di B"));
        // The sum shows who is a member: 1 from the start, 2 added by the other program and 3
        // ticked here make 6. Writing the window's ticks as a whole would drop Mario and leave 1 +
        // 3 = 4.
        QCOMPARE(u.c.scalar("SELECT SUM(IDUtente) FROM DettaglioSettoriUtenti WHERE IDSettore = 7").toInt(),
                 6);
    }

    void membriSettore_data() {
        QTest::addColumn<bool>("tutti");     // the all-users flag when both programs show the sector
        QTest::addColumn<QString>("altro");  // what the other program stores meanwhile
        QTest::addColumn<int>("tuttiQui");   // -1 left alone, else the flag this clerk sets
        QTest::addColumn<int>("spuntaQui");  // a user this clerk ticks, or 0
        QTest::addColumn<bool>("rifiutata"); // one box naming the flag, nothing written
        QTest::addColumn<QString>("atteso"); // flag / sum of the member keys / note, as stored after
        // The flag is cleared and users 1 and 2 are added meanwhile, while this clerk types only
        // the note. The window still shows the flag set, but it must not write it back: 0, then 1
        // + 2 = 3, then his note.
        QTest::newRow("flag and members meanwhile, description here")
            << true
            << "UPDATE Settori SET GestitoDaTuttiGliUtenti = 0 WHERE IDSettore = 7; INSERT INTO "
               "DettaglioSettoriUtenti (IDSettore, IDUtente) VALUES (7, 1), (7, 2)"
            << -1 << 0 << false << "0 / 3 / Di A";
        // The tick for user 3 rests on a flag that is no longer stored, so the save is refused.
        // Nothing of it is written, not even the note, and so the expected text ends after the
        // last slash.
        QTest::newRow("flag set meanwhile, a tick here")
            << false
            << "UPDATE Settori SET GestitoDaTuttiGliUtenti = 1 WHERE IDSettore = 7; DELETE FROM "
               "DettaglioSettoriUtenti WHERE IDSettore = 7"
            << -1 << 3 << true << "1 / 0 / ";
        // No member is stored at the start, because the flag stood for everybody. The other
        // program adds 2 and this clerk ticks 3; the expected 6 is 1 + 2 + 3, so clearing the flag
        // also stores user 1.
        QTest::newRow("flag cleared here, a member meanwhile")
            << true << "INSERT INTO DettaglioSettoriUtenti (IDSettore, IDUtente) VALUES (7, 2)" << 0 << 3
            << false << "0 / 6 / Di A";
        // Setting the flag removes the member rows, including the one for user 2 that this window
        // never showed. The sum is therefore 0, not 2.
        QTest::newRow("flag set here, a member meanwhile")
            << false << "INSERT INTO DettaglioSettoriUtenti (IDSettore, IDUtente) VALUES (7, 2)" << 1 << 0
            << false << "1 / 0 / Di A";
    }
    // A sector's members are rows beside the sector: only the ticks and the
    // flag this clerk changed are written.
    void membriSettore() {
        QFETCH(bool, tutti);
        QFETCH(QString, altro);
        QFETCH(int, tuttiQui);
        QFETCH(int, spuntaQui);
        QFETCH(bool, rifiutata);
        QFETCH(QString, atteso);
        DueProgrammi p;
        QVERIFY(p.ok);
        DatabaseDelProgramma &u = p.u;
        QVERIFY(u.c.exec("INSERT INTO Utenti (IDUtente, UserID, Nome, Cognome) VALUES (2, 'mario', 'Mario', "
                         "'Rossi'), (3, 'anna', 'Anna', 'Bianchi')"));
        QVERIFY(u.c.exec("INSERT INTO Settori (IDSettore, Settore, GestitoDaTuttiGliUtenti) VALUES (7, "
                         "'Tributi', ?)",
                         {tutti ? 1 : 0}));
        // Only a sector without the all-users flag starts with a member row, that of user 1.
        if (!tutti)
            QVERIFY(u.c.exec("INSERT INTO DettaglioSettoriUtenti (IDSettore, IDUtente) VALUES (7, 1)"));
        frmGestioneSettori w(p.finestre);
        w.Form_Activate();
        w.BarraNavigazioneSettori->MoveTo("7");
        w.BarraNavigazioneSettori->Edit();
        // A row may hold two statements, run one at a time so that a failure names the one at
        // fault. The text is cut at "; ", so that pair of characters must not occur inside a
        // value.
        for (const QString &sql : altro.split("; "))
            QVERIFY2(u.c.exec(sql), qPrintable(sql + ": " + u.c.lastError()));
        w.txtNote->setPlainText("Di A");
        // With -1 the box is left alone, which is different from setting it to the value it
        // already has in the stored row.
        if (tuttiQui >= 0)
            w.chkGestitoDaTuttiGliUtenti->setChecked(tuttiQui == 1);
        // A key of 0 ends the loop before its first pass, so nothing is ticked.
        for (int i = 0; spuntaQui && i < w.lstvUtentiSettori->topLevelItemCount(); ++i)
            if (w.lstvUtentiSettori->topLevelItem(i)->data(0, Qt::UserRole).toInt() == spuntaQui)
                w.lstvUtentiSettori->topLevelItem(i)->setCheckState(0, Qt::Checked);
        w.BarraNavigazioneSettori->Update();
        const QStringList shown = avvisi(p.script);
        if (rifiutata) {
            QCOMPARE(shown.size(), 1);
            // The box names the flag by its caption, followed by a colon and the reason. The tick
            // itself is not what changed under the clerk.
            QVERIFY2(shown.at(0).contains(LeggiStringaLingua("ST04") + ": " + LeggiStringaLingua("CZ05")),
                     qPrintable(shown.at(0)));
            QCOMPARE(w.BarraNavigazioneSettori->State(), int(Modifica));
        } else {
            QVERIFY2(shown.isEmpty(), qPrintable(shown.join(" | ")));
        }
        // Builds the same three parts as the expected column. SUM over no rows is NULL, which
        // COALESCE makes 0, and a missing note gives an empty text, so a flagged sector without
        // members or note reads "1 / 0 / ".
        const QString stored =
            QString::number(
                u.c.scalar("SELECT GestitoDaTuttiGliUtenti FROM Settori WHERE IDSettore = 7").toInt()) +
            " / " +
            QString::number(
                u.c.scalar(
                       "SELECT COALESCE(SUM(IDUtente), 0) FROM DettaglioSettoriUtenti WHERE IDSettore = 7")
                    .toInt()) +
            " / " + u.c.scalar("SELECT Note FROM Settori WHERE IDSettore = 7").toString();
        QCOMPARE(stored, atteso);
    }

    // The captions are read while the rows are built. Qt Test calls a _data slot after
    // initTestCase, so the program's folder is already set by then.
    void praticaRiferimento_data() {
        QTest::addColumn<QString>("colonna");
        QTest::addColumn<QString>("didascalia"); // the box the refusal names
        QTest::newRow("contact") << "IDContatto" << LeggiStringaLingua("1922");
        QTest::newRow("user") << "IDUtente" << LeggiStringaLingua("FR24");
    }
    // A case's contact and user have no foreign key: one deleted meanwhile is
    // refused by its box's name under the save's turn, nothing written.
    void praticaRiferimento() {
        QFETCH(QString, colonna);
        QFETCH(QString, didascalia);
        DueProgrammi p;
        QVERIFY(p.ok);
        DatabaseDelProgramma &u = p.u;
        QVERIFY(u.c.exec("INSERT INTO Contatti (IDContatto, RagioneSociale) VALUES ('K2', 'Verdi')"));
        QVERIFY(u.c.exec("INSERT INTO Utenti (IDUtente, UserID, Nome, Cognome) VALUES (2, 'mario', 'Mario', "
                         "'Rossi')"));
        QVERIFY(u.c.exec("INSERT INTO Pratiche (IDPratica, Titolo, Chiusa) VALUES (3, 'Lavori', 0)"));
        QWidget finestra;
        vlt::rekalon::Rekalon8_ML *bar = nullptr;
        PannelloPratica *pannello = PannelloPraticaSuBarra(p.finestre, finestra, u.w.file("doc"), bar);
        bar->CambiaLingua(QStringLiteral(VELTRONA_SOURCE_DIR "/share"));
        QVERIFY(pannello->CollegaBarra());
        bar->MoveTo("3");
        bar->Edit();
        // Contact and user reach the panel by different ways: the contact is handed over as if
        // picked, the user's key is written in its box. In both cases the row is deleted only
        // after that, before the save.
        if (colonna == "IDContatto") {
            pannello->RiceviContatto(ContattoConsegnato{"K2", "Verdi", {}, {}, {}, {}, {}, {}, {}, {}});
            QVERIFY(u.c.exec("DELETE FROM Contatti WHERE IDContatto = 'K2'"));
        } else {
            pannello->casella(PannelloPratica::CasellaIDUtente)->setText("2");
            QVERIFY(u.c.exec("DELETE FROM Utenti WHERE IDUtente = 2"));
        }
        bar->Update();
        const QStringList shown = avvisi(p.script);
        QCOMPARE(shown.size(), 1);
        // The placeholder is replaced by the caption and the whole sentence is looked for, so this
        // checks the message and the field it names together.
        QVERIFY2(shown.at(0).contains(LeggiStringaLingua("CZ04").replace("[F]", didascalia)),
                 qPrintable(shown.at(0)));
        // The case was stored without a contact or a user, so NULL means that the refused key did
        // not get in.
        QVERIFY(
            u.c.scalar(QStringLiteral("SELECT %1 FROM Pratiche WHERE IDPratica = 3").arg(colonna)).isNull());
        QCOMPARE(bar->State(), int(Modifica));
        bar->Annulla();
    }

    // An entry filed under a title another program deleted meanwhile and
    // then made a new title: the new title never takes the deleted one's key,
    // and the save refuses the title by its box's name.
    void titoloRifatto() {
        dlg::Script script;
        Registro f;
        QVERIFY(f.ok);
        // Title 2 has the highest key, and it is the one deleted. A new key made from the highest
        // one left would be 1 + 1 = 2 again, and the entry would end up under 'Contratti'.
        QVERIFY(f.c.exec("INSERT INTO Titoli (IDTitolo, Titolo, Descrizione) VALUES (1, 1, 'Affari'), (2, 2, "
                         "'Personale')"));
        f.bar->Edit();
        f.pannello->ImpostaClassificazione("2", "", "", "II Personale");
        QVERIFY(f.c.exec("DELETE FROM Titoli WHERE IDTitolo = 2"));
        LivelloAggiunto nuovo;
        QString errore;
        QVERIFY2(AggiungiLivelloTitolario(f.c, LivelloTitolario::Titolo, 0, "Contratti", {}, &nuovo, &errore),
                 qPrintable(errore));
        // The premise of the rest: with a key of 2 the save below would find a valid title and
        // have nothing to refuse.
        QVERIFY(nuovo.id != 2);
        f.bar->Update();
        const QStringList shown = avvisi(script);
        QCOMPARE(shown.size(), 1);
        QVERIFY2(shown.at(0).contains(LeggiStringaLingua("CZ04").section("[F]", 1)), qPrintable(shown.at(0)));
        // The first line of the box is the general refusal; the reason after the line break has to
        // begin with the caption of the title's box.
        QVERIFY2(shown.at(0).section(QLatin1Char('\n'), 1).startsWith(LeggiStringaLingua("PE20") + ":"),
                 qPrintable(shown.at(0)));
        QVERIFY(f.campo("IDTitolo").isNull());
        QCOMPARE(f.bar->State(), int(Modifica));
    }

    void opzioni_data() {
        QTest::addColumn<bool>("stessa"); // this clerk types in the box the other changed
        QTest::newRow("the same box") << true;
        QTest::newRow("another box") << false;
    }
    // The options dialog writes its texts when they are left and when it
    // closes: a server another program stored meanwhile is never overwritten
    // unseen.
    void opzioni() {
        QFETCH(bool, stessa);
        DueProgrammi p;
        QVERIFY(p.ok);
        OpzioniProgramma programma;
        OpzioniUtenteCorrente utente;
        {
            // The block closes and destroys the dialog before the checks, so anything it writes on
            // its way out is already stored when they run.
            frmOpzioni f(p.finestre, programma, utente);
            QVERIFY(apriOpzioniSMTP(f));
            // The dialog loaded the server before this statement, so what it shows is now out of
            // date. Writing back the boxes as loaded would undo the change.
            QVERIFY(p.u.c.exec("UPDATE Opzioni SET SMTP = 'smtp.b.example'"));
            QLineEdit *box = stessa ? f.txtSMTP : f.txtPorta;
            // The box gets the focus, then the text, and then loses the focus to the user name.
            // Leaving the box is what makes the dialog write it.
            box->setFocus();
            box->setText(stessa ? "smtp.a.example" : "2525");
            f.txtUsername->setFocus();
            f.close();
        }
        const QStringList shown = avvisi(p.script);
        if (stessa) {
            // One box although the text is written both on leaving and on closing: the close must
            // not repeat the refusal.
            QCOMPARE(shown.size(), 1);
            QVERIFY2(shown.at(0).contains(LeggiStringaLingua("FO27") + ": smtp.b.example"),
                     qPrintable(shown.at(0)));
        } else {
            QVERIFY2(shown.isEmpty(), qPrintable(shown.join(" | ")));
            QCOMPARE(p.u.c.scalar("SELECT PortaSMTP FROM Opzioni").toString(), QString("2525"));
        }
        // Holds for both rows. When only the port was typed, the server is the value the window
        // never saw, and it must stay all the same.
        QCOMPARE(p.u.c.scalar("SELECT SMTP FROM Opzioni").toString(), QString("smtp.b.example"));
    }

    void opzioniChiusura_data() {
        QTest::addColumn<QString>("come");
        QTest::newRow("Escape") << "escape";
        QTest::newRow("Chiudi by Enter") << "invio";
        QTest::newRow("Chiudi by mouse") << "mouse";
        QTest::newRow("Chiudi by accessibility action") << "azione";
        QTest::newRow("refused by another program's port") << "rifiutato";
    }
    // Every box of the options dialog is stored however the dialog closes,
    // the focus still in the last box typed. A value another program stored
    // meanwhile keeps the dialog open with the text typed; closed again,
    // the other program's value stays.
    void opzioniChiusura() {
        QFETCH(QString, come);
        DueProgrammi p;
        QVERIFY(p.ok);
        OpzioniProgramma programma;
        OpzioniUtenteCorrente utente;
        frmOpzioni f(p.finestre, programma, utente);
        QVERIFY(apriOpzioniSMTP(f));
        // Each box with the text it gets. The port comes last and is the only one with the focus,
        // so the other seven are filled without being entered or left.
        const QList<std::pair<QLineEdit *, QString>> caselle = {
            {f.txtSMTP, "smtp.a.example"},
            {f.txtUsername, "mario"},
            {f.txtPassword, "segreta"},
            {f.txtURLAdminAlboPretorio, "https://albo.example/admin"},
            {f.txtCodiceEnteAlboPretorio, "E123"},
            {f.pannello->txtMargineEtichettaSinistro, "12"},
            {f.pannello->txtMargineEtichettaSuperiore, "7"},
            {f.txtPorta, "2525"}};
        // Typed without the focus leaving any box: the port holds it.
        f.txtPorta->setFocus();
        for (const auto &[box, testo] : caselle)
            box->setText(testo);
        // setText alone does not count as typing in Qt. The 5 makes the port "25255" and the
        // backspace brings back "2525", so the box is edited by real keys and ends with the same
        // text.
        QTest::keyClick(f.txtPorta, Qt::Key_5);
        QTest::keyClick(f.txtPorta, Qt::Key_Backspace);
        QCOMPARE(f.txtPorta->text(), QString("2525"));
        // The focus must still be in the port, or the test would only repeat the case of a box
        // written when it is left.
        QCOMPARE(QApplication::focusWidget(), f.txtPorta);
        if (come == "rifiutato")
            QVERIFY(p.u.c.exec("UPDATE Opzioni SET PortaSMTP = '587'"));
        // Any word other than the three named here closes with Escape, which covers both "escape"
        // and "rifiutato". A failed check inside returns from the lambda only.
        const auto chiudi = [&](const QString &modo) {
            if (modo == "invio") {
                QTest::keyClick(f.txtPorta, Qt::Key_Return);
            } else if (modo == "mouse") {
                QTest::mouseClick(f.cmdEsci, Qt::LeftButton);
            } else if (modo == "azione") {
                // Presses the button through the accessibility interface, as a screen reader
                // would. No mouse or key event is sent to the dialog, so the port is not left in
                // the usual way.
                QAccessibleInterface *i = QAccessible::queryAccessibleInterface(f.cmdEsci);
                QVERIFY(i && i->actionInterface());
                i->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
            } else {
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
            }
        };
        chiudi(come);
        const auto porta = [&] { return p.u.c.scalar("SELECT PortaSMTP FROM Opzioni").toString(); };
        // The first close is refused and the typed port stays in view with the stored 587 named in
        // the box. The second close goes through and gives up the typed value.
        if (come == "rifiutato") {
            QVERIFY(f.isVisible());
            QCOMPARE(f.txtPorta->text(), QString("2525"));
            const QStringList shown = avvisi(p.script);
            QCOMPARE(shown.size(), 1);
            QVERIFY2(shown.at(0).contains(LeggiStringaLingua("FO24") + ": 587"), qPrintable(shown.at(0)));
            chiudi("escape");
            QVERIFY(!f.isVisible());
            QCOMPARE(porta(), QString("587"));
        } else {
            // Keeps the event loop running until the dialog is hidden or the wait runs out, since
            // a close may finish only after the call that asked for it.
            QTRY_VERIFY(!f.isVisible());
            QCOMPARE(porta(), QString("2525"));
            QVERIFY2(avvisi(p.script).isEmpty(), qPrintable(avvisi(p.script).join(" | ")));
        }
        const auto opzione = [&](const char *colonna) {
            return p.u.c.scalar(QStringLiteral("SELECT %1 FROM Opzioni").arg(QLatin1String(colonna)))
                .toString();
        };
        // These checks run for the refused row too: only the port was in conflict, so the other
        // boxes are stored even though the dialog was kept open.
        QCOMPARE(opzione("SMTP"), QString("smtp.a.example"));
        QCOMPARE(opzione("UserNameSMTP"), QString("mario"));
        QCOMPARE(opzione("PasswordSMTP"), QString("segreta"));
        QCOMPARE(opzione("URLAdminAlboPretorio"), QString("https://albo.example/admin"));
        QCOMPARE(opzione("CodiceEnteAlboPretorio"), QString("E123"));
        // The label margins belong to the user and not to the program's options, so they are
        // looked up in the row of user 1, the current one.
        QCOMPARE(p.u.c.scalar("SELECT MargineSinistroEtichetta FROM Utenti WHERE IDUtente = 1").toString(),
                 QString("12"));
        QCOMPARE(p.u.c.scalar("SELECT MargineSuperioreEtichetta FROM Utenti WHERE IDUtente = 1").toString(),
                 QString("7"));
    }

    void promemoria_data() {
        QTest::addColumn<int>("qui"); // 0 left alone, 1 typed, 2 moved by an hour
        QTest::newRow("left here") << 0;
        QTest::newRow("typed here") << 1;
        QTest::newRow("moved here") << 2;
        // The value 3 types the same date as 1 but closes with the "Vai" command in place of OK.
        QTest::newRow("typed here, Vai") << 3;
    }
    // A notification's reminder set in both programs: the later never
    // overwrites the other's unseen.
    void promemoria() {
        QFETCH(int, qui);
        DueProgrammi p;
        QVERIFY(p.ok);
        DatabaseDelProgramma &u = p.u;
        QVERIFY(
            u.c.exec("INSERT INTO Protocolli (IDProtocollo, NumProtocollo, DataProtocollo, EntrataUscita, "
                     "Oggetto) VALUES (1, 1, '2024-03-01 00:00:00', 1, 'Prima')"));
        QVERIFY(u.c.exec("INSERT INTO DettaglioProtocolliUtenti (IDDettaglio, IDProtocollo, IDUtente, "
                         "IDUtenteSegnalante, Letto) VALUES (1, 1, 1, 1, 0)"));
        frmDettagliProtocolloNotificato d(p.finestre, 1);
        QList<int> saltiA;
        // Stands for the jump to the entry: the dialog calls it with the entry's key, and the list
        // shows how often and for which key.
        d.Vai = [&](int id) { saltiA << id; };
        d.VisualizzaDettagliProtocollo(1, QString());
        d.show();
        // The reminder is stored after the dialog has loaded a notification without one. The
        // dialog therefore goes on from an empty date while the row holds 2 May at 9:00.
        QVERIFY(u.c.exec("UPDATE DettaglioProtocolliUtenti SET DataAvviso = '2024-05-02 09:00:00'"));
        auto *box = d.findChild<QLineEdit *>("txtDataAvviso");
        if (qui == 1 || qui == 3)
            box->setText("03/05/2024 10:00");
        else if (qui == 2)
            d.SpostaAvviso(3600);
        // Kept before the close, so that the text after the refusal can be compared with what the
        // clerk had left in the box.
        const QString typed = box->text();
        const auto chiudi = [&] { qui == 3 ? d.cmdVai_Click() : d.cmdOK_Click(); };
        chiudi();
        const QStringList shown = avvisi(p.script);
        if (qui == 0) {
            QVERIFY2(shown.isEmpty(), qPrintable(shown.join(" | ")));
            QVERIFY(!d.isVisible());
        } else if (qui == 1 || qui == 3) {
            // Refused at the close: the dialog stays with what was typed,
            // and "Vai" jumps nowhere yet.
            QCOMPARE(shown.size(), 1);
            QVERIFY2(shown.at(0).contains(LeggiStringaLingua("1205") + ": 02/05/2024 09:00"),
                     qPrintable(shown.at(0)));
            QVERIFY(d.isVisible());
            QCOMPARE(box->text(), typed);
            QVERIFY(saltiA.isEmpty());
            // The second close gives up the typed date and succeeds. With "Vai" the jump to entry
            // 1 happens now, exactly once, and the number of boxes is still 1, so nothing is said
            // twice.
            chiudi();
            QVERIFY(!d.isVisible());
            QCOMPARE(saltiA, qui == 3 ? QList<int>{1} : QList<int>{});
            QCOMPARE(avvisi(p.script).size(), 1);
        } else {
            // Refused when moved, before the close.
            QCOMPARE(shown.size(), 1);
            QVERIFY2(shown.at(0).contains(LeggiStringaLingua("1205") + ": 02/05/2024 09:00"),
                     qPrintable(shown.at(0)));
            // The box came from the move itself, so the one close that follows is enough and adds
            // no second box.
            QVERIFY(!d.isVisible());
        }
        // The same in every row: whatever was typed or moved here, the stored reminder is the
        // other program's.
        QCOMPARE(LeggiDataAvviso(u.c.scalar("SELECT DataAvviso FROM DettaglioProtocolliUtenti")),
                 QDateTime(QDate(2024, 5, 2), QTime(9, 0)));
    }

    // The archives' records and a contact's referent.
    void archivi() {
        DueProgrammi p;
        QVERIFY(p.ok);
        dlg::Script &script = p.script;
        DatabaseDelProgramma &u = p.u;
        vlt::db::Connection &finestre = p.finestre;
        // Makes a reader to be called later, for use as memorizzato. It keeps only the pointer to
        // the SQL, so it must be given a string literal, which lasts as long as the program.
        auto testo = [&](const char *sql) { return [&u, sql] { return u.c.scalar(sql).toString(); }; };
        QVERIFY(u.c.exec("INSERT INTO TipiDocumento (IDTipoDocumento, Descrizione, Modello) VALUES (90, "
                         "'Lettera', NULL)"));
        QVERIFY(u.c.exec("INSERT INTO Utenti (IDUtente, UserID, Nome, Cognome) VALUES (2, 'mario', 'Mario', "
                         "'Rossi')"));
        QVERIFY(u.c.exec(
            "INSERT INTO Paesi (IDPaese, Paese, CAP, Provincia) VALUES (900, 'Borgo', '40100', 'BO')"));
        QVERIFY(u.c.exec("INSERT INTO GruppiContatti (IDGruppo, Gruppo, Descrizione) VALUES (5, 'Fornitori', "
                         "'Prima')"));
        {
            // The other program's template lies in the shared documents folder.
            QTemporaryDir documenti;
            // The folder is set before the window opens. It is part of the shared state, so it
            // goes back to its default when p is destroyed.
            Stato().CartellaDocumenti = documenti.path();
            const QString modello = documenti.filePath("b.dot");
            frmArchiviDiBase w(finestre);
            w.Form_Activate();
            // First the template is stored meanwhile and the description typed here, and both are
            // kept. Then the description is changed on both sides: "Lettera di B" is stored,
            // "Lettera mia" is refused.
            provaDueModifiche(
                w.BarraNavigazioneDocumenti, u.c, script,
                {"90", "UPDATE TipiDocumento SET Modello = '" + modello + "' WHERE IDTipoDocumento = 90",
                 "UPDATE TipiDocumento SET Descrizione = 'Lettera di B' WHERE IDTipoDocumento = 90",
                 [&] { w.txtDescrizioneDocumento->setText("Lettera firmata"); },
                 [&] { w.txtDescrizioneDocumento->setText("Lettera mia"); },
                 testo(
                     "SELECT Descrizione || ' / ' || Modello FROM TipiDocumento WHERE IDTipoDocumento = 90"),
                 "Lettera firmata / " + modello, "Lettera di B"});
            // The helper's failed check ends only the helper. Without this test the code would go
            // on with a record in an unknown state and add misleading failures.
            if (QTest::currentTestFailed())
                return;
            // A right another administrator granted stays; the same right
            // changed both ways is refused.
            auto diritti = [&] {
                // The surname and the two rights as one text, a right being 1 or 0. It goes from
                // "Rossi 0 0" to "Rossi 1 1" when the right granted there and the one ticked here
                // are both kept.
                return QStringLiteral("%1 %2 %3")
                    .arg(u.c.scalar("SELECT Cognome FROM Utenti WHERE IDUtente = 2").toString())
                    .arg(u.c.scalar("SELECT GestioneSettori FROM Utenti WHERE IDUtente = 2").toBool())
                    .arg(u.c.scalar("SELECT GestioneTipiDocumenti FROM Utenti WHERE IDUtente = 2").toBool());
            };
            provaDueModifiche(w.BarraNavigazioneUtenti, u.c, script,
                              {"2", "UPDATE Utenti SET GestioneTipiDocumenti = 1 WHERE IDUtente = 2",
                               "UPDATE Utenti SET Cognome = 'Bianchi' WHERE IDUtente = 2",
                               [&] { w.chkGestioneSettori->setChecked(true); },
                               [&] { w.txtCognome->setText("Verdi"); }, diritti, "Rossi 1 1", "Bianchi"});
            if (QTest::currentTestFailed())
                return;
        }
        {
            frmComuni w(finestre);
            // Box 2 is the province. CAP 40121 from the other program and RA from this clerk give
            // "40121 RA"; then FE is stored meanwhile and MO typed here is refused.
            provaDueModifiche(w.BarraNavigazioneComuni, u.c, script,
                              {"900", "UPDATE Paesi SET CAP = '40121' WHERE IDPaese = 900",
                               "UPDATE Paesi SET Provincia = 'FE' WHERE IDPaese = 900",
                               [&] { w.txtCasellaInserimento[2]->setText("RA"); },
                               [&] { w.txtCasellaInserimento[2]->setText("MO"); },
                               testo("SELECT CAP || ' ' || Provincia FROM Paesi WHERE IDPaese = 900"),
                               "40121 RA", "FE"});
            if (QTest::currentTestFailed())
                return;
        }
        {
            frmGruppiContatti w(finestre);
            // The refusal is left in the script on return, and the check after this call uses it
            // to make sure the box names the field by its caption.
            provaDueModifiche(
                w.bnrGruppiContatti, u.c, script,
                {"5", "UPDATE GruppiContatti SET Descrizione = 'Di B' WHERE IDGruppo = 5",
                 "UPDATE GruppiContatti SET Gruppo = 'Fornitori di B' WHERE IDGruppo = 5",
                 [&] { w.txtGruppo->setText("Fornitori locali"); },
                 [&] { w.txtGruppo->setText("Fornitori miei"); },
                 testo("SELECT Gruppo || ' / ' || Descrizione FROM GruppiContatti WHERE IDGruppo = 5"),
                 "Fornitori locali / Di B", "Fornitori di B"});
            // Named by the caption the clerk reads beside the box.
            QVERIFY2(avvisi(script).value(0).contains(LeggiStringaLingua("1835") + ": Fornitori di B"),
                     qPrintable(avvisi(script).value(0)));
        }
    }

    // A contact's referent, written by the card's own buttons.
    void referente() {
        DueProgrammi p;
        QVERIFY(p.ok);
        dlg::Script &script = p.script;
        DatabaseDelProgramma &u = p.u;
        vlt::db::Connection &finestre = p.finestre;
        QVERIFY(
            u.c.exec("INSERT INTO Contatti (IDContatto, IDStatoGiuridico, RagioneSociale, IDCountry) VALUES "
                     "('C0000001', 3, 'Acme', 1)"));
        QVERIFY(u.c.exec("INSERT INTO Referenti (IDContatto, Cognome, Nome, Telefono) VALUES ('C0000001', "
                         "'Neri', 'Ugo', '051 1')"));
        // The referent is inserted without a key and gets one from the database. It is the only
        // one this test stores, so the highest key is its key.
        const QString id = u.c.scalar("SELECT MAX(IDReferente) FROM Referenti").toString();
        auto memorizzato = [&] {
            return u.c.scalar("SELECT Cognome || ' / ' || Telefono FROM Referenti").toString();
        };
        frmAnagrafica f(finestre);
        f.frmActivate();
        f.BarraNavigazioneAnagrafica->MoveTo("C0000001");
        f.VisualizzaReferente(id);
        // The buttons go by number: 0 starts a new referent, 1 opens the edit, 2 saves and 4 gives
        // the edit up.
        f.cmd_Click(1);
        QVERIFY(u.c.exec("UPDATE Referenti SET Telefono = '051 2'"));
        f.ImpostaTesto(frmAnagrafica::CasellaCognomeReferente, "Neri Bianchi");
        f.cmd_Click(2);
        QVERIFY2(avvisi(script).isEmpty(), qPrintable(avvisi(script).join(" | ")));
        QCOMPARE(memorizzato(), QString("Neri Bianchi / 051 2"));
        // The same field: one box with the stored value, the edit still open.
        f.VisualizzaReferente(id);
        // The second edit starts from the referent as shown again just above, so its starting
        // phone is 051 2. The statement that follows makes the stored one 051 3, and 051 4 typed
        // here is the conflict.
        f.cmd_Click(1);
        QVERIFY(u.c.exec("UPDATE Referenti SET Telefono = '051 3'"));
        f.ImpostaTesto(frmAnagrafica::CasellaTelefonoReferente, "051 4");
        f.cmd_Click(2);
        QCOMPARE(avvisi(script).size(), 1);
        QVERIFY2(avvisi(script).at(0).contains("051 3"), qPrintable(avvisi(script).at(0)));
        QCOMPARE(memorizzato(), QString("Neri Bianchi / 051 3"));
        QCOMPARE(f.Testo(frmAnagrafica::CasellaTelefonoReferente), QString("051 4"));
        // The card shows its state as text. It must still say that an edit is open, so the clerk
        // can save again or give up.
        QCOMPARE(f.Testo(frmAnagrafica::CasellaStatoReferente), QString("Modifica"));
        f.cmd_Click(4);
        // Deleted meanwhile: said, nothing written.
        script.clear();
        f.VisualizzaReferente(id);
        f.cmd_Click(1);
        QVERIFY(u.c.exec("DELETE FROM Referenti"));
        f.ImpostaTesto(frmAnagrafica::CasellaTelefonoReferente, "051 5");
        f.cmd_Click(2);
        QCOMPARE(avvisi(script), QStringList{LeggiStringaLingua("TS04")});
        QCOMPARE(u.c.scalar("SELECT COUNT(*) FROM Referenti").toInt(), 0);
        // The edit is over.
        QCOMPARE(f.Testo(frmAnagrafica::CasellaStatoReferente), QString());
        // A new referent of a contact deleted meanwhile: said, and the card
        // leaves the contact for what its list holds now.
        script.clear();
        QVERIFY(
            u.c.exec("INSERT INTO Contatti (IDContatto, IDStatoGiuridico, RagioneSociale, IDCountry) VALUES "
                     "('C0000002', 3, 'Beta', 1)"));
        // The new referent is started while the contact still exists. The contact is deleted only
        // after the surname is typed, so the save is the first to find it gone.
        f.cmd_Click(0);
        f.ImpostaTesto(frmAnagrafica::CasellaCognomeReferente, "Gialli");
        QVERIFY(u.c.exec("DELETE FROM Contatti WHERE IDContatto = 'C0000001'"));
        f.cmd_Click(2);
        QCOMPARE(avvisi(script), QStringList{LeggiStringaLingua("TS04")});
        // A referent must not be stored for a contact that no longer exists.
        QCOMPARE(u.c.scalar("SELECT COUNT(*) FROM Referenti").toInt(), 0);
        QCOMPARE(f.Testo(frmAnagrafica::CasellaIDContatto), QString("C0000002"));
        QCOMPARE(f.Testo(frmAnagrafica::CasellaStatoReferente), QString());
        // The list was loaded when C0000001 was the only contact of this test. The position "1 di
        // 1" beside C0000002 shows that it was read again and counts the deleted contact no more.
        QCOMPARE(f.BarraNavigazioneAnagrafica->testoPosizione(), QString("1 di 1"));
    }

    // The filing scheme: a level's texts, and the template and styles at
    // "Salva ed esci", after another program changed them meanwhile.
    void titolario() {
        DueProgrammi p;
        QVERIFY(p.ok);
        dlg::Script &script = p.script;
        DatabaseDelProgramma &u = p.u;
        vlt::db::Connection &finestre = p.finestre;
        QVERIFY(u.c.exec(
            "INSERT INTO Titoli (IDTitolo, Titolo, Descrizione, Oggetto) VALUES (1, 1, 'Affari', 'Ogg')"));
        // Gives the template and styles known starting values before the window reads them, so
        // that the last check can tell them from the other program's.
        QVERIFY(u.c.exec("UPDATE Opzioni SET VisualizzazioneTitoli = 0, VisualizzazioneClassi = 1, "
                         "VisualizzazioneSottoClassi = 2, VisualizzazioneTitolario = '[[A]]'"));
        auto titolo = [&] {
            return u.c.scalar("SELECT Descrizione || ' / ' || Oggetto FROM Titoli WHERE IDTitolo = 1")
                .toString();
        };
        frmTitolario f(finestre);
        auto *txtTitolo = f.findChild<QLineEdit *>("txtTitolo");
        // The node is looked up by its key, "_1" for title 1, and the click routine is called
        // directly. A title has to be selected before the toolbar can edit it.
        f.tvTitolario_NodeClick(NodoDaChiave(f.findChild<QTreeWidget *>("tvTitolario"), "_1"));
        f.ToolbarTitolo_ButtonClick("Modifica");
        QVERIFY(u.c.exec("UPDATE Titoli SET Oggetto = 'Di B' WHERE IDTitolo = 1"));
        // This is not used until the end of the test: the window goes on showing "[[A]]" and class
        // style 1 through the three edits.
        QVERIFY(u.c.exec("UPDATE Opzioni SET VisualizzazioneClassi = 2, VisualizzazioneTitolario = '[[B]]'"));
        txtTitolo->setText("Affari generali");
        f.ToolbarTitolo_ButtonClick("Salva");
        QVERIFY2(avvisi(script).isEmpty(), qPrintable(avvisi(script).join(" | ")));
        QCOMPARE(titolo(), QString("Affari generali / Di B"));
        QVERIFY(f.StatoModifica().isEmpty());
        // The same text changed by both: one box with the stored text,
        // nothing written, the typed text kept in an edit still open.
        f.ToolbarTitolo_ButtonClick("Modifica");
        // The description is stored meanwhile, after the edit loaded "Affari generali". Now three
        // values meet: the one loaded, "Affari di B" as stored and "Affari miei" as typed.
        QVERIFY(u.c.exec("UPDATE Titoli SET Descrizione = 'Affari di B' WHERE IDTitolo = 1"));
        txtTitolo->setText("Affari miei");
        f.ToolbarTitolo_ButtonClick("Salva");
        QCOMPARE(avvisi(script).size(), 1);
        QVERIFY2(avvisi(script).at(0).contains("Affari di B"), qPrintable(avvisi(script).at(0)));
        QCOMPARE(titolo(), QString("Affari di B / Di B"));
        QCOMPARE(txtTitolo->text(), QString("Affari miei"));
        // The state names the kind of edit that is open; it is empty when there is none, as after
        // the first save.
        QCOMPARE(f.StatoModifica(), QString("ModificaTitolo"));
        f.ToolbarTitolo_ButtonClick("Annulla");
        // A title deleted meanwhile: said, nothing written.
        script.clear();
        f.ToolbarTitolo_ButtonClick("Modifica");
        QVERIFY(u.c.exec("DELETE FROM Titoli WHERE IDTitolo = 1"));
        txtTitolo->setText("Altro");
        f.ToolbarTitolo_ButtonClick("Salva");
        QCOMPARE(avvisi(script), QStringList{LeggiStringaLingua("TS04")});
        // The save must report the loss and not insert the title again under its old key.
        QCOMPARE(u.c.scalar("SELECT COUNT(*) FROM Titoli").toInt(), 0);
        f.ToolbarTitolo_ButtonClick("Annulla");
        // This clerk left the template as shown: the other's stays.
        script.clear();
        // Leaving with a save writes the template and styles only where this clerk changed them.
        // Writing back what the window loaded would give "[[A]]1" in place of the expected
        // "[[B]]2".
        f.cmdSalvaEsci_Click();
        QVERIFY2(avvisi(script).isEmpty(), qPrintable(avvisi(script).join(" | ")));
        QCOMPARE(
            u.c.scalar("SELECT VisualizzazioneTitolario || VisualizzazioneClassi FROM Opzioni").toString(),
            QString("[[B]]2"));
    }
};

// Makes the main function with a QApplication, which the widgets need. The moc file is included
// after the class because the class is declared in this source file and its generated code needs
// the full declaration.
QTEST_MAIN(TstTwoClerks)
#include "tst_two_clerks.moc"
