#pragma once
// The sector a new entry takes: the rule on the register window's sector
// list, the stored position UltimoSettore, and the sectors the signed-in user
// works in (those linked to the user and those every user handles).

#include "platform/db/Connection.h"

#include <QString>
#include <QStringList>
#include <QVariantList>

// The position text stored as UltimoSettore, or -1 when it is missing, no
// number or outside a list of conteggio entries.
int PosizioneUltimoSettore(const QString &salvato, int conteggio);

// What the new-entry sequence does before the picker. posizione: the entry of
// the sector list to select (-1: leave the list as it is); apriSelettore: the
// user works in two or more sectors and chooses; mostraSettore: the label
// shows the chosen sector's name afterwards (not with a single sector).
struct RegolaSettore {
    int posizione = -1;
    bool apriSelettore = false;
    bool mostraSettore = true;
};
RegolaSettore RegolaSettoreNuovoProtocollo(const QStringList &settori, const QString &ultimoSettore,
                                           const QStringList &settoriUtente);

// The entry of settori whose text equals testo (the first such), or -1.
int PosizioneSettore(const QStringList &settori, const QString &testo);

// The sector picker's rows: IDSettore, Settore and the first 100 characters
// of the note, one row per sector the user works in.
QString SelectSettoriUtente();
QVariantList ValoriSettoriUtente(int IDUtente);
// Their names, in the same order.
QStringList SettoriUtente(vlt::db::Connection &conn, int IDUtente);
