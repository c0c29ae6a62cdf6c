// The schema made on a PostgreSQL server is the one made on SQLite, table by
// table and column by column. Runs only against the test server
// (VELTRONA_TEST_PG).

#include "TestDatabase.h"
#include "TestWorld.h"
#include "core/database/DatabaseSchema.h"
#include "core/database/SchemaUpgrade.h"
#include "platform/db/Schema.h"
#include "platform/dialogs/Dialogs.h"

#include <QtTest>

using namespace vlt::db;

namespace {

// The schema as the reader sees it, one line per table, names in lower case.
QStringList schemaLetto(Connection &c) {
    SchemaReader s(c);
    QStringList out;
    for (const QString &t : s.tables()) {
        QString riga = t.toLower() + QLatin1Char(':');
        for (const ColumnInfo &col : s.columns(t))
            riga += QStringLiteral(" %1/%2/%3/%4/%5/%6/%7")
                        .arg(col.name.toLower())
                        .arg(col.ordinal)
                        .arg(col.adoType)
                        .arg(col.maxLength)
                        .arg(col.nullable)
                        .arg(col.autoIncrement)
                        .arg(col.primaryKey);
        riga += QStringLiteral(" key ") + s.primaryKey(t).join(QLatin1Char(',')).toLower();
        QStringList fks;
        for (const ForeignKeyInfo &fk : s.foreignKeys(t))
            fks << QStringLiteral("%1 %2>%3.%4").arg(fk.name, fk.fkColumn, fk.pkTable, fk.pkColumn).toLower();
        fks.sort();
        out << riga + QStringLiteral(" fk ") + fks.join(QLatin1Char(';'));
    }
    out.sort();
    out << QStringLiteral("views: ") + s.views().join(QLatin1Char(',')).toLower();
    return out;
}

} // namespace

class TstPostgresSchema : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { RichiediServerDiProva(); }
    void sameSchemaOnBothEngines();
};

void TstPostgresSchema::sameSchemaOnBothEngines() {
    TestWorld w;
    Connection file, server;
    {
        // Built directly: this program's fixture makes its databases on the server.
        vlt::dialogs::Script s;
        QVERIFY(file.openSqlite(w.file("s.sqlite"), true));
        QVERIFY(CreaDatabaseBase(file));
        QVERIFY(EseguiPassiAggiornamento(file).completato);
    }
    QVERIFY(CreaDatabaseDiProva(server, {}));
    const QStringList suFile = schemaLetto(file), suServer = schemaLetto(server);
    QVERIFY(suFile.size() > 25); // every table and the view
    QCOMPARE(suServer.size(), suFile.size());
    for (int n = 0; n < suFile.size(); ++n)
        QCOMPARE(suServer.value(n), suFile.at(n));
}

QTEST_GUILESS_MAIN(TstPostgresSchema)
#include "tst_postgres_schema.moc"
