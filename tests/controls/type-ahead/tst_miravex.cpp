// The type-ahead select box: the prefix query with hostile text, and the
// keyboard, focus and drop-down rules, over a small table of its own.

#include "TestServer.h"
#include "controls/type-ahead/Miravex8_ML.h"
#include "controls/type-ahead/PrefixQuery.h"
#include "platform/db/Connection.h"
#include "platform/dialogs/Dialogs.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <QtTest>

#include <functional>

using vlt::miravex::Miravex8_ML;

namespace {

const QStringList kNames = {
    "Roma Servizi", "Rovigo Acque", "Milano Carte", "100% Bio", "1000 Bio", "Caffè_Nero", "CaffèXNero",
    "O'Brien",      "OBrien",       "Say \"hi\"",   "C:\\Dati", "C:Dati",   "50%_off",    "Èlite",
};

// A host window: a label, the box, and a line edit below it that the
// drop-down lies over.
struct Host {
    QWidget window;
    QLineEdit *before = nullptr;
    Miravex8_ML *box = nullptr;
    QLineEdit *after = nullptr;

    explicit Host(vlt::db::Connection &conn) {
        auto *layout = new QVBoxLayout(&window);
        before = new QLineEdit(&window);
        box = new Miravex8_ML(&window);
        after = new QLineEdit(&window);
        layout->addWidget(before);
        layout->addWidget(box);
        layout->addWidget(after);
        layout->addStretch(1);
        window.resize(400, 300);
        box->setConnection(conn);
        box->Init_class(QStringLiteral("IDContatto, Contatto, Comune"), QStringLiteral("Contatti"),
                        QStringLiteral("Contatto"), 140);
        window.show();
        QApplication::setActiveWindow(&window);
        before->setFocus();
    }
    QLineEdit *edit() const { return box->TextBox(); }
};

void type(QWidget *w, const QString &text) {
    for (const QChar c : text)
        QTest::sendKeyEvent(QTest::KeyAction::Click, w, Qt::Key_unknown, QString(c), Qt::NoModifier);
}

} // namespace

class TstMiravex : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        QVERIFY(m_dir.isValid());
        // Language texts as the host hands them over.
        QFile ini(m_dir.filePath("LangSetting.ini"));
        QVERIFY(ini.open(QIODevice::WriteOnly));
        ini.write("[Language]\nCurrentLanguage=italian\n");
        ini.close();
        QFile lng(m_dir.filePath("italian.lng"));
        QVERIFY(lng.open(QIODevice::WriteOnly));
        lng.write("[Strings]\nFS01=Errore\nFS02=Nessun elemento\nFS03=Crearne uno nuovo?\n"
                  "0024=Errore\nAG44=L'operazione non \xC3\xA8 riuscita: il motivo \xC3\xA8 nei dettagli.\n"
                  "FS04=Database assente\nFS05=Database\nKC01=Suggerimenti\n"
                  "KC05=[N] suggerimenti, il primo: [T]\nKC06=Un suggerimento: [T]\n");
        lng.close();
        Miravex8_ML probe;
        probe.CambiaLingua(m_dir.path());

        m_dbPath = m_dir.filePath("typeahead.sqlite");
        QVERIFY(ApriDatabaseVuotaDiProva(m_conn, m_dbPath));
        QVERIFY(
            m_conn.exec("CREATE TABLE Contatti (IDContatto VARCHAR(12) PRIMARY KEY, Contatto VARCHAR(100), "
                        "Comune VARCHAR(50))"));
        for (int i = 0; i < kNames.size(); ++i)
            QVERIFY(
                m_conn.exec("INSERT INTO Contatti VALUES (?, ?, ?)",
                            {QStringLiteral("C%1").arg(i, 3, 10, QLatin1Char('0')), kNames[i], "Comune"}));
    }

    // Every typed character matches only itself: wildcards, quotes and
    // backslashes never widen the match nor break the statement.
    void hostileText_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("found");
        QTest::newRow("percent") << "100%" << QStringList{"100% Bio"};
        QTest::newRow("underscore") << "Caffè_" << QStringList{"Caffè_Nero"};
        QTest::newRow("percent and underscore") << "50%_" << QStringList{"50%_off"};
        QTest::newRow("single quote") << "O'" << QStringList{"O'Brien"};
        QTest::newRow("double quote") << "Say \"" << QStringList{"Say \"hi\""};
        QTest::newRow("backslash") << "C:\\" << QStringList{"C:\\Dati"};
        QTest::newRow("letter case ignored") << "ro" << QStringList{"Roma Servizi", "Rovigo Acque"};
        QTest::newRow("nothing") << "zz" << QStringList{};
    }
    void hostileText() {
        QFETCH(QString, typed);
        QFETCH(QStringList, found);
        QString error;
        int number = 0;
        bool lost = false;
        auto rs = vlt::miravex::RunPrefixQuery(
            m_conn,
            vlt::miravex::BuildPrefixStatement("IDContatto, Contatto", "Contatti", "Contatto", typed, 50),
            &error, &number, &lost);
        QVERIFY2(rs.isOpen(), qPrintable(error));
        QStringList got;
        for (rs.MoveFirst(); !rs.isEOF(); rs.MoveNext())
            got << rs.value(1).toString();
        QCOMPARE(got, found);
    }

    // Typing r, o: the first letter searches nothing yet; the second drops
    // the list down and completes the box, selecting the completed part.
    // Tab reports the key at once and once more 100 ms later.
    void typeCompleteAndLeave() {
        vlt::dialogs::Script script;
        Host h(m_conn);
        QSignalSpy selected(h.box, &Miravex8_ML::SelectedElement);
        h.edit()->setFocus();
        QVERIFY(h.edit()->hasFocus());
        type(h.edit(), "r");
        QCOMPARE(h.edit()->text(), QStringLiteral("r"));
        QVERIFY(!h.box->ElencoAperto());
        type(h.edit(), "o");
        QCOMPARE(h.edit()->text(), QStringLiteral("Roma Servizi"));
        QCOMPARE(h.edit()->selectedText(), QStringLiteral("ma Servizi"));
        QVERIFY(h.box->ElencoAperto());
        QCOMPARE(selected.size(), 0);
        QCOMPARE(h.box->ChiaveSelezionata(), QStringLiteral("C000"));

        // The drop-down lies over the field below, in the host window.
        QTreeWidget *list = h.window.findChild<QTreeWidget *>(QStringLiteral("lstvElenco"));
        QVERIFY(list && list->isVisible());
        QCOMPARE(list->parentWidget(), &h.window);
        QVERIFY(list->geometry().intersects(h.after->geometry()));
        QCOMPARE(h.window.children().last(), list);
        QCOMPARE(list->topLevelItemCount(), 2);

        QTest::keyClick(h.edit(), Qt::Key_Tab);
        QTRY_COMPARE(selected.size(), 1);
        QCOMPARE(selected.first().first().toString(), QStringLiteral("C000"));
        QVERIFY(h.after->hasFocus());
        QVERIFY(!h.box->ElencoAperto());
        QTRY_COMPARE(selected.size(), 2);
        QCOMPARE(selected.last().first().toString(), QStringLiteral("C000"));
        QCOMPARE(script.shown().size(), 0);
    }

    // The suggestions dropped down under the box while the focus stays in
    // it are told by the box's description, which changes with them: a
    // screen reader hears it change. Nothing is told once the list is gone.
    void suggestionsTold_data() {
        QTest::addColumn<QStringList>("keys"); // typed text, or "<Backspace>", "<Tab>"
        QTest::addColumn<QString>("told");
        QTest::newRow("one letter") << QStringList{"r"} << "";
        QTest::newRow("two rows") << QStringList{"ro"} << "2 suggerimenti, il primo: Roma Servizi";
        QTest::newRow("one row") << QStringList{"rov"} << "Un suggerimento: Rovigo Acque";
        QTest::newRow("completion removed")
            << QStringList{"rov", "<Backspace>"} << "Un suggerimento: Rovigo Acque";
        QTest::newRow("back to one letter") << QStringList{"ro", "<Backspace>", "<Backspace>"} << "";
        QTest::newRow("left") << QStringList{"ro", "<Tab>"} << "";
    }
    void suggestionsTold() {
        QFETCH(QStringList, keys);
        QFETCH(QString, told);
        vlt::dialogs::Script script;
        Host h(m_conn);
        h.edit()->setFocus();
        for (const QString &k : keys) {
            if (k == QLatin1String("<Backspace>"))
                QTest::keyClick(h.edit(), Qt::Key_Backspace);
            else if (k == QLatin1String("<Tab>"))
                QTest::keyClick(h.edit(), Qt::Key_Tab);
            else
                type(h.edit(), k);
        }
        QTRY_COMPARE(h.edit()->accessibleDescription(), told);
        QCOMPARE(script.shown().size(), 0);
    }

    // Tab into a box that holds a contact already searches it again: what it
    // holds is no suggestion to tell, only further ones are.
    void filledBoxTellsOnlyWhatItDoesNotHold_data() {
        QTest::addColumn<QString>("held");
        QTest::addColumn<QString>("told");
        QTest::newRow("a whole name") << "Rovigo Acque"
                                      << "";
        QTest::newRow("a name in another case") << "rovigo acque"
                                                << "";
        QTest::newRow("the start of two") << "Ro"
                                          << "2 suggerimenti, il primo: Roma Servizi";
    }
    void filledBoxTellsOnlyWhatItDoesNotHold() {
        QFETCH(QString, held);
        QFETCH(QString, told);
        vlt::dialogs::Script script;
        Host h(m_conn);
        h.box->InsertInTextbox(held);
        QTest::keyClick(h.before, Qt::Key_Tab);
        QTRY_VERIFY(h.edit()->hasFocus());
        QCOMPARE(h.edit()->accessibleDescription(), told);
        QCOMPARE(script.unexpected(), 0);
    }

    // Moving through the box never changes its text: Tab into a box that
    // holds the start of names searches them again for the list only, and
    // Tab out leaves the start as it was, no name chosen for it. Typing on
    // completes again.
    void movingThroughKeepsTheText_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("backspace"); // the completion removed
        QTest::addColumn<QString>("held");
        QTest::addColumn<int>("rows");
        QTest::addColumn<QString>("key"); // told on leaving again
        QTest::addColumn<QString>("then");
        QTest::addColumn<QString>("completed");
        QTest::newRow("the start of two") << "ro" << true << "Ro" << 2 << ""
                                          << "v"
                                          << "Rovigo Acque";
        QTest::newRow("the start of one") << "rov" << true << "Rov" << 1 << ""
                                          << "i"
                                          << "Rovigo Acque";
        QTest::newRow("a whole name") << "rov" << false << "Rovigo Acque" << 1 << "C001"
                                      << ""
                                      << "";
    }
    void movingThroughKeepsTheText() {
        QFETCH(QString, typed);
        QFETCH(bool, backspace);
        QFETCH(QString, held);
        QFETCH(int, rows);
        QFETCH(QString, key);
        QFETCH(QString, then);
        QFETCH(QString, completed);
        vlt::dialogs::Script script;
        Host h(m_conn);
        h.edit()->setFocus();
        type(h.edit(), typed);
        if (backspace)
            QTest::keyClick(h.edit(), Qt::Key_Backspace);
        QCOMPARE(h.edit()->text(), held);
        // The start of names is no name: asked once, then let go.
        script.answer(vlt::dialogs::Cancel);
        h.after->setFocus(Qt::TabFocusReason);
        if (backspace) {
            QTRY_COMPARE(script.shown().size(), 1);
            QTRY_VERIFY(h.edit()->hasFocus());
            h.after->setFocus(Qt::TabFocusReason);
        }
        QTRY_VERIFY(h.after->hasFocus());
        QTest::qWait(150);
        const int asked = int(script.shown().size());
        QSignalSpy selected(h.box, &Miravex8_ML::SelectedElement);

        // Back by Shift+Tab and out again by Shift+Tab: only passing through.
        h.edit()->setFocus(Qt::BacktabFocusReason);
        QCOMPARE(h.edit()->text(), held);
        QCOMPARE(h.window.findChild<QTreeWidget *>()->topLevelItemCount(), rows);
        QVERIFY(h.box->ElencoAperto());
        h.before->setFocus(Qt::BacktabFocusReason);
        QTRY_VERIFY(h.before->hasFocus());
        QTest::qWait(150);
        QCOMPARE(h.edit()->text(), held);
        QCOMPARE(script.shown().size(), asked);
        for (const QList<QVariant> &told : selected)
            QCOMPARE(told.first().toString(), key);
        QCOMPARE(selected.isEmpty(), key.isEmpty());
        if (then.isEmpty())
            return;

        // Typing on at its end completes as before.
        h.edit()->setFocus(Qt::TabFocusReason);
        QTest::keyClick(h.edit(), Qt::Key_End);
        type(h.edit(), then);
        QCOMPARE(h.edit()->text(), completed);
        QCOMPARE(h.edit()->selectedText(), completed.mid(held.size() + then.size()));
    }

    // A screen reader hears the control as the text box it types into, by
    // its caption: that box alone holds the focus, not the frame around it.
    void heardAsItsTextBox() {
        vlt::dialogs::Script script;
        Host h(m_conn);
        h.box->setAccessibleName(QStringLiteral("Mittente"));
        h.edit()->setAccessibleName(QStringLiteral("Mittente"));
        h.edit()->setFocus();
        QVERIFY(h.edit()->hasFocus());
        QList<QAccessibleInterface *> focused;
        std::function<void(QAccessibleInterface *)> visit = [&](QAccessibleInterface *i) {
            if (i->state().focused)
                focused << i;
            for (int k = 0; k < i->childCount(); ++k)
                if (QAccessibleInterface *c = i->child(k))
                    visit(c);
        };
        visit(QAccessible::queryAccessibleInterface(&h.window));
        QCOMPARE(focused.size(), 1);
        QCOMPARE(focused.first()->object(), h.edit());
        QCOMPARE(focused.first()->role(), QAccessible::EditableText);
        QCOMPARE(focused.first()->text(QAccessible::Name), QStringLiteral("Mittente"));
    }

    // Backspace first removes the selected completion, then drops the last
    // letter; below the threshold the list empties. Paste puts nothing into
    // the box.
    void backspaceAndPaste() {
        vlt::dialogs::Script script;
        Host h(m_conn);
        h.edit()->setFocus();
        type(h.edit(), "ro");
        QCOMPARE(h.edit()->text(), QStringLiteral("Roma Servizi"));
        QTest::keyClick(h.edit(), Qt::Key_Backspace);
        QCOMPARE(h.edit()->text(), QStringLiteral("Ro"));
        QTest::keyClick(h.edit(), Qt::Key_Backspace);
        QCOMPARE(h.edit()->text(), QStringLiteral("R"));
        QCOMPARE(h.window.findChild<QTreeWidget *>()->topLevelItemCount(), 0);
        QCOMPARE(h.box->ChiaveSelezionata(), QString());
        QTest::keyClick(h.edit(), Qt::Key_Backspace);
        QCOMPARE(h.edit()->text(), QString());
        QTest::keyClick(h.edit(), Qt::Key_Backspace); // empty box: nothing happens
        QCOMPARE(h.edit()->text(), QString());
        QApplication::clipboard()->setText(QStringLiteral("Milano"));
        QTest::keyClick(h.edit(), Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(h.edit()->text(), QString());
    }

    // Backspace over a selection removes just the selection, as in any text
    // box; what is left is not completed again and nothing stays chosen.
    void backspaceOverSelection_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("start"); // -1: the completion stays selected
        QTest::addColumn<int>("length");
        QTest::addColumn<QString>("left");
        QTest::addColumn<int>("rows");
        QTest::newRow("the completion") << "ro" << -1 << 0 << "Ro" << 2;
        QTest::newRow("the whole text") << "ro" << 0 << 12 << "" << 0;
        QTest::newRow("a part typed") << "rov" << 0 << 2 << "vigo Acque" << 0;
        QTest::newRow("the last letter only") << "ca" << 9 << 1 << "CaffèXNer" << 1;
    }
    void backspaceOverSelection() {
        QFETCH(QString, typed);
        QFETCH(int, start);
        QFETCH(int, length);
        QFETCH(QString, left);
        QFETCH(int, rows);
        vlt::dialogs::Script script;
        Host h(m_conn);
        h.edit()->setFocus();
        type(h.edit(), typed);
        QVERIFY(h.edit()->hasSelectedText());
        const int caret = start < 0 ? h.edit()->selectionStart() : start;
        if (start >= 0)
            h.edit()->setSelection(start, length);
        QTest::keyClick(h.edit(), Qt::Key_Backspace);
        QCOMPARE(h.edit()->text(), left);
        QVERIFY(!h.edit()->hasSelectedText());
        QCOMPARE(h.edit()->cursorPosition(), caret);
        QCOMPARE(h.window.findChild<QTreeWidget *>()->topLevelItemCount(), rows);
        QCOMPARE(h.box->ElencoAperto(), rows > 0);
        QCOMPARE(h.box->ChiaveSelezionata(), QString());
        QCOMPARE(script.shown().size(), 0); // a deletion asks nothing
    }

    // Down arrow enters the list; Enter chooses the highlighted row and the
    // focus moves on past the box.
    void chooseFromTheList() {
        vlt::dialogs::Script script;
        Host h(m_conn);
        QSignalSpy selected(h.box, &Miravex8_ML::SelectedElement);
        h.box->setAccessibleName(QStringLiteral("Contatto"));
        h.edit()->setFocus();
        type(h.edit(), "ro");
        QTreeWidget *list = h.window.findChild<QTreeWidget *>();
        QTest::keyClick(h.edit(), Qt::Key_Down);
        QVERIFY(list->hasFocus());
        // A screen reader hears whose suggestions the list holds.
        QCOMPARE(list->accessibleName(), QStringLiteral("Contatto - Suggerimenti"));
        QCOMPARE(list->currentItem()->text(0), QStringLiteral("Roma Servizi"));
        QTest::keyClick(list, Qt::Key_Down);
        QCOMPARE(list->currentItem()->text(0), QStringLiteral("Rovigo Acque"));
        QTest::keyClick(list, Qt::Key_Return);
        QCOMPARE(selected.size(), 1);
        QCOMPARE(selected.first().first().toString(), QStringLiteral("C001"));
        QCOMPARE(h.edit()->text(), QStringLiteral("Rovigo Acque"));
        QVERIFY(h.after->hasFocus());
        QVERIFY(!h.box->ElencoAperto());
        QTRY_COMPARE(selected.size(), 2);
        QCOMPARE(script.shown().size(), 0);
    }

    // Hostile text typed into the box finds only its own row.
    void hostileTextTyped() {
        vlt::dialogs::Script script;
        Host h(m_conn);
        h.edit()->setFocus();
        type(h.edit(), "100%");
        QCOMPARE(h.edit()->text(), QStringLiteral("100% Bio"));
        QCOMPARE(h.window.findChild<QTreeWidget *>()->topLevelItemCount(), 1);
        QCOMPARE(script.shown().size(), 0);
    }

    // Two letters that match nothing: the question; Cancel keeps the first
    // letter, OK offers a new element with what was typed.
    void noMatchWhileTyping() {
        vlt::dialogs::Script script;
        Host h(m_conn);
        QSignalSpy created(h.box, &Miravex8_ML::NewElement);
        h.edit()->setFocus();
        script.answer(vlt::dialogs::Cancel);
        type(h.edit(), "zz");
        QCOMPARE(script.shown().size(), 1);
        QCOMPARE(script.shown().first().title, QStringLiteral("Nessun elemento"));
        QCOMPARE(script.shown().first().icon, int(vlt::dialogs::Question));
        QCOMPARE(h.edit()->text(), QStringLiteral("z"));
        QCOMPARE(created.size(), 0);
        script.answer(vlt::dialogs::OK);
        type(h.edit(), "q");
        QCOMPARE(created.size(), 1);
        QCOMPARE(created.first().first().toString(), QStringLiteral("zq"));
        QCOMPARE(h.box->ChiaveSelezionata(), QString());
    }

    // What the new element's handler puts into the box (the created element's
    // name) stays there: the typed text does not overwrite it.
    void newElementKeepsTheHandlersText() {
        vlt::dialogs::Script script;
        Host h(m_conn);
        connect(h.box, &Miravex8_ML::NewElement, h.box,
                [&h](const QString &) { h.box->InsertInTextbox(QStringLiteral("Verdi Srl")); });
        h.edit()->setFocus();
        script.answer(vlt::dialogs::OK);
        type(h.edit(), "zq");
        QCOMPARE(script.shown().size(), 1);
        QCOMPARE(h.edit()->text(), QStringLiteral("Verdi Srl"));
        // Nor is the element it made "not found" when the box is left.
        h.after->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(h.after->hasFocus());
        QTest::qWait(20);
        QCOMPARE(script.shown().size(), 1);
        QCOMPARE(h.edit()->text(), QStringLiteral("Verdi Srl"));
    }

    // Leaving the box: empty, no question and DeselectElement twice; a text
    // that matches no row keeps the focus after the question, asked once:
    // leaving again with that text lets the user go.
    void leavingTheBox() {
        vlt::dialogs::Script script;
        Host h(m_conn);
        QSignalSpy deselected(h.box, &Miravex8_ML::DeselectElement);
        QSignalSpy created(h.box, &Miravex8_ML::NewElement);
        h.edit()->setFocus();
        h.after->setFocus(Qt::TabFocusReason);
        QTRY_COMPARE(deselected.size(), 2);
        QCOMPARE(script.shown().size(), 0);

        h.edit()->setFocus();
        h.box->InsertInTextbox(QStringLiteral("Nessuno"));
        script.answer(vlt::dialogs::OK);
        h.after->setFocus(Qt::TabFocusReason);
        QTRY_COMPARE(created.size(), 1);
        QCOMPARE(created.first().first().toString(), QStringLiteral("Nessuno"));
        QTRY_VERIFY(h.edit()->hasFocus());

        h.after->setFocus(Qt::TabFocusReason);
        QTest::qWait(20);
        QVERIFY(h.after->hasFocus());
        QCOMPARE(script.shown().size(), 1);

        h.edit()->setFocus();
        h.box->InsertInTextbox(QStringLiteral("Nessuna"));
        script.answer(vlt::dialogs::Cancel);
        h.after->setFocus(Qt::TabFocusReason);
        QTRY_COMPARE(script.shown().size(), 2);
        QTRY_VERIFY(h.edit()->hasFocus());
        QCOMPARE(h.edit()->cursorPosition(), h.edit()->text().size());
        h.before->setFocus(Qt::BacktabFocusReason);
        QTest::qWait(20);
        QVERIFY(h.before->hasFocus());
        QCOMPARE(script.shown().size(), 2);
        QCOMPARE(h.edit()->text(), QStringLiteral("Nessuna"));

        // Coming back to it asks nothing either; the text put there by the
        // host as InitText empties without asking.
        h.edit()->setFocus(Qt::TabFocusReason);
        QTest::qWait(20);
        QCOMPARE(script.shown().size(), 2);
        QCOMPARE(h.edit()->text(), QStringLiteral("Nessuna"));
        h.box->setInitText(QStringLiteral("Nessuna"));
        h.after->setFocus(Qt::TabFocusReason);
        QTRY_COMPARE(h.edit()->text(), QString());
        QCOMPARE(script.shown().size(), 2);
    }

    // A closed connection, or a session the server ended, is opened again
    // on the same backend and database; a broken statement shows the
    // control's error box and nothing reaches the host.
    void connectionAndErrors() {
        vlt::dialogs::Script script;
        vlt::db::Connection conn;
        QVERIFY(ApriDatabaseDiProva(conn, IndirizzoDatabaseDiProva(m_conn)));
        const QString where = conn.fileName();
        const vlt::db::Dialect dialect = conn.dialect();
        for (const bool closed : {true, false}) {
            Host h(conn);
            if (closed)
                conn.close();
            else
                QVERIFY(PerdiSessioneDiProva(conn));
            h.edit()->setFocus();
            type(h.edit(), "mi");
            QCOMPARE(h.edit()->text(), QStringLiteral("Milano Carte"));
            QCOMPARE(script.shown().size(), 0);
            QCOMPARE(conn.dialect(), dialect);
            QCOMPARE(conn.fileName(), where);
        }
        {
            Host h(conn);
            h.box->Init_class("IDContatto, Contatto", "NoSuchTable", "Contatto");
            h.edit()->setFocus();
            type(h.edit(), "mi");
            QCOMPARE(script.shown().size(), 1);
            QCOMPARE(script.shown().first().title, QStringLiteral("Errore"));
            QVERIFY(script.shown().first().detail.startsWith(QStringLiteral("RiempiListViewConIniziali")));
            QCOMPARE(script.shown().first().text,
                     QStringLiteral("L'operazione non è riuscita: il motivo è nei dettagli."));
        }
    }

    // The list drops down twice as wide when the host asks for a wider one.
    void dropDownWidth() {
        vlt::dialogs::Script script;
        Host h(m_conn);
        h.box->setListviewWidht(h.box->width() + 100);
        h.edit()->setFocus();
        type(h.edit(), "ro");
        QTreeWidget *list = h.window.findChild<QTreeWidget *>();
        QCOMPARE(list->width(), 2 * h.box->width());
        QCOMPARE(h.edit()->width(), h.box->width());
    }

private:
    QTemporaryDir m_dir;
    QString m_dbPath;
    vlt::db::Connection m_conn;
};

QTEST_MAIN(TstMiravex)
#include "tst_miravex.moc"
