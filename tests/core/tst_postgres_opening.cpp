// Opening the shared database on a PostgreSQL server: a clear reason for each
// failure, an empty database prepared once, another program's left alone, the
// password kept out of sight. Runs only against the test server
// (VELTRONA_TEST_PG).

#include "TestDatabase.h"
#include "TestHome.h"
#include "TestWorld.h"
#include "core/database/DatabaseSchema.h"
#include "core/database/DatabaseServer.h"
#include "core/database/SchemaUpgrade.h"
#include "core/text/Language.h"
#include "platform/db/Schema.h"
#include "platform/db/ServerProbe.h"
#include "platform/dialogs/Dialogs.h"
#include "platform/settings/Settings.h"

#include <QFile>
#include <QTcpServer>
#include <QtTest>

using namespace vlt::db;

namespace {

// Roles belong to the whole PostgreSQL server, not to one database, so these two outlast each
// test's own database.
const QString kRuoloConPassword = QStringLiteral("vlt_password_test");
const QString kRuoloRespinto = QStringLiteral("vlt_refused_test");
// The password is pasted unescaped into an SQL literal in initTestCase and into a .pgpass line in
// passwordFile, so it must hold no single quote, colon or backslash.
const QString kPassword = QStringLiteral("Segreta-77");

// Settings that lead to the database c has open, with the test server's own user and no password
// file. The tests start from these and change what their case needs.
ImpostazioniDataBase impostazioniDi(const Connection &c) {
    const ServerAddress a = ServerDiProva();
    ImpostazioniDataBase i;
    i.server = true;
    i.host = a.host;
    i.porta = a.port;
    // Keeps everything after the first colon of the address: "x:y" gives "y", and an address
    // without a colon would give an empty name.
    i.database = IndirizzoDatabaseDiProva(c).section(QLatin1Char(':'), 1);
    i.utente = a.user;
    return i;
}

// The permissions are set explicitly after writing, since those of a newly made file depend on the
// process's umask. Returns the full path, ready for filePassword.
QString scriviFile(const TestWorld &w, const QString &nome, const QByteArray &testo,
                   QFileDevice::Permissions p) {
    const QString path = w.write(nome, testo);
    QFile::setPermissions(path, p);
    return path;
}

// Mode 0600, the widest the password file rows expect to be accepted; one more bit for group or
// others gives PG06.
constexpr QFileDevice::Permissions kSoloProprietario = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

} // namespace

// Each test makes a database of its own and derives its settings from it. What they share is set
// once in initTestCase: the two roles and the two flags telling how the server treats them, which
// decide whether a case runs or is skipped.
class TstPostgresOpening : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void openingTellsWhy_data();
    void openingTellsWhy();
    void emptyDatabaseIsPreparedOnce();
    void foreignDatabaseIsLeftAlone();
    void passwordFile_data();
    void passwordFile();

private:
    Connection m_gestione; // the test server's maintenance database
    // True when the password role, trying without a password, is told WrongPassword. On a server
    // that lets it straight in, the password cases would prove nothing and are skipped.
    bool m_chiedePassword = false;
    bool m_respinge = false;
};

// Qt Test runs this first, and a failure here keeps the other tests from running. PostgreSQL has
// no CREATE ROLE IF NOT EXISTS, so the block swallows duplicate_object and a second run finds its
// roles without failing.
void TstPostgresOpening::initTestCase() {
    RichiediServerDiProva();
    QLocale::setDefault(QLocale(QLocale::Italian, QLocale::Italy));
    QVERIFY2(m_gestione.openPostgres(ServerDiProva()), qPrintable(m_gestione.lastError()));
    // Roles for the password and the refusal; the server's own rules decide
    // whether they are asked for a password or turned away.
    for (const QString &ruolo : {kRuoloConPassword, kRuoloRespinto})
        QVERIFY(
            m_gestione.exec(QStringLiteral("DO $$BEGIN CREATE ROLE %1 LOGIN; EXCEPTION WHEN duplicate_object "
                                           "THEN NULL; END$$")
                                .arg(ruolo)));
    // Set at each run, so a role left by an earlier one ends up with this password too. ALTER ROLE
    // takes no bound parameters, hence the pasted text.
    QVERIFY(m_gestione.exec(QStringLiteral("ALTER ROLE %1 PASSWORD '%2'").arg(kRuoloConPassword, kPassword)));
    ServerAddress a = ServerDiProva();
    a.user = kRuoloConPassword;
    m_chiedePassword = probeServer(a) == OpenError::WrongPassword;
    a.user = kRuoloRespinto;
    m_respinge = probeServer(a) == OpenError::Refused;
}

void TstPostgresOpening::openingTellsWhy_data() {
    QTest::addColumn<QString>("caso");
    // The expected OpenError travels as an int, so the test casts the result before comparing.
    QTest::addColumn<int>("errore");
    QTest::addColumn<QString>("chiave");
    QTest::newRow("no server at the port") << "port" << int(OpenError::NoServer) << "PG01";
    QTest::newRow("user turned away") << "refused" << int(OpenError::Refused) << "PG02";
    // A user the server does not know must read just like one it turns away: same error, same
    // message.
    QTest::newRow("unknown user") << "nobody" << int(OpenError::Refused) << "PG02";
    QTest::newRow("wrong password") << "wrong" << int(OpenError::WrongPassword) << "PG03";
    QTest::newRow("no password found") << "none" << int(OpenError::WrongPassword) << "PG03";
    QTest::newRow("no such database") << "missing" << int(OpenError::Missing) << "PG05";
}

void TstPostgresOpening::openingTellsWhy() {
    QFETCH(QString, caso);
    QFETCH(int, errore);
    QFETCH(QString, chiave);
    TestWorld w;
    TestHome home(w.path()); // no ~/.pgpass of the real user
    // PGPASSFILE takes precedence over ~/.pgpass, so left set it could supply a password from
    // outside the test's home.
    qunsetenv("PGPASSFILE");
    Connection db;
    QVERIFY(CreaDatabaseDiProva(db, {}));
    // These settings would connect; each row then spoils one part, so the error can be put down to
    // that part.
    ImpostazioniDataBase i = impostazioniDi(db);
    if (caso == "port") {
        QTcpServer libero; // a port free a moment ago, closed again
        QVERIFY(libero.listen(QHostAddress::LocalHost));
        i.porta = libero.serverPort();
        // The port was found free on the loopback address, while the test server may be on another
        // machine, so the host has to change with it.
        i.host = QStringLiteral("127.0.0.1");
        libero.close();
    } else if (caso == "refused") {
        if (!m_respinge)
            QSKIP("the test server lets every user in");
        i.utente = kRuoloRespinto;
    } else if (caso == "nobody") {
        i.utente = QStringLiteral("vlt_nessuno");
    } else if (caso == "wrong" || caso == "none") {
        // "none" sets no password file and the home is the test's own, so no password is found;
        // "wrong" adds a file with a bad one. That file must be private, or its permissions would
        // be reported (PG06) instead of the password (PG03).
        if (!m_chiedePassword)
            QSKIP("the test server asks no password");
        i.utente = kRuoloConPassword;
        if (caso == "wrong")
            i.filePassword = scriviFile(w, "pw", "sbagliata\n", kSoloProprietario);
    } else if (caso == "missing") {
        i.database = QStringLiteral("vlt_non_esiste");
    }
    Connection c;
    QString messaggio;
    QCOMPARE(int(ApriDatabaseServer(c, i, &messaggio)), errore);
    QVERIFY(!c.isOpen());
    // Compares the beginning alone, so the message may go on after the translated text.
    QVERIFY2(messaggio.startsWith(LeggiStringaLingua(chiave).replace("[F]", DescrizioneServer(i))),
             qPrintable(messaggio));
    QVERIFY(!messaggio.contains(kPassword) && !messaggio.contains("sbagliata"));
    // The settings window's test says the same.
    QString prova;
    QCOMPARE(ProvaConnessioneServer(i, &prova), EsitoProvaServer::Errore);
    QCOMPARE(prova, messaggio);
}

void TstPostgresOpening::emptyDatabaseIsPreparedOnce() {
    TestWorld w;
    Connection vuota;
    QVERIFY(ApriDatabaseVuotaDiProva(vuota, {}));
    const ImpostazioniDataBase i = impostazioniDi(vuota);
    // The settings are taken while the connection is open; from here on the database is reached
    // through them alone.
    vuota.close();
    QString messaggio;
    QCOMPARE(ProvaConnessioneServer(i, &messaggio), EsitoProvaServer::Vuoto);
    QCOMPARE(messaggio, LeggiStringaLingua("PG09").replace("[F]", DescrizioneServer(i)));

    // The first computer to start makes it; the next finds it made.
    Connection a, b;
    QCOMPARE(ApriDatabaseServer(a, i, &messaggio), OpenError::None);
    QCOMPARE(ApriDatabaseServer(b, i, &messaggio), OpenError::None);
    // Counted after both openings: had the second prepared the database again, the administrator
    // could be there twice.
    QCOMPARE(a.scalar("SELECT count(*) FROM Utenti").toInt(), 1);
    // Made current at once: the start's upgrade has nothing to do or say.
    QCOMPARE(b.scalar("SELECT count(*) FROM StatoProtocollo").toInt(), 9);
    // Must be in place before the upgrades run, so that a dialog from either would be listed in
    // shown().
    vlt::dialogs::Script s;
    QVERIFY(!AggiornaDBAVersioneCorrente(a));
    QVERIFY(!AggiornaDBAVersioneCorrente(b));
    QVERIFY(s.shown().isEmpty());
    // The same settings that gave Vuoto above.
    QCOMPARE(ProvaConnessioneServer(i, &messaggio), EsitoProvaServer::Pronto);
    QCOMPARE(messaggio, LeggiStringaLingua("PG08").replace("[F]", DescrizioneServer(i)));
}

// A single unknown table is enough to make the database neither empty nor the program's own.
void TstPostgresOpening::foreignDatabaseIsLeftAlone() {
    Connection altro;
    QVERIFY(ApriDatabaseVuotaDiProva(altro, {}));
    QVERIFY(altro.exec("CREATE TABLE Fatture (id INTEGER PRIMARY KEY, totale DOUBLE PRECISION)"));
    const ImpostazioniDataBase i = impostazioniDi(altro);
    Connection c;
    QString messaggio;
    QCOMPARE(ApriDatabaseServer(c, i, &messaggio), OpenError::NotADatabase);
    QVERIFY(!c.isOpen());
    QCOMPARE(messaggio, LeggiStringaLingua("PG04").replace("[F]", DescrizioneServer(i)));
    // Read through the first connection after the refused opening, so a table added by it would
    // show. The name is lower case because PostgreSQL folds unquoted names.
    QCOMPARE(SchemaReader(altro).tables().join(','), QString("fatture"));
    QCOMPARE(ProvaConnessioneServer(i, &messaggio), EsitoProvaServer::Errore);
}

void TstPostgresOpening::passwordFile_data() {
    QTest::addColumn<QString>("dove");   // "file": the settings' password file; "pgpass": ~/.pgpass
    QTest::addColumn<int>("permessi");   // of the file; 0: no file
    QTest::addColumn<QString>("chiave"); // the message; empty: it connects
    // Flags are passed as int and turned back into permissions in the test; 0 is free to mean "no
    // file".
    const int privato = int(kSoloProprietario);
    QTest::newRow("own file") << "file" << privato << "";
    QTest::newRow("file others may read")
        << "file" << int(kSoloProprietario | QFileDevice::ReadGroup) << "PG06";
    QTest::newRow("file others may change")
        << "file" << int(kSoloProprietario | QFileDevice::WriteOther) << "PG06";
    QTest::newRow("file missing") << "file" << 0 << "PG07";
    QTest::newRow("own .pgpass") << "pgpass" << privato << "";
    QTest::newRow(".pgpass others may read")
        << "pgpass" << int(kSoloProprietario | QFileDevice::ReadOther) << "PG06";
}

void TstPostgresOpening::passwordFile() {
    QFETCH(QString, dove);
    QFETCH(int, permessi);
    QFETCH(QString, chiave);
    if (!m_chiedePassword)
        QSKIP("the test server asks no password");
    TestWorld w;
    TestHome home(w.path());
    qunsetenv("PGPASSFILE");
    Connection db;
    QVERIFY(CreaDatabaseDiProva(db, {}));
    ImpostazioniDataBase i = impostazioniDi(db);
    i.utente = kRuoloConPassword;
    QString file;
    if (dove == "file") {
        // The same file spelled two ways: the setting keeps "~" and "..", while the expected
        // message names the resolved path, so the expansion is checked as well.
        file = w.file("segreti/veltrona.pw");
        i.filePassword = QStringLiteral("~/../segreti/veltrona.pw"); // "~" is the user's home
        if (permessi)
            scriviFile(w, "segreti/veltrona.pw", kPassword.toUtf8() + "\n",
                       QFileDevice::Permissions(permessi));
    } else {
        file = home.path() + "/.pgpass";
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // The fields are host, port, database, user and password. "*" matches whatever name the
        // test database has; host, port and user must equal those in the settings for the line to
        // apply.
        f.write(QStringLiteral("%1:%2:*:%3:%4\n").arg(i.host).arg(i.porta).arg(i.utente, kPassword).toUtf8());
        f.close();
        QFile::setPermissions(file, QFileDevice::Permissions(permessi));
    }
    Connection c;
    QString messaggio;
    const OpenError e = ApriDatabaseServer(c, i, &messaggio);
    if (chiave.isEmpty()) {
        QVERIFY2(e == OpenError::None, qPrintable(messaggio));
        QVERIFY(c.isOpen());
        // Shows that the password role itself logged in, not the test server's usual user.
        QCOMPARE(c.scalar("SELECT current_user").toString(), kRuoloConPassword);
    } else {
        QVERIFY(e != OpenError::None);
        QVERIFY(!c.isOpen());
        QCOMPARE(messaggio,
                 LeggiStringaLingua(chiave.toLatin1()).replace("[F]", QDir::toNativeSeparators(file)));
    }
    // The password is shown nowhere and stored in none of the settings.
    QVERIFY(!messaggio.contains(kPassword));
    SalvaImpostazioniDataBase(i);
    QFile ini(vlt::settings::machineFile());
    QVERIFY(ini.open(QIODevice::ReadOnly));
    const QByteArray impostazioni = ini.readAll();
    // The user's name proves the settings were really written to this file; without it, the
    // missing password below would mean nothing.
    QVERIFY(impostazioni.contains(kRuoloConPassword.toUtf8()));
    QVERIFY(!impostazioni.contains(kPassword.toUtf8()));
    const ImpostazioniDataBase riletto = LeggiImpostazioniDataBase();
    QVERIFY(riletto.server);
    QCOMPARE(riletto.utente, i.utente);
    // The path comes back as typed, with its "~", not expanded.
    QCOMPARE(riletto.filePassword, i.filePassword);
}

QTEST_GUILESS_MAIN(TstPostgresOpening)
#include "tst_postgres_opening.moc"
