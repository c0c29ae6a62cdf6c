#include "app/common/DatePopup.h"

#include "app/common/CalendarioMese.h"
#include "core/text/DateText.h"
#include "core/text/Language.h"

#include <QAccessible>
#include <QFrame>
#include <QGuiApplication>
#include <QLineEdit>
#include <QScreen>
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
