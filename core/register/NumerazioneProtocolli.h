#pragma once
// The numbering of the register and of the case files, and the counts that
// go with it. A protocol number counts within the calendar year of the
// entry's DataProtocollo and starts at 1 each year; the options may split the
// count further by direction and by sector.

#include "platform/db/Connection.h"

#include <QDateTime>
#include <QString>
#include <QVariantMap>
#include <functional>

// Mirror Opzioni.ProtocolloSeparatoEntrataUscita / ProtocolloSeparatoPerSettori.
extern bool NumerazioneSeparataEntrataUscita;
extern bool NumerazioneSeparataPerSettori;
// The latest date among the lower numbers and the earliest among the higher
// numbers of the entry being edited ("dd/MM/yyyy").
extern QString DataProtocolloPrecedente;
extern QString DataProtocolloSuccessivo;

// What places an entry in its sequence, as the entry window holds it.
struct SerieProtocollo {
    int EntrataUscita = 0; // 1 incoming, 2 outgoing, 0 not chosen
    int IDSettore = 0;     // 0: no sector chosen
};

// The next number of the entry's sequence (a preview: nothing is reserved);
// 0 after a reported failure.
int GeneraProgressivoProtocollo(vlt::db::Connection &conn, const QDateTime &data, const SerieProtocollo &serie);
// The latest protocol date of the sequence in that year; 31 December of the
// year before when there is none; invalid after a reported failure.
QDateTime DataUltimoProtocolloDellAnno(vlt::db::Connection &conn, const QDateTime &data, const SerieProtocollo &serie);
// The highest IDProtocollo of the year, whatever the sequence; 0 when none.
int UltimoProtocolloDellAnno(vlt::db::Connection &conn, const QDateTime &data);
// Sets DataProtocolloPrecedente and DataProtocolloSuccessivo for number
// `numero` of the sequence in the year of `data` (a date as typed).
void DataProtocolliPrecedenteESuccessivo(vlt::db::Connection &conn, int numero, const QString &data, const SerieProtocollo &serie);
// The next case-file number: the highest IDPratica plus 1.
int GeneraProgressivoPratica(vlt::db::Connection &conn);
// Loads the two numbering switches from Opzioni.
void ImpostaVariabiliProtocolliSeparati(vlt::db::Connection &conn);
// Distinct sectors among the register entries (no sector counts as one).
int NumSettoriProtocollo(vlt::db::Connection &conn);
int NumSettori(vlt::db::Connection &conn);
// Entries of the same document type and year with a lower IDProtocollo.
int ContaProtocolliTipoDocumento(vlt::db::Connection &conn, int idProtocollo, const QDateTime &data, const QString &tipoDocumento);

struct EsitoRegistrazione {
    bool ok = false;
    int IDProtocollo = 0;
    int NumProtocollo = 0;
    QString errore; // empty when the check refused the entry
};

// Called inside the transaction once the key and the number are in `valori`;
// may change the other values (e.g. FileAssociato) and returns false to refuse.
// It runs while the database is locked for writing: it must not wait for the user.
using ControlloRegistrazione = std::function<bool(QVariantMap &valori)>;

// Registers a new entry: takes the next key and the next number of its
// sequence and writes the row in one write transaction, so two programs
// registering at once never share a number. `valori` maps Protocolli
// columns to values and must hold DataProtocollo; EntrataUscita and IDSettore
// choose the sequence as the switches say. Any IDProtocollo or NumProtocollo
// given is replaced.
EsitoRegistrazione RegistraProtocollo(vlt::db::Connection &conn, const QVariantMap &valori,
                                      const ControlloRegistrazione &controllo = {});

// Creates, when missing, the indexes the options call for: the unique one on
// (year, sequence, number), which also finds the next number, and one on
// (sequence, date) for the last and the neighbouring dates; drops those of
// other options. Call it again after a numbering option changes. False (with
// the reason) when they cannot be made, e.g. because stored entries already
// share a number.
bool AssicuraIndiceNumerazione(vlt::db::Connection &c, QString *errore = nullptr);
