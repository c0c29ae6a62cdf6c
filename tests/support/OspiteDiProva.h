#pragma once
// The main window as a section sees it: its options and a connection, no
// other section loaded and no jumps.

#include "app/common/FinestraSezione.h"
#include "core/notifications/ImpostazioniUtente.h"
#include "core/options/OpzioniInstallazione.h"
#include "platform/db/Connection.h"

struct OspiteDiProva : OspiteSezioni {
    vlt::db::Connection &c;
    OpzioniUtenteCorrente utente;
    OpzioniProgramma installazione;
    explicit OspiteDiProva(vlt::db::Connection &conn) : c(conn) {}
    vlt::db::Connection &connessione() const override { return c; }
    OpzioniUtenteCorrente &OpzioniUtente() override { return utente; }
    OpzioniProgramma &OpzioniInstallazione() override { return installazione; }
    FinestraSezione *VaiASezione(const QString &) override { return nullptr; }
    FinestraSezione *Sezione(const QString &) const override { return nullptr; }
    void ApplicaOpzioneAlleSezioni(const QString &, bool) override {}
    void MDIForm_Resize() override {}
    void ImpostaLimitazioniInBaseAPermessi() override {}
    void Esci() override {}
};
