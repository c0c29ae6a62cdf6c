#pragma once
// A private world for one test: a temporary folder holding the settings,
// the documents root, the database folder and a copy of the language files.

#include <QString>
#include <QTemporaryDir>

class TestWorld {
public:
    TestWorld();
    ~TestWorld();
    bool isValid() const { return m_dir.isValid(); }
    QString path() const { return m_dir.path(); }
    QString file(const QString &rel) const { return m_dir.filePath(rel); }
    QString configDir() const { return file(QStringLiteral("config")); }
    QString programDir() const { return file(QStringLiteral("program")); }
    // Writes a text file (creating folders); returns its path.
    QString write(const QString &rel, const QByteArray &content) const;

private:
    QTemporaryDir m_dir;
    QByteArray m_oldConfig;
};
