/*
 * Stores settings as text in two INI files of one folder, machine.ini and user.ini. Each read or
 * write builds its own QSettings on the file; writes sync before they return and report whether
 * that worked. Machine values are addressed by section and key, user values by application,
 * section and key. removeUnfinishedWrites clears temporary copies that interrupted writes left
 * beside either file, holding the lock that a write takes.
 */
#include "platform/settings/Settings.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QLockFile>
#include <QRegularExpression>
#include <QSettings>
#include <QStandardPaths>

namespace vlt::settings {

namespace {
QString sectionKey(const QString &section, const QString &key) {
    return section + QLatin1Char('/') + key;
}

// Without the explicit sync the destructor would write the changes, too late for the caller to
// learn of a failure.
bool syncOk(QSettings &s) {
    s.sync();
    return s.status() == QSettings::NoError;
}
} // namespace

// An environment variable that is set but empty counts as unset. The folder is created here,
// before a path inside it is handed out.
QString configDir() {
    QString dir = qEnvironmentVariable("VELTRONA_CONFIG_DIR");
    if (dir.isEmpty())
        dir = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
              QStringLiteral("/Veltrona");
    QDir().mkpath(dir);
    return dir;
}

QString machineFile() {
    return configDir() + QStringLiteral("/machine.ini");
}
QString userFile() {
    return configDir() + QStringLiteral("/user.ini");
}

void removeUnfinishedWrites() {
    for (const QString &file : {machineFile(), userFile()}) {
        // The same lock a write holds while its temporary copy exists.
        const QString lockName = file + QStringLiteral(".lock");
        QLockFile lock(lockName);
        if (!lock.tryLock(1000)) {
            // A lock file a kill left without its owner's name would hold
            // every write of this start for half a minute; a live writer
            // names itself as soon as it makes the file.
            qint64 pid = 0;
            QString host, app;
            const QFileInfo li(lockName);
            // The file is skipped, its copies left alone, unless the lock is held by someone,
            // names no readable owner, still exists and is at least a second old. Only then is it
            // removed and the lock tried once more without waiting. A nameless lock file 400 ms
            // old may belong to a writer just starting, so it stays.
            if (lock.error() != QLockFile::LockFailedError || lock.getLockInfo(&pid, &host, &app) ||
                !li.exists() || li.lastModified().msecsTo(QDateTime::currentDateTime()) < 1000 ||
                !lock.removeStaleLockFile() || !lock.tryLock(0))
                continue;
        }
        const QFileInfo fi(file);
        // A temporary copy is the file's name and six letters or digits.
        const QRegularExpression copia(QLatin1Char('^') + QRegularExpression::escape(fi.fileName()) +
                                       QStringLiteral("\\.[A-Za-z0-9]{6}$"));
        // The wildcard only narrows the listing. It also lets user.ini.lock through, which the
        // pattern then rejects for its four letters, so the lock held here is not deleted.
        const QStringList nomi =
            fi.dir().entryList({fi.fileName() + QStringLiteral(".*")}, QDir::Files | QDir::Hidden);
        for (const QString &n : nomi)
            if (copia.match(n).hasMatch())
                QFile::remove(fi.dir().filePath(n));
    }
}

// ok tells whether the file could be read, not whether the key was found: a missing key gives def
// and leaves ok true.
QString machineValue(const QString &section, const QString &key, const QString &def, bool *ok) {
    QSettings s(machineFile(), QSettings::IniFormat);
    if (ok)
        *ok = s.status() == QSettings::NoError;
    return s.value(sectionKey(section, key), def).toString();
}

// Tells a value stored as empty text from one that is missing, which machineValue with an empty
// def cannot.
bool hasMachineValue(const QString &section, const QString &key) {
    QSettings s(machineFile(), QSettings::IniFormat);
    return s.contains(sectionKey(section, key));
}

bool setMachineValue(const QString &section, const QString &key, const QString &value) {
    QSettings s(machineFile(), QSettings::IniFormat);
    s.setValue(sectionKey(section, key), value);
    return syncOk(s);
}

bool removeMachineValue(const QString &section, const QString &key) {
    QSettings s(machineFile(), QSettings::IniFormat);
    s.remove(sectionKey(section, key));
    return syncOk(s);
}

// The application becomes the INI section: app A, section B and key C are stored under [A] as B\C,
// whereas a machine value B/C is stored under [B] as C.
QString GetSetting(const QString &app, const QString &section, const QString &key, const QString &def) {
    QSettings s(userFile(), QSettings::IniFormat);
    s.beginGroup(app);
    return s.value(sectionKey(section, key), def).toString();
}

bool SaveSetting(const QString &app, const QString &section, const QString &key, const QString &value) {
    QSettings s(userFile(), QSettings::IniFormat);
    s.beginGroup(app);
    s.setValue(sectionKey(section, key), value);
    s.endGroup();
    return syncOk(s);
}

// All pairs go out with a single sync instead of one per value. If a key occurs twice, the later
// value wins.
bool SaveSettings(const QString &app, const QString &section, const QList<QPair<QString, QString>> &values) {
    QSettings s(userFile(), QSettings::IniFormat);
    s.beginGroup(app);
    for (const auto &[key, value] : values)
        s.setValue(sectionKey(section, key), value);
    s.endGroup();
    return syncOk(s);
}

// An empty key removes the whole section with its keys. If section is empty too, QSettings drops
// everything in the application's group.
bool DeleteSetting(const QString &app, const QString &section, const QString &key) {
    QSettings s(userFile(), QSettings::IniFormat);
    s.beginGroup(app);
    s.remove(key.isEmpty() ? section : sectionKey(section, key));
    s.endGroup();
    return syncOk(s);
}

// Lists direct keys only; one whose name contains a slash counts as a subgroup and is left out.
QStringList settingKeys(const QString &app, const QString &section) {
    QSettings s(userFile(), QSettings::IniFormat);
    s.beginGroup(app);
    s.beginGroup(section);
    return s.childKeys();
}

} // namespace vlt::settings
