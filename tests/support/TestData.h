#pragma once
// The fixture files of tests/data (tests/data/README.md), read as they stand.

#include <QByteArray>
#include <QFile>
#include <QString>

// The bytes of a file under tests/data; empty (and a warning) when it cannot
// be read, which the test's comparisons then show.
inline QByteArray testData(const QString &relative) {
    QFile f(QStringLiteral(VELTRONA_TEST_DATA_DIR "/") + relative);
    if (!f.open(QIODevice::ReadOnly)) {
        qWarning("test data %s cannot be read", qPrintable(relative));
        return {};
    }
    return f.readAll();
}
