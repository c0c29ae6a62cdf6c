#pragma once
// What the two notice-board dialogs do with the service: the checks when they
// open, the publish run and the withdrawal. The entry's Pubblicato flag only
// changes when the service has confirmed; every other outcome leaves it as
// it was and tells the dialog why.

#include "core/files/RawFileNames.h"
#include "core/noticeboard/AlboPretorio.h"

#include <QDate>
#include <QStringList>

#include <functional>

// Publish dialog's open check.
struct VerificaApertura {
    enum Esito {
        GiaPubblicata,        // the service has it: flag set, manage dialog next
        IndirizzoNonValido,   // the service refuses this computer's address
        TipologiaNota,        // ready to publish
        TipologiaSconosciuta, // ask the user whether to add the type
        Fallita,              // no answer, or one that cannot be used
    };
    Esito esito = Fallita;
    QString IDTipologia;
    QString errore;
};
VerificaApertura VerificaAperturaPubblica(vlt::db::Connection &conn, ServizioAlbo &s,
                                          const ImpostazioniAlbo &imp, const VoceAlbo &voce);
// Adds the type at the service; the answer's field 2 is the type's key.
VerificaApertura AggiungiTipologia(ServizioAlbo &s, const ImpostazioniAlbo &imp, const VoceAlbo &voce);

// Manage dialog's check.
struct VerificaGestione {
    enum Esito { Pubblicata, NonPubblicata, IndirizzoNonValido, Altro, Fallita };
    Esito esito = Fallita;
    QString IDPubblicazione;
    QString errore;
};
// On NonPubblicata the flag is cleared.
VerificaGestione VerificaPubblicazione(vlt::db::Connection &conn, ServizioAlbo &s,
                                       const ImpostazioniAlbo &imp, const VoceAlbo &voce);

// The PDF documents of a folder (not its sub-folders, not hidden files), in
// the order the entry's documents list shows them, every name by its bytes.
QList<RawDirEntry> VociPubblicabili(const QString &cartella);
// Their full paths.
QStringList DocumentiPubblicabili(const QString &cartella);

// Dates of the publication period as the service takes them.
QString TestoDataAlbo(const QDate &d);
// Days from the start to the end date.
int GiorniPubblicazione(const QDate &inizio, const QDate &fine);

struct EsitoPubblicazione {
    enum Esito {
        Online,          // flag set, log row written
        DatiRifiutati,   // the data request was refused: nothing at the service
        InvioInterrotto, // half-made at the service (see IDPubblicazione)
        OnlineRifiutato, // all files sent, going online refused: flag unchanged
        StatoIgnoto,     // the data request was not confirmed and the service's state is unknown
    };
    Esito esito = DatiRifiutati;
    QString IDPubblicazione;
    QString errore;            // why, when the run did not go online
    bool annullata = false;    // the user stopped it
    bool statoChiesto = false; // the service was asked for the entry after a lost answer
    int inviati = 0;           // upload answers received
    QString rifiuto;           // he may no longer see the entry: nothing was sent
};
// The data request (sent once), one upload per file, then online; the flag
// only once the service put it online. A data request not confirmed may
// still have been stored: the service is asked for the entry, and the run
// goes on with the publication it holds, so that nothing is published twice.
// An answer to going online that is lost is asked for the same way: the
// flag is set when the service shows this publication.
// avanzamento(0) when the uploads begin, avanzamento(n) after each answer.
// User idUtente (0: a routine of the program) who may no longer see the
// entry sends nothing.
EsitoPubblicazione PubblicaDocumento(vlt::db::Connection &conn, ServizioAlbo &s, const ImpostazioniAlbo &imp,
                                     const VoceAlbo &voce, const DatiPubblicazione &dati,
                                     const QStringList &file,
                                     const std::function<void(int)> &avanzamento = {}, int idUtente = 0);

struct EsitoRitiro {
    enum Esito { Eliminata, Rifiutata, Fallita };
    Esito esito = Fallita;
    QString errore;
};
// Asks the service to withdraw the publication; on "_ELIMINATA_" the flag is
// cleared, and with registra a log row written. Refused as a publication
// (Fallita, the message in errore, nothing asked).
EsitoRitiro RitiraPubblicazione(vlt::db::Connection &conn, ServizioAlbo &s, const ImpostazioniAlbo &imp,
                                const VoceAlbo &voce, const QString &IDPubblicazione, bool registra,
                                int idUtente = 0);

// Log texts of a publication and of a withdrawal.
QString TestoLogPubblicazione(const VoceAlbo &voce);
QString TestoLogRitiro(const VoceAlbo &voce);
