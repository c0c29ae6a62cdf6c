#pragma once
// The numbering of the register and of the case files, and the counts that
// go with it. A protocol number counts within the calendar year of the
// entry's DataProtocollo and starts at 1 each year; the options may split the
// count further by direction and by sector.

#include "core/database/LetturaValore.h"
#include "platform/db/Connection.h"

#include <QDateTime>
#include <QString>
#include <QVariantMap>
#include <functional>

// The latest date among the lower numbers and the earliest among the higher
// numbers of the entry being edited ("dd/MM/yyyy").
extern QString DataProtocolloPrecedente;
extern QString DataProtocolloSuccessivo;

// What places an entry in its sequence, as the entry window holds it.
struct SerieProtocollo {
    int EntrataUscita = 0; // 1 incoming, 2 outgoing, 0 not chosen
    int IDSettore = 0;     // 0: no sector chosen
};

// How entries are numbered: Opzioni.ProtocolloSeparatoEntrataUscita and
// ProtocolloSeparatoPerSettori. Read from the database whenever needed, never
// kept: another computer may have changed them meanwhile.
struct OpzioniNumerazione {
    bool SeparataEntrataUscita = false;
    bool SeparataPerSettori = false;
};

// Every routine reports a closed connection like any other failure. Those
// that place an entry in its sequence read the options themselves.

// The next number of the entry's sequence (a preview: nothing is reserved);
// 0 after a reported failure.
int GeneraProgressivoProtocollo(vlt::db::Connection &c, const QDateTime &data, const SerieProtocollo &serie);
// The latest protocol date of the sequence in that year; 31 December of the
// year before when there is none; invalid after a reported failure.
QDateTime DataUltimoProtocolloDellAnno(vlt::db::Connection &c, const QDateTime &data,
                                       const SerieProtocollo &serie);
// The same without a box: false with the reason in *errore.
bool LeggiDataUltimoProtocolloDellAnno(vlt::db::Connection &c, const QDateTime &data,
                                       const SerieProtocollo &serie, QDateTime *ultima, QString *errore);
// The options a new entry's save reads under its turn, in one read (on a
// server each read is a round trip): its numbering and whether the dates may
// leave their order. A file without its options row counts in one sequence
// and keeps the dates in order. False with the reason in *errore.
struct OpzioniRegistrazione {
    OpzioniNumerazione numerazione;
    bool DataProtocolloNonSequenziale = false;
};
// What a new entry's save reads under its turn, in one statement: the
// options, the next number of the entry's sequence under them and, when
// asked and the options keep the dates in order, the sequence's last date
// that year. `altre` ride along (scalar subqueries, their values bound from
// `valoriAltre`), read into `lette`. A file without its options row counts
// in one sequence and keeps the dates in order. False with the reason in
// *errore (a direction missing where the options split by it too).
struct LetturaNuovoProtocollo {
    OpzioniRegistrazione opzioni;
    int numero = 0;
    QString serie;    // the sequence as the ledger names it
    QDateTime ultima; // invalid when not read
    QVariantList lette;
};
bool LeggiPerNuovoProtocollo(vlt::db::Connection &c, const QDateTime &data, const SerieProtocollo &serie,
                             bool ultimaData, const QStringList &altre, const QVariantList &valoriAltre,
                             LetturaNuovoProtocollo *out, QString *errore);
// Files a new entry's number, read so and stored with its row, in the ledger.
bool RegistraNumeroEmesso(vlt::db::Connection &c, int IDProtocollo, const QDateTime &data,
                          const LetturaNuovoProtocollo &letta, QString *errore);
// Opzioni.DataProtocolloNonSequenziale as stored now (the dates of the
// entries need not follow their numbers); false with the reason in *errore.
bool LeggiDataProtocolloNonSequenziale(vlt::db::Connection &c, bool *nonSequenziale, QString *errore);
// The highest IDProtocollo of the year, whatever the sequence; 0 when none.
int UltimoProtocolloDellAnno(vlt::db::Connection &c, const QDateTime &data);
// The same without a box: false with the failure in *g.
bool LeggiUltimoProtocolloDellAnno(vlt::db::Connection &c, const QDateTime &data, int *id, GuastoDB *g);
// Sets DataProtocolloPrecedente and DataProtocolloSuccessivo for number
// `numero` of the sequence in the year of `data` (a date as typed).
void DataProtocolliPrecedenteESuccessivo(vlt::db::Connection &c, int numero, const QString &data,
                                         const SerieProtocollo &serie);
// The number a new case file will be stored with (ProssimoNumeroPratica), a
// box when it cannot be read (0).
int GeneraProgressivoPratica(vlt::db::Connection &c);
// The numbering options as stored. After a failure (shown; a missing options
// row is one) *ok is false and one sequence is returned.
OpzioniNumerazione LeggiOpzioniNumerazione(vlt::db::Connection &c, bool *ok = nullptr);
// Distinct sectors among the register entries (no sector counts as one).
int NumSettoriProtocollo(vlt::db::Connection &c);
int NumSettori(vlt::db::Connection &c);
// Entries of the same document type and year with a lower IDProtocollo.
int ContaProtocolliTipoDocumento(vlt::db::Connection &c, int idProtocollo, const QDateTime &data,
                                 const QString &tipoDocumento);

struct EsitoRegistrazione {
    bool ok = false;
    int IDProtocollo = 0;
    int NumProtocollo = 0;
    QString errore;        // empty when the check refused the entry
    int numeroErrore = 0;  // the driver's number of that failure
    QString chiaveGuasto;  // the program's text for a usual failure (DE01...)
    QString rifiuto;       // a refusal the user can mend (a date out of order), as shown
    bool occupato = false; // the database stayed busy past the bound: nothing written
    qint64 attesaMs = 0;   // time spent waiting for the turn to write
    bool assente = false;  // a changed entry another computer deleted meanwhile
    bool cambiato = false; // the refusal is another's change meanwhile (gone, conflict, a choice gone)
};

// Called inside the transaction once the key and the number are in `valori`;
// may change the other values (e.g. FileAssociato) and returns false to refuse.
// It runs while the database is locked for writing: it must not wait for the user.
using ControlloRegistrazione = std::function<bool(QVariantMap &valori)>;

// Registers a new entry: takes the next key and the next number of its
// sequence and writes the row and the number's line in the ledger of issued
// numbers in one write transaction, so two programs registering at once never
// share a number, and a later correction of the entry's direction or sector
// keeps it. `valori` maps Protocolli columns to values and must hold
// DataProtocollo; EntrataUscita and IDSettore choose the sequence as the
// options read inside the transaction say. Any IDProtocollo or NumProtocollo given is replaced.
// Programs registering at once take turns; one that cannot write within
// `attesaMassimaMs` gets `occupato` (with the message shown) and writes
// nothing, so its caller keeps what was typed.
EsitoRegistrazione RegistraProtocollo(vlt::db::Connection &c, const QVariantMap &valori,
                                      const ControlloRegistrazione &controllo = {},
                                      int attesaMassimaMs = 30000);

// Numbers an entry that the caller has just written inside its own write
// transaction (the record bar's save): its number is cleared, the next number
// of its sequence is taken while the caller holds the write lock, written to
// the row and filed in the ledger, in the sequence the options read under the
// same lock say. *numero gets it; false with the reason in *errore, and the
// caller rolls back.
bool NumeraProtocolloRegistrato(vlt::db::Connection &c, int IDProtocollo, int *numero, QString *errore);

// The same for an entry this save has just inserted without a number, of
// this date, direction and sector, under a write turn that already holds
// the ledger's lock: nothing is read back. Its classified number, from
// `modelloTitolario` when one is given, is written in the same statement.
bool NumeraNuovoProtocollo(vlt::db::Connection &c, int IDProtocollo, const QDateTime &data, int verso,
                           int settore, const QString &modelloTitolario, int *numero, QString *errore);
// The same under the options the turn has read already.
bool NumeraNuovoProtocollo(vlt::db::Connection &c, int IDProtocollo, const QDateTime &data, int verso,
                           int settore, const QString &modelloTitolario, const OpzioniNumerazione &opzioni,
                           int *numero, QString *errore);

// The ledger of issued numbers: one row per number given (year, sequence,
// number, unique), the sequence written as the options in force made it:
// "N" one yearly sequence, "E<direction>", "S<sector>" (0: none),
// "E<direction>S<sector>".
extern const char *const kTabellaNumeriEmessi;

// Completes the ledger table the upgrade has just made: its indexes, and a
// line for each stored entry under the options in force (each number once per
// sequence: entries that share a number keep it, and *nota says how many).
// Drops the unique number indexes of Protocolli it replaces. Runs inside the
// caller's transaction; false with the reason in *errore on failure.
bool PreparaNumeriEmessi(vlt::db::Connection &c, QString *nota, QString *errore);

// After the upgrade and whenever a numbering option changes: when the options
// in force are new to the ledger, files the stored entries under them (so a
// sequence goes on from its stored numbers) and makes the index on
// (sequence, date) that the date checks read, dropping those of other
// options; otherwise does nothing. *nota tells of entries that share a number.
bool AllineaNumerazione(vlt::db::Connection &c, QString *nota = nullptr);
