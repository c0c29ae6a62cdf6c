/*
 * Checks small text and widget helpers against fixed expected results, most of them through tables
 * of rows. Qt Test calls a slot ending in _data first, then runs the slot of the same name once
 * for each row, which fetches its columns by name. The locale tests change the process-wide
 * default locale, the one state the tests share, and cleanup puts it back after every run. The
 * widget tests build their own boxes, lists and windows on the stack, so nothing passes from one
 * to the next.
 */
#include "TestWorld.h"
#include "app/common/ControlRoutines.h"
#include "core/text/TextRoutines.h"
#include "platform/dialogs/Dialogs.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <QtTest>

class TstTextRoutines : public QObject {
    Q_OBJECT
private slots:
    // Called after every test function and every data row, failed ones included, so a locale set
    // for one row can't change what the next one formats.
    void cleanup() { QLocale::setDefault(QLocale::system()); }
    void initials_data();
    void initials();
    void initialsWhileTyping();
    void taxCode_data();
    void taxCode();
    void checkLetter();
    void currencyMask_data();
    void currencyMask();
    void localeTexts();
    void listIcons();
    void enableContainer();
};

// Together the rows say where a word starts: at the beginning, after a blank, an apostrophe or a
// full stop, but not after a hyphen or a comma. Letters that start no word come out in lower case,
// so VERDE gives Verde.
void TstTextRoutines::initials_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    QTest::newRow("apostrophe starts a word") << "via dell'olmo VERDE"
                                              << "Via Dell'Olmo Verde";
    QTest::newRow("full stops") << "o.n.u."
                                << "O.N.U.";
    QTest::newRow("two blanks kept") << "piazza  grande"
                                     << "Piazza  Grande";
    QTest::newRow("hyphen starts none") << "san-marco"
                                        << "San-marco";
    QTest::newRow("comma starts none") << "roma,centro"
                                       << "Roma,centro";
    QTest::newRow("accented letters") << "ÈLLA d'àrco"
                                      << "Èlla D'Àrco";
    // Fourteen characters in, fourteen out: ß stays one character, so a caret position taken
    // before the rewrite still points to the same place after it.
    QTest::newRow("length kept") << "STRASSE straße"
                                 << "Strasse Straße";
    QTest::newRow("digits and blanks first") << " 3 vie"
                                             << " 3 Vie";
    QTest::newRow("empty") << ""
                           << "";
}

void TstTextRoutines::initials() {
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QCOMPARE(InizialiMaiuscole(text), expected);
}

void TstTextRoutines::initialsWhileTyping() {
    QLineEdit box;
    // textEdited comes from the user's editing and not from setText, which is why the test further
    // down can put lower-case text in the box and call the helper itself.
    connect(&box, &QLineEdit::textEdited, &box, [&box] { ApplicaInizialiMaiuscole(&box); });
    QTest::keyClicks(&box, "via roma");
    QCOMPARE(box.text(), QString("Via Roma"));
    QCOMPARE(box.cursorPosition(), 8);
    // Typing in the middle leaves the caret where the typing left it.
    box.setCursorPosition(4);
    // The rewrite runs after each key. From "Via Roma" the first x gives "Via Xroma", the second
    // "Via Xxroma", and the blank makes roma a word again: "Via Xx Roma". The caret goes from 4 to
    // 7, one step for each key.
    QTest::keyClicks(&box, "xx ");
    QCOMPARE(box.text(), QString("Via Xx Roma"));
    QCOMPARE(box.cursorPosition(), 7);
    // A rewrite with a selection keeps the caret at the selection's start.
    box.setText("piazza grande");
    // Selecting 3 characters from 7 puts the caret at 10, so the 7 expected below can't be just
    // the old caret position left as it was.
    box.setSelection(7, 3);
    ApplicaInizialiMaiuscole(&box);
    QCOMPARE(box.text(), QString("Piazza Grande"));
    QCOMPARE(box.cursorPosition(), 7);
    // A null box must be accepted and do nothing; the test passes by getting past the call.
    ApplicaInizialiMaiuscole(nullptr);
}

// Result 0 means accepted and 1 refused. Two forms are accepted: sixteen characters ending in the
// right check letter, or eleven digits.
void TstTextRoutines::taxCode_data() {
    QTest::addColumn<QString>("code");
    QTest::addColumn<int>("result");
    QTest::newRow("valid") << "RSSMRA85T10A562S" << 0;
    // A woman's day of birth is written with 40 added, so 41 is the first of the month.
    QTest::newRow("valid, woman") << "BNCLRA70A41H501B" << 0;
    QTest::newRow("valid in lower case") << "rssmra85t10a562s" << 0;
    // Letters replacing digits, from the last digit back to the first.
    QTest::newRow("omocodic 1") << "RSSMRA85T10A56NH" << 0;
    // The L at place 11 replaces the 0. The check letter is worked out on the characters as
    // written, so it changes from S to V; the same code with the old S is refused further down.
    QTest::newRow("omocodic at 11") << "RSSMRA85T1LA562V" << 0;
    QTest::newRow("omocodic 5") << "RSSMRA85TMLARSNC" << 0;
    // 85, 10 and 562 become UR, ML and RSN, and the check letter becomes L.
    QTest::newRow("omocodic, all seven") << "RSSMRAURTMLARSNL" << 0;
    QTest::newRow("omocodic, lower case") << "rssmraurtmlarsnl" << 0;
    QTest::newRow("wrong check letter") << "RSSMRA85T10A562T" << 1;
    QTest::newRow("omocodic, wrong check letter") << "RSSMRA85T1LA562S" << 1;
    QTest::newRow("omocodic, wrong check letter 2") << "RSSMRAURTMLARSNA" << 1;
    QTest::newRow("VAT number") << "12345678901" << 0;
    // Eleven characters are not enough: a letter, a point or a sign among them gives 1, even where
    // the text would read as a number.
    QTest::newRow("ten digits and a letter") << "1234567890A" << 1;
    QTest::newRow("number with a point") << "12345.67890" << 1;
    QTest::newRow("number with a sign") << "+1234567890" << 1;
    QTest::newRow("15 characters") << "RSSMRA85T10A562" << 1;
    QTest::newRow("17 characters") << "RSSMRA85T10A562SS" << 1;
    QTest::newRow("empty") << "" << 1;
    QTest::newRow("digit among the first six") << "RSSMR185T10A562S" << 1;
    QTest::newRow("letter that stands for no digit") << "RSSMRAA5T10A562S" << 1;
    QTest::newRow("month letter unknown") << "RSSMRA85F10A562S" << 1;
    // With 40 added the highest day is 71, so no day starts with 8. The next row writes the same 8
    // as U, which must be refused in the same way.
    QTest::newRow("day starting with 8") << "RSSMRA85T80A562S" << 1;
    QTest::newRow("day letter for 8") << "RSSMRA85TU0A562S" << 1;
    QTest::newRow("punctuation at 14") << "RSSMRA85T10A5-2S" << 1;
    QTest::newRow("blank inside") << "RSSMRA85T10A 62S" << 1;
    QTest::newRow("accented letter") << "RSSMRÀ85T10A562S" << 1;
    // Upper-casing ß would give two letters: the length must not change.
    QTest::newRow("sharp s") << "RSSMRA85T10A56ß" << 1;
}

void TstTextRoutines::taxCode() {
    QFETCH(QString, code);
    QFETCH(int, result);
    // The answer must come through the result alone: a message shown during the check would appear
    // in the script's list and fail the row.
    vlt::dialogs::Script script;
    QCOMPARE(ControllaCodiceFiscale(code), result);
    QVERIFY(script.shown().isEmpty());
}

// Digit takes the code without its last letter. It returns 0 and sets the letter, 2 for fourteen
// characters instead of fifteen, 1 for a character that can't be there. On failure the letter is
// emptied, so the one from the call before doesn't survive.
void TstTextRoutines::checkLetter() {
    QString check = "old";
    QCOMPARE(Digit("BNCLRA70A41H501", check), 0);
    QCOMPARE(check, QString("B"));
    QCOMPARE(Digit("RSSMRAURTMLARSN", check), 0);
    QCOMPARE(check, QString("L"));
    QCOMPARE(Digit("RSSMRA85T10A56", check), 2);
    QCOMPARE(check, QString());
    QCOMPARE(Digit("RSSMRA85T10A5-2", check), 1);
    QCOMPARE(check, QString());
}

// The mask is the symbol in quotes, a blank and a zero with the currency's number of decimals; the
// amount instead follows the locale's own layout, symbol before or after, negative dollars in
// brackets.
void TstTextRoutines::currencyMask_data() {
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<QString>("mask");
    QTest::addColumn<double>("amount");
    QTest::addColumn<QString>("formatted");
    QTest::newRow("Italy") << QLocale(QLocale::Italian, QLocale::Italy) << "\"€\" 0.00" << 1234.5
                           << QString::fromUtf8("1.234,50\u00a0€");
    QTest::newRow("United States") << QLocale(QLocale::English, QLocale::UnitedStates) << "\"$\" 0.00"
                                   << -1234.5 << "($1,234.50)";
    QTest::newRow("Switzerland") << QLocale(QLocale::German, QLocale::Switzerland) << "\"CHF\" 0.00" << 0.5
                                 << QString::fromUtf8("0.50\u00a0CHF");
    QTest::newRow("Japan, no decimals")
        << QLocale(QLocale::Japanese, QLocale::Japan) << QString::fromUtf8("\"￥\" 0") << 1234.4
        << QString::fromUtf8("￥1,234");
    // The expected symbol and amount are taken from QLocale itself, as they depend on Qt's locale
    // data; what the row fixes by hand is the three decimals of the mask.
    QTest::newRow("Kuwait, three decimals")
        << QLocale(QLocale::Arabic, QLocale::Kuwait)
        << "\"" + QLocale(QLocale::Arabic, QLocale::Kuwait).currencySymbol() + "\" 0.000" << 1.0
        << QLocale(QLocale::Arabic, QLocale::Kuwait).toCurrencyString(1.0);
}

void TstTextRoutines::currencyMask() {
    QFETCH(QLocale, locale);
    QFETCH(QString, mask);
    QFETCH(double, amount);
    QFETCH(QString, formatted);
    // Neither function below takes a locale, so the default must be set before they are called.
    QLocale::setDefault(locale);
    QCOMPARE(FormattazioneValuta(), mask);
    QCOMPARE(FormattaValuta(amount), formatted);
}

void TstTextRoutines::localeTexts() {
    QLocale::setDefault(QLocale(QLocale::Italian, QLocale::Italy));
    QCOMPARE(VBGetLocaleInfo(20), QString("€"));
    QCOMPARE(VBGetLocaleInfo(21), QString("EUR"));
    QCOMPARE(VBGetLocaleInfo(25), QString("2"));
    QCOMPARE(VBGetLocaleInfo(14), QString(","));
    QCOMPARE(VBGetLocaleInfo(15), QString("."));
    // A number with no text behind it gives an empty string rather than an error.
    QCOMPARE(VBGetLocaleInfo(9999), QString());
    QCOMPARE(StrFromSz(QString::fromUtf16(u"   parola   \u0000 altro", 21)), QString("parola"));
    QCOMPARE(StrFromSz("  senza fine  "), QString("senza fine"));
    QCOMPARE(StrFromSz(QString()), QString());
}

// The number in column 2, counted from zero, picks the image, counted from one: "2" gives
// images[1] and " 1 ", trimmed, images[0]. Empty, non-numeric, 0 and 9 pick none, and the row
// keeps images[2]. Icons have no comparison of their own, so their cache keys are compared.
void TstTextRoutines::listIcons() {
    QList<QIcon> images;
    for (Qt::GlobalColor c : {Qt::red, Qt::green, Qt::blue}) {
        QPixmap p(8, 8);
        p.fill(c);
        images << QIcon(p);
    }
    QTreeWidget list;
    list.setColumnCount(3);
    const QStringList column2 = {"2", "", "abc", "9", "0", " 1 "};
    for (const QString &v : column2) {
        auto *item = new QTreeWidgetItem(&list, {"row", "x", v});
        item->setIcon(0, images.at(2)); // the icon each row had
    }
    ImpostaIconeListView(&list, images, 2);
    const QList<qint64> expected = {images[1].cacheKey(), images[2].cacheKey(), images[2].cacheKey(),
                                    images[2].cacheKey(), images[2].cacheKey(), images[0].cacheKey()};
    for (int i = 0; i < list.topLevelItemCount(); ++i)
        QCOMPARE(list.topLevelItem(i)->icon(0).cacheKey(), expected.at(i));
    // A column that does not exist leaves every icon alone.
    ImpostaIconeListView(&list, images, 7);
    QCOMPARE(list.topLevelItem(0)->icon(0).cacheKey(), images[1].cacheKey());
}

void TstTextRoutines::enableContainer() {
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *edit = new QLineEdit;
    auto *frame = new QGroupBox("frame");
    auto *inner = new QVBoxLayout(frame);
    auto *button = new QPushButton("ok");
    auto *check = new QCheckBox("off before");
    // Switched off beforehand to show that enabling the container doesn't bring back earlier
    // states: it ends up enabled like the rest.
    check->setEnabled(false);
    inner->addWidget(button);
    inner->addWidget(check);
    layout->addWidget(edit);
    layout->addWidget(frame);
    layout->addWidget(new QLabel("label"));
    // A child of the window that is no widget: the helper has to pass over it and leave it
    // running. The interval of 100 seconds keeps it from firing during the test.
    QTimer timer(&window);
    timer.start(100000);

    // A child of a disabled parent reports itself disabled anyway. WA_ForceDisabled is set only on
    // a widget disabled by its own call, so it proves that the helper reached each control, those
    // inside the frame too.
    AbilitaControlliContenitore(&window, false);
    for (QWidget *w :
         {static_cast<QWidget *>(&window), static_cast<QWidget *>(edit), static_cast<QWidget *>(frame),
          static_cast<QWidget *>(button), static_cast<QWidget *>(check)})
        QVERIFY(w->testAttribute(Qt::WA_ForceDisabled));
    QVERIFY(timer.isActive());

    // Enabling sets every control, the one that was off before included.
    AbilitaControlliContenitore(&window, true);
    for (QWidget *w :
         {static_cast<QWidget *>(&window), static_cast<QWidget *>(edit), static_cast<QWidget *>(frame),
          static_cast<QWidget *>(button), static_cast<QWidget *>(check)})
        QVERIFY(w->isEnabled());
    // A frame on its own.
    AbilitaControlliContenitore(frame, false);
    // The box beside the frame must stay as it was: only the container and what it holds are
    // touched.
    QVERIFY(edit->isEnabled());
    QVERIFY(!button->isEnabled());
    QVERIFY(button->testAttribute(Qt::WA_ForceDisabled));
    AbilitaControlliContenitore(nullptr, true);
}

QTEST_MAIN(TstTextRoutines)
#include "tst_textroutines.moc"
