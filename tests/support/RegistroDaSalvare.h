/*
 * Seeds one register through c, opens conn as a second connection to the same database, and builds
 * the records a test hands to the save routine. The constructor chains its database steps on ok,
 * so the first failure skips the rest and a test should check ok before relying on the rows.
 */
#pragma once
// An entry to save and its register, for the tests of the one save routine:
// entry 1 of 2024 with one further recipient, numbered in the ledger.

#include "DatabaseDelProgramma.h"
#include "TestDatabase.h"
#include "core/register/NumerazioneProtocolli.h"
#include "core/register/SalvataggioProtocollo.h"
#include "core/startup/RunState.h"

#include <QDir>

struct RegistroDaSalvare : DatabaseDelProgramma {
    vlt::db::Connection conn; // the clerk's, with a short wait per statement
    RegistroDaSalvare() {
        // The numbering is aligned before entry 1 exists, so its IssuedNumbers row is inserted by
        // hand and must agree with it: 2024, number 1. MIN picks existing type keys without
        // assuming their values. A statement on conn waits at most 300 ms for a lock.
        ok = ok && AllineaNumerazione(c) && ApriDatabaseDiProva(conn, IndirizzoDatabaseDiProva(c), 300) &&
             c.exec("INSERT INTO Settori (IDSettore, Settore) VALUES (2, 'Ragioneria')") &&
             c.exec("INSERT INTO Protocolli (IDProtocollo, NumProtocollo, DataProtocollo, EntrataUscita, "
                    "Oggetto, IDSettore, Indirizzo, Note, MittenteDestinatario, IDTipoCorrispondenza, "
                    "IDTipoDocumento) SELECT 1, 1, '2024-03-01 00:00:00', 1, 'Prima', 2, 'Via Roma 1', "
                    "'Urgente', 'Rossi', MIN(tc.IDTipoCorrispondenza), MIN(td.IDTipoDocumento) "
                    "FROM TipiCorrispondenza tc, TipiDocumento td") &&
             c.exec("INSERT INTO IssuedNumbers (IssueYear, Series, Number, IDProtocollo) VALUES (2024, 'N', "
                    "1, 1)") &&
             c.exec("INSERT INTO DettaglioProtocolliClienti (IDProtocollo, MittenteDestinatario, Indirizzo) "
                    "VALUES (1, 'Bianchi', 'Via Po 2')");
        Stato().LogOperazioniAttivo = true;
        Stato().UserIDCorrente = QStringLiteral("mrossi");
        Stato().CartellaDocumenti = w.file("documenti");
        QDir().mkpath(Stato().CartellaDocumenti);
    }
    // Counts through c, so work conn has not committed yet is not seen.
    int conta(const QString &sql) { return c.scalar(sql).toInt(); }
    VoceProtocollo nuova(const QString &data = QStringLiteral("2024-05-02 00:00:00")) {
        VoceProtocollo v;
        v.valori = {{"DataProtocollo", data}, {"EntrataUscita", 1}, {"Oggetto", "Seconda"}};
        return v;
    }
    // Keeps the seeded key, date and number; only the subject changes, from "Prima" to "Corretta".
    VoceProtocollo modifica() {
        VoceProtocollo v;
        v.IDProtocollo = 1;
        v.valori = {{"DataProtocollo", "2024-03-01 00:00:00"},
                    {"EntrataUscita", 1},
                    {"Oggetto", "Corretta"},
                    {"NumProtocollo", 1}};
        v.perLog.IDProtocollo = 1;
        v.perLog.Oggetto = "Corretta";
        return v;
    }
};
