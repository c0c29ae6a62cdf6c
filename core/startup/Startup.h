#pragma once
// The rules of the start-up road and of shutdown, free of the shell's windows
// so that tests run them without an event loop. The road itself (`Main`) is
// in app/main-window, beside the windows it opens.

#include "core/database/DatabaseSchema.h"
#include "platform/db/Connection.h"

#include <QString>

#include <functional>

class QObject;

inline const QString kCartellaProgrammaUtente = QStringLiteral("Veltrona");
inline const QString kNomeCartellaDocumenti = QStringLiteral("VLTDocuments");
inline const QString kNomeCartellaDatabase = QStringLiteral("VLTDataBase");
inline const QString kNomeCartellaPratiche = QStringLiteral("Dossiers");

// Folder values as the road takes them from the settings: the documents
// folder is trimmed; both lose one trailing separator.
QString TogliSeparatoreFinale(const QString &folder);
QString NormalizzaCartellaDocumenti(const QString &stored);
QString NormalizzaCartellaDatabase(const QString &stored);

// First-run defaults: ~/Veltrona/VLTDocuments and ~/Veltrona/VLTDataBase.
QString CartellaDocumentiPredefinita();
QString CartellaDatabasePredefinita();

// Creates a folder with its parents (mode and group as the umask and the
// parent folder give). When it cannot, tells the user (with the folder's
// path, and whether rights are the reason) and answers false.
bool PreparaCartella(const QString &folder);

// The information texts of the first-run folder windows.
QString TestoInfoDocumenti();
QString TestoInfoDatabase();
QString TestoInfoDatabaseMancante();
// The documents folder window's text when the documents root cannot be
// reached while a record's folder is listed.
QString TestoInfoDocumentiMancanti();

// First run: a new database file in the folder (which is created), made
// from the base schema and brought to the current version, readable by the
// user alone or the office's group (RendiPrivatoAlDatabase), as is a folder
// made for it. An existing file is never touched. On
// failure nothing is left behind, the user is told why (rights named as
// such), and the answer is false.
bool CreaDatabaseIniziale(const QString &folder);
// The group the machine setting Settings/GruppoDatabase names, whose members
// share the database file of this computer; empty: the user's alone.
QString GruppoDatabase();
// Gives a database file (0600) or the folder made for it (0700) to the user
// alone, or to that group as well (0660, and 2770 so that the journals made
// inside stay the group's). False with the reason in *errore.
bool RendiPrivatoAlDatabase(const QString &path, bool cartella, QString *errore);
// The documents folder (or a folder of it) made when missing, as PreparaCartella
// does; one made here takes the database's rule: the user's alone, or the
// office's group's (RendiPrivatoAlDatabase). A folder that was there keeps
// its mode.
bool PreparaCartellaDocumenti(const QString &folder);
// Removes what an interrupted creation left in the folder (files no running
// program holds); answers how many files went.
int RimuoviResiduiCreazione(const QString &folder);

// Opens the database file in the folder, asking for another folder when the
// file is missing or cannot be opened. True with the connection open and the
// folder stored as the given setting; false when the user gave up and the
// program was ended (ChiudiProgramma).
bool CreaConnessione(QString &cartella, const QString &nomeFile, vlt::db::Connection &conn,
                     const QString &sezione, const QString &valore, QObject *owner = nullptr);

// Folder-browse dialog; "" when cancelled.
QString SfogliaCartella(QObject *owner, const QString &prompt);
// True only for an existing folder (a file, a missing or unreadable path: false).
bool EsisteFile(const QString &path);

// Row counts of the register and the case files; 0 when the query fails or
// the connection is closed (ok, when given, tells a failure from an empty table).
int ContaProtocolli(vlt::db::Connection &c, bool *ok = nullptr);
int ContaPratiche(vlt::db::Connection &c, bool *ok = nullptr);

// Tells the user that a read at start failed on the connection. A damaged
// database is named as such, with the advice to restore a copy, and the run
// ends (false); any other failure shows the error box and the run goes on.
bool SegnalaLetturaFallita(vlt::db::Connection &conn, const QString &location);

// The connection shutdown closes: the one the start-up road opened (its
// owner keeps it; null when none is open).
void ImpostaConnessioneDaChiudere(vlt::db::Connection *c);
// How shutdown closes the program's windows (the app layer sets it).
void ImpostaChiusuraFinestre(std::function<void()> chiudi);
// Closes the connection of the run, when there is one.
void ChiudiConnessione();
// Shutdown: closes every window and the connection, then ends the run.
void ChiudiProgramma();
// True while the shutdown closes the windows: they close without asking.
bool ChiusuraProgrammaInCorso();
// Ends the run at once: the running event loops return and the start-up road
// and main() stop at their next check.
void TerminaProgramma(int code = 0);
bool ProgrammaTerminato();
int CodiceUscita();
// Clears the end mark, for a new run in the same process (tests).
void AzzeraTerminazione();

// The road to the office's shared server (the machine settings say
// "ServerDataBase/Tipo=Server"). On failure the user reads why and chooses:
// Retry tries again, Ignore asks for the database settings again (the
// caller shows the window), Abort ends the program (ChiudiProgramma).
enum class EsitoConnessioneServer { Aperta, Impostazioni, Terminato };
EsitoConnessioneServer CreaConnessioneServer(vlt::db::Connection &conn);
