#pragma once
// The operations log: one LogOperazioni row per recorded operation, written
// only while the log is switched on, with the writer's user, time and the
// hardware address of the computer (several computers share one database).

#include "platform/db/Connection.h"
#include <QByteArray>
#include <QList>
#include <QString>
#include <functional>

// Appends a row: "<UserIDCorrente>:<text>"; 0 for an entry or case means none.
// A failure is shown and the caller may go on; false tells it the row is
// missing (true also while the log is off).
bool MemorizzaOperazione(vlt::db::Connection &conn, const QString &testo, int IDProtocollo, int IDPratica);
// The same without a box, for a caller holding the write lock: false with the
// reason in *errore (and the driver's number in *numero).
bool ScriviOperazione(vlt::db::Connection &conn, const QString &testo, int IDProtocollo, int IDPratica,
                      QString *errore, int *numero = nullptr);

// Takes back the newest row the signed-in user wrote with that text for the
// entry or case (an operation that did not stay done). False on a failure.
bool RitiraOperazione(vlt::db::Connection &conn, const QString &testo, int IDProtocollo, int IDPratica);
// The same for the row user IDUtente wrote as operazione (his name, ":" and
// the text), whoever is signed in now.
bool RitiraOperazioneDi(vlt::db::Connection &conn, int IDUtente, const QString &operazione, int IDProtocollo,
                        int IDPratica);
// What MemorizzaOperazione stores for the signed-in user as the operation.
QString OperazioneDellUtente(const QString &testo);

// One network adapter as the address choice needs it.
struct SchedaRete {
    QString nome;
    bool ethernet = false; // wired Ethernet (wireless and others are not)
    bool virtuale = false; // loopback, bridge, veth, tun/tap...: no card of its own
    QByteArray indirizzo;  // hardware address bytes
};

// The adapters of this computer, in the system's order.
QList<SchedaRete> ElencoSchedeRete();
// Replaces the adapter list (tests); an empty function restores the real one.
void ImpostaElencoSchedeRete(std::function<QList<SchedaRete>()> fonte);

// 12 upper-case hex digits of the last wired Ethernet card of the list;
// empty when there is none.
QString IndirizzoMACDa(const QList<SchedaRete> &schede);
// The same over this computer's adapters, read anew at each call.
QString LeggiIndirizzoMAC();
// Bytes 0..5 as two upper-case hex digits each; missing bytes count as "00".
QString FormattaIndirizzoMAC(const QByteArray &bytes);
