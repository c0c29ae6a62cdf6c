// An exported workbook opened by LibreOffice headless, where it is installed:
// the cells it reads are the list's, numbers and dates as values.

#include "ListViewWorld.h"

#include "platform/shell/Shell.h"

#include <QProcess>
#include <QStandardPaths>

using namespace vlt;

class TstListViewOffice : public QObject {
    Q_OBJECT
private slots:
    void libreOfficeReadsTheExport();
};

void TstListViewOffice::libreOfficeReadsTheExport() {
    const QString soffice = QStandardPaths::findExecutable("soffice");
    if (soffice.isEmpty())
        QSKIP("LibreOffice is not installed");
    ListViewWorld w;
    w.useTempFolder();
    dialogs::Script boxes;
    shell::Recorder opener;
    QVERIFY(w.conn.exec("INSERT INTO Voci VALUES (1, 'Voce uno', '2024-03-02 00:00:00', 1234.5, '00042'), "
                        "(2, 'Città \"due\", sì', NULL, NULL, '7'), "
                        "(3, 'Tre', '2024-12-31 13:45:07', -3, NULL)"));
    auto c = w.list("sorvaneOffice", 400, false);
    c->PopulateList();
    c->cmdEsportaInExcel_Click();
    QCOMPARE(opener.opened.size(), 1);
    QProcess lo;
    lo.start(soffice, {"--headless", "--norestore", "-env:UserInstallation=file://" + w.path("lo-profile"),
                       "--convert-to", "csv:Text - txt - csv (StarCalc):44,34,76,1", "--outdir",
                       w.path("csv"), opener.opened.first().toLocalFile()});
    // A first start with a fresh profile is slow on a busy machine.
    QVERIFY(lo.waitForFinished(110000));
    QFile csv(w.path("csv/Elenco.csv"));
    QVERIFY2(csv.open(QIODevice::ReadOnly), qPrintable(lo.readAllStandardError()));
    const QStringList lines = QString::fromUtf8(csv.readAll()).split('\n', Qt::SkipEmptyParts);
    // Text cells come quoted, numbers and dates bare.
    QCOMPARE(lines.value(0), QString(R"("Oggetto","Data","Importo","Codice")"));
    QCOMPARE(lines.value(1), QString(R"("Voce uno",02/03/2024,1234.5,"00042")"));
    QCOMPARE(lines.value(2), QString(R"("Città ""due"", sì",,,"7")"));
    QCOMPARE(lines.value(3), QString(R"("Tre",31/12/2024 13:45:07,-3,)"));
    QCOMPARE(boxes.shown().size(), 0);
}

QTEST_MAIN(TstListViewOffice)
#include "tst_listview_office.moc"
