#pragma once
// Backups of the database and of the documents folder, without any window:
// the backup runner window and the exit sequence call these and show the
// result. An SQLite database is copied with SQLite's online backup, a server's
// database by pg_dump (custom format); either way a database in use still
// gives a consistent copy, written under a temporary name, checked, and only
// then renamed into place.

#include "core/files/RecordFolders.h"
#include "platform/db/Connection.h"

#include <QDateTime>
#include <QString>

#include <atomic>
#include <functional>

struct OpzioniBackup {
    // Follows a copy (pages or bytes done of total); returning false cancels.
    std::function<bool(qint64 done, qint64 total)> progress;
    // Set from any thread to cancel between two blocks of the copy.
    const std::atomic<bool> *cancel = nullptr;
    // The moment that names the backup; invalid means now.
    QDateTime adesso;
    // Off only where the check is timed on its own (the benchmark).
    bool verificaIntegrita = true;
};

struct EsitoBackup {
    EsitoCopia esito = EsitoCopia::Fallita;
    QString stamp;           // date text of this backup (DataUltimoBackup)
    QString chiaveMessaggio; // language key of the result text
    QString file;            // the database copy made, when one was
};

// The stamp text of a backup: one fixed form, so the rotation rebuilds the
// names of older backups whatever the regional settings say.
QString TestoDataBackup(const QDateTime &when);
// <folder>/BAK-<stamp with "/", " ", ":" as "-">_<database file name>; a
// server's database is named VeltronaDB.dump.
QString NomeFileBackupDatabase(const QString &folder, const QString &stamp,
                               vlt::db::Dialect dialect = vlt::db::Dialect::SQLite);
// Names of the combined job's database copy and of the documents copy.
QString NomeFileBackupCompleto(const QString &folder, vlt::db::Dialect dialect = vlt::db::Dialect::SQLite);
QString NomeCartellaBackupDocumenti(const QString &folder);

// Copies the connection's database to target: online backup (or pg_dump on
// a server) into a temporary file in the target's folder, check of the copy
// (integrity check, or pg_restore --list), fsync, rename over target, fsync
// of the folder. On failure or cancel target is untouched and the temporary
// file is gone; *messageKey (when given) names the language text that tells
// the user why: "0961" (folder or space), "BK05" (no pg_dump), "BK06" (the
// server's copy failed, *error holds its text).
EsitoCopia CopiaDatabase(vlt::db::Connection &conn, const QString &target, const OpzioniBackup &opzioni,
                         QString *error, QString *messageKey = nullptr);
// PRAGMA integrity_check on a database file, opened read-only.
bool VerificaIntegritaDatabase(const QString &file, QString *error);

// The database job with its two-copy rotation in PercorsoBackup (also the
// backup on exit). The older copy is deleted only after the new one is in
// place and checked; a failure shows the "0960"/"0961" box and changes no
// stored value and no earlier backup.
EsitoBackup EseguiBackUp(vlt::db::Connection &conn, const OpzioniBackup &opzioni = {});
// The documents job: CartellaDocumenti into <folder>/BAK_VLTDocuments.
EsitoBackup EseguiBackUpFileAssociati(const QString &cartellaBackup, const OpzioniBackup &opzioni = {});
// The combined job: the database to its fixed name, then the documents.
EsitoBackup EseguiBackUpDatabaseEFileAssociati(vlt::db::Connection &conn, const QString &cartellaBackup,
                                               const OpzioniBackup &opzioni = {});
// The job chosen by TipoBackup: "FileAssociati", "Tutto", else the database.
EsitoBackup EseguiBackupTipo(const QString &tipoBackup, vlt::db::Connection &conn,
                             const QString &cartellaBackup, const OpzioniBackup &opzioni = {});
