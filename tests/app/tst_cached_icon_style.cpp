// The style's kept icons: made once, and never the other writing direction's.

#include "app/common/CachedIconStyle.h"

#include <QApplication>
#include <QPushButton>
#include <QTest>

class TstCachedIconStyle : public QObject {
    Q_OBJECT
private slots:
    void keptOnceAndByDirection();
};

void TstCachedIconStyle::keptOnceAndByDirection() {
    CachedIconStyle::install();
    // Installing again must leave one layer: were the style wrapped around itself, the baseStyle()
    // check below would find a second CachedIconStyle.
    CachedIconStyle::install();
    auto *style = qobject_cast<CachedIconStyle *>(QApplication::style());
    QVERIFY(style);
    QVERIFY(!qobject_cast<CachedIconStyle *>(style->baseStyle()));

    QPushButton ltr, rtl;
    rtl.setLayoutDirection(Qt::RightToLeft);
    // The second request must give the same cacheKey; an icon built afresh would have another one.
    const QIcon first = style->standardIcon(QStyle::SP_ArrowBack, nullptr, &ltr);
    QCOMPARE(style->standardIcon(QStyle::SP_ArrowBack, nullptr, &ltr).cacheKey(), first.cacheKey());
    const QIcon other = style->standardIcon(QStyle::SP_ArrowBack, nullptr, &rtl);
    QVERIFY(other.cacheKey() != first.cacheKey());
    // Different keys would also pass with the two directions swapped, so the pixels are compared
    // with what the base style draws for each widget.
    auto image = [](const QIcon &i) { return i.pixmap(16, 16).toImage(); };
    QCOMPARE(image(first), image(style->baseStyle()->standardIcon(QStyle::SP_ArrowBack, nullptr, &ltr)));
    QCOMPARE(image(other), image(style->baseStyle()->standardIcon(QStyle::SP_ArrowBack, nullptr, &rtl)));
}

QTEST_MAIN(TstCachedIconStyle)
#include "tst_cached_icon_style.moc"
