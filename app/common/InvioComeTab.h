#pragma once
// Enter moves on to the next field as Tab does, in one-line boxes, combos,
// check boxes and option buttons (multi-line boxes keep Enter for new lines;
// lists, bars and buttons are left alone).

#include <QObject>

class QEvent;
class QWidget;

class InvioComeTab : public QObject {
public:
    // ColoraCaselle: the bound one-line boxes watched also take the colour of
    // their state on taking and losing the focus (the text selected on entry).
    enum Colori { SenzaColori, ColoraCaselle };
    explicit InvioComeTab(QWidget *finestra, Colori colori = ColoraCaselle);
    // Watches every such control inside the window (call once they exist).
    void Installa();

    // For a window's own event filter: true when the event was a plain Enter
    // in such a field and the focus has moved on (the filter then eats it).
    static bool Sposta(QObject *watched, QEvent *event);

protected:
    bool eventFilter(QObject *obj, QEvent *ev) override;

private:
    QWidget *m_finestra;
    Colori m_colori;
};
