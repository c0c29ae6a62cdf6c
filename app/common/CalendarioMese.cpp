/*
 * Shows one month as a six-week grid with arrows to change month, and emits scelto with the day on
 * a click, Return or Enter. The arrows, the handled keys and the view's own moves of the current
 * cell all end in setData, which keeps the day in m_data, has the model refill when the month
 * differs and then moves the current cell. The model stores just the first of the month and the
 * date of its first cell, and works out every other date from that cell.
 */
#include "app/common/CalendarioMese.h"

#include "core/text/Language.h"

#include <QAbstractTableModel>
#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QPalette>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

// Six weeks from the one holding the first of the month, each row starting
// on the locale's first day of the week.
class ModelloMese : public QAbstractTableModel {
public:
    using QAbstractTableModel::QAbstractTableModel;

    int rowCount(const QModelIndex &p = {}) const override { return p.isValid() ? 0 : 6; }
    int columnCount(const QModelIndex &p = {}) const override { return p.isValid() ? 0 : 7; }

    void mostra(const QDate &giorno) {
        beginResetModel();
        m_primo = QDate(giorno.year(), giorno.month(), 1);
        // Adding 7 keeps the remainder from going negative. A month that starts on a Wednesday (3)
        // goes back 2 days when weeks start on Monday (1), and (3 - 7 + 7) % 7 = 3 days when they
        // start on Sunday (7).
        m_inizio = m_primo.addDays(-((m_primo.dayOfWeek() - primoGiorno() + 7) % 7));
        endResetModel();
    }
    QDate primo() const { return m_primo; }
    QDate giorno(const QModelIndex &i) const {
        return i.isValid() ? m_inizio.addDays(i.row() * 7 + i.column()) : QDate();
    }
    // The inverse of giorno: a date 16 days after the first cell is at row 2, column 2. A date
    // outside the 42 cells gives an invalid index.
    QModelIndex indice(const QDate &d) const {
        const qint64 n = m_inizio.daysTo(d);
        return n >= 0 && n < 42 ? index(int(n / 7), int(n % 7)) : QModelIndex();
    }

    QVariant data(const QModelIndex &i, int role) const override {
        const QDate d = giorno(i);
        switch (role) {
        case Qt::DisplayRole:
            return d.day();
        case Qt::AccessibleTextRole:
            return CalendarioMese::testoGiorno(d);
        case Qt::TextAlignmentRole:
            return int(Qt::AlignCenter);
        case Qt::ForegroundRole:
            // Days of the neighbouring months are greyed but can still be selected.
            if (d.month() != m_primo.month())
                return QPalette().color(QPalette::Disabled, QPalette::Text);
            return {};
        case Qt::FontRole:
            if (d == QDate::currentDate()) {
                QFont f;
                f.setBold(true);
                return f;
            }
            return {};
        default:
            return {};
        }
    }

    QVariant headerData(int sezione, Qt::Orientation o, int role) const override {
        if (o != Qt::Horizontal)
            return {};
        // Keeps the day number within 1 to 7: with weeks starting on Sunday (7), section 0 gives 7
        // and section 1 wraps to 1, Monday.
        const int giorno = (primoGiorno() - 1 + sezione) % 7 + 1;
        if (role == Qt::DisplayRole)
            return QLocale().dayName(giorno, QLocale::ShortFormat);
        if (role == Qt::AccessibleTextRole)
            return QLocale().dayName(giorno, QLocale::LongFormat);
        return {};
    }

private:
    static int primoGiorno() { return int(QLocale().firstDayOfWeek()); }

    // Null until the first mostra, so the first valid date given to setData counts as a new month
    // and fills the grid.
    QDate m_primo;
    QDate m_inizio;
};

QString CalendarioMese::testoGiorno(const QDate &d) {
    return QLocale().toString(d, QLocale::LongFormat);
}

CalendarioMese::CalendarioMese(QWidget *parent) : QWidget(parent), m_modello(new ModelloMese(this)) {
    m_precedente = new QToolButton(this);
    m_precedente->setObjectName(QStringLiteral("cmdMesePrecedente"));
    m_successivo = new QToolButton(this);
    m_successivo->setObjectName(QStringLiteral("cmdMeseSuccessivo"));
    m_titolo = new QLabel(this);
    m_titolo->setObjectName(QStringLiteral("lblMese"));
    m_titolo->setAlignment(Qt::AlignCenter);
    const struct {
        QToolButton *b;
        Qt::ArrowType freccia;
        const char *chiave;
        int mesi;
    } bottoni[] = {{m_precedente, Qt::LeftArrow, "KE01", -1}, {m_successivo, Qt::RightArrow, "KE02", 1}};
    for (const auto &b : bottoni) {
        b.b->setArrowType(b.freccia);
        b.b->setAutoRaise(true);
        b.b->setFocusPolicy(Qt::TabFocus);
        b.b->setAccessibleName(LeggiStringaLingua(b.chiave));
        b.b->setToolTip(LeggiStringaLingua(b.chiave));
        // addMonths settles on the last day of a shorter month: 31 January goes to 28 or 29
        // February, and going back from there does not return to the 31st.
        connect(b.b, &QToolButton::clicked, this, [this, mesi = b.mesi] { setData(m_data.addMonths(mesi)); });
    }

    m_griglia = new QTableView(this);
    m_griglia->setObjectName(QStringLiteral("tblGiorni"));
    m_griglia->setModel(m_modello);
    m_griglia->setSelectionMode(QAbstractItemView::SingleSelection);
    m_griglia->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Tab leaves the grid for the next control instead of stepping through the cells.
    m_griglia->setTabKeyNavigation(false);
    m_griglia->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_griglia->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_griglia->verticalHeader()->hide();
    QHeaderView *intestazione = m_griglia->horizontalHeader();
    intestazione->setSectionsClickable(false);
    intestazione->setSectionResizeMode(QHeaderView::Fixed);
    m_griglia->installEventFilter(this);
    connect(m_griglia, &QTableView::clicked, this, [this](const QModelIndex &i) {
        if (i.isValid())
            emit scelto(m_modello->giorno(i));
    });

    auto *testa = new QHBoxLayout;
    testa->addWidget(m_precedente);
    testa->addWidget(m_titolo, 1);
    testa->addWidget(m_successivo);
    auto *l = new QVBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(2);
    l->addLayout(testa);
    l->addWidget(m_griglia);
    setTabOrder(m_precedente, m_successivo);
    setTabOrder(m_successivo, m_griglia);

    // Runs before currentChanged is connected, so this first selection does not reach the slot
    // below.
    setData(QDate::currentDate());
    // Where the view moves the day by itself (Home, End, a press), the day
    // and the month follow it.
    connect(m_griglia->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex &i) {
                const QDate d = m_modello->giorno(i);
                if (d.isValid() && d != m_data)
                    setData(d);
            });

    // Cells as wide as the widest day name or number, the whole month shown.
    const QFontMetrics fm = m_griglia->fontMetrics();
    int larga = fm.horizontalAdvance(QStringLiteral("00"));
    for (int c = 0; c < 7; ++c)
        larga = std::max(larga, fm.horizontalAdvance(
                                    m_modello->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString()));
    intestazione->setDefaultSectionSize(larga + fm.height());
    m_griglia->verticalHeader()->setDefaultSectionSize(fm.height() + fm.height() / 2);
    const int bordo = 2 * m_griglia->frameWidth();
    // Room for six rows whatever the month, so the size holds when the month changes and nothing
    // is cut off with the scroll bars disabled.
    m_griglia->setFixedSize(intestazione->length() + bordo,
                            intestazione->sizeHint().height() + 6 * m_griglia->rowHeight(0) + bordo);
}

void CalendarioMese::setData(const QDate &d) {
    if (!d.isValid())
        return;
    // Stored before the current cell moves, so the currentChanged slot finds the same day and does
    // not call back in here.
    m_data = d;
    // A refill resets the model and the view loses its current cell, so the cell is set after this
    // block, not before.
    if (m_modello->primo() != QDate(d.year(), d.month(), 1)) {
        m_modello->mostra(d);
        const QString titolo =
            QLocale().standaloneMonthName(d.month()) + QLatin1Char(' ') + QString::number(d.year());
        m_titolo->setText(titolo);
        m_griglia->setAccessibleName(titolo);
    }
    m_griglia->setCurrentIndex(m_modello->indice(d));
}

bool CalendarioMese::eventFilter(QObject *o, QEvent *e) {
    if (o != m_griglia || e->type() != QEvent::KeyPress)
        return QWidget::eventFilter(o, e);
    const auto *k = static_cast<QKeyEvent *>(e);
    // Keys held with Ctrl, Shift or the like stay with the table. The keypad flag is let through
    // because the keypad's own arrows and Enter carry it.
    if (k->modifiers() & ~Qt::KeypadModifier)
        return false;
    static const struct {
        int tasto, giorni, mesi;
    } passi[] = {{Qt::Key_Left, -1, 0}, {Qt::Key_Right, 1, 0},   {Qt::Key_Up, -7, 0},
                 {Qt::Key_Down, 7, 0},  {Qt::Key_PageUp, 0, -1}, {Qt::Key_PageDown, 0, 1}};
    for (const auto &p : passi)
        if (k->key() == p.tasto) {
            // One of the two steps is zero in each entry. Right on the 31st reaches the 1st of the
            // next month even from the last column, and returning true keeps the table from moving
            // the cell a second time.
            setData(m_data.addDays(p.giorni).addMonths(p.mesi));
            return true;
        }
    if (k->key() != Qt::Key_Return && k->key() != Qt::Key_Enter)
        return false;
    emit scelto(m_data);
    return true;
}
