/*
 * Pure rules for attaching scanned pages to an entry, with no state and no dialogs: each function
 * takes values and returns a verdict, a text or a measure. The name and stamp checks return an
 * enum or a bool, so the caller decides what to show or do next. The label's size and font share
 * one reading of the resolution and therefore grow together.
 */
#include "core/scanning/RegoleScansione.h"

#include "core/files/RecordFolders.h"
#include "core/text/DateText.h"

#include <cmath>

namespace vlt::scanning {

// The refused characters go before the cut, so the 20 places are filled with characters that stay.
// Blanks are changed last, and one left at the end of the cut becomes "_" too.
QString NomeAllegatoPredefinito(const QString &tipoDocumento) {
    QString nome = tipoDocumento;
    for (const QChar c : QStringLiteral("*:/\\\"?<>|"))
        nome.remove(c);
    return nome.left(20).replace(QLatin1Char(' '), QLatin1Char('_'));
}

EsitoNomeAllegato NomeAllegato(const QString &risposta, const QString &estensione, QString *nome) {
    // The answer is tested before the extension is added, since ".pdf" alone would no longer be
    // empty.
    if (risposta.isEmpty())
        return EsitoNomeAllegato::Vuoto;
    const QString n = risposta + estensione;
    // A name the file system cannot hold would only fail once the pages are converted.
    if (!NomeFileValido(n) || n.toUtf8().size() > 255)
        return EsitoNomeAllegato::Rifiutato;
    // The caller's string is written only for a valid name; on the other two results it keeps what
    // it held.
    if (nome)
        *nome = n;
    return EsitoNomeAllegato::Valido;
}

bool VerificaDatiTimbro(const DatiVerificaTimbro &d) {
    if (!LeggiDataTesto(d.DataProtocollo).isValid())
        return false;
    if (d.TipoCorrispondenza.trimmed().isEmpty() || d.TipoDocumento.trimmed().isEmpty())
        return false;
    // The document's date may be missing, but one that is given must be readable.
    if (!d.DataDocumento.isEmpty() && !LeggiDataTesto(d.DataDocumento).isValid())
        return false;
    if (d.EntrataUscita.trimmed().isEmpty() || d.Oggetto.trimmed().isEmpty() ||
        d.MittenteDestinatario.trimmed().isEmpty())
        return false;
    // A missing classification blocks the stamp only when it is both mandatory and its tree is
    // visible to the user.
    return !(d.TitolarioVuoto && d.TitolarioObbligatorio && d.AlberoTitolarioVisibile);
}

// The first obstacle found decides, so the order matters: the office's rule, then the pages, then
// the number. The completeness of the data counts only while the entry has no number yet.
EsitoTimbro ControllaTimbro(bool fileAssociatoObbligatorio, bool haPagine, const QString &numProtocollo,
                            bool datiCompleti) {
    if (fileAssociatoObbligatorio)
        return EsitoTimbro::FileObbligatorio;
    if (!haPagine)
        return EsitoTimbro::NessunaPagina;
    if (numProtocollo.isEmpty())
        return datiCompleti ? EsitoTimbro::SalvaPrima : EsitoTimbro::ConservaPagine;
    return EsitoTimbro::Applica;
}

QString RigaTimbro(const QString &modello, const TestoTimbro &t, const QString &inEntrata,
                   const QString &inUscita) {
    QString riga = modello;
    // Both placeholders take the number chosen for the first line here, while in the date line [P]
    // is the protocol number itself.
    riga.replace(QLatin1String("[N]"), t.Numero).replace(QLatin1String("[P]"), t.Numero);
    return riga + QLatin1Char(' ') + (t.Entrata ? inEntrata : inUscita);
}

QString RigaDataTimbro(const QString &modello, const TestoTimbro &t) {
    // The text names the protocol number too: a placeholder is never printed as it stands.
    QString riga = modello;
    return riga.replace(QLatin1String("[D]"), t.DataProtocollo)
        .replace(QLatin1String("[P]"), t.NumProtocollo);
}

namespace {
int risoluzioneTimbro(int risoluzione) {
    return risoluzione < 1 ? 100 : risoluzione;
}
} // namespace

// 1900 (2500 with a classified number) x 885 twips at 100 dpi, 15 twips a pixel.
QSize DimensioneEtichettaTimbro(int risoluzione, bool numeroClassificato) {
    const double r = risoluzioneTimbro(risoluzione) / 100.0;
    // At 300 dpi r is 3: 1900 * 3 / 15 = 380 by 885 * 3 / 15 = 177 pixels, and 500 wide with a
    // classified number.
    return {int(std::lround((numeroClassificato ? 2500 : 1900) * r / 15)), int(std::lround(885 * r / 15))};
}

double CorpoEtichettaTimbro(int risoluzione) {
    return 10.0 * risoluzioneTimbro(risoluzione) / 100.0;
}

QSize DimensioneMiniatura(int pagine, const QSize &intera) {
    if (pagine <= 17)
        return intera;
    // Halves to the even pixel, as the strip's other measures.
    const auto riduci = [pagine](int lato) {
        // With 34 pages a side of 101 becomes 50.5 and is rounded to 50. A side of zero or less is
        // returned unchanged, so an empty size stays empty.
        return lato <= 0 ? lato : qMax(1, int(std::nearbyint(17.0 / pagine * lato)));
    };
    return {riduci(intera.width()), riduci(intera.height())};
}

int IndiceSorgente(const QStringList &offerti, const QString &ricordato) {
    if (offerti.isEmpty())
        return -1;
    // The name is tried first, so a scanner whose name is made of digits is still found by name.
    if (const int i = offerti.indexOf(ricordato); i >= 0)
        return i;
    bool numero = false;
    const int i = ricordato.toInt(&numero);
    // The place counts from 0: with three scanners "2" selects the last, while "7" or an unknown
    // name falls back to the first.
    return numero && i >= 0 && i < offerti.size() ? i : 0;
}

} // namespace vlt::scanning
