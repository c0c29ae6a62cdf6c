#pragma once
// What a screen reader finds wrong in a window: each control a user can
// reach by keyboard (focusable widgets, buttons, the actions of the menus
// and of the context menus a control offers) needs a name of its own, and no
// two may share one within the same titled group box. A box heard only by the
// title of its group, a combo box heard only by its value, a sub-menu's
// popup, a progress bar or a label heard by its object name have none; a
// label captioning a box that is not its sibling captions nothing; a combo box
// is named by its caption, never by its value. A menu
// bar's items are heard by words, each its own.

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QAccessible>
#include <QAction>
#include <QCalendarWidget>
#include <QComboBox>
#include <QGroupBox>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QRegularExpression>
#include <QScrollBar>
#include <QStringList>
#include <QTabBar>
#include <QTabWidget>
#include <QTextEdit>
#include <QWidget>

#include <algorithm>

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
// accessibility layer gives (a button's caption, a box's label). A combo
// box's own text is its value, and the title of its group no name of its
// own: it is named by the label it is the buddy of, the name of its typing
// box or its accessible name.
inline QString nameOf(QWidget *w) {
    QAccessibleInterface *i = QAccessible::queryAccessibleInterface(w);
    if (i && i->role() == QAccessible::ComboBox) {
        for (const auto &r : i->relations(QAccessible::Label))
            if (r.first && !qobject_cast<QGroupBox *>(r.first->object()) &&
                !r.first->text(QAccessible::Name).trimmed().isEmpty())
                return r.first->text(QAccessible::Name).trimmed();
        auto *c = qobject_cast<QComboBox *>(w);
        if (c && c->lineEdit() && !c->lineEdit()->accessibleName().trimmed().isEmpty())
            return c->lineEdit()->accessibleName().trimmed();
        return w->accessibleName().trimmed();
    }
    if (!w->accessibleName().trimmed().isEmpty())
        return w->accessibleName().trimmed();
    return i ? i->text(QAccessible::Name).trimmed() : QString();
}

// The title of the group box a control lies in, when the control is heard by
// it: Qt names a box without a label of its own after its group.
inline bool namedByItsGroup(QWidget *w, const QString &name) {
    if (!w->accessibleName().trimmed().isEmpty())
        return false;
    auto *g = qobject_cast<const QGroupBox *>(w->parentWidget());
    return g && !qobject_cast<QAbstractButton *>(w) && g->title().trimmed() == name;
}

// The titled group boxes around a control, outermost first: a screen
// reader says the title on entering one. A container named as a whole is no
// group a user hears, so what lies in it is told apart from the rest of the
// window by its own name.
inline QString groupOf(const QWidget *w, const QWidget *root) {
    QStringList groups;
    for (const QWidget *p = w->parentWidget(); p && p != root; p = p->parentWidget())
        if (auto *g = qobject_cast<const QGroupBox *>(p); g && !g->title().trimmed().isEmpty())
            groups.prepend(g->title().trimmed());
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
    all.prepend(root);
    for (QWidget *w : all) {
        // An object name is no word a user hears.
        if (!w->objectName().isEmpty() && w->accessibleName() == w->objectName())
            out << describe(w) + QStringLiteral(": named by its object name");
        // Qt looks for a box's label among the box's siblings only: a label
        // captioning a box moved into another widget is lost to it.
        if (auto *l = qobject_cast<QLabel *>(w); l && l->buddy() && l->buddy()->isVisibleTo(root) &&
                                                 l->buddy()->parentWidget() != l->parentWidget())
            out << describe(w) +
                       QStringLiteral(": captions %1, which is not beside it").arg(describe(l->buddy()));
        // A multi-line box that types a tab traps the keyboard and changes
        // the text of a user who only meant to move on.
        if (auto *t = qobject_cast<QPlainTextEdit *>(w); t && !t->isReadOnly() && !t->tabChangesFocus())
            out << describe(w) + QStringLiteral(": types a tab instead of moving on");
        if (auto *t = qobject_cast<QTextEdit *>(w); t && !t->isReadOnly() && !t->tabChangesFocus())
            out << describe(w) + QStringLiteral(": types a tab instead of moving on");
        // Progress is read out though it takes no focus.
        if (auto *p = qobject_cast<QProgressBar *>(w); p && p->isVisibleTo(root) && nameOf(p).isEmpty())
            out << describe(w) + QStringLiteral(": progress bar without a name");
    }
    for (QWidget *w : all) {
        if (w == root || !reachable(w, root))
            continue;
        const QString name = nameOf(w);
        if (name.isEmpty()) {
            out << describe(w) + QStringLiteral(": no accessible name");
            continue;
        }
        if (namedByItsGroup(w, name)) {
            out << describe(w) + QStringLiteral(": heard only by its group \"%1\"").arg(name);
            continue;
        }
        // A sign for a caption (">", "×", "...") says nothing read aloud.
        if (!name.contains(QRegularExpression(QStringLiteral("[\\p{L}\\p{N}]")))) {
            out << describe(w) + QStringLiteral(": name \"%1\" has no word").arg(name);
            continue;
        }
        // A sign left after the caption ("Data >") is read out as a word.
        if (name.contains(QRegularExpression(QStringLiteral("\\s[<>»«▸↗×]+$"))))
            out << describe(w) + QStringLiteral(": name \"%1\" ends in a sign").arg(name);
        // A combo box named by its value is told by another record's value to
        // a reader that keeps the names it heard: its name is its caption.
        if (auto *c = qobject_cast<QComboBox *>(w); c && !c->currentText().isEmpty()) {
            QAccessibleInterface *i = QAccessible::queryAccessibleInterface(c);
            const QString heard = i ? i->text(QAccessible::Name).trimmed() : QString();
            if (heard.isEmpty() || (heard == c->currentText().trimmed() && name != heard))
                out << describe(w) + QStringLiteral(": named \"%1\" by its value, not its caption \"%2\"")
                                         .arg(heard, name);
        }
        const QString key = groupOf(w, root) + QStringLiteral(" / ") + name;
        if (seen.contains(key))
            out << describe(w) + QStringLiteral(": name \"%1\" also given to %2").arg(key, seen.value(key));
        else
            seen.insert(key, describe(w));
    }
    // The menus the window owns: its menu bar's and the context menus it
    // opens on its controls; a popup is heard by its own name.
    const QList<QMenu *> menus = root->findChildren<QMenu *>();
    for (QMenu *m : menus) {
        checkMenu(m, describe(m), &out);
        // A sub-menu's popup is heard by its own name when it opens.
        const bool submenu = std::any_of(menus.cbegin(), menus.cend(), [m](const QMenu *o) {
            return o->actions().contains(m->menuAction());
        });
        QAccessibleInterface *i = QAccessible::queryAccessibleInterface(m);
        if (submenu && (!i || i->text(QAccessible::Name).trimmed().isEmpty()))
            out << describe(m) + QStringLiteral(": sub-menu popup without a name");
    }
    // A menu bar's items as a screen reader hears them.
    for (QWidget *b : root->findChildren<QWidget *>())
        if (b->inherits("QMenuBar") && b->isVisibleTo(root))
            if (QAccessibleInterface *i = QAccessible::queryAccessibleInterface(b)) {
                QHash<QString, int> heard;
                for (int k = 0; k < i->childCount(); ++k) {
                    QAccessibleInterface *voce = i->child(k);
                    // The window may not be shown: the item's own visibility counts.
                    auto *a = voce ? qobject_cast<QAction *>(voce->object()) : nullptr;
                    if (!a || !a->isVisible() || a->isSeparator())
                        continue;
                    const QString name = voce->text(QAccessible::Name).trimmed();
                    const QString label = describe(b) + QStringLiteral(" > \"%1\"").arg(name);
                    if (!name.contains(QRegularExpression(QStringLiteral("[\\p{L}\\p{N}]"))))
                        out << label + QStringLiteral(": menu bar item heard without a word");
                    else if (heard.contains(name))
                        out << label + QStringLiteral(": menu bar item name repeated");
                    heard.insert(name, k);
                }
            }
    // Context menus a control keeps as its actions.
    for (QWidget *w : all)
        if (w != root && reachable(w, root) && w->contextMenuPolicy() == Qt::ActionsContextMenu &&
            !w->actions().isEmpty()) {
            QMenu m;
            m.addActions(w->actions());
            checkMenu(&m, describe(w), &out);
        }
    return out;
}

} // namespace accessible_names
