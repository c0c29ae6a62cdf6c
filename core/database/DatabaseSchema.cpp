/*
 * Holds the base layout as data and turns it into a working SQLite or PostgreSQL database. Each
 * column definition passes through DefinizioneColonnaSql, which rewrites it for the connection's
 * dialect, and creaTabelle then runs the tables, the view, the reference rows and the first user
 * in that order. CreaDatabaseBase wraps this in its own write transaction, while CreaTabelleBase
 * works inside one the caller already holds. ApriDatabase opens a file, reads its table names and
 * from them decides whether to create the base, accept the file or refuse it. The same table list
 * serves creation and recognition, so a change to it affects both.
 */
#include "core/database/DatabaseSchema.h"

#include "core/signin/PasswordHash.h"
#include "core/text/Language.h"
#include "platform/db/QueuedWriteTransaction.h"
#include "platform/db/Schema.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <QStringList>

using vlt::db::Connection;
using vlt::db::Dialect;
using vlt::db::OpenError;

namespace {

// One base table: nome goes unquoted into CREATE TABLE and is also what HaTabelleBase looks for.
// Each entry of colonne must be readable by DefinizioneColonnaSql, not free SQL.
struct TabellaBase {
    const char *nome;
    QStringList colonne;
};

// Referenced tables come first. The relations are those the record bar's
// lookup combos need; the other references rest on the program, as in the
// upgrade's own tables.
const QList<TabellaBase> &tabelleBase() {
    // The order matters because a REFERENCES clause names a table created earlier: Utenti needs
    // GruppiUtenti, Contatti needs Country and StatiGiuridici, and Protocolli needs
    // TipiCorrispondenza and TipiDocumento. A table added here also becomes one that HaTabelleBase
    // demands, so existing databases without it would be refused as NotADatabase when opened.
    // Columns without a constraint, such as IDContatto in Protocolli, are not checked by the
    // database.
    static const QList<TabellaBase> t = {
        {"GruppiUtenti", {"IDGruppo Integer PRIMARY KEY", "Descrizione Text(100)"}},
        {"TipiDocumento", {"IDTipoDocumento Integer PRIMARY KEY", "Descrizione Text(100)"}},
        {"TipiCorrispondenza", {"IDTipoCorrispondenza Integer PRIMARY KEY", "Descrizione Text(100)"}},
        {"StatiGiuridici",
         {"IDStatoGiuridico Integer PRIMARY KEY", "Descrizione Text(100)", "IDTipoStatoGiuridico Integer"}},
        {"Country", {"IDCountry Integer PRIMARY KEY", "Name Text(100)"}},
        {"Paesi",
         {"IDPaese Integer PRIMARY KEY", "Paese Text(100)", "CAP Text(10)", "Provincia Text(20)",
          "CodiceCatastale Text(10)", "Prefisso Text(10)", "CodiceIstat Text(10)", "Regione Text(50)"}},
        // Password holds a salted hash, hence wider than a typed password.
        {"Utenti",
         {"IDUtente Integer PRIMARY KEY", "UserID Text(50)", "Password Text(255)", "Nome Text(50)",
          "Cognome Text(50)",
          "IDGruppo Integer CONSTRAINT GruppiUtentiUtenti REFERENCES GruppiUtenti (IDGruppo) ON UPDATE "
          "CASCADE"}},
        {"Contatti",
         {"IDContatto Text(12) PRIMARY KEY", "RagioneSociale Text(255)", "Nome Text(100)",
          "Indirizzo Text(255)", "CAP Text(10)", "Comune Text(100)", "Frazione Text(100)",
          "Provincia Text(20)",
          "IDCountry Integer CONSTRAINT CountryContatti REFERENCES Country (IDCountry) ON UPDATE CASCADE",
          "IDStatoGiuridico Integer CONSTRAINT StatiGiuridiciContatti REFERENCES StatiGiuridici "
          "(IDStatoGiuridico) "
          "ON UPDATE CASCADE",
          "Telefono Text(100)", "NumeroFax Text(100)", "Email Text(255)", "Note Memo", "IDUtente Integer"}},
        {"Protocolli",
         {"IDProtocollo Integer PRIMARY KEY",
          "NumProtocollo Integer",
          "DataProtocollo DateTime",
          "EntrataUscita Integer",
          "DataDocumento DateTime",
          "Oggetto Memo",
          "Note Memo",
          "IDContatto Text(12)",
          "MittenteDestinatario Text(255)",
          "Indirizzo Text(255)",
          "CAP Text(10)",
          "Comune Text(100)",
          "Frazione Text(100)",
          "Provincia Text(20)",
          "Nazione Text(50)",
          "IDTipoCorrispondenza Integer CONSTRAINT TipiCorrispondenzaProtocolli REFERENCES "
          "TipiCorrispondenza "
          "(IDTipoCorrispondenza) ON UPDATE CASCADE",
          "IDTipoDocumento Integer CONSTRAINT TipiDocumentoProtocolli REFERENCES TipiDocumento "
          "(IDTipoDocumento) "
          "ON UPDATE CASCADE",
          "IDUtente Integer",
          "FileAssociato Text(255)",
          "Collocazione Text(255)"}},
    };
    return t;
}

// One INSERT with placeholders and the rows to run it with; each row must hold as many values as
// the statement has question marks, in the same order.
struct RigheRiferimento {
    const char *sql;
    QList<QVariantList> righe;
};

const QList<RigheRiferimento> &righeRiferimento() {
    // The keys are written out rather than generated because other rows point at them: the
    // built-in user, for one, is stored with IDGruppo 1, the first group here.
    static const QList<RigheRiferimento> r = {
        {"INSERT INTO GruppiUtenti (IDGruppo, Descrizione) VALUES (?, ?)",
         {{1, "Amministratori"}, {2, "Utenti"}}},
        {"INSERT INTO TipiDocumento (IDTipoDocumento, Descrizione) VALUES (?, ?)",
         {{1, "Lettera"}, {2, "Comunicazione"}, {3, "Fattura"}, {4, "Circolare"}}},
        {"INSERT INTO TipiCorrispondenza (IDTipoCorrispondenza, Descrizione) VALUES (?, ?)",
         {{1, "Posta ordinaria"}, {2, "Raccomandata"}, {3, "Fax"}, {4, "E-mail"}, {5, "Consegna a mano"}}},
        // Type 3 marks an organisation (one name box).
        {"INSERT INTO StatiGiuridici (IDStatoGiuridico, Descrizione, IDTipoStatoGiuridico) VALUES (?, ?, ?)",
         {{1, "Persona fisica", 1},
          {2, "Ditta individuale", 2},
          {3, "Società", 3},
          {4, "Ente pubblico", 3},
          {5, "Associazione", 3}}},
        {"INSERT INTO Country (IDCountry, Name) VALUES (?, ?)",
         {{1, "ITALY"},
          {2, "AUSTRIA"},
          {3, "FRANCE"},
          {4, "GERMANY"},
          {5, "SAN MARINO"},
          {6, "SPAIN"},
          {7, "SWITZERLAND"},
          {8, "UNITED KINGDOM"},
          {9, "UNITED STATES"},
          {10, "VATICAN CITY"}}},
        {"INSERT INTO Paesi (IDPaese, Paese, CAP, Provincia, CodiceCatastale, Prefisso, CodiceIstat, "
         "Regione) "
         "VALUES (?, ?, ?, ?, ?, ?, ?, ?)",
         {{1, "Bologna", "40100", "BO", "A944", "051", "037006", "Emilia-Romagna"},
          {2, "Firenze", "50100", "FI", "D612", "055", "048017", "Toscana"},
          {3, "Milano", "20100", "MI", "F205", "02", "015146", "Lombardia"},
          {4, "Napoli", "80100", "NA", "F839", "081", "063049", "Campania"},
          {5, "Roma", "00100", "RM", "H501", "06", "058091", "Lazio"},
          {6, "Torino", "10100", "TO", "L219", "011", "001272", "Piemonte"}}},
    };
    return r;
}

// Copies the connection's last error and returns false, so that a failing step can end with a
// single return. It must be called straight after the failure, before another statement on the
// connection can replace the text.
bool fallito(Connection &c, QString *error) {
    if (error)
        *error = c.lastError();
    return false;
}

} // namespace

// Takes a definition apart with one anchored expression and puts it together again with the
// dialect's own type. Anything the expression does not cover, such as a DEFAULT clause, makes the
// whole definition unreadable and gives an empty result instead of being dropped silently. The
// word NULL is accepted but not written out, since a column allows Null unless told otherwise.
QString DefinizioneColonnaSql(const QString &definizione, Dialect d, QString *nome) {
    // Groups: 1 name, 2 type with its length, 3 NULL, 4 PRIMARY KEY, 5 constraint name, 6
    // referenced table, 7 referenced column, 8 ON UPDATE CASCADE, 9 ON DELETE CASCADE. The code
    // below reads them by number, so a new capturing group must not shift them. ON UPDATE has to
    // come before ON DELETE, and a reference needs a constraint name.
    static const QRegularExpression re(
        QStringLiteral(
            "^\\s*\\[?(\\w+)\\]?\\s+(\\w+\\s*(?:\\(\\s*\\d+\\s*\\))?)(\\s+NULL)?(\\s+PRIMARY\\s+KEY)?"
            "(?:\\s+CONSTRAINT\\s+(\\w+)\\s+REFERENCES\\s+(\\w+)\\s*\\(\\s*(\\w+)\\s*\\)"
            "(\\s+ON\\s+UPDATE\\s+CASCADE)?(\\s+ON\\s+DELETE\\s+CASCADE)?)?\\s*$"),
        QRegularExpression::CaseInsensitiveOption);
    auto m = re.match(definizione);
    if (!m.hasMatch())
        return {};
    QString tipo = vlt::db::columnTypeSql(m.captured(2), d);
    // A type word that columnTypeSql gives no text for makes the definition unreadable, like a
    // failed match.
    if (tipo.isEmpty())
        return {};
    QString out = m.captured(1) + QLatin1Char(' ') + tipo;
    // The type text may already carry PRIMARY KEY, and saying it twice would be invalid SQL. NOT
    // NULL is spelled out for keys other than INTEGER because SQLite otherwise lets Null into
    // them.
    if (!m.captured(4).isEmpty() && !tipo.contains(QLatin1String("PRIMARY KEY"))) {
        // An integer key is the row's own number; any other key must not be Null.
        out += tipo == QLatin1String("INTEGER") ? QStringLiteral(" PRIMARY KEY")
                                                : QStringLiteral(" NOT NULL PRIMARY KEY");
    }
    // For IDGruppo in Utenti, groups 5 to 7 are GruppiUtentiUtenti, GruppiUtenti and IDGruppo,
    // which gives CONSTRAINT GruppiUtentiUtenti REFERENCES GruppiUtenti (IDGruppo), followed by ON
    // UPDATE CASCADE from group 8.
    if (!m.captured(5).isEmpty()) {
        out += QStringLiteral(" CONSTRAINT %1 REFERENCES %2 (%3)")
                   .arg(m.captured(5), m.captured(6), m.captured(7));
        if (!m.captured(8).isEmpty())
            out += QStringLiteral(" ON UPDATE CASCADE");
        if (!m.captured(9).isEmpty())
            out += QStringLiteral(" ON DELETE CASCADE");
    }
    // Written only on success; after an empty result *nome keeps what it held before.
    if (nome)
        *nome = m.captured(1);
    return out;
}

namespace {

// The administrator's delivery password as stored; hashed before any lock is taken.
bool passwordConsegna(QString *hash, QString *error) {
    *hash = HashPasswordConsegna(PasswordConsegnaAmministratore());
    if (hash->isEmpty() && error)
        *error = QStringLiteral("cannot hash the administrator's password");
    return !hash->isEmpty();
}

bool creaTabelle(Connection &c, const QString &password, QString *error);

} // namespace

// The password is hashed first, so that the write lock is not held during that work. The check for
// existing tables comes after the lock is taken: made earlier, it could miss tables another
// computer creates during the wait.
bool CreaDatabaseBase(Connection &c, QString *error) {
    QString password;
    if (!passwordConsegna(&password, error))
        return false;
    vlt::db::QueuedWriteTransaction tx(c);
    if (!tx.active())
        return fallito(c, error);
    // Another computer may have made it while this one waited for the lock.
    if (!vlt::db::SchemaReader(c).tables().isEmpty()) {
        if (error)
            *error = QStringLiteral("the database is not empty");
        return false;
    }
    // Returning here without a commit leaves the tables made so far uncommitted in tx.
    if (!creaTabelle(c, password, error))
        return false;
    if (!tx.commit())
        return fallito(c, error);
    return true;
}

// Neither begins a transaction nor checks that the database is empty; both are up to the caller.
// Creation does not start when the hash cannot be made.
bool CreaTabelleBase(Connection &c, QString *error) {
    QString password;
    return passwordConsegna(&password, error) && creaTabelle(c, password, error);
}

namespace {

// Stops at the first failing statement and does not undo the earlier ones, so it must run inside a
// transaction.
bool creaTabelle(Connection &c, const QString &password, QString *error) {
    if (!vlt::db::createServerSupport(c))
        return fallito(c, error);
    for (const TabellaBase &t : tabelleBase()) {
        QStringList defs;
        for (const QString &col : t.colonne)
            defs << DefinizioneColonnaSql(col, c.dialect());
        if (!c.exec(QStringLiteral("CREATE TABLE %1 (%2)")
                        .arg(QLatin1String(t.nome), defs.join(QStringLiteral(", ")))))
            return fallito(c, error);
    }
    // The display name of a contact: surname or organisation, then first name.
    const QString nocase = c.dialect() == Dialect::SQLite ? QStringLiteral(" COLLATE NOCASE") : QString();
    // COALESCE is needed because joining a text with Null gives Null, which would lose the whole
    // name. TRIM removes the blank left by a missing part: "Rossi" and "Mario" give "Rossi Mario",
    // while "Rossi" and Null give "Rossi". On SQLite, NOCASE makes comparing and sorting on
    // Contatto ignore the case of ASCII letters.
    if (!c.exec(
            QStringLiteral("CREATE VIEW NomeCognomeContatti AS SELECT IDContatto, "
                           "TRIM(COALESCE(RagioneSociale, '') || ' ' || COALESCE(Nome, ''))%1 AS Contatto, "
                           "Comune FROM Contatti")
                .arg(nocase)))
        return fallito(c, error);
    for (const RigheRiferimento &r : righeRiferimento())
        for (const QVariantList &riga : r.righe)
            if (!c.exec(QString::fromUtf8(r.sql), riga))
                return fallito(c, error);
    // Comes after the reference rows because IDGruppo 1 must already exist in GruppiUtenti for the
    // constraint to hold.
    if (!c.exec(QStringLiteral("INSERT INTO Utenti (IDUtente, UserID, Password, Nome, Cognome, IDGruppo) "
                               "VALUES (?, ?, ?, ?, ?, ?)"),
                {1, QStringLiteral("Amministratore"), password, QStringLiteral("Amministratore"),
                 QStringLiteral(""), 1}))
        return fallito(c, error);
    return true;
}

} // namespace

QString MessaggioAperturaDatabase(OpenError e, const QString &path) {
    QString testo;
    switch (e) {
    case OpenError::None:
        return {};
    case OpenError::Missing:
        testo = LeggiStringaLingua("DB05");
        break;
    case OpenError::NotADatabase:
        testo = LeggiStringaLingua("DB01");
        break;
    case OpenError::ReadOnly:
        testo = LeggiStringaLingua("DB02");
        break;
    case OpenError::Locked:
        testo = LeggiStringaLingua("DB03");
        break;
    case OpenError::CannotOpen:
    case OpenError::NoServer: // a file has no server: see MessaggioAperturaServer
    case OpenError::Refused:
    case OpenError::WrongPassword:
        testo = LeggiStringaLingua("DB04");
        break;
    case OpenError::Damaged:
        testo = LeggiStringaLingua("AD01");
        break;
    case OpenError::NoPermission:
        testo = LeggiStringaLingua("AD02");
        break;
    }
    // Language texts mark the place of the file name with [F]; a text without the mark is returned
    // unchanged.
    return testo.replace(QLatin1String("[F]"), QDir::toNativeSeparators(path));
}

OpenError ApriDatabase(Connection &c, const QString &path, QString *messaggio, bool creaSeMancante,
                       int attesaMs) {
    // The common way out: any failure closes the connection, success leaves it open. On success
    // *messaggio becomes empty, so a caller's old text does not linger. A text given in testo
    // takes the place of the standard one for e.
    auto esito = [&](OpenError e, const QString &testo = {}) {
        if (e != OpenError::None)
            c.close();
        if (messaggio)
            *messaggio = testo.isEmpty() ? MessaggioAperturaDatabase(e, path) : testo;
        return e;
    };
    const bool esisteva = QFileInfo::exists(path);
    if (!c.openSqlite(path, creaSeMancante, attesaMs))
        return esito(c.openError());

    vlt::db::SchemaReader schema(c);
    const QStringList tabelle = schema.tables();
    // An empty list alone does not tell an empty database from a failed read, so the error is
    // looked at before the list. SQLite may notice a lock or a damaged file only when it first
    // reads, hence the finer distinction here, after the open has succeeded.
    if (!c.lastError().isEmpty())
        return esito(c.lastErrorWasBusy()      ? OpenError::Locked
                     : c.lastErrorWasCorrupt() ? OpenError::Damaged
                                               : OpenError::CannotOpen);
    // Only a database with no tables at all is filled. One that holds other tables falls through
    // to the check below even with creaSeMancante, and so does an empty one without it, which ends
    // as NotADatabase.
    if (tabelle.isEmpty() && creaSeMancante) {
        QString errore;
        if (!CreaDatabaseBase(c, &errore)) {
            c.close();
            if (!esisteva)
                QFile::remove(path);
            return esito(OpenError::CannotOpen, LeggiStringaLingua("DB06").replace(
                                                    QLatin1String("[F]"), QDir::toNativeSeparators(path)) +
                                                    QLatin1Char('\n') + errore);
        }
        return esito(OpenError::None);
    }
    // Another program's database (or an empty file) must not receive our tables.
    return esito(HaTabelleBase(tabelle) ? OpenError::None : OpenError::NotADatabase);
}

// Both sides are lowered because PostgreSQL folds unquoted names: Utenti is created there as
// utenti, while SQLite keeps the case as written. Additional tables do not matter, so an upgraded
// database still passes; an empty list gives false.
bool HaTabelleBase(const QStringList &tabelle) {
    QSet<QString> presenti;
    for (const QString &t : tabelle)
        presenti.insert(t.toLower());
    for (const TabellaBase &t : tabelleBase())
        if (!presenti.contains(QString::fromLatin1(t.nome).toLower()))
            return false;
    return true;
}
