#include "app/common/NomiPulsanti.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAccessible>
#include <QComboBox>
#include <QCoreApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QRegularExpression>
#include <QWidget>

namespace {

const char *const kNomeDaSuggerimento = "vltNameFromToolTip";
const char *const kOsservato = "vltToolTipWatched";

QString testoSuggerimento(const QAbstractButton *b) {
    // A tooltip in rich text is read without its tags.
    QString t = b->toolTip();
    t.remove(QRegularExpression(QStringLiteral("<[^>]*>")));
    return t.simplified();
}

void aggiorna(QAbstractButton *b) {
    const bool nostro = b->property(kNomeDaSuggerimento).toBool();
    if (!b->text().trimmed().isEmpty() || (!nostro && !b->accessibleName().isEmpty()))
        return;
    b->setAccessibleName(testoSuggerimento(b));
    b->setProperty(kNomeDaSuggerimento, true);
}

// Follows the button's tooltip.
class Osservatore : public QObject {
public:
    explicit Osservatore(QAbstractButton *b) : QObject(b) { b->installEventFilter(this); }
    bool eventFilter(QObject *o, QEvent *e) override {
        if (e->type() == QEvent::ToolTipChange)
            aggiorna(static_cast<QAbstractButton *>(o));
        return false;
    }
};

} // namespace

void NominaPulsanteDaSuggerimento(QAbstractButton *pulsante) {
    if (!pulsante || pulsante->property(kOsservato).toBool())
        return;
    pulsante->setProperty(kOsservato, true);
    new Osservatore(pulsante);
    aggiorna(pulsante);
}

void NominaPulsantiDaSuggerimento(QWidget *root) {
    for (QAbstractButton *b : root->findChildren<QAbstractButton *>())
        NominaPulsanteDaSuggerimento(b);
}

void AnnunciaNomeCambiato(QObject *oggetto) {
    if (!oggetto)
        return;
    QAccessibleEvent e(oggetto, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&e);
}

AnnunciaTitoli::AnnunciaTitoli(std::function<void(QObject *)> annuncia, QObject *parent)
    : QObject(parent), m_annuncia(std::move(annuncia)) {}

bool AnnunciaTitoli::eventFilter(QObject *oggetto, QEvent *evento) {
    if (evento->type() == QEvent::WindowTitleChange && oggetto->isWidgetType() &&
        static_cast<QWidget *>(oggetto)->isWindow() && m_annuncia)
        m_annuncia(oggetto);
    return false;
}

void ApreSullaPrimaVoce(QMenu *menu) {
    QObject::connect(menu, &QMenu::aboutToShow, menu, [menu] {
        // Once shown: Qt clears the current command as it shows the menu. The
        // arrow's way, which opens no sub-menu by itself (setActiveAction
        // would, and Return would then take its first command).
        QMetaObject::invokeMethod(
            menu,
            [menu] {
                if (!menu->isVisible() || menu->activeAction())
                    return;
                QKeyEvent giu(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
                QCoreApplication::sendEvent(menu, &giu);
            },
            Qt::QueuedConnection);
    });
}

bool FuocoDaTacere(const QAccessibleEvent *evento) {
    if (evento->type() != QAccessible::Focus || !evento->object() || !evento->object()->isWidgetType())
        return false;
    const auto *w = static_cast<const QWidget *>(evento->object());
    if (!w->isVisible() || !w->isActiveWindow())
        return true;
    // Qt tells a list's new current cell as a focus even when the list does
    // not have the keyboard: a row chosen by the program while the user is
    // elsewhere.
    return evento->child() >= 0 && qobject_cast<const QAbstractItemView *>(w) && !w->hasFocus();
}

namespace {

// Hands an event on to the platform, past the gate.
void Inoltra(QAccessibleEvent *evento) {
    const QAccessible::UpdateHandler cancello = QAccessible::installUpdateHandler(nullptr);
    QAccessible::updateAccessibility(evento);
    QAccessible::installUpdateHandler(cancello);
}

void Cancello(QAccessibleEvent *evento) {
    if (FuocoDaTacere(evento))
        return;
    // A table's change has been applied to its interface before the gate;
    // handed on it would be applied twice, and the platform tells none.
    if (evento->type() == QAccessible::TableModelChanged)
        return;
    Inoltra(evento);
    if (evento->type() == QAccessible::ValueChanged)
        if (auto *c = qobject_cast<QComboBox *>(evento->object());
            c && c->accessibleDescription().isEmpty()) {
            QAccessibleEvent descrizione(c, QAccessible::DescriptionChanged);
            Inoltra(&descrizione);
        }
}

void InstallaCancello() {
    QAccessible::installUpdateHandler(Cancello);
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(InstallaCancello)
