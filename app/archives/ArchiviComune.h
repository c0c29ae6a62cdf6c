#pragma once
// What the reference-data windows share: Enter moving to the next field, the
// field colours on taking and losing the focus.

#include <QObject>
#include <QString>

class QWidget;
class QLineEdit;

// Enter in a one-line box, a check box, a combo box or an option button moves
// to the next field as Tab does and is swallowed; elsewhere (multi-line
// boxes, lists, bars, buttons) it is left alone. The text boxes watched also
// take the focus colour when they are not read-only (text selected), and on
// leaving the browse colour when read-only, else the editable colour.
class InvioComeTab : public QObject {
public:
    explicit InvioComeTab(QWidget *finestra);
    // Watches every control inside the window (call once its controls exist).
    void Installa();

protected:
    bool eventFilter(QObject *obj, QEvent *ev) override;

private:
    QWidget *m_finestra;
};

// Background colour of a box.
void ColoreCasella(QWidget *casella, const class QColor &colore);
