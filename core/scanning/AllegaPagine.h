#pragma once
// Attaching the scanned pages to the entry's folder: one BMP or JPEG page, or
// every page in one PDF with the protocol stamp on the first. Nothing here
// shows a box: what the user should read comes back in the result.

#include "core/imaging/ImagingMessage.h"
#include "platform/db/Connection.h"

#include <QString>
#include <QStringList>

namespace vlt::scanning {

class PageStore;

enum class FormatoAllegato { BMP, JPEG, PDF };

// The stamp drawn on the PDF's first page.
struct TimbroPdf {
    bool attivo = false;
    // The label's place over the page view, as a fraction of its width and
    // height; the PDF maps it onto 21 x 29 cm of the first page.
    double relX = 0, relY = 0;
    QString riga1, riga2, riga3;
    bool numeroClassificato = false; // the wider background of a classified number
};

struct EsitoAllegaPagine {
    bool ok = false;
    QString percorso; // the file written, under its final name
    vlt::imaging::ImagingMessages messages;
};

struct ContestoAllegato {
    QString cartellaDestinazione;
    QString cartellaLavoro;    // private work folder for the converted pages
    QString cartellaProgramma; // font metrics and the stamp's background
};

// Writes the file; a name already used in the folder gets "(n)". Pages stay
// in the store (the caller empties it once the file is recorded). On failure
// no file is left in the destination folder.
EsitoAllegaPagine AllegaPagine(const PageStore &pagine, int paginaSelezionata, FormatoAllegato formato,
                               const QString &nome, const TimbroPdf &timbro,
                               const ContestoAllegato &contesto);

// The PDF of JPEG pages, one per A4 page, each at most 21 cm wide, the stamp
// on the first; pagine and jpeg are the store's files and their JPEG forms.
// A page the writer cannot take ends it: no file, false, and its index in
// *paginaFallita (-1 otherwise).
bool CreaPDFdaJPG(const QStringList &pagine, const QStringList &jpeg, const QString &percorso,
                  const TimbroPdf &timbro, const QString &cartellaProgramma,
                  vlt::imaging::ImagingMessages *messages, int *paginaFallita = nullptr);

// The log line of an attached file: the texts with "[D]", "[F]" and "[P]" filled in.
struct DatiRegistroAllegato {
    QString DataProtocollo, NumProtocollo, nomeFile, impronta;
    bool entrata = true;
    bool registrazioneImpronta = false;
};
QString TestoLogAllegato(const DatiRegistroAllegato &d);

// The entry the file was attached to.
struct VoceAllegato {
    int IDProtocollo = 0;
    bool inInserimento = false; // not stored yet: the fingerprint waits in its box
    QString improntaMostrata;   // the fingerprint the entry shows already
    DatiRegistroAllegato dati;
};
struct EsitoRegistraAllegato {
    QString impronta;           // the file's fingerprint ("" when not recorded)
    bool improntaNuova = false; // the entry had none: its box takes this one
    bool ok = true;             // false when a row could not be written
    QString rifiuto;            // he may no longer see the entry: nothing written
};
// Fingerprint (when the office records them) and log row of the attached
// file, written only while the signed-in user may still see a stored entry.
EsitoRegistraAllegato RegistraAllegato(vlt::db::Connection &conn, const VoceAllegato &voce,
                                       const QString &percorso);

} // namespace vlt::scanning
