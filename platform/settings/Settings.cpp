#include "platform/settings/Settings.h"

#include <QDir>
#include <QSettings>
#include <QStandardPaths>

namespace vlt::settings {

namespace {
QString sectionKey(const QString &section, const QString &key) {
    return section + QLatin1Char('/') + key;
}

bool syncOk(QSettings &s) {
    s.sync();
    return s.status() == QSettings::NoError;
}
} // namespace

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

QString machineValue(const QString &section, const QString &key, const QString &def, bool *ok) {
    QSettings s(machineFile(), QSettings::IniFormat);
    if (ok)
        *ok = s.status() == QSettings::NoError;
    return s.value(sectionKey(section, key), def).toString();
}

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

bool SaveSettings(const QString &app, const QString &section, const QList<QPair<QString, QString>> &values) {
    QSettings s(userFile(), QSettings::IniFormat);
    s.beginGroup(app);
    for (const auto &[key, value] : values)
        s.setValue(sectionKey(section, key), value);
    s.endGroup();
    return syncOk(s);
}

bool DeleteSetting(const QString &app, const QString &section, const QString &key) {
    QSettings s(userFile(), QSettings::IniFormat);
    s.beginGroup(app);
    s.remove(key.isEmpty() ? section : sectionKey(section, key));
    s.endGroup();
    return syncOk(s);
}

QStringList settingKeys(const QString &app, const QString &section) {
    QSettings s(userFile(), QSettings::IniFormat);
    s.beginGroup(app);
    s.beginGroup(section);
    return s.childKeys();
}

} // namespace vlt::settings
