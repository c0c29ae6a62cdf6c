#pragma once
// Another program on the same database that knows nothing of the queued
// writer (the sqlite3 shell, psql, a second office tool): its statements,
// BEGIN and LOCK TABLE included, reach the database as they are. Opened as
// the given connection was (same file or server, login and busy wait).

#include "platform/db/Connection.h"

#include <QAtomicInt>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QString>

class ForeignSession {
public:
    explicit ForeignSession(const vlt::db::Connection &like)
        : m_name(QStringLiteral("foreign-session-%1").arg(counter().fetchAndAddRelaxed(1))) {
        QSqlDatabase db = QSqlDatabase::cloneDatabase(like.database(), m_name);
        m_open = db.open();
        if (!m_open)
            m_error = db.lastError().text();
    }
    ~ForeignSession() {
        if (QSqlDatabase::contains(m_name)) {
            QSqlDatabase::database(m_name, false).close();
            QSqlDatabase::removeDatabase(m_name);
        }
    }
    ForeignSession(const ForeignSession &) = delete;
    ForeignSession &operator=(const ForeignSession &) = delete;

    bool isOpen() const { return m_open; }
    bool exec(const QString &sql) {
        QSqlQuery q(QSqlDatabase::database(m_name, false));
        if (q.exec(sql))
            return true;
        m_error = q.lastError().text();
        return false;
    }
    QString lastError() const { return m_error; }

private:
    static QAtomicInt &counter() {
        static QAtomicInt n;
        return n;
    }
    QString m_name;
    bool m_open = false;
    QString m_error;
};
