#pragma once
// The small prints laid out like windows, in twips (1440 to the inch): the
// contact card, the address label and the envelope. One drawing serves the
// preview on screen and the page on the printer, at the same physical size.

#include "core/contacts/IndirizzoStampa.h"

#include <QFont>
#include <QList>
#include <QRect>
#include <QSize>
#include <QString>
#include <functional>

class QPainter;
class QPrinter;

namespace vlt::print {

struct CasellaModulo {
    QRect twips; // left, top, width, height
    QString testo;
    bool aCapo = true; // long lines wrap; otherwise each is cut at the box's edge
};

struct ModuloStampa {
    QString nome;         // the window's name
    QString chiaveTitolo; // the key of what the preview window is called
    QSize twips;          // the client area: the printed size
    QRect pulsanti[2];    // print and close buttons, shown on screen only
    QList<CasellaModulo> caselle;
};

enum class TipoModulo { Scheda, Etichetta, Busta, EtichettaLista, BustaLista };

// The layout of a kind of print with its texts: the card takes the five card
// texts in order, the others one address.
ModuloStampa Modulo(TipoModulo tipo, const QStringList &testi);
ModuloStampa ModuloScheda(const TestiSchedaContatto &t);

// The default dialog font of these windows (8.25 point).
QFont FontModulo();

// Draws the boxes of a print at the painter's origin; pixelsPerInch is the
// device's. Text wraps at the box's width, or has each line cut there, and is
// cut at the box's bottom edge.
void DisegnaModulo(QPainter &p, const ModuloStampa &m, double pixelsPerInch);

struct EsitoStampa {
    bool riuscita = false;
    bool annullata = false; // the user chose not to print: nothing to tell
    int pagine = 0;
    QString errore;
};

// Tells the user that a print did not happen, in the words the report
// window's print uses; nothing for a print done or cancelled.
void SegnalaStampaNonRiuscita(const EsitoStampa &esito);

// One print job with one page per print (pagina(0) ... pagina(n - 1)), on the
// printer as given. A PDF file gets pages of the print's own size.
EsitoStampa StampaModuli(QPrinter &printer, int n, const std::function<ModuloStampa(int)> &pagina);

} // namespace vlt::print
