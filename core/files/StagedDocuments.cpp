#include "core/files/StagedDocuments.h"

#include "core/files/RawFileNames.h"
#include "core/files/RecordFolders.h"
#include "platform/settings/Settings.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QLockFile>
#include <QUuid>
#include <functional>
#include <map>
#include <memory>

namespace {

const QString kPending = QStringLiteral("pending");

bool holdsNoFile(const QString &folder);

// The folder a program stages in, with the lock that keeps it its own for the run.
struct Session {
    QString folder;
    std::unique_ptr<QLockFile> lock;
    Session() = default;
    Session(const Session &) = delete;
    Session &operator=(const Session &) = delete;
    // At a normal exit an empty folder goes with its lock; one holding files
    // stays for the next start.
    ~Session() {
        if (lock && !folder.isEmpty() && QFileInfo(folder).isDir() && holdsNoFile(folder))
            removeForGood(folder);
    }
};

std::map<QString, Session> &sessions() {
    static std::map<QString, Session> s;
    return s;
}

QString databaseTag(const QString &database) {
    return QString::fromLatin1(
        QCryptographicHash::hash(database.toUtf8(), QCryptographicHash::Sha1).toHex().left(16));
}

bool makePrivate(const QString &folder) {
    if (!QDir().mkpath(folder))
        return false;
    return QFile::setPermissions(folder,
                                 QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

bool isLeftover(const QString &name) {
    return name.startsWith(QLatin1String(".vlt-")) && name.endsWith(QLatin1String(".part"));
}

// A folder with nothing but empty folders in it, read by the names' bytes.
bool holdsNoFile(const QString &folder) {
    for (const RawDirEntry &e : listFolderRaw(folder))
        if (e.symLink || !e.dir || !holdsNoFile(e.path))
            return false;
    return true;
}

// No journal lies below the folder: nothing in it came by a move or was
// made there, so what it holds are copies thrown away with their record.
bool holdsNoJournal(const QString &folder) {
    for (const RawDirEntry &e : listFolderRaw(folder)) {
        if (e.dir && !e.symLink) {
            if (!holdsNoJournal(e.path))
                return false;
        } else if (e.name.endsWith(QLatin1String(".moves")) || e.name.endsWith(QLatin1String(".record"))) {
            return false;
        }
    }
    return true;
}

// Calls work with the folder of each program that ended, holding its lock
// meanwhile so that two programs starting together never both touch it; then
// the folder goes once no journal is left in it (by the names' bytes).
void forEachEndedSession(const QString &root, const std::function<void(const QString &)> &work) {
    QStringList names;
    for (const QString &lock : QDir(root).entryList({QStringLiteral("session-*.lock")}, QDir::Files))
        names << lock.chopped(5);
    // A folder whose lock an earlier start took and let go, because the
    // folder still held files it could not put anywhere, is ended too: a
    // running program makes its lock before its folder.
    for (const QString &folder :
         QDir(root).entryList({QStringLiteral("session-*")}, QDir::Dirs | QDir::NoDotAndDotDot))
        if (!names.contains(folder))
            names << folder;
    for (const QString &name : std::as_const(names)) {
        QLockFile lock(root + QLatin1Char('/') + name + QStringLiteral(".lock"));
        lock.setStaleLockTime(0);
        if (!lock.tryLock(0))
            continue; // still running
        const QString folder = root + QLatin1Char('/') + name;
        if (work)
            work(folder);
        if (holdsNoJournal(folder))
            removeForGood(folder);
    } // each taken lock goes with its file
}

// What an ended program staged for a record never stored goes, unless a
// journal says something in it came by a move.
void removeEndedSessions(const QString &root) {
    forEachEndedSession(root, {});
}

} // namespace

QList<FileRimesso> RimettiSpostamentiDiProgrammiFiniti(const QString &root, QList<QStringList> *scritture) {
    QList<FileRimesso> esito;
    if (root.isEmpty())
        return esito;
    forEachEndedSession(root, [&](const QString &folder) {
        QStringList journals;
        QDirIterator it(folder, {QStringLiteral("*.moves"), QStringLiteral("*.record")},
                        QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext())
            journals << it.next();
        for (const QString &journal : std::as_const(journals)) {
            const QString staged = journal.section(QLatin1Char('.'), 0, -2);
            if (journal.endsWith(QLatin1String(".moves"))) {
                esito += RimettiSpostamenti(staged);
                continue;
            }
            if (scritture)
                *scritture += ScrittureRicordate(staged);
            DimenticaScritture(staged);
        }
    });
    return esito;
}

QString DefaultStagingRoot() {
    // Beside the user's other private folders, so that a test's own
    // configuration folder takes it along.
    return vlt::settings::configDir() + QStringLiteral("/staging");
}

QString StagingFolder(const QString &root) {
    Session &s = sessions()[root];
    if (s.lock && QFileInfo(s.folder).isDir())
        return s.folder;
    if (root.isEmpty() || !makePrivate(root))
        return {};
    removeEndedSessions(root);
    const QString name = QStringLiteral("session-%1-%2")
                             .arg(QCoreApplication::applicationPid())
                             .arg(QUuid::createUuid().toString(QUuid::Id128).left(8));
    auto lock = std::make_unique<QLockFile>(root + QLatin1Char('/') + name + QStringLiteral(".lock"));
    lock->setStaleLockTime(0);
    if (!lock->tryLock(0) || !makePrivate(root + QLatin1Char('/') + name))
        return {};
    s.folder = root + QLatin1Char('/') + name;
    s.lock = std::move(lock);
    return s.folder;
}

QString PendingFolder(const QString &root, const QString &database, int id) {
    return root + QLatin1Char('/') + kPending + QLatin1Char('/') + databaseTag(database) + QLatin1Char('-') +
           QString::number(id);
}

bool HasPendingDocuments(const QString &root, const QString &database, int id) {
    return !root.isEmpty() && id > 0 && QFileInfo(PendingFolder(root, database, id)).isDir();
}

QList<int> PendingEntries(const QString &root, const QString &database) {
    QList<int> keys;
    if (root.isEmpty())
        return keys;
    const QString prefix = databaseTag(database) + QLatin1Char('-');
    const QStringList names =
        QDir(root + QLatin1Char('/') + kPending).entryList({prefix + QLatin1Char('*')}, QDir::Dirs);
    for (const QString &n : names) {
        bool ok = false;
        const int id = n.mid(prefix.size()).toInt(&ok);
        if (ok && id > 0)
            keys << id;
    }
    std::sort(keys.begin(), keys.end());
    return keys;
}

bool ParkStagedDocuments(const QString &root, const QString &staged, const QString &database, int id) {
    const QString target = PendingFolder(root, database, id);
    if (staged.isEmpty() || !QFileInfo(staged).isDir() || !makePrivate(root + QLatin1Char('/') + kPending))
        return false;
    // A pending folder of the same key is an earlier entry's that was deleted.
    if (QFileInfo(target).isDir())
        removeForGood(target);
    return QDir().rename(staged, target);
}

namespace {

// The files below a folder, by their paths relative to it (links as files).
void fileSotto(const QString &cartella, const QString &relativa, QStringList &out) {
    for (const RawDirEntry &e : listFolderRaw(cartella)) {
        const QString r = relativa.isEmpty() ? e.name : relativa + QLatin1Char('/') + e.name;
        if (e.dir && !e.symLink)
            fileSotto(e.path, r, out);
        else
            out << r;
    }
}

} // namespace

bool DeliverPendingDocuments(const QString &root, const QString &database, int id,
                             const QString &documentsRoot, QString *errore, QString *spostataIn) {
    const QString pending = PendingFolder(root, database, id);
    const QString target = documentsRoot + QLatin1Char('/') + QString::number(id);
    if (documentsRoot.isEmpty() || !QFileInfo(pending).isDir()) {
        *errore = QStringLiteral("nothing to move: %1").arg(pending);
        return false;
    }
    QLockFile lock(pending + QStringLiteral(".lock"));
    lock.setStaleLockTime(0);
    if (!lock.tryLock(0)) {
        *errore = QStringLiteral("another program is moving %1").arg(pending);
        return false;
    }
    // What an interrupted copy left: hidden partial files, and files already
    // in place that the pending folder holds too. Anything else is another
    // entry's: the whole folder goes aside, as the save moves it.
    QStringList presenti;
    fileSotto(target, QString(), presenti);
    QStringList leftovers;
    for (const QString &relativa : std::as_const(presenti)) {
        if (isLeftover(relativa.section(QLatin1Char('/'), -1))) {
            leftovers << target + QLatin1Char('/') + relativa;
            continue;
        }
        if (rawExists(pending + QLatin1Char('/') + relativa))
            continue;
        const CartellaRimasta r = SpostaCartellaRimastaIn(documentsRoot, QString::number(id));
        if (r.a.isEmpty()) {
            *errore = QStringLiteral("%1 already holds %2, which cannot be moved aside: %3")
                          .arg(target, shownFileName(relativa), r.motivo);
            return false;
        }
        if (spostataIn)
            *spostataIn = r.a;
        leftovers.clear(); // they went with it
        break;
    }
    for (const QString &f : std::as_const(leftovers))
        removeForGood(f);
    if (CopiaAlberoCartella(pending, target, {}, errore) != EsitoCopia::Riuscita)
        return false;
    // The pending folder goes only once every one of its files is in place.
    QStringList attesi;
    fileSotto(pending, QString(), attesi);
    for (const QString &relativa : std::as_const(attesi))
        if (!rawExists(target + QLatin1Char('/') + relativa)) {
            *errore = QStringLiteral("%1 did not arrive in %2").arg(shownFileName(relativa), target);
            return false;
        }
    if (!removeForGood(pending))
        qWarning("Pending folder not removed: %s", qPrintable(pending));
    return true;
}
