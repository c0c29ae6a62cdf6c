/*
 * Resets the shared run state for a register test, then sets the numbering options through the
 * connection given.
 */
#include "StatoRegistroDiProva.h"

#include "core/register/collDestinatari.h"
#include "core/register/collUtenti.h"
#include "core/startup/RunState.h"

#include <QDir>
#include <memory>

bool PreparaStatoRegistro(TestWorld &w, vlt::db::Connection &c) {
    StatoProgramma &s = Stato();
    s.IDUtenteCorrente = 1;
    s.UserIDCorrente = "admin";
    s.PermessiUtente = {};
    s.CartellaDocumenti = w.file("documenti");
    QDir().mkpath(s.CartellaDocumenti);
    s.CartellaTemp.clear();
    // New objects, so nothing left pending by an earlier test carries over.
    s.DestinatariProtocollo = std::make_shared<collDestinatari>();
    s.UtentiDaSegnalare = std::make_shared<collUtenti>();
    // Needs Opzioni to exist already; on failure the run state stays changed.
    return c.exec("UPDATE Opzioni SET ProtocolloSeparatoEntrataUscita = 0, ProtocolloSeparatoPerSettori = 0");
}
