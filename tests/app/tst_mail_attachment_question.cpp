// The SMTP send dialog opened from a register entry in the program's main
// window: a file added in the dialog is copied among the attachments only
// after the user said yes.

#include "ControlByName.h"
#include "DatabaseDelProgramma.h"
#include "ModaleDiProva.h"
#include "StatoRegistroDiProva.h"
#include "app/mail/frmInviaEmail.h"
#include "app/main-window/mdiFrmPrincipale.h"
#include "app/register/frmProtocollo.h"
#include "core/archives/ArchiviDiBase.h"
#include "core/register/NumerazioneProtocolli.h"
#include "core/shell/SezioniMenu.h"
#include "core/startup/RunState.h"
#include "core/text/Language.h"
#include "platform/dialogs/Dialogs.h"

#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QtTest>

namespace dlg = vlt::dialogs;

namespace {

// Outgoing entry 1 to contact C0000001, who has an address; user 1 sends
// through the office's SMTP server.
struct Ufficio : DatabaseDelProgramma {
    // Owned here so that the destructor can close the window before the database it works on goes
    // away.
    std::unique_ptr<mdiFrmPrincipale> principale;

    // Each step runs only if those before it succeeded, so ok ends up false at the first failure.
    // The window is built either way, and the test checks ok before using it.
    Ufficio() {
        ok = ok && PreparaStatoRegistro(w, c) &&
             c.exec("INSERT INTO Contatti (IDContatto, RagioneSociale, IDCountry, Email) VALUES "
                    "('C0000001', 'Rossi', 1, 'rossi@x.it')") &&
             c.exec("UPDATE Utenti SET InvioEmailTramiteCDO = 1, InvioEmailTramiteOutlook = 0 WHERE "
                    "IDUtente = 1") &&
             c.exec("UPDATE Opzioni SET SMTP = '127.0.0.1', PortaSMTP = '25', SSL = 0") &&
             c.exec("INSERT INTO Protocolli (IDProtocollo, NumProtocollo, DataProtocollo, EntrataUscita, "
                    "IDSettore, IDTipoCorrispondenza, IDTipoDocumento, IDUtente, IDContatto, "
                    "MittenteDestinatario, Oggetto) VALUES (1, 1, ?, 2, 1, 1, 1, 1, 'C0000001', 'Rossi', "
                    "'Delibera')",
                    {QStringLiteral("%1-01-10 00:00:00").arg(QDate::currentDate().year())}) &&
             AllineaNumerazione(c) && archivi::LeggiPermessi(c, 1, Stato().PermessiUtente, nullptr);
        principale = std::make_unique<mdiFrmPrincipale>(c);
        // The window's hook is replaced with one that does nothing, so the test writes no backup
        // through it.
        principale->EseguiBackup = [](const QString &) {};
    }
    // The window goes first, while the program state and the base's connection still exist; then
    // the shared state returns to its defaults.
    ~Ufficio() {
        principale.reset();
        Stato() = StatoProgramma();
    }
};

} // namespace

class TstMailAttachmentQuestion : public QObject {
    Q_OBJECT
private slots:
    void init() { ImpostaCartellaProgramma(QStringLiteral(VELTRONA_SOURCE_DIR "/share")); }

    void addedFileAskedFirst() {
        Ufficio u;
        QVERIFY(u.ok);
        const QString scelto = u.w.write(QStringLiteral("altrove/allegato.odt"), "odt");
        dlg::Script s;
        u.principale->ClickSuMenuProtocollo();
        auto *r = dynamic_cast<frmProtocollo *>(u.principale->Sezione(kSezioneProtocollo));
        QVERIFY(r);
        r->VaiAProtocollo(1);
        QStringList dopoNo, dopoSi, domande;
        // Starts as true, so the check after the dialog fails unless the callback really looked
        // for the copy.
        bool copiaDopoNo = true;
        int aperti = 0;
        // Called with the dialog that opens; one of another type is let through uncounted.
        ModaleDiProva m([&](QDialog &d) {
            auto *invio = dynamic_cast<frmInviaEmail *>(&d);
            if (!invio)
                return 0;
            ++aperti;
            QToolButton *aggiungi = ctl<QToolButton>(d, "cmdAggiungi");
            // Queued before the click, because the click runs the file choice and the question to
            // their end: the path answers the first, No the second.
            s.text(scelto).answer(dlg::No);
            aggiungi->click();
            dopoNo = invio->Allegati();
            // The folder is looked at as well as the list, since a copy made before the question
            // would not show in the list.
            copiaDopoNo = QFileInfo::exists(QDir(invio->CartellaAllegati()).filePath("allegato.odt"));
            // The same file again: an earlier No must neither block it nor spare the question.
            s.text(scelto).answer(dlg::Yes);
            aggiungi->click();
            for (const QString &a : invio->Allegati())
                dopoSi << QFileInfo(a).fileName();
            // Each message box becomes one string, text|title|icon|buttons, so that a single
            // comparison covers its whole look.
            for (const dlg::ShownBox &b : s.shown())
                if (b.kind == dlg::Kind::Message)
                    domande << b.text + QLatin1Char('|') + b.title + QLatin1Char('|') +
                                   QString::number(b.icon) + QLatin1Char('|') + QString::number(b.buttons);
            return 0;
        });
        ctl(r, "cmdInviaEmail")->click();
        // The checks stand outside the callback because a failing one returns without a value,
        // while the callback has to return an int. The count comes first: with no dialog opened,
        // the empty list below would prove nothing.
        QCOMPARE(aperti, 1);
        QVERIFY(dopoNo.isEmpty());
        QVERIFY(!copiaDopoNo);
        QCOMPARE(dopoSi, QStringList{QStringLiteral("allegato.odt")});
        QString testo = LeggiStringaLingua("0567") + QLatin1Char(' ') + LeggiStringaLingua("0568");
        testo.replace(QStringLiteral("[F]"), QStringLiteral("allegato.odt"));
        // If the language string had no [F], the replacement would change nothing and the
        // comparison below could still match a question that names no file.
        QVERIFY(testo.contains(QStringLiteral("allegato.odt")));
        const QString attesa = testo + QLatin1Char('|') + LeggiStringaLingua("0539") + QLatin1Char('|') +
                               QString::number(dlg::Exclamation) + QLatin1Char('|') +
                               QString::number(dlg::YesNo);
        // The same question twice, once for the No and once for the Yes.
        QCOMPARE(domande, (QStringList{attesa, attesa}));
        QCOMPARE(s.unexpected(), 0);
    }
};

QTEST_MAIN(TstMailAttachmentQuestion)
#include "tst_mail_attachment_question.moc"
