/*
 * Runs a list control over a database query, with a search panel above the table and a paging bar
 * below it. Init_class or setRst creates the query m_rst; PopulateList then has RiempiListView put
 * a window of its rows into the model, Paginazione lay out the page links and CaricaIcone check
 * the pictures. Fills, links and resizing share m_absolutePage, m_pageSize and m_rstPageSize. The
 * query answers later through signals: first rows read aside start another fill, and a late count
 * extends the rows shown. Positions are given in twips and converted to pixels when widgets are
 * placed.
 */
#include "controls/list-view/Sorvane8_ML.h"
#include "controls/list-view/WholeCellText.h"

#include "platform/db/DbFailure.h"

#include "controls/list-view/SorvaneFoglio.h"
#include "controls/list-view/SorvaneLingua.h"
#include "controls/list-view/SorvaneTesti.h"
#include "platform/dialogs/Dialogs.h"
#include "platform/dialogs/FailureBox.h"
#include "platform/settings/Settings.h"
#include "platform/shell/Shell.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFocusEvent>
#include <QFontMetricsF>
#include <QFrame>
#include <QHeaderView>
#include <QItemSelection>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPainter>
#include <QProgressDialog>
#include <QRadioButton>
#include <QScopedValueRollback>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTableView>
#include <QTemporaryDir>
#include <QToolButton>
#include <QUrl>

#include <algorithm>
#include <cmath>
#include <exception>

namespace vlt::sorvane {

namespace {

const QColor kPanelBlue(75, 107, 192);
const QColor kListBlue(224, 245, 254);
const QString kLibraryTitle = QStringLiteral("Sorvane8_ML");
// Heights of the parts, in twips.
constexpr int kPanelHeight = 525;
// Top of the list while the panel is closed. An open panel takes this strip over, which is why the
// panel's handlers move the list by the panel's height less this value.
constexpr int kListTop = 105;
constexpr int kBarHeight = 240;

// Error numbers shown after "Err = " (the run-time failures they stand for).
constexpr int kErrClosed = 3704;
constexpr int kErrSubscript = 9;
constexpr int kErrDivision = 11;
constexpr int kErrMismatch = 13;
constexpr int kErrRead = 3021;
constexpr int kErrAutomation = 429;

// An arrow picture: triangles pointing left or right, with a bar at the far side.
QPixmap arrowPicture(int w, int h, bool left, int triangles, bool bar) {
    QPixmap pm(w, h);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(40, 60, 140));
    // The bar takes 2 pixels and the triangles share the rest: 16 pixels with a bar and two
    // triangles give 7 each, and never less than 3.
    const int tw = std::max(3, (w - (bar ? 2 : 0)) / triangles);
    for (int i = 0; i < triangles; ++i) {
        const int x0 = (left ? (bar ? 2 : 0) : 0) + i * tw;
        QPolygon tri;
        if (left)
            tri << QPoint(x0, h / 2) << QPoint(x0 + tw, 0) << QPoint(x0 + tw, h);
        else
            tri << QPoint(x0 + tw, h / 2) << QPoint(x0, 0) << QPoint(x0, h);
        p.drawPolygon(tri);
    }
    if (bar)
        p.fillRect(left ? 0 : w - 2, 0, 2, h, QColor(40, 60, 140));
    return pm;
}

// The panel's tab: a small raised strip with a triangle pointing down (open)
// or up (close).
QPixmap tabPicture(int w, int h, bool open) {
    QPixmap pm(w, h);
    pm.fill(kPanelBlue);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    // The triangle is twice as wide as tri: a tab of 50 by 9 pixels gives tri = 6, so it spans x
    // 19 to 31.
    const int cx = w / 2, tri = std::max(2, h - 3);
    QPolygon t;
    if (open)
        t << QPoint(cx - tri, 1) << QPoint(cx + tri, 1) << QPoint(cx, h - 1);
    else
        t << QPoint(cx - tri, h - 1) << QPoint(cx + tri, h - 1) << QPoint(cx, 1);
    p.drawPolygon(t);
    return pm;
}

QIcon toolIcon(const char *theme, QStyle::StandardPixmap fallback, QWidget *w) {
    QIcon i = QIcon::fromTheme(QLatin1String(theme));
    // A desktop theme without the named icon gives a null one; the style's standard picture then
    // takes its place.
    return i.isNull() ? w->style()->standardIcon(fallback) : i;
}

// The pointer over a widget while a step runs: the hourglass, then the default.
class BusyPointer {
public:
    explicit BusyPointer(QWidget *w) : m_w(w) { m_w->setCursor(Qt::WaitCursor); }
    // Done in the destructor, so the pointer comes back when a step returns early or throws.
    ~BusyPointer() { m_w->unsetCursor(); }

private:
    QWidget *m_w;
};

// What a step throws, as an error number and a description.
struct Failure {
    // This type is no std::exception, so a handler for that type misses it; the routines that
    // throw it have a catch of their own or run inside guarded().
    int number;
    QString description;
};

} // namespace

// Works in twips. A list 2160 high with rows of 255 holds (2160 - 400) / 255 = 6 rows, or 5 when a
// horizontal scroll bar is expected. With no row to measure, the height alone decides: 2160 / 200
// - 4 = 6. The result is at least 1, so a page size taken from it is never zero.
int RigheVisibiliPer(int listHeight, int listWidth, int rowHeight, int columnCount, int columnsWidth) {
    const bool horizontalBar = columnCount > 0 && listWidth < columnsWidth + 100;
    int rows = 0;
    if (rowHeight > 0)
        rows = (listHeight - 400) / rowHeight - (horizontalBar ? 1 : 0);
    else
        rows = listHeight / 200 - 4;
    return rows >= 1 ? rows : 1;
}

Sorvane8_ML::Sorvane8_ML(QWidget *parent) : QWidget(parent), m_columns(std::make_unique<collColonne>()) {
    buildChildren();
}

Sorvane8_ML::~Sorvane8_ML() {
    // The model lets go of the query before the query is destroyed. The settings are saved while
    // lstv still exists, because the child widgets go only with the base class.
    m_rows->setSource(nullptr);
    m_rst.reset();
    m_shownRst.reset();
    MemorizzaImpostazioni();
}

int Sorvane8_ML::tw(int twips) const {
    // There are 1440 twips to an inch, so 750 twips are 50 pixels at 96 dpi. Both directions
    // round, so a value converted there and back can differ by a few twips.
    return int(std::lround(twips * logicalDpiX() / 1440.0));
}
int Sorvane8_ML::twOf(int px) const {
    return int(std::lround(px * 1440.0 / logicalDpiX()));
}

// Column widths in twips were set for the 8-point system font of the list's
// first home, whose letters average 90 twips (6 pixels at 96 dpi): a width
// grows with the list's own font, and never leaves its caption, a whole
// date or the usual value its caller names cut. A width of a few twips keeps
// a column out of sight.
int Sorvane8_ML::columnWidth(int section, int twips, int tipoCampo, const QString &sample) const {
    constexpr int kHiddenTwips = 15;
    constexpr double kDesignLetterTwips = 90;
    // A hidden column must skip the minimum widths below, or its caption would bring it back into
    // sight. At 96 dpi 15 twips are one pixel, the width that shareEmptyWidth() treats as hidden.
    if (twips <= kHiddenTwips)
        return std::max(0, tw(twips));
    const QFontMetricsF fm(lstv->font());
    const QString alphabet = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
    const double letter = fm.horizontalAdvance(alphabet) / alphabet.size() * 1440.0 / logicalDpiX();
    // The factor never goes below 1, so a small font does not narrow a column. With letters
    // averaging 120 twips, a width of 100 pixels becomes 100 * 120 / 90 = 133.
    int px = int(std::lround(tw(twips) * std::max(1.0, letter / kDesignLetterTwips)));
    px = std::max(px, lstv->horizontalHeader()->sectionSizeHint(section));
    if (tipoCampo == 2 && lstv->model()) {
        // Dates are written alike: a screenful of them tells the width, where
        // the table's own measure reads and lays out up to a thousand rows.
        constexpr int kDateRowsMeasured = 50;
        const int rows = std::min(lstv->model()->rowCount(), kDateRowsMeasured);
        for (int r = 0; r < rows; ++r)
            px = std::max(px, lstv->sizeHintForIndex(lstv->model()->index(r, section)).width() +
                                  (lstv->showGrid() ? 1 : 0));
    }
    if (!sample.isEmpty()) {
        // As the table sizes a cell: the item's text and margins, and its grid line.
        QStyleOptionViewItem o;
        o.initFrom(lstv);
        o.font = lstv->font();
        o.fontMetrics = QFontMetrics(o.font);
        o.features = QStyleOptionViewItem::HasDisplay;
        o.text = sample;
        const int cell = lstv->style()->sizeFromContents(QStyle::CT_ItemViewItem, &o, QSize(), lstv).width();
        px = std::max(px, cell + (lstv->showGrid() ? 1 : 0));
    }
    return px;
}

void Sorvane8_ML::place(QWidget *w, int left, int top, int width, int height) {
    // Takes twips. Negative sizes become zero, while negative positions are kept: the tabs start
    // at -15.
    w->setGeometry(tw(left), tw(top), std::max(0, tw(width)), std::max(0, tw(height)));
}

void Sorvane8_ML::buildChildren() {
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, kListBlue);
    setPalette(pal);
    // The size is set before lstv exists. A widget not yet shown gets its resize event only when
    // it is shown, so UserControl_Resize() finds the children in place.
    resize(tw(9030), tw(3765));
    setMinimumHeight(tw(kPanelHeight));

    lstv = new QTableView(this);
    lstv->setObjectName(QStringLiteral("lstv"));
    m_rows = new ListRowsModel(this);
    lstv->setModel(m_rows);
    // A capped count's last rows scrolled to: the rest are counted and follow.
    connect(lstv->verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int value) {
        if (m_rst && value == lstv->verticalScrollBar()->maximum() && m_rst->countCapped())
            m_rst->countWholeLater();
    });
    lstv->setSelectionBehavior(QAbstractItemView::SelectRows);
    lstv->setSelectionMode(QAbstractItemView::ExtendedSelection);
    lstv->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lstv->setShowGrid(false);
    lstv->setWordWrap(false);
    // Tab leaves the list for the next control; the arrows move within it.
    lstv->setTabKeyNavigation(false);
    lstv->verticalHeader()->hide();
    // Rows have one fixed height, which heightForRows() multiplies by the number of rows.
    lstv->verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 4);
    lstv->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    lstv->horizontalHeader()->setSectionsClickable(true);
    lstv->horizontalHeader()->setHighlightSections(false);
    lstv->horizontalHeader()->setStretchLastSection(false);
    // A column the user drags makes the widths he sees the columns' own.
    connect(lstv->horizontalHeader(), &QHeaderView::sectionResized, this, [this] {
        // m_sharing is set while the control itself resizes columns; without the test, widths
        // enlarged to fill the list would be stored as the columns' own.
        if (!m_sharing)
            takeOwnWidths();
    });
    {
        QPalette lp = lstv->palette();
        lp.setColor(QPalette::Base, kListBlue);
        lp.setColor(QPalette::Text, palette().color(QPalette::WindowText));
        lstv->setPalette(lp);
    }
    place(lstv, 0, kListTop, 9015, 2160);
    lstv->installEventFilter(this);
    lstv->viewport()->installEventFilter(this);
    lstv->horizontalHeader()->installEventFilter(this);
    showWholeTextOfCutCells(lstv);
    connect(lstv->horizontalHeader(), &QHeaderView::sectionClicked, this,
            [this](int c) { lstv_ColumnClick(c); });
    // The selection model is created by setModel(), so this connection has to come after it and
    // holds for that model only.
    connect(lstv->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this] { emit RigaCorrenteCambiata(RigaCorrente()); });
    // Enter on a row shows it too, should the record shown have left it.
    connect(lstv, &QTableView::activated, this, [this] { emit RigaCorrenteCambiata(RigaCorrente()); });
    // The signal carries the cell in column 0 whatever column was clicked, because only that
    // column answers TagRole with the row key.
    connect(lstv, &QTableView::clicked, this, [this](const QModelIndex &i) {
        if (m_rows->rowCount() > 0 && i.isValid())
            emit ClickListItem(m_rows->index(i.row(), 0));
    });
    connect(lstv, &QTableView::doubleClicked, this, [this](const QModelIndex &) {
        if (m_rows->rowCount() == 0)
            return;
        // Reports the first selected row, and an invalid index when nothing is selected.
        const QModelIndexList sel = lstv->selectionModel()->selectedRows();
        emit DoubleClickListItem(sel.isEmpty() ? QModelIndex() : m_rows->index(sel.first().row(), 0));
    });

    pctIntestazione = new QFrame(this);
    pctIntestazione->setObjectName(QStringLiteral("pctIntestazione"));
    pctIntestazione->setAutoFillBackground(true);
    {
        QPalette pp = pctIntestazione->palette();
        pp.setColor(QPalette::Window, kPanelBlue);
        pp.setColor(QPalette::WindowText, Qt::white);
        pctIntestazione->setPalette(pp);
    }
    place(pctIntestazione, 0, 0, 9015, kPanelHeight);
    pctIntestazione->hide();

    // A QLabel has no clicked signal. The event filter installed here catches the mouse release,
    // and m_clicks tells it which handler to run.
    auto tab = [this](const char *name, bool open) {
        QLabel *l = new QLabel(this);
        l->setObjectName(QLatin1String(name));
        l->setPixmap(tabPicture(tw(750), tw(135), open));
        l->setCursor(Qt::PointingHandCursor);
        place(l, -15, 0, 750, 135);
        l->installEventFilter(this);
        return l;
    };
    // Both tabs lie in the same place and only one is shown at a time: the first opens the panel,
    // the second closes it.
    pctEstendi = tab("pctEstendi", true);
    pctNascondi = tab("pctNascondi", false);
    pctNascondi->hide();

    Label1 = new QLabel(QStringLiteral("in"), pctIntestazione);
    place(Label1, 45, 150, 270, 210);
    cmbCercaIn = new QComboBox(pctIntestazione);
    cmbCercaIn->setObjectName(QStringLiteral("cmbCercaIn"));
    cmbCercaIn->setEditable(true);
    cmbCercaIn->setInsertPolicy(QComboBox::NoInsert);
    place(cmbCercaIn, 225, 90, 3105, 315);
    cmbCercaIn->installEventFilter(this);
    Label2 = new QLabel(QStringLiteral("Cerca"), pctIntestazione);
    place(Label2, 3435, 150, 525, 210);
    txtRicerca = new QLineEdit(pctIntestazione);
    txtRicerca->setObjectName(QStringLiteral("txtRicerca"));
    place(txtRicerca, 3930, 75, 2595, 330);
    connect(txtRicerca, &QLineEdit::returnPressed, this, [this] { cmdTrova_Click(); });
    auto tool = [this](const char *name, const char *theme, QStyle::StandardPixmap fb, int left) {
        QToolButton *b = new QToolButton(pctIntestazione);
        b->setObjectName(QLatin1String(name));
        b->setIcon(toolIcon(theme, fb, this));
        b->setAutoRaise(true);
        place(b, left, 75, 405, 360);
        return b;
    };
    cmdTrova = tool("cmdTrova", "edit-find", QStyle::SP_FileDialogContentsView, 6570);
    cmdSomma = tool("cmdSomma", "accessories-calculator", QStyle::SP_FileDialogDetailedView, 6975);
    cmdEsportaInExcel = tool("cmdEsportaInExcel", "x-office-spreadsheet", QStyle::SP_DialogSaveButton, 7350);
    connect(cmdTrova, &QToolButton::clicked, this, [this] { cmdTrova_Click(); });
    connect(cmdSomma, &QToolButton::clicked, this, [this] { cmdSomma_Click(); });
    connect(cmdEsportaInExcel, &QToolButton::clicked, this, [this] { cmdEsportaInExcel_Click(); });
    optTutti = new QRadioButton(QStringLiteral("Tutti"), pctIntestazione);
    place(optTutti, 7800, 15, 975, 225);
    optTutti->setChecked(true);
    optSelezionati = new QRadioButton(QStringLiteral("Selezionati"), pctIntestazione);
    place(optSelezionati, 7800, 240, 1155, 225);
    for (QWidget *w : {static_cast<QWidget *>(Label1), static_cast<QWidget *>(Label2),
                       static_cast<QWidget *>(optTutti), static_cast<QWidget *>(optSelezionati)}) {
        QPalette p = w->palette();
        p.setColor(QPalette::WindowText, Qt::white);
        w->setPalette(p);
    }
    QFont small = font();
    small.setPointSizeF(7.5);
    optTutti->setFont(small);
    optSelezionati->setFont(small);

    fraPaginazione = new QFrame(this);
    fraPaginazione->setObjectName(QStringLiteral("fraPaginazione"));
    fraPaginazione->setAutoFillBackground(true);
    fraPaginazione->setPalette(pal);
    place(fraPaginazione, 675, 3435, 8340, kBarHeight);
    fraPaginazione->hide();

    QFont barFont = font();
    barFont.setPointSizeF(8.25);
    auto label = [&](const char *name, const QString &text, Qt::Alignment a, int left, int top, int w,
                     int h) {
        QLabel *l = new QLabel(text, fraPaginazione);
        l->setObjectName(QLatin1String(name));
        l->setAlignment(a | Qt::AlignTop);
        l->setFont(barFont);
        place(l, left, top, w, h);
        return l;
    };
    lblNumRecord = label("lblNumRecord", QString(), Qt::AlignLeft, 10, 15, 4800, 300);
    lblPagine = label("lblPagine", QStringLiteral("Pag. "), Qt::AlignRight, 0, 15, 1140, 300);
    lblPagine->hide();
    // Links 1 to 6 carry page numbers; 0 and 7 stand for the window of pages before and after. The
    // picture arrows are mapped to the same two indexes below.
    for (int i = 0; i < 8; ++i) {
        lblPag[i] = label(qPrintable(QStringLiteral("lblPag_%1").arg(i)), QString(), Qt::AlignHCenter, 0, 15,
                          300, 300);
        lblPag[i]->setCursor(Qt::PointingHandCursor);
        lblPag[i]->installEventFilter(this);
        lblPag[i]->hide();
    }
    lblPag[0]->setText(QStringLiteral("<"));
    lblPag[0]->setToolTip(QStringLiteral("Pagine precedenti"));
    lblPag[7]->setText(QStringLiteral(">"));
    lblPag[7]->setToolTip(QStringLiteral("Pagine successive"));
    auto image = [&](const char *name, const QPixmap &pm, int w, const QString &tip) {
        QLabel *l = new QLabel(fraPaginazione);
        l->setObjectName(QLatin1String(name));
        l->setPixmap(pm);
        l->setToolTip(tip);
        l->setCursor(Qt::PointingHandCursor);
        place(l, 0, 55, w, 150);
        l->installEventFilter(this);
        l->hide();
        return l;
    };
    imgPrimaPagina = image("imgPrimaPagina", arrowPicture(tw(240), tw(150), true, 2, true), 240,
                           QStringLiteral("Vai alla prima pagina"));
    imgPrecedente = image("imgPrecedente", arrowPicture(tw(150), tw(150), true, 1, false), 150,
                          QStringLiteral("Pagine precedenti"));
    imgSuccessiva = image("imgSuccessiva", arrowPicture(tw(150), tw(150), false, 1, false), 150,
                          QStringLiteral("Pagine successive"));
    imgUltimaPagina = image("imgUltimaPagina", arrowPicture(tw(240), tw(150), false, 2, true), 240,
                            QStringLiteral("Vai all'ultima pagina"));
    lblCaricatutti =
        label("lblCaricatutti", QStringLiteral("Carica tutti \u00bb   "), Qt::AlignRight, 0, 15, 1140, 300);
    lblCaricatutti->setToolTip(QStringLiteral("Carica tutti i record"));
    lblCaricatutti->setCursor(Qt::PointingHandCursor);
    lblCaricatutti->installEventFilter(this);
    lblPaginaRisultati = label("lblPaginaRisultati", QStringLiteral("Dividi in pagine \u00bb   "),
                               Qt::AlignRight, 0, 15, 1500, 300);
    lblPaginaRisultati->setToolTip(QStringLiteral("Pagina i record"));
    lblPaginaRisultati->setCursor(Qt::PointingHandCursor);
    lblPaginaRisultati->installEventFilter(this);
    lblPaginaRisultati->hide();

    // Keyed by the watched widget. A label needs an entry here and the event filter as well; with
    // only one of them its click does nothing.
    for (int i = 0; i < 8; ++i)
        m_clicks.insert(lblPag[i], [this, i] { lblPag_Click(i); });
    m_clicks.insert(imgPrecedente, [this] { lblPag_Click(0); });
    m_clicks.insert(imgSuccessiva, [this] { lblPag_Click(7); });
    m_clicks.insert(imgPrimaPagina, [this] { imgPrimaPagina_Click(); });
    m_clicks.insert(imgUltimaPagina, [this] { imgUltimaPagina_Click(); });
    m_clicks.insert(lblCaricatutti, [this] { lblCaricatutti_Click(); });
    m_clicks.insert(lblPaginaRisultati, [this] { lblPaginaRisultati_Click(); });
    m_clicks.insert(pctEstendi, [this] { pctEstendi_Click(); });
    m_clicks.insert(pctNascondi, [this] { pctNascondi_Click(); });
}

// ---- properties

bool Sorvane8_ML::IntestazioneVisibile() const {
    // Asks for the hidden flag rather than isVisible(), which would also be false while the
    // control itself is not on screen.
    return !pctIntestazione->isHidden();
}

void Sorvane8_ML::setIntestazioneVisibile(bool visible) {
    if (visible)
        pctEstendi_Click();
    else
        pctNascondi_Click();
    emit PropertyChanged(QStringLiteral("IntestazioneVisibile"));
}

void Sorvane8_ML::setColonnaIndiceImmagine(int v) {
    m_colonnaIndiceImmagine = v;
    emit PropertyChanged(QStringLiteral("ColonnaIndiceImmagine"));
}

void Sorvane8_ML::setPaged(bool v) {
    // Stored only. PopulateList() replaces it when the settings hold "True" or "False" for this
    // list.
    m_paged = v;
    emit PropertyChanged(QStringLiteral("Paged"));
}

void Sorvane8_ML::setPageSize(int v) {
    // A fill replaces this value: with the rows that fit when paged, with the record count when
    // all rows are loaded.
    m_pageSize = v;
    emit PropertyChanged(QStringLiteral("PageSize"));
}

void Sorvane8_ML::setCheckBoxes(bool v) {
    // Reaches the model at the next Init_class(), not at the next fill.
    m_checkBoxes = v;
    emit PropertyChanged(QStringLiteral("CheckBoxes"));
}

void Sorvane8_ML::setQuery(const QString &q) {
    // Does not read anything. Init_class() runs the text, and ConnessioneAttiva() runs it again
    // after reopening the connection.
    m_query = q;
    emit PropertyChanged(QStringLiteral("Query"));
}

void Sorvane8_ML::setDBConnection(db::Connection *conn) {
    m_dbConnection = conn;
    emit PropertyChanged(QStringLiteral("Connection"));
}

void Sorvane8_ML::newRst(db::Connection &conn) {
    // The rows on screen stay there until the next ones are read: a list
    // whose rows are read aside never flashes empty in between.
    if (m_rst && m_rows->source() == m_rst.get())
        m_shownRst = std::move(m_rst);
    else if (!m_shownRst)
        m_rows->setSource(nullptr);
    // By now the previous query is either kept in m_shownRst, because its rows are on screen, or
    // no longer used by the model, so replacing it takes no rows from the list.
    m_rst = std::make_unique<db::PagedQueryModel>(conn);
    m_rst->setCountLaterFrom(m_countLaterFrom);
    m_rst->setCountCap(m_countCap);
    connect(m_rst.get(), &db::PagedQueryModel::countReady, this, &Sorvane8_ML::countCame);
    // Rows read aside came after the list was filled empty: fill it again
    // from them, without reading again.
    connect(m_rst.get(), &db::PagedQueryModel::firstRowsRead, this, [this] {
        // Still fresh means that PopulateList() has not used this query yet and will find the rows
        // itself. Otherwise the flag is set again, which makes the fill below take these rows
        // instead of refreshing the query.
        if (m_rstFresh)
            return;
        m_rstFresh = true;
        PopulateList();
    });
    // Fresh means read but not yet shown. PopulateList() clears the flag, and its next call reads
    // the rows anew.
    m_rstFresh = true;
}

void Sorvane8_ML::releaseShownRows() {
    if (!m_shownRst)
        return;
    // The model changes over to the new query before the old one is destroyed. The change empties
    // the window, so the caller has to show one afterwards.
    m_rows->setSource(m_rst.get());
    m_shownRst.reset();
}

bool Sorvane8_ML::setRst(db::Connection &conn, const QString &select, const QVariantList &values) {
    newRst(conn);
    // Success only reads the rows; PopulateList() has to be called to show them.
    if (m_rst->setQuery(select, values))
        return true;
    // Not read: the rows of the last read are not this list's, and what
    // follows the list (a record bar) learns it holds nothing.
    m_rows->clearRows();
    releaseShownRows();
    sayNotRead();
    emit PopulatedList();
    return false;
}

// The whole count came after the first rows were shown: all rows grow to
// it, and the counts and page links say it.
void Sorvane8_ML::countCame() {
    // The rows shown are a part: said once, and never counted as all.
    if (m_rst && m_rst->countFailed())
        tellReadFailure();
    // A count for rows not yet filled in, or while the model still shows the earlier query,
    // changes nothing here; the coming fill reads the count itself.
    if (!m_rst || m_rstFresh || m_rows->source() != m_rst.get())
        return;
    guarded(QStringLiteral("PopulateList"), [this] {
        if (!m_paged) {
            // With all rows loaded the page is as large as the result, so PageCount() gives 1 and
            // the bar offers no page links.
            m_pageSize = RecordCount();
            m_rstPageSize = std::max(1, m_pageSize);
            m_rows->growTo(m_pageSize);
        } else {
            // A page filled while fewer rows were known can be short; it now grows up to its full
            // size.
            m_rows->growTo(m_rstPageSize);
        }
        // False keeps a picture error that was already told from being told again for the same
        // fill.
        CaricaIcone(false);
        Paginazione();
    });
    emit ConteggioArrivato();
}

void Sorvane8_ML::tellReadFailure() {
    const QString text =
        QStringLiteral("Sorvane6 PopulateList \rErr = %1  %2").arg(kErrRead).arg(m_rst->lastError());
    report(m_rst->lastError(), text);
}

void Sorvane8_ML::countNow() {
    // Called before steps that need the whole result: the last page, the next window, a given
    // page, the statistics and the export.
    if (m_rst && !m_rst->countKnown())
        m_rst->ensureCount();
}

bool Sorvane8_ML::rstOpen() const {
    return m_rst && m_rst->isValid();
}

int Sorvane8_ML::RecordCount() const {
    // While the count is still running this is only the number known so far; countNow() settles it
    // first where that matters.
    return rstOpen() ? m_rst->rowCount() : 0;
}

int Sorvane8_ML::PageCount() const {
    const int n = RecordCount();
    // Rounds up: 45 rows at 20 to a page give 64 / 20 = 3, and no rows give 0. It divides by the
    // page size of the last fill, since m_pageSize may already hold the size for the next one.
    return m_rstPageSize > 0 ? (n + m_rstPageSize - 1) / m_rstPageSize : 0;
}

QString Sorvane8_ML::settingsApp() const {
    return m_appTitle.isEmpty() ? kLibraryTitle : m_appTitle;
}

// ---- error reports

void Sorvane8_ML::errore(const QString &location, int number, const QString &description, bool newline) {
    const QString text =
        newline ? QStringLiteral("Sorvane6 %1 Err=%2\r\n%3").arg(location).arg(number).arg(description)
                : QStringLiteral("Sorvane6 %1 \rErr = %2  %3").arg(location).arg(number).arg(description);
    // The bare description goes along separately, so that the database failure can be recognised
    // without the location and number around it.
    report(description, text);
}

// A failure of the list: the database's in its words, any other as an
// operation that did not succeed; the report in the details either way.
void Sorvane8_ML::report(const QString &description, const QString &details) {
    if (!toldAsDatabaseFailure(description, details))
        dialogs::FailureBox(dialogs::Failure::Routine, LeggiStringaLingua("AG44"), &LeggiStringaLingua,
                            details);
}

// A read of the rows that failed on the database: the record bar and the
// other lists on the connection may have told it already; a known condition
// (damaged, locked ...) in the program's words, the report in the details.
// False when the caller still has to tell it as its own error.
bool Sorvane8_ML::toldAsDatabaseFailure(const QString &description, const QString &details) {
    // The query's own connection comes first, because setRst() may have been given another one
    // than m_dbConnection.
    db::Connection *c = m_rst ? &m_rst->connection() : m_dbConnection;
    // The count line changes even when the failure was told elsewhere and no box follows.
    sayNotRead();
    QString key;
    if (!db::readFailureToTell(c, description, &key))
        return true;
    if (key.isEmpty())
        return false;
    dialogs::FailureBox(key, &LeggiStringaLingua, {}, details);
    return true;
}

void Sorvane8_ML::sayNotRead() {
    // One text stands for a list that still shows rows, another for an empty one.
    lblNumRecord->setText(LeggiStringaLingua(m_rows->rowCount() > 0 ? "LE30" : "LE31"));
    lblNumRecord->move(tw(10), lblNumRecord->y());
    // A first read that failed has not laid the strip out: its count line
    // shows alone.
    if (fraPaginazione->isHidden()) {
        for (QWidget *w : fraPaginazione->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
            w->setVisible(w == lblNumRecord);
        fraPaginazione->show();
    }
}

void Sorvane8_ML::guarded(const QString &location, const std::function<void()> &step) {
    // Every exception ends here as a report, so none travels into Qt's event loop. Calls can nest:
    // a failure inside loadAll() is reported there, and PopulateList() then carries on with its
    // next step.
    try {
        step();
    } catch (const Failure &f) {
        errore(location, f.number, f.description);
    } catch (const std::exception &e) {
        errore(location, 7, QString::fromLocal8Bit(e.what()));
    } catch (...) {
        errore(location, 51, QStringLiteral("Errore interno"));
    }
}

// ---- preparing and filling

void Sorvane8_ML::Init_class(const QString &AppTitle, bool NonMemorizzareDimensioni) {
    try {
        // The placeholder a new control once carried is no query.
        if (!m_query.trimmed().isEmpty() && m_query != QStringLiteral("Inserire la query") &&
            m_dbConnection) {
            newRst(*m_dbConnection);
            m_rst->setQuery(m_query);
        }
        // Earlier descriptors are discarded, so captions, widths and formats have to be set after
        // this call and before PopulateList().
        m_columns = std::make_unique<collColonne>();
        // The descriptors are counted from the fields of the query at hand, so rows handed over
        // through setRst() must be read before this call.
        const int fields = m_rst ? int(m_rst->fieldNames().size()) : 0;
        for (int i = 0; i < fields; ++i)
            m_columns->Add(QString(), 0, QString());
        m_listViewSet = true;
        // Makes the next fill take the column widths from the descriptors again.
        m_widthsApplied = false;
        m_rows->setCheckable(m_checkBoxes);
        m_appTitle = AppTitle;
        m_nonMemorizzareDimensioni = NonMemorizzareDimensioni;
        applyBackground();
    } catch (...) {
    }
}

void Sorvane8_ML::applyBackground() {
    // The list's base colour is the source; the control and the paging bar only copy it.
    const QColor c = lstv->palette().color(QPalette::Base);
    for (QWidget *w : {static_cast<QWidget *>(this), static_cast<QWidget *>(fraPaginazione)}) {
        QPalette p = w->palette();
        p.setColor(QPalette::Window, c);
        w->setPalette(p);
    }
}

// Shows one page when pageSize is above zero, otherwise all rows. The page number is corrected in
// place, so the caller's m_absolutePage matches what is shown. It neither lays out the links nor
// checks the pictures, which callers do afterwards.
void Sorvane8_ML::RiempiListView(int pageSize, int *absolutePage) {
    // Stays 0 while the fill is prepared, so the error text names a row only when reading the rows
    // failed.
    int row = 0;
    try {
        // The earlier rows stay on screen while the new ones are on their way; firstRowsRead
        // starts the fill again.
        if (m_shownRst && m_rst && m_rst->readingAside())
            return;
        // Done before the checks below, so each early return leaves an empty list and not the rows
        // of a former query.
        m_rows->clearRows();
        releaseShownRows();
        if (!rstOpen())
            return;
        const int n = m_rst->rowCount();
        if (n == 0)
            return;
        const QStringList fields = m_rst->fieldNames();
        // Field 0 is the key: five fields give four shown columns.
        const int shown = int(fields.size()) - 1;
        // Also protects the division that works out each column's share.
        if (shown < 1)
            throw Failure{kErrDivision, QStringLiteral("Divisione per zero")};
        QList<ListHeader> headers;
        QList<int> widths;
        QStringList samples;
        // Equal share in twips for columns without a width: a list 9000 wide with four columns
        // gives 2250 each, and 1950 for the last.
        const int share = twOf(lstv->width()) / shown;
        for (int k = 1; k <= shown; ++k) {
            const clsColonna *c = m_columns->Item(k);
            if (!c)
                throw Failure{kErrSubscript, QStringLiteral("Indice non compreso nell'intervallo")};
            headers << ListHeader{c->Intestazione.isEmpty() ? fields.at(k) : c->Intestazione, c->Allineamento,
                                  c->TipoCampo, c->Formattazione};
            widths << (c->Larghezza != 0 ? c->Larghezza : (k == shown ? share - 300 : share));
            samples << (c->Campione.isValid() ? TestoMostrato(c->Campione, c->Formattazione, c->TipoCampo)
                                              : QString());
        }
        // Sizes as they stand before showWindow() resets the model. They are put back when the
        // stored own widths no longer match the number of columns.
        QList<int> kept;
        for (int i = 0; i < lstv->horizontalHeader()->count(); ++i)
            kept << lstv->horizontalHeader()->sectionSize(i);
        int first = 0, count = n;
        if (pageSize > 0) {
            if (*absolutePage < 1)
                *absolutePage = 1;
            // Has to be set before PageCount(), which divides by it. With 45 rows, 20 to a page, a
            // request for page 9 becomes page 3 and starts at row 40.
            m_rstPageSize = pageSize;
            *absolutePage = std::min(*absolutePage, PageCount());
            first = (*absolutePage - 1) * pageSize;
            count = pageSize;
        }
        // Blocks of one page; all rows are read a screenful at a time.
        m_rst->setBlockSize(pageSize > 0 && pageSize <= 500 ? pageSize : 200);
        // The source comes first: setSource() empties the window, and showWindow() clips the new
        // one to the source's row count.
        m_rows->setSource(m_rst.get());
        m_rows->showWindow(headers, first, count);
        // Widths come from the descriptors once per Init_class; later fills keep
        // what the user made of them.
        if (!m_widthsApplied || lstv->horizontalHeader()->count() != m_widthsCount) {
            // Keeps the resize handler from recording widths while only some columns are set; they
            // are taken once, after the loop.
            QScopedValueRollback<bool> proprie(m_sharing, true);
            for (int i = 0; i < widths.size(); ++i)
                lstv->horizontalHeader()->resizeSection(
                    i, columnWidth(i, widths.at(i), headers.at(i).tipoCampo, samples.at(i)));
            m_widthsApplied = true;
            m_widthsCount = int(widths.size());
            takeOwnWidths();
        } else if (m_ownWidths.size() != widths.size()) {
            QScopedValueRollback<bool> proprie(m_sharing, true);
            for (int i = 0; i < widths.size(); ++i)
                lstv->horizontalHeader()->resizeSection(i, kept.value(i));
            takeOwnWidths();
        }
        shareEmptyWidth();
        // Read the page now, so a failure shows here and not while drawing.
        row = 1;
        // The result has rows at this point, so a first row without values means that the read
        // failed.
        if (m_rows->rowCount() > 0 && m_rst->rowValues(first).isEmpty())
            throw Failure{kErrRead, m_rst->lastError()};
        row = m_rows->rowCount();
        // Tries the last row of the window, but no further than its 200th: with 10000 rows loaded
        // it reads the one at first + 199 and not the end of the result.
        if (row > 0 && m_rst->rowValues(first + std::min(row, 200) - 1).isEmpty())
            throw Failure{kErrRead, m_rst->lastError()};
    } catch (const Failure &f) {
        const QString text = QStringLiteral("Sorvane6 RiempiListView \rErr = %1  %2 %3")
                                 .arg(f.number)
                                 .arg(row > 0 ? QString::number(row) : QString())
                                 .arg(f.description);
        report(f.description, text);
    } catch (...) {
        report({}, QStringLiteral("Sorvane6 RiempiListView \rErr = 51   Errore interno"));
    }
}

void Sorvane8_ML::RiempiComboConIntestazioniListView() {
    try {
        // Entry i must stay column i of the model, because the search and the statistics use the
        // combo's index as the column number.
        cmbCercaIn->clear();
        for (int i = 0; i < m_rows->columnCount(); ++i)
            cmbCercaIn->addItem(m_rows->headerData(i, Qt::Horizontal).toString());
        // No column is chosen after a fill, and the search does nothing until one is.
        cmbCercaIn->setCurrentIndex(-1);
    } catch (...) {
        errore(QStringLiteral("RiempiComboConIntestazioniListView"), 51, QStringLiteral("Errore interno"),
               false);
    }
}

int Sorvane8_ML::RigheVisibili() const {
    const QHeaderView *h = lstv->horizontalHeader();
    int columnsWidth = 0;
    for (int i = 0; i < h->count(); ++i)
        columnsWidth += twOf(h->sectionSize(i));
    // Zero when the list is empty, which makes RigheVisibiliPer() estimate from the list's height
    // instead.
    const int rowHeight = m_rows->rowCount() > 0 ? twOf(lstv->rowHeight(0)) : 0;
    return RigheVisibiliPer(twOf(lstv->height()), twOf(lstv->width()), rowHeight, h->count(), columnsWidth);
}

int Sorvane8_ML::heightForRows(int rows) const {
    const int titles =
        lstv->horizontalHeader()->isHidden() ? 0 : lstv->horizontalHeader()->sizeHint().height();
    // The horizontal scroll bar and the paging bar are counted whether or not they are showing, so
    // the room for the rows does not depend on them.
    const int bar = lstv->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, lstv);
    return tw(kListTop) + 2 * lstv->frameWidth() + titles +
           rows * lstv->verticalHeader()->defaultSectionSize() + bar + fraPaginazione->height();
}

void Sorvane8_ML::setMinimumRows(int rows) {
    m_minimumRows = rows;
    // Never lower than the panel, and with no rows asked for the panel's height is the only limit.
    // The event filter calls this again when the column titles change size.
    setMinimumHeight(std::max(tw(kPanelHeight), rows > 0 ? heightForRows(rows) : 0));
}

void Sorvane8_ML::PopulateList() {
    guarded(QStringLiteral("PopulateList"), [this] {
        const QString app = m_appTitle.isEmpty() ? QCoreApplication::applicationName() : m_appTitle;
        // The object name is the settings section, so two lists with the same name in one program
        // share their mode and widths.
        const QString section = objectName();
        if (!app.isEmpty()) {
            const QString paged = settings::GetSetting(app, section, QStringLiteral("Paged"));
            // The stored mode wins over the property; an empty or other text leaves the property
            // as it was.
            if (paged == QStringLiteral("True"))
                m_paged = true;
            else if (paged == QStringLiteral("False"))
                m_paged = false;
        }
        // Read the rows anew (unless they were just handed over): what others
        // wrote since shows now.
        const bool fresh = m_rstFresh;
        // Used once: rows just handed over are shown as they are, and each later call goes through
        // refresh().
        m_rstFresh = false;
        if (!m_rst || !(fresh ? m_rst->isValid() : m_rst->refresh())) {
            m_rows->clearRows();
            releaseShownRows();
            // What follows the list (a record bar) learns it holds nothing.
            emit PopulatedList();
            throw Failure{kErrClosed,
                          m_rst && !m_rst->lastError().isEmpty()
                              ? m_rst->lastError()
                              : QStringLiteral("Operazione non consentita se l'oggetto è chiuso.")};
        }
        // Rows still on their way: the rows shown stay, and are replaced
        // when these come (firstRowsRead fills the list again).
        if (fresh && m_shownRst && m_rst->readingAside())
            return;
        fraPaginazione->hide();
        // The list gets its height first, because the page size below is worked out from it.
        UserControl_Resize();
        if (m_paged) {
            if (m_absolutePage == 0)
                m_absolutePage = 1;
            // Measured again at each fill, since fonts, column widths and the height of the list
            // may have changed.
            m_pageSize = RigheVisibili();
            // The links follow the fill because it may correct m_absolutePage, which they are
            // numbered from.
            RiempiListView(m_pageSize, &m_absolutePage);
            Paginazione();
            CaricaIcone();
            emit PopulatedList();
        } else if (ConnessioneAttiva()) {
            // Emits PopulatedList itself, so the signal is not repeated here.
            loadAll();
        }
        // Rows read past a damaged page: shown, and the damage told once.
        if (m_rst->isValid() && m_rst->hadError() &&
            db::classifyFailure(m_rst->connection(), m_rst->lastError()) == db::FailureKind::Damaged)
            tellReadFailure();
        fraPaginazione->show();
        RiempiComboConIntestazioniListView();
        if (m_nonMemorizzareDimensioni)
            return;
        QHeaderView *h = lstv->horizontalHeader();
        if (m_ownWidths.size() != h->count())
            takeOwnWidths();
        // Widths are stored under the column numbers "1", "2" and so on, in twips and in the
        // user's number format. "1500" becomes 100 pixels at 96 dpi and replaces the descriptor's
        // width; an empty or unreadable text leaves the width alone.
        for (int n = 1; n <= h->count(); ++n) {
            const QString v = settings::GetSetting(app, section, QString::number(n));
            if (v.isEmpty())
                continue;
            bool ok = false;
            const double twips = QLocale().toDouble(v, &ok);
            if (ok)
                m_ownWidths[n - 1] = tw(int(std::lround(twips)));
        }
        shareEmptyWidth();
        applyBackground();
    });
}

bool Sorvane8_ML::showInsertedRow(const QVariant &key) {
    return showOwnRow([&] { return m_rst->takeOwnInsert(key); });
}

bool Sorvane8_ML::showUpdatedRow(const QVariant &key) {
    return showOwnRow([&] { return m_rst->takeOwnUpdate(key); });
}

bool Sorvane8_ML::showOwnRow(const std::function<bool()> &take) {
    // take() stands last because it changes the query: it runs only when the model shows this very
    // query. False tells the caller that nothing was shown, so that it can fill the list in the
    // usual way.
    if (!m_rst || m_rstFresh || m_rows->source() != m_rst.get() || !take())
        return false;
    guarded(QStringLiteral("PopulateList"), [this] {
        if (!m_paged) {
            m_pageSize = RecordCount();
            m_rstPageSize = std::max(1, m_pageSize);
        }
        // Same headers and first row; only the count and the contents are taken again.
        m_rows->showWindow(m_rows->headers(), m_rows->windowFirst(), m_paged ? m_rstPageSize : m_pageSize);
        CaricaIcone();
        Paginazione();
        emit PopulatedList();
    });
    return true;
}

void Sorvane8_ML::refill(int page, bool backward) {
    BusyPointer busy(this);
    m_absolutePage = page;
    // The number of rows that fit is measured before the fill, and the bar is laid out after it,
    // once the page number has been corrected.
    m_pageSize = RigheVisibili();
    RiempiListView(m_pageSize, &m_absolutePage);
    CaricaIcone();
    if (backward)
        PaginazioneIndietro();
    else
        Paginazione();
    emit PopulatedList();
}

void Sorvane8_ML::MoveToFirstPage() {
    guarded(QStringLiteral("MoveToFirstPage"), [this] { refill(1, false); });
}

void Sorvane8_ML::MoveToLastPage() {
    try {
        countNow();
        // The page is counted with the last fill's page size. Should refill() measure a larger
        // one, RiempiListView() brings the number down to the last page there is.
        refill(PageCount(), false);
    } catch (...) {
    }
}

void Sorvane8_ML::MoveToNextPage() {
    guarded(QStringLiteral("MoveToNextPage"), [this] {
        countNow();
        // The next window starts six pages after the first link. With 9 pages and links 1 to 6
        // this goes to page 7, and the bar then shows 4 to 9 with 7 highlighted. isVisibleTo()
        // answers for the link even while the bar itself is hidden.
        int page =
            lblPag[1]->isVisibleTo(fraPaginazione) ? lblPag[1]->text().toInt() + 6 : m_absolutePage + 6;
        refill(std::min(page, PageCount()), false);
    });
}

void Sorvane8_ML::MoveToPreviousPage() {
    guarded(QStringLiteral("MoveToPreviousPage"), [this] {
        // One page before the first link, laid out backwards: from links 7 to 12 it goes to page 6
        // and shows 1 to 6. A result below 1 is raised to page 1 by RiempiListView().
        int page =
            lblPag[1]->isVisibleTo(fraPaginazione) ? lblPag[1]->text().toInt() - 1 : m_absolutePage - 6;
        refill(page, true);
    });
}

void Sorvane8_ML::GoToPage(int Page) {
    try {
        countNow();
        // The inner maximum keeps the upper bound at 1 or more for an empty result, since
        // std::clamp needs its bounds in order.
        refill(std::clamp(Page, 1, std::max(1, PageCount())), false);
    } catch (...) {
    }
}

int Sorvane8_ML::RigaCorrente() const {
    const QModelIndex i = lstv->currentIndex();
    // A row of the source, not of the view, so it still names the same row after the page changes
    // or rows above it are taken out.
    return i.isValid() && m_rows->rowCount() > 0 ? m_rows->sourceRow(i.row()) : -1;
}

void Sorvane8_ML::RendiCorrente(int row) {
    const auto viewRow = [&]() {
        // Right at once while no row has been removed from the display; otherwise the loop below
        // searches for it.
        const int guess = row - m_rows->windowFirst();
        if (m_rows->sourceRow(guess) == row)
            return guess;
        for (int v = 0; v < m_rows->rowCount(); ++v)
            if (m_rows->sourceRow(v) == row)
                return v;
        return -1;
    };
    int v = row >= 0 && row < RecordCount() ? viewRow() : -1;
    if (v < 0 && row >= 0 && row < RecordCount() && m_paged && m_rstPageSize > 0) {
        // Row 45 at 20 to a page is on page 3. The row is looked up again afterwards, because its
        // view row depends on the window just shown.
        GoToPage(row / m_rstPageSize + 1);
        v = viewRow();
    }
    if (v < 0) {
        if (lstv->currentIndex().isValid()) {
            lstv->selectionModel()->clear();
            emit RigaCorrenteCambiata(-1);
        }
        return;
    }
    const QModelIndex i = m_rows->index(v, 0);
    lstv->selectionModel()->setCurrentIndex(i,
                                            QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    lstv->scrollTo(i);
}

// ---- the paging bar

void Sorvane8_ML::placeLinks(int *wOut, int *topOut) {
    const int digits = int(QString::number(std::abs(m_absolutePage)).size());
    // Links widen with the digits of the current page: 360 twips for page 7, 480 for page 123.
    const int w = 60 * digits + 300;
    const int top = twOf(lblCaricatutti->y());
    QFont f = lblPag[1]->font();
    f.setPointSize(8);
    f.setBold(false);
    const int strip = twOf(fraPaginazione->width());
    int left[8];
    // Link 3 is centred and the others are placed from it. In a strip of 8340 twips with links of
    // 360, link 3 starts at 3990, link 1 at 3270 and link 6 at 5070.
    left[3] = (strip - w) / 2;
    left[2] = left[3] - w;
    left[1] = left[2] - w;
    left[4] = left[3] + w;
    left[5] = left[4] + w;
    left[6] = left[5] + w;
    left[0] = left[1] - 150 - 80;
    left[7] = left[6] + w + 80;
    for (int i = 0; i < 8; ++i) {
        lblPag[i]->setFont(f);
        place(lblPag[i], left[i], top, w, 300);
    }
    // The arrows are placed outward from links 1 and 6, the first and last page arrows outermost.
    const int prev = left[1] - twOf(imgPrecedente->width()) - 80;
    const int next = left[6] + w + 80;
    imgPrecedente->move(tw(prev), imgPrecedente->y());
    imgSuccessiva->move(tw(next), imgSuccessiva->y());
    imgPrimaPagina->move(tw(prev - twOf(imgPrimaPagina->width()) - 150), imgPrimaPagina->y());
    imgUltimaPagina->move(tw(next + twOf(imgSuccessiva->width()) + 150), imgUltimaPagina->y());
    *wOut = w;
    *topOut = top;
}

void Sorvane8_ML::highlight(int index) {
    for (int i = 0; i < 8; ++i) {
        QFont f = lblPag[i]->font();
        // An index of -1 matches no link, so the bar stays without a highlighted page.
        f.setPointSize(i == index ? 9 : 8);
        f.setBold(i == index);
        lblPag[i]->setFont(f);
    }
}

// The previous-window and first-page arrows, or the prefix before link 1.
void Sorvane8_ML::showPrevious(bool arrows, int T) {
    imgPrecedente->move(imgPrecedente->x(), tw(T + 40));
    imgPrimaPagina->move(imgPrimaPagina->x(), tw(T + 40));
    imgPrecedente->setVisible(arrows);
    imgPrimaPagina->setVisible(arrows);
    if (arrows) {
        lblPagine->hide();
    } else {
        // The prefix ends where link 1 begins, so the links have to be placed before this runs.
        lblPagine->move(lblPag[1]->x() - lblPagine->width(), lblPagine->y());
        lblPagine->show();
    }
}

// The next-window and last-page arrows, the count text and the mode links.
void Sorvane8_ML::finishBar(int P, int N, int T, bool offerPaged) {
    // Compares the last link with the page count: a last link of 6 out of 9 pages shows the
    // arrows. It asks for the hidden flag because the whole bar is hidden during a fill.
    const bool more = !lblPag[6]->isHidden() && lblPag[6]->text().toInt() < P;
    for (QLabel *l : {imgSuccessiva, imgUltimaPagina}) {
        l->move(l->x(), tw(T + 40));
        l->setVisible(more);
    }
    // Still counting: more than the rows read so far.
    const bool counting = m_rst && !m_rst->countKnown();
    const bool capped = counting && m_rst->countCapped();
    // Rows on their way are not "no rows", nor are rows that could not be read.
    const bool reading = m_rst && (m_rst->readingAside() || m_rst->hadError());
    // Chooses the count text. While the count is running, a known 201 shows as "200+"; once it is
    // known, the plain number appears.
    QString count = N == 0   ? (reading ? QString() : LeggiStringaLingua("LE11"))
                    : N == 1 ? LeggiStringaLingua("LE12")
                    : capped ? LeggiStringaLingua("LE32").replace(QLatin1String("[X]"),
                                                                  QLocale().toString(m_rst->countCap()))
                             : LeggiStringaLingua("LE06") + u' ' +
                                   (counting ? QString::number(N - 1) + u'+' : QString::number(N)) + u' ' +
                                   LeggiStringaLingua("LE07");
    const int strip = fraPaginazione->width();
    // The font may have changed since the captions were sized (a host's own).
    for (QLabel *l : {lblCaricatutti, lblPaginaRisultati})
        if (l->width() < l->sizeHint().width())
            l->resize(l->sizeHint().width(), l->height());
    // Both links end at the right edge of the strip, so they are moved after their widths have
    // been corrected.
    lblCaricatutti->move(strip - lblCaricatutti->width(), lblCaricatutti->y());
    lblPaginaRisultati->move(strip - lblPaginaRisultati->width(), tw(T));
    // With a single page there is nothing to turn. The link back to pages is offered only when all
    // rows are loaded and more of them exist than fit in the list.
    if (P < 2) {
        lblCaricatutti->hide();
        lblPagine->hide();
        lblPaginaRisultati->hide();
        if (offerPaged && P == 1 && !m_paged && RigheVisibili() < N)
            lblPaginaRisultati->show();
    } else {
        count +=
            u' ' + LeggiStringaLingua("LE08") + u' ' + QString::number(P) + u' ' + LeggiStringaLingua("LE09");
        lblCaricatutti->show();
        lblPaginaRisultati->hide();
    }
    lblNumRecord->setText(count);
    lblNumRecord->move(tw(10), lblNumRecord->y());
    // Comes after the count text, which it replaces when the rows were not read or were read only
    // in part.
    if (m_rst && m_rst->hadError())
        sayNotRead();
    else if (m_rst && !m_rst->readingAside() && m_rst->readInPart())
        lblNumRecord->setText(LeggiStringaLingua("LE30"));
}

void Sorvane8_ML::Paginazione() {
    guarded(QStringLiteral("Paginazione"), [this] {
        const int A = m_absolutePage, P = PageCount(), N = RecordCount();
        int w = 0, T = 0;
        placeLinks(&w, &T);
        showPrevious(A > 1, T);
        int bold = -1;
        // Links run on from the current page while five more pages follow it, or when there are at
        // most six in all; otherwise they show the last six. Out of 10 pages, page 3 gives links 3
        // to 8, and page 8 gives 5 to 10 with link 4 highlighted.
        if (P - 5 >= A || P <= 6) {
            for (int i = 0; i <= 5; ++i) {
                QLabel *l = lblPag[i + 1];
                l->hide();
                // Links past the last page stay hidden, and a single page shows none.
                if (P > 1 && A + i <= P) {
                    l->setText(QString::number(A + i));
                    l->show();
                    l->setToolTip(LeggiStringaLingua("LE10") + QString::number(A + i));
                    if (i == 0)
                        bold = 1;
                }
            }
        } else {
            for (int i = 0; i <= 5; ++i) {
                QLabel *l = lblPag[6 - i];
                l->hide();
                l->setText(QString::number(P - i));
                l->show();
                l->setToolTip(LeggiStringaLingua("LE10") + QString::number(P - i));
                if (P - i == A)
                    bold = 6 - i;
            }
        }
        highlight(bold);
        finishBar(P, N, T, true);
    });
}

void Sorvane8_ML::PaginazioneIndietro() {
    guarded(QStringLiteral("Paginazione"), [this] {
        const int A = m_absolutePage, P = PageCount(), N = RecordCount();
        int w = 0, T = 0;
        placeLinks(&w, &T);
        // The text is read as a number further down; 0 keeps the backward arrows hidden if no page
        // number is written.
        lblPag[6]->setText(QStringLiteral("0"));
        for (int i = 0; i <= 5; ++i) {
            QLabel *l = lblPag[6 - i];
            l->hide();
            // Fills from the right, so the current page is on link 6: page 3 gives 3, 2 and 1 on
            // links 6, 5 and 4, and the others stay hidden.
            if (A - i >= 1) {
                l->setText(QString::number(A - i));
                l->show();
                l->setToolTip(LeggiStringaLingua("LE10") + u' ' + QString::number(A - i));
            }
        }
        highlight(6);
        // Beyond page 6 the leftmost link is no longer page 1, so there are pages further back.
        showPrevious(lblPag[6]->text().toInt() > 6, T);
        finishBar(P, N, T, false);
    });
}

void Sorvane8_ML::lblPag_Click(int Index) {
    // The connection is tried before any page is read; when it cannot be had, the user is told and
    // the list stays as it is.
    if (!ConnessioneAttiva())
        return;
    if (Index == 0) {
        MoveToPreviousPage();
        return;
    }
    if (Index == 7) {
        MoveToNextPage();
        return;
    }
    guarded(QStringLiteral("lblPag_Click"), [this, Index] {
        BusyPointer busy(this);
        // The link's text is the page number. It is held within the pages that exist, as the count
        // may have changed since the link was written.
        m_absolutePage = std::clamp(lblPag[Index]->text().toInt(), 1, std::max(1, PageCount()));
        m_pageSize = RigheVisibili();
        RiempiListView(m_pageSize, &m_absolutePage);
        CaricaIcone();
        // Only the highlight moves. The links keep their numbers, so the page clicked stays under
        // the pointer.
        highlight(Index);
        emit PopulatedList();
    });
}

void Sorvane8_ML::imgPrimaPagina_Click() {
    MoveToFirstPage();
}
void Sorvane8_ML::imgUltimaPagina_Click() {
    MoveToLastPage();
}

void Sorvane8_ML::lblCaricatutti_Click() {
    QCoreApplication::processEvents();
    if (!ConnessioneAttiva())
        return;
    loadAll();
}

// A fill shows its rows without first letting pending events repaint the
// list: only the user's click waits for them.
void Sorvane8_ML::loadAll() {
    guarded(QStringLiteral("lblCaricatutti_Click"), [this] {
        BusyPointer busy(this);
        // The mode lasts beyond this fill: MemorizzaImpostazioni() stores it for the next start.
        m_paged = false;
        // If the count is still running this covers only the rows known so far, and countCame()
        // adds the rest.
        m_pageSize = RecordCount();
        m_absolutePage = 1;
        RiempiListView(m_pageSize, &m_absolutePage);
        CaricaIcone();
        Paginazione();
        emit PopulatedList();
    });
}

void Sorvane8_ML::lblPaginaRisultati_Click() {
    QCoreApplication::processEvents();
    if (!ConnessioneAttiva())
        return;
    guarded(QStringLiteral("lblPaginaRisultati_Click"), [this] {
        BusyPointer busy(this);
        m_paged = true;
        m_pageSize = RigheVisibili();
        // The page size changes with the mode, so the old page number no longer points to the same
        // rows.
        m_absolutePage = 1;
        RiempiListView(m_pageSize, &m_absolutePage);
        CaricaIcone();
        Paginazione();
        emit PopulatedList();
        lblPaginaRisultati->hide();
    });
}

// ---- layout, panel, icons, probe, language

void Sorvane8_ML::resizeEvent(QResizeEvent *e) {
    QWidget::resizeEvent(e);
    UserControl_Resize();
}

void Sorvane8_ML::UserControl_Resize() {
    // A fill below, or a host that answers PopulatedList, can resize the control again; the flag
    // stops that from starting a second layout inside this one.
    if (m_inLayout)
        return;
    m_inLayout = true;
    try {
        const int H = twOf(height()), W = twOf(width());
        pctIntestazione->resize(tw(W), pctIntestazione->height());
        lstv->resize(tw(W), lstv->height());
        // The list gets what the other parts leave: 3765 - 105 - 240 = 3420 twips with the panel
        // closed. A negative result leaves its height unchanged.
        const int h = H - kListTop - twOf(fraPaginazione->height()) -
                      (pctIntestazione->isHidden() ? 0 : twOf(pctIntestazione->height()));
        if (h >= 0)
            lstv->resize(lstv->width(), tw(h));
        fraPaginazione->setGeometry(lstv->x(), lstv->y() + lstv->height(), lstv->width(),
                                    fraPaginazione->height());
        if (m_paged) {
            const int rows = RigheVisibili();
            // The page is read again only when another number of whole rows fits, so dragging the
            // edge by a few pixels reads nothing.
            if (rows != m_pageSize) {
                m_pageSize = rows;
                RiempiListView(m_pageSize, &m_absolutePage);
                CaricaIcone();
                emit PopulatedList();
            }
        }
        if (rstOpen())
            Paginazione();
        shareEmptyWidth();
    } catch (...) {
    }
    // Cleared after the catch, so an exception cannot leave the control without further layouts.
    m_inLayout = false;
}

void Sorvane8_ML::takeOwnWidths() {
    const QHeaderView *h = lstv->horizontalHeader();
    m_ownWidths.clear();
    for (int i = 0; i < h->count(); ++i)
        m_ownWidths << h->sectionSize(i);
}

void Sorvane8_ML::shareEmptyWidth() {
    QHeaderView *h = lstv->horizontalHeader();
    // Works from the own widths and not from the sizes on screen, so repeated calls do not add the
    // room twice. It waits until there is one width for each column.
    if (m_ownWidths.size() != h->count())
        return;
    // Text columns (subjects, names, e-mails) take the room, each in
    // proportion to its own width; a column of one pixel is a hidden one.
    auto testo = [this, h](int i) {
        const clsColonna *c = m_columns ? m_columns->Item(i + 1) : nullptr;
        return !h->isSectionHidden(i) && m_ownWidths.at(i) > 1 &&
               (!c || (c->TipoCampo != 1 && c->TipoCampo != 2));
    };
    // Example: a viewport of 600 with a number column of 100 and text columns of 200 and 100
    // leaves 200 free. The text columns get 133 and 66, and the missing pixel goes to the last,
    // giving 100, 333 and 167.
    int tutte = 0, testi = 0;
    for (int i = 0; i < h->count(); ++i)
        if (!h->isSectionHidden(i)) {
            tutte += m_ownWidths.at(i);
            if (testo(i))
                testi += m_ownWidths.at(i);
        }
    // Columns wider than the viewport leave nothing to share: they keep their own widths and the
    // list scrolls.
    const int vuoto = qMax(0, lstv->viewport()->width() - tutte);
    QScopedValueRollback<bool> condivide(m_sharing, true);
    // A column of a pixel or none is one the host hides (a key, an order):
    // hidden, the arrows never reach it and a screen reader never reads it.
    for (int i = 0; i < h->count(); ++i)
        if (h->isSectionHidden(i) != (m_ownWidths.at(i) <= 1))
            h->setSectionHidden(i, m_ownWidths.at(i) <= 1);
    int dato = 0, ultimo = -1;
    for (int i = 0; i < h->count(); ++i) {
        int w = m_ownWidths.at(i);
        if (testi > 0 && testo(i)) {
            // Multiplied in 64 bits, so the product of two pixel widths cannot overflow before the
            // division.
            const int parte = int(qint64(vuoto) * m_ownWidths.at(i) / testi);
            w += parte;
            dato += parte;
            ultimo = i;
        }
        if (h->sectionSize(i) != w)
            h->resizeSection(i, w);
    }
    // What the division left over goes to the last text column.
    if (ultimo >= 0 && vuoto > dato)
        h->resizeSection(ultimo, h->sectionSize(ultimo) + vuoto - dato);
}

void Sorvane8_ML::pctEstendi_Click() {
    const int h = twOf(pctIntestazione->height());
    // The top moves down and the height shrinks by the same amount, so the lower edge stays where
    // it was: a panel of 525 moves a list at 105 to 525.
    place(lstv, twOf(lstv->x()), twOf(lstv->y()) + h - kListTop, twOf(lstv->width()),
          twOf(lstv->height()) - h + kListTop);
    pctIntestazione->show();
    pctNascondi->show();
    pctNascondi->raise();
    pctEstendi->hide();
    // The focus also opens the column list, through the combo's FocusIn handling in eventFilter().
    cmbCercaIn->setFocus();
}

void Sorvane8_ML::pctNascondi_Click() {
    const int h = twOf(pctIntestazione->height());
    place(lstv, twOf(lstv->x()), twOf(lstv->y()) - h + kListTop, twOf(lstv->width()),
          twOf(lstv->height()) + h - kListTop);
    pctIntestazione->hide();
    pctNascondi->hide();
    pctEstendi->show();
    pctEstendi->raise();
}

void Sorvane8_ML::CaricaIcone(bool again) {
    if (m_colonnaIndiceImmagine == 0)
        return;
    // Only the rows on screen are checked: with all rows loaded, checking
    // further would read rows the user has not reached.
    const int check = std::min(m_rows->rowCount(), m_paged ? m_rows->rowCount() : RigheVisibili());
    // The rows are checked against the pictures and the column they will show.
    m_rows->setIcons(m_imageList, m_colonnaIndiceImmagine, -1);
    // First row whose number fits no picture; it and the rows after it show none. With three
    // pictures and the numbers 1, 2, 7, 1, bad is 2, so only the first two rows keep theirs.
    int bad = -1;
    for (int r = 0; r < check && bad < 0; ++r)
        if (m_rows->iconIndex(r) < 0)
            bad = r;
    m_rows->setIcons(m_imageList, m_colonnaIndiceImmagine, bad, m_imageNames);
    // Remembers whether the error was told, so that a call with again = false can stay quiet. Once
    // the checked rows are all good the flag falls, and a new error is told.
    if (bad < 0 || (!again && m_iconErrorShown)) {
        m_iconErrorShown = bad >= 0;
        return;
    }
    m_iconErrorShown = true;
    errore(QStringLiteral("CaricaIcone"), 35600, QStringLiteral("Indice non compreso nell'intervallo"));
}

bool Sorvane8_ML::ConnessioneAttiva() {
    if (!m_dbConnection)
        return true; // no connection handed over: nothing to probe
    db::Connection &c = *m_dbConnection;
    const bool queryText = !m_query.trimmed().isEmpty() && m_query != QStringLiteral("Inserire la query");
    // Reopening is tried only outside a transaction, because a new connection would not carry the
    // open one on. The query is then built from m_query again; without a query text only the
    // connection is renewed.
    if (!c.probe() && !c.inTransaction() && c.reopen()) {
        if (queryText) {
            m_rows->setSource(nullptr);
            m_rst = std::make_unique<db::PagedQueryModel>(c);
            m_rst->setQuery(m_query);
        }
    }
    if (c.isOpen())
        return true;
    dialogs::MsgBox(LeggiStringaLingua("LE03"), dialogs::OKOnly | dialogs::Exclamation,
                    LeggiStringaLingua("LE02"));
    return false;
}

void Sorvane8_ML::CambiaLingua(const QString &PercorsoFileLingua) {
    // The namespace is needed: the bare name would call this method again without end.
    vlt::sorvane::CambiaLingua(PercorsoFileLingua);
    lblPaginaRisultati->setText(LeggiStringaLingua("LE13"));
    lblPagine->setText(LeggiStringaLingua("LE14"));
    lblCaricatutti->setText(LeggiStringaLingua("LE15"));
    optTutti->setText(LeggiStringaLingua("LE16"));
    optSelezionati->setText(LeggiStringaLingua("LE17"));
    Label1->setText(LeggiStringaLingua("LE18"));
    Label2->setText(LeggiStringaLingua("LE19"));
    // The desktop's font may be wider than the one the sizes were made for.
    const int widths[] = {1500, 1140, 1140, 975, 1155, 270, 525};
    QWidget *const sized[] = {lblPaginaRisultati, lblPagine, lblCaricatutti, optTutti,
                              optSelezionati,     Label1,    Label2};
    // Each caption keeps at least the width it was designed with, and grows when the translated
    // text in the current font needs more.
    for (int i = 0; i < 7; ++i)
        sized[i]->resize(std::max(tw(widths[i]), sized[i]->sizeHint().width()), sized[i]->height());
    if (rstOpen())
        Paginazione();
}

void Sorvane8_ML::MemorizzaImpostazioni() {
    // Runs from the destructor and each time the list loses the focus, so it must not let an
    // exception out.
    try {
        const QString app = settingsApp();
        const QString section = objectName();
        // One write of the file for the mode and every width.
        QList<QPair<QString, QString>> values{
            {QStringLiteral("Paged"), m_paged ? QStringLiteral("True") : QStringLiteral("False")}};
        if (!m_nonMemorizzareDimensioni) {
            QLocale l;
            // A grouped number such as "1,500" is avoided; PopulateList() reads the text back with
            // the user's locale.
            l.setNumberOptions(QLocale::OmitGroupSeparator);
            // The columns' own widths: the room shared out follows the list.
            const QHeaderView *h = lstv->horizontalHeader();
            // The numbers start at 1, as PopulateList() expects. A column without a recorded own
            // width is stored with its present size.
            for (int i = 1; i <= h->count(); ++i)
                values.append(
                    {QString::number(i), l.toString(twOf(m_ownWidths.value(i - 1, h->sectionSize(i - 1))))});
        }
        settings::SaveSettings(app, section, values);
    } catch (...) {
    }
}

// ---- find, sort, statistics, export

void Sorvane8_ML::cmdTrova_Click() {
    const int col = cmbCercaIn->currentIndex();
    if (col < 0)
        return;
    // Both sides are put in capitals, so case makes no difference. Only the rows loaded are
    // searched, which in paged mode means the current page.
    const QString pattern = txtRicerca->text().toUpper();
    QItemSelection found;
    int last = -1;
    for (int r = 0; r < m_rows->rowCount(); ++r) {
        // TextRole also gives the number behind a picture, which the display role leaves empty.
        const QString cell = m_rows->data(m_rows->index(r, col), TextRole).toString().toUpper();
        if (CorrispondeAlModello(cell, pattern)) {
            found.select(m_rows->index(r, 0), m_rows->index(r, m_rows->columnCount() - 1));
            last = r;
        }
    }
    // Replaces the former selection, so a search without a match leaves nothing selected.
    lstv->selectionModel()->select(found, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    if (last >= 0) {
        lstv->setFocus();
        lstv->scrollTo(m_rows->index(last, col));
    }
}

void Sorvane8_ML::lstv_ColumnClick(int column) {
    if (m_rows->rowCount() == 0 || !rstOpen())
        return;
    // One direction is kept for the whole list, so a click on another column turns it round as
    // well.
    m_sortAscending = !m_sortAscending;
    // The whole result is sorted by the database; the list shows its page again.
    m_rst->sort(column + 1, m_sortAscending ? Qt::AscendingOrder : Qt::DescendingOrder);
    // Keeps the page and reads it again: after the sort the same row numbers hold other records.
    m_rows->reload();
    CaricaIcone();
    emit PopulatedList();
    const QModelIndexList sel = lstv->selectionModel()->selectedRows();
    if (!sel.isEmpty())
        lstv->scrollTo(sel.first());
}

void Sorvane8_ML::cmdSomma_Click() {
    countNow(); // the rows loaded are the whole result's
    const int n = m_rows->rowCount();
    // The argument is the finished text, not a language key. The number of rows is added when
    // there are any.
    auto warn = [&](const QString &key) {
        QString text = key;
        if (n > 0)
            text += QStringLiteral("\r\n") + LeggiStringaLingua("LE06") + u' ' + QString::number(n) + u' ' +
                    LeggiStringaLingua("LE07");
        dialogs::MsgBox(text, dialogs::OKOnly | dialogs::Exclamation, LeggiStringaLingua("LE02"));
    };
    try {
        if (cmbCercaIn->currentText().isEmpty()) {
            warn(LeggiStringaLingua("LE05"));
            return;
        }
        const int col = cmbCercaIn->currentIndex();
        // Combo entries count from 0 and descriptors from 1.
        const clsColonna *c = col >= 0 ? m_columns->Item(col + 1) : nullptr;
        if (!c)
            throw Failure{kErrSubscript, QStringLiteral("Indice non compreso nell'intervallo")};
        // Only columns declared as numbers are added up, even when another column's texts look
        // like numbers.
        if (c->TipoCampo != 1) {
            warn(LeggiStringaLingua("LE04"));
            return;
        }
        double sum = 0, avg = 0, min = 0, max = 0;
        int count = 0;
        bool empty = false;
        const bool all = optTutti->isChecked();
        // Holds view rows, the same numbering as the loop below.
        QSet<int> selected;
        if (!all)
            for (const QModelIndex &i : lstv->selectionModel()->selectedRows())
                selected.insert(i.row());
        for (int r = 0; r < n; ++r) {
            if (!all && !selected.contains(r))
                continue;
            const QString text = m_rows->data(m_rows->index(r, col), TextRole).toString().trimmed();
            if (text.isEmpty()) {
                // Empty cells count neither in the sum nor in the average; the result only gets a
                // line saying there were some.
                empty = true;
                continue;
            }
            const QVariant stored = m_rows->data(m_rows->index(r, col), ValueRole);
            bool ok = false;
            // A stored number is taken as it is, so 2.345 shown with two decimals still adds
            // 2.345. A value stored as text is read from the cell's shown text in the user's
            // number format.
            double v = stored.toDouble(&ok);
            if (stored.typeId() == QMetaType::QString)
                v = QLocale().toDouble(text, &ok);
            if (!ok)
                throw Failure{kErrMismatch, QStringLiteral("Tipo non corrispondente")};
            sum += v;
            ++count;
            // The first value starts all three figures, because the zeros they begin with could
            // pass for a minimum or maximum. The values 4, 10 and 1 end with average 5, minimum 1
            // and maximum 10.
            if (count == 1) {
                min = max = avg = v;
            } else {
                if (v >= max)
                    max = v;
                if (v <= min)
                    min = v;
                avg = sum / count;
            }
        }
        const QString f = c->Formattazione;
        QStringList lines;
        lines << LeggiStringaLingua("LE20") + u' ' + m_rows->headerData(col, Qt::Horizontal).toString() +
                     u' ' + (all ? LeggiStringaLingua("LE21") : LeggiStringaLingua("LE27")) + u' ' +
                     FormattaValore(sum, f);
        if (empty)
            lines << LeggiStringaLingua("LE22");
        lines << LeggiStringaLingua("LE23") + u' ' + QString::number(count);
        lines << LeggiStringaLingua("LE24") + u' ' + FormattaValore(avg, f);
        lines << LeggiStringaLingua("LE25") + u' ' + FormattaValore(min, f);
        lines << LeggiStringaLingua("LE26") + u' ' + FormattaValore(max, f);
        dialogs::MsgBox(lines.join(QStringLiteral("\r\n")), dialogs::OKOnly | dialogs::Information,
                        LeggiStringaLingua("LE28"));
    } catch (const Failure &e) {
        errore(QStringLiteral("cmdSomma_Click"), e.number, e.description, false);
    } catch (...) {
        errore(QStringLiteral("cmdSomma_Click"), 51, QStringLiteral("Errore interno"), false);
    }
}

void Sorvane8_ML::cmdEsportaInExcel_Click() {
    countNow(); // the rows loaded are the whole result's
    try {
        QList<int> rows;
        const bool all = optTutti->isChecked();
        QSet<int> selected;
        if (!all)
            for (const QModelIndex &i : lstv->selectionModel()->selectedRows())
                selected.insert(i.row());
        // Collected from top to bottom, so the sheet follows the order on screen and not the order
        // in which the rows were selected.
        for (int r = 0; r < m_rows->rowCount(); ++r)
            if (all || selected.contains(r))
                rows << r;
        // A private folder per workbook: the spreadsheet program opens it from there.
        QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/veltrona-foglio-XXXXXX"));
        if (!dir.isValid())
            throw Failure{kErrAutomation, dir.errorString()};
        // The folder has to outlive this method, because the other program opens the file after it
        // returns.
        dir.setAutoRemove(false);
        const QString path = dir.filePath(QStringLiteral("Elenco.xlsx"));
        QString error;
        {
            // The block ends the busy pointer and the progress window before the workbook is
            // opened, and also when writing fails.
            BusyPointer busy(this);
            // A long export (some twenty seconds a million rows) shows how far it got.
            QProgressDialog avanzamento(LeggiStringaLingua("LE29"), QString(), 0, 100, this);
            // Being modal, the window blocks input to the list while its rows are being read, and
            // lets pending events through each time its value is set.
            avanzamento.setWindowModality(Qt::WindowModal);
            avanzamento.setMinimumDuration(1000);
            auto progress = [&](qint64 done, qint64 total) {
                // The multiplication comes first, in 64 bits: 250 of 1000 gives 25. With nothing
                // to write it goes straight to 100.
                avanzamento.setValue(total > 0 ? int(done * 100 / total) : 100);
            };
            if (!ScriviFoglio(path, *m_rows, rows, &error, progress))
                throw Failure{kErrAutomation, error};
        }
        if (!shell::openUrl(QUrl::fromLocalFile(path)))
            throw Failure{kErrAutomation, QStringLiteral("Nessun programma apre %1").arg(path)};
    } catch (const Failure &e) {
        errore(QStringLiteral("cmdEsportaInExcel"), e.number, e.description, false);
    } catch (...) {
        errore(QStringLiteral("cmdEsportaInExcel"), 51, QStringLiteral("Errore interno"), false);
    }
}

void Sorvane8_ML::EliminaRigheSelezionate() {
    // The rows are gathered before the removal, which resets the model and with it the selection.
    // The database is not touched.
    QList<int> rows;
    for (const QModelIndex &i : lstv->selectionModel()->selectedRows())
        rows << i.row();
    m_rows->removeRows(rows);
    lstv->viewport()->update();
}

// ---- events of the children

bool Sorvane8_ML::eventFilter(QObject *watched, QEvent *e) {
    // A scroll bar coming or going changes the room without resizing the list.
    if (e->type() == QEvent::Resize && watched == lstv->viewport())
        shareEmptyWidth();
    // The titles take their height once the list has columns.
    if (e->type() == QEvent::Resize && watched == lstv->horizontalHeader() && m_minimumRows > 0)
        setMinimumRows(m_minimumRows);
    // Acts on release inside the label, so a press can be taken back by moving the pointer away
    // first. A handled click goes no further.
    if (e->type() == QEvent::MouseButtonRelease) {
        auto *me = static_cast<QMouseEvent *>(e);
        QWidget *w = qobject_cast<QWidget *>(watched);
        const auto handler = m_clicks.constFind(watched);
        if (handler != m_clicks.cend() && me->button() == Qt::LeftButton && w &&
            w->rect().contains(me->position().toPoint())) {
            (*handler)();
            return true;
        }
    }
    if (watched == lstv) {
        // Not consumed, so the table still receives the key release.
        if (e->type() == QEvent::KeyRelease && static_cast<QKeyEvent *>(e)->key() == Qt::Key_Delete)
            EliminaRigheSelezionate();
        if (e->type() == QEvent::FocusOut)
            MemorizzaImpostazioni();
    }
    if (watched == cmbCercaIn) {
        // The popup opens once the focus event is finished. Focus coming back from a closing popup
        // is left out, or the list would open again at once.
        if (e->type() == QEvent::FocusIn && static_cast<QFocusEvent *>(e)->reason() != Qt::PopupFocusReason)
            QMetaObject::invokeMethod(cmbCercaIn, &QComboBox::showPopup, Qt::QueuedConnection);
        if (e->type() == QEvent::FocusOut) {
            // Typed text becomes a chosen entry only if it equals a title exactly, case included.
            // The search and the statistics read the index, which typing alone does not set.
            const int i =
                cmbCercaIn->findText(cmbCercaIn->currentText(), Qt::MatchExactly | Qt::MatchCaseSensitive);
            if (i >= 0)
                cmbCercaIn->setCurrentIndex(i);
        }
        if (e->type() == QEvent::KeyPress) {
            auto *ke = static_cast<QKeyEvent *>(e);
            if (ke->key() == Qt::Key_Return || ke->key() == Qt::Key_Enter) {
                // Enter moves on to the next control instead of reaching the combo.
                focusNextChild();
                return true;
            }
            // Typing completes to the first header that begins with the text.
            const QString typed = ke->text();
            // Keys without a printable character, such as Backspace or the arrows, pass on to the
            // combo as usual.
            if (!typed.isEmpty() && typed.at(0).isPrint() && cmbCercaIn->lineEdit()) {
                QLineEdit *le = cmbCercaIn->lineEdit();
                // The selected tail is the completion from the key before, so only the text in
                // front of it counts as typed. With "Data" and "Descrizione", typing D shows
                // "Data" with "ata" selected; typing e then searches "De" and shows "Descrizione"
                // with "scrizione" selected.
                const QString search =
                    (le->hasSelectedText() ? le->text().left(le->selectionStart()) : le->text()) + typed;
                const int i = cmbCercaIn->findText(search, Qt::MatchStartsWith);
                if (i >= 0) {
                    cmbCercaIn->setCurrentIndex(i);
                    le->setText(cmbCercaIn->itemText(i));
                    le->setSelection(int(search.size()), int(cmbCercaIn->itemText(i).size() - search.size()));
                }
                return true; // limited to the list: nothing else is typed
            }
        }
    }
    return QWidget::eventFilter(watched, e);
}

} // namespace vlt::sorvane
