#pragma once
// Documents of a register entry wait in the user's own staging area until
// they have arrived in the entry's documents folder. The area lives in the
// user's configuration folder, so it survives the program's exit and a crash; each
// running program stages in a folder of its own, locked for its run, so two
// programs never share one. Once an entry is stored, its staged folder is
// renamed into the entry's pending folder (named by database and key), and
// the documents are copied from there into <documents root>/<key>; the
// pending folder goes only once every file arrived intact. A move that
// failed, or was cut short by a crash, leaves the pending folder to be
// offered again.

#include "core/files/RecordFolders.h"

#include <QList>
#include <QString>

// Files moved into a record by a program that ended in the middle of the
// record's edit (killed, crashed) and never saved nor cancelled it: each goes
// back where it came from as at a cancel of a new record (RimettiSpostamenti).
// Only the folders of programs no longer running are touched. The notes of
// what such an edit wrote at once (RicordaScrittura) go to *scritture, for
// the caller to take back.
QList<FileRimesso> RimettiSpostamentiDiProgrammiFiniti(const QString &root,
                                                       QList<QStringList> *scritture = nullptr);

// <configuration folder>/staging: the default staging root.
QString DefaultStagingRoot();

// This program's own staging folder under root, made (mode 0700) and locked
// at the first call; empty when none can be made.
QString StagingFolder(const QString &root);

// The pending folder of entry `id` of `database` (the connection's file name
// or server address) under root.
QString PendingFolder(const QString &root, const QString &database, int id);
bool HasPendingDocuments(const QString &root, const QString &database, int id);
// The keys of `database` whose documents are pending, in key order.
QList<int> PendingEntries(const QString &root, const QString &database);

// After the entry's commit: moves the staged folder into the entry's pending
// folder (a rename within the staging root). False when it could not; the
// staged files stay where they were.
bool ParkStagedDocuments(const QString &root, const QString &staged, const QString &database, int id);

// Copies the pending documents, every name by its bytes, into
// <documentsRoot>/<id>, then removes the pending folder once each of them is
// there. Leftover ".part" files of an earlier try are removed first; files an
// interrupted move already put in place are replaced. A target that holds a
// file the pending folder does not (an earlier entry's of the same key) is
// moved aside first, as at the save, and *spostataIn names where it went.
// False when anything did not arrive, the target could not be moved aside or
// another program is moving the same documents: *errore says why and the
// pending folder stays.
bool DeliverPendingDocuments(const QString &root, const QString &database, int id,
                             const QString &documentsRoot, QString *errore, QString *spostataIn = nullptr);
