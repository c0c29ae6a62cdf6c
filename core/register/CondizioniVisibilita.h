#pragma once
// Which register entries and case files a user may see. The conditions are
// meant for statements that read Protocolli or Pratiche under those names.

#include "core/database/LetturaValore.h"
#include "platform/db/Connection.h"
#include "platform/db/SqlCondition.h"
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <optional>

// A condition to put after WHERE (or into a bar's filter), its values bound to
// the ? placeholders in order. An empty text means no restriction. The text
// may hold a top-level OR: put it in parentheses when joining it with AND.
using CondizioneSQL = vlt::db::SqlCondition;

// The register's condition and its new-entry permission.
struct CondizioneProtocolli : CondizioneSQL {
    // For the register bar's NuovoEnabled; unset leaves the bar as it is.
    std::optional<bool> NuovoEnabled;
};

// Matches no row: what a condition becomes when it could not be built.
CondizioneSQL CondizioneNessunaRiga();

// The register entries user idUtente may see (the built-in administrator: all).
CondizioneProtocolli CondizioneBarraProtocolli(vlt::db::Connection &conn, int idUtente);
// The case files user idUtente may see.
CondizioneSQL CondizioneBarraPratiche(vlt::db::Connection &conn, int idUtente);
// The same two without a box, for a routine that runs while a write turn is
// held: false with the failure (the condition then matches no row).
bool LeggiCondizioneProtocolli(vlt::db::Connection &conn, int idUtente, CondizioneProtocolli *out,
                               GuastoDB *guasto);
bool LeggiCondizionePratiche(vlt::db::Connection &conn, int idUtente, CondizioneSQL *out, GuastoDB *guasto);
// The same cases as a condition on a key column named IDPratica, for the
// pickers that list case files by their own query (the register's combo and
// type-ahead); empty when the user may see every case.
CondizioneSQL CondizionePraticheVisibili(vlt::db::Connection &conn, int idUtente);
// The same from the case files' condition as read above.
CondizioneSQL CondizionePraticheVisibili(CondizioneSQL pratiche);
// Both conditions for a window that opens with them, in one statement where
// the two readers above send seven; false with the failure (each then
// matches no row).
bool ReadBothConditions(vlt::db::Connection &conn, int idUtente, CondizioneProtocolli *protocolli,
                        CondizioneSQL *pratiche, GuastoDB *g);

// One entry or one case file as the conditions above judge it: what a user
// may see of it, wherever its title or key would reach a window, a print or
// a notification. False when he may not, when it does not exist, or when the
// read failed (after its box).
bool ProtocolloVisibile(vlt::db::Connection &conn, int idUtente, int idProtocollo);
bool PraticaVisibile(vlt::db::Connection &conn, int idUtente, int idPratica);
// The same, without a box: false with the failure when it could not be read.
// An entry is judged in one read (a save checks it under its write turn, where
// on a server each read is a round trip).
bool LeggiProtocolloVisibile(vlt::db::Connection &conn, int idUtente, int idProtocollo, bool *visibile,
                             GuastoDB *g);
// The entry as that read finds it: there or not, visible to him, its case.
struct ProtocolloPerUtente {
    bool esiste = false;
    bool visibile = false;
    QVariant IDPratica;
};
bool LeggiProtocolloPerUtente(vlt::db::Connection &conn, int idUtente, int idProtocollo,
                              ProtocolloPerUtente *out, GuastoDB *g);
bool LeggiPraticaVisibile(vlt::db::Connection &conn, int idUtente, int idPratica, bool *visibile,
                          GuastoDB *g);
// An entry's case link (a key, or Null) as the user may be shown it: Null
// for a case he may not see.
QVariant PraticaMostrabile(vlt::db::Connection &conn, int idUtente, const QVariant &IDPratica);

// What the conditions above rest on for a user, as one text: his own-entries
// right and the sectors he sees. A change of his sectors leaves the
// conditions' text as it was; this text changes. Empty when it could not be
// read (after no box).
QString ImprontaVisibilita(vlt::db::Connection &conn, int idUtente);

// The sector is visible to the user (managed by all users, or he works in it).
// False with *guasto set (its description not empty) when it could not be read.
bool VerificaSettoreUtente(vlt::db::Connection &conn, int idUtente, int idSettore,
                           GuastoDB *guasto = nullptr);
// A notification row links the entry and the user.
bool VerificaProtocolloNotificato(vlt::db::Connection &conn, int idProtocollo, int idUtente);
