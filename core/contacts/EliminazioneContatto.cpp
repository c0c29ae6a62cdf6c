#include "core/contacts/EliminazioneContatto.h"

#include "core/database/LetturaValore.h"
#include "core/startup/ErrorReport.h"
#include "core/text/Language.h"
#include "platform/db/QueuedWriteTransaction.h"
#include "platform/dialogs/Dialogs.h"

namespace {

bool conta(vlt::db::Connection &conn, const char *tabella, const QString &id, int *n, GuastoDB *g) {
    QVariant v;
    if (!LeggiValore(
            conn, QStringLiteral("SELECT COUNT(*) FROM %1 WHERE IDContatto = ?").arg(QLatin1String(tabella)),
            {id}, &v, g))
        return false;
    *n = v.toInt();
    return true;
}

bool leggiUsi(vlt::db::Connection &conn, const QString &id, UsiContatto *usi, GuastoDB *g) {
    return conta(conn, "Protocolli", id, &usi->protocolli, g) &&
           conta(conn, "DettaglioProtocolliClienti", id, &usi->destinatari, g) &&
           conta(conn, "Pratiche", id, &usi->pratiche, g);
}

} // namespace

bool LeggiUsiContatto(vlt::db::Connection &conn, const QString &IDContatto, UsiContatto *usi) {
    GuastoDB g;
    *usi = {};
    return leggiUsi(conn, IDContatto, usi, &g);
}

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
    return testo;
}

EsitoEliminazione EliminaContatto(vlt::db::Connection &conn, const QString &IDContatto) {
    static const QString luogo = QStringLiteral("EliminaContatto ");
    GuastoDB g;
    if (!ConnessioneAperta(conn, &g)) {
        MostraErrore(luogo, conn, g.numero, g.descrizione);
        return EsitoEliminazione::Fallito;
    }
    // The use is read under the writer lock, so nothing can start using the
    // contact between the check and the delete.
    vlt::db::QueuedWriteTransaction t(conn);
    if (!t.active()) {
        if (t.busy())
            vlt::dialogs::MsgBox(LeggiStringaLingua(QStringLiteral("CZ07")), vlt::dialogs::Exclamation,
                                 LeggiStringaLingua(QStringLiteral("0014")));
        else
            MostraErrore(luogo, conn, conn.lastNativeError(), conn.lastError());
        return EsitoEliminazione::Fallito;
    }
    UsiContatto usi;
    if (!leggiUsi(conn, IDContatto, &usi, &g)) {
        MostraErrore(luogo, conn, g.numero, g.descrizione);
        return EsitoEliminazione::Fallito;
    }
    if (usi.inUso()) {
        t.rollback();
        vlt::dialogs::MsgBox(MessaggioContattoInUso(usi), vlt::dialogs::Exclamation,
                             LeggiStringaLingua(QStringLiteral("0014")));
        return EsitoEliminazione::InUso;
    }
    for (const char *tabella : {"DettaglioGruppiContatti", "Referenti", "Contatti"}) {
        if (!EseguiComando(conn,
                           QStringLiteral("DELETE FROM %1 WHERE IDContatto = ?").arg(QLatin1String(tabella)),
                           {IDContatto}, &g)) {
            MostraErrore(luogo, conn, g.numero, g.descrizione);
            return EsitoEliminazione::Fallito;
        }
    }
    if (!t.commit()) {
        MostraErrore(luogo, conn, conn.lastNativeError(), conn.lastError());
        return EsitoEliminazione::Fallito;
    }
    return EsitoEliminazione::Eliminato;
}
