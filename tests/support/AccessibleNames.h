#pragma once
// What a screen reader finds wrong in a window: each control a user can
// reach by keyboard (focusable widgets, buttons, the actions of the menus
// and of the context menus a control offers) needs a name, and no two may
// share one within the same named group (a titled group box or a widget
// named as a whole, such as a record bar).

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QAccessible>
#include <QCalendarWidget>
#include <QComboBox>
#include <QGroupBox>
#include <QHash>
#include <QLabel>
#include <QMenu>
#include <QRegularExpression>
#include <QScrollBar>
#include <QStringList>
#include <QTabBar>
#include <QTabWidget>
#include <QWidget>

namespace accessible_names {

// Compound controls speak for the widgets they are made of.
inline bool insideCompound(const QWidget *w, const QWidget *root) {
    for (const QWidget *p = w->parentWidget(); p && p != root->parentWidget(); p = p->parentWidget()) {
        if (qobject_cast<const QComboBox *>(p) || qobject_cast<const QAbstractSpinBox *>(p) ||
            qobject_cast<const QCalendarWidget *>(p) || qobject_cast<const QTabBar *>(p) ||
            qobject_cast<const QScrollBar *>(p) || qobject_cast<const QMenu *>(p) || p->inherits("QMenuBar"))
            return true;
        if (auto *v = qobject_cast<const QAbstractItemView *>(p); v && v->viewport() != w)
            return true; // an item's editor lives only while it is edited
    }
    return false;
}

inline bool reachable(const QWidget *w, const QWidget *root) {
    if (!w->isVisibleTo(root) || insideCompound(w, root))
        return false;
    if (qobject_cast<const QLabel *>(w) || qobject_cast<const QScrollBar *>(w) ||
        qobject_cast<const QTabBar *>(w) || w->inherits("QMenuBar"))
        return false;
    if (auto *v = qobject_cast<const QAbstractItemView *>(w->parentWidget()); v && v->viewport() == w)
        return false;
    return qobject_cast<const QAbstractButton *>(w) || (w->focusPolicy() & Qt::TabFocus);
}

// The name a screen reader says: the accessible name, else what the
// accessibility layer gives (a button's caption, a box's label); a combo
// box's own text is its value here, so only its label names it.
inline QString nameOf(QWidget *w) {
    if (!w->accessibleName().trimmed().isEmpty())
        return w->accessibleName().trimmed();
    QAccessibleInterface *i = QAccessible::queryAccessibleInterface(w);
    if (!i)
        return {};
    if (i->role() == QAccessible::ComboBox) {
        for (const auto &r : i->relations(QAccessible::Label))
            if (r.first && !r.first->text(QAccessible::Name).trimmed().isEmpty())
                return r.first->text(QAccessible::Name).trimmed();
        return {};
    }
    return i->text(QAccessible::Name).trimmed();
}

// The named groups around a control, outermost first.
inline QString groupOf(const QWidget *w, const QWidget *root) {
    QStringList groups;
    for (const QWidget *p = w->parentWidget(); p && p != root; p = p->parentWidget()) {
        if (auto *g = qobject_cast<const QGroupBox *>(p); g && !g->title().trimmed().isEmpty())
            groups.prepend(g->title().trimmed());
        else if (!p->accessibleName().trimmed().isEmpty())
            groups.prepend(p->accessibleName().trimmed());
    }
    return groups.join(QStringLiteral(" / "));
}

inline QString describe(const QObject *o) {
    return QStringLiteral("%1 (%2)").arg(o->objectName().isEmpty() ? QStringLiteral("<no object name>")
                                                                   : o->objectName(),
                                         QString::fromLatin1(o->metaObject()->className()));
}

// The actions of a menu: each needs a caption, unique within its menu.
inline void checkMenu(const QMenu *menu, const QString &where, QStringList *problems) {
    QHash<QString, QString> seen;
    for (QAction *a : menu->actions()) {
        if (a->isSeparator() || !a->isVisible())
            continue;
        const QString name = QString(a->text()).remove(QLatin1Char('&')).trimmed();
        const QString label = where + QStringLiteral(" > ") + (name.isEmpty() ? a->objectName() : name);
        if (name.isEmpty())
            *problems << label + QStringLiteral(": menu entry without a caption");
        else if (seen.contains(name))
            *problems << label + QStringLiteral(": menu entry caption repeated");
        seen.insert(name, label);
    }
}

// Every fault found under root, one line each; empty when a screen reader
// can tell every reachable control apart.
inline QStringList problems(QWidget *root) {
    QStringList out;
    QHash<QString, QString> seen; // group and name -> the control that has it
    QList<QWidget *> all = root->findChildren<QWidget *>();
    for (QWidget *w : all) {
        if (!reachable(w, root))
            continue;
        const QString name = nameOf(w);
        if (name.isEmpty()) {
            out << describe(w) + QStringLiteral(": no accessible name");
            continue;
        }
        // A sign for a caption (">", "×") says nothing read aloud.
        if (!name.contains(QRegularExpression(QStringLiteral("[\\p{L}\\p{N}]")))) {
            out << describe(w) + QStringLiteral(": name \"%1\" has no word").arg(name);
            continue;
        }
        const QString key = groupOf(w, root) + QStringLiteral(" / ") + name;
        if (seen.contains(key))
            out << describe(w) + QStringLiteral(": name \"%1\" also given to %2").arg(key, seen.value(key));
        else
            seen.insert(key, describe(w));
    }
    // The menus the window owns: its menu bar's and the context menus it
    // opens on its controls.
    for (QMenu *m : root->findChildren<QMenu *>())
        checkMenu(m, describe(m), &out);
    // Context menus a control keeps as its actions.
    for (QWidget *w : all)
        if (reachable(w, root) && w->contextMenuPolicy() == Qt::ActionsContextMenu &&
            !w->actions().isEmpty()) {
            QMenu m;
            m.addActions(w->actions());
            checkMenu(&m, describe(w), &out);
        }
    return out;
}

} // namespace accessible_names
