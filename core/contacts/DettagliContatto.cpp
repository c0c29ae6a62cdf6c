/*
 * Reads one contact by its key in a single query and returns it as display texts, plus the two
 * choices that decide its layout: person or organisation, Italian or foreign. The LEFT JOINs keep
 * the row when its legal status or nation has no match. Both choices come from the rules the entry
 * windows use.
 */
#include "core/contacts/DettagliContatto.h"

DettagliContatto LeggiDettagliContatto(vlt::db::Connection &conn, const QString &IDContatto) {
    DettagliContatto d;
    vlt::db::Recordset rs = conn.query(
        QStringLiteral(
            "SELECT StatiGiuridici.Descrizione, c.RagioneSociale, c.Nome, Country.Name, c.Indirizzo, "
            "c.Comune, c.CAP, c.Provincia, c.Frazione, c.Telefono, c.NumeroFax, c.Email, c.PEC, "
            "c.CodFiscale, c.PartIVA, c.Note, StatiGiuridici.IDTipoStatoGiuridico "
            "FROM Contatti c LEFT JOIN StatiGiuridici ON StatiGiuridici.IDStatoGiuridico = "
            "c.IDStatoGiuridico "
            "LEFT JOIN Country ON Country.IDCountry = c.IDCountry WHERE c.IDContatto = ?"),
        {IDContatto});
    if (!rs.isOpen() || rs.RecordCount() == 0)
        return d;
    rs.MoveFirst();
    // The order must follow the SELECT list: entry 0 takes Descrizione, entry 15 takes Note. A
    // column inserted in between shifts the texts and the index 16 read below.
    QString *campi[] = {&d.StatoGiuridico,
                        &d.RagioneSociale,
                        &d.Nome,
                        &d.Nazione,
                        &d.Indirizzo,
                        &d.Comune,
                        &d.CAP,
                        &d.Provincia,
                        &d.Frazione,
                        &d.Telefono,
                        &d.Fax,
                        &d.Email,
                        &d.PEC,
                        &d.CodFiscale,
                        &d.PartitaIVA,
                        &d.Note};
    for (int i = 0; i < int(std::size(campi)); ++i)
        *campi[i] = rs.value(i).isNull() ? QString() : rs.value(i).toString();
    d.trovato = true;
    // A status without a match gives Null here, which converts to 0 and so to an organisation.
    d.forma = FormaDaTipoStatoGiuridico(rs.value(16).toInt());
    d.disposizione = DisposizionePerNazione(d.Nazione);
    return d;
}
