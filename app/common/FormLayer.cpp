#include "app/common/FormLayer.h"
#include "app/common/LineEditAccessible.h"

#include "controls/list-view/Sorvane8_ML.h"
#include "controls/record-bar/Rekalon8_ML.h"
#include "controls/type-ahead/Miravex8_ML.h"
#include "core/startup/RunState.h"
#include "core/text/Language.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QButtonGroup>
#include <QCoreApplication>
#include <QGroupBox>
#include <QLabel>

#include <QBoxLayout>
#include <QComboBox>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPalette>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScopedValueRollback>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QTableView>
#include <QTextEdit>
#include <QToolBar>

namespace vlt::form {

QWidget *makeBox(QWidget *parent, const QString &namePrefix, const BoundBox &box) {
    QWidget *w = nullptr;
    if (box.kind == BoxKind::Lines) {
        w = new QPlainTextEdit(parent);
        leaveTabToFocus(w);
    } else {
        auto *line = new QLineEdit(parent);
        // A bound box is never cut: a pasted text stays whole and the record
        // bar's save says it is longer than its column (AG16).
        if (box.maxLength > 0 && box.column.isEmpty())
            line->setMaxLength(box.maxLength);
        w = line;
    }
    w->setObjectName(namePrefix + QString::number(box.number));
    if (!box.column.isEmpty())
        w->setProperty("Tag", box.column);
    if (box.hidden)
        w->hide();
    return w;
}

void leaveTabToFocus(QWidget *control) {
    if (auto *p = qobject_cast<QPlainTextEdit *>(control))
        p->setTabChangesFocus(true);
    else if (auto *t = qobject_cast<QTextEdit *>(control))
        t->setTabChangesFocus(true);
}

BoundBox boxOf(const QList<BoundBox> &table, int number) {
    for (const BoundBox &b : table)
        if (b.number == number)
            return b;
    return BoundBox{number, QString(), BoxKind::Line, 0, false};
}

QMap<int, QWidget *> makeBoxes(QWidget *parent, const QString &namePrefix, const QList<BoundBox> &table) {
    QMap<int, QWidget *> boxes;
    for (const BoundBox &b : table)
        boxes.insert(b.number, makeBox(parent, namePrefix, b));
    return boxes;
}

QBoxLayout *cell(std::initializer_list<CellItem> items, bool vertical) {
    auto *l = new QBoxLayout(vertical ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight);
    l->setContentsMargins(0, 0, 0, 0);
    for (const CellItem &i : items) {
        if (i.widget)
            l->addWidget(i.widget, i.stretch);
        else
            l->addStretch(i.stretch > 0 ? i.stretch : 1);
    }
    return l;
}

void place(QGridLayout *grid, std::initializer_list<Place> places) {
    for (const Place &p : places) {
        if (p.layout)
            grid->addLayout(p.layout, p.row, p.column, p.rowSpan, p.columnSpan);
        else
            grid->addWidget(p.widget, p.row, p.column, p.rowSpan, p.columnSpan);
    }
}

namespace {

// A control made of others (a combo, a date box, a list) speaks for them.
bool partOfCompound(const QWidget *w, const QWidget *container) {
    for (const QWidget *p = w->parentWidget(); p && p != container; p = p->parentWidget())
        if (p->focusProxy() || p->focusPolicy() != Qt::NoFocus)
            return true;
    return false;
}

// A control whose typing box inside speaks for it (a type-ahead). Tab lands
// on such a control wherever it stands in the chain and hands the focus to
// its box: left behind when its box moves, it pulls Tab back into the box in
// a loop.
bool speaksThroughItsBox(const QWidget *w) {
    return w->focusProxy() && w->isAncestorOf(w->focusProxy());
}

// Such a control is put right before its box and, while the order is set,
// takes the focus as its box does, so the two move together as one stop.
void keepWithItsBox(QWidget *w, QList<QWidget *> *carried) {
    QWidget *box = w->focusProxy();
    w->setFocusProxy(nullptr);
    if (w->focusPolicy() == Qt::NoFocus) {
        w->setFocusPolicy(box->focusPolicy());
        carried->append(w);
    }
    if (box->previousInFocusChain() != w)
        QWidget::setTabOrder(w, box);
    w->setFocusProxy(box);
}

// Afterwards it takes no focus of its own again: its box does.
void releaseFromItsBox(QWidget *w) {
    QWidget *box = w->focusProxy();
    w->setFocusProxy(nullptr);
    w->setFocusPolicy(Qt::NoFocus);
    w->setFocusProxy(box);
}

// The stops a control stands for in a tab order.
void appendStops(QWidget *w, QList<QWidget *> *stops, QList<QWidget *> *carried) {
    if (speaksThroughItsBox(w)) {
        keepWithItsBox(w, carried);
        stops->append(w);
    } else if (QWidget *proxy = w->focusProxy()) {
        while (proxy->focusProxy())
            proxy = proxy->focusProxy();
        stops->append(proxy);
    } else if (w->focusPolicy() != Qt::NoFocus) {
        stops->append(w);
    } else {
        // A type-ahead counts where its box stands.
        QList<QWidget *> inside;
        for (QWidget *n = w->nextInFocusChain(); n && n != w; n = n->nextInFocusChain()) {
            if (!w->isAncestorOf(n))
                continue;
            QWidget *owner = n->parentWidget();
            if (owner && owner != w && owner->focusProxy() == n && speaksThroughItsBox(owner) &&
                !partOfCompound(owner, w))
                inside.append(owner);
            else if (n->focusPolicy() != Qt::NoFocus && !n->focusProxy() && !partOfCompound(n, w))
                inside.append(n);
        }
        for (QWidget *n : std::as_const(inside))
            appendStops(n, stops, carried);
    }
}

} // namespace

void tabOrder(const QList<QWidget *> &order) {
    QList<QWidget *> stops;
    QList<QWidget *> carried;
    for (QWidget *w : order)
        if (w)
            appendStops(w, &stops, &carried);
    for (qsizetype i = 1; i < stops.size(); ++i)
        QWidget::setTabOrder(stops.at(i - 1), stops.at(i));
    for (QWidget *w : std::as_const(carried))
        releaseFromItsBox(w);
}

namespace {

// Hides what its cover lies over while the cover shows.
class Cover : public QObject {
public:
    Cover(QWidget *cover, const QList<QWidget *> &covered) : QObject(cover), m_cover(cover) {
        for (QWidget *w : covered)
            if (w && w != cover) {
                m_covered.append(w);
                w->installEventFilter(this);
            }
        cover->installEventFilter(this);
        apply();
    }

    bool eventFilter(QObject *watched, QEvent *e) override {
        if (e->type() != QEvent::ShowToParent && e->type() != QEvent::HideToParent)
            return false;
        if (watched == m_cover) {
            apply();
        } else if (!m_applying && !m_cover->isHidden()) {
            // The control's own show or hide is kept for when the cover goes.
            auto *w = static_cast<QWidget *>(watched);
            m_ownVisible.insert(w, e->type() == QEvent::ShowToParent);
            if (e->type() == QEvent::ShowToParent)
                QMetaObject::invokeMethod(
                    this,
                    [this, p = QPointer<QWidget>(w)] {
                        if (p && !m_cover->isHidden())
                            setHidden(p, true);
                    },
                    Qt::QueuedConnection);
        }
        return false;
    }

private:
    void setHidden(QWidget *w, bool hidden) {
        const QScopedValueRollback<bool> applying(m_applying, true);
        w->setHidden(hidden);
    }
    void apply() {
        const bool covering = !m_cover->isHidden();
        for (const QPointer<QWidget> &w : std::as_const(m_covered)) {
            if (!w)
                continue;
            if (covering && !m_ownVisible.contains(w)) {
                m_ownVisible.insert(w, !w->isHidden());
                setHidden(w, true);
            } else if (!covering && m_ownVisible.contains(w)) {
                setHidden(w, !m_ownVisible.take(w));
            }
        }
    }

    QWidget *m_cover;
    QList<QPointer<QWidget>> m_covered;
    QHash<QWidget *, bool> m_ownVisible; // while covered: shown of its own
    bool m_applying = false;
};

} // namespace

namespace {

// The buttons that take turns with a checkable button: its exclusive group,
// or the auto-exclusive buttons beside it.
QList<QAbstractButton *> exclusiveGroupOf(QAbstractButton *b) {
    if (!b->isCheckable())
        return {};
    if (QButtonGroup *g = b->group())
        return g->exclusive() ? g->buttons() : QList<QAbstractButton *>{};
    if (!b->autoExclusive() || !b->parentWidget())
        return {};
    QList<QAbstractButton *> group;
    for (QAbstractButton *o : b->parentWidget()->findChildren<QAbstractButton *>(Qt::FindDirectChildrenOnly))
        if (o->autoExclusive() && o->isCheckable() && !o->group())
            group.append(o);
    return group;
}

// Qt makes the group's first button its Tab stop and moves the stop only with
// the arrow keys; a check made otherwise (a click, the stored choice) left Tab
// entering the group on a button that is not the one chosen.
void makeTheCheckedButtonTheStop(QAbstractButton *b) {
    // A choice disabled of its own leaves the stop where Tab can still reach.
    if (!b->isChecked() || b->testAttribute(Qt::WA_ForceDisabled))
        return;
    for (QAbstractButton *o : exclusiveGroupOf(b))
        if (o != b)
            o->setFocusPolicy(Qt::FocusPolicy(o->focusPolicy() & ~Qt::TabFocus));
    if (b->focusPolicy() != Qt::NoFocus)
        b->setFocusPolicy(Qt::FocusPolicy(b->focusPolicy() | Qt::TabFocus));
}

// Follows every checkable button of the program from its first showing.
class CheckedButtonStops : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject *watched, QEvent *e) override {
        if (e->type() != QEvent::Polish)
            return false;
        auto *b = qobject_cast<QAbstractButton *>(watched);
        if (!b || !b->isCheckable() || (!b->autoExclusive() && !b->group()))
            return false;
        makeTheCheckedButtonTheStop(b);
        // Polished once: one connection per button.
        connect(b, &QAbstractButton::toggled, b, [b](bool on) {
            if (on)
                makeTheCheckedButtonTheStop(b);
        });
        return false;
    }
};

void followCheckedButtons() {
    qApp->installEventFilter(new CheckedButtonStops(qApp));
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(followCheckedButtons)

namespace {

// A caption without its colon or required-field star.
QString bare(const QString &caption) {
    QString t = caption.trimmed();
    while (t.endsWith(QLatin1Char(':')) || t.endsWith(QLatin1Char('*')))
        t = t.chopped(1).trimmed();
    return t;
}

// On Linux Qt names a combo box by its value: a screen reader that keeps the
// names it has heard told a new record's empty box by the last record's
// value. Here a combo box is named by its caption (its accessible name or
// the label it is the buddy of) whatever it holds, and its value is its
// description; the combo tells a change of value itself, as a value change.
class ComboHeardByItsCaption : public QAccessibleWidget {
public:
    explicit ComboHeardByItsCaption(QComboBox *c) : QAccessibleWidget(c, QAccessible::ComboBox) {}

    QComboBox *combo() const { return static_cast<QComboBox *>(object()); }

    int childCount() const override { return combo()->isEditable() ? 2 : 1; }
    QAccessibleInterface *child(int index) const override {
        if (index == 0)
            return QAccessible::queryAccessibleInterface(combo()->view());
        if (index == 1 && combo()->isEditable())
            return QAccessible::queryAccessibleInterface(combo()->lineEdit());
        return nullptr;
    }
    int indexOfChild(const QAccessibleInterface *c) const override {
        if (c && c->object() == combo()->view())
            return 0;
        if (c && combo()->isEditable() && c->object() == combo()->lineEdit())
            return 1;
        return -1;
    }
    QAccessibleInterface *childAt(int x, int y) const override {
        QLineEdit *e = combo()->isEditable() ? combo()->lineEdit() : nullptr;
        return e && QRect(e->mapToGlobal(QPoint(0, 0)), e->size()).contains(x, y) ? child(1) : nullptr;
    }
    // An editable combo types in its line edit: that is where the focus is heard.
    QAccessibleInterface *focusChild() const override { return combo()->isEditable() ? child(1) : nullptr; }

    QString text(QAccessible::Text t) const override {
        switch (t) {
        case QAccessible::Name:
            return bare(QAccessibleWidget::text(t));
        case QAccessible::Value:
            return value();
        case QAccessible::Description:
            if (combo()->accessibleDescription().isEmpty())
                return value();
            break;
        default:
            break;
        }
        return QAccessibleWidget::text(t);
    }
    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        s.expandable = true;
        s.expanded = combo()->view() && combo()->view()->isVisible();
        s.editable = combo()->isEditable();
        return s;
    }

    QStringList actionNames() const override { return {showMenuAction(), pressAction()}; }
    QString localizedActionDescription(const QString &action) const override {
        return action == showMenuAction() || action == pressAction()
                   ? QComboBox::tr("Open the combo box selection popup")
                   : QString();
    }
    void doAction(const QString &action) override {
        if (action != showMenuAction() && action != pressAction())
            return;
        if (combo()->view()->isVisible())
            combo()->hidePopup();
        else
            combo()->showPopup();
    }
    QStringList keyBindingsForAction(const QString &) const override { return {}; }

private:
    QString value() const {
        return combo()->isEditable() ? combo()->lineEdit()->text() : combo()->currentText();
    }
};

QAccessibleInterface *comboHeardByItsCaption(const QString &className, QObject *o) {
    if (className == QLatin1String("QComboBox") && o && o->isWidgetType())
        return new ComboHeardByItsCaption(static_cast<QComboBox *>(o));
    return nullptr;
}

// Qt's own factory, put in place while the application is being made, is
// asked after the ones installed later: ours go in once the application
// is whole, at its first widget, before any combo or line box has been heard.
class InstallsAccessibleFactories : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject *watched, QEvent *) override {
        if (watched->isWidgetType()) {
            QAccessible::installFactory(comboHeardByItsCaption);
            QAccessible::installFactory(lineEditHeardAsItIs);
            qApp->removeEventFilter(this);
            deleteLater();
        }
        return false;
    }
};

void boxesHeardAsTheyAre() {
    qApp->installEventFilter(new InstallsAccessibleFactories(qApp));
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(boxesHeardAsTheyAre)

void covers(QWidget *cover, const QList<QWidget *> &covered) {
    if (cover)
        new Cover(cover, covered);
}

namespace {

// Keeps the other sections' controls disabled while one section is typed.
class SectionsEditedOneAtATime : public QObject {
public:
    SectionsEditedOneAtATime(const QList<EditedSection> &sections, const QList<QWidget *> &others,
                             QObject *parent)
        : QObject(parent), m_sections(sections) {
        for (QWidget *w : others)
            if (w)
                m_others.append(w);
        using Bar = vlt::rekalon::Rekalon8_ML;
        for (const EditedSection &s : sections) {
            Bar *bar = s.bar;
            auto begin = [this, bar] { hold(bar); };
            auto end = [this, bar] { release(bar); };
            connect(bar, &Bar::AddnewEvent, this, begin);
            connect(bar, &Bar::Clone, this, begin);
            connect(bar, &Bar::BeforeUpdate, this, begin);
            connect(bar, &Bar::AfterInsert, this, end);
            connect(bar, &Bar::AfterUpdate, this, end);
            connect(bar, &Bar::AfterAnnulla, this, end);
        }
    }

    bool eventFilter(QObject *watched, QEvent *e) override {
        // Enabled by the window meanwhile: so it is at the end, not before.
        if (e->type() == QEvent::EnabledChange && !m_applying) {
            auto *w = static_cast<QWidget *>(watched);
            const qsizetype i = indexOf(w);
            if (i >= 0 && !w->testAttribute(Qt::WA_ForceDisabled)) {
                m_held[i].ownEnabled = true;
                QMetaObject::invokeMethod(
                    this,
                    [this, p = QPointer<QWidget>(w)] {
                        if (p && indexOf(p) >= 0)
                            setEnabled(p, false);
                    },
                    Qt::QueuedConnection);
            }
        }
        return false;
    }

private:
    struct Held {
        QPointer<QWidget> widget;
        bool ownEnabled = true;
    };

    qsizetype indexOf(const QWidget *w) const {
        for (qsizetype i = 0; i < m_held.size(); ++i)
            if (m_held.at(i).widget == w)
                return i;
        return -1;
    }
    void setEnabled(QWidget *w, bool on) {
        const QScopedValueRollback<bool> applying(m_applying, true);
        w->setEnabled(on);
    }
    void hold(vlt::rekalon::Rekalon8_ML *editing) {
        if (m_editing)
            return;
        m_editing = editing;
        QList<QWidget *> held;
        for (const EditedSection &s : std::as_const(m_sections)) {
            if (s.bar != editing && s.frame)
                held << s.frame->findChildren<QWidget *>(Qt::FindDirectChildrenOnly);
            else if (s.bar == editing && s.list)
                held << s.list;
        }
        for (const QPointer<QWidget> &w : std::as_const(m_others))
            if (w)
                held << w;
        for (QWidget *w : std::as_const(held)) {
            if (w->isWindow() || indexOf(w) >= 0)
                continue;
            m_held.append({w, !w->testAttribute(Qt::WA_ForceDisabled)});
            w->installEventFilter(this);
            setEnabled(w, false);
        }
    }
    void release(vlt::rekalon::Rekalon8_ML *editing) {
        if (m_editing != editing)
            return;
        m_editing = nullptr;
        const QList<Held> held = std::exchange(m_held, {});
        for (const Held &h : held)
            if (h.widget) {
                h.widget->removeEventFilter(this);
                setEnabled(h.widget, h.ownEnabled);
            }
    }

    QList<EditedSection> m_sections;
    QList<QPointer<QWidget>> m_others;
    vlt::rekalon::Rekalon8_ML *m_editing = nullptr;
    QList<Held> m_held;
    bool m_applying = false;
};

} // namespace

void oneSectionEditedAtATime(const QList<EditedSection> &sections, const QList<QWidget *> &others) {
    if (!sections.isEmpty() && sections.first().frame)
        new SectionsEditedOneAtATime(sections, others, sections.first().frame);
}

void stretchColumns(QGridLayout *grid, std::initializer_list<int> stretches) {
    int c = 0;
    for (int s : stretches)
        grid->setColumnStretch(c++, s);
}

void wideEnoughFor(QWidget *box, const QStringList &samples) {
    auto *e = qobject_cast<QLineEdit *>(box);
    if (!e)
        return;
    int testo = 0;
    for (const QString &s : samples)
        testo = qMax(testo, e->fontMetrics().horizontalAdvance(s));
    // The line edit's own inner margin on each side, then its frame.
    constexpr int kMargineInterno = 2;
    const QMargins t = e->textMargins();
    QStyleOptionFrame o;
    o.initFrom(e);
    o.lineWidth = e->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &o, e);
    const QRect contenuto = e->style()->subElementRect(QStyle::SE_LineEditContents, &o, e);
    const int cornice = e->width() - contenuto.width();
    e->setMinimumWidth(testo + 2 * kMargineInterno + t.left() + t.right() + cornice);
}

void captionFollowsItsColumn(QWidget *caption) {
    if (auto *l = qobject_cast<QLabel *>(caption))
        l->setWordWrap(true);
    QSizePolicy p = caption->sizePolicy();
    p.setHorizontalPolicy(QSizePolicy::Ignored);
    caption->setSizePolicy(p);
}

void setCaptions(QWidget *window, std::initializer_list<Caption> captions) {
    for (const Caption &c : captions) {
        const QString text =
            LeggiStringaLingua(QLatin1String(c.key)) + (c.required ? QStringLiteral("*") : QString());
        QWidget *w = window->findChild<QWidget *>(QLatin1String(c.name));
        if (auto *l = qobject_cast<QLabel *>(w))
            l->setText(text);
        else if (auto *b = qobject_cast<QAbstractButton *>(w))
            b->setText(text);
        else if (auto *g = qobject_cast<QGroupBox *>(w))
            g->setTitle(text);
    }
}

void nameCommandsAfter(QToolBar *toolbar, const QString &what) {
    for (QAction *a : toolbar->actions())
        if (QWidget *b = toolbar->widgetForAction(a))
            b->setAccessibleName(a->toolTip() + QStringLiteral(" - ") + what);
}

QString calendarName(const QString &caption) {
    return bare(caption) + QStringLiteral(" - ") + LeggiStringaLingua("AC01");
}

void setAccessibleNames(std::initializer_list<AccessibleName> names) {
    for (const AccessibleName &n : names) {
        if (!n.widget)
            continue;
        const QString t = bare(n.caption);
        n.widget->setAccessibleName(t);
        if (QWidget *p = n.widget->focusProxy())
            p->setAccessibleName(t);
        if (auto *c = qobject_cast<QComboBox *>(n.widget); c && c->lineEdit())
            c->lineEdit()->setAccessibleName(t);
        // A combo box's label is its caption too: screen readers follow the
        // label a box is the buddy of.
        if (auto *c = qobject_cast<QComboBox *>(n.widget); c && c->parentWidget())
            for (QLabel *l : c->parentWidget()->findChildren<QLabel *>(Qt::FindDirectChildrenOnly))
                if (!l->buddy() && bare(l->text()) == t)
                    l->setBuddy(c);
        if (auto *m = qobject_cast<vlt::miravex::Miravex8_ML *>(n.widget); m && m->TextBox())
            m->TextBox()->setAccessibleName(t);
        // The list's table exists before the list is first filled.
        if (auto *l = qobject_cast<vlt::sorvane::Sorvane8_ML *>(n.widget))
            if (auto *tabella = l->findChild<QTableView *>())
                tabella->setAccessibleName(t);
    }
}

namespace {

// Tab in the list the program opened leaves it, with the value it had, for
// the next stop (Shift+Tab for the one before).
class ListLeftByTab : public QObject {
public:
    ListLeftByTab(QComboBox *combo, QObject *parent) : QObject(parent), m_combo(combo) {}
    bool eventFilter(QObject *, QEvent *e) override {
        if (e->type() != QEvent::KeyPress || !m_combo)
            return false;
        const auto *k = static_cast<QKeyEvent *>(e);
        if ((k->key() != Qt::Key_Tab && k->key() != Qt::Key_Backtab) ||
            (k->modifiers() & (Qt::ControlModifier | Qt::AltModifier)))
            return false;
        m_combo->hidePopup();
        QKeyEvent tab(QEvent::KeyPress, k->key(), k->modifiers());
        QCoreApplication::sendEvent(m_combo, &tab);
        return true;
    }

private:
    QPointer<QComboBox> m_combo;
};

} // namespace

void showListOf(QComboBox *combo) {
    if (!combo)
        return;
    QAbstractItemView *list = combo->view();
    if (!list->property("vltLeftByTab").toBool()) {
        list->setProperty("vltLeftByTab", true);
        list->installEventFilter(new ListLeftByTab(combo, list));
    }
    QAccessibleInterface *i = QAccessible::queryAccessibleInterface(combo);
    list->setAccessibleName(i ? i->text(QAccessible::Name) : combo->accessibleName());
    list->setAccessibleDescription(LeggiStringaLingua("KF01"));
    combo->setFocus();
    combo->showPopup();
}

void setBuddies(QWidget *window, std::initializer_list<Buddy> buddies) {
    for (const Buddy &b : buddies)
        if (auto *l = window->findChild<QLabel *>(QLatin1String(b.label)); l && b.box)
            l->setBuddy(b.box);
}

FieldColours FieldColours::of(const StatoProgramma &state) {
    return {state.ColoreCampoModificabile, state.ColoreCampoAttivo, state.ColoreCampoConsultazione};
}

QColor FieldColours::operator()(FieldState s) const {
    switch (s) {
    case FieldState::Editable:
        return editable;
    case FieldState::Active:
        return active;
    case FieldState::Browse:
        break;
    }
    return browse;
}

FieldColours programColours() {
    return FieldColours::of(Stato());
}

void paintField(QWidget *field, FieldState state, const FieldColours &colours) {
    if (!field)
        return;
    QPalette p = field->palette();
    p.setColor(QPalette::Base, colours(state));
    field->setPalette(p);
}

bool isLocked(const QWidget *field) {
    if (auto *l = qobject_cast<const QLineEdit *>(field))
        return l->isReadOnly();
    if (auto *t = qobject_cast<const QPlainTextEdit *>(field))
        return t->isReadOnly();
    return false;
}

FieldState restingState(const QWidget *field) {
    return isLocked(field) ? FieldState::Browse : FieldState::Editable;
}

} // namespace vlt::form
