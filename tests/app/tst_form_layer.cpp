// The form layer: boxes made from a declared table, the colour of a field in
// each state, Enter moving on as Tab, and combo boxes as a screen reader hears
// them.

#include "app/common/ControlRoutines.h"
#include "app/common/FormLayer.h"
#include "app/common/InvioComeTab.h"
#include "app/common/LineEditAccessible.h"
#include "controls/record-bar/TagText.h"
#include "core/startup/RunState.h"
#include "core/text/Language.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTest>
#include <QVBoxLayout>

using namespace vlt::form;

class TstFormLayer : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { ImpostaCartellaProgramma(QStringLiteral(VELTRONA_SOURCE_DIR "/share")); }
    void cleanup() { Stato() = StatoProgramma(); }
    void boxesFromTable();
    void lookupTagText();
    void colourOfState_data();
    void colourOfState();
    void enterMovesOn_data();
    void enterMovesOn();
    void focusColours();
    void placedCellsKeepTheFocusChain();
    void multiLineLeavesTabToFocus_data();
    void multiLineLeavesTabToFocus();
    void comboHeardByItsCaption();
    void listTheProgramOpens_data();
    void listTheProgramOpens();
    void lineBoxHeardAsItActs_data();
    void lineBoxHeardAsItActs();
};

void TstFormLayer::boxesFromTable() {
    QWidget host;
    const QList<BoundBox> table = {
        {5, QStringLiteral("Oggetto"), BoxKind::Line, 40, false},
        {7, QString(), BoxKind::Line, 0, true},
        {9, QStringLiteral("Note"), BoxKind::Lines, 0, false},
        {11, QString(), BoxKind::Line, 20, false},
    };
    const QMap<int, QWidget *> boxes = makeBoxes(&host, QStringLiteral("txtBox_"), table);
    QCOMPARE(boxes.keys(), (QList<int>{5, 7, 9, 11}));
    for (const BoundBox &b : table) {
        QWidget *w = boxes.value(b.number);
        QCOMPARE(w->parent(), &host);
        QCOMPARE(w->objectName(), QStringLiteral("txtBox_%1").arg(b.number));
        QCOMPARE(w->property("Tag").toString(), b.column);
        QCOMPARE(w->isHidden(), b.hidden);
        QCOMPARE(qobject_cast<QPlainTextEdit *>(w) != nullptr, b.kind == BoxKind::Lines);
    }
    // A bound box takes a longer paste whole: the record bar's save refuses it
    // by its column's length. A box bound to nothing keeps its own limit.
    QCOMPARE(static_cast<QLineEdit *>(boxes.value(5))->maxLength(), QLineEdit().maxLength());
    QCOMPARE(static_cast<QLineEdit *>(boxes.value(7))->maxLength(), QLineEdit().maxLength());
    QCOMPARE(static_cast<QLineEdit *>(boxes.value(11))->maxLength(), 20);
    QVERIFY(!boxes.value(7)->property("Tag").isValid()); // unbound: no Tag at all
}

void TstFormLayer::lookupTagText() {
    const QChar s = vlt::rekalon::kTagSeparator;
    QCOMPARE(vlt::rekalon::lookupTag("IDSettore", "Settori", "Settore"),
             QStringLiteral("IDSettore%1Settori%1Settore").arg(s));
    QCOMPARE(vlt::rekalon::lookupTag("IDPratica", "Pratiche", "Titolo", {" - ", "IDPratica"}),
             QStringLiteral("IDPratica%1Pratiche%1Titolo%1 - %1IDPratica").arg(s));
}

void TstFormLayer::colourOfState_data() {
    QTest::addColumn<int>("state");
    QTest::addColumn<QColor>("colour");
    QTest::newRow("editable") << int(FieldState::Editable) << QColor(1, 2, 3);
    QTest::newRow("active") << int(FieldState::Active) << QColor(4, 5, 6);
    QTest::newRow("browse") << int(FieldState::Browse) << QColor(7, 8, 9);
}

void TstFormLayer::colourOfState() {
    QFETCH(int, state);
    QFETCH(QColor, colour);
    // The program's options are the colours used.
    Stato().ColoreCampoModificabile = QColor(1, 2, 3);
    Stato().ColoreCampoAttivo = QColor(4, 5, 6);
    Stato().ColoreCampoConsultazione = QColor(7, 8, 9);
    QLineEdit line;
    QPlainTextEdit lines;
    QComboBox combo;
    for (QWidget *w :
         {static_cast<QWidget *>(&line), static_cast<QWidget *>(&lines), static_cast<QWidget *>(&combo)}) {
        paintField(w, FieldState(state));
        QCOMPARE(w->palette().color(QPalette::Base), colour);
    }
}

void TstFormLayer::enterMovesOn_data() {
    QTest::addColumn<QString>("from");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<QString>("focusAfter");
    QTest::addColumn<bool>("eaten");
    const int none = Qt::NoModifier;
    // The next field in the chain is "after"; a hidden box between is skipped.
    QTest::newRow("line") << "line" << none << "after" << true;
    QTest::newRow("keypad enter") << "line" << int(Qt::KeypadModifier) << "after" << true;
    QTest::newRow("shift enter stays") << "line" << int(Qt::ShiftModifier) << "line" << false;
    QTest::newRow("combo") << "combo" << none << "after" << true;
    QTest::newRow("check") << "check" << none << "after" << true;
    QTest::newRow("radio") << "radio" << none << "after" << true;
    QTest::newRow("multi-line keeps Enter") << "lines" << none << "lines" << false;
}

void TstFormLayer::enterMovesOn() {
    QFETCH(QString, from);
    QFETCH(int, modifiers);
    QFETCH(QString, focusAfter);
    QFETCH(bool, eaten);
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto add = [&](QWidget *w, const QString &name) {
        w->setObjectName(name);
        layout->addWidget(w);
        return w;
    };
    QWidget *start = nullptr;
    if (from == "line")
        start = add(new QLineEdit, from);
    else if (from == "combo") {
        auto *c = new QComboBox;
        c->setEditable(true);
        start = add(c, from);
    } else if (from == "check")
        start = add(new QCheckBox, from);
    else if (from == "radio")
        start = add(new QRadioButton, from);
    else
        start = add(new QPlainTextEdit, from);
    add(new QLineEdit, QStringLiteral("hidden"))->hide();
    add(new QLineEdit, QStringLiteral("after"));
    auto *filter = new InvioComeTab(&window, InvioComeTab::SenzaColori);
    filter->Installa();
    window.show();
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    start->setFocus();
    QWidget *typedIn = QApplication::focusWidget(); // a combo's own line edit
    QVERIFY(typedIn);
    QTest::keyClick(typedIn, Qt::Key_Return, Qt::KeyboardModifiers(modifiers));
    QWidget *now = QApplication::focusWidget();
    if (now && qobject_cast<QComboBox *>(now->parentWidget()))
        now = now->parentWidget();
    QVERIFY(now);
    QCOMPARE(now->objectName(), focusAfter);
    // What a window's own filter is told: eat the key or pass it on.
    start->setFocus();
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::KeyboardModifiers(modifiers));
    QCOMPARE(InvioComeTab::Sposta(typedIn, &enter), eaten);
}

void TstFormLayer::focusColours() {
    Stato().ColoreCampoModificabile = QColor(1, 2, 3);
    Stato().ColoreCampoAttivo = QColor(4, 5, 6);
    Stato().ColoreCampoConsultazione = QColor(7, 8, 9);
    QWidget window;
    auto *bound = new QLineEdit(QStringLiteral("testo"), &window);
    bound->setProperty("Tag", QStringLiteral("Oggetto"));
    auto *unbound = new QLineEdit(&window);
    (new InvioComeTab(&window))->Installa();
    const QColor before = unbound->palette().color(QPalette::Base);
    auto focus = [](QWidget *w, QEvent::Type t) {
        QFocusEvent e(t, Qt::TabFocusReason);
        QApplication::sendEvent(w, &e);
        return w->palette().color(QPalette::Base);
    };
    // Typing: active while in it, editable after.
    QCOMPARE(focus(bound, QEvent::FocusIn), QColor(4, 5, 6));
    QCOMPARE(bound->selectedText(), QStringLiteral("testo"));
    QCOMPARE(focus(bound, QEvent::FocusOut), QColor(1, 2, 3));
    // Browsing (locked by the bar): no active colour, browse after.
    bound->setReadOnly(true);
    QCOMPARE(focus(bound, QEvent::FocusIn), QColor(1, 2, 3));
    QCOMPARE(focus(bound, QEvent::FocusOut), QColor(7, 8, 9));
    QCOMPARE(restingState(bound), FieldState::Browse);
    // A box the bar does not bind keeps its colour.
    QCOMPARE(focus(unbound, QEvent::FocusIn), before);
    QCOMPARE(restingState(unbound), FieldState::Editable);
}

// Windows make their controls in focus order and place them afterwards, some
// inside cells: placing must not reorder the chain that Tab and Enter follow.
void TstFormLayer::placedCellsKeepTheFocusChain() {
    QWidget w;
    auto *grid = new QGridLayout(&w);
    QList<QLineEdit *> made;
    for (int i = 0; i < 4; ++i)
        made << vlt::form::make<QLineEdit>(&w, QStringLiteral("box%1").arg(i));
    vlt::form::place(
        grid,
        {{made[3], 0, 0}, {vlt::form::cell({{made[1]}, {nullptr}, {made[2], 1}}), 1, 0}, {made[0], 2, 0}});
    QCOMPARE(made[1]->parentWidget(), &w); // a frame binds its direct children only
    for (int i = 0; i < 3; ++i) {
        QWidget *next = made[i]->nextInFocusChain();
        while (next && !qobject_cast<QLineEdit *>(next))
            next = next->nextInFocusChain();
        QCOMPARE(next, made[i + 1]);
    }
}

void TstFormLayer::multiLineLeavesTabToFocus_data() {
    QTest::addColumn<QString>("how");
    QTest::newRow("box of a table") << "table";
    QTest::newRow("made by name") << "make";
    QTest::newRow("bound by name") << "makeBound";
}

// Moving through a form with Tab and Shift+Tab never types into a multi-line
// box, even where its text is selected on arrival as a bound box's is.
void TstFormLayer::multiLineLeavesTabToFocus() {
    QFETCH(QString, how);
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *before = make<QLineEdit>(&window, QStringLiteral("before"));
    QWidget *lines = nullptr;
    if (how == "table")
        lines = makeBox(&window, QStringLiteral("txtBox_"), {9, QStringLiteral("Note"), BoxKind::Lines});
    else if (how == "make")
        lines = make<QPlainTextEdit>(&window, QStringLiteral("txtNote"));
    else
        lines = makeBound<QPlainTextEdit>(&window, QStringLiteral("txtNote"), QStringLiteral("Note"));
    auto *after = make<QLineEdit>(&window, QStringLiteral("after"));
    for (QWidget *w : {static_cast<QWidget *>(before), lines, static_cast<QWidget *>(after)})
        layout->addWidget(w);
    auto *box = qobject_cast<QPlainTextEdit *>(lines);
    QVERIFY(box);
    const QString note = QStringLiteral("first line\nsecond line");
    box->setPlainText(note);
    window.show();
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));

    before->setFocus();
    QTest::keyClick(before, Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), lines);
    SelezionaTesto(box); // what a bound box does on arrival
    QTest::keyClick(box, Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), after);
    QCOMPARE(box->toPlainText(), note);
    QTest::keyClick(after, Qt::Key_Backtab, Qt::ShiftModifier);
    QCOMPARE(QApplication::focusWidget(), lines);
    SelezionaTesto(box);
    QTest::keyClick(box, Qt::Key_Backtab, Qt::ShiftModifier);
    QCOMPARE(QApplication::focusWidget(), before);
    QCOMPARE(box->toPlainText(), note);
}

namespace {
// A caption, its combo box and a box after it, as a window places them.
struct Combo {
    QWidget window;
    QLabel *caption = make<QLabel>(&window, QStringLiteral("lblTipo"));
    QComboBox *combo = make<QComboBox>(&window, QStringLiteral("cmbTipo"));
    QLineEdit *before = make<QLineEdit>(&window, QStringLiteral("before"));
    QLineEdit *after = make<QLineEdit>(&window, QStringLiteral("after"));
    Combo() {
        auto *grid = new QGridLayout(&window);
        place(grid, {{caption, 0, 0}, {combo, 0, 1}, {before, 1, 0}, {after, 1, 1}});
        tabOrder({before, combo, after});
        caption->setText(QStringLiteral("Tipo corrispondenza*"));
        setBuddies(&window, {{"lblTipo", combo}});
        combo->addItems({QStringLiteral("Posta ordinaria"), QStringLiteral("Raccomandata")});
    }
    QString heard(QAccessible::Text t) const {
        QAccessibleInterface *i = QAccessible::queryAccessibleInterface(combo);
        return i ? i->text(t) : QStringLiteral("<none>");
    }
};
} // namespace

// A combo box is named by its caption whatever it holds, empty or not: a
// screen reader that keeps the names it heard never tells a new record's box
// by the last record's value. The value is its description.
void TstFormLayer::comboHeardByItsCaption() {
    Combo c;
    for (int i : {1, -1, 0}) {
        c.combo->setCurrentIndex(i);
        QCOMPARE(c.heard(QAccessible::Name), QStringLiteral("Tipo corrispondenza"));
        QCOMPARE(c.heard(QAccessible::Value), c.combo->currentText());
        QCOMPARE(c.heard(QAccessible::Description), c.combo->currentText());
    }
    QCOMPARE(QAccessible::queryAccessibleInterface(c.combo)->role(), QAccessible::ComboBox);
    // An editable one is named the same, its value the text typed.
    c.combo->setEditable(true);
    c.combo->lineEdit()->setText(QStringLiteral("Fax"));
    QCOMPARE(c.heard(QAccessible::Name), QStringLiteral("Tipo corrispondenza"));
    QCOMPARE(c.heard(QAccessible::Value), QStringLiteral("Fax"));
}

void TstFormLayer::listTheProgramOpens_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("focus"); // -1 before, 0 the combo, 1 after
    QTest::addColumn<int>("chosen");
    QTest::newRow("Return chooses") << int(Qt::Key_Return) << 0 << 1;
    QTest::newRow("Escape leaves it") << int(Qt::Key_Escape) << 0 << -1;
    QTest::newRow("Tab closes it and moves on") << int(Qt::Key_Tab) << 1 << -1;
    QTest::newRow("Shift+Tab closes it and moves back") << int(Qt::Key_Backtab) << -1 << -1;
}

// A refused combo box's list, opened by the program: heard by the box's
// caption with how to choose or leave it, never a trap for Tab.
void TstFormLayer::listTheProgramOpens() {
    QFETCH(int, key);
    QFETCH(int, focus);
    QFETCH(int, chosen);
    Combo c;
    c.combo->setCurrentIndex(-1);
    c.window.show();
    c.window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&c.window));
    showListOf(c.combo);
    QAbstractItemView *list = c.combo->view();
    QTRY_VERIFY(list->isVisible());
    QCOMPARE(list->accessibleName(), QStringLiteral("Tipo corrispondenza"));
    QCOMPARE(list->accessibleDescription(), LeggiStringaLingua("KF01"));
    QVERIFY(!list->accessibleDescription().isEmpty());
    if (key == Qt::Key_Return)
        QTest::keyClick(list, Qt::Key_Down);
    QTest::keyClick(list, Qt::Key(key), key == Qt::Key_Backtab ? Qt::ShiftModifier : Qt::NoModifier);
    QTRY_VERIFY(!list->isVisible());
    QWidget *expected = focus < 0 ? c.before : focus > 0 ? static_cast<QWidget *>(c.after) : c.combo;
    QTRY_COMPARE(QApplication::focusWidget(), expected);
    QCOMPARE(c.combo->currentIndex(), chosen);
}

void TstFormLayer::lineBoxHeardAsItActs_data() {
    QTest::addColumn<bool>("readOnly");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<int>("echo");
    QTest::newRow("typed") << false << true << int(QLineEdit::Normal);
    QTest::newRow("read-only") << true << true << int(QLineEdit::Normal);
    QTest::newRow("off") << false << false << int(QLineEdit::Normal);
    QTest::newRow("password typed") << false << true << int(QLineEdit::Password);
    QTest::newRow("password read-only") << true << true << int(QLineEdit::Password);
}

// A one-line box is heard "editable" only while it takes typing, and the
// accessibility tree changes its text only then; reading it, its caret and
// its selection answer as Qt's own interface does, beside which it is read
// here (a twin box heard through Qt's interface).
void TstFormLayer::lineBoxHeardAsItActs() {
    QFETCH(bool, readOnly);
    QFETCH(bool, enabled);
    QFETCH(int, echo);
    const QString testo = QStringLiteral("Via Roma 12, Forlì. Piano 2");
    QWidget window;
    auto *grid = new QGridLayout(&window);
    QLabel *caption = make<QLabel>(&window, QStringLiteral("lblIndirizzo"));
    caption->setText(QStringLiteral("Indirizzo"));
    QLineEdit *box = make<QLineEdit>(&window, QStringLiteral("txtIndirizzo"));
    QLineEdit *twin = make<QLineEdit>(&window, QStringLiteral("txtGemello"));
    place(grid, {{caption, 0, 0}, {box, 0, 1}, {twin, 1, 1}});
    caption->setBuddy(box);
    auto prepara = [&](QLineEdit *b) {
        b->setText(testo);
        b->setReadOnly(readOnly);
        b->setEnabled(enabled);
        b->setEchoMode(QLineEdit::EchoMode(echo));
        return QAccessible::queryAccessibleInterface(b);
    };
    // The box through the program's interface, the twin through Qt's own
    // (a box's interface is made at its first change and kept).
    QAccessibleInterface *a = prepara(box);
    QAccessible::removeFactory(lineEditHeardAsItIs);
    QAccessibleInterface *qt = prepara(twin);
    QAccessible::installFactory(lineEditHeardAsItIs);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QVERIFY(a && qt);
    QVERIFY(dynamic_cast<LineEditAccessible *>(a));
    QVERIFY(!dynamic_cast<LineEditAccessible *>(qt));

    const QAccessible::State s = a->state();
    QCOMPARE(bool(s.readOnly), readOnly);
    QCOMPARE(bool(s.editable), !readOnly);
    QCOMPARE(bool(s.disabled), !enabled);
    QCOMPARE(bool(s.passwordEdit), echo != QLineEdit::Normal);
    // Every other state as Qt tells it.
    QAccessible::State theirs = qt->state(), ours = s;
    theirs.editable = ours.editable = false;
    theirs.focused = ours.focused = false;
    QCOMPARE(ours, theirs);
    QCOMPARE(a->role(), QAccessible::EditableText);
    QCOMPARE(a->role(), qt->role());
    QCOMPARE(a->text(QAccessible::Name), QStringLiteral("Indirizzo"));
    QCOMPARE(a->text(QAccessible::Value), qt->text(QAccessible::Value));
    QCOMPARE(a->text(QAccessible::Value),
             echo == QLineEdit::Normal ? testo : QString(testo.size(), QLatin1Char('*')));

    QAccessibleTextInterface *t = a->textInterface();
    QAccessibleTextInterface *tq = qt->textInterface();
    QVERIFY(t && tq && a->editableTextInterface());
    QCOMPARE(t->characterCount(), int(testo.size()));
    QCOMPARE(t->characterCount(), tq->characterCount());
    QCOMPARE(t->text(4, 8), tq->text(4, 8));
    QCOMPARE(t->text(0, t->characterCount()), echo == QLineEdit::Normal ? testo : QString());

    // The caret and the selection, either way.
    t->setCursorPosition(9);
    QCOMPARE(box->cursorPosition(), 9);
    box->setCursorPosition(4);
    QCOMPARE(t->cursorPosition(), 4);
    t->setSelection(0, 4, 8);
    QCOMPARE(box->selectionStart(), 4);
    QCOMPARE(box->selectionLength(), 4);
    int from = -1, to = -1;
    box->setSelection(13, 5);
    QCOMPARE(t->selectionCount(), 1);
    t->selection(0, &from, &to);
    QCOMPARE(QPair(from, to), QPair(13, 18));
    t->removeSelection(0);
    QVERIFY(!box->hasSelectedText());
    QCOMPARE(t->selectionCount(), 0);
    t->addSelection(0, 3);
    QCOMPARE(box->selectionStart(), 0);
    QCOMPARE(box->selectionLength(), 3);
    box->deselect();

    // Text by character, word, sentence, line and the whole, at every
    // offset and at the caret, before, at and after: as Qt reads it.
    twin->setCursorPosition(6);
    box->setCursorPosition(6);
    for (const auto limite :
         {QAccessible::CharBoundary, QAccessible::WordBoundary, QAccessible::SentenceBoundary,
          QAccessible::LineBoundary, QAccessible::ParagraphBoundary, QAccessible::NoBoundary})
        for (int o = -2; o <= int(testo.size()); ++o) {
            if (o == -1)
                continue;
            int s1 = 0, e1 = 0, s2 = 0, e2 = 0;
            const QString where = QStringLiteral("boundary %1 offset %2").arg(int(limite)).arg(o);
            // Qt's own never comes back from a word or a sentence at the
            // end of the text: there nothing is read.
            if (o == int(testo.size()) && echo == QLineEdit::Normal &&
                (limite == QAccessible::WordBoundary || limite == QAccessible::SentenceBoundary)) {
                QCOMPARE(t->textAtOffset(o, limite, &s1, &e1), QString());
                QVERIFY2(s1 == int(testo.size()) && e1 == s1, qPrintable(where));
            } else {
                QCOMPARE(t->textAtOffset(o, limite, &s1, &e1), tq->textAtOffset(o, limite, &s2, &e2));
                QVERIFY2(s1 == s2 && e1 == e2, qPrintable(where));
            }
            QCOMPARE(t->textBeforeOffset(o, limite, &s1, &e1), tq->textBeforeOffset(o, limite, &s2, &e2));
            QVERIFY2(s1 == s2 && e1 == e2, qPrintable(where));
            QCOMPARE(t->textAfterOffset(o, limite, &s1, &e1), tq->textAfterOffset(o, limite, &s2, &e2));
            QVERIFY2(s1 == s2 && e1 == e2, qPrintable(where));
        }
    if (echo == QLineEdit::Normal) {
        int s1 = 0, e1 = 0;
        QCOMPARE(t->textAtOffset(5, QAccessible::WordBoundary, &s1, &e1).trimmed(), QStringLiteral("Roma"));
        QCOMPARE(t->textAtOffset(5, QAccessible::CharBoundary, &s1, &e1), QStringLiteral("o"));
        QCOMPARE(t->textAtOffset(5, QAccessible::LineBoundary, &s1, &e1), testo);
        box->end(false);
        QCOMPARE(t->textAtOffset(-2, QAccessible::WordBoundary, &s1, &e1), QString());
        QCOMPARE(QPair(s1, e1), QPair(int(testo.size()), int(testo.size())));
        QCOMPARE(t->textBeforeOffset(-2, QAccessible::WordBoundary, &s1, &e1).trimmed(), QStringLiteral("2"));
    }

    // Where each character is drawn, and back: the offset at its middle.
    box->setCursorPosition(0);
    for (int o = 0; o < int(testo.size()); ++o) {
        const QRect r = t->characterRect(o);
        QVERIFY2(!r.isEmpty(), qPrintable(QString::number(o)));
        QVERIFY2(qAbs(t->offsetAtPoint(r.center()) - o) <= 1, qPrintable(QString::number(o)));
    }
    QVERIFY(t->characterRect(int(testo.size())).isEmpty());

    // Changes through the tree, only while the box takes typing.
    const bool scrive = !readOnly && enabled;
    a->editableTextInterface()->insertText(0, QStringLiteral("X"));
    QCOMPARE(box->text(), scrive ? QStringLiteral("X") + testo : testo);
    box->setText(testo);
    a->editableTextInterface()->deleteText(0, 4);
    QCOMPARE(box->text(), scrive ? testo.mid(4) : testo);
    box->setText(testo);
    a->editableTextInterface()->replaceText(4, 8, QStringLiteral("Po"));
    QCOMPARE(box->text(), scrive ? QStringLiteral("Via Po 12, Forlì. Piano 2") : testo);
    box->setText(testo);
    a->setText(QAccessible::Value, QStringLiteral("Altro"));
    QCOMPARE(box->text(), scrive ? QStringLiteral("Altro") : testo);

    // A box made read-only later is heard so at once, and back.
    box->setReadOnly(!readOnly);
    QCOMPARE(bool(a->state().editable), readOnly);
    QCOMPARE(bool(a->state().readOnly), !readOnly);
}

QTEST_MAIN(TstFormLayer)
#include "tst_form_layer.moc"
