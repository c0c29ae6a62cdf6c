#include "TestWorld.h"

#include "RawRemoval.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

TestWorld::TestWorld() {
    m_oldConfig = qgetenv("VELTRONA_CONFIG_DIR");
    QDir().mkpath(configDir());
    QDir().mkpath(programDir());
    qputenv("VELTRONA_CONFIG_DIR", configDir().toUtf8());
}

TestWorld::~TestWorld() {
    if (m_oldConfig.isEmpty())
        qunsetenv("VELTRONA_CONFIG_DIR");
    else
        qputenv("VELTRONA_CONFIG_DIR", m_oldConfig);
    removeTreeByBytes(m_dir.path());
}

QString TestWorld::write(const QString &rel, const QByteArray &content) const {
    QString p = file(rel);
    QDir().mkpath(QFileInfo(p).absolutePath());
    QFile f(p);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        f.write(content);
    return p;
}
