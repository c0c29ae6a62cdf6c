#pragma once
// The schema upgrade that runs at every start: a fixed sequence of steps, each
// adding a missing table or column together with the data that its older rows
// need. The database keeps no version number: what is present is its version.

#include "platform/db/Connection.h"

#include <QString>
#include <QStringList>

#include <functional>

constexpr int kNumeroPassiAggiornamento = 128;
// The step that makes the ledger of issued numbers.
constexpr int kPassoNumeriEmessi = 114;

struct EsitoAggiornamento {
    bool modificato = false; // at least one step was applied
    bool completato = false; // every step up to the last asked for is in place
    int passoFallito = 0;    // the step that failed, 0 when none did
    QString errore;
    QStringList avvisi; // what a step kept as it found it (also in the log)
};

// How far a running upgrade has got, for the splash.
struct AvanzamentoAggiornamento {
    int passo = 0;              // the step about to run; 0 once they are all done
    int fatti = 0;              // steps of this run already applied
    int totale = 0;             // steps this run has to apply
    bool altroComputer = false; // waiting while another computer upgrades the server's database
};
// Called before each step, while waiting for another computer and before the
// tables are analysed; the splash repaints in it.
using SegnalaAvanzamento = std::function<void(const AvanzamentoAggiornamento &)>;

// The splash's progress line.
QString TestoAvanzamento(const AvanzamentoAggiornamento &a);

// Applies the missing steps from 1 to ultimoPasso in order. Each step runs with
// its data action in one write transaction: a failure rolls that step back,
// shows the critical report and leaves the later steps for the next start.
// On a server one computer upgrades at a time: the others wait, saying so
// through avanzamento. The tables the steps changed are analysed at the end
// (their planner statistics), empty ones left out. Shows no other message.
EsitoAggiornamento EseguiPassiAggiornamento(vlt::db::Connection &c,
                                            int ultimoPasso = kNumeroPassiAggiornamento,
                                            const SegnalaAvanzamento &avanzamento = {});

// The same on a thread of its own, over a connection opened for it as c was
// (the same file, or the same server and login): the calling thread's events
// run meanwhile, user input aside, and avanzamento is called on it. The
// failure report is shown there once the worker has stopped. With nothing
// to do only the schema is read, on c.
EsitoAggiornamento EseguiPassiAggiornamentoInDisparte(vlt::db::Connection &c,
                                                      int ultimoPasso = kNumeroPassiAggiornamento,
                                                      const SegnalaAvanzamento &avanzamento = {});

// Brings the database to the current layout, off the calling thread; true when anything changed, in
// which case the information message "0011" has been shown.
bool AggiornaDBAVersioneCorrente(vlt::db::Connection &c, const SegnalaAvanzamento &avanzamento = {});

// The steps a database still lacks; -1 when its schema cannot be read.
int PassiAggiornamentoMancanti(vlt::db::Connection &c);

// Every missing step in order, inside a write transaction the caller holds
// (a new database being filled, committed or rolled back as a whole): no
// transaction, lock, analysis or settings of its own. False with the
// failing statement's text in *errore.
bool ApplicaPassiNellaTransazione(vlt::db::Connection &c, QString *errore);

// Whether a table, or a column of a table, exists; names compare without
// regard to case.
bool VerificaEsistenzaTabella(vlt::db::Connection &c, const QString &tabella);
bool VerificaEsistenzaCampo(vlt::db::Connection &c, const QString &tabella, const QString &campo);

// Test seam: the given step fails after its statement and data action ran
// (0 turns it off).
void ImpostaPassoFallitoPerProva(int passo);
// Test seam: called inside each step's transaction once its statement and
// data action ran (a worker process kills itself there).
void ImpostaDentroPassoPerProva(std::function<void(int passo)> f);
