#pragma once
// A database a test program builds once and copies for each of its tests:
// every test still gets a database of its own, without building it again.
// On SQLite the built file is copied into the test's folder; on the test
// server (TestServer.h) each copy is a new database made from the built
// one. Built from an empty database, or from the program's own
// (CreaDatabaseDiProva, TestDatabase.h) with a test's rows added.

#include "TestServer.h"
#include "platform/db/Connection.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <functional>
#include <utility>

class ProgramDatabaseTemplate {
public:
    using Open = std::function<bool(vlt::db::Connection &, const QString &)>;
    // build fills the database open makes (by default an empty one); false
    // on failure.
    explicit ProgramDatabaseTemplate(std::function<bool(vlt::db::Connection &)> build,
                                     Open open = ApriDatabaseVuotaDiProva)
        : m_build(std::move(build)), m_open(std::move(open)) {}

    // Opens c on a new copy; on SQLite the copy is the file at path, which
    // must not exist yet.
    bool openCopy(vlt::db::Connection &c, const QString &path) {
        if (!built())
            return false;
        if (DatabaseDiProvaSuServer()) {
            const QString nome = NuovoDatabaseSulServer(m_source);
            return !nome.isEmpty() && ApriDatabaseSulServer(c, nome);
        }
        if (!QFile::copy(m_source, path)) {
            qWarning("cannot copy the program's database to %s", qPrintable(path));
            return false;
        }
        return c.openSqlite(path);
    }

private:
    bool built() {
        if (!m_source.isEmpty() || m_failed)
            return !m_failed;
        vlt::db::Connection c;
        const QString path = m_folder.filePath(QStringLiteral("template.sqlite"));
        bool ok = m_folder.isValid() && m_open(c, path) && m_build(c);
        const bool server = c.dialect() == vlt::db::Dialect::PostgreSQL;
        const QString name = c.fileName().section(QLatin1Char('/'), -1);
        c.close(); // a server's template is copied with no session open on it
        m_failed = !ok;
        if (ok)
            m_source = server ? name : path;
        return ok;
    }

    std::function<bool(vlt::db::Connection &)> m_build;
    Open m_open;
    QTemporaryDir m_folder;
    QString m_source; // the built file, or the server's database
    bool m_failed = false;
};
