#include "TestDatabase.h"
#include "TestWorld.h"
#include "core/archives/TitolarioLivelli.h"
#include "core/cases/Pratiche.h"
#include "core/database/DataAccess.h"
#include "core/database/DatabaseSchema.h"
#include "core/database/SchemaUpgrade.h"
#include "core/startup/RunState.h"
#include "core/text/Language.h"
#include "platform/db/Connection.h"
#include "platform/db/QueuedWriteTransaction.h"
#include "platform/db/Recordset.h"
#include "platform/db/Schema.h"
#include "platform/dialogs/Dialogs.h"
#include "platform/settings/Settings.h"
#include <optional>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QThread>
#include <QTimer>
#include <QtTest>
#include <atomic>

using namespace vlt::db;
using vlt::dialogs::Script;

namespace {

// Every table's definition and rows, to tell whether anything changed.
QString dump(Connection &c) {
    SchemaReader schema(c);
    QString out = QStringLiteral("views: ") + schema.views().join(',') + '\n';
    QStringList tabelle = schema.tables();
    tabelle.sort(Qt::CaseInsensitive);
    for (const QString &t : tabelle) {
        out += t + ':';
        QStringList ordine;
        for (const ColumnInfo &col : schema.columns(t)) {
            out += QStringLiteral(" %1 %2 %3 %4")
                       .arg(col.name, col.declaredType)
                       .arg(col.nullable)
                       .arg(col.primaryKey);
            ordine << QString::number(col.ordinal);
        }
        for (const ForeignKeyInfo &fk : schema.foreignKeys(t))
            out += QStringLiteral(" %1>%2").arg(fk.name, fk.pkTable);
        out += '\n';
        Recordset r = c.query(QStringLiteral("SELECT * FROM %1 ORDER BY %2").arg(t, ordine.join(',')));
        for (r.MoveFirst(); !r.isEOF(); r.MoveNext()) {
            QStringList v;
            for (int i = 0; i < r.fieldCount(); ++i)
                v << (r.value(i).isNull() ? QStringLiteral("<null>") : r.value(i).toString());
            out += v.join('|') + '\n';
        }
    }
    return out;
}

bool haColonna(Connection &c, const char *tabella, const char *colonna) {
    return SchemaReader(c).hasColumn(tabella, colonna);
}

int conta(Connection &c, const QString &sql, const QVariantList &p = {}) {
    return c.scalar(sql, p).toInt();
}

// The rows of a one-column query, joined by commas.
QString elenco(Connection &c, const QString &sql) {
    QStringList out;
    Recordset r = c.query(sql);
    for (r.MoveFirst(); !r.isEOF(); r.MoveNext())
        out << r.value(0).toString();
    return out.join(',');
}

int boxCon(const Script &s, const QString &testo) {
    int n = 0;
    for (const auto &b : s.shown())
        n += b.text == testo;
    return n;
}

// A base database holding a few rows, as an office's old file would.
bool databaseVecchio(Connection &c, const QString &path) {
    if (!ApriDatabaseVuotaDiProva(c, path) || !CreaDatabaseBase(c))
        return false;
    const QList<QVariantList> utenti = {{2, "anna"}, {3, "bruno"}};
    for (const QVariantList &u : utenti)
        if (!c.exec("INSERT INTO Utenti (IDUtente, UserID, Password, IDGruppo) VALUES (?, ?, ?, 2)",
                    u + QVariantList{"x"}))
            return false;
    for (int id = 1; id <= 3; ++id)
        if (!c.exec("INSERT INTO Protocolli (IDProtocollo, NumProtocollo, DataProtocollo, EntrataUscita, "
                    "Oggetto, "
                    "IDUtente, FileAssociato) VALUES (?, ?, ?, 1, ?, 2, ?)",
                    {id * 10, id, QStringLiteral("2009-03-0%1 10:00:00").arg(id), "Richiesta",
                     "cartella vecchia"}))
            return false;
    return true;
}

// Planner statistics kept for a table (sqlite_stat1, pg_statistic): only an
// ANALYZE makes them.
int statistiche(Connection &c, const QString &tabella) {
    return conta(c,
                 c.dialect() == Dialect::SQLite
                     ? QStringLiteral("SELECT count(*) FROM sqlite_master AS m WHERE m.name = 'sqlite_stat1' "
                                      "AND EXISTS (SELECT 1 FROM sqlite_stat1 WHERE lower(tbl) = lower(?))")
                     : QStringLiteral("SELECT count(*) FROM pg_stats WHERE tablename = lower(?)"),
                 {tabella});
}

// An old database brought to the step before passo.
bool databaseAlPasso(Connection &c, const QString &path, int passo) {
    Script muto;
    return databaseVecchio(c, path) && EseguiPassiAggiornamento(c, passo - 1).completato;
}

struct CartellaDocumentiDiProva {
    explicit CartellaDocumentiDiProva(const QString &p) { Stato().CartellaDocumenti = p; }
    ~CartellaDocumentiDiProva() { Stato().CartellaDocumenti.clear(); }
};

} // namespace

class TstUpgrade : public QObject {
    Q_OBJECT
    // The databases made here are fixtures: their passwords are hashed at the least cost.
    CostoHashMinimo m_costoHash;

private slots:
    void cleanup() {
        ImpostaPassoFallitoPerProva(0);
        ImpostaDentroPassoPerProva({});
    }
    void newDatabaseReportsOnceThenNothing();
    void oldRowsAreMigrated();
    void certifiedMailType_data();
    void certifiedMailType();
    void nonSequentialDateSetting_data();
    void nonSequentialDateSetting();
    void failedStepLeavesDatabaseAsItWas_data();
    void failedStepLeavesDatabaseAsItWas();
    void conflictingObjectStopsUntilRemoved();
    void existingNamesIgnoreCase();
    void tablesWithoutRowsDoNotBlock();
    void busyDatabaseFailsAndChangesNothing();
    void progressNamesEachStepThenTheAnalysis();
    void changedTablesAreAnalysed();
    void anotherComputersUpgradeIsWaitedFor();
    void failureBoxLeavesTheUpgradeToOthers();
    void killedUpgradeResumes_data();
    void killedUpgradeResumes();
    void eventsRunDuringALongStep();
    void failureIsToldOnTheCallingThreadOnceTheWorkerStopped();
    void deletedCasesKeepTheirSector();
    void keysFreedBeforeTheUpgradeStayRetired();
};

void TstUpgrade::newDatabaseReportsOnceThenNothing() {
    TestWorld w;
    const QString path = w.file("db.sqlite");
    Connection c;
    QVERIFY(ApriDatabaseVuotaDiProva(c, path));
    QVERIFY(CreaDatabaseBase(c));
    {
        Script s;
        QVERIFY(AggiornaDBAVersioneCorrente(c));
        QCOMPARE(s.shown().size(), 1);
        QCOMPARE(s.shown().at(0).text, LeggiStringaLingua("0011"));
        QCOMPARE(s.shown().at(0).icon, int(vlt::dialogs::Information));
        QCOMPARE(s.shown().at(0).title, kTitoloProgramma);
    }
    QVERIFY(VerificaEsistenzaCampo(c, "DettaglioProtocolliClienti", "Fax"));
    QVERIFY(VerificaEsistenzaTabella(c, "statoprotocollo"));
    QVERIFY(!VerificaEsistenzaCampo(c, "Utenti", "Nessuna"));
    QCOMPARE(conta(c, "SELECT count(*) FROM Opzioni"), 1);

    // Next start: another program holds the write lock, so any attempt to
    // write would fail; the check must not need it, nor say anything.
    const QString prima = dump(c);
    const bool suFile = c.dialect() == Dialect::SQLite;
    const int versione = suFile ? conta(c, "PRAGMA schema_version") : 0;
    Connection altro;
    QVERIFY(ApriDatabaseDiProva(altro, IndirizzoDatabaseDiProva(c), 100));
    std::optional<vlt::db::QueuedWriteTransaction> turno;
    QVERIFY(turno.emplace(altro).active());
    for (int avvio = 0; avvio < 2; ++avvio) {
        Connection c2;
        QVERIFY(ApriDatabaseDiProva(c2, IndirizzoDatabaseDiProva(c), 100));
        const qint64 istruzioni = c2.statementsRun();
        Script s;
        QVERIFY(!AggiornaDBAVersioneCorrente(c2));
        QVERIFY(s.shown().isEmpty());
        QCOMPARE(c2.statementsRun() - istruzioni, qint64(1)); // the one read of the schema
    }
    turno->rollback();
    if (suFile)
        QCOMPARE(conta(c, "PRAGMA schema_version"), versione);
    QCOMPARE(dump(c), prima);
}

void TstUpgrade::oldRowsAreMigrated() {
    TestWorld w;
    using namespace vlt::settings;
    QVERIFY(setMachineValue("Opzioni", "MargineSinistroEtichetta", "1234567890abcdefghijKLMN"));
    QVERIFY(SaveSetting(kTitoloProgramma, "sorvaneProtocolliNotificati", "Paged", "1"));
    QVERIFY(SaveSetting(kTitoloProgramma, "sorvaneProtocolli", "Paged", "1"));
    CartellaDocumentiDiProva documenti(w.file("documenti"));
    QDir().mkpath(w.file("documenti"));

    Connection c;
    QVERIFY(databaseVecchio(c, w.file("old.sqlite")));
    Script s;
    // A file of the time before the barcode option went to each user.
    EsitoAggiornamento e = EseguiPassiAggiornamento(c, 25);
    QVERIFY(e.completato && e.modificato);
    QVERIFY(!haColonna(c, "Utenti", "StampaCodBarre"));
    QCOMPARE(conta(c, "SELECT count(*) FROM Protocolli WHERE IDSettore = ?", {1}), 3);
    QCOMPARE(c.scalar("SELECT Settore FROM Settori WHERE IDSettore = ?", {1}).toString(),
             QString("Azienda principale"));
    QVERIFY(c.exec("UPDATE Opzioni SET StampaCodBarre = ?", {1}));

    // ... and of the time before notifications were numbered.
    QVERIFY(EseguiPassiAggiornamento(c, 52).completato);
    QVERIFY(c.exec("UPDATE Utenti SET SoloConsultazione = ? WHERE IDUtente = ?", {1, 3}));
    const QStringList ore = {"2010-05-03 09:00:00", "2010-05-01 09:00:00", "2010-05-02 12:00:00",
                             "2010-05-02 08:00:00", "2010-05-04 10:00:00", "2010-05-02 12:00:00",
                             "2010-05-09 09:00:00", "2010-05-07 09:00:00", "2010-05-05 09:00:00",
                             "2010-05-06 09:00:00"};
    for (int i = 0; i < ore.size(); ++i)
        QVERIFY(c.exec("INSERT INTO DettaglioProtocolliUtenti (IDProtocollo, IDUtente, IDUtenteSegnalante, "
                       "DataOraSegnalazione) VALUES (?, ?, ?, ?)",
                       {10, 2, 1 + i, ore.at(i)}));
    QVERIFY(c.exec("INSERT INTO Pratiche (IDPratica, Titolo) VALUES (?, ?)", {1, "Appalto"}));
    for (const char *ora : {"2011-01-03 09:00:00", "2011-01-01 09:00:00", "2011-01-02 09:00:00"})
        QVERIFY(c.exec("INSERT INTO DettaglioPraticheUtenti (IDPratica, IDUtente, DataOraSegnalazione) "
                       "VALUES (?, ?, ?)",
                       {1, 3, ora}));
    const int primaDelResto = s.shown().size();
    s.answer(vlt::dialogs::OK);
    QVERIFY(AggiornaDBAVersioneCorrente(c));
    QCOMPARE(s.shown().size(), primaDelResto + 1); // only the update message
    QCOMPARE(s.unexpected(), 0);

    // Notifications numbered 1..n by the time they were made, each kind on its own;
    // of the two made at the same time, the older row comes first.
    Recordset n = c.query("SELECT IDUtenteSegnalante, IDDettaglio FROM DettaglioProtocolliUtenti "
                          "ORDER BY IDDettaglio");
    QList<int> ordine;
    for (n.MoveFirst(); !n.isEOF(); n.MoveNext()) {
        QCOMPARE(n.value(1).toInt(), ordine.size() + 1);
        ordine << n.value(0).toInt();
    }
    QCOMPARE(ordine, QList<int>({2, 4, 3, 6, 1, 5, 9, 10, 8, 7}));
    QCOMPARE(elenco(c, "SELECT IDDettaglio FROM DettaglioPraticheUtenti ORDER BY DataOraSegnalazione"),
             QString("1,2,3"));

    // Users: the old read-only flag became the three record rights; options copied.
    Recordset u = c.query("SELECT * FROM Utenti ORDER BY IDUtente");
    QCOMPARE(u.RecordCount(), 3);
    for (u.MoveFirst(); !u.isEOF(); u.MoveNext()) {
        const int id = u.value("IDUtente").toInt();
        const QByteArray chi = QByteArray::number(id);
        const int soloLettura = id == 3 ? 1 : 0;
        for (const char *f : {"NuovoDisabilitato", "ModificaDisabilitato", "EliminaDisabilitato"})
            QVERIFY2(u.value(f).toInt() == soloLettura, chi + f);
        for (const char *f :
             {"GestioneUtenti", "GestioneTipiDocumenti", "GestioneTipiCorrispondenza", "StampaCodBarre",
              "FormattazioneAutomatica", "GestioneOpzioniUtility", "OrdinamentoPraticheCrescente"})
            QVERIFY2(u.value(f).toInt() == 1, chi + f);
        for (const char *f : {"VisualizzaSoloPropri", "Disabilitato"})
            QVERIFY2(u.value(f).toInt() == 0, chi + f);
        // Rights of the administrator alone.
        for (const char *f : {"GestioneSettori", "GestionePratiche", "GestioneTitolario"})
            QVERIFY2(u.value(f).toInt() == (id == 1 ? 1 : 0), chi + f);
        QCOMPARE(u.value("MargineSinistroEtichetta").toString(), QString("1234567890abcdefghij"));
        QVERIFY(!u.value("MargineSuperioreEtichetta").isNull()); // empty text, not Null
        QCOMPARE(u.value("MargineSuperioreEtichetta").toString(), QString());
    }
    // Entries: each folder named after its key; all in the main sector.
    QCOMPARE(conta(c, "SELECT count(*) FROM Protocolli WHERE FileAssociato = CAST(IDProtocollo AS TEXT)"), 3);
    QCOMPARE(conta(c, "SELECT count(*) FROM Protocolli WHERE FileAssociato = ?", {"10"}), 1);
    QCOMPARE(conta(c, "SELECT count(*) FROM Settori WHERE GestitoDaTuttiGliUtenti = ?", {1}), 1);
    QCOMPARE(conta(c, "SELECT count(*) FROM Opzioni"), 1);
    QCOMPARE(conta(c, "SELECT DataProtocolloNonSequenziale FROM Opzioni"), 0);
    // Delivery states, flags stored as 0/1.
    QCOMPARE(elenco(c, "SELECT IDStatoProtocollo || ':' || ChiudeProtocollo FROM StatoProtocollo "
                       "ORDER BY IDStatoProtocollo"),
             QString("1:0,2:1,3:1,4:0,5:0,6:0,7:0,8:0,9:1"));
    QCOMPARE(
        c.scalar("SELECT StatoProtocollo FROM StatoProtocollo WHERE IDStatoProtocollo = ?", {4}).toString(),
        QString("Preavviso errore consegna"));
    // Outside the database: the case folders' root, and the forgotten list layout.
    QVERIFY(QFileInfo(w.file("documenti/Dossiers")).isDir());
    QVERIFY(settingKeys(kTitoloProgramma, "sorvaneProtocolliNotificati").isEmpty());
    QCOMPARE(GetSetting(kTitoloProgramma, "sorvaneProtocolli", "Paged"), QString("1"));
}

void TstUpgrade::certifiedMailType_data() {
    QTest::addColumn<QString>("descrizione"); // a type the office added
    QTest::addColumn<int>("nuovaChiave");     // key of the "PEC" type made, 0 for none
    QTest::newRow("only ordinary types") << QString() << 6;
    QTest::newRow("one more ordinary type") << "Corriere" << 10;
    QTest::newRow("pec") << "pec" << 0;
    QTest::newRow("certified mail, capitals mixed") << "Posta Certificata" << 0;
    QTest::newRow("certified e-mail") << "POSTA ELETTRONICA CERTIFICATA" << 0;
}

void TstUpgrade::certifiedMailType() {
    QFETCH(QString, descrizione);
    QFETCH(int, nuovaChiave);
    TestWorld w;
    Connection c;
    QVERIFY(ApriDatabaseVuotaDiProva(c, w.file("t.sqlite")));
    QVERIFY(CreaDatabaseBase(c));
    if (!descrizione.isEmpty())
        QVERIFY(c.exec("INSERT INTO TipiCorrispondenza (IDTipoCorrispondenza, Descrizione) VALUES (?, ?)",
                       {9, descrizione}));
    const int prima = conta(c, "SELECT count(*) FROM TipiCorrispondenza");
    Script s;
    QVERIFY(EseguiPassiAggiornamento(c).completato);
    QCOMPARE(conta(c, "SELECT count(*) FROM TipiCorrispondenza"), prima + (nuovaChiave ? 1 : 0));
    if (nuovaChiave)
        QCOMPARE(c.scalar("SELECT Descrizione FROM TipiCorrispondenza WHERE IDTipoCorrispondenza = ?",
                          {nuovaChiave})
                     .toString(),
                 QString("PEC"));
}

void TstUpgrade::nonSequentialDateSetting_data() {
    QTest::addColumn<QString>("valore"); // the machine value; "-" when there is none
    QTest::addColumn<int>("atteso");
    QTest::newRow("True") << "True" << 1;
    QTest::newRow("true") << "true" << 0;
    QTest::newRow("TRUE") << "TRUE" << 0;
    QTest::newRow("False") << "False" << 0;
    QTest::newRow("missing") << "-" << 0;
}

void TstUpgrade::nonSequentialDateSetting() {
    QFETCH(QString, valore);
    QFETCH(int, atteso);
    TestWorld w;
    if (valore != "-")
        QVERIFY(vlt::settings::setMachineValue("Opzioni", "DataProtocolloNonSequenziale", valore));
    Connection c;
    QVERIFY(CreaDatabaseDiProva(c, w.file("d.sqlite")));
    QCOMPARE(conta(c, "SELECT DataProtocolloNonSequenziale FROM Opzioni"), atteso);
}

void TstUpgrade::failedStepLeavesDatabaseAsItWas_data() {
    QTest::addColumn<int>("passo");
    QTest::addColumn<QString>("luogo"); // the routine named in the report
    QTest::addColumn<QString>("tabella");
    QTest::addColumn<QString>("colonna"); // empty: the step makes the table
    QTest::newRow("first step") << 1 << "AggiornaDBAVersioneCorrente"
                                << "Utenti"
                                << "SoloConsultazione";
    QTest::newRow("entries' folders") << 16 << "ImpostaPercorsoFile"
                                      << "Protocolli"
                                      << "IDPratica";
    QTest::newRow("delivery states") << 73 << "RiempiTabellaStatoProtocollo"
                                     << "StatoProtocollo"
                                     << "";
    QTest::newRow("numbering notifications") << 98 << "AggiornaDBAVersioneCorrente"
                                             << "DettaglioProtocolliUtenti"
                                             << "IDDettaglio";
    QTest::newRow("contacts' fax") << 113 << "AggiornaDBAVersioneCorrente"
                                   << "DettaglioProtocolliClienti"
                                   << "Fax";
    QTest::newRow("ledger of issued numbers") << 114 << "AggiornaDBAVersioneCorrente"
                                              << "IssuedNumbers"
                                              << "";
}

void TstUpgrade::failedStepLeavesDatabaseAsItWas() {
    QFETCH(int, passo);
    QFETCH(QString, luogo);
    QFETCH(QString, tabella);
    QFETCH(QString, colonna);
    TestWorld w;
    Connection c;
    QVERIFY(databaseVecchio(c, w.file("f.sqlite")));
    Script s;
    QVERIFY(EseguiPassiAggiornamento(c, passo - 1).completato);
    if (passo > 21 && passo <= 98) // an old notification, still without its number
        QVERIFY(c.exec("INSERT INTO DettaglioProtocolliUtenti (IDProtocollo, IDUtente, DataOraSegnalazione) "
                       "VALUES (?, ?, ?)",
                       {20, 2, "2012-01-01 08:00:00"}));
    const QString prima = dump(c);

    ImpostaPassoFallitoPerProva(passo);
    s.clear();
    const bool cambiato = AggiornaDBAVersioneCorrente(c);
    QVERIFY(!cambiato);
    QCOMPARE(dump(c), prima);
    // The critical report, and no update message: nothing changed.
    QCOMPARE(s.shown().size(), 1);
    QCOMPARE(s.shown().at(0).icon, int(vlt::dialogs::Critical));
    QCOMPARE(s.shown().at(0).title, LeggiStringaLingua("0024"));
    QVERIFY2(s.shown().at(0).text.startsWith(luogo + "\rErr = "), qPrintable(s.shown().at(0).text));

    // Next start: the step and those after it are done, data action included.
    ImpostaPassoFallitoPerProva(0);
    s.clear();
    QVERIFY(AggiornaDBAVersioneCorrente(c));
    QCOMPARE(boxCon(s, LeggiStringaLingua("0011")), 1);
    QCOMPARE(s.shown().size(), 1);
    if (colonna.isEmpty())
        QVERIFY(VerificaEsistenzaTabella(c, tabella));
    else
        QVERIFY(VerificaEsistenzaCampo(c, tabella, colonna));
    QVERIFY(VerificaEsistenzaCampo(c, "DettaglioProtocolliClienti", "Fax"));
    QCOMPARE(conta(c, "SELECT count(*) FROM Protocolli WHERE FileAssociato = CAST(IDProtocollo AS TEXT)"), 3);
    QCOMPARE(conta(c, "SELECT count(*) FROM StatoProtocollo"), 9);
    QCOMPARE(conta(c, "SELECT count(*) FROM DettaglioProtocolliUtenti WHERE IDDettaglio IS NULL"), 0);
}

void TstUpgrade::conflictingObjectStopsUntilRemoved() {
    TestWorld w;
    Connection c;
    QVERIFY(databaseVecchio(c, w.file("v.sqlite")));
    // Something else already goes by the name of a table the upgrade makes.
    QVERIFY(c.exec("CREATE VIEW StatoProtocollo AS SELECT 1 AS IDStatoProtocollo"));
    for (int avvio = 0; avvio < 2; ++avvio) {
        Script s;
        const bool cambiato = AggiornaDBAVersioneCorrente(c);
        QCOMPARE(cambiato, avvio == 0); // the steps before it were applied the first time
        QCOMPARE(s.shown().at(0).icon, int(vlt::dialogs::Critical));
        QVERIFY(s.shown().at(0).text.startsWith("AggiornaDBAVersioneCorrente\rErr = "));
        QVERIFY2(s.shown().at(0).text.contains("StatoProtocollo", Qt::CaseInsensitive),
                 qPrintable(s.shown().at(0).text));
        QCOMPARE(boxCon(s, LeggiStringaLingua("0011")), avvio == 0 ? 1 : 0);
        QVERIFY(haColonna(c, "Opzioni", "AttivaNumPraticaSecondario")); // step 72
        QVERIFY(!haColonna(c, "Protocolli", "IDStatoProtocollo"));      // step 74
        QVERIFY(!haColonna(c, "DettaglioProtocolliClienti", "Fax"));
    }
    QVERIFY(c.exec("DROP VIEW StatoProtocollo"));
    Script s;
    QVERIFY(EseguiPassiAggiornamento(c).completato);
    QCOMPARE(conta(c, "SELECT count(*) FROM StatoProtocollo"), 9);
    QVERIFY(haColonna(c, "DettaglioProtocolliClienti", "Fax"));
}

void TstUpgrade::existingNamesIgnoreCase() {
    TestWorld w;
    Connection c;
    QVERIFY(ApriDatabaseVuotaDiProva(c, w.file("n.sqlite")));
    QVERIFY(CreaDatabaseBase(c));
    const QString flag = columnTypeSql("Bit", c.dialect());
    QVERIFY(c.exec("ALTER TABLE Utenti ADD COLUMN soloconsultazione " + flag));
    QVERIFY(c.exec("CREATE TABLE opzioni (ProtocolloSeparatoEntrataUscita " + flag + ")"));
    QVERIFY(c.exec("INSERT INTO opzioni (ProtocolloSeparatoEntrataUscita) VALUES (?)", {1}));
    Script s;
    const EsitoAggiornamento e = EseguiPassiAggiornamento(c);
    QVERIFY2(e.completato, qPrintable(e.errore));
    QVERIFY(s.shown().isEmpty());
    // The existing options row is kept, not joined by a second one.
    QCOMPARE(conta(c, "SELECT count(*) FROM Opzioni"), 1);
    QCOMPARE(conta(c, "SELECT ProtocolloSeparatoEntrataUscita FROM Opzioni"), 1);
}

void TstUpgrade::tablesWithoutRowsDoNotBlock() {
    TestWorld w;
    Connection c;
    QVERIFY(ApriDatabaseVuotaDiProva(c, w.file("e.sqlite")));
    QVERIFY(CreaDatabaseBase(c));
    QVERIFY(c.exec("DELETE FROM Utenti"));
    Script s;
    QVERIFY(AggiornaDBAVersioneCorrente(c));
    QCOMPARE(s.shown().size(), 1); // the update message, no failure report
    QCOMPARE(s.shown().at(0).text, LeggiStringaLingua("0011"));
    QVERIFY(VerificaEsistenzaCampo(c, "DettaglioProtocolliClienti", "Fax"));
}

void TstUpgrade::busyDatabaseFailsAndChangesNothing() {
    TestWorld w;
    QString indirizzo;
    {
        Connection make;
        QVERIFY(ApriDatabaseVuotaDiProva(make, w.file("b.sqlite")));
        QVERIFY(CreaDatabaseBase(make));
        indirizzo = IndirizzoDatabaseDiProva(make);
    }
    Connection altro;
    QVERIFY(ApriDatabaseDiProva(altro, indirizzo));
    std::optional<vlt::db::QueuedWriteTransaction> turno;
    QVERIFY(turno.emplace(altro).active());
    Connection c;
    QVERIFY(ApriDatabaseDiProva(c, indirizzo, 100));
    c.setWriteWaitMs(100);
    const QString prima = dump(c);
    {
        Script s;
        QVERIFY(!AggiornaDBAVersioneCorrente(c));
        QCOMPARE(s.shown().size(), 1);
        QCOMPARE(s.shown().at(0).icon, int(vlt::dialogs::Critical));
    }
    turno->rollback();
    QCOMPARE(dump(c), prima);
    Script s;
    QVERIFY(AggiornaDBAVersioneCorrente(c));
    QCOMPARE(s.shown().size(), 1);
}

void TstUpgrade::progressNamesEachStepThenTheAnalysis() {
    TestWorld w;
    Connection c;
    QVERIFY(databaseAlPasso(c, w.file("p.sqlite"), 116));
    QList<AvanzamentoAggiornamento> visti;
    QStringList testi;
    Script s;
    QVERIFY(AggiornaDBAVersioneCorrente(c, [&](const AvanzamentoAggiornamento &a) {
        visti << a;
        testi << TestoAvanzamento(a);
    }));
    const int totale = kNumeroPassiAggiornamento - 115;
    QCOMPARE(visti.size(), totale + 1);
    for (int i = 0; i < totale; ++i) {
        QCOMPARE(visti.at(i).passo, 116 + i);
        QCOMPARE(visti.at(i).fatti, i);
        QCOMPARE(visti.at(i).totale, totale);
        QVERIFY(!visti.at(i).altroComputer);
    }
    QCOMPARE(testi.first(),
             LeggiStringaLingua("AU01").replace("[N]", "1").replace("[T]", QString::number(totale)));
    // Last, the tables are analysed.
    QCOMPARE(visti.last().passo, 0);
    QCOMPARE(visti.last().fatti, totale);
    QCOMPARE(testi.last(), LeggiStringaLingua("AU03"));

    // A current database says nothing.
    visti.clear();
    QVERIFY(!AggiornaDBAVersioneCorrente(c, [&](const AvanzamentoAggiornamento &a) { visti << a; }));
    QVERIFY(visti.isEmpty());
}

void TstUpgrade::changedTablesAreAnalysed() {
    TestWorld w;
    Connection c;
    // Entries come after the steps to 114, which found the tables empty.
    QVERIFY(ApriDatabaseVuotaDiProva(c, w.file("a.sqlite")));
    QVERIFY(CreaDatabaseBase(c));
    {
        Script muto;
        QVERIFY(EseguiPassiAggiornamento(c, kPassoNumeriEmessi).completato);
    }
    // As many as an office's first weeks: a file leaves a table of fewer
    // rows to the planner's defaults.
    QVERIFY(c.exec("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 1200) "
                   "INSERT INTO Protocolli (IDProtocollo, NumProtocollo, DataProtocollo, EntrataUscita, "
                   "Oggetto, IDUtente) SELECT i, i, '2009-03-01 10:00:00', 1, 'Richiesta', 1 FROM n"));
    QCOMPARE(statistiche(c, "Protocolli"), 0);
    QVERIFY(EseguiPassiAggiornamento(c).completato);
    // The entries got new indexes; the recipients' table got some too but is
    // empty, and so is left to the planner's defaults.
    QVERIFY(statistiche(c, "Protocolli") > 0);
    QCOMPARE(statistiche(c, "DettaglioProtocolliClienti"), 0);
}

void TstUpgrade::anotherComputersUpgradeIsWaitedFor() {
    if (!DatabaseDiProvaSuServer())
        QSKIP("a file's writer lock keeps two upgrades apart");
    TestWorld w;
    Connection c;
    QVERIFY(databaseAlPasso(c, w.file("s.sqlite"), 116));
    // The other computer is upgrading: it holds the upgrade lock.
    Connection altro;
    QVERIFY(ApriDatabaseDiProva(altro, IndirizzoDatabaseDiProva(c)));
    QVERIFY(altro.scalar("SELECT pg_try_advisory_lock(1447842818)").toBool());
    int attese = 0, passi = 0;
    bool stepsBeforeOther = false;
    Script s;
    const bool cambiato = AggiornaDBAVersioneCorrente(c, [&](const AvanzamentoAggiornamento &a) {
        if (!a.altroComputer) {
            ++passi;
            return;
        }
        stepsBeforeOther |= passi > 0;
        QCOMPARE(TestoAvanzamento(a), LeggiStringaLingua("AU02"));
        if (++attese == 2) {
            // It finishes its upgrade and lets go.
            QVERIFY(!VerificaEsistenzaTabella(c, "IX_Contatti_Iniziale"));
            QVERIFY(EseguiPassiAggiornamento(altro).completato);
            QVERIFY(altro.scalar("SELECT pg_advisory_unlock(1447842818)").toBool());
        }
    });
    QVERIFY(!stepsBeforeOther);
    QCOMPARE(attese, 2);
    // Nothing was left to do, nor reported.
    QVERIFY(!cambiato);
    QCOMPARE(passi, 0);
    QVERIFY(s.shown().isEmpty());
    QVERIFY(VerificaEsistenzaCampo(c, "Contatti", "SearchText"));
    // The lock is free again for the next upgrade.
    QVERIFY(altro.scalar("SELECT pg_try_advisory_lock(1447842818)").toBool());
}

void TstUpgrade::failureBoxLeavesTheUpgradeToOthers() {
    if (!DatabaseDiProvaSuServer())
        QSKIP("the upgrade lock is the server's");
    TestWorld w;
    Connection c;
    QVERIFY(databaseAlPasso(c, w.file("f.sqlite"), 116));
    Connection altro;
    QVERIFY(ApriDatabaseDiProva(altro, IndirizzoDatabaseDiProva(c)));
    ImpostaPassoFallitoPerProva(117);
    bool liberoAlBox = false;
    Script s;
    s.handler = [&](const vlt::dialogs::ShownBox &, int *, QString *) {
        // While the box waits for its answer, another computer may upgrade.
        liberoAlBox = altro.scalar("SELECT pg_try_advisory_lock(1447842818)").toBool();
        return false;
    };
    QVERIFY(!EseguiPassiAggiornamento(c).completato);
    QCOMPARE(s.shown().size(), 1);
    QVERIFY(liberoAlBox);
}

void TstUpgrade::killedUpgradeResumes_data() {
    QTest::addColumn<int>("passo");
    QTest::addColumn<QString>("oggetto"); // what the step makes
    QTest::addColumn<QString>("tabella"); // what the step before makes: a table,
    QTest::addColumn<QString>("colonna"); // or a column of it
    QTest::addColumn<bool>("inDisparte"); // the steps on a thread of their own, as at a start
    QTest::newRow("ledger of issued numbers") << kPassoNumeriEmessi << "IssuedNumbers"
                                              << "DettaglioProtocolliClienti"
                                              << "Fax" << false;
    QTest::newRow("text index") << 116 << "DettaglioProtocolliClientiTesto"
                                << "IX_Protocolli_Secondario"
                                << "" << false;
    QTest::newRow("text index, off the calling thread") << 116 << "DettaglioProtocolliClientiTesto"
                                                        << "IX_Protocolli_Secondario"
                                                        << "" << true;
}

void TstUpgrade::killedUpgradeResumes() {
    QFETCH(int, passo);
    QFETCH(QString, oggetto);
    QFETCH(QString, tabella);
    QFETCH(QString, colonna);
    QFETCH(bool, inDisparte);
    TestWorld w;
    // The same old database twice: one killed and resumed, one upgraded at once.
    Connection c, gemello;
    QVERIFY(databaseAlPasso(c, w.file("k.sqlite"), passo - 2));
    QVERIFY(databaseAlPasso(gemello, w.file("g.sqlite"), passo - 2));
    const QString indirizzo = IndirizzoDatabaseDiProva(c);
    c.close();

    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QStringList argomenti{indirizzo, QString::number(passo)};
    if (inDisparte)
        argomenti << QStringLiteral("disparte");
    p.start(QStringLiteral(VELTRONA_BIN_DIR) + "/upgrade_worker", argomenti);
    QVERIFY(p.waitForFinished(60000));
    QCOMPARE(p.exitStatus(), QProcess::CrashExit);

    QVERIFY(ApriDatabaseDiProva(c, indirizzo));
    // The step before the killed one stays; the killed one left nothing.
    QVERIFY(colonna.isEmpty() ? VerificaEsistenzaTabella(c, tabella)
                              : VerificaEsistenzaCampo(c, tabella, colonna));
    QVERIFY(!VerificaEsistenzaTabella(c, oggetto));
    Script s;
    const EsitoAggiornamento e = EseguiPassiAggiornamento(c);
    QVERIFY(e.completato);
    QVERIFY(e.modificato);
    QVERIFY(s.shown().isEmpty());
    QVERIFY(VerificaEsistenzaTabella(c, oggetto));
    QVERIFY(EseguiPassiAggiornamento(gemello).completato);
    QCOMPARE(dump(c), dump(gemello));
}

void TstUpgrade::eventsRunDuringALongStep() {
    TestWorld w;
    Connection c;
    QVERIFY(databaseAlPasso(c, w.file("l.sqlite"), 116));
    // Step 117 takes a while; the calling thread's timer counts its ticks meanwhile.
    std::atomic<bool> dentro{false};
    ImpostaDentroPassoPerProva([&](int passo) {
        if (passo != 117)
            return;
        dentro = true;
        QThread::msleep(600);
        dentro = false;
    });
    int battiti = 0;
    QTimer timer;
    timer.setInterval(20);
    connect(&timer, &QTimer::timeout, this, [&] { battiti += dentro ? 1 : 0; });
    timer.start();
    QList<AvanzamentoAggiornamento> visti;
    bool altroFilo = false;
    Script s;
    QVERIFY(AggiornaDBAVersioneCorrente(c, [&](const AvanzamentoAggiornamento &a) {
        visti << a;
        altroFilo |= QThread::currentThread() != thread();
    }));
    QVERIFY2(battiti >= 5, qPrintable(QString::number(battiti)));
    QVERIFY(!altroFilo);
    // Every step was told, in order, then the analysis.
    const int totale = kNumeroPassiAggiornamento - 115;
    QCOMPARE(visti.size(), totale + 1);
    for (int i = 0; i < totale; ++i)
        QCOMPARE(visti.at(i).passo, 116 + i);
    QCOMPARE(visti.last().passo, 0);
    QCOMPARE(s.shown().size(), 1);
    QCOMPARE(s.shown().at(0).text, LeggiStringaLingua("0011"));
    QVERIFY(VerificaEsistenzaTabella(c, "DettaglioProtocolliClientiTesto"));
}

void TstUpgrade::failureIsToldOnTheCallingThreadOnceTheWorkerStopped() {
    TestWorld w;
    Connection c;
    QVERIFY(databaseAlPasso(c, w.file("t.sqlite"), 116));
    Connection altro;
    QVERIFY(ApriDatabaseDiProva(altro, IndirizzoDatabaseDiProva(c), 100));
    ImpostaPassoFallitoPerProva(117);
    bool altroFilo = true, libero = false;
    Script s;
    s.handler = [&](const vlt::dialogs::ShownBox &, int *, QString *) {
        altroFilo = QThread::currentThread() != thread();
        // The worker's connection is gone: nothing holds the file or the server's lock.
        libero = altro.dialect() == Dialect::SQLite
                     ? vlt::db::QueuedWriteTransaction(altro, 100).active()
                     : altro.scalar("SELECT pg_try_advisory_lock(1447842818)").toBool();
        return false;
    };
    const EsitoAggiornamento e = EseguiPassiAggiornamentoInDisparte(c);
    QVERIFY(!e.completato);
    QCOMPARE(e.passoFallito, 117);
    QCOMPARE(s.shown().size(), 1);
    QCOMPARE(s.shown().at(0).icon, int(vlt::dialogs::Critical));
    QVERIFY(!altroFilo);
    QVERIFY(libero);
    // Step 116 was kept.
    QVERIFY(VerificaEsistenzaTabella(c, "DettaglioProtocolliClientiTesto"));
}

// A deleted case keeps its title and sector for the log rows that name it:
// one deleted before the upgrade is known by its retired key alone (sector
// 0: no sector anyone but who sees every case sees), one deleted after it
// by its row.
void TstUpgrade::deletedCasesKeepTheirSector() {
    TestWorld w;
    Connection c;
    QVERIFY(databaseAlPasso(c, w.file("old.sqlite"), 126));
    QVERIFY(c.exec("INSERT INTO Settori (IDSettore, Settore) VALUES (2, 'Riservato')"));
    QVERIFY(
        c.exec("INSERT INTO Pratiche (IDPratica, Titolo, IDSettore) VALUES (5, 'Prima', 2), (6, 'Dopo', 2), "
               "(7, 'Resta', 2)"));
    QVERIFY(c.exec("DELETE FROM Pratiche WHERE IDPratica = 5"));
    Script s;
    QVERIFY(EseguiPassiAggiornamento(c).completato);
    QVERIFY(c.exec("DELETE FROM Pratiche WHERE IDPratica = 6"));
    vlt::db::Recordset rs =
        c.query("SELECT IDPratica, Titolo, IDSettore FROM PraticheEliminate ORDER BY IDPratica");
    QVERIFY(rs.isOpen());
    QStringList righe;
    for (rs.MoveFirst(); rs.hasCurrent(); rs.MoveNext())
        righe << QStringLiteral("%1|%2|%3")
                     .arg(rs.value(0).toInt())
                     .arg(rs.value(1).toString())
                     .arg(rs.value(2).toInt());
    QCOMPARE(righe, (QStringList{"5||0", "6|Dopo|2"}));
}

// A register saved before deletes were recorded holds rows naming keys no row
// holds any more (a contact deleted while an entry naming it was saved, an
// entry's log rows, a level an entry was filed under): after the upgrade no
// such key is handed to a new record.
void TstUpgrade::keysFreedBeforeTheUpgradeStayRetired() {
    TestWorld w;
    Connection c;
    QVERIFY(databaseAlPasso(c, w.file("k.sqlite"), 124));
    QVERIFY(!VerificaEsistenzaTabella(c, "RetiredKeys"));
    for (int i = 1; i <= 5; ++i)
        QVERIFY(c.exec("INSERT INTO Contatti (IDContatto, RagioneSociale) VALUES (?, 'Ditta')",
                       {QStringLiteral("C%1").arg(i, 7, 10, QChar('0'))}));
    QVERIFY(c.exec("INSERT INTO Titoli (IDTitolo, Titolo, Descrizione) VALUES (1, 1, 'Affari')"));
    QVERIFY(c.exec("INSERT INTO Classi (IDClasse, IDTitolo, Classe, Descrizione) VALUES (1, 1, 1, 'Atti')"));
    QVERIFY(c.exec("INSERT INTO SottoClassi (IDSottoClasse, IDClasse, SottoClasse, Descrizione) VALUES (1, "
                   "1, 1, 'Copie')"));
    QVERIFY(c.exec("INSERT INTO Protocolli (IDProtocollo, NumProtocollo, DataProtocollo, EntrataUscita, "
                   "IDContatto, IDTitolo, IDClasse, IDSottoClasse) VALUES (31, 4, '2009-03-05 10:00:00', 1, "
                   "'C0000006', 3, 4, 5)"));
    QVERIFY(c.exec("INSERT INTO LogOperazioni (IDUtente, IDProtocollo, IDPratica, Operazione) VALUES (1, 40, "
                   "7, 'Cancellato')"));
    Script s;
    s.answer(vlt::dialogs::OK);
    QVERIFY(AggiornaDBAVersioneCorrente(c));
    QCOMPARE(s.unexpected(), 0);
    QCOMPARE(GeneraID(c, "Contatti", "IDContatto", "C", 1, 8), QString("C0000007"));
    QCOMPARE(GeneraIDNumerico(c, "Protocolli", "IDProtocollo", QString(), 1, 18), 41);
    QCOMPARE(ProssimoNumeroPratica(c), 8);
    LivelloAggiunto titolo, classe, sottoClasse;
    QString errore;
    QVERIFY2(AggiungiLivelloTitolario(c, LivelloTitolario::Titolo, 0, "Contratti", {}, &titolo, &errore),
             qPrintable(errore));
    QVERIFY(AggiungiLivelloTitolario(c, LivelloTitolario::Classe, 1, "Bandi", {}, &classe, &errore));
    QVERIFY(
        AggiungiLivelloTitolario(c, LivelloTitolario::SottoClasse, 1, "Esiti", {}, &sottoClasse, &errore));
    QCOMPARE(titolo.id, 4);
    QCOMPARE(classe.id, 5);
    QCOMPARE(sottoClasse.id, 6);
    // Deletes from now on are recorded for the levels too.
    QVERIFY(c.exec("DELETE FROM SottoClassi WHERE IDSottoClasse = 6"));
    QVERIFY(
        AggiungiLivelloTitolario(c, LivelloTitolario::SottoClasse, 1, "Altro", {}, &sottoClasse, &errore));
    QCOMPARE(sottoClasse.id, 7);
}

QTEST_MAIN(TstUpgrade)
#include "tst_upgrade.moc"
