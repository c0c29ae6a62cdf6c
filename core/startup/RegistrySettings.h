#pragma once
// The program's machine-wide values (machine.ini, standing in for its own
// registry key), the per-user store, and the entry that starts the program
// with the desktop session: an XDG autostart file, the counterpart of the
// current user's run-at-start value.

#include <QString>

enum class RadiceRegistro { CurrentUser, LocalMachine };

// Key path that names the run-at-start entry of the current user.
inline const QString kChiaveEsecuzioneAutomatica = QStringLiteral("autostart");

// Writes a machine-wide text value. A failure is logged and told once a run,
// in the program's language, with the settings file's path.
void SaveSettingReg(const QString &app, const QString &section, const QString &name, const QString &text);
// A new run in the same process (tests) is told again.
void AzzeraAvvisoImpostazioni();
// Reads a machine-wide text value; "" when missing or unreadable (the latter
// with the "0024" error box).
QString GetSettingReg(const QString &app, const QString &section, const QString &name);

// Reads a value without any message: under LocalMachine the key path is
// "SOFTWARE\<app>\<section>" (or "<app>/<section>"); under CurrentUser the key
// kChiaveEsecuzioneAutomatica with the program title as value name answers the
// program path of the autostart entry. False (and "") when there is no value.
bool LeggiValoreRegistroConEsito(RadiceRegistro root, const QString &keyPath, const QString &name,
                                 QString &text);
QString LeggiValoreRegistro(RadiceRegistro root, const QString &keyPath, const QString &name);

// Removes a whole section of the per-user store; a missing one is no failure.
void EliminaSezioneImpostazioni(const QString &section);

// Start with the desktop session: writes or removes the autostart entry
// holding this program's path. True when the entry now is as asked.
bool AttivaEsecuzioneAutomatica();
bool DisattivaEsecuzioneAutomatica();

// $XDG_CONFIG_HOME/autostart/Veltrona.desktop (~/.config when unset).
QString FileEsecuzioneAutomatica();
// The Exec value that runs the program at the given path: one quoted
// argument with the escapes of the desktop-entry format.
QString ComandoExecDesktop(const QString &program);
// The program path of an Exec value written by ComandoExecDesktop (its first
// argument); "" when the value cannot be read.
QString ProgrammaDaComandoExec(const QString &exec);

// Where the database is, as the machine settings say (section
// "ServerDataBase"): the SQLite file in the database folder (the default), or a
// PostgreSQL server shared by the office's computers. No password is kept
// here: it is read from the file named by FilePassword (readable by its owner
// only), or else from ~/.pgpass.
struct ImpostazioniDataBase {
    bool server = false; // Tipo = "Server"
    QString host;
    int porta = 5432;
    QString database;
    QString utente;
    QString filePassword; // "~/" stands for the user's home folder
};
ImpostazioniDataBase LeggiImpostazioniDataBase();
void SalvaImpostazioniDataBase(const ImpostazioniDataBase &impostazioni);
