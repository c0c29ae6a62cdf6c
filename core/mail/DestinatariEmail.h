#pragma once
// The rows of the e-mail recipients chooser and what its confirm gives, and
// the texts the send dialog remembers for each user.

#include "platform/db/SqlCondition.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

namespace vlt::db {
class Connection;
}

struct RigaDestinatarioEmail {
    QString IDContatto; // empty for a recipient typed by hand
    QString Nome, Email, PEC, Indirizzo, Comune, CAP, Provincia, Frazione, Nazione;
};

// The contact's row; false when there is none.
bool LeggiRigaDestinatario(vlt::db::Connection &conn, const QString &IDContatto, RigaDestinatarioEmail &riga);

enum class EsitoRiga { Aggiunta, NomeVuoto, Duplicato, SenzaIndirizzo };

// Whether the row has an address the confirm can take.
bool RigaConIndirizzo(const RigaDestinatarioEmail &r);

// Adds a row, or replaces the row at indice (-1: add). A contact already in
// another row is refused ("1035"); rows typed by hand have no key and are
// never duplicates of each other. A refused change leaves the list as it was.
EsitoRiga ImpostaRigaDestinatario(QList<RigaDestinatarioEmail> &righe, const RigaDestinatarioEmail &r,
                                  int indice = -1);

// What the confirm appends: each row's Email when usable, else its PEC,
// followed by ";".
QString IndirizziDaRighe(const QList<RigaDestinatarioEmail> &righe);

// The contact groups, key and name, in name order.
QList<QPair<int, QString>> ElencoGruppiEmail(vlt::db::Connection &conn);

struct EsitoGruppo {
    int Aggiunti = 0;
    QStringList SenzaIndirizzo; // members left out: neither Email nor PEC usable
};
// Appends the group's members that are not yet rows and have a usable
// address, with both addresses; the rows already there are kept as they are.
EsitoGruppo AggiungiContattiDaGruppo(vlt::db::Connection &conn, QList<RigaDestinatarioEmail> &righe,
                                     int IDGruppo);

// The chooser's contact search: the text found anywhere (letter case ignored,
// taken literally) in the name, e-mail, certified mail, province, town, hamlet
// or key. Columns: IDContatto, Cliente, Email, PEC, Indirizzo, Comune,
// Frazione, CAP, Provincia, Nazione.
vlt::db::SqlCondition SelectCercaContattiEmail(const QString &testo);

struct ValoriRicordati {
    QString Mittente, Oggetto, Messaggio;
    bool MemorizzaMittente = false, MemorizzaOggetto = false, MemorizzaMessaggio = false;
};

ValoriRicordati LeggiValoriRicordati(vlt::db::Connection &conn, int IDUtente);
// An unticked box stores an empty text; texts longer than their column are
// cut. Written in the write turn; false when it failed (conn says why).
bool ScriviValoriRicordati(vlt::db::Connection &conn, int IDUtente, const ValoriRicordati &v);
