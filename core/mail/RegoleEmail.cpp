/*
 * Works out whom an entry's e-mail goes to, what its subject says and by which route the user
 * sends it. RaccogliIndirizziDestinatari takes the certified or ordinary kind from the entry's
 * type and asks IndirizzoContatto for the main contact and, when the list is shown, for the
 * further ones. ComponiOggettoEmail works on the entry's data and the language texts, without the
 * database. Nothing is cached: contacts, user flags and options are looked up at each call.
 */
#include "core/mail/RegoleEmail.h"

#include "core/database/DataAccess.h"
#include "core/options/OpzioniUtente.h"
#include "core/text/Language.h"

namespace {

const QString kCrLf = QStringLiteral("\r\n");

QString colonnaContatto(vlt::db::Connection &conn, const QString &colonna, const QString &IDContatto) {
    return Nz(DLookup(conn, colonna, QStringLiteral("Contatti"), QStringLiteral("IDContatto = ?"),
                      {IDContatto}))
        .toString()
        .trimmed();
}

// A missing row and a NULL column both count as off; any other number than 0 is on, -1 as well as
// 1.
bool flag(vlt::db::Connection &conn, const char *colonna, int IDUtente) {
    const QVariant v = DLookup(conn, QLatin1String(colonna), QStringLiteral("Utenti"),
                               QStringLiteral("IDUtente = ?"), {IDUtente});
    return !v.isNull() && v.toInt() != 0;
}

} // namespace

// The whole text must match, in upper or lower case: "Posta Certificata" does, "PEC urgente" does
// not.
bool TipoCorrispondenzaCertificato(const QString &tipo) {
    const QString t = tipo.toLower();
    return t == QLatin1String("pec") || t == QLatin1String("posta certificata") ||
           t == QLatin1String("posta elettronica certificata");
}

QString IndirizzoContatto(vlt::db::Connection &conn, const QString &IDContatto, bool certificato) {
    const QString prima = certificato ? QStringLiteral("PEC") : QStringLiteral("EMail");
    const QString dopo = certificato ? QStringLiteral("EMail") : QStringLiteral("PEC");
    QString a = colonnaContatto(conn, prima, IDContatto);
    if (VerificaEmail(a))
        return a;
    a = colonnaContatto(conn, dopo, IDContatto);
    return VerificaEmail(a) ? a : QString();
}

IndirizziDestinatari RaccogliIndirizziDestinatari(vlt::db::Connection &conn, const DatiProtocolloEmail &d,
                                                  bool senzaContattoSalta) {
    IndirizziDestinatari r;
    if (d.EntrataUscita != QLatin1String("2")) {
        r.ChiediDestinatari = true;
        return r;
    }
    // Empty, with ChiediDestinatari still false: the contact's name is not reported as lacking an
    // address.
    if (senzaContattoSalta && d.IDContatto.isEmpty())
        return r;
    const bool certificato = TipoCorrispondenzaCertificato(d.TipoCorrispondenza);
    const QString principale = IndirizzoContatto(conn, d.IDContatto, certificato);
    if (!principale.isEmpty())
        r.IndirizziDestinatari = principale;
    else
        r.ContattiSenzaIndirizzo += d.MittenteDestinatario + kCrLf;
    if (d.ListaDestinatariVisibile) {
        for (const auto &[id, nome] : d.AltriDestinatari) {
            const QString a = IndirizzoContatto(conn, id, certificato);
            // Each address goes in front, so main contact m and further ones a, b give "b;a;m".
            // Without a main address the text ends in ";", an empty part that DividiDestinatari
            // skips.
            if (!a.isEmpty())
                r.IndirizziDestinatari = a + QLatin1Char(';') + r.IndirizziDestinatari;
            else
                r.ContattiSenzaIndirizzo += nome + kCrLf;
        }
    } else if (VerificaEmail(d.Email)) {
        // The entry's own address replaces the contact's, so no name is left to report as missing.
        r.IndirizziDestinatari = d.Email;
        r.ContattiSenzaIndirizzo.clear();
    }
    return r;
}

QString ComponiOggettoEmail(const DatiProtocolloEmail &d, bool NumProtocolloInEmail, bool dataOvunque,
                            const QString &oggetto) {
    // A null oggetto means none was given and takes the entry's; an empty one that is not null
    // stays empty.
    QString s = oggetto.isNull() ? d.Oggetto : oggetto;
    if (!NumProtocolloInEmail)
        return s;
    const QString numero =
        d.ProtTitolarioVisibile && !d.ProtTitolario.isEmpty() ? d.ProtTitolario : d.NumProtocollo;
    QString protocollo = LeggiStringaLingua(QStringLiteral("0545")).replace(QLatin1String("[P]"), numero);
    // The date text names the number too in some languages.
    QString data = LeggiStringaLingua(QStringLiteral("0108")).replace(QLatin1String("[P]"), numero);
    // With the date 01/02/2024, the subject "Atto [D]" begins "Atto 01/02/2024 - " here, while
    // below it keeps its "[D]" and just the protocol part gets the date.
    if (dataOvunque) {
        s = s + QStringLiteral(" - ") + protocollo + QLatin1Char(' ') + data;
        return s.replace(QLatin1String("[D]"), d.DataProtocollo);
    }
    data.replace(QLatin1String("[D]"), d.DataProtocollo);
    return s + QStringLiteral(" - ") + protocollo + QLatin1Char(' ') + data;
}

PercorsoEmail LeggiPercorsoEmail(vlt::db::Connection &conn, int IDUtente) {
    // Read as the options read it, so that the route sent by is the one shown.
    switch (ModoInvioEmailDa(flag(conn, "InvioEmailTramiteCDO", IDUtente),
                             flag(conn, "InvioEmailTramiteOutlook", IDUtente))) {
    case InvioSMTP:
        return PercorsoEmail::SMTP;
    case InvioOutlook:
        return PercorsoEmail::ProgrammaPosta;
    default:
        return PercorsoEmail::ClientPredefinito;
    }
}

bool NumProtocolloInEmailUtente(vlt::db::Connection &conn, int IDUtente) {
    return flag(conn, "NumProtocolloInEmail", IDUtente);
}

QString ServerSMTP(vlt::db::Connection &conn) {
    return Nz(DLookup(conn, QStringLiteral("SMTP"), QStringLiteral("Opzioni"))).toString().trimmed();
}
