// The main window's first size and its place count the window manager's
// frame: on any screen the frame lies inside it, so the bottom of the window
// (where the sections keep their record bars) is never off the screen.

#include "TestWorld.h"
#include "core/shell/GeometriaFinestra.h"

#include <QtTest>

class TstWindowGeometry : public QObject {
    Q_OBJECT
private slots:
    void primoAvvio_data() {
        QTest::addColumn<QRect>("schermo");
        QTest::addColumn<QMargins>("cornice");
        QTest::addColumn<QSize>("attesa");
        const QMargins openbox(1, 19, 1, 1);
        QTest::newRow("1366x768") << QRect(0, 0, 1366, 768) << openbox << QSize(1200, 748);
        QTest::newRow("1366x768 under a panel") << QRect(0, 28, 1366, 740) << openbox << QSize(1200, 720);
        QTest::newRow("1920x1080") << QRect(0, 0, 1920, 1080) << openbox << QSize(1200, 900);
        QTest::newRow("second screen") << QRect(1920, 0, 1366, 768) << kCorniceStimata << QSize(1200, 734);
        QTest::newRow("no frame") << QRect(0, 0, 1280, 900) << QMargins() << QSize(1200, 900);
    }
    // Nothing stored: the largest first size the screen leaves around the
    // frame, centred with its frame.
    void primoAvvio() {
        QFETCH(QRect, schermo);
        QFETCH(QMargins, cornice);
        QFETCH(QSize, attesa);
        TestWorld w;
        const GeometriaFinestra g = LeggiGeometriaFinestra(schermo, cornice);
        QCOMPARE(g.rettangolo.size(), attesa);
        const QRect conCornice(g.rettangolo.topLeft(), attesa.grownBy(cornice));
        QVERIFY2(schermo.contains(conCornice), qPrintable(QStringLiteral("%1,%2 %3x%4")
                                                              .arg(conCornice.x())
                                                              .arg(conCornice.y())
                                                              .arg(conCornice.width())
                                                              .arg(conCornice.height())));
        QVERIFY(qAbs((conCornice.left() - schermo.left()) - (schermo.right() - conCornice.right())) <= 1);
    }

    void adattaAlloSchermo_data() {
        QTest::addColumn<QRect>("finestra");
        QTest::addColumn<QRect>("attesa");
        // Screen 1366x768, frame 1,19,1,1, smallest window 676x600.
        QTest::newRow("fits: left alone") << QRect(50, 10, 1000, 700) << QRect(50, 10, 1000, 700);
        QTest::newRow("as tall as the screen") << QRect(83, 0, 1200, 768) << QRect(83, 0, 1200, 748);
        QTest::newRow("bottom off the screen") << QRect(83, 100, 1200, 700) << QRect(83, 48, 1200, 700);
        QTest::newRow("wider than the screen") << QRect(0, 0, 1600, 700) << QRect(0, 0, 1364, 700);
        QTest::newRow("title bar above the screen") << QRect(10, -30, 800, 600) << QRect(10, 0, 800, 600);
        QTest::newRow("never below the smallest") << QRect(0, 0, 400, 300) << QRect(0, 0, 676, 600);
    }
    void adattaAlloSchermo() {
        QFETCH(QRect, finestra);
        QFETCH(QRect, attesa);
        QCOMPARE(AdattaAlloSchermo(finestra, QMargins(1, 19, 1, 1), QRect(0, 0, 1366, 768), QSize(676, 600)),
                 attesa);
    }
};

QTEST_MAIN(TstWindowGeometry)
#include "tst_window_geometry.moc"
