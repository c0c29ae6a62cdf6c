#pragma once
// The state of the run: filled by start-up and login, read by every window.

#include <QColor>
#include <QString>

#include <memory>

class collDestinatari;
class collUtenti;

// Program title: names the settings key, the autostart entry and message boxes.
inline const QString kTitoloProgramma = QStringLiteral("Veltrona");

// Rights of the signed-in user, named as their Utenti columns.
struct PermessiUtenteT {
    bool NuovoDisabilitato = false;
    bool ModificaDisabilitato = false;
    bool EliminaDisabilitato = false;
    bool VisualizzaSoloPropri = false;
    bool GestioneUtenti = false;
    bool GestioneTipiDocumenti = false;
    bool GestioneTipiCorrispondenza = false;
    bool GestioneSettori = false;
    bool GestionePratiche = false;
    bool GestioneOpzioniUtility = false;
};

struct StatoProgramma {
    QString CartellaDocumenti; // documents root, no trailing separator
    QString CartellaDatabase;  // database folder, no trailing separator
    QString CartellaTemp;
    QString CartellaLavoroProtocollo; // folder whose files the register window shows
    QString CartellaLavoroPratica;    // folder whose files the case-file window shows
    QColor ColoreCampoModificabile{255, 255, 255};
    QColor ColoreCampoAttivo{192, 255, 255};
    QColor ColoreCampoConsultazione{248, 248, 248};
    QColor ColoreSfondoForm{248, 248, 248};
    int NumeroPratiche = 0;
    bool LogOperazioniAttivo = false;
    int IDUtenteCorrente = 0;
    QString UserIDCorrente;
    PermessiUtenteT PermessiUtente;
    QString StampantePredefinitaSalvata;
    // Rows chosen while a record is edited, stored when it is saved; the main
    // window creates them when it loads.
    std::shared_ptr<collDestinatari> DestinatariProtocollo;
    std::shared_ptr<collUtenti> UtentiDaSegnalare;
    std::shared_ptr<collUtenti> UtentiDaSegnalarePratica;
};

// The program-wide state (one per process).
StatoProgramma &Stato();
