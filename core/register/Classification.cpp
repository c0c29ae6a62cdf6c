/*
 * Composes the classification text for a key at one of three levels. The public functions differ
 * in the level they ask for and in where a failure goes: three let componi show it, while
 * LeggiClassificazione has it put in a struct. A level that cannot be written empties the whole
 * text, so no partial classification is returned.
 */
#include "core/register/Classification.h"

#include "core/archives/Titolario.h"
#include "core/startup/ErrorReport.h"

namespace {

// Reads one row and writes its levels down to livello; "" after the message
// on failure, or with the failure in *guasto when given.
QString componi(vlt::db::Connection &conn, const QString &routine, const QString &id,
                LivelloTitolario livello, GuastoDB *guasto = nullptr) {
    const QString luogo = routine + QLatin1Char(' ');
    QVariantList numeri;
    QStringList descrizioni;
    StiliTitolario stili;
    if (!LeggiLivelliClassificazione(conn, luogo, id, livello, &numeri, &descrizioni, &stili, guasto))
        return {};
    QStringList parti;
    // numeri and descrizioni run in parallel from the title down, and the index is also cast to
    // the level that picks the style, so the enum's order must match the lists.
    for (int i = 0; i < numeri.size(); ++i) {
        const NumeroTitolario n = ScriviNumeroTitolario(stili.codice(LivelloTitolario(i)), numeri.at(i));
        // A Roman number that is too large is only signalled and its level is still added; the two
        // results tested next abandon the text.
        if (n.esito == NumeroTitolario::RomanoTroppoGrande)
            SegnalaNumeroRomanoTroppoGrande();
        if (n.esito == NumeroTitolario::LetteraImpossibile || n.esito == NumeroTitolario::NumeroMancante) {
            if (guasto)
                *guasto = {kErrArgomento, QString::fromLatin1(kTxtArgomento)};
            else
                MostraErrore(luogo, kErrArgomento, QString::fromLatin1(kTxtArgomento));
            return {};
        }
        // "II" with "Finanze" gives "II Finanze"; a second level makes it "II Finanze; 3
        // Bilancio".
        parti << n.testo + QLatin1Char(' ') + descrizioni.at(i);
    }
    return parti.join(QStringLiteral("; "));
}

} // namespace

QString ClassificazioneDaIDSottoClasse(vlt::db::Connection &conn, const QString &IDSottoClasse) {
    return componi(conn, QStringLiteral("ClassificazioneDaIDSottoClasse"), IDSottoClasse,
                   LivelloTitolario::SottoClasse);
}

QString ClassificazioneDaIDClasse(vlt::db::Connection &conn, const QString &IDClasse) {
    return componi(conn, QStringLiteral("ClassificazioneDaIDClasse"), IDClasse, LivelloTitolario::Classe);
}

QString ClassificazioneDaIDTitolo(vlt::db::Connection &conn, const QString &IDTitolo) {
    return componi(conn, QStringLiteral("ClassificazioneDaIDTitolo"), IDTitolo, LivelloTitolario::Titolo);
}

bool LeggiClassificazione(vlt::db::Connection &conn, const QString &IDTitolo, const QString &IDClasse,
                          const QString &IDSottoClasse, QString *testo, GuastoDB *g) {
    *g = {};
    const LivelloScelto l = LivelloPiuProfondo(IDTitolo, IDClasse, IDSottoClasse);
    *testo = componi(conn, QString(), l.id, l.livello, g);
    // Success is judged by *g and not by the text, which is why *g is cleared at the start.
    return g->descrizione.isEmpty() && g->numero == 0;
}
