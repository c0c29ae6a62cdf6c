#pragma once
// A month to pick a day from: the month's name between buttons to the
// previous and the next, and six weeks of seven days. A screen reader hears
// each day as its full date in the program's language, not as its number.
// Arrows move the day, Page Up and Page Down the month, Enter or a click
// picks it.

#include <QDate>
#include <QWidget>

class QLabel;
class QTableView;
class QToolButton;
class ModelloMese;

class CalendarioMese : public QWidget {
    Q_OBJECT
public:
    explicit CalendarioMese(QWidget *parent = nullptr);

    QDate data() const { return m_data; }
    // The current day: its month is shown.
    void setData(const QDate &d);
    QTableView *griglia() const { return m_griglia; }
    // What a screen reader says for a day.
    static QString testoGiorno(const QDate &d);

signals:
    void scelto(const QDate &d);

protected:
    bool eventFilter(QObject *o, QEvent *e) override;

private:
    ModelloMese *m_modello;
    QTableView *m_griglia;
    QToolButton *m_precedente;
    QToolButton *m_successivo;
    QLabel *m_titolo;
    QDate m_data;
};
