// Every failure told through the one wording routine: its kind decides the
// title and icon, so one refusal reads alike from every window; the main
// text is the program's words, a routine's or a driver's report only in the
// details.

#include "core/startup/ErrorReport.h"
#include "core/text/Language.h"
#include "platform/dialogs/Dialogs.h"
#include "platform/dialogs/FailureBox.h"

#include <QtTest>
#include <functional>

namespace dlg = vlt::dialogs;

// Each row of kinds_data() carries a closure that raises one failure, with the title, icon, text
// and detail its box must have. kinds() runs the closure under a dlg::Script and compares the box
// recorded there.
class TstFailureWords : public QObject {
    Q_OBJECT
private slots:
    // The expected texts come from the source tree's share folder. Qt Test runs this before the
    // data functions, which matters because kinds_data() already looks texts up while it builds
    // its rows.
    void initTestCase() { ImpostaCartellaProgramma(QStringLiteral(VELTRONA_SOURCE_DIR "/share")); }

    void kinds_data() {
        QTest::addColumn<std::function<void()>>("tell");
        QTest::addColumn<QString>("title");
        QTest::addColumn<int>("icon");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("detail");
        // Captured by value in the closures below, as is caption: they run after kinds_data() has
        // returned, when a reference to its locals would dangle.
        const auto L = [](const char *k) { return LeggiStringaLingua(QLatin1String(k)); };
        const QString cambiato = L("CZ10"), occupato = L("CZ11"), database = L("DE07");
        const QString caption =
            L("AG43") + QLatin1Char('\n') + L("CZ04").replace(QLatin1String("[F]"), "Settore");
        QTest::newRow("record deleted meanwhile")
            << std::function<void()>([] { MostraAvviso(QStringLiteral("TS04")); }) << cambiato
            << int(dlg::Exclamation) << L("TS04") << QString();
        // The key still settles the kind, while the second argument replaces the key's own text:
        // the box must show caption whole, with Settore already in place of [F].
        QTest::newRow("chosen item deleted meanwhile")
            << std::function<void()>([caption] { MostraAvviso(QStringLiteral("CZ04"), caption); }) << cambiato
            << int(dlg::Exclamation) << caption << QString();
        // The text is put together here and has no key of its own to tell the kind by, so the kind
        // is passed outright.
        QTest::newRow("field changed by another")
            << std::function<void()>([L] { MostraAvviso(dlg::Failure::Changed, L("CZ01") + "\nOggetto"); })
            << cambiato << int(dlg::Exclamation) << L("CZ01") + "\nOggetto" << QString();
        QTest::newRow("save held past the bound")
            << std::function<void()>([] { MostraAvviso("DB07"); }) << occupato << int(dlg::Exclamation)
            << L("DB07") << QString();
        QTest::newRow("delete held past the bound")
            << std::function<void()>([] { MostraAvviso("CZ07"); }) << occupato << int(dlg::Exclamation)
            << L("CZ07") << QString();
        QTest::newRow("edit held past the bound")
            << std::function<void()>([] { MostraAvviso("CZ08"); }) << occupato << int(dlg::Exclamation)
            << L("CZ08") << QString();
        // A routine that met the bound hands its words on as the report.
        QTest::newRow("bound's words handed on")
            << std::function<void()>([L] { MostraErrore("Salva ", 0, L("DB07")); }) << occupato
            << int(dlg::Exclamation) << L("DB07") << QString();
        // The detail is the operation's name with its trailing blank, a carriage return, the error
        // number, two blanks and the driver's words. Error 5 counts as busy and gets the
        // exclamation icon, where 13 and 1 in the next rows count as the database's and get the
        // critical one.
        QTest::newRow("lock met by a statement")
            << std::function<void()>([] { MostraErrore("Elimina ", 5, "database is locked"); }) << occupato
            << int(dlg::Exclamation) << L("DE04") << "Elimina \rErr = 5  database is locked";
        QTest::newRow("disk full") << std::function<void()>([] {
            MostraErrore("Salva ", 13, "database or disk is full");
        }) << database << int(dlg::Critical)
                                   << L("DE01") << "Salva \rErr = 13  database or disk is full";
        QTest::newRow("server gone") << std::function<void()>([] {
            MostraErrore("Apri ", 1, "no server answers at 127.0.0.1:1");
        }) << database << int(dlg::Critical)
                                     << L("DE05") << "Apri \rErr = 1  no server answers at 127.0.0.1:1";
        // Not the database's: the operation failed, why in the details.
        QTest::newRow("routine failed")
            << std::function<void()>([] { MostraErrore("ListFiles ", 53, "Path not found"); }) << L("0024")
            << int(dlg::Critical) << L("AG44") << "ListFiles \rErr = 53  Path not found";
        QTest::newRow("input refused") << std::function<void()>([] { MostraAvviso("DE06"); }) << L("0014")
                                       << int(dlg::Exclamation) << L("DE06") << QString();
    }
    void kinds() {
        QFETCH(std::function<void()>, tell);
        QFETCH(QString, title);
        QFETCH(int, icon);
        QFETCH(QString, text);
        QFETCH(QString, detail);
        dlg::Script s;
        tell();
        // A second box would be as wrong as none. QCOMPARE leaves the function when it fails, so
        // at(0) below is not reached with an empty list.
        QCOMPARE(s.shown().size(), 1);
        const dlg::ShownBox &b = s.shown().at(0);
        QCOMPARE(b.title, title);
        QCOMPARE(b.icon, icon);
        QCOMPARE(b.text, text);
        QCOMPARE(b.detail, detail);
    }

    // Every kind has a title of its own, so the kind is read from the title.
    void oneTitlePerKind() {
        QStringList titles;
        // The list is kept by hand: a kind added to dlg::Failure is checked only once it is added
        // here too.
        for (dlg::Failure k : {dlg::Failure::Refused, dlg::Failure::Changed, dlg::Failure::Busy,
                               dlg::Failure::Database, dlg::Failure::Routine})
            titles << LeggiStringaLingua(dlg::failureTitleKey(k));
        // The set drops equal texts, so two kinds sharing a title would give 4 against 5. Texts
        // are compared and not keys, since two keys may hold the same words.
        QCOMPARE(QSet<QString>(titles.begin(), titles.end()).size(), titles.size());
    }
};

QTEST_MAIN(TstFailureWords)
#include "tst_failure_words.moc"
