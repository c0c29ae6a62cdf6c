#pragma once
// The scanning window's rules over the entry it attaches to: the attach file
// name, the protocol stamp's checks and texts.

#include <QSize>
#include <QString>
#include <QStringList>

namespace vlt::scanning {

// The proposed name: the document type without the characters refused in
// file names, cut to 20 characters, blanks made "_".
QString NomeAllegatoPredefinito(const QString &tipoDocumento);

enum class EsitoNomeAllegato { Valido, Vuoto, Rifiutato };
// The answer to the name prompt followed by the extension (".pdf" also after
// an answer that ends with it). Empty answer: nothing to do. A name refused
// in file names, or too long for the file system, is refused whole.
EsitoNomeAllegato NomeAllegato(const QString &risposta, const QString &estensione, QString *nome);

// The entry's fields the stamp needs before it can be saved and numbered.
struct DatiVerificaTimbro {
    QString DataProtocollo;
    QString TipoCorrispondenza;
    QString TipoDocumento;
    QString DataDocumento;
    QString EntrataUscita;
    QString Oggetto;
    QString MittenteDestinatario;
    bool TitolarioVuoto = false; // no class, sub-class nor title chosen
    bool TitolarioObbligatorio = false;
    bool AlberoTitolarioVisibile = false;
};
bool VerificaDatiTimbro(const DatiVerificaTimbro &d);

enum class EsitoTimbro {
    Applica,
    FileObbligatorio, // "0845": the office attaches files otherwise
    NessunaPagina,    // "0847"
    SalvaPrima,       // the entry is saved (and numbered) first
    ConservaPagine,   // "0849"-"0851": close, keep the pages, complete the entry
};
EsitoTimbro ControllaTimbro(bool fileAssociatoObbligatorio, bool haPagine, const QString &numProtocollo,
                            bool datiCompleti);

// What the stamp shows: the first line's number is the classified number
// when the entry shows one, else the protocol number.
struct TestoTimbro {
    QString Numero;
    QString NumProtocollo;
    QString DataProtocollo;
    bool Entrata = true;
    QString Settore; // empty when the office puts no sector on stamps
};
// Lines of the label and of the PDF stamp (language texts from the caller).
QString RigaTimbro(const QString &modello, const TestoTimbro &t, const QString &inEntrata,
                   const QString &inUscita);
QString RigaDataTimbro(const QString &modello, const TestoTimbro &t);

// The stamp label over a page shown at full size follows the page's
// resolution (below 1 read as 100), so that it covers what the stamp will:
// its smallest size in pixels and its font in points.
QSize DimensioneEtichettaTimbro(int risoluzione, bool numeroClassificato);
double CorpoEtichettaTimbro(int risoluzione);

// A thumbnail's size in the strip for the number of pages: whole up to 17
// pages, beyond that 17 / pages of it, so that the strip stays as long as 17
// whole thumbnails. Never below a pixel while there is a picture.
QSize DimensioneMiniatura(int pagine, const QSize &intera);

// The scanner to select among those offered (SANE's names, in list order):
// the one remembered by name; a number remembered before names were is read
// as a place in the list; otherwise the first. -1 when none is offered.
int IndiceSorgente(const QStringList &offerti, const QString &ricordato);

} // namespace vlt::scanning
