/*
 * Sends files by e-mail along the route set for the user. The two entry points, one for a register
 * entry and one for a case, work out recipients and subject and then branch on LeggiPercorsoEmail.
 * The SMTP route needs a configured server and opens the program's own dialog. The other routes
 * start an external mail program and fall back to a mailto link if it does not start. Since that
 * program ends later, its outcome comes back through a callback and is told from the event loop.
 */
#include "app/mail/InvioEmail.h"

#include "app/common/FinestraModale.h"
#include "app/mail/frmAggiungiDestinatariEmail.h"
#include "app/mail/frmInviaEmail.h"
#include "core/files/RecordFolders.h"
#include "core/mail/DestinatariEmail.h"
#include "core/mail/ProgrammiPosta.h"
#include "core/text/Language.h"
#include "platform/dialogs/Dialogs.h"

#include <QApplication>
#include <QDesktopServices>
#include <QPointer>
#include <QTimer>

namespace dialogs = vlt::dialogs;

namespace {

const QString kTitolo = QStringLiteral("Veltrona");

// The recipients of the entry; the chooser for an entry that is not outgoing.
QString destinatari(const ContestoInvioEmail &ctx, const DatiProtocolloEmail &d, bool senzaContattoSalta) {
    const IndirizziDestinatari r = RaccogliIndirizziDestinatari(ctx.conn, d, senzaContattoSalta);
    // Answering No gives an empty recipient list, not a cancellation: both routes go on and open
    // with no recipient filled in.
    if (r.ChiediDestinatari) {
        if (dialogs::MsgBox(LeggiStringaLingua("0542"), dialogs::YesNo | dialogs::Question, kTitolo) !=
            dialogs::Yes)
            return {};
        frmAggiungiDestinatariEmail chooser(ctx.conn, ctx.parent);
        MostraFinestraModale(chooser);
        return chooser.txtEmailDestinatari();
    }
    // Contacts without an address are named in a warning, but the addresses that were found are
    // still returned.
    if (!r.ContattiSenzaIndirizzo.isEmpty())
        dialogs::MsgBox(LeggiStringaLingua("0552") + QStringLiteral("\r\n") + r.ContattiSenzaIndirizzo,
                        dialogs::Exclamation, LeggiStringaLingua("0014"));
    return r.IndirizziDestinatari;
}

// Success is silent. A non-empty rifiutato is shown as part of the message itself; any other
// failure is shown by its own text key, with the technical part kept in the details.
void esitoProgramma(const EsitoProgrammaPosta &e, QObject *finestra) {
    if (e.ok())
        return;
    dialogs::ParentWindowScope davanti(finestra);
    if (!e.rifiutato.isEmpty()) {
        dialogs::MsgBox(LeggiStringaLingua("IE24") + QStringLiteral("\n") + e.rifiutato, dialogs::Exclamation,
                        LeggiStringaLingua("0014"));
        return;
    }
    // What failed goes into the details.
    dialogs::MsgBox(LeggiStringaLingua(ChiaveEsitoProgrammaPosta(e)), dialogs::Exclamation,
                    LeggiStringaLingua("0014"), DettagliEsitoProgrammaPosta(e));
}

void programmaPosta(const ComposizioneEmail &c, bool composizione, QObject *finestra) {
    // The program ends after the command has returned: its box waits for the
    // window's event loop, not for the process's signal.
    QPointer<QObject> davanti(finestra);
    // The outcome is captured by copy because the reference need not outlive the callback. The
    // timer hangs on qApp and not on the window, so a failure is told even if the window has gone;
    // davanti then yields null.
    auto done = [davanti](const EsitoProgrammaPosta &e) {
        QTimer::singleShot(0, qApp, [e, davanti] { esitoProgramma(e, davanti.data()); });
    };
    // Both commands share the callback and the fallback. True means the program was started and
    // the callback will report how it ended; false leads to the link below.
    const bool avviato = composizione ? AvviaComandoComposizione(c, done) : AvviaClientPredefinito(c, done);
    if (avviato)
        return;
    // Without xdg-email a link still opens the mail program, without files.
    if (!QDesktopServices::openUrl(LinkMailto(c))) {
        // No program ran, so an outcome is filled in by hand to report the failure through the
        // same box as the others.
        EsitoProgrammaPosta nessuno;
        nessuno.errore = QStringLiteral("xdg-email");
        nessuno.clientPredefinito = true;
        esitoProgramma(nessuno, finestra);
    } else if (!c.Allegati.isEmpty()) {
        dialogs::MsgBox(LeggiStringaLingua("IE23"), dialogs::Information, kTitolo);
    }
}

// The subject comes as a function because it depends on the remembered values, which are read
// here. It is called before this function returns, so the caller's lambda may capture its locals
// by reference.
void dialogoSMTP(const ContestoInvioEmail &ctx, const QStringList &file, const QString &indirizzi,
                 const std::function<QString(const ValoriRicordati &)> &oggetto) {
    frmInviaEmail dlg(ctx.conn, ctx.IDUtente, file, ctx.parent);
    dlg.ImpostaFileCertificati(ctx.fileCertificati);
    dlg.ImpostaDestinatari(indirizzi);
    dlg.ImpostaOggetto(oggetto(LeggiValoriRicordati(ctx.conn, ctx.IDUtente)));
    // The dialog lives on this stack frame, so a replacement must be done with it before
    // returning.
    if (ctx.mostraDialogo)
        ctx.mostraDialogo(dlg);
    else
        MostraFinestraModale(dlg);
}

// Where a mail program gets copies of files whose names are not UTF-8.
QString cartellaCopie() {
    // Without a temporary folder the answer stays empty; appending regardless would give
    // "/AllegatiEmail" at the root. With "/tmp" the result is "/tmp/AllegatiEmail".
    const QString t = TempDirectory();
    return t.isEmpty() ? QString() : t + QStringLiteral("/AllegatiEmail");
}

// Tells the user itself when no server is set, so callers simply stop on false.
bool serverPresente(const ContestoInvioEmail &ctx) {
    if (!ServerSMTP(ctx.conn).isEmpty())
        return true;
    dialogs::MsgBox(LeggiStringaLingua("1472"), dialogs::Exclamation, LeggiStringaLingua("0014"));
    return false;
}

} // namespace

// For SMTP the server is checked before the recipients are gathered, so the user is not asked to
// choose people for a message that cannot be sent.
void InviaEmailProtocollo(const ContestoInvioEmail &ctx, const DatiProtocolloEmail &d,
                          const QStringList &file) {
    const QStringList allegati = SoloFile(file);
    const PercorsoEmail percorso = LeggiPercorsoEmail(ctx.conn, ctx.IDUtente);
    if (percorso == PercorsoEmail::SMTP) {
        if (!serverPresente(ctx))
            return;
        const QString indirizzi = destinatari(ctx, d, false);
        dialogoSMTP(ctx, allegati, indirizzi, [&](const ValoriRicordati &v) {
            // A remembered subject takes the place of the entry's own when the user has that
            // option on; ComponiOggettoEmail then builds the final text on it.
            const QString base = v.MemorizzaOggetto ? v.Oggetto : d.Oggetto;
            return ComponiOggettoEmail(d, NumProtocolloInEmailUtente(ctx.conn, ctx.IDUtente), true, base);
        });
        return;
    }
    // Braced initialisers are evaluated from left to right, so questions about recipients come
    // before the files are prepared. The files are filtered again here because this route passes a
    // folder for copies, which the SMTP route does not need.
    const ComposizioneEmail c{IndirizziPerProgramma(destinatari(ctx, d, true)),
                              ComponiOggettoEmail(d, NumProtocolloInEmailUtente(ctx.conn, ctx.IDUtente)),
                              SoloFile(file, cartellaCopie())};
    programmaPosta(c, percorso == PercorsoEmail::ProgrammaPosta, ctx.parent);
}

// An empty contact id skips the lookup and leaves the recipient blank. The subject is blank as
// well, unless the SMTP route finds a remembered one.
void InviaEmailPratica(const ContestoInvioEmail &ctx, const QStringList &file, const QString &IDContatto) {
    const QStringList allegati = SoloFile(file);
    const QString indirizzo =
        IDContatto.isEmpty() ? QString() : IndirizzoContatto(ctx.conn, IDContatto, false);
    const PercorsoEmail percorso = LeggiPercorsoEmail(ctx.conn, ctx.IDUtente);
    if (percorso == PercorsoEmail::SMTP) {
        if (serverPresente(ctx))
            dialogoSMTP(ctx, allegati, indirizzo,
                        [](const ValoriRicordati &v) { return v.MemorizzaOggetto ? v.Oggetto : QString(); });
        return;
    }
    programmaPosta({IndirizziPerProgramma(indirizzo), QString(), SoloFile(file, cartellaCopie())},
                   percorso == PercorsoEmail::ProgrammaPosta, ctx.parent);
}
