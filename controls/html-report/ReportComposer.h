#pragma once
// Page composition of the HTML report, without widgets: the fixed parts, one
// unit at a time, page breaks by laid-out height, the closed pages in
// "Corpo.htm" and the assembled report in "Stampa.htm", both in a private
// temporary folder of the instance.
//
// A unit's height is measured on its own (and next to the unit before it
// where that makes a difference), so adding a unit costs the same on the
// first page and on the thousandth; the page being filled is never laid out
// again as a whole.

#include <QBuffer>
#include <QByteArray>
#include <QFile>
#include <QHash>
#include <QString>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QVector>
#include <functional>
#include <memory>

namespace vlt::quorvel {

class ReportComposer {
public:
    // Width of the view the heights refer to, in pixels.
    static constexpr qreal kLarghezzaVista = 808;
    static constexpr int kAltezzaMaxPaginaIniziale = 1170;

    ReportComposer();
    ~ReportComposer();
    ReportComposer(const ReportComposer &) = delete;
    ReportComposer &operator=(const ReportComposer &) = delete;

    // The private folder; empty when it could not be made (pages then stay in
    // memory).
    QString temporaryFolder() const;
    QString errorString() const { return m_tempError; }

    QString intestazione, intestazioneInf, intestazionePagina, intestazionePaginaInf, separatorePagina;
    int altezzaMaxPagina = kAltezzaMaxPaginaIniziale;

    // ResettaValori's part: parts emptied, page 1, no units, files deleted.
    void reset();

    // AggiungiUnita: true when the unit opened a new page. Units given the
    // same non-empty heightKey lay out alike (their caller vouches for it), so
    // the key's height is measured once and checked again now and then; one
    // check that disagrees turns the keys off for the rest of the report.
    bool add(const QString &unit, const QString &heightKey = {});
    // Units whose height came from their key, without a layout.
    int unitsByKey() const { return m_unitsByKey; }
    bool keysTrusted() const { return m_keysTrusted; }

    int pages() const { return m_pages; }
    int units() const { return m_units; }
    // Laid-out height of the page being filled as the last unit left it.
    qreal pageHeight() const { return m_pageHeight; }

    // The page being filled ("Corpo"); writing it starts its measure anew.
    QString corpo() const { return m_corpo; }
    void setCorpo(const QString &text);

    // Height of the page being filled, laid out whole, head and tail included
    // (AltezzaPagina), and of the same without units (CalcolaAltezzaSenzaCorpo).
    int measurePage();
    int measureWithoutUnits();
    // The document a measuring pass lays out for the given units text.
    QString measuringDocument(const QString &body) const;

    // VisualizzaContenuto: writes the whole report to "Stampa.htm".
    bool assemble();
    bool assembled() const { return m_assembled; }
    // The assembled report ("Stampa.htm"), empty before assemble().
    QString reportText() const;

    // One page as its own document: head, the page with its header and
    // footer, tail; no page-break marker. Pages count from 1.
    QString pageDocument(int page) const;

    // Laid-out height of a whole HTML text at the view's width.
    qreal layoutHeight(const QString &html);

private:
    void writeClosedPage(const QString &text);
    QByteArray closedPage(int page) const;
    QString strip(const QString &text) const;
    // What follows the head in a measuring document, and in one of units
    // laid out under the page header (as on any page).
    QString measuringRest(const QString &body) const;
    QString unitRest(const QString &units) const;
    qreal measure(const QString &rest);
    void writeReport(const std::function<void(const QByteArray &)> &write) const;

    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_tempError;
    std::unique_ptr<QFile> m_corpoFile;
    std::unique_ptr<QFile> m_stampaFile;
    bool m_corpoWritable = true;
    QByteArray m_corpoMemory; // closed pages when there is no folder
    QByteArray m_stampaMemory;
    QVector<QPair<qint64, qint64>> m_closed; // offset and length of each closed page
    QString m_corpo;
    int m_pages = 1;
    int m_units = 0;
    bool m_assembled = false;

    // Measure of the page being filled: its height, the last piece added and
    // that piece's height laid out alone.
    qreal m_pageHeight = 0;
    QString m_lastPiece;
    qreal m_lastPieceHeight = 0;
    quint64 m_partsKey = 0;
    qreal m_base = 0; // the page with no units
    bool m_adjacencyMatters = false;
    int m_alikeChecked = 0;

    // Heights laid out alone by key, for the parts as they stand.
    QHash<QString, qreal> m_heightByKey;
    bool m_keysTrusted = true;
    int m_unitsByKey = 0;
    int m_keyUses = 0;

    QTextDocument m_measure;
    quint64 partsKey() const;
};

} // namespace vlt::quorvel
