#pragma once
// A date picker without a box of its own: a month that drops down under the
// button that opens it, as a small window named after the box it serves
// ("Data documento - Calendario"), so that a screen reader finds it and hears
// its days as dates. Escape or a click elsewhere closes it without a date.
// It keeps its date while closed, so the box it serves can be filled from it
// again.

#include <QDate>
#include <QDialog>

#include <functional>

class CalendarioMese;
class QDateEdit;
class QLineEdit;
class QToolButton;

class DatePopup : public QDialog {
    Q_OBJECT
public:
    explicit DatePopup(QWidget *parent = nullptr);

    QDate date() const { return m_date; }
    void setDate(const QDate &d);
    // Shows the calendar at the date, under `below`, named after `box`.
    void openBelow(QWidget *below, QWidget *box);
    CalendarioMese *calendar() const { return m_calendar; }
    // A ">" button beside a date box with its picker: the calendar opens at
    // the date the box shows; a picked date goes into the box only while the
    // box is editable, then `changed` runs.
    static QToolButton *forBox(QLineEdit *box, const QString &name,
                               const std::function<void()> &changed = {});
    // A date edit's drop-down (its arrow, F4, Alt+Down) opens this calendar,
    // named after `box` (the box the edit serves), in place of the stock one,
    // which assistive tools cannot read; a day picked there is set on the
    // edit, then `picked` runs with it. The edit is one Tab stop; beside a box
    // of its own it is none: the box is the stop and opens the calendar too.
    static void forDateEdit(QDateEdit *edit, QWidget *box,
                            const std::function<void(const QDate &)> &picked = {});
    // Waits for a day on a calendar under `below` opened at `start` (today
    // when null); null when it was closed without one.
    static QDate pick(QWidget *below, QWidget *box, const QDate &start);

signals:
    // A date was picked (click or Enter); the calendar has closed.
    void picked(const QDate &d);

protected:
    bool event(QEvent *e) override;

private:
    void place(QWidget *below, QWidget *box);
    void choose(const QDate &d);

    CalendarioMese *m_calendar;
    QDate m_date;
};
