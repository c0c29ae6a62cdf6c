/*
 * Runs the notice board's publish and manage dialogs end to end with Qt Test against a test
 * service whose answers each test picks. A fixture holds the database, the entry's folder and the
 * service, and replaces the program's modal function so that a guide works the dialog from inside
 * its own event loop. Opening the notice board blocks until the dialogs are closed, so the guide
 * must end each one, and the checks come afterwards. They compare the requests the service
 * recorded, the message boxes the script recorded and the published flag in the database. A few
 * tests build the dialogs directly and look at controls, focus and layout.
 */
#include "ServizioAlboDiProva.h"
#include "TestDatabase.h"
#include "TestWorld.h"
#include "app/common/CalendarioMese.h"
#include "app/common/DatePopup.h"
#include "app/common/FinestraModale.h"
#include "app/noticeboard/DialoghiAlbo.h"
#include "core/files/RawFileNames.h"
#include "core/startup/RunState.h"
#include "core/text/Language.h"
#include "platform/db/Connection.h"
#include "platform/db/Recordset.h"
#include "platform/dialogs/Dialogs.h"
#include "platform/settings/Settings.h"

#include <QComboBox>
#include <QDateEdit>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTableView>
#include <QTimer>
#include <QTreeWidget>
#include <QtTest>

#include <memory>

namespace {

// A stored entry (key 41) with one PDF in its folder, the service's address
// set, answers awaited one second at the most.
struct Mondo {
    // Declared first and so destroyed last: the connection below, whose database file sits under
    // this object's path, is gone before it.
    TestWorld w;
    vlt::db::Connection c;
    bool ok = false;
    ServizioDiProva servizio;
    // Matches the row inserted for key 41. Tests that need another subject change a copy of it.
    VoceAlbo voce;
    QString cartella;
    QStringList aperti; // the dialogs shown, in order
    // What the test does with a dialog once it is running. It is looked up when the dialog's timer
    // fires, so a test can set it at any time before the dialog opens. It has to end the dialog,
    // or the opening call does not return.
    std::function<void(QDialog &)> guida;
    // Initialised before the constructor's body runs, so it holds the function in place before the
    // replacement below.
    std::function<int(QDialog &)> primaModale = MostraFinestraModale;

    Mondo() {
        Stato().LogOperazioniAttivo = true;
        Stato().IDUtenteCorrente = 1;
        Stato().UserIDCorrente = "mario";
        // The one second the silent-service tests count on. The same "1" is expected in the text
        // of the box that reports the missing answer.
        vlt::settings::setMachineValue("AlboPretorio", "AttesaMassima", "1");
        voce.IDProtocollo = 41;
        voce.NumProtocollo = "7";
        voce.DataProtocollo = "05/03/2024";
        voce.Oggetto = "Avviso";
        voce.MittenteDestinatario = "Comune";
        voce.Tipologia = "Delibere";
        cartella = w.file("documenti/41");
        w.write("documenti/41/avviso.pdf", "%PDF-1.4 avviso");
        // A constructor cannot fail a test, so the outcome of the three steps is kept in ok and
        // each test checks it first. The chain stops at the first step that fails. The entry
        // starts out not published, and the service's address is that of this fixture's own test
        // service.
        ok = CreaDatabaseDiProva(c, w.file("VeltronaDB.sqlite")) &&
             c.exec("INSERT INTO Protocolli (IDProtocollo, NumProtocollo, Pubblicato) VALUES (41, 7, ?)",
                    {false}) &&
             c.exec("UPDATE Opzioni SET URLAdminAlboPretorio = ?, CodiceEnteAlboPretorio = 'E1'",
                    {servizio.base("/albo")});
        // The replacement captures this, so the fixture must stay where it is for as long as the
        // hook is installed.
        MostraFinestraModale = [this](QDialog &d) {
            aperti << d.objectName();
            // A zero timer set before exec fires once the dialog's event loop is turning, so the
            // guide meets a dialog that is already running. Having the dialog as context drops the
            // call if the dialog is destroyed first.
            QTimer::singleShot(0, &d, [this, &d] {
                if (guida)
                    guida(d);
            });
            return d.exec();
        };
    }
    // The hook refers to this object and must not outlive it, so the earlier function goes back in
    // place before the members are destroyed.
    ~Mondo() {
        MostraFinestraModale = primaModale;
        Stato().LogOperazioniAttivo = false;
        Stato().UserIDCorrente.clear();
    }
    // What a publish dialog is opened with for the entry.
    ContestoAlbo contesto() {
        // The settings are read from the database at each call, so a change to Opzioni made before
        // it is taken in.
        ContestoAlbo x;
        x.imp = LeggiImpostazioniAlbo(c);
        x.voce = voce;
        x.cartella = cartella;
        return x;
    }
    bool pubblicato() {
        // Asks the database and not a dialog, so tests can call it while a dialog is open as well
        // as after it closed.
        return c.query("SELECT Pubblicato FROM Protocolli WHERE IDProtocollo = 41").value(0).toBool();
    }
    // Blocks until the dialogs it opens are closed. With gestione true the manage dialog comes
    // first, with false the publish dialog.
    void apri(bool gestione) { ApriAlboPretorio(c, voce, cartella, "Pubblica on line", gestione, nullptr); }
};

// A control of a dialog, found by its name.
template <class W> W *controllo(QDialog *d, const char *nome) {
    // Gives null when no child has both that object name and that type. The callers use the result
    // at once, so renaming a control in a dialog, or changing its class, means changing it here
    // too.
    return d->findChild<W *>(QLatin1String(nome));
}
QPushButton *pulsante(QDialog *d, const char *nome) {
    return controllo<QPushButton>(d, nome);
}

// Yes to questions, OK to the rest.
void rispondiSi(vlt::dialogs::Script &s) {
    // Only the low three bits of the button value are compared with YesNo, so other bits set in it
    // do not turn a question into an OK box.
    s.handler = [](const vlt::dialogs::ShownBox &b, int *a, QString *) {
        *a = (b.buttons & 7) == vlt::dialogs::YesNo ? vlt::dialogs::Yes : vlt::dialogs::OK;
        return true;
    };
}

// The service's answers when everything goes well: the entry is not yet published, its type is
// unknown and gets added as number 12, and the data is stored as publication 57. Tests put their
// own answers in front and fall back on this one. Both numbers matter to the checks, which look
// for them in later requests and in message texts.
Risposta accetta(const Ricevuta &r) {
    static const QList<QPair<QString, QByteArray>> risposte = {
        {"/PubblicazioneEsistente.asp", "_NON__PUBBLICATA_"},
        {"/TipologiaEsistente.asp", "_NO_"},
        {"/AggiungiTipologiaDaRemoto.asp", "_AGGIUNTA_;12"},
        {"/ricevi-dati.asp", "_OK_;57"},
        {"/SalvaNewAllegato.asp", "ricevuto"},
        {"/MettiOnLinePubblicazione.asp", "_ONLINE_"},
        {"/EliminaPubblicazioneDaRemoto.asp", "_ELIMINATA_"}};
    // Compares the end of the path, so the base the service is mounted on does not matter. No page
    // in the table ends with another one's name, so the order of the rows has no effect.
    for (const auto &x : risposte)
        if (r.percorso.endsWith(x.first))
            return {Risposta::Subito, x.second};
    // A page outside the table still gets an answer at once, so a test does not sit through the
    // wait for it.
    return {Risposta::Subito, "?"};
}

// Chooses ten days and presses publish once the open check let it. A check
// that never lets it closes the dialog, so the test fails instead of waiting
// on a dialog nobody ends.
void pubblica(QDialog &d) {
    // The manage dialog passes through the same guide; for it the cast gives null and nothing is
    // done.
    auto *p = qobject_cast<frmPubblicaSuAlboPretorio *>(&d);
    if (!p)
        return;
    // The wait also ends when the dialog is no longer visible, which is why the button is looked
    // at once more: only an enabled one may go on to the click.
    if (!QTest::qWaitFor([p] { return pulsante(p, "cmdPubblica")->isEnabled() || !p->isVisible(); }, 30000) ||
        !pulsante(p, "cmdPubblica")->isEnabled()) {
        p->done(QDialog::Rejected);
        return;
    }
    // The days come before the click because the dialog has no end date of its own at the start,
    // as keepsThePeriodInOrder checks.
    controllo<QComboBox>(p, "cmbNumGiorni")->setCurrentText("10");
    // click() runs the connected code before it returns. Callers rely on this when they read the
    // buttons' state, or the time spent, right after this function.
    pulsante(p, "cmdPubblica")->click();
}

// Publishes, then presses the exit once the service holds the first file's
// upload, which it leaves unanswered: the exit lands inside that wait
// however long the checks before it took.
void esceDuranteLInvio(Mondo &m) {
    // The dialog does not exist yet when the two functions below are made, so they share a pointer
    // that is filled in later. The QPointer inside turns null when the dialog is destroyed.
    auto dialogo = std::make_shared<QPointer<frmPubblicaSuAlboPretorio>>();
    // Replaces any guide set before, so a test using this helper does not set one of its own.
    m.guida = [dialogo](QDialog &d) {
        *dialogo = qobject_cast<frmPubblicaSuAlboPretorio *>(&d);
        // The pointer is stored before this call, since the upload arrives while the call is still
        // running.
        pubblica(d);
    };
    // Wraps a copy of the answers in place at this moment, so a test has to set its own before
    // calling this helper; answers assigned later would replace the wrapper and the exit would not
    // be pressed.
    m.servizio.risponde = [dialogo, risponde = m.servizio.risponde](const Ricevuta &r) {
        // The zero timer leaves the click to the event loop, so it does not happen inside the
        // service's handler and the request is dealt with first.
        if (r.percorso.endsWith("/SalvaNewAllegato.asp") && *dialogo)
            QTimer::singleShot(0, dialogo->data(), [p = *dialogo] { pulsante(p, "cmdEsci")->click(); });
        return risponde(r);
    };
}

} // namespace

// Each test builds its own fixture and script. Qt Test pairs a function ending in _data with the
// test of the same name and runs that test once for each row.
class TstNoticeBoardDialogs : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls this before each test function and each data row, so program state set by one
    // run does not reach the next.
    void init() { Stato() = StatoProgramma(); }

    // Publish, hand over to the manage dialog, withdraw there.
    void publishesThenWithdraws() {
        Mondo m;
        QVERIFY(m.ok);
        m.servizio.risponde = accetta;
        vlt::dialogs::Script script;
        rispondiSi(script);
        bool pubblicatoNellaGestione = false;
        m.guida = [&](QDialog &d) {
            if (auto *g = qobject_cast<frmGestisciPubblicazioneAlboPretorio *>(&d)) {
                // From here on the service must hold the publication. The plain answers would go
                // on saying it is not published, the reply on which exitDuringUploadWithdraws
                // expects the publish dialog to open.
                m.servizio.risponde = [](const Ricevuta &r) {
                    return r.percorso.endsWith("/PubblicazioneEsistente.asp")
                               ? Risposta{Risposta::Subito, "_PUBBLICATA_;57"}
                               : accetta(r);
                };
                if (!QTest::qWaitFor([g] { return pulsante(g, "cmdElimina")->isEnabled(); }, 5000))
                    return;
                // Read before the withdrawal, which clears the flag again. Together with the check
                // after closing it shows the flag going on and then off.
                pubblicatoNellaGestione = m.pubblicato();
                QVERIFY(g->IndirizzoPubblicazione().endsWith(
                    "/albo/dettaglio-pubblicazione.asp?IDPubblicazione=57"));
                pulsante(g, "cmdElimina")->click();
            } else {
                pubblica(d);
            }
        };
        m.apri(false);
        QCOMPARE(m.aperti,
                 QStringList({"frmPubblicaSuAlboPretorio", "frmGestisciPubblicazioneAlboPretorio"}));
        QVERIFY(pubblicatoNellaGestione);
        QVERIFY(!m.pubblicato());
        QCOMPARE(script.shown().size(), 3);
        // The service did not know the type, so the first box names it. Tests that answer _ESISTE_
        // for the type expect no such question.
        QVERIFY(script.shown()[0].text.contains("\"Delibere\""));
        QCOMPARE(script.shown()[2].title, LeggiStringaLingua("1823"));
        const QStringList percorsi = m.servizio.percorsi();
        QCOMPARE(percorsi.count("/albo/SalvaNewAllegato.asp"), 1);
        // percorsi lists the paths in the order of ricevute, so an index found in one serves for
        // the other.
        QCOMPARE(parteFile(m.servizio.ricevute[percorsi.indexOf("/albo/SalvaNewAllegato.asp")]),
                 QByteArray("%PDF-1.4 avviso"));
        // The fields are checked by position, so their order in the request is part of what is
        // tested. The type number is the 12 from the answer _AGGIUNTA_;12, and the end date is
        // today plus the ten days chosen by pubblica.
        const auto &dati = m.servizio.ricevute[percorsi.indexOf("/albo/ricevi-dati.asp")].valori;
        QCOMPARE(dati.value(3).second,
                 QDate::currentDate().addDays(10).toString("dd/MM/yyyy")); // DataFine
        QCOMPARE(dati.value(4).second, QString("12"));                     // IDTipologia
    }

    // A service that never answers the data request: told within the wait,
    // the dialog ready again, the flag as it was.
    void silentServiceIsTold() {
        Mondo m;
        QVERIFY(m.ok);
        m.servizio.risponde = [](const Ricevuta &r) {
            if (r.percorso.endsWith("/TipologiaEsistente.asp"))
                return Risposta{Risposta::Subito, "_ESISTE_;3"};
            // Muta takes the request and sends nothing back, so the dialog has to end the wait by
            // itself. The question about the entry still gets the usual "not published".
            return r.percorso.endsWith("/ricevi-dati.asp") ? Risposta{Risposta::Muta, {}} : accetta(r);
        };
        vlt::dialogs::Script script;
        rispondiSi(script);
        bool pronto = false;
        qint64 durata = 0;
        m.guida = [&](QDialog &d) {
            auto *p = qobject_cast<frmPubblicaSuAlboPretorio *>(&d);
            QElapsedTimer t;
            // The clock covers the opening check as well as the unanswered request, hence a limit
            // of four seconds for a wait of one.
            t.start();
            pubblica(d);
            durata = t.elapsed();
            // Read straight after the run and before the exit, while the dialog is still open: the
            // buttons and the file list must be usable again.
            pronto = pulsante(p, "cmdPubblica")->isEnabled() && pulsante(p, "cmdEsci")->isEnabled() &&
                     controllo<QTreeWidget>(p, "listViewFiles")->isEnabled();
            pulsante(p, "cmdEsci")->click();
        };
        m.apri(false);
        QVERIFY(pronto);
        QVERIFY2(durata < 4000, qPrintable(QString::number(durata)));
        QCOMPARE(script.shown().size(), 1);
        QVERIFY(script.shown()[0].text.startsWith(LeggiStringaLingua("TR04") + "\n"));
        // The text has a [S] mark for the seconds, filled here with the value the fixture put in
        // AttesaMassima.
        QVERIFY(script.shown()[0].text.contains(LeggiStringaLingua("AB06").replace("[S]", "1")));
        QVERIFY(!m.pubblicato());
        // The service says it holds nothing for the entry, so no withdrawal is to be sent.
        QVERIFY(!m.servizio.percorsi().contains("/albo/EliminaPubblicazioneDaRemoto.asp"));
    }

    // The service answering "404 Not Found" at the opening check and at the
    // data: the box says it in the program's words, the network's own text
    // only behind the details.
    void serviceErrorBehindTheDetails_data() {
        QTest::addColumn<QString>("pagina");
        QTest::newRow("opening check") << "/TipologiaEsistente.asp";
        QTest::newRow("data") << "/ricevi-dati.asp";
    }
    void serviceErrorBehindTheDetails() {
        QFETCH(QString, pagina);
        Mondo m;
        QVERIFY(m.ok);
        m.servizio.risponde = [pagina](const Ricevuta &r) {
            // Tested before the type's own answer, so in the first row the opening check gets the
            // error and not _ESISTE_.
            if (r.percorso.endsWith(pagina))
                return Risposta{Risposta::NonTrovata, {}};
            if (r.percorso.endsWith("/TipologiaEsistente.asp"))
                return Risposta{Risposta::Subito, "_ESISTE_;3"};
            return accetta(r);
        };
        vlt::dialogs::Script script;
        rispondiSi(script);
        m.guida = [&script](QDialog &d) {
            auto *p = qobject_cast<frmPubblicaSuAlboPretorio *>(&d);
            if (!p)
                return;
            const auto detto = [&script] { return !script.shown().isEmpty(); };
            // Ends on whichever comes first. In the "opening check" row a box appears without
            // publishing; in the "data" row the publish button is enabled and no box has been
            // shown yet.
            QTest::qWaitFor([&] { return detto() || pulsante(p, "cmdPubblica")->isEnabled(); }, 10000);
            // Publishes only if nothing has been reported so far, so each row leads to one box and
            // not two.
            if (!detto())
                pubblica(d);
            QTest::qWaitFor(detto, 10000);
            pulsante(p, "cmdEsci")->click();
        };
        m.apri(false);
        QCOMPARE(script.shown().size(), 1);
        const vlt::dialogs::ShownBox &b = script.shown()[0];
        QVERIFY2(!b.text.contains("Not Found") && !b.text.isEmpty(), qPrintable(b.text));
        // The network's wording has to be in the details and, by the check above, absent from the
        // text.
        QVERIFY2(b.detail.contains("Not Found"), qPrintable(b.detail));
        QVERIFY(!m.pubblicato());
    }

    // Two ways to lose the answer: the wait runs out, or the connection ends early. The outcome
    // must be the same for both.
    void storedWithoutAnswerIsPublishedOnce_data() {
        QTest::addColumn<int>("modo"); // how the data request goes unanswered
        QTest::newRow("never answered") << int(Risposta::Muta);
        QTest::newRow("connection closed") << int(Risposta::Chiude);
    }
    // The service stores the data request and its answer is lost: the service
    // is asked, the run goes on with the publication it holds, and the entry
    // is marked published once it is online; one publication at the service.
    void storedWithoutAnswerIsPublishedOnce() {
        QFETCH(int, modo);
        Mondo m;
        QVERIFY(m.ok);
        // The service's memory for this test. registrata turns true when the data arrives, so the
        // opening question is answered "not published" and the one after the lost answer
        // "published" with number 57.
        bool registrata = false, online = false;
        m.servizio.risponde = [&](const Ricevuta &r) {
            if (r.percorso.endsWith("/TipologiaEsistente.asp"))
                return Risposta{Risposta::Subito, "_ESISTE_;3"};
            if (r.percorso.endsWith("/ricevi-dati.asp")) {
                registrata = true;
                return Risposta{Risposta::Modo(modo), "_OK_;57"};
            }
            if (r.percorso.endsWith("/PubblicazioneEsistente.asp"))
                return Risposta{Risposta::Subito, registrata ? "_PUBBLICATA_;57" : "_NON__PUBBLICATA_"};
            if (r.percorso.endsWith("/MettiOnLinePubblicazione.asp"))
                online = true;
            return accetta(r);
        };
        vlt::dialogs::Script script;
        rispondiSi(script);
        bool pubblicatoAllaGestione = false;
        m.guida = [&](QDialog &d) {
            if (auto *g = qobject_cast<frmGestisciPubblicazioneAlboPretorio *>(&d)) {
                // Read as the manage dialog opens, so the flag must have been stored before the
                // publish dialog handed over.
                pubblicatoAllaGestione = m.pubblicato();
                if (QTest::qWaitFor([g] { return pulsante(g, "cmdElimina")->isEnabled(); }, 5000))
                    pulsante(g, "cmdEsci")->click();
                return;
            }
            pubblica(d);
        };
        m.apri(false);
        QCOMPARE(m.aperti,
                 QStringList({"frmPubblicaSuAlboPretorio", "frmGestisciPubblicazioneAlboPretorio"}));
        QVERIFY(online && pubblicatoAllaGestione && m.pubblicato());
        const QStringList percorsi = m.servizio.percorsi();
        // One request only: after the lost answer the dialog must ask about the entry and not send
        // the data again, which would make a second publication.
        QCOMPARE(percorsi.count("/albo/ricevi-dati.asp"), 1);
        QCOMPARE(percorsi.count("/albo/SalvaNewAllegato.asp"), 1);
        QCOMPARE(parteFile(m.servizio.ricevute.value(percorsi.indexOf("/albo/SalvaNewAllegato.asp"))),
                 QByteArray("%PDF-1.4 avviso"));
        QCOMPARE(percorsi.count("/albo/MettiOnLinePubblicazione.asp"), 1);
        QCOMPARE(percorsi.count("/albo/EliminaPubblicazioneDaRemoto.asp"), 0);
        // The recovery is silent: neither a question nor a message is shown.
        QCOMPARE(script.texts(), QStringList());
        QCOMPARE(script.unexpected(), 0);
    }

    // A PDF whose name is not UTF-8 is listed beside the other and both are
    // sent, byte for byte.
    void namesByTheirBytes() {
        Mondo m;
        QVERIFY(m.ok);
        // The length is given as 14: nine bytes up to the space, four letters and the byte 0xE8.
        // That byte alone is not valid UTF-8, so any conversion to text and back on the way would
        // change the content and fail the comparison below.
        const QByteArray atto("%PDF-1.4 atto\xe8", 14);
        QFile f;
        // The name carries the same byte, which an ordinary QString path would not keep, so the
        // file is made through the raw-name functions. The space after \xe8 also ends the escape,
        // which would otherwise take in any hex digits that follow.
        QVERIFY(openRaw(f, decodeFileName(QFile::encodeName(m.cartella) + "/atto\xe8 n1.pdf"),
                        QIODevice::WriteOnly));
        QCOMPARE(f.write(atto), atto.size());
        f.close();
        bool online = false;
        m.servizio.risponde = [&](const Ricevuta &r) {
            if (r.percorso.endsWith("/TipologiaEsistente.asp"))
                return Risposta{Risposta::Subito, "_ESISTE_;3"};
            // Once the publication is online the manage dialog must find it, so the answer changes
            // from then on.
            if (r.percorso.endsWith("/PubblicazioneEsistente.asp") && online)
                return Risposta{Risposta::Subito, "_PUBBLICATA_;57"};
            online = online || r.percorso.endsWith("/MettiOnLinePubblicazione.asp");
            return accetta(r);
        };
        vlt::dialogs::Script script;
        rispondiSi(script);
        QStringList elencati;
        m.guida = [&](QDialog &d) {
            if (auto *g = qobject_cast<frmGestisciPubblicazioneAlboPretorio *>(&d)) {
                if (QTest::qWaitFor([g] { return pulsante(g, "cmdElimina")->isEnabled(); }, 5000))
                    pulsante(g, "cmdEsci")->click();
                return;
            }
            auto *lista = controllo<QTreeWidget>(&d, "listViewFiles");
            // The list is read before publishing, while the dialog is as it was opened.
            for (int i = 0; i < lista->topLevelItemCount(); ++i)
                elencati << lista->topLevelItem(i)->text(0);
            pubblica(d);
        };
        m.apri(false);
        // The byte that cannot be decoded shows as U+FFFD. The list must still have both files, in
        // this order.
        QCOMPARE(elencati, QStringList({QString("atto") + QChar(0xFFFD) + " n1.pdf", "avviso.pdf"}));
        const QStringList percorsi = m.servizio.percorsi();
        const Ricevuta dati = m.servizio.ricevute.value(percorsi.indexOf("/albo/ricevi-dati.asp"));
        // The number of files announced must agree with the uploads counted below, here 2.
        QCOMPARE(dati.valori.value(5), qMakePair(QString("NumFile"), QString("2")));
        QList<QByteArray> inviati;
        for (const Ricevuta &r : m.servizio.ricevute)
            if (r.percorso.endsWith("/SalvaNewAllegato.asp"))
                inviati << parteFile(r);
        // Uploads follow the order of the list, and each content is compared byte for byte.
        QCOMPARE(inviati, (QList<QByteArray>{atto, "%PDF-1.4 avviso"}));
        QVERIFY(m.pubblicato());
    }

    // Neither the data request nor the question about the entry is answered:
    // publishing is not offered again, the exit is.
    void unknownStateKeepsPublishOff() {
        Mondo m;
        QVERIFY(m.ok);
        // Separates the two times the service is asked about the entry. The question that comes
        // before the type check is answered normally; those after it stay silent, so the dialog
        // can open but cannot learn what became of the data.
        bool aperta = false;
        m.servizio.risponde = [&](const Ricevuta &r) {
            if (r.percorso.endsWith("/TipologiaEsistente.asp")) {
                aperta = true;
                return Risposta{Risposta::Subito, "_ESISTE_;3"};
            }
            if (r.percorso.endsWith("/ricevi-dati.asp") ||
                (aperta && r.percorso.endsWith("/PubblicazioneEsistente.asp")))
                return Risposta{Risposta::Muta, {}};
            return accetta(r);
        };
        vlt::dialogs::Script script;
        rispondiSi(script);
        // Both start as the opposite of what is expected, so a guide that does not get this far
        // fails the test.
        bool pubblica_ = true, esci = false;
        m.guida = [&](QDialog &d) {
            auto *p = qobject_cast<frmPubblicaSuAlboPretorio *>(&d);
            pubblica(d);
            pubblica_ = pulsante(p, "cmdPubblica")->isEnabled();
            esci = pulsante(p, "cmdEsci")->isEnabled();
            pulsante(p, "cmdEsci")->click();
        };
        m.apri(false);
        QVERIFY(!pubblica_);
        QVERIFY(esci);
        // value(0) gives an empty string when no box was shown, where an index would be out of
        // range.
        QVERIFY(script.texts().value(0).startsWith(LeggiStringaLingua("AB14")));
        QVERIFY(!m.pubblicato());
    }

    // The data request's answer is lost and the service then says the entry
    // is not published: the clerk is told that an incomplete part may remain
    // at the service, not that it received nothing; publishing stays offered.
    void lostAnswerNotPublishedSaysWhatMayRemain() {
        Mondo m;
        QVERIFY(m.ok);
        m.servizio.risponde = [](const Ricevuta &r) {
            if (r.percorso.endsWith("/TipologiaEsistente.asp"))
                return Risposta{Risposta::Subito, "_ESISTE_;3"};
            // Only this request is left silent. The later question falls through to the plain
            // answers, which say "not published", and that is the difference from
            // unknownStateKeepsPublishOff.
            if (r.percorso.endsWith("/ricevi-dati.asp"))
                return Risposta{Risposta::Muta, {}};
            return accetta(r);
        };
        vlt::dialogs::Script script;
        rispondiSi(script);
        bool pubblica_ = false;
        m.guida = [&](QDialog &d) {
            auto *p = qobject_cast<frmPubblicaSuAlboPretorio *>(&d);
            pubblica(d);
            // Taken before the exit is pressed, since it is the state the clerk is left with after
            // the message.
            pubblica_ = pulsante(p, "cmdPubblica")->isEnabled();
            pulsante(p, "cmdEsci")->click();
        };
        m.apri(false);
        QCOMPARE(script.texts().size(), 1);
        QVERIFY2(script.texts().value(0).contains(LeggiStringaLingua("TR01")),
                 qPrintable(script.texts().value(0)));
        QVERIFY(!script.texts().value(0).contains(LeggiStringaLingua("AB12")));
        QVERIFY(pubblica_);
        QVERIFY(!m.pubblicato());
    }

    // The exit withdraws a half-made publication; when the service does not
    // withdraw it, the clerk is told which one stays there.
    void exitSaysWhatWasNotWithdrawn_data() {
        // modo says how the withdrawal is answered and risposta with what; the silent row has no
        // content to send.
        QTest::addColumn<int>("modo");
        QTest::addColumn<QByteArray>("risposta");
        QTest::newRow("refused") << int(Risposta::Subito) << QByteArray("_NO_");
        QTest::newRow("no answer") << int(Risposta::Muta) << QByteArray();
    }
    void exitSaysWhatWasNotWithdrawn() {
        QFETCH(int, modo);
        QFETCH(QByteArray, risposta);
        Mondo m;
        QVERIFY(m.ok);
        m.servizio.risponde = [&](const Ricevuta &r) {
            if (r.percorso.endsWith("/TipologiaEsistente.asp"))
                return Risposta{Risposta::Subito, "_ESISTE_;3"};
            // The first upload is left waiting so that the exit falls inside it. By then the
            // service has given number 57, so there is a publication to withdraw.
            if (r.percorso.endsWith("/SalvaNewAllegato.asp"))
                return Risposta{Risposta::Muta, {}};
            if (r.percorso.endsWith("/EliminaPubblicazioneDaRemoto.asp"))
                return Risposta{Risposta::Modo(modo), risposta};
            return accetta(r);
        };
        vlt::dialogs::Script script;
        rispondiSi(script);
        // Must follow the assignment of the answers above, since the helper wraps them.
        esceDuranteLInvio(m);
        m.apri(false);
        QVERIFY(m.servizio.percorsi().contains("/albo/EliminaPubblicazioneDaRemoto.asp"));
        QCOMPARE(script.texts().size(), 1);
        // The [N] mark in the text is filled with 57, the number from the answer to the data
        // request.
        QVERIFY2(script.texts().value(0).startsWith(LeggiStringaLingua("TR02").replace("[N]", "57")),
                 qPrintable(script.texts().value(0)));
        QVERIFY(!m.pubblicato());
    }

    // Enter while typing the number of days neither closes nor publishes.
    void enterKeepsTheDialog() {
        Mondo m;
        QVERIFY(m.ok);
        m.servizio.risponde = [](const Ricevuta &r) {
            return r.percorso.endsWith("/TipologiaEsistente.asp") ? Risposta{Risposta::Subito, "_ESISTE_;3"}
                                                                  : accetta(r);
        };
        // No handler is set: the test expects no box, and unexpected() must still be 0 at the end.
        vlt::dialogs::Script script;
        bool aperto = false;
        QString fine;
        m.guida = [&](QDialog &d) {
            auto *p = qobject_cast<frmPubblicaSuAlboPretorio *>(&d);
            if (!QTest::qWaitFor([p] { return pulsante(p, "cmdPubblica")->isEnabled(); }, 5000))
                return;
            // The window is made active and the field given focus so that the keys land as they
            // would for someone typing.
            p->activateWindow();
            auto *giorni = controllo<QComboBox>(p, "cmbNumGiorni");
            giorni->setFocus();
            QTest::keyClicks(giorni->lineEdit(), "12");
            // Return and the keypad's Enter are separate keys in Qt, so both are tried.
            QTest::keyClick(giorni->lineEdit(), Qt::Key_Return);
            QTest::keyClick(giorni->lineEdit(), Qt::Key_Enter);
            // Lets events queued by the keys be handled, so a close that comes late is noticed
            // too.
            QTest::qWait(50);
            aperto = p->isVisible();
            // Asked before the exit. The typed 12 must already count as the end date, today plus
            // twelve days.
            fine = p->DataFine();
            pulsante(p, "cmdEsci")->click();
        };
        m.apri(false);
        QVERIFY(aperto);
        QCOMPARE(fine, QDate::currentDate().addDays(12).toString("dd/MM/yyyy"));
        QVERIFY(!m.servizio.percorsi().contains("/albo/ricevi-dati.asp"));
        QCOMPARE(script.unexpected(), 0);
    }

    // A file's upload whose answer is lost: the box says so under a title
    // in the program's language.
    void lostUploadTitledInTheProgramsLanguage() {
        Mondo m;
        QVERIFY(m.ok);
        m.servizio.risponde = [](const Ricevuta &r) {
            if (r.percorso.endsWith("/TipologiaEsistente.asp"))
                return Risposta{Risposta::Subito, "_ESISTE_;3"};
            // The connection is closed without an answer, so the upload fails without waiting for
            // the time limit.
            return r.percorso.endsWith("/SalvaNewAllegato.asp") ? Risposta{Risposta::Chiude, {}} : accetta(r);
        };
        vlt::dialogs::Script script;
        rispondiSi(script);
        m.guida = [](QDialog &d) {
            auto *p = qobject_cast<frmPubblicaSuAlboPretorio *>(&d);
            if (!p)
                return;
            pubblica(d);
            // pubblica returns once the failed run is over, so this exit closes an idle dialog,
            // unlike the one in exitDuringUploadWithdraws.
            pulsante(p, "cmdEsci")->click();
        };
        m.apri(false);
        QVERIFY(!script.shown().isEmpty());
        QCOMPARE(script.shown()[0].title, LeggiStringaLingua("0024"));
        QVERIFY(!script.shown()[0].text.isEmpty());
    }

    // The exit pressed while a file is on its way withdraws the publication.
    void exitDuringUploadWithdraws() {
        Mondo m;
        QVERIFY(m.ok);
        m.servizio.risponde = [](const Ricevuta &r) {
            if (r.percorso.endsWith("/TipologiaEsistente.asp"))
                return Risposta{Risposta::Subito, "_ESISTE_;3"};
            return r.percorso.endsWith("/SalvaNewAllegato.asp") ? Risposta{Risposta::Muta, {}} : accetta(r);
        };
        vlt::dialogs::Script script;
        rispondiSi(script);
        esceDuranteLInvio(m);
        // The flag says published while the service will say the opposite. This brings up the
        // manage dialog first and gives the last check on the flag something to prove.
        QVERIFY(m.c.exec("UPDATE Protocolli SET Pubblicato = ? WHERE IDProtocollo = 41", {true}));
        // A further layer over the helper's wrapper, which still presses the exit when the upload
        // comes in.
        m.servizio.risponde = [r = m.servizio.risponde](const Ricevuta &x) {
            return x.percorso.endsWith("/PubblicazioneEsistente.asp")
                       ? Risposta{Risposta::Subito, "_NON__PUBBLICATA_"}
                       : r(x);
        };
        // Opened as published: the service says otherwise, the publish dialog follows.
        m.apri(true);
        QCOMPARE(m.aperti,
                 QStringList({"frmGestisciPubblicazioneAlboPretorio", "frmPubblicaSuAlboPretorio"}));
        // Only the requests from the data onwards are compared, in full and in order: one upload,
        // then the withdrawal, and nothing that puts the publication online.
        QCOMPARE(m.servizio.percorsi().mid(m.servizio.percorsi().indexOf("/albo/ricevi-dati.asp")),
                 QStringList({"/albo/ricevi-dati.asp", "/albo/SalvaNewAllegato.asp",
                              "/albo/EliminaPubblicazioneDaRemoto.asp"}));
        // The withdrawal is the last request and must name publication 57, the one created in this
        // run.
        QCOMPARE(m.servizio.ricevute.constLast().valori.value(1),
                 qMakePair(QString("IDPubblicazione"), QString("57")));
        // It was set to true before opening, so false here means the run corrected it.
        QVERIFY(!m.pubblicato());
        QVERIFY(script.shown().isEmpty());
    }

    // The end date follows the start; the day count follows the dates.
    void keepsThePeriodInOrder() {
        Mondo m;
        QVERIFY(m.ok);
        vlt::dialogs::Script script;
        // Built directly and not shown: setting the controls' values is enough to make the dates
        // and the day count follow each other.
        frmPubblicaSuAlboPretorio d(m.c, m.contesto());
        auto *dataInizio = controllo<QDateEdit>(&d, "dptDataInizio");
        auto *dataFine = controllo<QDateEdit>(&d, "dptDataFine");
        auto *giorni = controllo<QComboBox>(&d, "cmbNumGiorni");
        const QDate inizio = dataInizio->date();
        // Until an end or a number of days is chosen there is no end date, whatever the date field
        // displays.
        QVERIFY(d.DataFine().isEmpty());
        QCOMPARE(controllo<QTreeWidget>(&d, "listViewFiles")->topLevelItemCount(), 1);

        // A period of 400 days must appear as the current count and also as the last item of the
        // list.
        dataFine->setDate(inizio.addDays(400));
        QCOMPARE(giorni->currentText(), QString("400"));
        QCOMPARE(giorni->itemText(giorni->count() - 1), QString("400"));
        QCOMPARE(d.DataFine(), inizio.addDays(400).toString("dd/MM/yyyy"));

        // An end equal to the start is refused: the box is shown and the end moves to the day
        // after, so the count becomes 1.
        dataFine->setDate(inizio);
        QCOMPARE(script.texts(), QStringList({LeggiStringaLingua("1703")}));
        QCOMPARE(dataFine->date(), inizio.addDays(1));
        QCOMPARE(giorni->currentText(), QString("1"));

        // The other direction: the count sets the end, here the start plus 30 days.
        giorni->setCurrentText("30");
        QCOMPARE(d.DataFine(), inizio.addDays(30).toString("dd/MM/yyyy"));
        // The end stays at 30 days from the first start. With the start moved on by 10, 20 days
        // remain.
        dataInizio->setDate(inizio.addDays(10));
        QCOMPARE(giorni->currentText(), QString("20"));
    }

    // Each date is one Tab stop (not its day, month and year) and drops down
    // the program's calendar by F4; a day picked for the end counts at once.
    void datesOneStopEach() {
        Mondo m;
        QVERIFY(m.ok);
        vlt::dialogs::Script script;
        frmPubblicaSuAlboPretorio d(m.c, m.contesto());
        d.show();
        d.activateWindow();
        // Focus is given only in an active window, so the checks on focusWidget need this wait.
        QVERIFY(QTest::qWaitForWindowActive(&d));
        auto *dataInizio = controllo<QDateEdit>(&d, "dptDataInizio");
        auto *dataFine = controllo<QDateEdit>(&d, "dptDataFine");
        auto *giorni = controllo<QComboBox>(&d, "cmbNumGiorni");
        dataInizio->setFocus(Qt::TabFocusReason);
        QTest::keyClick(dataInizio, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), dataFine);
        // Goes back as well, to show that a single stop separates the dates in both directions.
        QTest::keyClick(dataFine, Qt::Key_Backtab);
        QCOMPARE(QApplication::focusWidget(), dataInizio);
        QTest::keyClick(dataInizio, Qt::Key_Tab);
        QString titolo;
        // Set before F4 is pressed because that key press does not return while the calendar is
        // open; the timer fires inside the calendar's own event loop.
        QTimer::singleShot(0, [&] {
            auto *p = qobject_cast<DatePopup *>(QApplication::activeModalWidget());
            // Without the calendar the title stays empty, and the comparison after the key press
            // fails.
            if (!p)
                return;
            titolo = p->windowTitle();
            // Each press of Right moves one day on, so Return picks the day three after the one
            // the end date had.
            for (int i = 0; i < 3; ++i)
                QTest::keyClick(p->calendar()->griglia(), Qt::Key_Right);
            QTest::keyClick(p->calendar()->griglia(), Qt::Key_Return);
        });
        const QDate prima = dataFine->date();
        QTest::keyClick(dataFine, Qt::Key_F4);
        QCOMPARE(titolo, LeggiStringaLingua("AP09") + QStringLiteral(" - ") + LeggiStringaLingua("AC01"));
        QCOMPARE(dataFine->date(), prima.addDays(3));
        // The count is worked out from the start date, so it must include the three days just
        // added.
        QCOMPARE(giorni->currentText(), QString::number(dataInizio->date().daysTo(prima.addDays(3))));
        QCOMPARE(d.DataFine(), prima.addDays(3).toString("dd/MM/yyyy"));
        QVERIFY(script.shown().isEmpty());
    }

    // Every control the keyboard reaches has a name of its own.
    void controlsHaveUniqueNames() {
        Mondo m;
        QVERIFY(m.ok);
        const ContestoAlbo c = m.contesto();
        vlt::dialogs::Script script;
        frmPubblicaSuAlboPretorio p(m.c, c);
        frmGestisciPubblicazioneAlboPretorio g(m.c, c);
        // The list's type is spelled out because the two pointers have different types and a plain
        // braced list could not be deduced.
        for (QDialog *d : std::initializer_list<QDialog *>{&p, &g}) {
            QStringList nomi;
            for (QWidget *w : d->findChildren<QWidget *>()) {
                // Leaves out what the keyboard does not reach, and the inner parts of composite
                // controls, such as the line edit in a combo box, whose parent is not the dialog.
                // isVisibleTo works here although the dialogs are not shown.
                if (w->focusPolicy() == Qt::NoFocus || !w->isVisibleTo(d) ||
                    qobject_cast<QDialog *>(w->parent()) != d)
                    continue;
                QVERIFY2(!w->accessibleName().isEmpty(), qPrintable(w->objectName()));
                QVERIFY2(!nomi.contains(w->accessibleName()), qPrintable(w->accessibleName()));
                nomi << w->accessibleName();
            }
            // Keeps the test from passing on an empty loop if the filter above were to drop every
            // control.
            QVERIFY(nomi.size() >= 3);
        }
    }

    // Both subjects are cut to exactly 300 characters: the phrase has 51, so six make 306; the
    // unbroken word has 44, so seven make 308. The first can wrap at spaces, the second has none.
    void longSubjectStaysOnScreen_data() {
        QTest::addColumn<QString>("oggetto");
        QTest::addColumn<QString>("mittente");
        QTest::newRow("words")
            << QStringLiteral("Avviso pubblico per la manifestazione di interesse ").repeated(6).left(300)
            << QStringLiteral("Settore lavori pubblici, ").repeated(4);
        QTest::newRow("one unbroken word")
            << QStringLiteral("Avvisopubblicoperlamanifestazionediinteresse").repeated(7).left(300)
            << QStringLiteral("Settorelavoripubblici").repeated(5);
    }
    // An entry with a long subject: both dialogs stay within the screen, the
    // subject wrapped (inside a word where it has no space), every command on
    // the dialog.
    void longSubjectStaysOnScreen() {
        QFETCH(QString, oggetto);
        QFETCH(QString, mittente);
        Mondo m;
        QVERIFY(m.ok);
        ContestoAlbo c;
        c.imp = LeggiImpostazioniAlbo(m.c);
        // The long texts go into a copy of the entry, and the fixture's own stays as it was.
        c.voce = m.voce;
        c.voce.Oggetto = oggetto;
        c.voce.MittenteDestinatario = mittente;
        c.cartella = m.cartella;
        vlt::dialogs::Script script;
        frmPubblicaSuAlboPretorio p(m.c, c);
        frmGestisciPubblicazioneAlboPretorio g(m.c, c);
        for (QDialog *d : std::initializer_list<QDialog *>{&p, &g}) {
            d->show();
            // Sizes are final only once the window is on screen, so the measuring waits for that.
            QVERIFY(QTest::qWaitForWindowExposed(d));
            // The available area leaves out panels and docks, and frameGeometry counts the
            // window's border and title, so the whole window is compared with the room there
            // really is.
            const QRect schermo = d->screen()->availableGeometry();
            QVERIFY2(
                d->frameGeometry().width() <= schermo.width() &&
                    d->frameGeometry().height() <= schermo.height(),
                qPrintable(QStringLiteral("%1: %2 px on a screen of %3")
                               .arg(d->objectName())
                               .arg(QStringLiteral("%1×%2")
                                        .arg(d->frameGeometry().width())
                                        .arg(d->frameGeometry().height()))
                               .arg(QStringLiteral("%1×%2").arg(schermo.width()).arg(schermo.height()))));
            for (QPushButton *b : d->findChildren<QPushButton *>())
                if (b->isVisible())
                    QVERIFY2(d->rect().contains(QRect(b->mapTo(d, QPoint(0, 0)), b->size())),
                             qPrintable(b->objectName()));
            // The subject's every line within its label.
            int soggetti = 0;
            // The label is found by its full text, so a shortened subject would not be counted,
            // and the check below asks for exactly one.
            for (QLabel *l : d->findChildren<QLabel *>())
                if (l->text() == oggetto) {
                    ++soggetti;
                    // heightForWidth gives the height the wrapped text needs at the label's
                    // present width; a smaller label would cut off lines.
                    QVERIFY2(l->height() >= l->heightForWidth(l->width()),
                             qPrintable(QStringLiteral("%1 px for %2")
                                            .arg(l->height())
                                            .arg(l->heightForWidth(l->width()))));
                }
            QCOMPARE(soggetti, 1);
            d->hide();
        }
    }

    void refusesWithoutAddress() {
        Mondo m;
        QVERIFY(m.ok);
        // Removes the address the fixture had stored, before the dialogs' settings are read.
        QVERIFY(m.c.exec("UPDATE Opzioni SET URLAdminAlboPretorio = NULL"));
        vlt::dialogs::Script script;
        m.apri(false);
        // No guide is set because no dialog may open: the message is the whole response, and
        // nothing is sent to the service.
        QVERIFY(m.aperti.isEmpty());
        QCOMPARE(script.texts(), QStringList({LeggiStringaLingua("AB05")}));
        QVERIFY(m.servizio.ricevute.isEmpty());
    }
};

// Supplies main with the application object that widgets need. The .moc file is included after it
// because a class with Q_OBJECT is defined in this source and not in a header.
QTEST_MAIN(TstNoticeBoardDialogs)
#include "tst_noticeboard_dialogs.moc"
