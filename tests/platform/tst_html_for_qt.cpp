// Report HTML as Qt's text document reads it: the comment markers around a
// style block go, so the style sheet applies; the rest stays as written.

#include "platform/html/HtmlForQt.h"

#include <QTextBlock>
#include <QTextDocument>
#include <QtTest>

class TstHtmlForQt : public QObject {
    Q_OBJECT
private slots:
    void markers_data() {
        QTest::addColumn<QString>("html");
        QTest::addColumn<QString>("atteso");
        QTest::newRow("no style block") << "<p>a <!-- note --> b</p>"
                                        << "<p>a <!-- note --> b</p>";
        QTest::newRow("report skeleton")
            << "<head><style type=\"text/css\">\r\n<!--\r\n.T {font-size: 9px}\r\n-->\r\n</style></head>"
            << "<head><style type=\"text/css\">\r\n\r\n.T {font-size: 9px}\r\n\r\n</style></head>";
        QTest::newRow("capitals, two blocks, a comment in the body kept")
            << "<STYLE><!-- .A {} --></STYLE><p><!-- x --></p><style>\n<!--.B {}-->\n</style>"
            << "<STYLE> .A {} </STYLE><p><!-- x --></p><style>\n.B {}\n</style>";
        QTest::newRow("block without markers") << "<style>.A {color: red}</style>"
                                               << "<style>.A {color: red}</style>";
        QTest::newRow("block left open") << "<style><!-- .A {} -->"
                                         << "<style> .A {} ";
    }
    void markers() {
        QFETCH(QString, html);
        QFETCH(QString, atteso);
        QCOMPARE(vlt::html::forTextDocument(html), atteso);
    }

    // The class's small font reaches the text once the markers are gone.
    void styleSheetApplies() {
        const QString html = QStringLiteral("<html><head><style type=\"text/css\">\r\n<!--\r\n"
                                            ".Testo {font-size: 9px}\r\n-->\r\n</style></head>"
                                            "<body><p class='Testo'>Raccomandata</p></body></html>");
        QTextDocument d;
        d.setHtml(vlt::html::forTextDocument(html));
        QCOMPARE(d.begin().charFormat().font().pixelSize(), 9);
        d.setHtml(html);
        QVERIFY(d.begin().charFormat().font().pixelSize() != 9); // what Qt made of it as written
    }
};

QTEST_MAIN(TstHtmlForQt)
#include "tst_html_for_qt.moc"
