/*
 * Builds the printed texts of a contact from fields already read; no database is involved, just
 * labels from the language texts. One function fills the separate texts of the summary card, the
 * other returns a whole postal address as one string. Each has its own town line, with its own
 * rules for spaces and for an empty province, so a change to one does not reach the other.
 */
#include "core/contacts/IndirizzoStampa.h"

#include "core/text/Language.h"

namespace {

const QString kCrLf = QStringLiteral("\r\n");

} // namespace

TestiSchedaContatto ComponiSchedaContatto(const CampiIndirizzo &c) {
    TestiSchedaContatto t;
    // The joining blank stays when Nome is empty, so an organisation's name ends in a space.
    t.Nome = c.RagioneSociale + QLatin1Char(' ') + c.Nome;
    t.Indirizzo = c.Indirizzo;
    // The card never tests the province: an empty one prints " ()".
    const QString luogo = c.Frazione.trimmed().isEmpty()
                              ? c.Comune
                              : c.Frazione + QLatin1Char(' ') + LeggiStringaLingua(QStringLiteral("1275")) +
                                    QLatin1Char(' ') + c.Comune;
    // CAP 00100, town Roma, province RM and nation ITALY give "00100 Roma (RM)   ITALY".
    t.Indirizzo2 = c.CAP + QLatin1Char(' ') + luogo + QStringLiteral(" (") + c.Provincia +
                   QStringLiteral(")   ") + c.Nazione;

    if (!c.Telefono.isEmpty())
        t.Contatti = LeggiStringaLingua(QStringLiteral("1276")) + c.Telefono + QStringLiteral("  ");
    if (!c.NumeroFax.isEmpty())
        t.Contatti += LeggiStringaLingua(QStringLiteral("1277")) + QStringLiteral(": ") + c.NumeroFax +
                      QStringLiteral("  ");
    // Tested before the e-mail is added: with neither telephone nor fax, the e-mail starts on the
    // first line.
    if (!t.Contatti.isEmpty())
        t.Contatti += kCrLf + kCrLf;
    if (!c.Email.isEmpty())
        t.Contatti += LeggiStringaLingua(QStringLiteral("0345")) + QStringLiteral(": ") + c.Email +
                      QStringLiteral("  ");
    if (!c.PEC.isEmpty())
        t.Contatti += LeggiStringaLingua(QStringLiteral("FA34")) + QStringLiteral(": ") + c.PEC;

    if (!c.CodFiscale.isEmpty())
        t.CodfiscPartIva = LeggiStringaLingua(QStringLiteral("1280")) + c.CodFiscale;
    // Likewise, a VAT number without a tax code starts on the first line.
    if (!t.CodfiscPartIva.isEmpty())
        t.CodfiscPartIva += kCrLf + kCrLf;
    if (!c.PartIVA.isEmpty())
        t.CodfiscPartIva += LeggiStringaLingua(QStringLiteral("1281")) + c.PartIVA;
    return t;
}

QString ComponiIndirizzo(const CampiIndirizzo &c, OrigineIndirizzo origine, const QString &nomeLista) {
    const QString nome = origine == OrigineIndirizzo::Lista
                             ? nomeLista.toUpper()
                             : c.RagioneSociale.toUpper() + QLatin1Char(' ') + c.Nome.toUpper();
    QString citta = c.CAP + QLatin1Char(' ');
    if (!c.Frazione.trimmed().isEmpty())
        citta += c.Frazione + LeggiStringaLingua(QStringLiteral("1275"));
    citta += c.Comune;
    // Only an empty province is absent; one of blanks prints between brackets.
    if (!c.Provincia.isEmpty())
        citta += QStringLiteral(" (") + c.Provincia + QStringLiteral(")   ");
    else
        citta += origine == OrigineIndirizzo::Lista ? QStringLiteral("   ") : QStringLiteral("    ");
    // Without a province, the same Roma address reads "00100 Roma    ITALY" from the card, with
    // four spaces, and has three from the list.
    citta += c.Nazione;
    // An empty street still keeps its line, so the town line stays the fifth.
    return nome + kCrLf + kCrLf + c.Indirizzo + kCrLf + kCrLf + citta;
}
