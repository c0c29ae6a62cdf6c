// The calendar of the date boxes as a clerk with a screen reader meets it:
// each day heard as its full date, moved by the arrows and the page keys,
// picked by Enter or a click, left by Escape; its window found in the
// accessibility tree under the name of the box it fills.

#include "AccessibleNames.h"
#include "TestHome.h"
#include "app/common/CalendarioMese.h"
#include "app/common/DatePopup.h"
#include "core/text/DateText.h"
#include "core/text/Language.h"

#include <QAccessible>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QTableView>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

namespace {

// A captioned date box with its picker, in a shown window.
struct Modulo {
    QWidget finestra;
    QLineEdit *casella = new QLineEdit(&finestra);
    QToolButton *bottone = nullptr;
    DatePopup *popup = nullptr;
    int cambi = 0;
    Modulo() {
        auto *etichetta = new QLabel(QStringLiteral("Data documento"), &finestra);
        etichetta->setBuddy(casella);
        bottone = DatePopup::forBox(casella, QStringLiteral("DataDocumento"), [this] { ++cambi; });
        popup = finestra.findChild<DatePopup *>(QStringLiteral("dtpDataDocumento"));
        auto *l = new QHBoxLayout(&finestra);
        l->addWidget(etichetta);
        l->addWidget(casella);
        l->addWidget(bottone);
        finestra.show();
        finestra.activateWindow();
    }
};

QAccessibleInterface *figlioDellApplicazione(QObject *o) {
    QAccessibleInterface *app = QAccessible::queryAccessibleInterface(qApp);
    for (int i = 0; app && i < app->childCount(); ++i)
        if (app->child(i) && app->child(i)->object() == o)
            return app->child(i);
    return nullptr;
}

// The names of what tells assistive tools it holds the focus, under i.
void conFuoco(QAccessibleInterface *i, QStringList *nomi) {
    if (!i)
        return;
    if (i->state().focused)
        *nomi << i->text(QAccessible::Name);
    for (int k = 0; k < i->childCount(); ++k)
        conFuoco(i->child(k), nomi);
}

} // namespace

class TstDatePopup : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();
    void giorniComeDate_data();
    void giorniComeDate();
    void tastiMuovonoIlGiorno_data();
    void tastiMuovonoIlGiorno();
    void sceltaNellaCasella_data();
    void sceltaNellaCasella();

private:
    QTemporaryDir m_mondo;
    TestHome m_casa{m_mondo.path()};
};

void TstDatePopup::initTestCase() {
    QLocale::setDefault(QLocale(QLocale::Italian, QLocale::Italy));
}

void TstDatePopup::cleanup() {
    QLocale::setDefault(QLocale(QLocale::Italian, QLocale::Italy));
}

// Every cell, those of the next and previous month too, says its date; the
// eye sees its number.
void TstDatePopup::giorniComeDate_data() {
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<QStringList>("nomi"); // first cell, the 15th, last cell
    QTest::newRow("italian") << QLocale(QLocale::Italian, QLocale::Italy)
                             << QStringList{"lunedì 30 novembre 2026", "martedì 15 dicembre 2026",
                                            "domenica 10 gennaio 2027"};
    QTest::newRow("english") << QLocale(QLocale::English, QLocale::UnitedKingdom)
                             << QStringList{"Monday, 30 November 2026", "Tuesday, 15 December 2026",
                                            "Sunday, 10 January 2027"};
}

void TstDatePopup::giorniComeDate() {
    QFETCH(QLocale, locale);
    QFETCH(QStringList, nomi);
    QLocale::setDefault(locale);
    CalendarioMese c;
    c.setData(QDate(2026, 12, 15));
    c.show();
    QAccessibleInterface *griglia = QAccessible::queryAccessibleInterface(c.griglia());
    QVERIFY(griglia && griglia->tableInterface());
    const QPoint celle[] = {{0, 0}, {2, 1}, {5, 6}};
    for (int i = 0; i < 3; ++i) {
        QAccessibleInterface *cella = griglia->tableInterface()->cellAt(celle[i].x(), celle[i].y());
        QVERIFY(cella);
        QCOMPARE(cella->text(QAccessible::Name), nomi[i]);
    }
    QCOMPARE(c.griglia()->currentIndex().data().toString(), QStringLiteral("15"));
}

// The keys move the day across the month's edges, the month shown follows,
// and the day in focus is heard as a date.
void TstDatePopup::tastiMuovonoIlGiorno_data() {
    QTest::addColumn<QDate>("inizio");
    QTest::addColumn<int>("tasto");
    QTest::addColumn<QDate>("atteso");
    QTest::addColumn<QString>("sentito");
    QTest::newRow("right into the next year")
        << QDate(2026, 12, 31) << int(Qt::Key_Right) << QDate(2027, 1, 1) << "venerdì 1 gennaio 2027";
    QTest::newRow("left off the first cell")
        << QDate(2026, 6, 1) << int(Qt::Key_Left) << QDate(2026, 5, 31) << "domenica 31 maggio 2026";
    QTest::newRow("down off the last row")
        << QDate(2026, 3, 30) << int(Qt::Key_Down) << QDate(2026, 4, 6) << "lunedì 6 aprile 2026";
    QTest::newRow("up off the first row")
        << QDate(2026, 3, 1) << int(Qt::Key_Up) << QDate(2026, 2, 22) << "domenica 22 febbraio 2026";
    QTest::newRow("page down to a shorter month")
        << QDate(2026, 1, 31) << int(Qt::Key_PageDown) << QDate(2026, 2, 28) << "sabato 28 febbraio 2026";
    QTest::newRow("page up") << QDate(2026, 3, 15) << int(Qt::Key_PageUp) << QDate(2026, 2, 15)
                             << "domenica 15 febbraio 2026";
}

void TstDatePopup::tastiMuovonoIlGiorno() {
    QFETCH(QDate, inizio);
    QFETCH(int, tasto);
    QFETCH(QDate, atteso);
    QFETCH(QString, sentito);
    CalendarioMese c;
    c.setData(inizio);
    c.show();
    c.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&c));
    c.griglia()->setFocus();
    QSignalSpy scelte(&c, &CalendarioMese::scelto);
    QTest::keyClick(c.griglia(), Qt::Key(tasto));
    QCOMPARE(c.data(), atteso);
    // What a screen reader asks for when the focus moves.
    QAccessibleInterface *fuoco = QAccessible::queryAccessibleInterface(c.griglia())->focusChild();
    QVERIFY(fuoco);
    QCOMPARE(fuoco->text(QAccessible::Name), sentito);
    QCOMPARE(c.findChild<QLabel *>(QStringLiteral("lblMese"))->text(),
             QLocale().standaloneMonthName(atteso.month()) + QLatin1Char(' ') +
                 QString::number(atteso.year()));
    QCOMPARE(scelte.count(), 0);
    QTest::keyClick(c.griglia(), Qt::Key_Return);
    QCOMPARE(scelte.count(), 1);
    QCOMPARE(scelte.at(0).at(0).toDate(), atteso);
}

// The ">" opens the calendar at the box's date as a window named after the
// box; what is picked goes into the box only while it can be edited.
void TstDatePopup::sceltaNellaCasella_data() {
    QTest::addColumn<bool>("modificabile");
    QTest::addColumn<QString>("come"); // "enter", "click", "escape"
    QTest::addColumn<QString>("dopo");
    QTest::newRow("enter picks the next day") << true << "enter"
                                              << "16/12/2026";
    QTest::newRow("click picks the cell") << true << "click"
                                          << "01/12/2026";
    QTest::newRow("escape leaves the box") << true << "escape"
                                           << "15/12/2026";
    QTest::newRow("read-only box kept") << false << "enter"
                                        << "15/12/2026";
}

void TstDatePopup::sceltaNellaCasella() {
    QFETCH(bool, modificabile);
    QFETCH(QString, come);
    QFETCH(QString, dopo);
    Modulo m;
    QVERIFY(m.popup);
    m.casella->setText(QStringLiteral("15/12/2026"));
    m.casella->setReadOnly(!modificabile);
    m.bottone->setFocus();
    QTest::keyClick(m.bottone, Qt::Key_Space);
    QVERIFY(QTest::qWaitForWindowActive(m.popup));
    QCOMPARE(m.popup->calendar()->data(), QDate(2026, 12, 15));
    QCOMPARE(m.popup->windowTitle(), QStringLiteral("Data documento - ") + LeggiStringaLingua("AC01"));
    QAccessibleInterface *finestra = figlioDellApplicazione(m.popup);
    QVERIFY2(finestra, "the calendar is outside the accessibility tree");
    QCOMPARE(finestra->text(QAccessible::Name), m.popup->windowTitle());
    QCOMPARE(accessible_names::problems(m.popup), QStringList());
    // The day grid and its day hold the focus, nothing unnamed around them.
    QStringList fuoco;
    conFuoco(finestra, &fuoco);
    QCOMPARE(fuoco,
             (QStringList{QStringLiteral("dicembre 2026"), QStringLiteral("martedì 15 dicembre 2026")}));

    QTableView *griglia = m.popup->calendar()->griglia();
    if (come == QLatin1String("enter")) {
        QTest::keyClick(griglia, Qt::Key_Right);
        QTest::keyClick(griglia, Qt::Key_Return);
    } else if (come == QLatin1String("click")) {
        const QModelIndex primo = griglia->model()->index(0, 1); // Tuesday the 1st
        QTest::mouseClick(griglia->viewport(), Qt::LeftButton, {}, griglia->visualRect(primo).center());
    } else {
        QTest::keyClick(griglia, Qt::Key_Escape);
    }
    QVERIFY(!m.popup->isVisible());
    QCOMPARE(m.casella->text(), dopo);
    QCOMPARE(m.cambi, modificabile && come != QLatin1String("escape") ? 1 : 0);
}

QTEST_MAIN(TstDatePopup)
#include "tst_date_popup.moc"
