#pragma once
// What the benchmarks share: the bare page query they compare against and
// the process's own memory figures.

#include "platform/db/Connection.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QString>
#include <cstdio>

// Runs a query with its values and one bound limit after them and reads every
// value of its rows as text; returns the characters read.
inline qint64 readRawPage(const QSqlDatabase &db, const QString &sql, int limit,
                          const QVariantList &values = {}) {
    QSqlQuery q(db);
    q.setForwardOnly(true);
    q.prepare(sql);
    for (const QVariant &v : values)
        q.addBindValue(v);
    q.addBindValue(limit);
    q.exec();
    qint64 sum = 0;
    while (q.next())
        for (int c = 0; c < q.record().count(); ++c)
            sum += q.value(c).toString().size();
    return sum;
}

// A "Vm...:" line of /proc/self/status in kB (VmRSS now, VmHWM the peak); -1 when unread.
inline long statusKb(const char *field) {
    QFile f("/proc/self/status");
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(int(qstrlen(field))).trimmed().split(' ').first().toLong();
    return -1;
}

// A table Voci of n rows (key, a date with a Null every fiftieth row, a
// subject, an amount, a note) in a new SQLite file, with an index on the date;
// then read through a fresh connection, as a program would.
inline bool creaVoci(vlt::db::Connection &c, const QString &path, int n) {
    if (!c.openSqlite(path, true))
        return false;
    QElapsedTimer t;
    t.start();
    bool ok =
        c.exec("CREATE TABLE Voci (IDVoce INTEGER PRIMARY KEY, DataVoce DATETIME, "
               "Oggetto VARCHAR(255) COLLATE NOCASE, Importo DOUBLE PRECISION, Note TEXT COLLATE NOCASE)") &&
        c.exec("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ?) "
               "INSERT INTO Voci SELECT i, CASE WHEN i % 50 = 0 THEN NULL ELSE "
               "datetime('2000-01-01', '+' || ((i * 7919) % 788000000) || ' seconds') END, "
               "'Oggetto della voce ' || i, (i % 1000) * 1.25, 'Nota ' || (i % 97) FROM n",
               {n}) &&
        c.exec("CREATE INDEX Voci_Data ON Voci (DataVoce)") && c.exec("ANALYZE");
    if (!ok) {
        std::fprintf(stderr, "fill: %s\n", qPrintable(c.lastError()));
        return false;
    }
    std::fprintf(stderr, "%d rows made in %.1f s\n", n, t.elapsed() / 1000.0);
    c.close();
    return c.openSqlite(path);
}
