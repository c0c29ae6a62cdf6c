#pragma once
// Another program holding the whole database for a while, from a thread
// with a connection of its own, so that even reads wait: SQLite's exclusive
// lock, the server's access-exclusive lock on the register. It lets go
// after tenutaMs, or sooner when destroyed: a test whose action gave up
// waiting need not wait out the rest of the hold.

#include "ForeignSession.h"
#include "TestDatabase.h"
#include <optional>

#include <QElapsedTimer>
#include <QThread>
#include <atomic>
#include <thread>

class DetentoreDatabase {
public:
    DetentoreDatabase(const QString &indirizzo, int tenutaMs)
        : m_thread([this, indirizzo, tenutaMs] {
              vlt::db::Connection altro;
              bool preso = ApriDatabaseDiProva(altro, indirizzo);
              std::optional<ForeignSession> fuori;
              if (preso)
                  fuori.emplace(altro);
              if (preso && altro.dialect() == vlt::db::Dialect::PostgreSQL)
                  preso =
                      fuori->exec("BEGIN") && fuori->exec("LOCK TABLE Protocolli IN ACCESS EXCLUSIVE MODE");
              else if (preso)
                  preso = fuori->exec("BEGIN EXCLUSIVE");
              m_stato = preso ? 1 : -1;
              if (!preso)
                  return;
              QElapsedTimer tempo;
              tempo.start();
              while (!m_lascia && tempo.elapsed() < tenutaMs)
                  QThread::msleep(5);
              fuori->exec("ROLLBACK");
          }) {
        while (m_stato == 0)
            QThread::msleep(5);
    }
    ~DetentoreDatabase() {
        m_lascia = true;
        m_thread.join();
    }
    DetentoreDatabase(const DetentoreDatabase &) = delete;
    DetentoreDatabase &operator=(const DetentoreDatabase &) = delete;
    bool tiene() const { return m_stato == 1; }

private:
    std::atomic<int> m_stato{0};
    std::atomic<bool> m_lascia{false};
    std::thread m_thread;
};
