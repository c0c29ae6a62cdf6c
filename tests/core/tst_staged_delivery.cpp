// Staged documents delivered into an entry's folder: every file arrives by
// its bytes, whatever its name; the pending folder goes only once all of them
// are there; a folder an earlier entry of the key left is moved aside first.

#include "FileGrezzi.h"
#include "TestWorld.h"
#include "core/files/RawFileNames.h"
#include "core/files/RecordFolders.h"
#include "core/files/StagedDocuments.h"

#include <QDir>
#include <QFile>
#include <QtTest>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString kDatabase = QStringLiteral("/data/registro.db");
constexpr int kId = 7;

// Makes the folders on the way by their bytes.
void cartelle(const QByteArray &cartella) {
    if (cartella.isEmpty() || rawIsDir(decodeFileName(cartella)))
        return;
    cartelle(cartella.left(cartella.lastIndexOf('/')));
    ::mkdir(cartella.constData(), 0755);
}

bool scrivi(const QByteArray &path, const QByteArray &dati) {
    cartelle(path.left(path.lastIndexOf('/')));
    return scriviGrezzo(path, dati);
}

QByteArray leggi(const QByteArray &path) {
    return leggiGrezzo(path);
}

} // namespace

class TstStagedDelivery : public QObject {
    Q_OBJECT
private slots:
    void consegna_data() {
        QTest::addColumn<QByteArray>("nome");
        QTest::addColumn<QString>("ostacolo");
        const QList<QPair<const char *, QByteArray>> nomi = {
            {"ascii", "lettera.txt"},
            {"latin-1", "caf\xe9.txt"},
            {"non-UTF-8 sub-folder", "verbali \xe0/nota.txt"}};
        for (const auto &[caso, nome] : nomi) {
            QTest::addRow("%s, after a blocked folder", caso) << nome << "blocked";
            QTest::addRow("%s, after an earlier entry's folder stayed", caso) << nome << "leftover";
        }
    }

    void consegna() {
        QFETCH(QByteArray, nome);
        QFETCH(QString, ostacolo);
        TestWorld w;
        const QString radice = w.file("staging");
        const QString documenti = w.file("docs");
        QVERIFY(QDir().mkpath(documenti));
        const QByteArray attesa = encodeFileName(PendingFolder(radice, kDatabase, kId));
        QVERIFY(scrivi(attesa + "/protocollo.pdf", "PDF"));
        QVERIFY(scrivi(attesa + "/" + nome, "dati\x80\xff"));
        const QByteArray destinazione = encodeFileName(documenti) + "/7";
        QString errore;
        QString spostata;
        if (ostacolo == "blocked") {
            // Something in the folder's place: nothing arrives, nothing goes.
            QVERIFY(scrivi(destinazione, "x"));
            QVERIFY(!DeliverPendingDocuments(radice, kDatabase, kId, documenti, &errore, &spostata));
            QVERIFY(!errore.isEmpty());
            QCOMPARE(leggi(attesa + "/" + nome), QByteArray("dati\x80\xff"));
            QVERIFY(::unlink(destinazione.constData()) == 0);
        } else {
            // What the earlier entry of the key left, which the save could not move.
            QVERIFY(scrivi(destinazione + "/vecchio \xe8.txt", "V"));
        }
        errore.clear();
        QVERIFY2(DeliverPendingDocuments(radice, kDatabase, kId, documenti, &errore, &spostata),
                 qPrintable(errore));
        QCOMPARE(leggi(destinazione + "/protocollo.pdf"), QByteArray("PDF"));
        QCOMPARE(leggi(destinazione + "/" + nome), QByteArray("dati\x80\xff"));
        QVERIFY(!rawExists(decodeFileName(attesa)));
        if (ostacolo == "leftover") {
            QVERIFY(!spostata.isEmpty());
            QCOMPARE(leggi(encodeFileName(spostata) + "/vecchio \xe8.txt"), QByteArray("V"));
            QVERIFY(!rawExists(decodeFileName(destinazione + "/vecchio \xe8.txt")));
        } else {
            QVERIFY(spostata.isEmpty());
        }
        // Qt cannot remove what it cannot name.
        QVERIFY(removeForGood(documenti));
    }

    // A file moved into a staged folder goes back at a cancel; one whose place
    // was taken meanwhile stays, and the folder's next preparation keeps it.
    void spostamentiRestituiti() {
        TestWorld w;
        const QByteArray fuori = encodeFileName(w.file("fuori"));
        const QByteArray staged = encodeFileName(w.file("staged/12"));
        QVERIFY(scrivi(staged + "/caf\xe9.txt", "A"));
        QVERIFY(scrivi(staged + "/nota.txt", "B"));
        QVERIFY(QDir().mkpath(decodeFileName(fuori)));
        RicordaSpostamento(decodeFileName(staged), decodeFileName(fuori + "/caf\xe9.txt"),
                           decodeFileName(staged + "/caf\xe9.txt"));
        RicordaSpostamento(decodeFileName(staged), decodeFileName(fuori + "/nota.txt"),
                           decodeFileName(staged + "/nota.txt"));
        QVERIFY(scrivi(fuori + "/nota.txt", "un altro"));
        QCOMPARE(RestituisciSpostamenti(decodeFileName(staged)), QStringList{"nota.txt"});
        QCOMPARE(leggi(fuori + "/caf\xe9.txt"), QByteArray("A"));
        QCOMPARE(leggi(fuori + "/nota.txt"), QByteArray("un altro"));
        QCOMPARE(leggi(staged + "/nota.txt"), QByteArray("B"));
        // Still remembered until the record is saved.
        QCOMPARE(RestituisciSpostamenti(decodeFileName(staged)), QStringList{"nota.txt"});
        DimenticaSpostamenti(decodeFileName(staged));
        QVERIFY(RestituisciSpostamenti(decodeFileName(staged)).isEmpty());
        QVERIFY(removeForGood(w.path() + "/fuori") && removeForGood(w.path() + "/staged"));
    }
};

QTEST_GUILESS_MAIN(TstStagedDelivery)
#include "tst_staged_delivery.moc"
