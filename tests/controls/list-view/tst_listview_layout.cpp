// Page mode and column widths kept per user across a restart, the tools
// panel, row events and taking rows out of the display.

#include "ListViewWorld.h"

#include "platform/settings/Settings.h"

#include <QFrame>

using namespace vlt;

class TstListViewLayout : public QObject {
    Q_OBJECT
private slots:
    void layoutRestoredAfterRestart();
    void widthsNotKeptWhenAsked();
    void emptyRoomGoesToTextColumns();
    void panelOpensAboveTheList();
    void rowEventsAndDelete();
    void hiddenColumnsNeverReached();
};

void TstListViewLayout::layoutRestoredAfterRestart() {
    ListViewWorld w;
    dialogs::Script boxes;
    QVERIFY(w.fill(60));
    {
        auto c = w.list("sorvaneProtocolli", 400, true);
        c->PopulateList();
        QVERIFY(c->Paged());
        c->lstv->horizontalHeader()->resizeSection(0, 123);
        c->lstv->horizontalHeader()->resizeSection(2, 77);
        c->lblCaricatutti_Click(); // the user loads every row
        QVERIFY(!c->Paged());
    } // the program ends: the control writes its layout
    QCOMPARE(settings::GetSetting("Prova", "sorvaneProtocolli", "Paged"), QString("False"));
    const int twips0 = settings::GetSetting("Prova", "sorvaneProtocolli", "1").toInt();
    QVERIFY(std::abs(twips0 - 123 * 15) <= 15);
    {
        // The host sets Paged again, as its design data says: the user's choice wins.
        auto c = w.list("sorvaneProtocolli", 400, true);
        c->PopulateList();
        QVERIFY(!c->Paged());
        QCOMPARE(c->righe()->rowCount(), 60);
        // The subject takes its part of any empty room; the amount keeps its width.
        QVERIFY(c->lstv->horizontalHeader()->sectionSize(0) >= 123);
        QCOMPARE(c->lstv->horizontalHeader()->sectionSize(2), 77);
        c->lblPaginaRisultati_Click();
        c->lstv->setFocus();
        QApplication::processEvents();
        c->lstv->clearFocus(); // leaving the list writes the layout at once
        QApplication::processEvents();
        QCOMPARE(settings::GetSetting("Prova", "sorvaneProtocolli", "Paged"), QString("True"));
    }
    // Another instance of the list keeps its own section; a list never prepared
    // writes under the library's own name.
    QVERIFY(settings::GetSetting("Prova", "sorvaneContatti", "Paged").isEmpty());
    {
        Sorvane8_ML c;
        c.setObjectName("sorvaneVuota");
    }
    QCOMPARE(settings::GetSetting("Sorvane8_ML", "sorvaneVuota", "Paged"), QString("False"));
    QCOMPARE(boxes.shown().size(), 0);
}

void TstListViewLayout::widthsNotKeptWhenAsked() {
    ListViewWorld w;
    dialogs::Script boxes;
    QVERIFY(w.fill(5));
    settings::SaveSetting("Prova", "sorvaneSenza", "1", "4500");
    settings::SaveSetting("Prova", "sorvaneSenza", "Paged", "True");
    {
        auto c = w.list("sorvaneSenza", 400, false);
        c->Init_class("Prova", true);
        c->PopulateList();
        QVERIFY(c->Paged()); // page mode is read all the same
        QVERIFY(c->lstv->horizontalHeader()->sectionSize(0) != 300);
        c->lstv->horizontalHeader()->resizeSection(0, 50);
        c->setPaged(false);
    }
    QCOMPARE(settings::GetSetting("Prova", "sorvaneSenza", "1"), QString("4500"));
    QCOMPARE(settings::GetSetting("Prova", "sorvaneSenza", "Paged"), QString("False"));
}

// A list wider than its columns shares the empty room among its text
// columns (a subject, a code), dates and amounts keeping their widths; the
// widths kept for the next start are the columns' own.
void TstListViewLayout::emptyRoomGoesToTextColumns() {
    ListViewWorld w;
    dialogs::Script boxes;
    QVERIFY(w.fill(5));
    QList<int> proprie;
    {
        auto c = w.list("sorvaneLarga", 400, true);
        c->PopulateList();
        QHeaderView *h = c->lstv->horizontalHeader();
        for (int i = 0; i < h->count(); ++i)
            proprie << h->sectionSize(i);
        QCOMPARE(proprie.size(), 4);
        c->resize(1400, 400);
        QApplication::processEvents();
        const int vista = c->lstv->viewport()->width();
        QVERIFY2(h->length() == vista, qPrintable(QStringLiteral("%1 of %2 px").arg(h->length()).arg(vista)));
        QVERIFY(h->sectionSize(0) > proprie.at(0)); // subject
        QCOMPARE(h->sectionSize(1), proprie.at(1)); // date
        QCOMPARE(h->sectionSize(2), proprie.at(2)); // amount
        QVERIFY(h->sectionSize(3) > proprie.at(3)); // code
        // In proportion to their own widths.
        const double a = double(h->sectionSize(0)) / proprie.at(0),
                     b = double(h->sectionSize(3)) / proprie.at(3);
        QVERIFY2(std::abs(a - b) < 0.05, qPrintable(QStringLiteral("%1 and %2").arg(a).arg(b)));
        c->resize(500, 400);
        QApplication::processEvents();
        for (int i = 0; i < h->count(); ++i)
            QCOMPARE(h->sectionSize(i), proprie.at(i));
        c->resize(1400, 400);
        QApplication::processEvents();
    }
    QVERIFY(std::abs(settings::GetSetting("Prova", "sorvaneLarga", "1").toInt() - proprie.at(0) * 15) <= 15);
    QCOMPARE(boxes.shown().size(), 0);
}

void TstListViewLayout::panelOpensAboveTheList() {
    ListViewWorld w;
    dialogs::Script boxes;
    QVERIFY(w.fill(5));
    auto c = w.list("sorvanePanel", 300, true);
    c->PopulateList();
    const int bottom = c->lstv->geometry().bottom();
    QCOMPARE(c->lstv->y(), 7); // 105 twips
    QVERIFY(!c->IntestazioneVisibile());
    c->setIntestazioneVisibile(true);
    QVERIFY(c->IntestazioneVisibile());
    QCOMPARE(c->lstv->y(), 35); // 525 twips
    QCOMPARE(c->lstv->geometry().bottom(), bottom);
    QVERIFY(c->pctEstendi->isHidden() && !c->pctNascondi->isHidden());
    c->resize(700, 320);
    QApplication::processEvents();
    // With the panel open the bar ends 105 twips above the bottom edge.
    QCOMPARE(c->fraPaginazione->geometry().bottom() + 1, 320 - 7);
    c->pctNascondi_Click();
    QCOMPARE(c->lstv->y(), 7);
    QVERIFY(!c->pctEstendi->isHidden());
    // A control too low for its parts is raised to the panel's height.
    QCOMPARE(c->minimumHeight(), 35);
}

void TstListViewLayout::rowEventsAndDelete() {
    ListViewWorld w;
    dialogs::Script boxes;
    QVERIFY(w.fill(5));
    auto c = w.list("sorvaneEvents", 400, false);
    c->PopulateList();
    QSignalSpy clicks(c.get(), &Sorvane8_ML::ClickListItem);
    QSignalSpy doubles(c.get(), &Sorvane8_ML::DoubleClickListItem);
    const QRect r1 = c->lstv->visualRect(c->righe()->index(1, 1));
    QTest::mouseClick(c->lstv->viewport(), Qt::LeftButton, {}, r1.center());
    QCOMPARE(clicks.count(), 1);
    QCOMPARE(clicks[0][0].value<QModelIndex>().data(sorvane::TagRole).toInt(), 2);
    QTest::mouseDClick(c->lstv->viewport(), Qt::LeftButton, {}, r1.center());
    QVERIFY(doubles.count() >= 1);
    QCOMPARE(doubles.last()[0].value<QModelIndex>().data(sorvane::TagRole).toInt(), 2);

    // Delete takes the selected rows out of the display only.
    c->lstv->selectionModel()->select(QItemSelection(c->righe()->index(1, 0), c->righe()->index(2, 0)),
                                      QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    QTest::keyClick(c->lstv, Qt::Key_Delete);
    QCOMPARE(ListViewWorld::column(*c, 0), QStringList({"Voce 1", "Voce 4", "Voce 5"}));
    QCOMPARE(c->righe()->data(c->righe()->index(1, 0), sorvane::TagRole).toInt(), 4);
    QCOMPARE(w.conn.scalar("SELECT COUNT(*) FROM Voci").toInt(), 5);
    c->lstv->selectAll();
    QTest::keyClick(c->lstv, Qt::Key_Delete);
    QCOMPARE(c->righe()->rowCount(), 0);
    // A click on an empty list raises nothing; the next fill brings the rows back.
    clicks.clear();
    QTest::mouseClick(c->lstv->viewport(), Qt::LeftButton, {}, QPoint(20, 20));
    QCOMPARE(clicks.count(), 0);
    c->PopulateList();
    QCOMPARE(c->righe()->rowCount(), 5);
    QCOMPARE(boxes.shown().size(), 0);
}

// A column the host gives no width (a key, an order) is hidden: the arrows
// go from the column before it to the one after, and no cell of it is current.
void TstListViewLayout::hiddenColumnsNeverReached() {
    ListViewWorld w;
    dialogs::Script boxes;
    QVERIFY(w.fill(3));
    auto c = w.list("sorvaneNascoste", 400, true);
    c->Columns(2)->Larghezza = 1; // the date: as narrow as a hidden column
    c->PopulateList();
    QHeaderView *h = c->lstv->horizontalHeader();
    QVERIFY(h->isSectionHidden(1));
    QVERIFY(!h->isSectionHidden(0) && !h->isSectionHidden(2));
    c->lstv->setFocus();
    c->lstv->setCurrentIndex(c->righe()->index(0, 0));
    QTest::keyClick(c->lstv, Qt::Key_Right);
    QCOMPARE(c->lstv->currentIndex().column(), 2);
    QTest::keyClick(c->lstv, Qt::Key_Left);
    QCOMPARE(c->lstv->currentIndex().column(), 0);
    // The room shared out and the widths kept leave it hidden.
    c->resize(1400, 400);
    c->PopulateList();
    QVERIFY(h->isSectionHidden(1));
    QCOMPARE(boxes.shown().size(), 0);
}

QTEST_MAIN(TstListViewLayout)
#include "tst_listview_layout.moc"
