#include "app/common/DatePopup.h"

#include "app/common/CalendarioMese.h"
#include "core/text/DateText.h"
#include "core/text/Language.h"

#include <QAccessible>
#include <QDateEdit>
#include <QFrame>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <QScreen>
#include <QSignalBlocker>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

DatePopup::DatePopup(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint), m_date(QDate::currentDate()) {
    auto *bordo = new QFrame(this);
    bordo->setFrameShape(QFrame::StyledPanel);
    m_calendar = new CalendarioMese(bordo);
    m_calendar->setObjectName(QStringLiteral("calendario"));
    auto *dentro = new QVBoxLayout(bordo);
    dentro->setContentsMargins(3, 3, 3, 3);
    dentro->addWidget(m_calendar);
    auto *l = new QVBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    l->addWidget(bordo);
    connect(m_calendar, &CalendarioMese::scelto, this, &DatePopup::choose);
    // Named before its first opening names it after its box.
    setWindowTitle(LeggiStringaLingua("AC01"));
}

void DatePopup::setDate(const QDate &d) {
    if (d.isValid())
        m_date = d;
}

void DatePopup::place(QWidget *below, QWidget *box) {
    m_calendar->setData(m_date);
    // Heard by the box it fills, as its window title.
    QAccessibleInterface *i = box ? QAccessible::queryAccessibleInterface(box) : nullptr;
    const QString casella = i ? i->text(QAccessible::Name).trimmed() : QString();
    const QString calendario = LeggiStringaLingua("AC01");
    setWindowTitle(casella.isEmpty() ? calendario : casella + QStringLiteral(" - ") + calendario);
    adjustSize();
    QPoint at = below ? below->mapToGlobal(QPoint(0, below->height())) : QPoint();
    // Kept on the screen: a button near the right or bottom edge opens it
    // to the left or above.
    if (QScreen *s = below ? below->screen() : QGuiApplication::primaryScreen()) {
        const QRect r = s->availableGeometry();
        if (at.x() + width() > r.right())
            at.setX(std::max(r.left(), r.right() - width()));
        if (at.y() + height() > r.bottom() && below)
            at.setY(below->mapToGlobal(QPoint(0, 0)).y() - height());
    }
    move(at);
    m_calendar->griglia()->setFocus(Qt::PopupFocusReason);
}

void DatePopup::openBelow(QWidget *below, QWidget *box) {
    place(below, box);
    show();
    raise();
    activateWindow();
}

QDate DatePopup::pick(QWidget *below, QWidget *box, const QDate &start) {
    DatePopup p(below ? below->window() : nullptr);
    p.setDate(start);
    QDate scelta;
    connect(&p, &DatePopup::picked, &p, [&scelta](const QDate &d) { scelta = d; });
    p.place(below, box);
    p.exec();
    return scelta;
}

bool DatePopup::event(QEvent *e) {
    // Closed as a drop-down is, when the clerk turns to another window.
    if (e->type() == QEvent::WindowDeactivate && isVisible())
        reject();
    return QDialog::event(e);
}

void DatePopup::choose(const QDate &d) {
    if (!d.isValid())
        return;
    m_date = d;
    accept();
    emit picked(d);
}

QToolButton *DatePopup::forBox(QLineEdit *box, const QString &name, const std::function<void()> &changed) {
    QWidget *parent = box->parentWidget();
    auto *popup = new DatePopup(parent);
    popup->setObjectName(QStringLiteral("dtp") + name);
    auto *b = new QToolButton(parent);
    b->setObjectName(QStringLiteral("cmd") + name);
    b->setText(QStringLiteral(">"));
    b->setFocusPolicy(Qt::TabFocus); // the calendar is opened by keyboard too (Space)
    connect(b, &QToolButton::clicked, popup, [box, b, popup] {
        const QDate shown = LeggiDataTesto(box->text().trimmed());
        if (shown.isValid())
            popup->setDate(shown);
        popup->openBelow(b, box);
    });
    connect(popup, &DatePopup::picked, box, [box, changed](const QDate &d) {
        if (box->isReadOnly() || !box->isEnabled())
            return;
        box->setText(TestoDataBreve(d));
        box->setFocus();
        if (changed)
            changed();
    });
    return b;
}

namespace {

// The next Tab stop from `from` in its window, as Tab would reach it.
QWidget *nextStop(QWidget *from, bool forward) {
    QWidget *w = from;
    for (;;) {
        w = forward ? w->nextInFocusChain() : w->previousInFocusChain();
        if (!w || w == from)
            return nullptr;
        QWidget *stop = w->focusProxy() ? nullptr : w;
        if (stop && stop->window() == from->window() && stop->isVisible() && stop->isEnabled() &&
            (stop->focusPolicy() & Qt::TabFocus))
            return stop;
    }
}

// Opens the program's calendar where the date edit would open its own, and
// from the box it serves (F4, Alt+Down), as one date control: Tab leaves the
// edit at once instead of walking its day, month and year.
class ApreCalendario : public QObject {
public:
    ApreCalendario(QDateEdit *edit, QWidget *casella, const std::function<void(const QDate &)> &scelto)
        : QObject(edit), m_edit(edit), m_casella(casella ? casella : edit), m_scelto(scelto) {}

protected:
    bool eventFilter(QObject *o, QEvent *e) override {
        const bool dallaCasella = o == m_casella && o != m_edit;
        if ((o != m_edit && !dallaCasella) || !m_edit->isEnabled() || m_edit->isReadOnly())
            return false;
        if (e->type() == QEvent::MouseButtonPress && !dallaCasella) {
            auto *m = static_cast<QMouseEvent *>(e);
            if (m->button() != Qt::LeftButton || !freccia().contains(m->position().toPoint()))
                return false;
        } else if (e->type() == QEvent::KeyPress) {
            auto *k = static_cast<QKeyEvent *>(e);
            const bool alt = k->modifiers() & Qt::AltModifier;
            if (!dallaCasella && !(k->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) &&
                (k->key() == Qt::Key_Tab || k->key() == Qt::Key_Backtab)) {
                const bool avanti = k->key() == Qt::Key_Tab && !(k->modifiers() & Qt::ShiftModifier);
                if (QWidget *w = nextStop(m_edit, avanti))
                    w->setFocus(avanti ? Qt::TabFocusReason : Qt::BacktabFocusReason);
                return true;
            }
            if (k->key() != Qt::Key_F4 && !(alt && (k->key() == Qt::Key_Down || k->key() == Qt::Key_Up)))
                return false;
        } else {
            return false;
        }
        QWidget *fuoco = dallaCasella ? m_casella.data() : static_cast<QWidget *>(m_edit);
        fuoco->setFocus();
        // From the box, the calendar opens at the date the box shows.
        QDate inizio = m_edit->date();
        if (auto *l = qobject_cast<QLineEdit *>(m_casella.data()); l && dallaCasella) {
            const QDate scritta = LeggiDataTesto(l->text().trimmed());
            if (scritta.isValid())
                inizio = scritta;
        }
        const QDate d = DatePopup::pick(m_edit, m_casella, inizio);
        if (fuoco)
            fuoco->setFocus();
        if (d.isValid()) {
            m_edit->setDate(d);
            if (m_scelto)
                m_scelto(d);
        }
        return true;
    }

private:
    QRect freccia() const {
        QStyleOptionComboBox opt;
        opt.initFrom(m_edit);
        opt.editable = true;
        opt.subControls = QStyle::SC_All;
        return m_edit->style()->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxArrow, m_edit);
    }

    QDateEdit *m_edit;
    QPointer<QWidget> m_casella;
    std::function<void(const QDate &)> m_scelto;
};

} // namespace

void DatePopup::forDateEdit(QDateEdit *edit, QWidget *box, const std::function<void(const QDate &)> &picked) {
    edit->setCalendarPopup(true); // the drop-down arrow a clerk knows
    auto *apre = new ApreCalendario(edit, box, picked);
    edit->installEventFilter(apre);
    if (!box || box == edit)
        return;
    // The box and its picker are one date control: the box is its one Tab
    // stop, heard by its caption and date, and opens the calendar; the
    // picker is for the mouse.
    edit->setFocusPolicy(Qt::ClickFocus);
    box->installEventFilter(apre);
    if (auto *l = qobject_cast<QLineEdit *>(box))
        QObject::connect(l, &QLineEdit::editingFinished, edit, [l, edit] {
            // The picker shows the date typed, as it showed it when Tab passed
            // through it; its own signal writes nothing back.
            const QDate scritta = LeggiDataTesto(l->text().trimmed());
            if (scritta.isValid()) {
                const QSignalBlocker zitto(edit);
                edit->setDate(scritta);
            }
        });
}
