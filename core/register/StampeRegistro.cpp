/*
 * Turns register entries into HTML for printing, one table row (a unit) per entry.
 * StileStampaRegistro gives the text that goes around the rows, and SorgenteStampaRegistro hands
 * the rows out one at a time: apri fixes the query and the total, prossimaUnita takes from a
 * buffer that leggiVoci refills a page at a time, and unita builds each row. For the plain
 * register list with a view width, a unit also gets a key made of the line counts of its cells,
 * measured on column widths taken from the first unit. apri must come first, and once m_errore is
 * set no further unit is given.
 */
#include "core/register/StampeRegistro.h"

#include "core/register/ModelliProtocollo.h"
#include "core/startup/RunState.h"
#include "core/text/Language.h"
#include "platform/db/PagedQueryModel.h"
#include "platform/db/Recordset.h"
#include "platform/html/HtmlForQt.h"

#include <QFontMetricsF>
#include <QRegularExpression>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <QTextTable>
#include <QUrl>

namespace {

const QString kCRLF = QStringLiteral("\r\n");

// Each border class sets the width and colour of all four sides and picks the ones drawn by style:
// BordoDXInf draws right and bottom, so two neighbouring cells do not both draw the line between
// them. The outer frame comes from TabEsterna, and BordoSup is the line above each further address
// block.
QString stileTesto() {
    const QString font = QStringLiteral("   font-family: Arial, Helvetica, sans-serif;\r\n"
                                        "   font-size: 9px;\r\n");
    const QString larghezze =
        QStringLiteral("   border-top-width: 1px;\r\n   border-right-width: 1px;\r\n"
                       "   border-bottom-width: 1px;\r\n   border-left-width: 1px;\r\n");
    const QString colori =
        QStringLiteral("   border-top-color: #000000;\r\n   border-right-color: #000000;\r\n"
                       "   border-bottom-color: #000000;\r\n   border-left-color: #000000;\r\n");
    return QStringLiteral(".TestoIntestazioni {\r\n") + font + QStringLiteral("   color: #000000;\r\n}\r\n") +
           QStringLiteral(".Testo {\r\n") + font + QStringLiteral("   color: #000000;\r\n}\r\n") +
           QStringLiteral(".BordoDXInf {\r\n") + larghezze +
           QStringLiteral("   border-top-style: none;\r\n   border-right-style: solid;\r\n"
                          "   border-bottom-style: solid;\r\n   border-left-style: none;\r\n") +
           colori + QStringLiteral("}\r\n") +
           QStringLiteral(".TabEsterna {\r\n   border: 1px solid #000000;\r\n") + font +
           QStringLiteral("}\r\n") + QStringLiteral(".BordoInf {\r\n") + larghezze +
           QStringLiteral("   border-top-style: none;\r\n   border-right-style: none;\r\n"
                          "   border-bottom-style: solid;\r\n   border-left-style: none;\r\n") +
           colori + font + QStringLiteral("}\r\n") + QStringLiteral(".BordoSup {\r\n") + larghezze +
           QStringLiteral("   border-bottom-style: none;\r\n   border-right-style: none;\r\n"
                          "   border-top-style: solid;\r\n   border-left-style: none;\r\n") +
           colori + font + QStringLiteral("}\r\n");
}

// The caption goes in as LeggiStringaLingua returns it, with no escaping here, unlike the database
// values, which pass through h. The closing text may add a character to the caption, as the
// bracket after text 1861 does.
QString cella(const char *apertura, const char *chiave, const QString &chiusura) {
    return QString::fromLatin1(apertura) + LeggiStringaLingua(QString::fromLatin1(chiave)) + chiusura;
}

QString h(const QVariant &v) {
    return TestoValoreModello(v).toHtmlEscaped();
}

// The entries of a page of keys with their further senders and recipients,
// one row per recipient (or one row when it has none): the types, sector and
// case may be missing.
const char *const kSelectVoci =
    "SELECT Protocolli.IDProtocollo, Protocolli.NumProtocollo, Protocolli.NumProtocolloTitolario, "
    "Protocolli.Oggetto, TipiCorrispondenza.Descrizione AS TipoCorrispondenza, "
    "TipiDocumento.Descrizione AS TipoDocumento, Protocolli.DataDocumento, Protocolli.DataProtocollo, "
    "Protocolli.EntrataUscita, Protocolli.MittenteDestinatario, Protocolli.Indirizzo, Protocolli.Comune, "
    "Protocolli.CAP, Protocolli.Provincia, Protocolli.Nazione, Protocolli.Note, "
    "Protocolli.NumProtocolloSecondario, Settori.Settore AS Settore, "
    "d.MittenteDestinatario AS dMittenteDestinatario, d.Indirizzo AS dIndirizzo, d.Comune AS dComune, "
    "d.CAP AS dCAP, d.Provincia AS dProvincia, d.Nazione AS dNazione "
    "FROM Protocolli "
    "LEFT JOIN TipiCorrispondenza ON TipiCorrispondenza.IDTipoCorrispondenza = "
    "Protocolli.IDTipoCorrispondenza "
    "LEFT JOIN TipiDocumento ON TipiDocumento.IDTipoDocumento = Protocolli.IDTipoDocumento "
    "LEFT JOIN Settori ON Settori.IDSettore = Protocolli.IDSettore "
    "LEFT JOIN DettaglioProtocolliClienti AS d ON d.IDProtocollo = Protocolli.IDProtocollo "
    "WHERE Protocolli.IDProtocollo IN (%1) ORDER BY Protocolli.IDProtocollo, %2";

// Entries read by one statement.
constexpr int kVociPerLettura = 500;

// Utenti is joined twice: Utenti_1 is the user who sent the notice, Utenti the one who receives
// it. Both are inner joins, so a notice whose sender or receiver has no row in Utenti is not
// listed.
const char *const kSelectNotifiche =
    "SELECT Utenti_1.UserID AS UserID, Utenti.UserID AS UserIDA, "
    "DettaglioProtocolliUtenti.DataOraSegnalazione, "
    "DettaglioProtocolliUtenti.DataAvviso, DettaglioProtocolliUtenti.Letto, "
    "DettaglioProtocolliUtenti.DataLettura "
    "FROM DettaglioProtocolliUtenti "
    "INNER JOIN Utenti AS Utenti_1 ON DettaglioProtocolliUtenti.IDUtenteSegnalante = Utenti_1.IDUtente "
    "INNER JOIN Utenti ON Utenti.IDUtente = DettaglioProtocolliUtenti.IDUtente "
    "WHERE DettaglioProtocolliUtenti.IDProtocollo = ? "
    "ORDER BY DettaglioProtocolliUtenti.DataOraSegnalazione";

// The protocol date in the first column, narrower than the date and time
// on one line: the date and the time each on a line of their own, never
// broken inside. The lines' texts go to *righe.
QString dataInColonna(const QVariant &v, QStringList *righe) {
    // The time is found by its form, a space and then two digits, a colon and two digits. With
    // "01/02/2024 10:30" the match is at 10: the date is the first 10 characters and the rest,
    // from 11, is "10:30". A value without a time stays one line.
    static const QRegularExpression orario(QStringLiteral(" \\d{2}:\\d{2}"));
    const QString testo = TestoValoreModello(v);
    const int ora = testo.indexOf(orario);
    QString data = ora < 0 ? testo : testo.left(ora), resto = ora < 0 ? QString() : testo.mid(ora + 1);
    data.replace(QLatin1Char(' '), QChar(0xA0));
    *righe << data;
    if (!resto.isEmpty())
        *righe << resto;
    // Escaping comes first: done after the replacement it would turn the ampersand of the entity
    // into text.
    data = data.toHtmlEscaped().replace(QChar(0xA0), QStringLiteral("&nbsp;"));
    return resto.isEmpty() ? data : data + QStringLiteral("<br>") + resto.toHtmlEscaped();
}

// The lines of an address block, as BloccoIndirizzo prints them.
QStringList righeIndirizzo(const QString &nome, const QString &indirizzo, const QString &cap,
                           const QString &comune, const QString &provincia, const QString &nazione) {
    // With province RM the last line reads "00100 Roma (RM) Italia". An empty province gives empty
    // brackets, which are removed, leaving just the spaces. The list has three lines even when
    // some are empty, and BloccoIndirizzo counts on that.
    QString p = QStringLiteral(" (") + provincia + QStringLiteral(") ");
    p.remove(QStringLiteral("()"));
    return {nome, indirizzo, cap + QLatin1Char(' ') + comune + p + nazione};
}

// Width a line may be off by (a space the HTML keeps or folds) and still
// be counted for sure.
constexpr qreal kMargineRiga = 4;

// The lines a text breaks into in a cell of width w, -1 when that is not
// certain: too near a break, or a letter the font lacks (another font's
// line would be taller).
int righeTesto(const QString &testo, const QFont &font, qreal w) {
    // HTML folds runs of white space into one space, so the text is measured folded too.
    const QString t = testo.simplified();
    if (t.isEmpty())
        return 0;
    // QFontMetricsF answers for this font alone, so a letter it lacks makes the count uncertain
    // before any width is looked at.
    const QFontMetricsF fm(font);
    for (const uint c : t.toUcs4())
        if (!fm.inFontUcs4(c))
            return -1;
    // The quick way out for short texts: one that fits with the margin to spare needs no layout.
    if (fm.horizontalAdvance(t) + kMargineRiga < w)
        return 1;
    // The text is laid out at two widths, 4 below and 4 above the cell's, and the count holds only
    // if both agree. In a cell of 100, a text 98 wide made of two words takes two lines at 96 and
    // one at 104, so the answer is -1.
    QTextLayout l(t, font);
    QTextOption o;
    o.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    l.setTextOption(o);
    auto conta = [&](qreal larghezza) {
        int n = 0;
        // beginLayout drops the lines of the previous count, so one layout serves both widths.
        // Each line needs its width before the next is created, since the width decides how much
        // text it takes.
        l.beginLayout();
        for (QTextLine r = l.createLine(); r.isValid(); r = l.createLine()) {
            r.setLineWidth(larghezza);
            ++n;
        }
        l.endLayout();
        return n;
    };
    const int stretta = conta(w - kMargineRiga);
    return stretta == conta(w + kMargineRiga) ? stretta : -1;
}

// The first line of a cell's first block: its width and font.
bool primaRiga(const QTextDocument &d, int posizione, qreal *larghezza, QFont *font) {
    // The width is that of a line already laid out, so the document must have its layout before
    // this is called. The fragment's font may hold just some properties; resolve fills in the rest
    // from the document's default. On failure the two results are left untouched.
    const QTextBlock b = d.findBlock(posizione);
    if (!b.isValid() || !b.layout() || b.layout()->lineCount() == 0)
        return false;
    *larghezza = b.layout()->lineAt(0).width();
    // An empty block (before a table of the cell's own) has its format only.
    const QTextCharFormat f = b.begin().atEnd() ? b.charFormat() : b.begin().fragment().charFormat();
    *font = f.font().resolve(d.defaultFont());
    return true;
}

// Takes the flag as a boolean, a number or the text "true": 1 and -1 are true, while 0, null and
// the text "false", which converts to 0, are not.
bool vero(const QVariant &v) {
    return !v.isNull() && (v.toString() == QLatin1String("true") || v.toLongLong() != 0);
}

} // namespace

// The parts are joined as misuraColonne does it: intestazione, then for a page intestazionePagina,
// its rows and intestazionePaginaInf, and intestazioneInf at the end. celleIntestazione must be
// ready HTML, as it is not escaped, while the office name is.
StileReport StileReportHTML(const QString &nomeUfficio, int larghezzaTabella,
                            const QString &celleIntestazione) {
    StileReport s;
    s.intestazione =
        QStringLiteral(
            "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01 Transitional//EN\">\r\n<html>\r\n<head>\r\n") +
        QStringLiteral("<title>") + kTitoloProgramma + QStringLiteral(" - ") + LeggiStringaLingua("1654") +
        QStringLiteral(" - ") + nomeUfficio.toHtmlEscaped() + QStringLiteral("</title>\r\n") +
        QStringLiteral("<meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\">\r\n"
                       "<style type=\"text/css\">\r\n<!--\r\n") +
        stileTesto() +
        QStringLiteral(
            ".ParagrafoPagina {page-break-after: always}\r\nhr {\r\nborder: 1px dashed #999933;\r\n}\r\n"
            "-->\r\n</style>\r\n</head>\r\n<body>");
    // Opens the page's div and table and writes the heading row, so each page built with it
    // repeats the column headings. The arg call binds to the first literal alone, so a percent
    // sign in the heading cells is not taken for a placeholder.
    s.intestazionePagina =
        QStringLiteral("<div class='ParagrafoPagina'><table width='%1' border='0' cellspacing='0' "
                       "cellpadding='0' class='TabEsterna'>\r\n")
            .arg(larghezzaTabella) +
        QStringLiteral("<tr align='center' bordercolor='#000000' bgcolor='#CCCCCC'>\r\n") +
        celleIntestazione + QStringLiteral("</tr>\r\n");
    // Closes the table and the div that intestazionePagina opened; the two texts must be changed
    // together.
    s.intestazionePaginaInf = QStringLiteral("</table></div>\r\n");
    s.intestazioneInf = QStringLiteral("</body>\r\n</html>\r\n");
    // This is the attribute written on the page's div above, word for word, so the two have to
    // stay alike.
    s.separatorePagina = QStringLiteral("class='ParagrafoPagina'");
    return s;
}

QString ChiaveTitoloStampaRegistro(const OpzioniStampaRegistro &o) {
    return o.conNote ? QStringLiteral("1647") : QStringLiteral("1652");
}

// 630 is the sum of the register list's columns when sector and notes are both shown: 80 + 70 +
// 160 + 155 + 100 + 65. The other two types add wider columns of their own.
int LarghezzaTabellaStampaRegistro(TipoStampaRegistro t) {
    return t == TipoStampaRegistro::Protocolli ? 630 : 1200;
}

StileReport StileStampaRegistro(const OpzioniStampaRegistro &o) {
    // The heading cells must follow the order and the conditions by which unita adds the cells of
    // a row; a column added or moved here has to be added or moved there, or headings and values
    // no longer line up.
    QString celle =
        cella("<td class='BordoDXInf' width='80'>", "FP01", QStringLiteral("</td>") + kCRLF) +
        cella("<td class='BordoDXInf' width='70'>", "0637", QStringLiteral("</td>")) +
        cella("<td class='BordoDXInf' width='160'>", "1861", QStringLiteral(")</td>")) +
        cella("<td class='BordoDXInf' width='155' align='center'>", "0640", QStringLiteral("</td>"));
    // The sector column belongs to the plain register list alone; unita makes the same test.
    if (o.tipo == TipoStampaRegistro::Protocolli && o.colonnaSettore)
        celle +=
            cella("<td class='BordoDXInf' align='center' width='100' >", "0633", QStringLiteral("</td>"));
    if (o.conNote)
        celle += cella("<td class='BordoDXInf' width='65'>", "0283", QStringLiteral("</td>") + kCRLF);
    if (o.tipo == TipoStampaRegistro::Distinta)
        celle += cella("<td class='BordoDXInf'>", "1867", QStringLiteral("</td>") + kCRLF) +
                 cella("<td class='BordoDXInf'>", "1868", QStringLiteral("</td>") + kCRLF);
    if (o.tipo == TipoStampaRegistro::Notifiche)
        celle += cella("<TD class=BordoDXInf>", "1869", QStringLiteral("</TD>") + kCRLF);
    return StileReportHTML(o.nomeUfficio, LarghezzaTabellaStampaRegistro(o.tipo), celle);
}

QString BloccoIndirizzo(const QString &nome, const QString &indirizzo, const QString &cap,
                        const QString &comune, const QString &provincia, const QString &nazione) {
    // The lines come from righeIndirizzo, which also feeds the height key, so what is printed and
    // what is measured stay the same text. Escaping is done here because the measuring needs the
    // plain characters.
    const QStringList righe = righeIndirizzo(nome, indirizzo, cap, comune, provincia, nazione);
    return righe.at(0).toHtmlEscaped() + QStringLiteral("<br>") + righe.at(1).toHtmlEscaped() +
           QStringLiteral("<br>") + righe.at(2).toHtmlEscaped();
}

// Returns false just when the query fails; html is then emptied and errore, which may be null,
// gets the connection's message. An entry without notices is no failure.
bool HTMLNotifiche(vlt::db::Connection &conn, qlonglong IDProtocollo, QString *html, QString *errore) {
    vlt::db::Recordset rs = conn.query(QString::fromLatin1(kSelectNotifiche), {IDProtocollo});
    if (!rs.isOpen()) {
        if (errore)
            *errore = conn.lastError();
        html->clear();
        return false;
    }
    // A non-breaking space keeps the cell from being empty when there is nothing to list.
    if (!rs.hasCurrent()) {
        *html = QStringLiteral("&nbsp;");
        return true;
    }
    // Five headings, matching the five cells each row below writes.
    QString t =
        QStringLiteral("<table width='100%' align=center border=0 cellspacing=0 cellpadding=0 class=Testo>"
                       "<TR align=center borderColor=#000000 bgColor=#cccccc>") +
        cella("<td align='left'>", "1870", QStringLiteral(" </td>")) +
        cella("<td class=Testo align='left'>", "1871", QStringLiteral(" </td>")) +
        cella("<td class=Testo align='left'>", "1872", QStringLiteral(" </td>")) +
        cella("<td class=Testo align='left'>", "1873", QStringLiteral(" </td>")) +
        cella("<td class=Testo align='left'>", "1874", QStringLiteral("</td>")) + QStringLiteral("</tr>");
    // Gives the escaped text of a value, or a non-breaking space when it is null or empty, so the
    // inner table has no blank cells in these columns.
    auto oVuoto = [](const QVariant &v) {
        const QString s = h(vlt::db::storedValue(v));
        return s.isEmpty() ? QStringLiteral("&nbsp;") : s;
    };
    for (; !rs.isEOF(); rs.MoveNext()) {
        // The word for read (0503) or unread (0504) with the reading date after it; trimming drops
        // the space left when there is no date. The text is still plain here and is escaped when
        // added to the row.
        const QString letto =
            (LeggiStringaLingua(vero(rs.value(QStringLiteral("Letto"))) ? QStringLiteral("0503")
                                                                        : QStringLiteral("0504")) +
             QLatin1Char(' ') +
             TestoValoreModello(vlt::db::storedValue(rs.value(QStringLiteral("DataLettura")))))
                .trimmed();
        t += QStringLiteral("<tr><td>") + oVuoto(rs.value(QStringLiteral("UserID"))) +
             QStringLiteral("</td><td>") + oVuoto(rs.value(QStringLiteral("UserIDA"))) +
             QStringLiteral("</td><td>") + oVuoto(rs.value(QStringLiteral("DataOraSegnalazione"))) +
             QStringLiteral("</td><td>") + oVuoto(rs.value(QStringLiteral("DataAvviso"))) +
             QStringLiteral("</td><td>") + letto.toHtmlEscaped() + QStringLiteral("</td></tr>");
    }
    *html = t + QStringLiteral("</table>");
    return true;
}

SorgenteStampaRegistro::SorgenteStampaRegistro(vlt::db::Connection &conn,
                                               const vlt::db::SqlCondition &queryRegistro,
                                               const OpzioniStampaRegistro &opzioni)
    : m_conn(conn), m_query(queryRegistro), m_opzioni(opzioni) {}

// Destroying m_entries needs the full definition of PagedQueryModel, which is included here.
SorgenteStampaRegistro::~SorgenteStampaRegistro() = default;

// Makes a new model and goes back to the first entry. The block size of 500 equals
// kVociPerLettura, so one page of leggiVoci asks for as many keys as a block holds.
bool SorgenteStampaRegistro::apri() {
    m_entries = std::make_unique<vlt::db::PagedQueryModel>(m_conn);
    m_entries->setBlockSize(500);
    m_entries->setCacheBlocks(2);
    // The sort is set only after the query was accepted; a refusal of either leaves its message in
    // m_errore, and prossimaUnita then gives nothing.
    if (!m_entries->setQuery(m_query.sql, m_query.values) ||
        !m_entries->setSort(-1, m_opzioni.crescente ? Qt::AscendingOrder : Qt::DescendingOrder)) {
        m_errore = m_entries->lastError();
        return false;
    }
    // The total is taken once, after ensureCount, and from then on bounds the reading: entries are
    // fetched by position from 0 to m_totale - 1.
    m_entries->ensureCount();
    m_totale = m_entries->rowCount();
    m_pos = 0;
    m_lette.clear();
    m_letta = 0;
    return true;
}

int SorgenteStampaRegistro::righeInMemoria() const {
    return m_entries ? m_entries->cachedRows() : 0;
}

// False means the end, a failure or a source not yet opened; a failure is the case with a message
// in m_errore. chiave may be null when the caller has no use for it.
bool SorgenteStampaRegistro::prossimaUnita(QString *u, QString *chiave) {
    if (!m_entries || !m_errore.isEmpty())
        return false;
    // The buffer is used up, so the next page is read; the test on m_pos comes first, which keeps
    // leggiVoci from being called for a page of no entries.
    if (m_letta >= m_lette.size()) {
        if (m_pos >= m_totale || !leggiVoci())
            return false;
    }
    // m_chiavi runs parallel to m_lette, so the key is taken before m_letta moves on.
    if (chiave)
        *chiave = m_chiavi.at(m_letta);
    *u = m_lette.at(m_letta++);
    return true;
}

// Lays out a small document, the heading row and one real unit, and reads from it the width and
// font of each column. These serve for the later units too, so it is run on the first one only.
bool SorgenteStampaRegistro::misuraColonne(const QString &unita) {
    // Set before any check, so a failed measure is not tried again. m_colonne then stays empty and
    // chiaveAltezza returns an empty key for each unit.
    m_colonneLette = true;
    QTextDocument d;
    d.setUndoRedoEnabled(false);
    d.setTextWidth(m_opzioni.larghezzaVista);
    const StileReport s = StileStampaRegistro(m_opzioni);
    d.setHtml(vlt::html::forTextDocument(s.intestazione + s.intestazionePagina + unita +
                                         s.intestazionePaginaInf + s.intestazioneInf));
    // primaRiga reads finished lines, which exist only once the size has forced the layout.
    d.size(); // laid out now
    // The page's table must be the first frame of the document and have exactly two rows, headings
    // and unit; with another shape the cells could not be told apart, so nothing is measured.
    const QList<QTextFrame *> quadri = d.rootFrame()->childFrames();
    auto *t = quadri.isEmpty() ? nullptr : qobject_cast<QTextTable *>(quadri.first());
    if (!t || t->rows() != 2)
        return false;
    QList<Colonna> colonne;
    for (int c = 0; c < t->columns(); ++c) {
        Colonna col;
        // Row 1 is the unit; row 0 holds the headings, whose font may differ.
        if (!primaRiga(d, t->cellAt(1, c).firstPosition(), &col.larghezza, &col.font))
            return false;
        colonne << col;
    }
    // The address block's own table.
    const QList<QTextFrame *> dentro = t->childFrames();
    // The address cell holds a table inside the table, and the lines of an address are as wide as
    // its cells, not as the column around it. Its first cell, the main sender or recipient, stands
    // for the further ones too.
    auto *indirizzi = dentro.isEmpty() ? nullptr : qobject_cast<QTextTable *>(dentro.first());
    Colonna col;
    if (!indirizzi || !primaRiga(d, indirizzi->cellAt(0, 0).firstPosition(), &col.larghezza, &col.font))
        return false;
    // The address width goes last, after the table's own columns, where chiaveAltezza looks for
    // it. Assigned only here, so m_colonne is never half filled by a failed measure.
    m_colonne = colonne << col;
    return true;
}

// Writes the line count of each text followed by a comma, and a bar after each cell or address
// block. A number cell of five single lines, a type of one, a document cell whose subject takes
// two, the empty address place and one address give "1,1,1,1,1,|1,|1,1,2,||1,1,1,|". Equal keys
// therefore mean equal counts, cell by cell.
QString SorgenteStampaRegistro::chiaveAltezza(const QList<QStringList> &celle,
                                              const QList<QStringList> &indirizzi) {
    // One width per cell plus the address width; also false when nothing could be measured, as
    // m_colonne is then empty.
    if (m_colonne.size() != celle.size() + 1)
        return {};
    // A bounded memory of texts met again: a whole register's are not kept.
    constexpr int kTestiRicordati = 4096;
    // Checked once per unit, so the memory can pass the bound by the texts of one unit before it
    // is emptied whole.
    if (m_righe.size() > kTestiRicordati)
        m_righe.clear();
    QString chiave;
    int colonna = 0;
    // Adds one cell's counts to the key. It reads colonna from outside: the loop below moves it
    // on, and after the loop it equals celle.size(), which gives the address blocks a number of
    // their own, 4 when there are four cells.
    auto aggiungi = [&](const QStringList &righe, const Colonna &col, bool grassetto) {
        QFont f = col.font;
        for (const QString &r : righe) {
            // The number's line is partly bold: measured all bold, the wider.
            f.setBold(grassetto);
            // The same text can break differently in another column or in bold, so both are part
            // of what it is remembered under.
            const QString nota =
                QString::number(colonna) + (grassetto ? QLatin1Char('b') : QLatin1Char('|')) + r;
            // Bold applies to the first line of the cell alone.
            grassetto = false;
            auto trovata = m_righe.constFind(nota);
            if (trovata == m_righe.cend())
                trovata = m_righe.insert(nota, righeTesto(r, f, col.larghezza));
            const int n = *trovata;
            // One line of uncertain count spoils the whole key: the caller gets an empty one
            // rather than one that may be wrong. The -1 is remembered like any other count.
            if (n < 0)
                return false;
            chiave += QString::number(n) + QLatin1Char(',');
        }
        chiave += QLatin1Char('|');
        return true;
    };
    for (colonna = 0; colonna < celle.size(); ++colonna)
        if (!aggiungi(celle.at(colonna), m_colonne.at(colonna), colonna == 0))
            return {};
    for (const QStringList &blocco : indirizzi)
        if (!aggiungi(blocco, m_colonne.last(), false))
            return {};
    return chiave;
}

// The next page of entries and their recipients, read at once and turned
// into units in the register's order.
bool SorgenteStampaRegistro::leggiVoci() {
    // The last page is shorter: 1200 entries are read as 500, 500 and 200. prossimaUnita has
    // checked that some remain, so n is at least 1 and the IN list below is not empty.
    const int n = std::min(kVociPerLettura, m_totale - m_pos);
    QVariantList chiavi;
    for (int i = 0; i < n; ++i) {
        const QVariant id = m_entries->rowKey(m_pos + i);
        if (!id.isValid()) {
            m_errore = m_entries->lastError();
            return false;
        }
        chiavi << id;
    }
    m_pos += n;
    // One question mark per key, bound in the order of chiavi. The second placeholder is the
    // recipients' storage order, whose column has a different name in each database.
    const vlt::db::Recordset r =
        m_conn.query(QString::fromLatin1(kSelectVoci)
                         .arg(QStringList(n, QStringLiteral("?")).join(QStringLiteral(", ")),
                              // The recipients in the order they were stored, as the entry shows them.
                              m_conn.dialect() == vlt::db::Dialect::SQLite ? QStringLiteral("d.rowid")
                                                                           : QStringLiteral("d.ctid")),
                     chiavi);
    if (!r.isOpen()) {
        m_errore = m_conn.lastError();
        return false;
    }
    // Each entry's rows in the order read, its recipients in theirs.
    QHash<qlonglong, QList<int>> righe;
    // Column 0 is the entry's key. Rows with keys 7, 7 and 9 give 7 the indexes 0 and 1, and 9 the
    // index 2.
    for (int i = 0; i < r.RecordCount(); ++i)
        righe[r.row(i).at(0).toLongLong()] << i;
    // The old page is dropped only now that the new rows are in hand.
    m_lette.clear();
    m_chiavi.clear();
    m_letta = 0;
    // The statement sorts by key, whereas the register may be sorted otherwise, so the units are
    // built by walking the keys as the model gave them.
    for (const QVariant &id : std::as_const(chiavi)) {
        const QList<int> sue = righe.value(id.toLongLong());
        // An entry whose key was listed but whose row is no longer there stops the reading with an
        // error, so the list is not printed with an entry silently left out.
        if (sue.isEmpty()) {
            m_errore = QStringLiteral("entry %1 vanished").arg(id.toString());
            return false;
        }
        QString chiave;
        // unita reports a failed statement through m_errore, not through its result, hence the
        // test after the call.
        const QString u = unita(id, r, sue, &chiave);
        if (!m_errore.isEmpty())
            return false;
        m_lette << u;
        m_chiavi << chiave;
    }
    return true;
}

// Builds the row's HTML and, beside it, the plain lines of each cell for the key. The two must be
// kept in step: a line added to the HTML and not to celle or indirizzi would make the key count
// wrong.
QString SorgenteStampaRegistro::unita(const QVariant &id, const vlt::db::Recordset &r,
                                      const QList<int> &righe, QString *chiave) {
    // The entry's own columns are the same on each of its joined rows, so the first is enough;
    // just the recipient columns, prefixed d, differ.
    const QVariantList &prima = r.row(righe.first());
    auto v = [&](const char *c) {
        return vlt::db::storedValue(prima.at(r.fieldIndex(QString::fromLatin1(c))));
    };
    auto t = [&](const char *c) { return TestoValoreModello(v(c)); };
    // Each cell's lines of text and the address blocks', for the height key.
    QList<QStringList> celle;
    QList<QStringList> indirizzi;
    // The classified number stands for the yearly one when the entry has it.
    const QString numero =
        v("NumProtocolloTitolario").isNull() ? t("NumProtocollo") : t("NumProtocolloTitolario");
    // 1 gives text 1864; another value, or null, gives 1865.
    const QString verso =
        LeggiStringaLingua(v("EntrataUscita").toInt() == 1 ? QStringLiteral("1864") : QStringLiteral("1865"));
    QStringList numeroRighe{LeggiStringaLingua("1862") + QLatin1Char(' ') + numero,
                            LeggiStringaLingua("1863")};
    // dataInColonna adds one or two lines to numeroRighe itself, so it has to run after the first
    // two lines are in and before the direction is added.
    const QString data = dataInColonna(v("DataProtocollo"), &numeroRighe);
    numeroRighe << verso;
    QString u = QStringLiteral("<tr><td class='BordoDXInf' valign='top'>") + LeggiStringaLingua("1862") +
                QStringLiteral(" <b>") + numero.toHtmlEscaped() + QStringLiteral("</b><br>") +
                LeggiStringaLingua("1863") + QStringLiteral("<br>") + data + QStringLiteral("<br>") + verso;
    const QString secondario = t("NumProtocolloSecondario");
    // Shown when the option asks for it and the entry has one; otherwise neither the HTML nor the
    // line list gets the extra line.
    if (m_opzioni.numeroSecondario && !secondario.isEmpty()) {
        u += QStringLiteral("<br>") + LeggiStringaLingua("1862") + secondario.toHtmlEscaped();
        numeroRighe << LeggiStringaLingua("1862") + secondario;
    }
    celle << numeroRighe;
    u += QStringLiteral("</td>") + kCRLF;
    u += QStringLiteral("<td class='BordoDXInf' valign='top'>") + h(v("TipoCorrispondenza")) +
         QStringLiteral("</td>") + kCRLF;
    celle << QStringList{t("TipoCorrispondenza")};
    u += QStringLiteral("<td class='BordoDXInf' valign='top'>") + h(v("TipoDocumento")) +
         QStringLiteral("<br>") + h(v("DataDocumento")) + QStringLiteral("<br>") + h(v("Oggetto")) +
         QStringLiteral("</td>") + kCRLF;
    celle << QStringList{t("TipoDocumento"), t("DataDocumento"), t("Oggetto")};
    celle << QStringList(); // the address blocks have a column of their own
    // The inner table's first cell is left open here: each further recipient closes it and opens a
    // row of its own, and the closing tags after the loop end whichever cell came last.
    u += QStringLiteral("<td class='BordoDXInf' valign='top'><table width='100%'><tr><td class='Testo'>") +
         BloccoIndirizzo(t("MittenteDestinatario"), t("Indirizzo"), t("CAP"), t("Comune"), t("Provincia"),
                         t("Nazione"));
    indirizzi << righeIndirizzo(t("MittenteDestinatario"), t("Indirizzo"), t("CAP"), t("Comune"),
                                t("Provincia"), t("Nazione"));
    // The first row is included, since it carries the first further recipient. An entry with none
    // still has one row from the left join, with null recipient columns, and is passed over by the
    // test on the name; so is a recipient stored without a name.
    for (int i : righe) {
        const QVariantList &a = r.row(i);
        auto w = [&](const char *c) {
            return TestoValoreModello(vlt::db::storedValue(a.at(r.fieldIndex(QString::fromLatin1(c)))));
        };
        if (w("dMittenteDestinatario").isEmpty())
            continue;
        u += QStringLiteral("</td></tr><tr><td class='BordoSup'>") +
             BloccoIndirizzo(w("dMittenteDestinatario"), w("dIndirizzo"), w("dCAP"), w("dComune"),
                             w("dProvincia"), w("dNazione"));
        indirizzi << righeIndirizzo(w("dMittenteDestinatario"), w("dIndirizzo"), w("dCAP"), w("dComune"),
                                    w("dProvincia"), w("dNazione"));
    }
    u += QStringLiteral("</td></tr></table></td>") + kCRLF;
    if (m_opzioni.tipo == TipoStampaRegistro::Protocolli && m_opzioni.colonnaSettore) {
        u += QStringLiteral("<td class='BordoDXInf' valign='top'>") + h(v("Settore")) +
             QStringLiteral("</td>") + kCRLF;
        celle << QStringList{t("Settore")};
    }
    // A null note becomes a non-breaking space in the HTML and the same character in the line
    // list.
    if (m_opzioni.conNote) {
        u += QStringLiteral("<td class='BordoDXInf' valign='top'>") +
             (v("Note").isNull() ? QStringLiteral("&nbsp;") : h(v("Note"))) + QStringLiteral("</td>") + kCRLF;
        celle << QStringList{v("Note").isNull() ? QString(QChar(0xA0)) : t("Note")};
    }
    // Height keys for the register list only: its cells are text alone.
    if (m_opzioni.tipo == TipoStampaRegistro::Protocolli && m_opzioni.larghezzaVista > 0) {
        // The row is closed because misuraColonne places it in a table to lay it out. Nothing more
        // is added to a unit of this type, so what is measured is what is returned. Without a view
        // width the key stays empty.
        const QString fatta = u + QStringLiteral("</tr>") + kCRLF;
        if (!m_colonneLette)
            misuraColonne(fatta);
        *chiave = chiaveAltezza(celle, indirizzi);
    }
    if (m_opzioni.tipo == TipoStampaRegistro::Distinta) {
        // The folder goes into the address as a file URL, encoded.
        const QString blank = QUrl::fromLocalFile(m_opzioni.cartellaProgramma + QStringLiteral("/blank.gif"))
                                  .toString(QUrl::FullyEncoded);
        // The image's height of 100 keeps the row at least that tall, however short its texts are.
        u += QStringLiteral(
                 "<td class='BordoDXInf' width='340'><table width='340' border='0'><tr><td><img src='") +
             blank + QStringLiteral("' width='360' height='100' border='0'></td></tr></table></td>") + kCRLF;
        u += QStringLiteral(
                 "<td class='BordoDXInf' width='150'><table width='150' border='0'><tr><td><img src='") +
             blank + QStringLiteral("' width='150' border='0'></td></tr></table></td>") + kCRLF;
    }
    // One more query for each entry, on top of the page's own. A failure is moved to m_errore,
    // where leggiVoci finds it and drops the page, so the empty text returned here is not used as
    // a unit.
    if (m_opzioni.tipo == TipoStampaRegistro::Notifiche) {
        QString notifiche, errore;
        if (!HTMLNotifiche(m_conn, id.toLongLong(), &notifiche, &errore)) {
            m_errore = errore;
            return {};
        }
        u += QStringLiteral("<td class='BordoDXInf' valign='top'>") + notifiche + QStringLiteral("</td>") +
             kCRLF;
    }
    return u + QStringLiteral("</tr>") + kCRLF;
}
