// An office's register moved from its SQLite file to an empty database on
// the PostgreSQL server: every table's rows with their keys, the numbering
// ledger, the retired keys and the password hashes arrive; the server's
// database is the one a first start makes (indexes, triggers, functions,
// owners) with its statistics; users sign in with their old passwords and
// the numbering goes on. A server database that is not empty, a server that
// goes away, a cancel or a value the server refuses leave it empty and the
// file as it was. Runs only against the test server (VELTRONA_TEST_PG).

#include "TestDatabase.h"
#include "TestWorld.h"
#include "core/archives/ArchiviDiBase.h"
#include "core/cases/Pratiche.h"
#include "core/contacts/NuovoContatto.h"
#include "core/database/DatabaseSchema.h"
#include "core/database/SchemaUpgrade.h"
#include "core/database/TrasferimentoServer.h"
#include "core/files/RecordFolders.h"
#include "core/notifications/NotificheUtenti.h"
#include "core/options/SceltaNumerazione.h"
#include "core/register/NumerazioneProtocolli.h"
#include "core/register/SalvataggioProtocollo.h"
#include "core/signin/Login.h"
#include "core/startup/RunState.h"
#include "core/text/Language.h"
#include "platform/db/Recordset.h"
#include "platform/db/Schema.h"
#include "platform/dialogs/Dialogs.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QtTest>

using namespace vlt::db;

namespace {

// A user's place in this list is his key less one: riempi stores the password at index 0 for
// IDUtente 1, at 1 for 2 and at 2 for 3. A user added or moved here needs the matching key in the
// INSERT of riempi.
const QList<QPair<QString, QString>> kUtenti = {
    {"Amministratore", "Ufficio-2025"}, {"mrossi", "Rossi-2025"}, {"lbianchi", "Bianchi-2025"}};

// Hashes the bytes on the disk, not what a connection reads, so a change to the file's pages shows
// even where the rows read the same. A file that cannot be opened gives an empty array.
QByteArray impronta(const QString &file) {
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha1);
}

// Takes a day of March 2025, from 1 to 31, and pads it to two digits: data(5) gives "2025-03-05
// 09:30:00". The padding keeps the texts in date order when they are compared as text.
QString data(int giorno) {
    return QStringLiteral("2025-03-%1 09:30:00").arg(giorno, 2, 10, QLatin1Char('0'));
}

// A first day's work, stored through the program's routines as its windows
// store it: users with passwords, sectors, contacts (one deleted), a
// referent given and taken back, two cases, ten entries in and out with
// their documents, a further recipient, users notified (one read), a case
// notification and the operations log.
bool riempi(Connection &c, const QString &documenti, bool separata) {
    CostoHashMinimo costo;
    // Stato() is shared by the whole program, so what is set here still stands after riempi
    // returns. The documents' folder, the log and the current user are set before the first
    // routine that may want them.
    StatoProgramma &s = Stato();
    s.CartellaDocumenti = documenti;
    s.LogOperazioniAttivo = true;
    s.IDUtenteCorrente = 1;
    s.UserIDCorrente = QStringLiteral("Amministratore");
    QDir().mkpath(documenti + QStringLiteral("/Dossiers"));
    // The numbering is chosen before the first entry takes a number. Users 2 and 3 then get
    // sectors 2 and 3 of their own, with fixed keys because the entries below name them; the chain
    // stops at the first step that fails.
    if (!MemorizzaSceltaNumerazione(c, separata) ||
        !c.exec(
            "INSERT INTO Utenti (IDUtente, UserID, Nome, Cognome, IDGruppo) VALUES (2, 'mrossi', 'Mario', "
            "'Rossi', 2), (3, 'lbianchi', 'Luisa', 'Bianchi', 2)") ||
        !archivi::ImpostaOpzioniNuovoUtente(c, 2) || !archivi::ImpostaOpzioniNuovoUtente(c, 3) ||
        !c.exec(
            "INSERT INTO Settori (IDSettore, Settore, GestitoDaTuttiGliUtenti) VALUES (2, 'Ragioneria', 0), "
            "(3, 'Ufficio tecnico', 0)") ||
        !c.exec("INSERT INTO DettaglioSettoriUtenti (IDSettore, IDUtente) VALUES (2, 2), (3, 3)"))
        return false;
    // User 1 is not inserted above: he comes with the base database, and here he only gets his
    // password.
    for (int u = 0; u < kUtenti.size(); ++u)
        if (!SalvaPassword(c, u + 1, kUtenti.at(u).second))
            return false;
    // Collects the five contacts' keys in the order of their names. The last, "Neri", is taken off
    // the list when it is deleted, so the entries below choose among four keys that still exist.
    QStringList contatti;
    for (const char *nome :
         {"Rossi Costruzioni", "Comune di Forlì", "Bianchi & Figli", "Studio Verdi", "Neri"}) {
        DatiNuovoContatto d;
        d.StatoGiuridico = QStringLiteral("Società");
        d.IDStatoGiuridico = 3;
        d.RagioneSociale = QString::fromUtf8(nome);
        d.Nazione = QStringLiteral("ITALY");
        d.IDCountry = 1;
        d.Comune = QStringLiteral("Forlì");
        d.CAP = QStringLiteral("47121");
        d.Email = QStringLiteral("ufficio@example.it");
        contatti << SalvaNuovoContatto(c, d);
        // An empty key is how a contact that was not stored shows itself here; going on would give
        // the entries a contact that does not exist.
        if (contatti.last().isEmpty())
            return false;
    }
    // A contact deleted: its key is retired (the contacts' own deletion
    // shares a result's name with the register's).
    if (!c.exec("DELETE FROM Contatti WHERE IDContatto = ?", {contatti.takeLast()}) ||
        !c.exec("INSERT INTO Referenti (IDContatto, Nome, Cognome) VALUES (?, 'Ada', 'Rossi'), (?, 'Elio', "
                "'Rossi')",
                {contatti[0], contatti[0]}) ||
        !c.exec("DELETE FROM Referenti WHERE Nome = 'Elio'"))
        return false;
    // The first case gets entry 4, the second the notification at the end, so both ways of
    // pointing at a case are in the file.
    QList<int> pratiche;
    for (const char *titolo : {"Lavori della sede", "Gara per la mensa"}) {
        DatiNuovaPratica p;
        p.Titolo = QString::fromUtf8(titolo);
        p.DataApertura = QDateTime::fromString(data(1), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        p.Descrizione = QStringLiteral("Aperta");
        p.IDUtente = 2;
        const EsitoNumeroPratica e = CreaNuovaPratica(c, p);
        if (!e.ok)
            return false;
        pratiche << e.IDPratica;
    }
    int ultima = 0;
    // Odd entries belong to user 2 and sector 2, even ones to user 3 and sector 3. Entries 3, 6
    // and 9 go out and the other seven come in, so with separate numberings the two counters stand
    // apart. The dates run from 2 to 11 March, all before the day 20 on which the test numbers
    // further entries.
    for (int n = 1; n <= 10; ++n) {
        VoceProtocollo v;
        v.IDUtente = n % 2 ? 2 : 3;
        // The contact goes round the four keys left: entry 1 takes index 1, entry 4 index 0, entry
        // 10 index 2. The cost is a product of 2.35 so that the column holds fractions a careless
        // copy would round.
        v.valori = {{"DataProtocollo", data(n + 1)},
                    {"EntrataUscita", n % 3 ? 1 : 2},
                    {"Oggetto", QStringLiteral("Oggetto %1: richiesta di accesso agli atti").arg(n)},
                    {"IDContatto", contatti[n % contatti.size()]},
                    {"MittenteDestinatario", QStringLiteral("Mittente %1").arg(n)},
                    {"IDSettore", n % 2 ? 2 : 3},
                    {"IDUtente", v.IDUtente},
                    {"IDTipoDocumento", 1},
                    {"IDTipoCorrispondenza", 2},
                    {"Costo", 2.35 * n}};
        if (n == 4)
            v.valori.insert("IDPratica", pratiche[0]);
        if (n == 5) {
            clsDestinatari d;
            d.IDContatto = contatti[1];
            d.MittenteDestinatario = QStringLiteral("Comune di Forlì");
            d.Comune = QStringLiteral("Forlì");
            v.scritture.destinatari << d;
        }
        if (n == 6) {
            // One user is notified without a date and the other with a date two days ahead, so the
            // move meets both a null and a filled value. User 3's notification is marked as read
            // further down; user 2's is left as it is.
            v.scritture.utentiDaSegnalare = {{3, QDateTime()}, {2, QDateTime::currentDateTime().addDays(2)}};
            v.scritture.IDUtenteSegnalante = 1;
        }
        v.documenti = {QStringLiteral("lettera.pdf")};
        const EsitoRegistrazione e = RegistraProtocollo(c, v);
        if (!e.ok)
            return false;
        // The documents' folder is named after the entry's key, as the register makes it.
        const QString cartella = QString::number(e.IDProtocollo);
        // The key is known only once the entry is stored, so the folder's name is written back in
        // a second step and the folder and its document are made after it.
        if (!c.exec("UPDATE Protocolli SET FileAssociato = ? WHERE IDProtocollo = ?",
                    {cartella, e.IDProtocollo}) ||
            !QDir().mkpath(documenti + QLatin1Char('/') + cartella))
            return false;
        QFile f(documenti + QLatin1Char('/') + cartella + QStringLiteral("/lettera.pdf"));
        if (!f.open(QIODevice::WriteOnly) || f.write("%PDF-1.4\n") < 0)
            return false;
        // After the loop this is the tenth entry's key, the one deleted at the end. The file then
        // holds nine entries and a key that was used and must not come back.
        ultima = e.IDProtocollo;
    }
    // A grown log: its rows come in several statements.
    if (!c.exec("WITH RECURSIVE k(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM k WHERE i < 1200) "
                "INSERT INTO LogOperazioni (IDUtente, DataOra, MACaddress, IDProtocollo, Operazione) "
                "SELECT 2, '2025-03-02 10:00:00', '00:11:22:33:44:55', NULL, 'Consultazione ' || i FROM k"))
        return false;
    // Luisa reads hers; a case is notified; the last entry goes again.
    bool ok = false;
    // Entry 6 is the only one given users to notify, so the query meets one row for user 3. ok
    // tells a failed query from a value, since toInt() alone would give 0 for both.
    const int notifica =
        c.scalar("SELECT IDDettaglio FROM DettaglioProtocolliUtenti WHERE IDUtente = 3", {}, &ok).toInt();
    QString errore;
    // Each step runs only if the one before succeeded. The deletion comes last, when the entry has
    // been through the register like the others.
    return ok && SegnaProtocolloComeLetto(c, notifica) &&
           MemorizzaUtenteDestinatario(c, TipoNotifica::Pratica, pratiche[1], 3, 2, &errore) > 0 &&
           EliminaProtocollo(c, ultima).ok;
}

// The upgrade steps work on the tables the base database has just made, so the order is fixed, and
// a run of steps that stops half way counts as a failure. Passing true makes the file; the tests
// open an existing one without it.
bool nuovoFile(Connection &c, const QString &file) {
    vlt::dialogs::Script s;
    return c.openSqlite(file, true) && CreaDatabaseBase(c) && EseguiPassiAggiornamento(c).completato;
}

// A table's rows as text, in one order on both engines.
QStringList righe(Connection &c, const QString &tabella, const QStringList &colonne) {
    // The caller names the columns, so both engines give them in the same order whatever order
    // their tables have. No ORDER BY is used because the engines may collate text differently; the
    // sort is done below.
    const Recordset rs = c.query(QStringLiteral("SELECT %1 FROM %2").arg(colonne.join(", "), tabella));
    QStringList out;
    for (int i = 0; i < rs.RecordCount(); ++i) {
        QStringList valori;
        for (const QVariant &v : rs.row(i)) {
            const QVariant s = storedValue(v);
            // Each type gets one spelling for both engines. A null is written as <null> so that it
            // differs from an empty text, doubles take 17 significant digits, enough to tell any
            // two different values apart, and bytes are written in hexadecimal.
            valori << (s.isNull()                            ? QStringLiteral("<null>")
                       : s.typeId() == QMetaType::Double     ? QString::number(s.toDouble(), 'g', 17)
                       : s.typeId() == QMetaType::QByteArray ? QString::fromLatin1(s.toByteArray().toHex())
                                                             : s.toString());
        }
        out << valori.join(QLatin1Char('|'));
    }
    // Sorting here compares the characters' codes, so equal sets of rows give equal lists on
    // either engine. Duplicate rows stay, so a row copied twice makes the lists differ.
    out.sort();
    return out;
}

// What a server's database is made of, besides its rows.
QStringList fattura(Connection &c) {
    // Each catalogue object becomes one line of text that starts with its kind, so two databases
    // can be compared as sorted lists. COALESCE is needed because joining a NULL with || makes the
    // whole line NULL, and a column without a default would lose its name and type. Everything but
    // the extensions is limited to the current schema.
    const Recordset rs = c.query(QStringLiteral(
        "SELECT 'column ' || table_name || '.' || column_name || ' ' || data_type || ' ' || "
        "COALESCE(CAST(character_maximum_length AS TEXT), '') || ' ' || is_nullable || ' ' || "
        "COALESCE(column_default, '') || ' ' || COALESCE(domain_name, '') || ' ' || is_identity "
        "FROM information_schema.columns WHERE table_schema = current_schema() "
        "UNION ALL SELECT 'index ' || indexname || ' ' || indexdef FROM pg_indexes WHERE schemaname = "
        "current_schema() "
        "UNION ALL SELECT 'trigger ' || trigger_name || ' ' || event_manipulation || ' ' || "
        "event_object_table "
        "|| ' ' || action_timing || ' ' || action_statement FROM information_schema.triggers "
        "WHERE trigger_schema = current_schema() "
        "UNION ALL SELECT 'function ' || p.proname || ' ' || p.prosrc FROM pg_proc AS p JOIN pg_namespace AS "
        "n "
        "ON n.oid = p.pronamespace WHERE n.nspname = current_schema() "
        "UNION ALL SELECT 'constraint ' || k.conname || ' ' || pg_get_constraintdef(k.oid) FROM "
        "pg_constraint AS "
        "k JOIN pg_namespace AS n ON n.oid = k.connamespace WHERE n.nspname = current_schema() "
        "UNION ALL SELECT 'view ' || viewname || ' ' || definition FROM pg_views WHERE schemaname = "
        "current_schema() "
        "UNION ALL SELECT 'owner ' || k.relname || ' ' || CAST(k.relkind AS TEXT) || ' ' || "
        "pg_get_userbyid(k.relowner) || ' ' "
        "|| COALESCE(CAST(k.relacl AS TEXT), '') FROM pg_class AS k JOIN pg_namespace AS n ON n.oid = "
        "k.relnamespace WHERE n.nspname = current_schema() "
        "UNION ALL SELECT 'extension ' || extname FROM pg_extension "
        "UNION ALL SELECT 'domain ' || t.typname FROM pg_type AS t JOIN pg_namespace AS n ON n.oid = "
        "t.typnamespace WHERE n.nspname = current_schema() AND t.typtype = 'd'"));
    QStringList out;
    for (int i = 0; i < rs.RecordCount(); ++i)
        out << rs.row(i).value(0).toString();
    out.sort();
    return out;
}

// Counts the tables, views, indexes and sequences of the schema, so 0 means an empty database and
// -1 that it could not be asked. It opens a connection of its own because the test's session may
// have been lost on purpose, and so sees only what was committed.
int tabelle(const QString &database) {
    Connection c;
    if (!ApriDatabaseSulServer(c, database))
        return -1;
    bool ok = false;
    const int n =
        c.scalar("SELECT count(*) FROM pg_class AS k JOIN pg_namespace AS n ON n.oid = k.relnamespace "
                 "WHERE n.nspname = current_schema() AND k.relkind IN ('r', 'v', 'i', 'S')",
                 {}, &ok)
            .toInt();
    return ok ? n : -1;
}

} // namespace

// Both tests work the same way: copy a filled file, make a new server database, run the move once
// and look at both sides. Only the copy is changed by a test, so the cases do not depend on one
// another or on their order.
class TstRegisterMove : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void movesEveryRow_data();
    void movesEveryRow();
    void refusedOrTakenBack_data();
    void refusedOrTakenBack();

private:
    // The filled register of each numbering, made once and copied.
    QString ufficio(bool separata);
    // Belongs to the test object and not to one test, so the files and the documents' folders last
    // across all the rows and are removed when the object goes.
    QTemporaryDir m_modelli;
};

void TstRegisterMove::initTestCase() {
    RichiediServerDiProva();
    QVERIFY(m_modelli.isValid());
}

QString TstRegisterMove::ufficio(bool separata) {
    const QString file = m_modelli.filePath(separata ? "separata.sqlite" : "unica.sqlite");
    // Filling a register is slow, so it is done the first time a numbering is asked for; the eight
    // refused moves all copy the same "unica.sqlite".
    if (!QFile::exists(file)) {
        // The connection ends with this block, so the file is closed before its path is returned
        // and copied.
        Connection c;
        if (!nuovoFile(c, file) ||
            !riempi(c, m_modelli.filePath(separata ? "doc-separata" : "doc-unica"), separata))
            return {};
    }
    return file;
}

void TstRegisterMove::movesEveryRow_data() {
    QTest::addColumn<bool>("separata");
    QTest::newRow("one numbering") << false;
    QTest::newRow("incoming and outgoing apart") << true;
}

// The order of the checks matters. The rows are compared straight after the move, before the
// sign-ins, new entries and the new referent add rows to the server that the file does not have.
void TstRegisterMove::movesEveryRow() {
    QFETCH(bool, separata);
    TestWorld w;
    const QString modello = ufficio(separata);
    QVERIFY(!modello.isEmpty());
    QVERIFY(QFile::copy(modello, w.file("VeltronaDB.sqlite")));
    const QString percorso = w.file("VeltronaDB.sqlite");
    // Taken before the file is opened, so the comparison further down covers the move and also the
    // reads and the questions about the next number.
    const QByteArray prima = impronta(percorso);
    Connection file, server;
    QVERIFY(file.openSqlite(percorso));
    const QString nome = NuovoDatabaseSulServer();
    QVERIFY(!nome.isEmpty());
    QVERIFY(ApriDatabaseSulServer(server, nome));

    // What the file would number next, in each direction.
    const QDateTime dopo = QDateTime::fromString(data(20), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    // Asked with the same date the new entries carry later, so the numbers can be compared
    // directly. Asking must not use a number up: with one numbering both calls have to give the
    // same.
    const int prossimoIn = GeneraProgressivoProtocollo(file, dopo, {1, 2});
    const int prossimoOut = GeneraProgressivoProtocollo(file, dopo, {2, 3});
    QVERIFY(prossimoIn > 1 && prossimoOut > 1);
    QCOMPARE(prossimoIn == prossimoOut, !separata);

    QList<AvanzamentoTrasferimento::Fase> fasi;
    qint64 righeDette = 0;
    const EsitoTrasferimento e =
        TrasferisciRegistroSulServer(file, server, 1, [&](const AvanzamentoTrasferimento &a) {
            // A phase is noted only when it changes, so a phase told many times counts once, while
            // one that came back after another would appear twice and fail the comparison.
            if (fasi.isEmpty() || fasi.last() != a.fase)
                fasi << a.fase;
            // The count is also told in phases other than the rows', so the largest value is kept
            // rather than the last. It must equal the sum of all the tables' rows.
            righeDette = qMax(righeDette, a.fatte);
            return true;
        });
    QVERIFY2(e.riuscito(), qPrintable(TestoEsitoTrasferimento(e, nome)));
    QVERIFY2(e.avvisi.isEmpty(), qPrintable(e.avvisi.join('\n')));
    QCOMPARE(fasi, (QList<AvanzamentoTrasferimento::Fase>{
                       AvanzamentoTrasferimento::Fase::Schema, AvanzamentoTrasferimento::Fase::Righe,
                       AvanzamentoTrasferimento::Fase::Indici, AvanzamentoTrasferimento::Fase::Statistiche}));

    // Every table of the file, its counts told and equal, its rows the same.
    SchemaReader suFile(file);
    const QStringList delFile = suFile.tables();
    QCOMPARE(e.conteggi.size(), delFile.size());
    qint64 tutte = 0;
    for (const ConteggioTabella &c : e.conteggi) {
        QCOMPARE(c.server, c.file);
        tutte += c.file;
    }
    QCOMPARE(righeDette, tutte);
    for (const QString &t : delFile) {
        QStringList colonne;
        for (const ColumnInfo &c : suFile.columns(t))
            colonne << c.name;
        const QStringList nelFile = righe(file, t, colonne), sulServer = righe(server, t, colonne);
        // Two empty lists are equal, so a table the fixture forgot would pass without testing
        // anything. A new table must get rows in riempi or be named here.
        QVERIFY2(!nelFile.isEmpty() || t == "GruppiContatti" || t == "DettaglioGruppiContatti" ||
                     t == "Titoli" || t == "Classi" || t == "SottoClassi" || t == "PraticheEliminate",
                 qPrintable(t + " is empty in the fixture"));
        QCOMPARE(sulServer, nelFile);
    }
    for (const char *t : {"IssuedNumbers", "RetiredKeys", "DettaglioProtocolliUtenti",
                          "DettaglioPraticheUtenti", "LogOperazioni", "SceltaNumerazione"})
        QVERIFY2(server.scalar(QStringLiteral("SELECT count(*) FROM %1").arg(t)).toInt() > 0, t);
    QCOMPARE(impronta(percorso), prima);

    // The database a first start makes on the server, with the same numbering.
    Connection nuovo;
    QVERIFY(ApriDatabaseSulServer(nuovo, NuovoDatabaseSulServer()));
    {
        vlt::dialogs::Script s;
        QVERIFY(CreaDatabaseBase(nuovo) && EseguiPassiAggiornamento(nuovo).completato);
    }
    QVERIFY(MemorizzaSceltaNumerazione(nuovo, separata));
    const QStringList attesa = fattura(nuovo), trovata = fattura(server);
    // fattura gives an empty list when its query fails, and two empty lists would match. The lower
    // bound rules that out and the message shows the connection's error.
    QVERIFY2(attesa.size() > 200, qPrintable(QString::number(attesa.size()) + nuovo.lastError()));
    // Runs to the longer list, and value() gives an empty text past the end of the shorter, so a
    // missing or an extra object fails too. Going line by line makes the failure name the first
    // object that differs.
    for (int i = 0; i < qMax(attesa.size(), trovata.size()); ++i)
        QCOMPARE(trovata.value(i), attesa.value(i));

    // Statistics as after a restore the program has seen: every table with
    // rows analysed, the register's text index with its thousand values.
    for (const ConteggioTabella &c : e.conteggi)
        if (c.server > 0)
            QVERIFY2(server.scalar("SELECT count(*) FROM pg_stats WHERE schemaname = current_schema() AND "
                                   "tablename = lower(?)",
                                   {c.tabella})
                             .toInt() > 0,
                     qPrintable(c.tabella));
    // An index has rows of its own in pg_attribute, and attnum 1 is its first column. The target
    // is a setting of that column which ANALYZE obeys, so it has to be there before the statistics
    // are gathered.
    QCOMPARE(
        server
            .scalar("SELECT a.attstattarget FROM pg_attribute AS a JOIN pg_class AS i ON i.oid = a.attrelid "
                    "WHERE i.relname = 'protocollitesto' AND a.attnum = 1")
            .toInt(),
        1000);

    // Each user signs in with his old password, and only with it.
    for (const auto &[utente, password] : kUtenti) {
        // Filled by CercaUtenteLogin from the server's rows, so the password is checked against
        // the hash that was moved and not against the file's.
        UtenteLogin u;
        QVERIFY2(CercaUtenteLogin(server, utente, &u), qPrintable(utente));
        QVERIFY2(VerificaPassword(server, u, password), qPrintable(utente));
        QVERIFY(!VerificaPassword(server, u, password + "x"));
    }
    QVERIFY(!AmministratoreConPasswordConsegna(server));

    // The numbering goes on from the file's; a new entry's key is one no
    // old entry had, so its folder is a new one beside the old ones.
    const int chiaveMassima = file.scalar("SELECT MAX(IDProtocollo) FROM Protocolli").toInt();
    const QString documenti = m_modelli.filePath(separata ? "doc-separata" : "doc-unica");
    // Set again because riempi sets it only when it really fills a register; a file already made
    // leaves the shared state untouched.
    Stato().CartellaDocumenti = documenti;
    for (const auto &[verso, atteso] : {std::pair{1, prossimoIn}, std::pair{2, prossimoOut}}) {
        VoceProtocollo v;
        v.valori = {{"DataProtocollo", data(20)},
                    {"EntrataUscita", verso},
                    {"IDSettore", 3},
                    {"Oggetto", "Sul server"}};
        const EsitoRegistrazione r = RegistraProtocollo(server, v);
        QVERIFY2(r.ok, qPrintable(r.errore + r.rifiuto));
        // With one numbering both expected numbers are the same, and the incoming entry registered
        // first takes it. If both were 11, the outgoing one would rightly get a later number, so
        // only the first is compared.
        if (separata || verso == 1)
            QCOMPARE(r.NumProtocollo, atteso);
        // The tenth entry was deleted, so the maximum is taken over the nine that remain.
        QVERIFY(r.IDProtocollo > chiaveMassima);
        QVERIFY(!CartellaProtocolloOccupata(QString::number(r.IDProtocollo)));
    }
    QVERIFY(QDir(documenti).exists(QString::number(chiaveMassima)));
    // Keys the server gives itself start past the file's, a referent taken back included.
    QVERIFY(server.exec(
        "INSERT INTO Referenti (IDContatto, Nome) SELECT MIN(IDContatto), 'Nuovo' FROM Contatti"));
    // Ada had key 1 and Elio, deleted in riempi, key 2. A counter set from the rows alone would
    // give 2 again; 3 shows that the file's own count was carried over.
    QCOMPARE(server.scalar("SELECT IDReferente FROM Referenti WHERE Nome = 'Nuovo'").toInt(), 3);
    // The moved log keeps its keys, so the server's maximum can pass the file's only if something
    // was logged after the move with a key beyond them.
    QVERIFY(server.scalar("SELECT MAX(IDOperazione) FROM LogOperazioni").toInt() >
            file.scalar("SELECT MAX(IDOperazione) FROM LogOperazioni").toInt());
}

void TstRegisterMove::refusedOrTakenBack_data() {
    QTest::addColumn<QString>("caso");
    QTest::addColumn<int>("stato");
    QTest::newRow("the program's database already there") << "programma" << int(StatoTrasferimento::NonVuoto);
    QTest::newRow("another program's table") << "altro" << int(StatoTrasferimento::NonVuoto);
    QTest::newRow("a user without the right") << "utente" << int(StatoTrasferimento::NonAutorizzato);
    QTest::newRow("a file of an older version") << "vecchio" << int(StatoTrasferimento::NonAggiornato);
    QTest::newRow("a value the server refuses") << "valore" << int(StatoTrasferimento::DatoRifiutato);
    QTest::newRow("a reference to a row that is gone")
        << "riferimento" << int(StatoTrasferimento::DatoRifiutato);
    QTest::newRow("the server goes away while the rows come")
        << "server" << int(StatoTrasferimento::ServerPerso);
    QTest::newRow("cancelled while the indexes are built") << "annulla" << int(StatoTrasferimento::Annullato);
}

// Some cases spoil the file or fill the server before the move; "utente" changes only the user
// passed in, and "server" and "annulla" act from the progress callback while the move runs. After
// that all of them go through the same checks.
void TstRegisterMove::refusedOrTakenBack() {
    QFETCH(QString, caso);
    QFETCH(int, stato);
    TestWorld w;
    const QString modello = ufficio(false);
    QVERIFY(!modello.isEmpty());
    const QString percorso = w.file("VeltronaDB.sqlite");
    QVERIFY(QFile::copy(modello, percorso));
    Connection file, server;
    QVERIFY(file.openSqlite(percorso));
    const QString nome = NuovoDatabaseSulServer();
    QVERIFY(ApriDatabaseSulServer(server, nome));
    if (caso == "programma") {
        vlt::dialogs::Script s;
        QVERIFY(CreaDatabaseBase(server) && EseguiPassiAggiornamento(server).completato);
    } else if (caso == "altro") {
        // One table the program does not know is enough: the server then counts one object, not
        // none.
        QVERIFY(server.exec("CREATE TABLE Fatture (Numero INTEGER)"));
    } else if (caso == "vecchio") {
        // The file lacks one index of the current schema, which is how it passes for one not yet
        // upgraded; its rows are untouched.
        QVERIFY(file.exec("DROP INDEX IX_Protocolli_Data"));
    } else if (caso == "valore") {
        // SQLite keeps a text longer than its column; the server would not.
        QVERIFY(
            file.exec("UPDATE Contatti SET CAP = '47121-FORLI' WHERE RagioneSociale = 'Neri' OR IDContatto = "
                      "(SELECT MIN(IDContatto) FROM Contatti)"));
    } else if (caso == "riferimento") {
        // Stored while the file's checks were off, as an old program may have.
        QVERIFY(file.exec("PRAGMA foreign_keys = OFF"));
        // Sector 99 is not among those riempi adds. SQLite does not check stored rows again when
        // the checks are switched back on, so the bad reference stays for the move to meet.
        QVERIFY(
            file.exec("UPDATE Protocolli SET IDSettore = 99 WHERE IDProtocollo = (SELECT MAX(IDProtocollo) "
                      "FROM Protocolli)"));
        QVERIFY(file.exec("PRAGMA foreign_keys = ON"));
    }
    // Taken after the case has changed the file, so it stands for the file as the move receives
    // it.
    const QByteArray prima = impronta(percorso);
    const int oggettiPrima = tabelle(nome);
    const int utente = caso == "utente" ? 2 : 1;
    bool perso = false;
    const EsitoTrasferimento e =
        TrasferisciRegistroSulServer(file, server, utente, [&](const AvanzamentoTrasferimento &a) {
            // Acts when the register's entries are being copied, so the session is lost in the
            // middle of the rows. perso stops later calls for the same table from doing it again.
            if (caso == "server" && a.fase == AvanzamentoTrasferimento::Fase::Righe &&
                a.tabella == "Protocolli" && !perso)
                perso = PerdiSessioneDiProva(server);
            // Returning false asks the move to stop. At three in the index phase the rows are
            // already across and part of the indexes is told, so there is much to take back.
            return !(caso == "annulla" && a.fase == AvanzamentoTrasferimento::Fase::Indici && a.fatte == 3);
        });
    QCOMPARE(int(e.stato), stato);
    QCOMPARE(impronta(percorso), prima);
    // The server's database is as it was: empty, or holding what it held.
    QCOMPARE(tabelle(nome), oggettiPrima);
    // True for the six cases that start from an empty database, false for "programma" and "altro",
    // whose objects were there before and must still be.
    QCOMPARE(e.serverVuoto, oggettiPrima == 0);
    if (caso == "programma")
        QCOMPARE(server.scalar("SELECT count(*) FROM Protocolli").toInt(), 0);
    if (caso == "valore") {
        QCOMPARE(e.tabella, QString("Contatti"));
        QCOMPARE(e.colonna, QString("CAP"));
        // The row changed was the contact with the lowest key, so the error has to name that very
        // row, with its key as text.
        QCOMPARE(e.chiave, file.scalar("SELECT MIN(IDContatto) FROM Contatti").toString());
    }
    if (caso == "riferimento") {
        QCOMPARE(e.tabella, QString("Protocolli"));
        QCOMPARE(e.colonna, QString("IDSettore"));
        QCOMPARE(e.chiave, file.scalar("SELECT MAX(IDProtocollo) FROM Protocolli").toString());
    }
    // The words name the server and, past the start, that nothing stayed.
    const QString testo = TestoEsitoTrasferimento(e, "server:5432/" + nome);
    QVERIFY(!testo.isEmpty());
    // The message has [F] where a value is put in, so only the words before it can be looked for
    // in the finished text. The four cases listed are those stopped after the copy had begun; the
    // others are refused before it.
    if (caso == "server" || caso == "annulla" || caso == "valore" || caso == "riferimento")
        QVERIFY2(testo.contains(LeggiStringaLingua("SV22").section("[F]", 0, 0)), qPrintable(testo));
}

QTEST_GUILESS_MAIN(TstRegisterMove)
#include "tst_register_move.moc"
