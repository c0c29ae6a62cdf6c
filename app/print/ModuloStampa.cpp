/*
 * Lays out contact cards, labels and envelopes on fixed rectangles in twips and paints them at the
 * resolution of the target device. Modulo joins the geometry of a form type with its texts,
 * DisegnaModulo paints one form, and StampaModuli asks a callback for each page and sends it to
 * the printer. The outcome travels in an EsitoStampa, which SegnalaStampaNonRiuscita turns into a
 * message.
 */
#include "app/print/ModuloStampa.h"

#include "core/text/Language.h"
#include "platform/dialogs/Dialogs.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPrinter>
#include <QTextOption>

namespace vlt::print {

namespace {

constexpr double kTwipsPerInch = 1440.0;

// The table below is indexed by the numeric value of TipoModulo, so its rows must keep the order
// of that enumeration. The rectangles are in twips.
struct Geometria {
    const char *nome;
    const char *titolo; // the key of the preview's title
    QSize area;
    QRect testo;
    QRect stampa, chiudi;
};

// txtIndirizzo of the label and envelope windows; the card has its own boxes.
const Geometria kGeometrie[] = {
    {"frmStampaAnagrafica", "TQ04", {6705, 3315}, {}, {1785, 2760, 2175, 375}, {4050, 2760, 870, 375}},
    {"frmStampaIndirizzoEtichetta",
     "TQ05",
     {4485, 1890},
     {240, 180, 4215, 1590},
     {195, 1425, 2175, 375},
     {2460, 1425, 870, 375}},
    {"frmStampaIndirizzoBusta",
     "TQ06",
     {9630, 3345},
     {4560, 1680, 4830, 1590},
     {2055, 2760, 2175, 375},
     {4320, 2760, 870, 375}},
    {"frmStampaIndirizziEtichetta",
     "TQ05",
     {4485, 1890},
     {255, 180, 4200, 1470},
     {195, 1425, 2175, 375},
     {2460, 1425, 870, 375}},
    {"frmStampaIndirizziBusta",
     "TQ06",
     {9630, 3345},
     {4440, 1695, 5175, 1470},
     {2055, 2760, 2175, 375},
     {4320, 2760, 870, 375}},
};

// Same order as the texts ModuloScheda passes: name, two addresses, contacts, tax codes. The last
// two boxes are taller, with room for wrapped lines.
const QRect kCaselleScheda[] = {{255, 225, 6195, 255},
                                {255, 570, 6165, 255},
                                {255, 915, 6150, 255},
                                {255, 1260, 6150, 645},
                                {255, 2085, 6150, 645}};

// At 96 pixels per inch the scale is 96 / 1440, so a box 4215 twips wide becomes 281 pixels.
QRectF inPixel(const QRect &twips, double scala) {
    return {twips.x() * scala, twips.y() * scala, twips.width() * scala, twips.height() * scala};
}

// Each line as much of it as the width holds; what is cut is not drawn at all.
QString righeTagliate(const QString &testo, const QFontMetricsF &fm, qreal larghezza) {
    // A line cut down to nothing still stays in the list as an empty one, so the lines after it
    // keep their height.
    QStringList righe = testo.split(QLatin1Char('\n'));
    for (QString &riga : righe)
        while (!riga.isEmpty() && fm.horizontalAdvance(riga) > larghezza)
            riga.chop(1);
    return righe.join(QLatin1Char('\n'));
}

} // namespace

ModuloStampa Modulo(TipoModulo tipo, const QStringList &testi) {
    const Geometria &g = kGeometrie[int(tipo)];
    ModuloStampa m;
    m.nome = QString::fromLatin1(g.nome);
    m.chiaveTitolo = QString::fromLatin1(g.titolo);
    m.twips = g.area;
    m.pulsanti[0] = g.stampa;
    m.pulsanti[1] = g.chiudi;
    if (tipo == TipoModulo::Scheda) {
        // value(i) gives an empty string past the end of the list, so missing texts leave empty
        // boxes.
        for (int i = 0; i < 5; ++i)
            m.caselle << CasellaModulo{kCaselleScheda[i], testi.value(i)};
    } else {
        // An address keeps its lines: a wrapped name would push the town off the label.
        m.caselle << CasellaModulo{g.testo, testi.value(0), false};
    }
    return m;
}

ModuloStampa ModuloScheda(const TestiSchedaContatto &t) {
    return Modulo(TipoModulo::Scheda, {t.Nome, t.Indirizzo, t.Indirizzo2, t.Contatti, t.CodfiscPartIva});
}

QFont FontModulo() {
    QFont f = QApplication::font();
    f.setPointSizeF(8.25);
    f.setBold(false);
    return f;
}

void DisegnaModulo(QPainter &p, const ModuloStampa &m, double pixelsPerInch) {
    const double scala = pixelsPerInch / kTwipsPerInch;
    p.save();
    p.setFont(FontModulo());
    p.setPen(Qt::black);
    for (const CasellaModulo &c : m.caselle) {
        const QRectF r = inPixel(c.twips, scala);
        p.setClipRect(r);
        QString testo = c.testo;
        // Without this the split on the newline would leave a carriage return at the end of each
        // line, to be measured and drawn.
        testo.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        QTextOption opzioni(Qt::AlignLeft | Qt::AlignTop);
        opzioni.setWrapMode(c.aCapo ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::NoWrap);
        // The metrics are taken for the painter's device, because r is in that device's pixels;
        // screen metrics would cut at the wrong width on a printer.
        if (!c.aCapo)
            testo = righeTagliate(testo, QFontMetricsF(p.font(), p.device()), r.width());
        p.drawText(r, testo, opzioni);
    }
    p.restore();
}

EsitoStampa StampaModuli(QPrinter &printer, int n, const std::function<ModuloStampa(int)> &pagina) {
    EsitoStampa esito;
    if (n <= 0) {
        esito.riuscita = true;
        return esito;
    }
    // The first form is needed before the painter begins, since a PDF takes its page size from it:
    // a label of 4485 by 1890 twips gives about 79.1 by 33.3 mm. Later pages keep that size; other
    // outputs keep the printer's own page.
    ModuloStampa m = pagina(0);
    if (printer.outputFormat() == QPrinter::PdfFormat) {
        const QSizeF mm(m.twips.width() * 25.4 / kTwipsPerInch, m.twips.height() * 25.4 / kTwipsPerInch);
        printer.setFullPage(true);
        printer.setPageLayout(QPageLayout(QPageSize(mm, QPageSize::Millimeter), QPageLayout::Portrait,
                                          QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter));
    }
    QPainter p;
    if (!p.begin(&printer)) {
        esito.errore = printer.printerName();
        return esito;
    }
    const double dpi = printer.resolution();
    for (int i = 0; i < n; ++i) {
        // The first form is already built and begin has opened its page, so only the later ones
        // call the callback and newPage.
        if (i > 0) {
            m = pagina(i);
            if (!printer.newPage()) {
                esito.errore = printer.printerName();
                p.end();
                return esito;
            }
        }
        DisegnaModulo(p, m, dpi);
        ++esito.pagine;
    }
    esito.riuscita = p.end();
    return esito;
}

// Success and cancellation stay silent. The error text goes to the log only; the user gets a
// general message.
void SegnalaStampaNonRiuscita(const EsitoStampa &esito) {
    if (esito.riuscita || esito.annullata)
        return;
    if (!esito.errore.isEmpty())
        qWarning("Print not done: %s", qPrintable(esito.errore));
    dialogs::MsgBox(LeggiStringaLingua(QStringLiteral("TQ07")), dialogs::OKOnly | dialogs::Exclamation,
                    LeggiStringaLingua(QStringLiteral("H01")));
}

} // namespace vlt::print
