#pragma once
// The planner's statistics follow the data, with no step for an
// administrator. On a file a table of fewer than 1,000 rows keeps none:
// figures of a new file's first day (one user, one sector) would still be
// read at a million entries, and even true ones (40 users) have SQLite drive
// the register from the users and sort a whole year, where its defaults
// count a small table as large. A larger table is analysed when it has none
// or its rows have doubled or halved since. On the server a table never
// analysed (a restored database) is analysed at once, and one changed by
// more rows than it held (from ten on: the users and sectors of a growing
// office, below the server's autovacuum threshold). There the register's text
// index keeps a thousand values, so that the planner sees how many entries
// hold a word.

#include "platform/db/Connection.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class QThread;

// Below this many rows a table keeps no statistics on a file.
constexpr qint64 kRigheMinimeStatistiche = 1000;

// What a refresh found and did.
struct EsitoStatistiche {
    bool ok = false;         // every table was looked at and every change made
    QStringList analizzate;  // tables analysed
    QStringList dimenticate; // tables of few rows whose figures were taken away (a file)
    QString errore;
};

// The tables whose statistics are missing or mislead the planner, without
// changing anything: on a file those to analyse and (*dimenticare) those of
// few rows carrying figures; on the server those never analysed (empty ones
// too) or changed since by more rows than they held (at least ten). False when the
// database cannot be read.
bool TabelleDaAnalizzare(vlt::db::Connection &c, QStringList *analizzare, QStringList *dimenticare);

// Analyses the tables (each in the write turn on a file, sampled), empty
// ones left out (*analizzate: those analysed); false on the first that
// fails (*errore says why).
bool AnalizzaTabelle(vlt::db::Connection &c, const QStringList &tabelle, QStringList *analizzate = nullptr,
                     QString *errore = nullptr);

// Brings the statistics up to date as above. On a file the connections
// opened from then on plan with them (one already open keeps the figures it
// read at its opening); on the server every session at once.
EsitoStatistiche AggiornaStatistiche(vlt::db::Connection &c);

// AggiornaStatistiche on a thread of its own, over a connection opened as c
// was; fatto gets the result on the thread of ricevente. The caller keeps
// the thread and waits for it before ricevente goes.
std::unique_ptr<QThread> AvviaAggiornamentoStatistiche(vlt::db::Connection &c, QObject *ricevente,
                                                       std::function<void(const EsitoStatistiche &)> fatto);
