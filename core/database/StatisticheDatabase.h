#pragma once
// The planner's statistics follow the data, with no step for an
// administrator. On a file a table gets them once it holds 1,000 rows, and
// gets them again whenever its rows have doubled or halved since: figures
// taken on a new file's first day (one user, one sector) would otherwise
// still be read at a million entries, and a smaller table is better left to
// SQLite's defaults. On the server a table never analysed (a restored
// database) is analysed at once; the server's autovacuum keeps them current
// from then on.

#include "platform/db/Connection.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class QThread;

// Below this many rows a table without statistics is left without on a file.
constexpr qint64 kRigheMinimeStatistiche = 1000;

// What a refresh found and did.
struct EsitoStatistiche {
    bool ok = false;        // every table was looked at and every change made
    QStringList analizzate; // tables analysed
    QString errore;
};

// The tables whose statistics are missing or mislead the planner, without
// changing anything: on a file those as above, on the server those never
// analysed (empty ones too) or changed since by more rows than they held.
// False when the database cannot be read.
bool TabelleDaAnalizzare(vlt::db::Connection &c, QStringList *analizzare);

// Analyses the tables (each in the write turn on a file, sampled), empty
// ones left out (*analizzate: those analysed); false on the first that
// fails (*errore says why).
bool AnalizzaTabelle(vlt::db::Connection &c, const QStringList &tabelle, QStringList *analizzate = nullptr,
                     QString *errore = nullptr);

// Brings the statistics up to date as above. On a file the connection that
// runs it plans with them at once; others after LeggiStatistiche.
EsitoStatistiche AggiornaStatistiche(vlt::db::Connection &c);

// Makes a connection of this program plan with the statistics another one
// wrote (on a file; nothing to do on the server). Waits at most maxWaitMs
// for the write turn.
bool LeggiStatistiche(vlt::db::Connection &c, int maxWaitMs = 1000);

// AggiornaStatistiche on a thread of its own, over a connection opened as c
// was; fatto gets the result on the thread of ricevente. The caller keeps
// the thread and waits for it before ricevente goes.
std::unique_ptr<QThread> AvviaAggiornamentoStatistiche(vlt::db::Connection &c, QObject *ricevente,
                                                       std::function<void(const EsitoStatistiche &)> fatto);
