/*
 * Breaks a report into pages by the height its HTML takes when laid out at a fixed width. add
 * appends units to the open page, m_corpo, and when the next one does not fit it stores that page
 * through writeClosedPage and starts another; m_closed notes where each stored page lies, in a
 * temporary file or in memory. assemble joins the closed pages and the open one into the text that
 * reportText returns, while pageDocument builds a single page straight from the stored pieces.
 * Measured heights belong to the fixed parts in force, and partsKey tells add when those have
 * changed.
 */
#include "controls/html-report/ReportComposer.h"

#include "platform/html/HtmlForQt.h"

#include <QHash>
#include <QStringView>
#include <functional>

namespace vlt::quorvel {

namespace {
const QString kCorpo = QStringLiteral("Corpo.htm");
const QString kStampa = QStringLiteral("Stampa.htm");

QString anchor(int page) {
    return QStringLiteral("<a name='%1'></a>").arg(page);
}
} // namespace

// Without a usable folder m_dir is dropped, and a null m_dir sends both the closed pages and the
// report to memory.
ReportComposer::ReportComposer() : m_dir(std::make_unique<QTemporaryDir>()) {
    if (!m_dir->isValid()) {
        m_tempError = m_dir->errorString();
        m_dir.reset();
    }
    // All measuring is done at this one width, so that heights can be compared and subtracted.
    m_measure.setTextWidth(kLarghezzaVista);
    m_measure.setUndoRedoEnabled(false);
    reset();
}

ReportComposer::~ReportComposer() = default;

QString ReportComposer::temporaryFolder() const {
    return m_dir ? m_dir->path() : QString();
}

void ReportComposer::reset() {
    intestazione.clear();
    intestazioneInf.clear();
    intestazionePagina.clear();
    intestazionePaginaInf.clear();
    separatorePagina.clear();
    altezzaMaxPagina = kAltezzaMaxPaginaIniziale;
    m_corpo.clear();
    // The open page counts, so m_closed holds one entry fewer than m_pages.
    m_pages = 1;
    m_units = 0;
    m_assembled = false;
    m_closed.clear();
    // The file objects are closed before the files are removed below; an open file cannot be
    // deleted on some systems.
    m_corpoFile.reset();
    m_corpoWritable = true;
    m_stampaFile.reset();
    m_corpoMemory.clear();
    m_stampaMemory.clear();
    if (m_dir) {
        QFile::remove(m_dir->filePath(kCorpo));
        QFile::remove(m_dir->filePath(kStampa));
    }
    m_pageHeight = 0;
    m_lastPiece.clear();
    m_lastPieceHeight = 0;
    // partsKey never returns 0, so the first add always measures the fixed parts.
    m_partsKey = 0;
    m_base = 0;
    m_adjacencyMatters = false;
    m_alikeChecked = 0;
    m_heightByKey.clear();
    m_keysTrusted = true;
    m_unitsByKey = 0;
    m_keyUses = 0;
}

QString ReportComposer::strip(const QString &text) const {
    if (separatorePagina.isEmpty())
        return text;
    QString out = text;
    return out.remove(separatorePagina);
}

QString ReportComposer::measuringDocument(const QString &body) const {
    return intestazione + measuringRest(body);
}

// On page one m_corpo holds units only, so the header and anchor are put in here; add already
// writes them at the start of every later page.
QString ReportComposer::measuringRest(const QString &body) const {
    QString doc;
    if (m_pages == 1)
        doc += strip(intestazionePagina) + anchor(1);
    doc += strip(body);
    doc += intestazionePaginaInf;
    doc += intestazioneInf;
    return doc;
}

// Frames units as a first page whatever the current page is, so the heights got from it can be
// compared across pages.
QString ReportComposer::unitRest(const QString &units) const {
    return strip(intestazionePagina) + anchor(1) + strip(units) + intestazionePaginaInf + intestazioneInf;
}

qreal ReportComposer::measure(const QString &rest) {
    m_measure.setHtml(vlt::html::forTextDocument(intestazione + rest));
    return m_measure.size().height();
}

// Measures the given HTML in a document of its own, leaving m_measure alone and adding no fixed
// parts.
qreal ReportComposer::layoutHeight(const QString &html) {
    QTextDocument doc;
    doc.setUndoRedoEnabled(false);
    doc.setTextWidth(kLarghezzaVista);
    doc.setHtml(vlt::html::forTextDocument(html));
    return doc.size().height();
}

// Whether this is page one goes into the key because measuringRest builds a different document
// then.
quint64 ReportComposer::partsKey() const {
    size_t seed = qHashMulti(0, intestazione, intestazioneInf, intestazionePagina, intestazionePaginaInf,
                             separatorePagina, m_pages == 1);
    return quint64(seed) | 1; // never 0, the value of "not measured yet"
}

// Returns true when the unit opened a new page. The page height is kept as a running sum, so a
// long page need not be laid out again for each unit.
bool ReportComposer::add(const QString &unit, const QString &heightKey) {
    const quint64 key = partsKey();
    if (key != m_partsKey) {
        m_heightByKey.clear();
        // The parts changed (or this is the first unit): measure with the
        // parts as they stand now.
        m_base = measure(unitRest(QString()));
        if (!m_corpo.isEmpty()) {
            m_pageHeight = measure(measuringRest(m_corpo));
            m_lastPieceHeight = measure(unitRest(m_lastPiece));
        }
        m_partsKey = key;
    }
    ++m_units;

    qreal alone = 0;
    const bool keyed = m_keysTrusted && !heightKey.isEmpty();
    const auto known = keyed ? m_heightByKey.constFind(heightKey) : m_heightByKey.constEnd();
    // Every 64th use of a known key is laid out all the same, as a check.
    if (known != m_heightByKey.constEnd() && ++m_keyUses % 64 != 0) {
        alone = *known;
        ++m_unitsByKey;
    } else {
        alone = measure(unitRest(unit));
        // This is the periodic check of a known key. One deviation above 0.25 ends the use of keys
        // until reset, and every unit is then laid out.
        if (known != m_heightByKey.constEnd()) {
            if (qAbs(alone - *known) > 0.25)
                m_keysTrusted = false;
        } else if (keyed) {
            m_heightByKey.insert(heightKey, alone);
        }
    }
    qreal height = alone;
    if (!m_corpo.isEmpty()) {
        // alone includes the fixed parts, m_base is their height without units. With a base of 40
        // and alone at 60 the unit adds 20, and a page of 500 grows to 520.
        qreal added = alone - m_base;
        // What the unit adds after the one before it can differ from what it
        // adds alone (margins, the blocks between two tables). Units of one
        // report are alike: once a run of them showed no difference only
        // every 64th is checked again.
        if (m_adjacencyMatters || m_alikeChecked < 16 || m_units % 64 == 0) {
            // Lays out the unit behind its predecessor and takes off the predecessor's own height.
            // If the pair gives 77 and the predecessor 60, the unit adds 17, not 20; from then on
            // each unit added to a page with content is measured this way.
            const qreal pair = measure(unitRest(m_lastPiece + unit)) - m_lastPieceHeight;
            if (!m_adjacencyMatters) {
                if (qAbs(pair - added) > 0.25)
                    m_adjacencyMatters = true;
                else
                    ++m_alikeChecked;
            }
            added = pair;
        }
        height = m_pageHeight + added;
    }

    // The first unit stays on page one even when it is too tall, as a break would leave an empty
    // page before it. The height is rounded first: with a limit of 900, 900.4 still fits and 900.5
    // does not.
    if (m_units != 1 && qRound(height) > altezzaMaxPagina) {
        ++m_pages;
        writeClosedPage(m_corpo + intestazionePaginaInf);
        // A page after the first lays out as the first: header, then units.
        m_corpo = anchor(m_pages) + intestazionePagina + unit;
        // Leaving page one changes the key though the parts are the same. Taking it over here
        // spares the next add a new measurement and keeps the heights stored by key; m_base does
        // not depend on the page.
        m_partsKey = partsKey();
        m_pageHeight = alone;
        m_lastPiece = unit;
        m_lastPieceHeight = alone;
        return true;
    }
    m_corpo += unit;
    m_pageHeight = height;
    m_lastPiece = unit;
    m_lastPieceHeight = alone;
    return false;
}

// Replaces the open page without changing the unit or page counts. The whole text becomes the last
// piece, so a following unit is measured against all of it.
void ReportComposer::setCorpo(const QString &text) {
    m_corpo = text;
    m_partsKey = partsKey();
    m_base = measure(unitRest(QString()));
    m_pageHeight = text.isEmpty() ? 0 : measure(measuringRest(text));
    m_lastPiece = text;
    m_lastPieceHeight = measure(unitRest(text));
}

int ReportComposer::measurePage() {
    return qRound(measure(measuringRest(m_corpo)));
}

int ReportComposer::measureWithoutUnits() {
    return qRound(measure(measuringRest(QString())));
}

void ReportComposer::writeClosedPage(const QString &text) {
    const QByteArray bytes = text.toUtf8() + "\r\n";
    // The file is opened when the first page closes. If that fails it is not tried again, and the
    // pages go to memory.
    if (m_dir && !m_corpoFile && m_corpoWritable) {
        m_corpoFile = std::make_unique<QFile>(m_dir->filePath(kCorpo));
        if (!m_corpoFile->open(QIODevice::ReadWrite | QIODevice::Append)) {
            m_corpoFile.reset();
            m_corpoWritable = false;
        }
    }
    if (m_corpoFile && m_corpoWritable) {
        const qint64 at = m_corpoFile->size();
        if (m_corpoFile->write(bytes) == bytes.size()) {
            // The length leaves out the closing line break of two bytes.
            m_closed.append({at, bytes.size() - 2});
            return;
        }
        // The disk is full: the pages written so far stay in the file, the
        // rest are kept in memory.
        m_corpoWritable = false;
    }
    // A negative position marks a page in memory, with -1 standing for offset 0: offset 10 is
    // stored as -11, and closedPage gets it back as -1 - (-11) = 10.
    m_closed.append({-1 - m_corpoMemory.size(), bytes.size() - 2});
    m_corpoMemory += bytes;
}

QByteArray ReportComposer::closedPage(int page) const {
    const auto [at, length] = m_closed.at(page - 1);
    if (at < 0)
        return m_corpoMemory.mid(-1 - at, length);
    if (!m_corpoFile)
        return {};
    // The page is read through a second file object, which sees only what has left the first one's
    // buffer.
    m_corpoFile->flush();
    QFile in(m_corpoFile->fileName());
    if (!in.open(QIODevice::ReadOnly) || !in.seek(at))
        return {};
    return in.read(length);
}

bool ReportComposer::assemble() {
    m_stampaFile.reset();
    m_stampaMemory.clear();
    if (m_dir) {
        QFile::remove(m_dir->filePath(kStampa));
        auto file = std::make_unique<QFile>(m_dir->filePath(kStampa));
        if (file->open(QIODevice::ReadWrite | QIODevice::Truncate)) {
            bool ok = true;
            // After one failed write ok stays false and nothing more is written. The partial file
            // is then removed and the report is written from its beginning into memory.
            writeReport([&](const QByteArray &b) { ok = ok && file->write(b) == b.size(); });
            if (ok && file->flush()) {
                m_stampaFile = std::move(file);
                m_assembled = true;
                return true;
            }
            file->remove();
        }
    }
    // No folder, or the file could not be written: the report stays in memory.
    writeReport([&](const QByteArray &b) { m_stampaMemory += b; });
    m_assembled = true;
    return true;
}

// Sends the report to the given function piece by piece, so that file and memory get the same
// text. It changes nothing in the composer and can be run again.
void ReportComposer::writeReport(const std::function<void(const QByteArray &)> &write) const {
    auto put = [&](const QString &s) { write(s.toUtf8()); };
    if (m_pages == 1) {
        put(intestazione + strip(intestazionePagina) + anchor(1));
    } else {
        put(intestazione);
        put(intestazionePagina);
        // The closed pages, line by line as they were stored: a line ends at
        // a carriage return (with its line feed); lines are trimmed and joined.
        int counter = 0;
        for (int page = 1; page <= m_closed.size(); ++page) {
            const QString text = QString::fromUtf8(closedPage(page));
            qsizetype start = 0;
            for (;;) {
                qsizetype end = text.indexOf(QLatin1Char('\r'), start);
                const bool last = end < 0;
                if (last)
                    end = text.size();
                QString line = text.mid(start, end - start);
                if (!separatorePagina.isEmpty() && line.contains(separatorePagina)) {
                    ++counter;
                    // Separators stay between pages, but the one with number m_pages - 1 is taken
                    // out. With three pages and one separator in each of the two closed ones, the
                    // first is kept and the second removed.
                    if (counter == m_pages - 1)
                        line.remove(separatorePagina);
                }
                put(line.trimmed());
                if (last)
                    break;
                start = end + 1;
                if (start < text.size() && text.at(start) == QLatin1Char('\n'))
                    ++start;
            }
        }
    }
    put(strip(m_corpo));
    put(intestazionePaginaInf + intestazioneInf + QStringLiteral("\r\n"));
}

// Empty until assemble has run, and also when the file cannot be opened for reading.
QString ReportComposer::reportText() const {
    if (!m_assembled)
        return {};
    if (m_stampaFile) {
        m_stampaFile->flush();
        QFile in(m_stampaFile->fileName());
        if (in.open(QIODevice::ReadOnly))
            return QString::fromUtf8(in.readAll());
        return {};
    }
    return QString::fromUtf8(m_stampaMemory);
}

QString ReportComposer::pageDocument(int page) const {
    if (page < 1 || page > m_pages)
        return {};
    QString doc = intestazione;
    if (page == 1)
        doc += strip(intestazionePagina) + anchor(1);
    // A closed page was stored with its page footer already, so only the open page gets
    // intestazionePaginaInf here.
    if (page <= m_closed.size())
        doc += strip(QString::fromUtf8(closedPage(page)));
    else
        doc += strip(m_corpo) + intestazionePaginaInf;
    doc += intestazioneInf;
    return doc;
}

} // namespace vlt::quorvel
