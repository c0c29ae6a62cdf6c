#pragma once
// The move of an office's register from the SQLite file of the computer it
// began on to an empty database on the office's PostgreSQL server. The
// server's database is made as a first start makes it (base tables and every
// upgrade step: its indexes, triggers and functions), then filled with every
// row of the file under its own keys: the numbering ledger, the retired
// keys, the users with their password hashes, the options. Its indexes are
// built once the rows are in and its statistics made afterwards, as after a
// restore; the counters of generated keys go past the moved keys. All of it
// is one transaction on the server: a failure, a cancel or a server that
// stops answering leaves its database empty. The file is only read, under
// its write turn, so that no program stores in it meanwhile.

#include "platform/db/Connection.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

struct AvanzamentoTrasferimento {
    enum class Fase { Schema, Righe, Indici, Statistiche };
    Fase fase = Fase::Schema;
    QString tabella;  // the table being copied (Righe)
    qint64 fatte = 0; // rows copied (Righe) or indexes built (Indici) so far
    qint64 totale = 0;
};
// Told before each piece of work; false cancels the move.
using SegnalaTrasferimento = std::function<bool(const AvanzamentoTrasferimento &)>;

struct ConteggioTabella {
    QString tabella;
    qint64 file = -1;
    qint64 server = -1;
};

enum class StatoTrasferimento {
    Riuscito,
    NonVuoto,        // the server's database already holds tables
    NonAggiornato,   // the file lacks upgrade steps: a start of this version brings it up to date
    NonAutorizzato,  // the user may not move the register (any longer)
    Occupato,        // another program held the file or the server past the bound
    DatoRifiutato,   // a stored value the server's column does not take (tabella, colonna, chiave)
    SchemaDiverso,   // a table or column of the file that the server's layout lacks (tabella, colonna)
    ConteggiDiversi, // a table's rows on the server are not the file's (tabella)
    Annullato,
    ServerPerso, // the server stopped answering
    Fallito,
};

struct EsitoTrasferimento {
    StatoTrasferimento stato = StatoTrasferimento::Fallito;
    // Every table's rows in the file and on the server, after the copy.
    QList<ConteggioTabella> conteggi;
    QString tabella, colonna, chiave;
    QString errore; // the database's own words
    // After a failure: the server's database is empty (known by looking, or
    // by the transaction it was all in).
    bool serverVuoto = true;
    // After a move: what was left to the next start (statistics, the
    // numbering's index), with why.
    QStringList avvisi;
    bool riuscito() const { return stato == StatoTrasferimento::Riuscito; }
};

// Moves the register of file (an SQLite connection) into the empty database
// of server (a PostgreSQL connection), for the user IDUtente of the file,
// who must hold GestioneOpzioniUtility and not be disabled. Shows nothing.
EsitoTrasferimento TrasferisciRegistroSulServer(vlt::db::Connection &file, vlt::db::Connection &server,
                                                int IDUtente, const SegnalaTrasferimento &avanzamento = {});

// The program's words for a result; dove names the server's database.
QString TestoEsitoTrasferimento(const EsitoTrasferimento &e, const QString &dove);
