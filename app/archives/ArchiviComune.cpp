/*
 * Makes plain Enter move the focus on like Tab, and recolours text boxes as the focus enters and
 * leaves them. Installa puts one event filter on the input widgets found under the window, and
 * eventFilter then sees their events before they do. The colours come from the shared program
 * state.
 */
#include "app/archives/ArchiviComune.h"

#include "app/common/ControlRoutines.h"
#include "core/startup/RunState.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QRadioButton>
#include <QWidget>

InvioComeTab::InvioComeTab(QWidget *finestra) : QObject(finestra), m_finestra(finestra) {}

void InvioComeTab::Installa() {
    // Only children that exist now are covered, so the window must be fully built before this
    // call.
    const auto figli = m_finestra->findChildren<QWidget *>();
    for (QWidget *w : figli)
        if (qobject_cast<QLineEdit *>(w) || qobject_cast<QCheckBox *>(w) || qobject_cast<QComboBox *>(w) ||
            qobject_cast<QRadioButton *>(w))
            w->installEventFilter(this);
}

void ColoreCasella(QWidget *casella, const QColor &colore) {
    QPalette p = casella->palette();
    p.setColor(QPalette::Base, colore);
    casella->setPalette(p);
}

bool InvioComeTab::eventFilter(QObject *obj, QEvent *ev) {
    auto *w = qobject_cast<QWidget *>(obj);
    if (!w)
        return false;
    if (ev->type() == QEvent::KeyPress) {
        auto *k = static_cast<QKeyEvent *>(ev);
        if ((k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) && k->modifiers() == Qt::NoModifier) {
            // A combo's own line edit belongs to the combo: move from the combo.
            QWidget *da = w->parentWidget() && qobject_cast<QComboBox *>(w->parentWidget()) ? w->parentWidget() : w;
            QWidget *prossimo = da->nextInFocusChain();
            // The focus chain is a ring: with no other field able to take the focus, the walk ends
            // back at its start.
            while (prossimo && prossimo != da && !(prossimo->focusPolicy() & Qt::TabFocus && prossimo->isEnabled() &&
                                                   prossimo->isVisible()))
                prossimo = prossimo->nextInFocusChain();
            if (prossimo)
                prossimo->setFocus(Qt::TabFocusReason);
            // The key is swallowed here, so it cannot also press a default button.
            return true;
        }
        return false;
    }
    // A box with an empty Tag is left uncoloured.
    auto *box = qobject_cast<QLineEdit *>(w);
    if (!box || box->property("Tag").toString().isEmpty())
        return false;
    const StatoProgramma &st = Stato();
    if (ev->type() == QEvent::FocusIn && !box->isReadOnly()) {
        ColoreCasella(box, st.ColoreCampoAttivo);
        SelezionaTesto(box);
    } else if (ev->type() == QEvent::FocusOut) {
        ColoreCasella(box, box->isReadOnly() ? st.ColoreCampoConsultazione : st.ColoreCampoModificabile);
    }
    return false;
}
