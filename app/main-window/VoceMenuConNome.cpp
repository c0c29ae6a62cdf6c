/*
 * Gives a menu bar item a spoken name that differs from its caption. DaiNomeAccessibile stores the
 * name on the action as a dynamic property and registers Fabbrica with Qt. When Qt asks for the
 * accessible object of an action, Fabbrica answers with a VoceConNome if that property holds text.
 * VoceConNome then reads name, state and position live from the action and the menu bar holding
 * it, so it keeps no copy that could go stale.
 */
#include "app/main-window/VoceMenuConNome.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QAction>
#include <QMenuBar>
#include <QPointer>

namespace {

const char *const kNome = "vltNomeAccessibile";

// The item of a menu bar as Qt's own describes it, with the name in words.
class VoceConNome : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    explicit VoceConNome(QAction *a) : m_voce(a) {}
    bool isValid() const override { return m_voce && barra(); }
    QObject *object() const override { return m_voce; }
    QWindow *window() const override {
        QMenuBar *b = barra();
        return b && b->window() ? b->window()->windowHandle() : nullptr;
    }
    QVector<QPair<QAccessibleInterface *, QAccessible::Relation>>
    relations(QAccessible::Relation) const override {
        return {};
    }
    QAccessibleInterface *focusChild() const override { return nullptr; }
    QAccessibleInterface *childAt(int, int) const override { return nullptr; }
    // The parent is the menu bar's own accessible object, which ties this item into the tree a
    // reader walks.
    QAccessibleInterface *parent() const override { return QAccessible::queryAccessibleInterface(barra()); }
    QAccessibleInterface *child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }
    QString text(QAccessible::Text t) const override {
        if (!m_voce)
            return {};
        if (t == QAccessible::Name)
            return m_voce->property(kNome).toString();
        if (t == QAccessible::Description)
            return m_voce->toolTip();
        return {};
    }
    void setText(QAccessible::Text, const QString &) override {}
    QRect rect() const override {
        QMenuBar *b = barra();
        if (!b || !m_voce)
            return {};
        // actionGeometry is relative to the bar, while a reader expects screen coordinates. An
        // item at (120, 0) in a bar whose corner is at (300, 200) is reported at (420, 200), its
        // size unchanged.
        const QRect r = b->actionGeometry(m_voce);
        return QRect(b->mapToGlobal(r.topLeft()), r.size());
    }
    QAccessible::Role role() const override { return QAccessible::MenuItem; }
    QAccessible::State state() const override {
        QAccessible::State s;
        QMenuBar *b = barra();
        if (!m_voce || !b)
            return s;
        s.focusable = true;
        s.disabled = !m_voce->isEnabled();
        s.invisible = !m_voce->isVisible();
        s.focused = b->activeAction() == m_voce;
        s.hotTracked = s.focused;
        return s;
    }
    void *interface_cast(QAccessible::InterfaceType t) override {
        return t == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface *>(this) : nullptr;
    }
    QStringList actionNames() const override { return {pressAction()}; }
    void doAction(const QString &azione) override {
        // Later, so that a box the item opens does not hold the reader's call.
        if (azione == pressAction() && m_voce && m_voce->isEnabled())
            QMetaObject::invokeMethod(m_voce, &QAction::trigger, Qt::QueuedConnection);
    }
    QStringList keyBindingsForAction(const QString &) const override { return {}; }

private:
    // Finds the bar by searching the objects the action was added to, and takes the first menu
    // bar. The result is null when the action is gone or sits in no bar, so callers test it.
    QMenuBar *barra() const {
        if (!m_voce)
            return nullptr;
        for (QObject *o : m_voce->associatedObjects())
            if (auto *b = qobject_cast<QMenuBar *>(o))
                return b;
        return nullptr;
    }
    // Becomes null by itself when the action is destroyed, which turns isValid() false instead of
    // leaving a dangling pointer.
    QPointer<QAction> m_voce;
};

// Null leaves the object to Qt's other factories, so actions without a name keep their usual
// description.
QAccessibleInterface *Fabbrica(const QString &classe, QObject *o) {
    if (classe == QLatin1String("QAction") && !o->property(kNome).toString().isEmpty())
        return new VoceConNome(static_cast<QAction *>(o));
    return nullptr;
}

} // namespace

void DaiNomeAccessibile(QAction *voce, const QString &nome) {
    // The static initialiser runs at the first call alone, so naming several items installs the
    // factory once.
    static const bool fabbrica = (QAccessible::installFactory(Fabbrica), true);
    Q_UNUSED(fabbrica);
    voce->setProperty(kNome, nome);
}
