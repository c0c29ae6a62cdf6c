#include "core/mail/DestinatariEmail.h"

#include "core/database/DataAccess.h"
#include "platform/db/Connection.h"
#include "platform/db/Recordset.h"

bool LeggiRigaDestinatario(vlt::db::Connection &conn, const QString &IDContatto,
                           RigaDestinatarioEmail &riga) {
    vlt::db::Recordset rs = conn.query(
        QStringLiteral(
            "SELECT Contatti.IDContatto, Contatti.RagioneSociale, Contatti.Nome, Contatti.Email, "
            "Contatti.PEC, Contatti.Indirizzo, Contatti.Comune, Contatti.CAP, Contatti.Provincia, "
            "Contatti.Frazione, Country.Name FROM Contatti LEFT JOIN Country ON Country.IDCountry = "
            "Contatti.IDCountry WHERE Contatti.IDContatto = ?"),
        {IDContatto});
    rs.MoveFirst();
    if (!rs.hasCurrent())
        return false;
    auto t = [&](int i) { return Nz(rs.value(i)).toString(); };
    riga.IDContatto = t(0);
    riga.Nome = (t(1) + QLatin1Char(' ') + t(2)).trimmed();
    riga.Email = t(3).trimmed();
    riga.PEC = t(4).trimmed();
    riga.Indirizzo = t(5);
    riga.Comune = t(6);
    riga.CAP = t(7);
    riga.Provincia = t(8);
    riga.Frazione = t(9);
    riga.Nazione = t(10);
    return true;
}

bool RigaConIndirizzo(const RigaDestinatarioEmail &r) {
    return VerificaEmail(r.Email) || VerificaEmail(r.PEC);
}

EsitoRiga ImpostaRigaDestinatario(QList<RigaDestinatarioEmail> &righe, const RigaDestinatarioEmail &r,
                                  int indice) {
    if (r.Nome.trimmed().isEmpty())
        return EsitoRiga::NomeVuoto;
    if (!RigaConIndirizzo(r))
        return EsitoRiga::SenzaIndirizzo;
    for (int i = 0; i < righe.size(); ++i)
        if (i != indice && !r.IDContatto.isEmpty() && righe.at(i).IDContatto == r.IDContatto)
            return EsitoRiga::Duplicato;
    if (indice >= 0 && indice < righe.size())
        righe[indice] = r;
    else
        righe.append(r);
    return EsitoRiga::Aggiunta;
}

QString IndirizziDaRighe(const QList<RigaDestinatarioEmail> &righe) {
    QString out;
    for (const RigaDestinatarioEmail &r : righe) {
        if (VerificaEmail(r.Email))
            out += r.Email + QLatin1Char(';');
        else if (VerificaEmail(r.PEC))
            out += r.PEC + QLatin1Char(';');
    }
    return out;
}

ValoriRicordati LeggiValoriRicordati(vlt::db::Connection &conn, int IDUtente) {
    ValoriRicordati v;
    vlt::db::Recordset rs =
        conn.query(QStringLiteral("SELECT Mittente, Oggetto, Messaggio, MemorizzaMittente, "
                                  "MemorizzaOggetto, MemorizzaMessaggio FROM Utenti WHERE "
                                  "IDUtente = ?"),
                   {IDUtente});
    rs.MoveFirst();
    if (!rs.hasCurrent())
        return v;
    v.Mittente = Nz(rs.value(0)).toString();
    v.Oggetto = Nz(rs.value(1)).toString();
    v.Messaggio = Nz(rs.value(2)).toString();
    v.MemorizzaMittente = Nz(rs.value(3), 0).toInt() != 0;
    v.MemorizzaOggetto = Nz(rs.value(4), 0).toInt() != 0;
    v.MemorizzaMessaggio = Nz(rs.value(5), 0).toInt() != 0;
    return v;
}

bool ScriviValoriRicordati(vlt::db::Connection &conn, int IDUtente, const ValoriRicordati &v) {
    return conn.exec(
        QStringLiteral("UPDATE Utenti SET Mittente = ?, Oggetto = ?, Messaggio = ?, MemorizzaMittente = "
                       "?, MemorizzaOggetto = ?, MemorizzaMessaggio = ? WHERE IDUtente = ?"),
        {v.MemorizzaMittente ? v.Mittente.left(50) : QString(),
         v.MemorizzaOggetto ? v.Oggetto.left(255) : QString(), v.MemorizzaMessaggio ? v.Messaggio : QString(),
         v.MemorizzaMittente ? 1 : 0, v.MemorizzaOggetto ? 1 : 0, v.MemorizzaMessaggio ? 1 : 0, IDUtente});
}
