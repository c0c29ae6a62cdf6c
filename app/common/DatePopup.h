#pragma once
// A date picker without a box of its own: a calendar that drops down under
// the button that opens it. It keeps its date while closed, so the box it
// serves can be filled from it again.

#include <QDate>
#include <QFrame>

#include <functional>

class QCalendarWidget;
class QLineEdit;
class QToolButton;

class DatePopup : public QFrame {
    Q_OBJECT
public:
    explicit DatePopup(QWidget *parent = nullptr);

    QDate date() const { return m_date; }
    void setDate(const QDate &d);
    // Shows the calendar at the date, under `below` (its window's coordinates).
    void openBelow(QWidget *below);
    // Made when first wanted: a window holds several pickers seldom opened.
    QCalendarWidget *calendar();
    // A ">" button beside a date box with its picker: the calendar opens at
    // the date the box shows; a picked date goes into the box only while the
    // box is editable, then `changed` runs.
    static QToolButton *forBox(QLineEdit *box, const QString &name,
                               const std::function<void()> &changed = {});

signals:
    // A date was picked (click or Enter); the calendar has closed.
    void picked(const QDate &d);

private:
    void choose(const QDate &d);

    QCalendarWidget *m_calendar = nullptr;
    QDate m_date;
};
