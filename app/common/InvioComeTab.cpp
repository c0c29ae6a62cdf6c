#include "app/common/InvioComeTab.h"

#include "app/common/ControlRoutines.h"
#include "app/common/FormLayer.h"

#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QRadioButton>

namespace {

bool campoConInvio(const QWidget *w) {
    return qobject_cast<const QLineEdit *>(w) || qobject_cast<const QComboBox *>(w) ||
           qobject_cast<const QCheckBox *>(w) || qobject_cast<const QRadioButton *>(w);
}

} // namespace

InvioComeTab::InvioComeTab(QWidget *finestra, Colori colori)
    : QObject(finestra), m_finestra(finestra), m_colori(colori) {}

void InvioComeTab::Installa() {
    const auto figli = m_finestra->findChildren<QWidget *>();
    for (QWidget *w : figli)
        if (campoConInvio(w))
            w->installEventFilter(this);
}

bool InvioComeTab::Sposta(QObject *watched, QEvent *event) {
    if (event->type() != QEvent::KeyPress)
        return false;
    auto *k = static_cast<QKeyEvent *>(event);
    if (k->key() != Qt::Key_Return && k->key() != Qt::Key_Enter)
        return false;
    // The keypad's Enter carries its own modifier; any other modifier leaves the key alone.
    if ((k->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
        return false;
    auto *w = qobject_cast<QWidget *>(watched);
    if (!w || !campoConInvio(w))
        return false;
    // A combo's own line edit belongs to the combo: move on from the combo.
    QWidget *da = qobject_cast<QComboBox *>(w->parentWidget()) ? w->parentWidget() : w;
    QWidget *prossimo = da->nextInFocusChain();
    // The field's own parts (an editable combo's line edit) are not the next
    // field, nor, as for Tab, a part that hands its focus to another.
    while (prossimo && prossimo != da &&
           (da->isAncestorOf(prossimo) || prossimo->focusProxy() ||
            !(prossimo->focusPolicy() & Qt::TabFocus && prossimo->isEnabled() && prossimo->isVisible())))
        prossimo = prossimo->nextInFocusChain();
    if (prossimo)
        prossimo->setFocus(Qt::TabFocusReason);
    return true;
}

bool InvioComeTab::eventFilter(QObject *obj, QEvent *ev) {
    if (Sposta(obj, ev))
        return true;
    auto *box = qobject_cast<QLineEdit *>(obj);
    if (m_colori != ColoraCaselle || !box || box->property("Tag").toString().isEmpty())
        return false;
    if (ev->type() == QEvent::FocusIn && !box->isReadOnly()) {
        vlt::form::paintField(box, vlt::form::FieldState::Active);
        SelezionaTesto(box);
    } else if (ev->type() == QEvent::FocusOut) {
        vlt::form::paintField(box, vlt::form::restingState(box));
    }
    return false;
}
