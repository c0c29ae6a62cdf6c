#pragma once
// Two INI files stand in for the machine-wide registry key of the program and
// for the per-user settings store. They live in the user's config folder, or in
// $VELTRONA_CONFIG_DIR when that is set (tests).

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

namespace vlt::settings {

QString configDir();
QString machineFile();
QString userFile();
// Removes what a write cut short (the program killed while it wrote) left
// beside the two files: the writer's temporary copy, under the file's own
// lock so that no running write loses its copy.
void removeUnfinishedWrites();

// Machine-wide values: section ("Opzioni", "Settings") and value name.
// ok, when given, is false when the file could not be read.
QString machineValue(const QString &section, const QString &key, const QString &def = {}, bool *ok = nullptr);
bool hasMachineValue(const QString &section, const QString &key);
bool setMachineValue(const QString &section, const QString &key, const QString &value);
bool removeMachineValue(const QString &section, const QString &key);

// Per-user store of a program: application, section, key.
QString GetSetting(const QString &app, const QString &section, const QString &key, const QString &def = {});
bool SaveSetting(const QString &app, const QString &section, const QString &key, const QString &value);
// Several keys of one section written to the file at once (key, value pairs).
bool SaveSettings(const QString &app, const QString &section, const QList<QPair<QString, QString>> &values);
bool DeleteSetting(const QString &app, const QString &section, const QString &key = {});
QStringList settingKeys(const QString &app, const QString &section);

} // namespace vlt::settings
