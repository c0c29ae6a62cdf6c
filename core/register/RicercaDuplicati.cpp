/*
 * Searches the stored entries and contacts for one that repeats the values being typed. Both
 * searches build a parameterised SELECT piece by piece, adding each value in step with its
 * question mark, and read one value through LeggiEntroIlLimite, which bounds the wait on a busy
 * database. A failure is shown to the user here and *letto stays false, so a caller must read
 * *letto to tell a failed search from one that found nothing. The contact search has two stages:
 * identity first, then contact details if the first finds no one.
 */
#include "core/register/RicercaDuplicati.h"

#include "core/contacts/NuovoContatto.h"
#include "core/database/DataAccess.h"
#include "core/database/LetturaValore.h"
#include "core/register/CondizioniVisibilita.h"
#include "core/startup/ErrorReport.h"
#include "core/startup/RunState.h"
#include "core/text/DateText.h"
#include "core/text/Language.h"
#include "platform/dialogs/Dialogs.h"

#include <QStringList>
#include <QVariantList>

// Texts compare as the user reads them: letter case, accented letters
// included, plays no part on either database engine.

int ProtocolloEsistente(vlt::db::Connection &conn, const QString &idContatto, const QString &tipoDocumento,
                        const QString &oggetto, const QString &entrataUscita, const QString &dataDocumento,
                        bool *letto, int attesaMassimaMs) {
    Q_UNUSED(entrataUscita) // callers pass it; it is no part of the search
    if (letto)
        *letto = false;
    // The inner join leaves out entries whose document type has no row in TipiDocumento.
    QString sql = QStringLiteral(
        "SELECT Protocolli.IDProtocollo FROM TipiDocumento INNER JOIN Protocolli "
        "ON TipiDocumento.IDTipoDocumento = Protocolli.IDTipoDocumento "
        "WHERE Protocolli.IDContatto = ? AND vlt_fold(TipiDocumento.Descrizione) = vlt_fold(?) "
        "AND vlt_fold(Protocolli.Oggetto) = vlt_fold(?) AND ");
    QVariantList params{idContatto, tipoDocumento, oggetto};
    // In SQL an equality with Null is not true, so entries without a document date need IS NULL,
    // which takes no value.
    if (dataDocumento.isEmpty()) {
        sql += QStringLiteral("Protocolli.DataDocumento IS NULL");
    } else {
        const QDateTime d = LeggiDataOraTesto(dataDocumento);
        // An unreadable date stops the search before the database is asked; the 0 returned goes
        // with *letto false, so it does not mean that no entry exists.
        if (!d.isValid()) {
            MostraErrore(QStringLiteral("ProtocolloEsistente "), 13, QStringLiteral("Type mismatch"));
            return 0;
        }
        sql += QStringLiteral("Protocolli.DataDocumento = ?");
        params << d;
    }
    // Only an entry the signed-in user may see: the warning shows its details.
    const CondizioneSQL visibili = CondizioneBarraProtocolli(conn, Stato().IDUtenteCorrente);
    if (!visibili.sql.isEmpty()) {
        // The parentheses keep an OR inside the visibility condition from loosening the conditions
        // before it; its values come last, as its question marks do.
        sql += QStringLiteral(" AND (") + visibili.sql + QLatin1Char(')');
        params << visibili.values;
    }
    sql += QStringLiteral(" ORDER BY Protocolli.IDProtocollo");
    QVariant v;
    GuastoDB g;
    bool occupato = false;
    // Before a save, a database another program holds is waited for within
    // the save's bound, and past it told as the save would tell it.
    if (!LeggiEntroIlLimite(
            conn, attesaMassimaMs, [&] { return LeggiValore(conn, sql, params, &v, &g); }, &occupato)) {
        if (occupato && attesaMassimaMs > 0)
            MostraAvviso(QStringLiteral("DB07"));
        else
            MostraErrore(QStringLiteral("ProtocolloEsistente "), conn, g.numero, g.descrizione);
        return 0;
    }
    if (letto)
        *letto = true;
    return v.isNull() ? 0 : v.toInt();
}

QString ContattoEsistente(vlt::db::Connection &conn, const QString &statoGiuridico,
                          const QString &ragioneSociale, const QString &nome, const QString &comune,
                          const QString &telefono, const QString &fax, const QString &email,
                          const QString &pec, const QString &codFiscale, const QString &partIVA, bool *letto,
                          int attesaMassimaMs) {
    if (letto)
        *letto = false;
    GuastoDB g;
    bool occupato = false;
    // Shared end of both reads: tells the failure and returns the empty text while *letto is still
    // false.
    auto fallita = [&]() {
        // Before a save, past the save's bound it is told as the save would tell it.
        if (occupato && attesaMassimaMs > 0)
            MostraAvviso(QStringLiteral("DB07"));
        else
            MostraErrore(QStringLiteral("ContattoEsistente "), conn, g.numero, g.descrizione);
        return QString();
    };
    auto leggi = [&](const QString &sql, const QVariantList &params, QVariant *v) {
        return LeggiEntroIlLimite(
            conn, attesaMassimaMs, [&] { return LeggiValore(conn, sql, params, v, &g); }, &occupato);
    };

    // The first name counts only for a person.
    const bool persona = FormaStatoGiuridico(conn, statoGiuridico) == FormaGiuridica::Persona;

    QString sql = QStringLiteral("SELECT Contatti.IDContatto FROM StatiGiuridici INNER JOIN Contatti "
                                 "ON StatiGiuridici.IDStatoGiuridico = Contatti.IDStatoGiuridico "
                                 "WHERE vlt_fold(StatiGiuridici.Descrizione) = vlt_fold(?) "
                                 "AND vlt_fold(Contatti.RagioneSociale) = vlt_fold(?)");
    QVariantList params{statoGiuridico, ragioneSociale};
    if (persona) {
        sql += QStringLiteral(" AND vlt_fold(Contatti.Nome) = vlt_fold(?)");
        params << nome;
    }
    sql += QStringLiteral(" AND vlt_fold(Contatti.Comune) = vlt_fold(?) ORDER BY Contatti.IDContatto");
    params << comune;
    QVariant trovato;
    if (!leggi(sql, params, &trovato))
        return fallita();
    // A match on identity ends the search, even when another contact shares one of the details.
    if (!trovato.isNull()) {
        if (letto)
            *letto = true;
        return trovato.toString();
    }

    // Any one equal detail; a detail of blanks only is not empty.
    const std::pair<const char *, const QString *> dettagli[] = {
        {"Contatti.Telefono", &telefono},     {"Contatti.NumeroFax", &fax},
        {"Contatti.Email", &email},           {"Contatti.PEC", &pec},
        {"Contatti.CodFiscale", &codFiscale}, {"Contatti.PartIVA", &partIVA}};
    QStringList alternative;
    // The values of the first query must go, or they would fill the question marks of the second.
    params.clear();
    for (const auto &d : dettagli) {
        // An empty detail would match contacts whose stored detail is empty too. With just
        // telephone and fax given, the query gets two conditions joined by OR and two values.
        if (d.second->isEmpty())
            continue;
        alternative << QStringLiteral("vlt_fold(%1) = vlt_fold(?)").arg(QLatin1String(d.first));
        params << *d.second;
    }
    if (!alternative.isEmpty() &&
        !leggi(QStringLiteral("SELECT Contatti.IDContatto FROM Contatti WHERE ") +
                   alternative.join(QStringLiteral(" OR ")) + QStringLiteral(" ORDER BY Contatti.IDContatto"),
               params, &trovato))
        return fallita();
    // Also reached without a second read when all six details are empty; trovato is then still
    // Null from the first read, and the answer is the empty text.
    if (letto)
        *letto = true;
    return trovato.isNull() ? QString() : trovato.toString();
}
