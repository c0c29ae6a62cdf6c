#include "app/common/DatePopup.h"

#include "core/text/DateText.h"

#include <QCalendarWidget>
#include <QGuiApplication>
#include <QLineEdit>
#include <QScreen>
#include <QToolButton>
#include <QVBoxLayout>

DatePopup::DatePopup(QWidget *parent) : QFrame(parent, Qt::Popup) {
    setFrameShape(QFrame::StyledPanel);
    auto *l = new QVBoxLayout(this);
    l->setContentsMargins(1, 1, 1, 1);
    m_date = QDate::currentDate();
}

QCalendarWidget *DatePopup::calendar() {
    if (m_calendar)
        return m_calendar;
    m_calendar = new QCalendarWidget(this);
    layout()->addWidget(m_calendar);
    m_calendar->setGridVisible(true);
    m_calendar->setSelectedDate(m_date);
    connect(m_calendar, &QCalendarWidget::clicked, this, &DatePopup::choose);
    connect(m_calendar, &QCalendarWidget::activated, this, &DatePopup::choose);
    return m_calendar;
}

void DatePopup::setDate(const QDate &d) {
    if (d.isValid())
        m_date = d;
}

void DatePopup::openBelow(QWidget *below) {
    calendar()->setSelectedDate(m_date);
    // A screen reader hears the calendar by the button that opened it, which
    // is named after its box.
    if (below && !below->accessibleName().isEmpty()) {
        setAccessibleName(below->accessibleName());
        m_calendar->setAccessibleName(below->accessibleName());
    }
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
    show();
    m_calendar->setFocus(Qt::PopupFocusReason);
}

void DatePopup::choose(const QDate &d) {
    if (!d.isValid())
        return;
    m_date = d;
    hide();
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
        popup->openBelow(b);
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
