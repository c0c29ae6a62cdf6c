#include "TestWorld.h"

#include "RawRemoval.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThreadPool>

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
    // A list's background count may still be reading a database of this
    // world: SQLite crashed in that reader when its file was removed under it.
    QThreadPool::globalInstance()->waitForDone(30000);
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
