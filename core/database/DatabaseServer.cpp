/*
 * Connects to the program's database on a PostgreSQL server and explains failures in the user's
 * language. IndirizzoServer turns the settings into an address and checks the password file, then
 * apri connects and sorts the database into empty, the program's own or another program's.
 * ApriDatabaseServer builds on that to open for the run, filling an empty database when asked,
 * while ProvaConnessioneServer only looks and closes again. apri leaves closing to these two.
 */
#include "core/database/DatabaseServer.h"

#include "core/database/DatabaseSchema.h"
#include "core/database/SchemaUpgrade.h"
#include "core/text/Language.h"
#include "platform/db/Schema.h"
#include "platform/db/ServerProbe.h"

#include <QDir>

using vlt::db::Connection;
using vlt::db::OpenError;
using vlt::db::SecretFile;

namespace {

QString conNome(const char *chiave, const QString &nome) {
    return LeggiStringaLingua(chiave).replace(QLatin1String("[F]"), nome);
}

QString percorsoUtente(const QString &path) {
    // Only a leading "~/" stands for the home folder; mid(1) keeps the slash, so "~/a/pw" becomes
    // the home path followed by "/a/pw". Other forms such as "~name/" are taken literally.
    if (path.startsWith(QLatin1String("~/")))
        return QDir::cleanPath(QDir::homePath() + path.mid(1));
    return QDir::cleanPath(path);
}

// A password file that others may read is refused, as the client library
// does, but with a message instead of a silent pass.
bool fileUsabile(const QString &path, bool obbligatorio, QString *messaggio) {
    switch (vlt::db::checkSecretFile(path)) {
    case SecretFile::Usable:
        return true;
    case SecretFile::OpenToOthers:
        if (messaggio)
            *messaggio = conNome("PG06", QDir::toNativeSeparators(path));
        return false;
    // A missing file is acceptable when it is optional, as with the default password file. A file
    // the settings name must exist, and its absence gets the same message as one that cannot be
    // read.
    case SecretFile::Missing:
        if (!obbligatorio)
            return true;
        [[fallthrough]];
    case SecretFile::NotAFile:
    case SecretFile::Unreadable:
        if (messaggio)
            *messaggio = conNome("PG07", QDir::toNativeSeparators(path));
        return false;
    }
    return false;
}

} // namespace

// Gives for example "srv:5432/archivio". User and password are left out, as this text goes into
// messages on screen.
QString DescrizioneServer(const ImpostazioniDataBase &i) {
    return QStringLiteral("%1:%2/%3").arg(i.host).arg(i.porta).arg(i.database);
}

// The password comes by one of two ways. With no file named in the settings, a->password stays
// empty and the default file is only checked, not read. A named file is checked and then read into
// a->password. After a false result *a may be partly filled and should not be used.
bool IndirizzoServer(const ImpostazioniDataBase &i, vlt::db::ServerAddress *a, QString *messaggio) {
    if (i.host.isEmpty() || i.database.isEmpty() || i.utente.isEmpty()) {
        if (messaggio)
            *messaggio = LeggiStringaLingua("PG20");
        return false;
    }
    *a = {};
    a->host = i.host;
    a->port = i.porta;
    a->database = i.database;
    a->user = i.utente;
    if (i.filePassword.isEmpty())
        return fileUsabile(vlt::db::passwordFilePath(), false, messaggio);
    const QString file = percorsoUtente(i.filePassword);
    if (!fileUsabile(file, true, messaggio))
        return false;
    // Reading can still fail after the check has passed, so it has its own error path.
    if (!vlt::db::readPasswordFile(file, &a->password)) {
        if (messaggio)
            *messaggio = conNome("PG07", QDir::toNativeSeparators(file));
        return false;
    }
    return true;
}

QString MessaggioAperturaServer(OpenError e, const ImpostazioniDataBase &i, const QString &testoServer) {
    const QString dove = DescrizioneServer(i);
    QString testo;
    bool dettaglio = false;
    switch (e) {
    case OpenError::None:
        return {};
    case OpenError::NoServer:
        testo = conNome("PG01", dove);
        break;
    case OpenError::Refused:
        testo = conNome("PG02", dove);
        dettaglio = true;
        break;
    case OpenError::WrongPassword:
        testo = conNome("PG03", dove);
        break;
    case OpenError::NotADatabase:
        testo = conNome("PG04", dove);
        break;
    case OpenError::Missing:
        testo = conNome("PG05", dove);
        break;
    case OpenError::Locked:
        testo = conNome("DB03", dove);
        break;
    case OpenError::ReadOnly: // a file's failures: not from a server
    case OpenError::Damaged:
    case OpenError::NoPermission:
    case OpenError::CannotOpen:
        testo = conNome("PG10", dove);
        dettaglio = true;
        break;
    }
    // The server's own words are added only to the general failures, where the translated text
    // cannot name the cause; the other cases already say what is wrong.
    if (dettaglio && !testoServer.isEmpty())
        testo += QLatin1Char('\n') + testoServer;
    return testo;
}

namespace {

// Opens and looks at the tables: None with *vuoto for a database still
// empty, NotADatabase for another program's.
OpenError apri(Connection &c, const ImpostazioniDataBase &i, QString *messaggio, bool *vuoto) {
    vlt::db::ServerAddress a;
    // Unusable settings end here as CannotOpen, before any connection is tried, with the message
    // IndirizzoServer has filled in.
    if (!IndirizzoServer(i, &a, messaggio))
        return OpenError::CannotOpen;
    if (!c.openPostgres(a)) {
        if (messaggio)
            *messaggio = MessaggioAperturaServer(c.openError(), i, c.lastError());
        return c.openError();
    }
    const QStringList tabelle = vlt::db::SchemaReader(c).tables();
    // Checked before the list is used, since a failed read must not pass for an empty database and
    // lead to tables being created.
    if (!c.lastError().isEmpty()) {
        if (messaggio)
            *messaggio = MessaggioAperturaServer(OpenError::CannotOpen, i, c.lastError());
        return OpenError::CannotOpen;
    }
    *vuoto = tabelle.isEmpty();
    // An empty database is not an error at this point: None is returned and the caller has to look
    // at *vuoto.
    if (!*vuoto && !HaTabelleBase(tabelle)) {
        if (messaggio)
            *messaggio = MessaggioAperturaServer(OpenError::NotADatabase, i);
        return OpenError::NotADatabase;
    }
    return OpenError::None;
}

} // namespace

// An empty database with creaSeVuoto false also gives None and stays open, without tables. On any
// other result than None the connection is closed.
OpenError ApriDatabaseServer(Connection &c, const ImpostazioniDataBase &i, QString *messaggio,
                             bool creaSeVuoto) {
    bool vuoto = false;
    OpenError e = apri(c, i, messaggio, &vuoto);
    if (e == OpenError::None && vuoto && creaSeVuoto) {
        QString errore;
        // Another computer may be first: then its base is the one to use.
        // A new database is brought up to date at once: there is nothing to
        // report as updated.
        if (CreaDatabaseBase(c, &errore)) {
            const EsitoAggiornamento esito = EseguiPassiAggiornamento(c);
            if (!esito.completato)
                errore = esito.errore;
        }
        // When two computers start together, the later one's CreaDatabaseBase fails with "the
        // database is not empty". Reading the tables again then finds the base made by the first,
        // and the opening goes on with it.
        if (!errore.isEmpty() && !HaTabelleBase(vlt::db::SchemaReader(c).tables())) {
            if (messaggio)
                *messaggio = conNome("DB06", DescrizioneServer(i)) + QLatin1Char('\n') + errore;
            e = OpenError::CannotOpen;
        }
    }
    if (e != OpenError::None)
        c.close();
    return e;
}

// Uses a connection of its own, so one already open elsewhere in the program is not touched, and
// creates nothing even when the database is empty.
EsitoProvaServer ProvaConnessioneServer(const ImpostazioniDataBase &i, QString *messaggio) {
    Connection c;
    bool vuoto = false;
    const OpenError e = apri(c, i, messaggio, &vuoto);
    c.close();
    if (e != OpenError::None)
        return EsitoProvaServer::Errore;
    *messaggio = conNome(vuoto ? "PG09" : "PG08", DescrizioneServer(i));
    // Vuoto tells the caller that the server can be reached but the base tables are still to be
    // made; Pronto means they are all there.
    return vuoto ? EsitoProvaServer::Vuoto : EsitoProvaServer::Pronto;
}
