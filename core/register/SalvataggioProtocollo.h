#pragma once
// A register entry saved or deleted as a whole: the window gathers the entry
// into a value, asks the user what it must first, and hands it here. All the
// writes of one save or one deletion are one write transaction taken in turn
// within a bound; nothing waits for the user while it is held, and the
// result says what happened for the window to show.

#include "core/register/LogRows.h"
#include "core/register/NumerazioneProtocolli.h"
#include "core/register/ProtocolLogSummary.h"
#include "core/register/RegoleProtocollo.h"
#include "platform/db/QueuedWriteTransaction.h"

#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <functional>
#include <optional>

struct VoceProtocollo {
    // 0: a new entry, whose key and number are taken under the lock; else
    // the stored entry being changed.
    int IDProtocollo = 0;
    // Protocolli columns as typed; must hold DataProtocollo. A new entry's
    // IDProtocollo and NumProtocollo are replaced.
    QVariantMap valori;
    // Further senders or recipients; users to notify (a new entry only).
    ScrittureNuovoProtocollo scritture;
    // Names of the new entry's documents for its log row.
    QStringList documenti;
    // A changed entry as shown: the log rows compare it with the stored one,
    // read under the lock.
    ValoriProtocollo perLog;
    // The classification template of the entry's level, read before the
    // save (TitolarioDaSalvare): the classified number is this template
    // filled from the number the entry has, or has just been given. Empty:
    // NumProtocolloTitolario is written as given.
    QString modelloTitolario;
    // A new entry dated before the last one of its sequence is refused
    // unless the stored options let the dates out of order.
    bool controllaOrdineDate = true;
    // Called with the key and the number in `valori` (see ControlloRegistrazione).
    ControlloRegistrazione controllo;
    // Who saves: a changed entry keeps a case link he may not see.
    int IDUtente = 0;
    // A changed entry: the columns of `valori` as the window held them when
    // the edit began, and the stored row then. The save writes only what the
    // clerk changed and refuses a field another computer changed meanwhile
    // to another value. Both empty: every column is written.
    QVariantMap mostrati;
    QVariantMap memorizzati;
    // The entry as shown when the edit began: the log names only the
    // clerk's own changes. Unset: every difference from the stored row.
    std::optional<ValoriProtocollo> perLogIniziale;
    // The words of a refusal over another's change (the fields and the
    // values stored now), and a field's caption; plain names when unset.
    std::function<QString(const QStringList &colonne, const QVariantMap &memorizzatiOra)> testoConflitto;
    std::function<QString(const QString &colonna)> didascalia;
};

// Saves the entry: one result, no box. A new entry is stored once under a
// real key with its number, or not at all.
EsitoRegistrazione
RegistraProtocollo(vlt::db::Connection &c, const VoceProtocollo &voce,
                   int attesaMassimaMs = vlt::db::QueuedWriteTransaction::kDefaultMaxWaitMs);

// Shows a save's failure in the form the register always used: DB07 when the
// database stayed busy, the refusal's own message, a full, read-only or
// damaged database in the program's words (the report in the details), else
// the short report.
void MostraEsitoRegistrazione(const EsitoRegistrazione &e);

struct EsitoEliminazione {
    bool ok = false;
    bool occupato = false; // busy past the bound: nothing deleted
    bool assente = false;  // another computer deleted it first
    QString rifiuto;       // no longer its year's last entry, or no longer his to see: the message
    QString errore;        // a failed statement
    int numeroErrore = 0;
    QString chiaveGuasto;    // the program's text for a usual failure (DE01...)
    QString cartellaRimasta; // deleted, but its documents folder could not be
};

// Deletes the entry: its links, its row and the log row describing it all of
// it (the same fields an edit compares) in one transaction, then its
// documents folder for good. No box. documentiInAttesa: the folder where the
// entry's documents wait to move, whose files the log row names when the
// entry's own folder has none yet. idUtente: who deletes (0: a routine of the
// program); one who may no longer see the entry is refused (VZ01).
EsitoEliminazione EliminaProtocollo(vlt::db::Connection &c, int IDProtocollo,
                                    int attesaMassimaMs = vlt::db::QueuedWriteTransaction::kDefaultMaxWaitMs,
                                    const QString &documentiInAttesa = {}, int idUtente = 0);
void MostraEsitoEliminazione(const EsitoEliminazione &e);

// The entry as the log describes it, read from the database (and its
// documents folder).
bool LeggiValoriProtocollo(vlt::db::Connection &c, int IDProtocollo, ValoriProtocollo *v, QString *errore);
