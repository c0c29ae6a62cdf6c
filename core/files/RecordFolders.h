#pragma once
// Record folders: the documents folder of each register entry and case file,
// the working folders where a record still being created collects its files,
// and the small file routines the record windows share.
//
// Folder names of records (K) come from keys and case numbers; a name is only
// accepted as one plain folder name (see ChiaveCartellaValida), so no caller
// can make these routines reach outside the documents root or the run's
// private temporary folder.

#include "core/files/RawFileNames.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

class QMimeData;

// Sub-folder of the documents root (and of the temporary folder) holding the
// folders of case files.
inline const QString kCartellaDossiers = QStringLiteral("Dossiers");

// True when name is one plain folder name: not empty, not "." or "..", without
// "/" or "\" and without control characters.
bool ChiaveCartellaValida(const QString &name);

// True when <documents root>/K holds anything but empty folders (a file or a
// link at any depth), or something that is no folder carries its name: a
// register entry never takes over what an earlier entry of its key left.
bool CartellaProtocolloOccupata(const QString &K);

// Moves the working folder of a register entry (Stato().CartellaLavoroProtocollo)
// into <documents root>/K. False, with both folders left as they were, when the
// target is taken (CartellaProtocolloOccupata), K is refused or any file could
// not be copied and checked; empty folders left in the target go first. The
// working folder is removed only after every file arrived intact.
bool SalvaCartellaLavoroProtocollo(const QString &K);
// The same for a case file (Stato().CartellaLavoroPratica into
// <documents root>/Dossiers/K); refused when the target exists at all.
bool SalvaCartellaLavoroPratica(const QString &K);
// Moves the content of working folder S into D the same way; refused when D
// exists at all.
bool SpostaCartellaLavoro(const QString &S, const QString &D);

// A fresh, empty working folder <CartellaTemp>/K for an entry being created
// (what an abandoned entry of that key staged there goes, sub-folders too).
void PreparaCartellaLavoro(const QString &K);
// A fresh working folder <CartellaTemp>/Dossiers/K for a case being created.
void PreparaCartellaLavoroPratica(const QString &K);

// A file moved into a record's staged folder has left its place: it is
// remembered beside the folder (<folder>.moves, so it survives a crash) until
// the record is saved, and a cancel puts it back where it came from. A
// preparation of the same folder never empties it while it holds such a
// file. A document made in the folder (a template's copy) is remembered with
// no source: it has nowhere to go back to and stays with the folder.
// False when the journal could not be written: the caller must not move the
// file then.
bool RicordaSpostamento(const QString &cartellaStaged, const QString &sorgente, const QString &destinazione);
// True while the folder's journal holds a remembered file.
bool SpostamentiRicordati(const QString &cartellaStaged);
// Puts every remembered file that is still in the folder back at its source
// (never over a file that took its place meanwhile). Returns the names of
// those that stayed in the folder; what went back is forgotten.
QStringList RestituisciSpostamenti(const QString &cartellaStaged);
// Where a remembered file went when its record is given up for good (a new
// record cancelled, a program that ended in the middle of an edit).
struct FileRimesso {
    QString nome;         // its name in the staged folder, as shown
    QString sorgente;     // where it came from; empty when made in the folder
    QString ora;          // where it is now; empty when in the trash
    bool cestino = false; // in the desktop's trash
    bool rimasto = false; // nowhere to go: still in the staged folder, remembered
};
// Empties the folder of every remembered file: back at its source, or
// beside it under a free name when that place is taken meanwhile; one made
// in the folder or whose source folder is out of reach goes to the trash,
// or stays remembered when there is none.
QList<FileRimesso> RimettiSpostamenti(const QString &cartellaStaged);
// A remembered file (or a folder holding some) renamed in the staged folder.
void SpostamentoRinominato(const QString &cartellaStaged, const QString &da, const QString &a);
// A remembered file (or a folder holding some) deleted by the user: nothing
// of it is to go back, and a later file of its name is not it.
void SpostamentoEliminato(const QString &cartellaStaged, const QString &path);
// After the save: the files are the record's now (what was written about
// them at once stays too).
void DimenticaSpostamenti(const QString &cartellaStaged);

// A record that already has its folder: a file a move is about to replace
// is set aside first into cartellaAccantonati (a folder of the program's own
// staging area), remembered there with its place in the record as its
// source, so that a cancel (RimettiSpostamenti) and the next start after a
// crash find it. False, with the file left in its place, when it could not
// be remembered or moved.
bool AccantonaSostituito(const QString &cartellaAccantonati, const QString &path, QString *errore = nullptr);
// After the record's save: what was set aside goes to the desktop's trash;
// what no trash takes stays remembered for the next start.
void ScartaAccantonati(const QString &cartellaAccantonati);
// At the record's cancel: each goes back to its place, or beside it under a
// free name when the moved file holds it (RimettiSpostamenti).
QList<FileRimesso> RimettiAccantonati(const QString &cartellaAccantonati);

// What a record wrote to the database at once about its staged files (a
// fingerprint, a log row), remembered beside the folder (<folder>.record)
// until the record is saved or cancelled, so that the next program can take
// it back after one that ended in the middle of the edit. A note is the
// caller's own fields.
void RicordaScrittura(const QString &cartellaStaged, const QStringList &nota);
QList<QStringList> ScrittureRicordate(const QString &cartellaStaged);
void DimenticaScritture(const QString &cartellaStaged);

// Removes the entry's whole folder <documents root>/K, sub-folders included:
// to the desktop's trash where it can go there, else deleted.
void EliminaFileProtocollo(const QString &K);
// Deletes the files directly in the case's folder; sub-folders stay.
void EliminaFilePratica(const QString &K);

// A record folder's items as its documents list shows them, read by their
// bytes: the files (hidden ones left out) by name, then the sub-folders.
QList<RawDirEntry> VociCartellaDocumenti(const QString &cartella);
// Their names as shown, in the same order.
QStringList NomiCartellaDocumenti(const QString &cartella);

// Before a new entry's own documents arrive in <documents root>/K: the folder
// an earlier entry of the same key left there (files, sub-folders, even
// empty ones) is moved aside to a free name beside it, so that the new entry
// never lists what it was not given. An empty folder stays.
struct CartellaRimasta {
    QString da, a;         // moved from da to a; both empty when nothing was there
    bool bloccata = false; // something is there and could not be moved (da set)
    QString motivo;        // why not, in the system's words
};
CartellaRimasta SpostaCartellaRimasta(const QString &K);
// The same under another documents root.
CartellaRimasta SpostaCartellaRimastaIn(const QString &radice, const QString &K);

// The folder name for a new case's documents: the case number, or the number
// followed by "(n)" with the first n whose folder does not exist yet.
QString NomeCartellaPraticaLibera(const QString &numeroPratica);

enum class EsitoCopia { Riuscita, Fallita, Annullata };

// Copies the content of folder source into destination (made when missing):
// files of the same name are replaced, files only in the destination stay.
// Every file is copied under a temporary name and checked before any is put
// in place, so a failed or cancelled copy leaves no half file under a real
// name. progress(done, total) follows the bytes copied; false cancels. A
// destination inside the source is refused.
EsitoCopia CopiaAlberoCartella(const QString &source, const QString &destination,
                               const std::function<bool(qint64, qint64)> &progress, QString *error);

// Copies a file, replacing the destination; false (after a message) when the
// destination is not there afterwards.
bool CopiaFile(const QString &source, const QString &destination);

// The run's private temporary folder (mode 0700, removed at exit; made again
// if something removed it meanwhile). Empty, after a message, when none can
// be made.
QString TempDirectory();
// Work folder of the file fingerprint, inside the run's temporary folder.
QString TempDirectoryOB();

// False when the name holds a character refused in file names on the systems
// whose computers may share the documents folder: * : / \ " ? < > | or NUL.
bool NomeFileValido(const QString &name);

// Deletes a file, or the files matching wildcards in the last part of the
// path; errors are ignored.
void EliminaFile(const QString &path);

// True when a file can be created in the folder and deleted again.
bool VerificaScritturaCartella(const QString &folder);

// True when the dropped items include a folder.
bool VerificaFileTrascinati(const QMimeData *data);

// Copies a file or a folder (with its content) into cartella under its own
// name, or moves it there with sposta. A file that is already there is
// replaced only when sostituisci (given the destination path) says yes; the
// copies of one item are put in place together, and a moved source goes
// only once its copies arrived intact. A folder is never copied into itself.
// False when anything could not be copied (errore tells what).
// With arrivo: the item takes nome (the source's own when empty), and a
// moved source leaves its place only once ricorda(destination) said yes;
// dimentica(destination) is told when the move failed after that.
struct ArrivoVoce {
    QString nome;
    std::function<bool(const QString &destinazione)> ricorda;
    std::function<void(const QString &destinazione)> dimentica;
};
bool CopiaVoceInCartella(const QString &sorgente, const QString &cartella, bool sposta,
                         const std::function<bool(const QString &destinazione)> &sostituisci,
                         QString *errore = nullptr, const ArrivoVoce &arrivo = {});

// A name of the folder that nothing carries: nome, else "base(n).ext" (cut
// to fit the system's length of a name); empty when none is free.
QString NomeLiberoAccanto(const QString &cartella, const QString &nome);
