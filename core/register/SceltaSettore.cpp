/*
 * Settles which sector a new entry starts on and reads the sectors a user works in.
 * RegolaSettoreNuovoProtocollo is a pure rule over lists its caller has already read; its last
 * argument has the form SettoriUtente returns, names that are matched by their text against the
 * first list.
 */
#include "core/register/SceltaSettore.h"

#include "platform/db/Recordset.h"

int PosizioneUltimoSettore(const QString &salvato, int conteggio) {
    bool ok = false;
    const int p = salvato.trimmed().toInt(&ok);
    // Of three sectors, "2" gives 2, while "3", "-1" and an empty text give -1.
    return ok && p >= 0 && p < conteggio ? p : -1;
}

int PosizioneSettore(const QStringList &settori, const QString &testo) {
    return settori.indexOf(testo);
}

RegolaSettore RegolaSettoreNuovoProtocollo(const QStringList &settori, const QString &ultimoSettore,
                                           const QStringList &settoriUtente) {
    RegolaSettore r;
    if (settori.size() == 1) {
        r.posizione = 0;
        r.mostraSettore = false;
        return r;
    }
    r.posizione = PosizioneUltimoSettore(ultimoSettore, settori.size());
    if (settoriUtente.size() >= 2) {
        r.apriSelettore = true;
    } else if (!settoriUtente.isEmpty()) {
        // A name not in the list leaves the stored position standing.
        const int p = PosizioneSettore(settori, settoriUtente.first());
        if (p >= 0)
            r.posizione = p;
    }
    return r;
}

QString SelectSettoriUtente() {
    return QStringLiteral(
        "SELECT Settori.IDSettore, Settori.Settore, SUBSTR(Settori.Note, 1, 100) AS Descrizione "
        "FROM Settori WHERE Settori.GestitoDaTuttiGliUtenti <> 0 OR Settori.IDSettore IN "
        "(SELECT IDSettore FROM DettaglioSettoriUtenti WHERE IDUtente = ?)");
}

QVariantList ValoriSettoriUtente(int IDUtente) {
    return {IDUtente};
}

QStringList SettoriUtente(vlt::db::Connection &conn, int IDUtente) {
    QStringList r;
    const vlt::db::Recordset rs = conn.query(
        SelectSettoriUtente() + QStringLiteral(" ORDER BY Settori.IDSettore"), ValoriSettoriUtente(IDUtente));
    // A failed query gives an empty list, the same as a user without sectors.
    for (int i = 0; rs.isOpen() && i < rs.RecordCount(); ++i)
        r << rs.row(i).value(1).toString();
    return r;
}
