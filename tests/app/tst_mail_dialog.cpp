/*
 * Drives the send dialog and the recipient chooser through their own widgets, against a test
 * database and a local SMTP server. Each test builds an Ufficio and checks its ok before anything
 * else; a Script then holds the answers to message boxes, queued before the action that raises
 * them, and records the boxes shown. Sends for an entry or a case go through InviaEmailProtocollo
 * or InviaEmailPratica, which hand the dialog to a callback in their context, so those checks run
 * while the call is still in progress. The other tests build the window directly. Widgets are
 * looked up by object name, so renaming one in a window means changing it here too.
 */
#include "DatabaseDelProgramma.h"
#include "RispostaAvviso.h"
#include "ServerSMTPProva.h"
#include "app/mail/InvioEmail.h"
#include "app/mail/frmAggiungiDestinatariEmail.h"
#include "app/mail/frmInviaEmail.h"
#include "controls/type-ahead/Miravex8_ML.h"
#include "core/contacts/NazioneRicordata.h"
#include "core/files/RawFileNames.h"
#include "core/startup/RunState.h"
#include "core/text/Language.h"
#include "platform/db/Recordset.h"
#include "platform/dialogs/Dialogs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableView>
#include <QToolButton>
#include <QTreeWidget>
#include <QtTest>

namespace dialogs = vlt::dialogs;

namespace {

// User 20 sends through SMTP; M and A are the entry's contacts.
struct Ufficio : DatabaseDelProgramma {
    // Contact A's address is the one the test server turns down, which lets a send stop halfway.
    // Port 25 is just a filler: a test that really sends replaces it through serverSu. The user's
    // MemorizzaMittente is on, which the test of the remembered values relies on.
    Ufficio() {
        ok = ok &&
             c.exec("INSERT INTO Contatti (IDContatto, RagioneSociale, IDCountry, Email) VALUES "
                    "('C0000001', 'M', 1, 'm@x.it'), ('C0000002', 'A', 1, 'refuse@x.it')") &&
             c.exec("INSERT INTO Utenti (IDUtente, UserID, InvioEmailTramiteCDO, InvioEmailTramiteOutlook, "
                    "Mittente, MemorizzaMittente) VALUES (20, 'a', 1, 0, 'Ufficio <uff@ente.it>', 1)") &&
             c.exec("UPDATE Opzioni SET SMTP = ?, PortaSMTP = ?, SSL = 0",
                    {QStringLiteral("127.0.0.1"), QStringLiteral("25")});
    }
    // The port is known only once the server has started, so this comes after avvia and before the
    // dialog is opened.
    bool serverSu(int porta) { return c.exec("UPDATE Opzioni SET PortaSMTP = ?", {QString::number(porta)}); }
};

// Used for both directions in spite of its name: "2" is an outgoing entry and opens the dialog
// straight away, "1" an incoming one, which first asks about the recipients.
DatiProtocolloEmail entrata(const QString &verso) {
    DatiProtocolloEmail d;
    d.EntrataUscita = verso;
    d.IDContatto = QStringLiteral("C0000001");
    d.MittenteDestinatario = QStringLiteral("M");
    d.Oggetto = QStringLiteral("Delibera");
    return d;
}

// Types into a box one character at a time, as the keyboard does.
void digita(QWidget *w, const QString &testo) {
    // Press and release for every character, carrying its text but no key code. The picker thus
    // completes step by step: after "ro" it already shows "Rossi Anna".
    for (const QChar ch : testo)
        QTest::sendKeyEvent(QTest::KeyAction::Click, w, Qt::Key_unknown, QString(ch), Qt::NoModifier);
}

// Reads the first column from top to bottom, so comparing the result checks the order of the rows
// as well as the names.
QStringList nomiInLista(const frmAggiungiDestinatariEmail &f) {
    QStringList nomi;
    const auto *lista = f.findChild<QTreeWidget *>(QStringLiteral("lstvDestinatari"));
    for (int i = 0; i < lista->topLevelItemCount(); ++i)
        nomi << lista->topLevelItem(i)->text(0);
    return nomi;
}

// Opens the chooser's new-contact panel as the user does: a name the contact
// picker does not know, its offer to create it accepted.
void apriPannello(frmAggiungiDestinatariEmail &f, dialogs::Script &script) {
    // The answer is queued before the typing, because the offer to create the contact comes up in
    // response to it. No contact in these tests starts with "zq".
    auto *picker = f.findChild<vlt::miravex::Miravex8_ML *>(QStringLiteral("miravexContatti"));
    f.findChild<QPushButton *>(QStringLiteral("pctNuovo"))->click();
    picker->TextBox()->setFocus();
    script.answer(dialogs::OK);
    digita(picker->TextBox(), QStringLiteral("zq"));
    // Waits, since the panel need not be there as soon as the last key is handled. A failure here
    // ends this helper, not the test that called it.
    QTRY_VERIFY(f.findChild<QWidget *>(QStringLiteral("fraNuovoContatto"))->isVisible());
}

QLineEdit *casella(const frmAggiungiDestinatariEmail &f, const char *nome) {
    // Searches at any depth and finds hidden boxes too, so a test can fill or read a box whatever
    // panel is showing; whether it is visible has to be checked apart.
    return f.findChild<QLineEdit *>(QLatin1String(nome));
}

// The text must match an entry exactly, capitals included; one that is not found gives -1, which
// clears the choice. The window hears of it as a change of index, so choosing the current entry
// again triggers nothing.
void scegli(const frmAggiungiDestinatariEmail &f, const char *lista, const QString &voce) {
    auto *cbo = f.findChild<QComboBox *>(QLatin1String(lista));
    cbo->setCurrentIndex(cbo->findText(voce));
}

// The controls shown that the keyboard reaches without a name, or with one
// another has too.
QStringList senzaNomeProprio(const QWidget &finestra) {
    QStringList nomi, senza;
    for (QWidget *w : finestra.findChildren<QWidget *>()) {
        // Hidden controls are skipped, so the window has to be shown before the call or the result
        // is empty whatever the names are. For the same reason a window with several panels needs
        // one call for each panel.
        if (w->focusPolicy() == Qt::NoFocus || !w->isVisible() || w->isWindow())
            continue;
        // The first control with a given name passes and the later ones are reported. A box txtA
        // without a name would come out as "txtA/", a second "Nome" on txtB as "txtB/Nome".
        if (w->accessibleName().isEmpty() || nomi.contains(w->accessibleName()))
            senza << w->objectName() + QLatin1Char('/') + w->accessibleName();
        nomi << w->accessibleName();
    }
    return senza;
}

void attendiInvio(frmInviaEmail &dlg) {
    // Connected before the click, so that no end of the send can slip by unrecorded.
    QSignalSpy fine(&dlg, &frmInviaEmail::InvioConcluso);
    dlg.findChild<QPushButton *>(QStringLiteral("cmdInvia"))->click();
    // The recipients' box locked right after the click shows that the send has begun and is still
    // under way.
    QVERIFY(!dlg.findChild<QLineEdit *>(QStringLiteral("txtDestinatario"))->isEnabled());
    // Counts only a signal that arrives during the wait: the send has to end in the event loop,
    // not inside the click itself.
    QVERIFY(fine.wait(15000));
}

} // namespace

// Qt Test runs each private slot as a test, in this order, and a slot ending in _data supplies the
// rows for the one it is named after. The class has no members, so what could pass from one test
// to the next is the program's shared state, which a test that changes it must put back.
class TestMailDialog : public QObject {
    Q_OBJECT
private slots:
    // The entry's two files go to each recipient; a refused one stops the run,
    // the dialog stays open naming who was served, and sends nothing more.
    void sendThroughDialog() {
        Ufficio u;
        QVERIFY2(u.ok, qPrintable(u.c.lastError()));
        Server server;
        QVERIFY(server.avvia(QStringLiteral("plain")));
        QVERIFY(u.serverSu(server.porta));
        const QString a = u.w.write(QStringLiteral("docs/1/lettera.pdf"), QByteArray(5000, 'p'));
        const QString b = u.w.write(QStringLiteral("docs/1/allegato.odt"), QByteArray(3000, 'o'));
        // A folder among the entry's paths, passed first below: it must not become an attachment.
        QDir().mkpath(u.w.file(QStringLiteral("docs/1/sotto")));
        // Noted while the dialog lives, to look for the folder once it is gone.
        QString cartella;
        bool chiuso = false;
        dialogs::Script script;
        ContestoInvioEmail ctx{u.c, 20, nullptr, {}, {}};
        // InviaEmailProtocollo builds the dialog and passes it here, so everything in this block
        // happens before that call returns.
        ctx.mostraDialogo = [&](frmInviaEmail &dlg) {
            cartella = dlg.CartellaAllegati();
            // Three paths were passed and two are staged, because the folder is dropped.
            QCOMPARE(dlg.Allegati().size(), 2);
            QCOMPARE(dlg.findChild<QLineEdit *>("txtMittente")->text(),
                     QStringLiteral("Ufficio <uff@ente.it>"));
            auto *dest = dlg.findChild<QLineEdit *>("txtDestinatario");
            // The server accepts the first address and refuses the second, and the third must not
            // be tried: one address served and one message received.
            dest->setText(QStringLiteral("m@x.it; refuse@x.it; c@x.it"));
            // For the one box that reports the refusal.
            script.answer(dialogs::OK);
            attendiInvio(dlg);
            // The window answers again after the send, even though most of its controls stay
            // locked.
            QVERIFY(dlg.isEnabled());
            QCOMPARE(dlg.Serviti(), QStringList{"m@x.it"});
            QVERIFY(dlg.findChild<QLabel *>("lblServiti")->text().contains("m@x.it"));
            QCOMPARE(script.shown().size(), 1);
            QCOMPARE(server.conta(), 1);
            auto *invia = dlg.findChild<QPushButton *>("cmdInvia");
            QVERIFY(!invia->isEnabled());
            // Nothing of the send can be changed, and the dialog says where a new one starts.
            QVERIFY(dest->isEnabled() && dest->isReadOnly());
            QVERIFY(dlg.findChild<QLineEdit *>("txtOggetto")->isReadOnly());
            QVERIFY(dlg.findChild<QPlainTextEdit *>("txtMessaggio")->isReadOnly());
            QVERIFY(!dlg.findChild<QToolButton *>("cmdAggiungi")->isEnabled());
            QVERIFY(dlg.findChild<QLabel *>("lblServiti")->text().endsWith(LeggiStringaLingua("IE25")));
            // Read-only stops the user but not setText, so the box now holds recipients that could
            // be sent to. The click must still do nothing, as the button is disabled.
            dest->setText(QStringLiteral("m@x.it;c@x.it"));
            invia->click();
            // Time for a send started by mistake to reach the server; counting at once would miss
            // it.
            QTest::qWait(300);
            QCOMPARE(server.conta(), 1);
            dlg.reject();
            chiuso = !dlg.isVisible();
        };
        InviaEmailProtocollo(
            ctx, entrata(QStringLiteral("2")),
            {u.w.file("docs/1/sotto"), u.w.file("docs/1/lettera.pdf"), u.w.file("docs/1/allegato.odt")});
        // Set at the end of the callback, so it also shows that no earlier check in there gave up:
        // those return from the callback, not from the test.
        QVERIFY(chiuso);
        QCOMPARE(server.conta(), 1);
        // The envelope is checked besides the message, as it is what decides who receives it.
        QCOMPARE(server.busta(1).value(1), QStringLiteral("m@x.it"));
        QVERIFY(server.messaggio(1).contains("lettera.pdf") && server.messaggio(1).contains("allegato.odt"));
        // The staged copies are gone with the dialog; the entry's files stay.
        QVERIFY(!cartella.isEmpty() && !QFileInfo::exists(cartella));
        QVERIFY(QFileInfo::exists(a) && QFileInfo::exists(b));
        // The warning about M's missing address was not needed: no other box.
        QCOMPARE(script.unexpected(), 0);
    }

    // Interrupt pressed in each phase of a send the server holds up: the
    // dialog is back within a second, says nothing, and offers no second send.
    void interruptWithinASecond_data() {
        QTest::addColumn<QString>("modo");
        // Tells the server to hold on to the message data. It is false for the silent server,
        // which already stops at the greeting.
        QTest::addColumn<bool>("trattiene");
        QTest::newRow("server holds the message data") << "plain" << true;
        QTest::newRow("server never greets") << "silent" << false;
    }
    void interruptWithinASecond() {
        QFETCH(QString, modo);
        QFETCH(bool, trattiene);
        Ufficio u;
        QVERIFY(u.ok);
        Server server;
        QVERIFY(server.avvia(modo, {}, {}, {}, {}, trattiene));
        QVERIFY(u.serverSu(server.porta));
        dialogs::Script script;
        // Large enough for the message data to take up a visible part of the progress bar.
        const QString a = u.w.write(QStringLiteral("docs/1/lettera.pdf"), QByteArray(300000, 'p'));
        // Built directly, without an entry or a callback, because the test has to act while the
        // send is running.
        frmInviaEmail dlg(u.c, 20, {a});
        // Two recipients, so that at the moment of the interrupt there is still one to go.
        dlg.ImpostaDestinatari(QStringLiteral("m@x.it;c@x.it"));
        dlg.show();
        QSignalSpy fine(&dlg, &frmInviaEmail::InvioConcluso);
        dlg.findChild<QPushButton *>(QStringLiteral("cmdInvia"))->click();
        // With two recipients, half the bar is the first whole message. A server that does not
        // greet leaves nothing to measure there, so in that case the server itself is asked
        // whether it is holding.
        auto *barra = dlg.findChild<QProgressBar *>(QStringLiteral("barraInvio"));
        // Held once the whole message is out, or at the greeting.
        if (trattiene)
            QTRY_VERIFY_WITH_TIMEOUT(barra->value() >= barra->maximum() / 2, 10000);
        else
            QTRY_VERIFY_WITH_TIMEOUT(server.trattiene(0), 10000);
        // The send must still be running here, or the time measured below would say nothing about
        // the interrupt.
        QVERIFY(fine.isEmpty());
        QElapsedTimer t;
        t.start();
        dlg.findChild<QPushButton *>(QStringLiteral("cmdAnnulla"))->click();
        // Waits longer than the limit checked next, so that a slow interrupt is reported with its
        // time: one of 1400 ms passes here and fails below showing 1400.
        QVERIFY(fine.wait(5000));
        QVERIFY2(t.elapsed() < 1000, qPrintable(QString::number(t.elapsed())));
        QCOMPARE(fine.first().first().toBool(), false);
        QVERIFY(dlg.isVisible());
        QVERIFY(!dlg.findChild<QPushButton *>(QStringLiteral("cmdInvia"))->isEnabled());
        // The whole label is compared, not just its end as after a partial send: nobody was
        // served, so only the hint about starting again may be there.
        QCOMPARE(dlg.findChild<QLabel *>(QStringLiteral("lblServiti"))->text(), LeggiStringaLingua("IE25"));
        QVERIFY(dlg.Serviti().isEmpty());
        QVERIFY(script.shown().isEmpty());
        dlg.reject();
        QVERIFY(!dlg.isVisible());
    }

    // Every control the keyboard reaches has a name of its own.
    void controlsHaveUniqueNames() {
        Ufficio u;
        QVERIFY(u.ok);
        frmInviaEmail dlg(u.c, 20, {});
        dlg.show();
        // Needed because controls that are not yet visible are left out of the check.
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));
        QVERIFY2(senzaNomeProprio(dlg).isEmpty(), qPrintable(senzaNomeProprio(dlg).join(", ")));
        QCOMPARE(dlg.findChild<QLineEdit *>("txtMittente")->accessibleName(), QStringLiteral("Mittente"));
    }
    // What to remember for the next send, refused by the database: told as
    // such when the window closes, and nothing stored.
    void rememberedValuesNotStoredAreTold() {
        Ufficio u;
        QVERIFY(u.ok);
        dialogs::Script script;
        {
            // The inner block destroys the dialog before the boxes and the database are looked at.
            frmInviaEmail dlg(u.c, 20, {});
            dlg.show();
            // Differs from the sender stored for user 20, so closing the window has something to
            // write.
            dlg.findChild<QLineEdit *>("txtMittente")->setText("Protocollo <prot@ente.it>");
            const bool sqlite = u.c.dialect() == vlt::db::Dialect::SQLite;
            // Makes the connection refuse writes while reads still work, with the statement each
            // database engine understands. The dialog is thus open and filled in before its write
            // fails.
            QVERIFY(u.c.exec(sqlite ? "PRAGMA query_only = 1" : "SET default_transaction_read_only = on"));
            dlg.close();
            // The setting belongs to the connection, which the fixture goes on using, so it is
            // lifted right after the close.
            QVERIFY(u.c.exec(sqlite ? "PRAGMA query_only = 0" : "SET default_transaction_read_only = off"));
            // Failing to remember the values must not keep the window open.
            QVERIFY(!dlg.isVisible());
        }
        QCOMPARE(script.shown().size(), 1);
        // Only the start is compared, which leaves the rest of the message free to give details.
        QVERIFY2(script.shown().first().text.startsWith(LeggiStringaLingua("IE26")),
                 qPrintable(script.shown().first().text));
        QCOMPARE(u.c.scalar("SELECT Mittente FROM Utenti WHERE IDUtente = 20").toString(),
                 QString("Ufficio <uff@ente.it>"));
    }
    // The chooser's controls too, its new-contact panel open or not.
    void chooserControlsHaveUniqueNames() {
        Ufficio u;
        // With a contact list, so that its combo shows.
        QVERIFY(u.ok && u.c.exec("INSERT INTO GruppiContatti (IDGruppo, Gruppo) VALUES (7, 'Fornitori')"));
        dialogs::Script script;
        frmAggiungiDestinatariEmail f(u.c);
        f.show();
        QVERIFY(QTest::qWaitForWindowActive(&f));
        // Once with the panel closed and once with it open, because each state shows controls that
        // the other hides.
        QVERIFY2(senzaNomeProprio(f).isEmpty(), qPrintable(senzaNomeProprio(f).join(", ")));
        apriPannello(f, script);
        QVERIFY2(senzaNomeProprio(f).isEmpty(), qPrintable(senzaNomeProprio(f).join(", ")));
    }

    // A case sends its own files (its folder's, sub-folders left out) to its
    // contact, through the same dialog.
    // Only the selected files go, the sub-folder left out; with none selected, none.
    void caseFiles_data() {
        QTest::addColumn<QStringList>("selezionati");
        QTest::addColumn<QStringList>("attesi");
        QTest::newRow("none selected") << QStringList{} << QStringList{};
        QTest::newRow("a folder and a file")
            << QStringList{"sotto", "verbale.pdf"} << QStringList{"verbale.pdf"};
    }
    void caseFiles() {
        QFETCH(QStringList, selezionati);
        QFETCH(QStringList, attesi);
        Ufficio u;
        QVERIFY(u.ok);
        u.w.write(QStringLiteral("Dossiers/P1/verbale.pdf"), "v");
        // In the same folder but selected in neither row: it would turn up among the attachments
        // if the folder were read instead of the selection.
        u.w.write(QStringLiteral("Dossiers/P1/nota.txt"), "n");
        QDir().mkpath(u.w.file(QStringLiteral("Dossiers/P1/sotto")));
        QStringList file;
        for (const QString &s : selezionati)
            file << u.w.file(QStringLiteral("Dossiers/P1/") + s);
        bool aperto = false;
        QStringList nomi;
        QString destinatari;
        // Besides the user, the context carries just the callback, which notes what the dialog
        // holds and closes nothing.
        ContestoInvioEmail ctx{u.c,
                               20,
                               nullptr,
                               [&](frmInviaEmail &dlg) {
                                   aperto = true;
                                   for (const QString &a : dlg.Allegati())
                                       nomi << QFileInfo(a).fileName();
                                   destinatari = dlg.findChild<QLineEdit *>("txtDestinatario")->text();
                               },
                               {}};
        InviaEmailPratica(ctx, file, QStringLiteral("C0000001"));
        // Without this, the row with nothing selected would pass its list comparison even if no
        // dialog had opened.
        QVERIFY(aperto);
        QCOMPARE(nomi, attesi);
        // The call was given only the contact's ID, so the address has to come from the database.
        QCOMPARE(destinatari, QStringLiteral("m@x.it"));
    }

    // A file whose name is not UTF-8 is staged and sent under its shown name
    // with the others; a staged copy removed in the dialog goes to the trash.
    void fileNamedNotUtf8() {
        Ufficio u;
        QVERIFY(u.ok);
        // Both variables point into the test's own folder before anything is deleted, so the trash
        // used is not that of whoever runs the tests.
        qputenv("HOME", u.w.path().toUtf8());
        qputenv("XDG_DATA_HOME", u.w.file(QStringLiteral("data")).toUtf8());
        Server server;
        QVERIFY(server.avvia(QStringLiteral("plain")));
        QVERIFY(u.serverSu(server.porta));
        const QString a = u.w.write(QStringLiteral("docs/1/lettera.pdf"), "p");
        const QString tolto = u.w.write(QStringLiteral("docs/1/tolto.txt"), "t");
        // The byte E9 followed by a dot is not valid UTF-8. The name is decoded into a string from
        // which openRaw can get the same bytes back; an ordinary QFile name would not be sure to
        // reach this file.
        const QString grezzo =
            decodeFileName(QFile::encodeName(u.w.file(QStringLiteral("docs/1"))) + "/caf\xe9.txt");
        QFile f;
        QVERIFY(openRaw(f, grezzo, QIODevice::WriteOnly));
        f.write("LATIN1");
        f.close();
        // The byte that cannot be decoded is shown as the replacement character, U+FFFD.
        const QString mostrato = QString("caf") + QChar(0xFFFD) + ".txt";
        QStringList nomi;
        dialogs::Script script;
        ContestoInvioEmail ctx{u.c, 20, nullptr, {}, {}};
        ctx.mostraDialogo = [&](frmInviaEmail &dlg) {
            // Noted before the removal below, so all three files are expected in the list.
            for (const QString &p : dlg.Allegati())
                nomi << QFileInfo(p).fileName();
            auto *lista = dlg.findChild<QTreeWidget *>("listViewFiles");
            // Sets the selection on every row, clearing the others, so that the command removes
            // exactly one file.
            for (int i = 0; i < lista->topLevelItemCount(); ++i)
                lista->topLevelItem(i)->setSelected(lista->topLevelItem(i)->text(0) == "tolto.txt");
            dlg.findChild<QToolButton *>("cmdElimina")->click();
            dlg.findChild<QLineEdit *>("txtDestinatario")->setText(QStringLiteral("m@x.it"));
            attendiInvio(dlg);
        };
        InviaEmailProtocollo(ctx, entrata(QStringLiteral("2")), {a, grezzo, tolto});
        // In order of shown name, not in the order passed: the entry gave lettera.pdf first.
        QCOMPARE(nomi, (QStringList{mostrato, "lettera.pdf", "tolto.txt"}));
        // What went to the trash is the staged copy; the entry's own file must still be in its
        // place, as the next check shows.
        QVERIFY(QFileInfo::exists(u.w.file(QStringLiteral("data/Trash/files/tolto.txt"))));
        QVERIFY(QFileInfo::exists(tolto));
        QCOMPARE(server.conta(), 1);
        const QByteArray m = server.messaggio(1);
        QVERIFY(m.contains("lettera.pdf"));
        // EF BF BD is U+FFFD in UTF-8, written with percent signs in the attachment's name, so the
        // recipient sees the same name as the dialog.
        QVERIFY2(m.contains("caf%EF%BF%BD.txt"), m.constData());
        // The content shows that the right file was read: the six bytes of LATIN1 encode to
        // TEFUSU4x, with no padding, and can be searched for as they are.
        QVERIFY(m.contains(QByteArray("LATIN1").toBase64()));
        QVERIFY(!m.contains("tolto.txt"));
        QCOMPARE(script.unexpected(), 0);
    }

    // The list shows each document's own time, not the time it was staged.
    void attachmentKeepsItsTime() {
        Ufficio u;
        QVERIFY(u.ok);
        const QString a = u.w.write(QStringLiteral("docs/1/vecchia.pdf"), "p");
        // Days apart, because the short format may leave out the seconds and would not tell a
        // small difference from the time of staging.
        const QDateTime quando = QDateTime::currentDateTime().addDays(-5);
        {
            // Qt sets a file's time only while it is open; the block closes it again before it is
            // staged.
            QFile f(a);
            QVERIFY(f.open(QIODevice::ReadWrite));
            QVERIFY(f.setFileTime(quando, QFileDevice::FileModificationTime));
        }
        // Stays empty unless the list has exactly one row, and then the comparison at the end
        // fails.
        QString mostrato;
        ContestoInvioEmail ctx{u.c, 20, nullptr, {}, {}};
        ctx.mostraDialogo = [&](frmInviaEmail &dlg) {
            auto *lista = dlg.findChild<QTreeWidget *>("listViewFiles");
            if (lista->topLevelItemCount() == 1)
                mostrato = lista->topLevelItem(0)->text(3);
        };
        InviaEmailProtocollo(ctx, entrata(QStringLiteral("2")), {a});
        QCOMPARE(mostrato, QLocale().toString(quando, QLocale::ShortFormat));
    }

    void noServerNoDialog() {
        Ufficio u;
        QVERIFY(u.ok);
        // Spaces alone must count as no server.
        QVERIFY(u.c.exec("UPDATE Opzioni SET SMTP = ?", {QStringLiteral("   ")}));
        dialogs::Script script;
        script.answer(dialogs::OK);
        bool aperto = false;
        ContestoInvioEmail ctx{u.c, 20, nullptr, [&](frmInviaEmail &) { aperto = true; }, {}};
        InviaEmailProtocollo(ctx, entrata(QStringLiteral("2")), {});
        // The refusal comes before the dialog exists, so the callback must not have been called.
        QVERIFY(!aperto);
        QCOMPARE(script.shown().size(), 1);
        QCOMPARE(script.shown().first().icon, int(dialogs::Exclamation));
    }

    // The chooser driven as a user does: a contact picked by typing, a group
    // added (its member without an address named), a new contact entered in
    // the window's panel and then picked; OK gives every address.
    void chooserThroughWidgets() {
        Ufficio u;
        // The group has three members, each a different case: A has an address and is new to the
        // list, Nulla has neither an e-mail nor a PEC address, and Rossi will already be there.
        // Adding it must therefore give one new row.
        QVERIFY(
            u.ok &&
            u.c.exec("INSERT INTO Contatti (IDContatto, RagioneSociale, Nome, IDCountry, Email, PEC) VALUES "
                     "('C0000003', 'Rossi', 'Anna', 1, 'anna@x.it', NULL), "
                     "('C0000004', 'Nulla', NULL, 1, NULL, NULL)") &&
            u.c.exec("INSERT INTO GruppiContatti (IDGruppo, Gruppo) VALUES (7, 'Uffici')") &&
            u.c.exec("INSERT INTO DettaglioGruppiContatti (IDGruppo, IDContatto) VALUES (7, 'C0000002'), "
                     "(7, 'C0000004'), (7, 'C0000003')"));
        dialogs::Script script;
        frmAggiungiDestinatariEmail f(u.c);
        f.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f));
        auto *picker = f.findChild<vlt::miravex::Miravex8_ML *>(QStringLiteral("miravexContatti"));
        auto *pannelli = f.findChild<QStackedWidget *>();
        // The picker appears only while a row is being entered, so it is hidden until "Nuovo" is
        // pressed.
        QVERIFY(!picker->isVisible());

        f.findChild<QPushButton *>(QStringLiteral("pctNuovo"))->click();
        QVERIFY(picker->isVisible());
        picker->TextBox()->setFocus();
        digita(picker->TextBox(), QStringLiteral("ro"));
        QCOMPARE(picker->TextBox()->text(), QStringLiteral("Rossi Anna"));
        // Leaving the box is what confirms the completed name; the address then arrives on its
        // own, hence the wait.
        QTest::keyClick(picker->TextBox(), Qt::Key_Tab);
        QTRY_COMPARE(f.findChild<QLineEdit *>(QStringLiteral("txtCasellaInserimento_0"))->text(),
                     QStringLiteral("anna@x.it"));
        f.findChild<QPushButton *>(QStringLiteral("pctSalvaModifica"))->click();
        QCOMPARE(nomiInLista(f), QStringList{"Rossi Anna"});

        // The group: Rossi is already there, Nulla has no address.
        auto *gruppi = f.findChild<QComboBox *>(QStringLiteral("cmbGruppiContatti"));
        QVERIFY(gruppi->isVisible());
        gruppi->setCurrentIndex(0);
        // Agrees to add the group. The second box counted below is the one that names the member
        // without an address.
        script.answer(dialogs::Yes);
        f.findChild<QPushButton *>(QStringLiteral("pctAggiungiDaGruppo"))->click();
        QCOMPARE(nomiInLista(f), (QStringList{"Rossi Anna", "A"}));
        QCOMPARE(script.shown().size(), 2);
        QVERIFY(script.shown().last().text.contains(QStringLiteral("Nulla")));

        // A name that matches nothing opens the new-contact panel.
        f.findChild<QPushButton *>(QStringLiteral("pctNuovo"))->click();
        picker->TextBox()->setFocus();
        script.answer(dialogs::OK);
        digita(picker->TextBox(), QStringLiteral("zq"));
        auto *pannello = f.findChild<QWidget *>(QStringLiteral("fraNuovoContatto"));
        QTRY_COMPARE(pannelli->currentWidget(), pannello);
        // The name typed does not stay in the hidden picker, to be offered again.
        QTRY_VERIFY(picker->TextBox()->text().isEmpty());
        QVERIFY(!picker->isVisible());
        // A malformed e-mail is refused by the contacts' own check; the panel keeps what was typed.
        f.findChild<QLineEdit *>(QStringLiteral("txtCognome"))->setText(QStringLiteral("Zeta"));
        f.findChild<QLineEdit *>(QStringLiteral("txtEmail"))->setText(QStringLiteral("zeta@"));
        f.findChild<QPushButton *>(QStringLiteral("cmdSalva"))->click();
        QCOMPARE(script.shown().last().text, LeggiStringaLingua(QStringLiteral("1062")));
        QCOMPARE(pannelli->currentWidget(), pannello);
        f.findChild<QLineEdit *>(QStringLiteral("txtEmail"))->setText(QStringLiteral("zeta@x.it"));
        // The same panel, corrected and saved: it gives way to the recipient's row and is emptied,
        // ready for another contact.
        f.findChild<QPushButton *>(QStringLiteral("cmdSalva"))->click();
        QCOMPARE(pannelli->currentWidget(), f.findChild<QWidget *>(QStringLiteral("fraDestinatario")));
        QCOMPARE(f.findChild<QLineEdit *>(QStringLiteral("txtCognome"))->text(), QString());

        // The stored contact is found by the picker.
        picker->InsertInTextbox(QString());
        picker->TextBox()->setFocus();
        digita(picker->TextBox(), QStringLiteral("ze"));
        // Found in the same window, so the picker must look in the database again after the save.
        QCOMPARE(picker->TextBox()->text(), QStringLiteral("Zeta"));
        QTest::keyClick(picker->TextBox(), Qt::Key_Tab);
        QTRY_COMPARE(f.findChild<QLineEdit *>(QStringLiteral("txtCasellaInserimento_0"))->text(),
                     QStringLiteral("zeta@x.it"));
        f.findChild<QPushButton *>(QStringLiteral("pctSalvaModifica"))->click();
        f.findChild<QPushButton *>(QStringLiteral("cmdOK"))->click();
        // One address per row in list order, each followed by a semicolon, the last one too. A's
        // comes from the group and Zeta's from the contact just created.
        QCOMPARE(f.txtEmailDestinatari(), QStringLiteral("anna@x.it;refuse@x.it;zeta@x.it;"));
    }

    // The chooser's commands pressed with Space: after "Modifica" the focus
    // is in the row's name box, after "Salva" and "Elimina" on the list,
    // never passed on to "Elimina", where one more Space deleted a row.
    void chooserFocusAfterCommands() {
        Ufficio u;
        QVERIFY(u.ok && u.c.exec("INSERT INTO Contatti (IDContatto, RagioneSociale, Nome, IDCountry, Email) "
                                 "VALUES ('C0000003', 'Rossi', 'Anna', 1, 'anna@x.it')"));
        dialogs::Script script;
        frmAggiungiDestinatariEmail f(u.c);
        f.show();
        f.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&f));
        auto *picker = f.findChild<vlt::miravex::Miravex8_ML *>(QStringLiteral("miravexContatti"));
        auto *lista = f.findChild<QTreeWidget *>(QStringLiteral("lstvDestinatari"));
        // Gives the button the focus and presses Space on it, as from the keyboard. Calling
        // click() would leave the focus where it was, and where it goes is what this test is
        // about.
        auto premi = [&f](const char *nome) {
            auto *b = f.findChild<QPushButton *>(QLatin1String(nome));
            b->setFocus(Qt::TabFocusReason);
            QTest::keyClick(b, Qt::Key_Space);
        };
        premi("pctNuovo");
        QVERIFY(picker->TextBox()->hasFocus());
        // The picker in the name box's place is heard by the name box's caption.
        QCOMPARE(picker->TextBox()->accessibleName(), QStringLiteral("Destinatario"));
        digita(picker->TextBox(), QStringLiteral("ro"));
        QTest::keyClick(picker->TextBox(), Qt::Key_Tab);
        QTRY_COMPARE(f.findChild<QLineEdit *>(QStringLiteral("txtCasellaInserimento_0"))->text(),
                     QStringLiteral("anna@x.it"));
        premi("pctSalvaModifica");
        QCOMPARE(nomiInLista(f), QStringList{"Rossi Anna"});
        QCOMPARE(QApplication::focusWidget(), lista);
        // No row is selected by the test: the one just saved must still be the current one for
        // "Modifica" to have something to open.
        premi("pctModifica");
        QCOMPARE(QApplication::focusWidget(), picker->TextBox());
        premi("pctSalvaModifica");
        QCOMPARE(QApplication::focusWidget(), lista);
        // Deleting asks for confirmation first.
        script.answer(dialogs::Yes);
        premi("pctEliminaDestinatario");
        QCOMPARE(nomiInLista(f), QStringList{});
        // With the list now empty the exact place of the focus is left open; it just may not be
        // the delete button, where another Space would press it again.
        QVERIFY(QApplication::focusWidget() !=
                f.findChild<QWidget *>(QStringLiteral("pctEliminaDestinatario")));
    }

    // The search panel lists through the paged model and fills the row.
    void chooserSearch() {
        Ufficio u;
        QVERIFY(u.ok);
        dialogs::Script script;
        frmAggiungiDestinatariEmail f(u.c);
        f.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f));
        f.findChild<QPushButton *>(QStringLiteral("pctNuovo"))->click();
        f.findChild<QToolButton *>(QStringLiteral("cmdCercaClientePerFiltro"))->click();
        auto *testo = f.findChild<QLineEdit *>(QStringLiteral("txtTestoDaCercare"));
        // The results follow the typing, with no button pressed. Only A's address contains this
        // text.
        QTest::keyClicks(testo, QStringLiteral("refuse@"));
        auto *risultati = f.findChild<QTableView *>(QStringLiteral("lstvRisultati"));
        QCOMPARE(risultati->model()->rowCount(), 1);
        // Added to what is there, so the search is now for "refuse@nobody", which matches nothing.
        QTest::keyClicks(testo, QStringLiteral("nobody"));
        QCOMPARE(risultati->model()->rowCount(), 0);
        QCOMPARE(script.shown().size(), 0); // no message while typing
        // Now the other way in: the button runs the search, and its single result is taken without
        // selecting a row.
        testo->setText(QStringLiteral("refuse"));
        f.findChild<QPushButton *>(QStringLiteral("cmdCerca"))->click();
        f.findChild<QPushButton *>(QStringLiteral("cmdSeleziona"))->click();
        // Both the name and the address of the row come from the result chosen.
        QCOMPARE(f.findChild<QLineEdit *>(QStringLiteral("txtCasellaInserimento_13"))->text(),
                 QStringLiteral("A"));
        QCOMPARE(f.findChild<QLineEdit *>(QStringLiteral("txtCasellaInserimento_0"))->text(),
                 QStringLiteral("refuse@x.it"));
        f.findChild<QPushButton *>(QStringLiteral("pctSalvaModifica"))->click();
        QCOMPARE(nomiInLista(f), QStringList{"A"});
    }

    // Entering the hamlet of an Italian contact looks for a similar stored
    // one: the same name in the same town, or one of the same codes; each
    // contact entered is warned about once, and the warning's cancel gives
    // the new contact up.
    void similarContactWarning_data() {
        // The columns fill in the new contact; avvisato is the ID of the stored contact the
        // warning must show, empty when none is due, and annulla says how the warning is answered.
        QTest::addColumn<QString>("stato");
        QTest::addColumn<QString>("cognome");
        QTest::addColumn<QString>("nome");
        QTest::addColumn<QString>("comune");
        QTest::addColumn<QString>("codFiscale");
        QTest::addColumn<QString>("partitaIVA");
        QTest::addColumn<QString>("avvisato");
        QTest::addColumn<bool>("annulla");
        // clang-format off
        QTest::newRow("same name and town") << "Persona fisica" << "Verdi" << "Luca" << "Roma" << "" << ""
                                            << "C0000009" << false;
        // Name and town both differ from the stored contact's, so the tax code alone has to bring
        // the warning up.
        QTest::newRow("same tax code") << "Persona fisica" << "Bianchi" << "Ugo" << "Milano"
                                       << "VRDLCU80A01H501X" << "" << "C0000009" << false;
        QTest::newRow("same VAT, given up") << "Società" << "Acme" << "" << "Milano" << ""
                                            << "01234567890" << "C0000009" << true;
        // Surname and town agree but the first name does not, which is not enough.
        QTest::newRow("different person") << "Persona fisica" << "Verdi" << "Marco" << "Roma" << ""
                                          << "" << "" << false;
        // The same name without a town: two empty or unknown towns do not count as the same.
        QTest::newRow("no town") << "Persona fisica" << "Verdi" << "Luca" << "" << "" << "" << "" << false;
        // clang-format on
    }
    void similarContactWarning() {
        QFETCH(QString, stato);
        QFETCH(QString, cognome);
        QFETCH(QString, nome);
        QFETCH(QString, comune);
        QFETCH(QString, codFiscale);
        QFETCH(QString, partitaIVA);
        QFETCH(QString, avvisato);
        QFETCH(bool, annulla);
        Ufficio u;
        QVERIFY(u.ok &&
                u.c.exec("INSERT INTO Contatti (IDContatto, RagioneSociale, Nome, Comune, IDStatoGiuridico, "
                         "IDCountry, CodFiscale, PartIVA) VALUES ('C0000009', 'Verdi', 'Luca', 'Roma', 1, 1, "
                         "'VRDLCU80A01H501X', '01234567890')"));
        dialogs::Script script;
        // Answers the warning when it opens and notes which contact it showed, so it has to exist
        // before the hamlet is entered. True gives the new contact up.
        RispostaAvviso risposta(annulla);
        frmAggiungiDestinatariEmail f(u.c);
        f.show();
        QVERIFY(QTest::qWaitForWindowActive(&f));
        apriPannello(f, script);
        // The nation comes first because it decides which boxes the panel shows, the hamlet among
        // them.
        scegli(f, "cmbNazione", QStringLiteral("ITALY"));
        scegli(f, "cmbStatoGiuridico", stato);
        casella(f, "txtCognome")->setText(cognome);
        casella(f, "txtNome")->setText(nome);
        casella(f, "txtComune")->setText(comune);
        casella(f, "txtCodFiscale")->setText(codFiscale);
        casella(f, "txtPartitaIVA")->setText(partitaIVA);
        // Entering this box is what starts the search, so everything compared has to be filled in
        // before.
        casella(f, "txtFrazione")->setFocus();
        // Lets the event loop run, so that a warning opened just after the change of focus is
        // counted too.
        QTest::qWait(20);
        QCOMPARE(risposta.mostrati, avvisato.isEmpty() ? QStringList() : QStringList{avvisato});
        // Giving up closes the panel and empties it. The rest of the test needs it open, so this
        // row ends here.
        if (annulla) {
            QVERIFY(!f.findChild<QWidget *>(QStringLiteral("fraNuovoContatto"))->isVisible());
            QCOMPARE(casella(f, "txtCognome")->text(), QString());
            return;
        }
        // Once is enough for this contact: leaving and entering again is quiet.
        casella(f, "txtTelefono")->setFocus();
        casella(f, "txtFrazione")->setFocus();
        QTest::qWait(20);
        QCOMPARE(risposta.mostrati.size(), avvisato.isEmpty() ? 0 : 1);
        // A foreign contact is never looked for.
        scegli(f, "cmbNazione", QStringLiteral("FRANCE"));
        // Without the hamlet's box on show, nothing is left for the user to enter that would start
        // the search.
        QVERIFY(!casella(f, "txtFrazione")->isVisible());
        QCOMPARE(script.unexpected(), 0);
    }

    // Saved with the mouse, never passing the hamlet: the warning still comes
    // before anything is stored, and a second save after going on stores it.
    void similarContactWarnedOnSave() {
        Ufficio u;
        QVERIFY(u.ok &&
                u.c.exec("INSERT INTO Contatti (IDContatto, RagioneSociale, Nome, Comune, IDStatoGiuridico, "
                         "IDCountry) VALUES ('C0000009', 'Verdi', 'Luca', 'Roma', 1, 1)"));
        dialogs::Script script;
        // False lets the user go on with the new contact.
        RispostaAvviso risposta(false);
        frmAggiungiDestinatariEmail f(u.c);
        f.show();
        QVERIFY(QTest::qWaitForWindowActive(&f));
        apriPannello(f, script);
        scegli(f, "cmbNazione", QStringLiteral("ITALY"));
        scegli(f, "cmbStatoGiuridico", QStringLiteral("Persona fisica"));
        casella(f, "txtCognome")->setText(QStringLiteral("Verdi"));
        casella(f, "txtNome")->setText(QStringLiteral("Luca"));
        // Filling the boxes in code does not move the focus, so the hamlet is not entered and
        // saving is the first chance to warn.
        casella(f, "txtComune")->setText(QStringLiteral("Roma"));
        const auto contatti = [&u] { return u.c.scalar("SELECT COUNT(*) FROM Contatti").toInt(); };
        const int prima = contatti();
        f.findChild<QPushButton *>(QStringLiteral("cmdSalva"))->click();
        QCOMPARE(risposta.mostrati, QStringList{QStringLiteral("C0000009")});
        // The warning interrupted the save: even though the user chose to go on, nothing is stored
        // until a second save.
        QCOMPARE(contatti(), prima);
        f.findChild<QPushButton *>(QStringLiteral("cmdSalva"))->click();
        // Still one: the contact already warned about is not asked about again, and this time a
        // row is added.
        QCOMPARE(risposta.mostrati.size(), 1);
        QCOMPARE(contatti(), prima + 1);
        QCOMPARE(script.unexpected(), 0);
    }

    // A new contact typed as a user does: capitals while typing, Enter moving
    // on, the town chosen from the municipalities; it is stored with its town
    // and the nation is remembered for the chooser's next opening, where a
    // cancel brings the remembered nation back.
    void newContactWithTownAndNation() {
        Ufficio u;
        QVERIFY(u.ok);
        // Set before the chooser is built, since it keeps its formatting choice and its nation for
        // the current user; put back to 0 at the end, as the state is shared with the other tests.
        Stato().IDUtenteCorrente = 20;
        dialogs::Script script;
        {
            frmAggiungiDestinatariEmail f(u.c);
            f.show();
            QVERIFY(QTest::qWaitForWindowActive(&f));
            auto *nazione = f.findChild<QComboBox *>(QStringLiteral("cmbNazione"));
            // Nothing is remembered yet for this user, so no nation is chosen.
            QCOMPARE(nazione->currentIndex(), -1);
            apriPannello(f, script);
            auto *comuni = f.findChild<vlt::miravex::Miravex8_ML *>(QStringLiteral("miravexComuni"));
            QVERIFY(!comuni->isVisible());
            scegli(f, "cmbNazione", QStringLiteral("ITALY"));
            // For Italy the picker of municipalities takes the place of the plain town box; any
            // town typed from here on goes through it.
            QVERIFY(comuni->isVisible() && !casella(f, "txtComune")->isVisible());
            QVERIFY(f.findChild<QToolButton *>(QStringLiteral("cmdCopiaCodFiscale"))->isVisible());
            scegli(f, "cmbStatoGiuridico", QStringLiteral("Persona fisica"));
            auto *capitali = f.findChild<QCheckBox *>(QStringLiteral("chkFormattazioneCampi"));
            QVERIFY(!capitali->isChecked());
            capitali->click();
            // Stored at the click itself, without waiting for the contact to be saved.
            QCOMPARE(u.c.scalar("SELECT FormattazioneAutomatica FROM Utenti WHERE IDUtente = 20").toInt(), 1);
            auto *cognome = casella(f, "txtCognome");
            cognome->setFocus();
            digita(cognome, QStringLiteral("de rossi"));
            // Each word gets its capital, not just the first.
            QCOMPARE(cognome->text(), QStringLiteral("De Rossi"));
            QTest::keyClick(cognome, Qt::Key_Return);
            QCOMPARE(QApplication::focusWidget(), casella(f, "txtNome"));
            digita(casella(f, "txtNome"), QStringLiteral("anna"));
            QTest::keyClick(casella(f, "txtNome"), Qt::Key_Return);
            QCOMPARE(QApplication::focusWidget(), nazione);
            QTest::keyClick(nazione, Qt::Key_Return);
            // Sent straight to the address box, whose Enter must lead to the picker and not to the
            // hidden town box.
            QTest::keyClick(casella(f, "txtIndirizzo"), Qt::Key_Return);
            QCOMPARE(QApplication::focusWidget(), comuni->TextBox());
            digita(comuni->TextBox(), QStringLiteral("ro"));
            QCOMPARE(comuni->TextBox()->text(), QStringLiteral("Roma"));
            QTest::keyClick(comuni->TextBox(), Qt::Key_Tab);
            // Choosing the town fills in its postcode and province, which were not typed.
            QTRY_COMPARE(casella(f, "txtCap")->text(), QStringLiteral("00100"));
            QCOMPARE(casella(f, "txtProvincia")->text(), QStringLiteral("RM"));
            QTRY_COMPARE(QApplication::focusWidget(), casella(f, "txtProvincia"));
            // The copy button puts the VAT number into the tax code.
            casella(f, "txtPartitaIVA")->setText(QStringLiteral("01234567890"));
            f.findChild<QToolButton *>(QStringLiteral("cmdCopiaCodFiscale"))->click();
            QCOMPARE(casella(f, "txtCodFiscale")->text(), QStringLiteral("01234567890"));
            // Enter in the notes starts a new line.
            auto *note = f.findChild<QPlainTextEdit *>(QStringLiteral("txtNote"));
            // Enter moves on in the other boxes, so the notes have to be the exception, and the
            // line break has to survive as far as the database.
            note->setFocus();
            QTest::keyClicks(note, QStringLiteral("a"));
            QTest::keyClick(note, Qt::Key_Return);
            QTest::keyClicks(note, QStringLiteral("b"));
            QCOMPARE(note->toPlainText(), QStringLiteral("a\nb"));
            f.findChild<QPushButton *>(QStringLiteral("cmdSalva"))->click();
            QVERIFY(!f.findChild<QWidget *>(QStringLiteral("fraNuovoContatto"))->isVisible());
            QCOMPARE(script.unexpected(), 0);
        }
        // Read back by surname once the chooser is gone; the values below are numbered in the
        // order of the columns here.
        vlt::db::Recordset r = u.c.query("SELECT Nome, Comune, CAP, Provincia, IDCountry, IDStatoGiuridico, "
                                         "CodFiscale, Note FROM Contatti "
                                         "WHERE RagioneSociale = 'De Rossi'");
        QVERIFY(r.hasCurrent());
        QCOMPARE(r.value(0).toString(), QStringLiteral("Anna"));
        QCOMPARE(r.value(1).toString(), QStringLiteral("Roma"));
        QCOMPARE(r.value(2).toString(), QStringLiteral("00100"));
        QCOMPARE(r.value(3).toString(), QStringLiteral("RM"));
        QCOMPARE(r.value(4).toInt(), 1);
        QCOMPARE(r.value(5).toInt(), 1);
        QCOMPARE(r.value(6).toString(), QStringLiteral("01234567890"));
        QCOMPARE(r.value(7).toString(), QStringLiteral("a\nb"));
        // The chooser keeps its nation apart from the contacts window's.
        QCOMPARE(ChiaveNazioneRicordata(kNazioneDestinatariEmail), QStringLiteral("1"));
        QCOMPARE(ChiaveNazioneRicordata(kNazioneContatti), QString());

        // A second window, so what it shows comes from what was stored and not from the first
        // one's controls.
        frmAggiungiDestinatariEmail f(u.c);
        f.show();
        QVERIFY(QTest::qWaitForWindowActive(&f));
        auto *nazione = f.findChild<QComboBox *>(QStringLiteral("cmbNazione"));
        QCOMPARE(nazione->currentText(), QStringLiteral("ITALY"));
        apriPannello(f, script);
        QVERIFY(f.findChild<vlt::miravex::Miravex8_ML *>(QStringLiteral("miravexComuni"))->isVisible());
        // The choice of capitals comes back as well, in a box nobody has touched in this window.
        QVERIFY(f.findChild<QCheckBox *>(QStringLiteral("chkFormattazioneCampi"))->isChecked());
        scegli(f, "cmbNazione", QStringLiteral("FRANCE"));
        QVERIFY(casella(f, "txtComune")->isVisible() && !casella(f, "txtFrazione")->isVisible());
        // France was chosen but not saved, so the cancel returns to the stored nation and not to
        // the last one picked.
        f.findChild<QPushButton *>(QStringLiteral("cmdAnnulla"))->click();
        QCOMPARE(nazione->currentText(), QStringLiteral("ITALY"));
        Stato().IDUtenteCorrente = 0;
    }

    // An incoming entry asks first; No opens the dialog without recipients.
    void incomingAsksForRecipients() {
        Ufficio u;
        QVERIFY(u.ok);
        dialogs::Script script;
        script.answer(dialogs::No);
        // A value the dialog would not give: it tells a callback that was not called from an empty
        // list of recipients.
        QString destinatari = QStringLiteral("unset");
        ContestoInvioEmail ctx{
            u.c,
            20,
            nullptr,
            [&](frmInviaEmail &dlg) { destinatari = dlg.findChild<QLineEdit *>("txtDestinatario")->text(); },
            {}};
        InviaEmailProtocollo(ctx, entrata(QStringLiteral("1")), {});
        QCOMPARE(script.shown().size(), 1);
        // The entry's contact M does have an address, so the box is empty because of the No.
        QCOMPARE(destinatari, QString());
    }
};

QTEST_MAIN(TestMailDialog)
#include "tst_mail_dialog.moc"
