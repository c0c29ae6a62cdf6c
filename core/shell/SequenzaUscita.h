#pragma once
// The exit sequence of the main window, free of windows so a test drives it:
// the confirmation, the pending edits of the loaded sections' record bars,
// the window geometry and the database backup on exit.

#include <QList>
#include <QString>
#include <functional>

// One record bar whose edit the exit asks about.
class BarraInSospeso {
public:
    virtual ~BarraInSospeso() = default;
    // Language key of the question asked about this bar ("1771" ...).
    virtual QString ChiaveDomandaUscita() const = 0;
    // True while the bar inserts or edits a record (states 5 and 6).
    virtual bool ModificaInCorso() const = 0;
    // Validates and stores the record, as the bar's save command does;
    // false when the validation refused it (the bar stays in edit).
    virtual bool Salva() = 0;
    // Drops the edit, as the bar's cancel command does.
    virtual void Annulla() = 0;
};

// A section window with record bars that may hold pending edits.
class SezioneConModificheInSospeso {
public:
    virtual ~SezioneConModificheInSospeso() = default;
    // Its bars in the order the exit asks about them.
    virtual QList<BarraInSospeso *> BarreInSospeso() = 0;
};

class SequenzaUscita {
public:
    enum class Esito {
        Prosegui,                  // end the program
        Fermati,                   // stay open
        FermatiSullaCartellaBackup // stay open on the options section, backup folder box
    };

    // The loaded sections that may hold pending edits, in the order
    // register, contacts, reference archives, case files.
    std::function<QList<SezioneConModificheInSospeso *>()> sezioni;
    // Stores the main window's geometry.
    std::function<void()> memorizzaGeometria;
    // Runs the database backup into the folder (the backup window); the
    // exit goes on whatever its outcome.
    std::function<void(const QString &cartella)> eseguiBackup;

    // The whole sequence up to the shutdown, which the caller runs on Prosegui.
    Esito Esegui();
    // Without the confirmation: the session's end asks nothing more.
    Esito EseguiSenzaConferma();

    // The pending-edit pass alone; false when the exit must stop.
    bool SalvaModificheInSospeso();
    // The backup on exit; false when the user chose to set the folder first.
    bool BackupAllUscita();
};

// The text of the question asked when the backup folder is missing.
QString TestoCartellaBackupMancante(const QString &cartella);
