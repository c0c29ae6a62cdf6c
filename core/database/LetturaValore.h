#pragma once
// Statements on a connection that tell a failure from an empty
// result, with the number and text the failure reports show.

#include "platform/db/Connection.h"

#include <QString>
#include <QVariant>
#include <QVariantList>

#include <functional>

struct GuastoDB {
    int numero = 0;
    QString descrizione;
};

// The connection when it is open; else null, with the reason.
vlt::db::Connection *ConnessioneAperta(vlt::db::Connection &c, GuastoDB *g);

// First column of the first row (Null when there is none); false on failure.
bool LeggiValore(vlt::db::Connection &c, const QString &sql, const QVariantList &params, QVariant *out,
                 GuastoDB *g);
// Runs one statement; false on failure.
bool EseguiComando(vlt::db::Connection &c, const QString &sql, const QVariantList &params, GuastoDB *g);

// Runs leggi() again while it fails on a lock another program holds, until
// attesaMassimaMs have passed since the first try: the reads a save or a
// deletion makes before its turn wait within the save's own bound. leggi()
// shows nothing and returns false on failure, with the connection's error
// left as the failing statement set it. False with *occupato when the
// bound ran out, else false for any other failure.
bool LeggiEntroIlLimite(vlt::db::Connection &c, int attesaMassimaMs, const std::function<bool()> &leggi,
                        bool *occupato);

// A read a save needs before its turn that gave no answer: another program
// held the database past the save's bound (occupato), or it failed (guasto).
struct LetturaNonRiuscita {
    bool fallita = false;
    bool occupato = false;
    GuastoDB guasto;
};

// LeggiValore within the save's bound (LeggiEntroIlLimite); false with
// *esito filled when it gave no answer, which never reads as a value.
bool LeggiValoreEntroIlLimite(vlt::db::Connection &c, int attesaMassimaMs, const QString &sql,
                              const QVariantList &params, QVariant *out, LetturaNonRiuscita *esito);

// Its words for a refusal: DB07, or the driver's text.
QString TestoLetturaNonRiuscita(const LetturaNonRiuscita &esito);
// Tells it as the save would: DB07 (nothing written, the typed values stay)
// when held past the bound, else the error report of where it failed.
void MostraLetturaNonRiuscita(const QString &luogo, const LetturaNonRiuscita &esito);
