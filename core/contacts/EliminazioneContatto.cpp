/*
 * Deletes a contact when nothing uses it, and otherwise tells the user what does. The same
 * counting serves a plain question from a caller and the check inside the delete's own write
 * transaction. Uses the user may see become counts, the others a single flag, and the refusal text
 * is built from both. A refusal or a failed count returns before the first DELETE.
 */
#include "core/contacts/EliminazioneContatto.h"

#include "core/database/LetturaValore.h"
#include "core/register/CondizioniVisibilita.h"
#include "core/register/UsiVisibili.h"
#include "core/startup/ErrorReport.h"
#include "core/text/Language.h"
#include "platform/db/DbFailure.h"
#include "platform/db/QueuedWriteTransaction.h"
#include "platform/dialogs/Dialogs.h"

namespace {

// Each use counted twice: in all, and among what the reader may see (his
// conditions, read without a box: this runs under the write turn).
bool leggiUsi(vlt::db::Connection &conn, const QString &id, int idUtente, UsiContatto *usi, GuastoDB *g) {
    CondizioneProtocolli protocolli;
    CondizioneSQL pratiche;
    if (!LeggiCondizioneProtocolli(conn, idUtente, &protocolli, g) ||
        !LeggiCondizionePratiche(conn, idUtente, &pratiche, g))
        return false;
    // One kind of use: the FROM and WHERE text with a single placeholder for the contact's key,
    // the condition that limits what the user sees, and the counter to fill. Recipient rows take
    // the condition of the entries, hence their join to Protocolli.
    struct Uso {
        QString da;
        const CondizioneSQL &visibili;
        int *n;
    };
    const Uso usati[] = {
        {QStringLiteral("Protocolli WHERE Protocolli.IDContatto = ?"), protocolli, &usi->protocolli},
        {QStringLiteral("DettaglioProtocolliClienti d LEFT JOIN Protocolli ON Protocolli.IDProtocollo = "
                        "d.IDProtocollo WHERE d.IDContatto = ?"),
         protocolli, &usi->destinatari},
        {QStringLiteral("Pratiche WHERE Pratiche.IDContatto = ?"), pratiche, &usi->pratiche},
    };
    for (const Uso &u : usati) {
        UsiVisibili letti;
        LetturaNonRiuscita esito;
        if (!ContaUsiVisibili(conn, u.da, {id}, u.visibili, 0, &letti, &esito)) {
            *g = esito.guasto;
            return false;
        }
        *u.n = int(letti.visibili);
        // The flag accumulates: a hidden use of one kind stays recorded when the next kind has
        // none.
        usi->nascosti = usi->nascosti || letti.nascosti;
    }
    return true;
}

} // namespace

// The result is cleared first, but after a false return it may hold the counts read before the
// failure, so it must not be used then.
bool LeggiUsiContatto(vlt::db::Connection &conn, const QString &IDContatto, int idUtente, UsiContatto *usi) {
    GuastoDB g;
    *usi = {};
    return leggiUsi(conn, IDContatto, idUtente, usi, &g);
}

// Kinds with a count of 0 get no line. With 3 entries, no other visible use and some hidden ones,
// the text is CC01, then CC02 with "[N]" replaced by 3, then CC06, which carries no number.
QString MessaggioContattoInUso(const UsiContatto &usi) {
    QString testo = LeggiStringaLingua(QStringLiteral("CC01"));
    auto riga = [&](int n, const char *chiave) {
        if (n > 0)
            testo +=
                QStringLiteral("\n- ") +
                LeggiStringaLingua(QLatin1String(chiave)).replace(QLatin1String("[N]"), QString::number(n));
    };
    riga(usi.protocolli, "CC02");
    riga(usi.destinatari, "CC03");
    riga(usi.pratiche, "CC04");
    if (usi.nascosti)
        testo += QStringLiteral("\n- ") + LeggiStringaLingua(QStringLiteral("CC06"));
    return testo;
}

EsitoEliminazione EliminaContatto(vlt::db::Connection &conn, const QString &IDContatto, int idUtente) {
    static const QString luogo = QStringLiteral("EliminaContatto ");
    GuastoDB g;
    // A statement that met another's lock past the bound: the contact was
    // not deleted, as every record's delete says it.
    const auto fallito = [&](int numero, const QString &descrizione) {
        // A lock can show in the connection's last error or in the classified text; either one
        // gives the CZ07 notice instead of the error box.
        if (conn.lastErrorWasBusy() ||
            vlt::db::classifyFailure(conn, descrizione) == vlt::db::FailureKind::Locked)
            MostraAvviso(QStringLiteral("CZ07"), {}, descrizione);
        else
            MostraErrore(luogo, conn, numero, descrizione);
        return EsitoEliminazione::Fallito;
    };
    if (!ConnessioneAperta(conn, &g)) {
        MostraErrore(luogo, conn, g.numero, g.descrizione);
        return EsitoEliminazione::Fallito;
    }
    // The use is read under the writer lock, so nothing can start using the
    // contact between the check and the delete.
    vlt::db::QueuedWriteTransaction t(conn);
    if (!t.active()) {
        if (t.busy())
            MostraAvviso(QStringLiteral("CZ07"));
        else
            MostraErrore(luogo, conn, conn.lastNativeError(), conn.lastError());
        return EsitoEliminazione::Fallito;
    }
    UsiContatto usi;
    if (!leggiUsi(conn, IDContatto, idUtente, &usi, &g))
        return fallito(g.numero, g.descrizione);
    if (usi.inUso()) {
        // Rolled back before the message, so the write lock is not held while the box waits for
        // the user.
        t.rollback();
        vlt::dialogs::MsgBox(MessaggioContattoInUso(usi), vlt::dialogs::Exclamation,
                             LeggiStringaLingua(QStringLiteral("0014")));
        return EsitoEliminazione::InUso;
    }
    // Memberships and referents go before the contact they point to. A table name cannot be a
    // bound parameter, so it comes from this fixed list, while the key stays bound.
    for (const char *tabella : {"DettaglioGruppiContatti", "Referenti", "Contatti"}) {
        if (!EseguiComando(conn,
                           QStringLiteral("DELETE FROM %1 WHERE IDContatto = ?").arg(QLatin1String(tabella)),
                           {IDContatto}, &g))
            return fallito(g.numero, g.descrizione);
    }
    // Until the commit succeeds the three deletes are provisional, so a failed commit is reported
    // as Fallito.
    if (!t.commit()) {
        MostraErrore(luogo, conn, conn.lastNativeError(), conn.lastError());
        return EsitoEliminazione::Fallito;
    }
    return EsitoEliminazione::Eliminato;
}
