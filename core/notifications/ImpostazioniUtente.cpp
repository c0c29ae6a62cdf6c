/*
 * Turns one user's row in Utenti into an OpzioniUtenteCorrente. A single query brings the option
 * columns, a missing row is told apart from a failed read, and the values are gathered in a local
 * copy that replaces the caller's struct as the last step, so the caller sees either the full new
 * set or its old one.
 */
#include "core/notifications/ImpostazioniUtente.h"

#include "core/startup/ErrorReport.h"
#include "core/startup/RunState.h"
#include "core/text/Language.h"
#include "platform/db/Recordset.h"
#include "platform/dialogs/Dialogs.h"

using namespace vlt;

bool CaricaImpostazioniUtente(db::Connection &conn, int IDUtente, OpzioniUtenteCorrente &opzioni) {
    db::Recordset r = conn.query(
        QStringLiteral("SELECT AttivaNotifica, MinutiNotifica, StampaCodBarre, EstraiAllegatiDaEmail, "
                       "FileAssociatoProtocolloObbligatorio, TitolarioObbligatorio, GestioneTitolario, "
                       "NoteInListaProtocolli, OrdinamentoProtocolliCrescente, OrdinamentoPraticheCrescente, "
                       "FormattazioneAutomatica, NumProtocolloInEmail FROM Utenti WHERE IDUtente = ?"),
        {IDUtente});
    if (!r.hasCurrent()) {
        // A row another program deleted meanwhile, or a read that failed.
        if (r.isOpen())
            MostraAvviso(QStringLiteral("TS04"));
        else
            MostraErroreDatabase(QStringLiteral("CaricaImpostazioniUtente "), conn, true);
        return false;
    }
    // Reads a column as a yes/no option: zero is off and any other number is on; a Null converts
    // to 0 and so reads as off.
    auto flag = [&](const char *c) { return r.value(QLatin1String(c)).toInt() != 0; };
    OpzioniUtenteCorrente o;
    // The switch and the interval become one number: with MinutiNotifica at 15 the result is 15
    // when AttivaNotifica is on and 0 when it is off.
    o.MinutiControlloNotifiche =
        flag("AttivaNotifica") ? r.value(QStringLiteral("MinutiNotifica")).toInt() : 0;
    o.StampaCodBarre = flag("StampaCodBarre");
    o.EstraiAllegatiDaEmail = flag("EstraiAllegatiDaEmail");
    o.FileAssociatoProtocolloObbligatorio = flag("FileAssociatoProtocolloObbligatorio");
    o.TitolarioObbligatorio = flag("TitolarioObbligatorio");
    o.GestioneTitolario = flag("GestioneTitolario");
    o.NoTitolo = false;
    o.NoteInListaProtocolli = flag("NoteInListaProtocolli");
    o.OrdinamentoProtocolliCrescente = flag("OrdinamentoProtocolliCrescente");
    o.OrdinamentoPraticheCrescente = flag("OrdinamentoPraticheCrescente");
    o.FormattazioneAutomatica = flag("FormattazioneAutomatica");
    o.NumProtocolloInEmail = flag("NumProtocolloInEmail");
    opzioni = o;
    return true;
}
