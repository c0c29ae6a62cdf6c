#include "core/register/Classification.h"

#include "core/archives/Titolario.h"
#include "core/startup/ErrorReport.h"

namespace {

// Reads one row and writes its levels down to livello; "" after the message
// on failure.
QString componi(vlt::db::Connection &conn, const QString &routine, const QString &id,
                LivelloTitolario livello) {
    const QString luogo = routine + QLatin1Char(' ');
    QVariantList numeri;
    QStringList descrizioni;
    StiliTitolario stili;
    if (!LeggiLivelliClassificazione(conn, luogo, id, livello, &numeri, &descrizioni, &stili))
        return {};
    QStringList parti;
    for (int i = 0; i < numeri.size(); ++i) {
        const NumeroTitolario n = ScriviNumeroTitolario(stili.codice(LivelloTitolario(i)), numeri.at(i));
        if (n.esito == NumeroTitolario::RomanoTroppoGrande)
            SegnalaNumeroRomanoTroppoGrande();
        if (n.esito == NumeroTitolario::LetteraImpossibile || n.esito == NumeroTitolario::NumeroMancante) {
            MostraErrore(luogo, kErrArgomento, QString::fromLatin1(kTxtArgomento));
            return {};
        }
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
