/*
 * Checks the database schema from the outside: what a current database contains, how its relations
 * behave, what the base creation makes and how a database file is opened or refused. The layout
 * and relation tests are data driven, with a _data method supplying rows that the method of the
 * same name reads back through SchemaReader. They share one connection that initTestCase opens, so
 * they must not write to it. Tests that insert, delete or break something build their own
 * TestWorld and Connection and leave the shared database alone. Tests about database files skip
 * themselves when the test database lives on a server.
 */
#include "ForeignSession.h"
#include "TestDatabase.h"
#include "TestWorld.h"
#include "core/database/DatabaseSchema.h"
#include "core/database/SchemaUpgrade.h"
#include "core/signin/PasswordHash.h"
#include "core/text/Language.h"
#include "platform/db/Connection.h"
#include "platform/db/Recordset.h"
#include "platform/db/Schema.h"
#include "platform/dialogs/Dialogs.h"
#include "platform/settings/Settings.h"

#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QtTest>

using namespace vlt::db;

namespace {

// Gives an empty array both for an empty file and for one that can't be opened. A caller that
// looks for something absent from the contents must therefore know that the file exists.
QByteArray contenuto(const QString &path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// "Col:I Col2:T50 ..." with I Integer, B flag, Tn text of n, T text of any
// size, M memo, D date, F double, A engine-numbered key; "*" marks the key.
struct ColonnaAttesa {
    // The name as written in the specification, without the "*"; comparisons put it in lower case
    // first.
    QString nome;
    // The type letter with its length, if it has one, such as "T50". It must not be empty, because
    // currentLayout reads its first character unchecked.
    QString tipo;
    bool chiave = false;
};

// Splits on blanks, then each part on its first colon. "*IDOperazione:A" gives the name
// IDOperazione, the type A and chiave true; "CodFiscale:T25" gives CodFiscale, T25 and false. The
// order of the parts is kept, and with it the order of the key columns.
QList<ColonnaAttesa> leggiAttese(const QString &testo) {
    QList<ColonnaAttesa> out;
    for (const QString &parte : testo.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        ColonnaAttesa a;
        a.nome = parte.section(QLatin1Char(':'), 0, 0);
        a.tipo = parte.section(QLatin1Char(':'), 1);
        // The mark is taken off the name here, or the comparison with the real column names would
        // fail for the key columns.
        if (a.nome.startsWith(QLatin1Char('*'))) {
            a.chiave = true;
            a.nome.remove(0, 1);
        }
        out << a;
    }
    return out;
}

} // namespace

// Qt Test calls the private slots in the order of their declaration and pairs each one with its
// _data slot by name, so a renamed test needs its _data renamed with it.
class TstSchema : public QObject {
    Q_OBJECT
    // The databases made here are fixtures: their passwords are hashed at the least cost.
    CostoHashMinimo m_costoHash;

private slots:
    void initTestCase();
    void currentLayout_data();
    void currentLayout();
    void noOtherTables();
    void relations_data();
    void relations();
    void relationsRefuseDeleteAndCascadeUpdate_data();
    void relationsRefuseDeleteAndCascadeUpdate();
    void textComparesWithoutCase();
    void baseDatabase();
    void administratorPasswordIsHashedFromSetting();
    void baseCreationIsAllOrNothing();
    void contactNamesView();
    void openDatabase();
    void openDatabaseRefusesBadFiles_data();
    void openDatabaseRefusesBadFiles();
    void openDatabaseRefusesLockedFile();

private:
    // Declared before m_db on purpose: members are destroyed in reverse order, so the connection
    // goes before the world that gave it its file path.
    TestWorld m_world;
    Connection m_db; // a current database shared by the read-only checks
};

// Qt Test runs this before the other slots and runs none of them if it fails, so the tests that
// use m_db may take it as open and complete.
void TstSchema::initTestCase() {
    QVERIFY(m_world.isValid());
    QVERIFY(CreaDatabaseDiProva(m_db, m_world.file("current.sqlite")));
}

// One row for each table, holding the full list of its columns. A column added to the schema must
// be added here too, since currentLayout compares the whole set of names and not just the ones it
// expects.
void TstSchema::currentLayout_data() {
    QTest::addColumn<QString>("tabella");
    QTest::addColumn<QString>("colonne");
    // The table name doubles as the row's tag, so a failure names the table and a single one can
    // be run by itself.
    auto row = [](const char *t, const char *c) { QTest::newRow(t) << QString(t) << QString(c); };
    // The compiler joins the adjacent literals into one string, so each continued piece has to end
    // with a blank. Without it two columns would run together, as in
    // "Nazione:TIDTipoCorrispondenza:I", and be read as one.
    row("Protocolli",
        "*IDProtocollo:I NumProtocollo:I DataProtocollo:D EntrataUscita:I DataDocumento:D Oggetto:T Note:T "
        "IDContatto:T MittenteDestinatario:T Indirizzo:T CAP:T Comune:T Frazione:T Provincia:T Nazione:T "
        "IDTipoCorrispondenza:I IDTipoDocumento:I IDUtente:I FileAssociato:T Collocazione:T "
        "IDSettore:I IDPratica:I NumProtocolloSecondario:T50 Annullato:B NoteAnnullamento:M Pubblicato:B "
        "IDStatoProtocollo:I CodiceSpedizione:T100 IDSpedizione:T100 Costo:F PresenteCopiaCartacea:B "
        "Email:T255 "
        "IDTitolo:I IDClasse:I IDSottoClasse:I NumProtocolloTitolario:T255 DataOraReali:D Fax:T100 "
        "ImprontaSHA1:T50");
    row("Contatti",
        "*IDContatto:T RagioneSociale:T Nome:T Indirizzo:T CAP:T Comune:T Frazione:T Provincia:T IDCountry:I "
        "IDStatoGiuridico:I Telefono:T NumeroFax:T Email:T Note:T IDUtente:I "
        "CodFiscale:T25 PartIVA:T25 PEC:T255 SitoWeb:T255 SearchText:M");
    // Password is a plain T here, which leaves its width unchecked; noOtherTables compares that
    // width with the length of a real hash.
    row("Utenti",
        "*IDUtente:I UserID:T Password:T Nome:T Cognome:T IDGruppo:I "
        "SoloConsultazione:B VisualizzaSoloPropri:B GestioneUtenti:B GestioneTipiDocumenti:B "
        "GestioneTipiCorrispondenza:B Disabilitato:B GestioneSettori:B GestionePratiche:B AttivaNotifica:B "
        "MinutiNotifica:I InvioEmailTramiteCDO:B StampaCodBarre:B MargineSinistroEtichetta:T20 "
        "MargineSuperioreEtichetta:T20 GestioneOpzioniUtility:B OrdinamentoProtocolliCrescente:B NoTitolo:B "
        "FormattazioneAutomatica:B Mittente:T50 Oggetto:T255 Messaggio:M MemorizzaMittente:B "
        "MemorizzaOggetto:B "
        "MemorizzaMessaggio:B DopoAssociazioneFile:I InvioEmailTramiteOutlook:B StampanteEtichette:T50 "
        "NoteInListaProtocolli:B NuovoDisabilitato:B ModificaDisabilitato:B EliminaDisabilitato:B "
        "EstraiAllegatiDaEmail:B FileAssociatoProtocolloObbligatorio:B TitolarioObbligatorio:B "
        "GestioneTitolario:B NumProtocolloInEmail:B OrdinamentoPraticheCrescente:B");
    row("GruppiUtenti", "*IDGruppo:I Descrizione:T");
    row("TipiDocumento", "*IDTipoDocumento:I Descrizione:T Modello:T255");
    row("TipiCorrispondenza", "*IDTipoCorrispondenza:I Descrizione:T");
    row("StatiGiuridici", "*IDStatoGiuridico:I Descrizione:T IDTipoStatoGiuridico:I");
    row("Country", "*IDCountry:I Name:T");
    row("Paesi", "*IDPaese:I Paese:T CAP:T Provincia:T CodiceCatastale:T Prefisso:T CodiceIstat:T Regione:T");
    // No column has the "*", so the test expects this table to have no primary key at all. The
    // same goes for the Dettaglio tables below.
    row("Opzioni",
        "ProtocolloSeparatoEntrataUscita:B CodiceEnteAlboPretorio:T50 ProtocolloSeparatoPerSettori:B "
        "StampaCodBarre:B CreaCollegamentoVisibile:B SMTP:T100 DataProtocolloNonSequenziale:B "
        "AttivaNumProtocolloSecondario:B LogOperazioniAbilitato:B AlboPretorioAbilitato:B "
        "IDComuneAlboPretorio:I "
        "URLAdminAlboPretorio:T255 VisualizzaUltimoMese:B AttivaNumPraticaSecondario:B "
        "AttivaCostoProtocollo:B "
        "AbilitaPresenteCopiaCartacea:B VisualizzazioneTitoli:I VisualizzazioneClassi:I "
        "VisualizzazioneSottoClassi:I VisualizzazioneTitolario:T255 PortaSMTP:T6 UserNameSMTP:T100 "
        "PasswordSMTP:T20 SSL:B RegistrazioneImpronta:B SettoreSuTimbro:B");
    row("Settori", "*IDSettore:I Settore:T100 Note:M GestitoDaTuttiGliUtenti:B");
    row("Pratiche",
        "*IDPratica:I Titolo:T100 DataApertura:D Descrizione:M Chiusa:B IDUtente:I CartellaFile:T50 "
        "DataChiusura:D IDSettore:I NumPraticaSecondario:T50 IDContatto:T12");
    // IDContatto is limited to 12 characters here, while the key of Contatti is a T whose length
    // isn't checked. A longer contact key would not fit the tables that refer to it.
    row("DettaglioProtocolliClienti",
        "IDProtocollo:I IDContatto:T12 MittenteDestinatario:T255 Indirizzo:T255 Comune:T100 CAP:T10 "
        "Provincia:T20 Frazione:T100 Nazione:T50 Email:T255 PEC:T255 Fax:T100");
    row("DettaglioProtocolliUtenti", "IDProtocollo:I IDUtente:I Priorita:I Letto:B IDUtenteSegnalante:I "
                                     "DataOraSegnalazione:D DataLettura:D "
                                     "DataAvviso:D IDDettaglio:I");
    row("DettaglioSettoriUtenti", "IDSettore:I IDUtente:I");
    row("GruppiContatti", "*IDGruppo:I Gruppo:T50 Descrizione:M");
    row("DettaglioGruppiContatti", "IDGruppo:I IDContatto:T12");
    row("DettaglioPraticheUtenti",
        "IDPratica:I IDUtente:I Priorita:I Letto:B IDUtenteSegnalante:I DataOraSegnalazione:D DataLettura:D "
        "DataAvviso:D IDDettaglio:I");
    row("LogOperazioni",
        "*IDOperazione:A IDUtente:I DataOra:D MACaddress:T20 IDProtocollo:I IDPratica:I Operazione:M");
    row("StatoProtocollo", "*IDStatoProtocollo:I StatoProtocollo:T50 ChiudeProtocollo:B");
    row("Referenti",
        "*IDReferente:A IDContatto:T12 Posizione:T100 Nome:T100 Cognome:T100 Telefono:T100 Cellulare:T100 "
        "Email:T100");
    row("Titoli", "*IDTitolo:I Titolo:I Descrizione:T100 Oggetto:T100");
    row("Classi", "*IDClasse:I IDTitolo:I Classe:I Descrizione:T100 Oggetto:T100");
    row("SottoClassi", "*IDSottoClasse:I IDClasse:I SottoClasse:I Descrizione:T100 Oggetto:T100");
}

// Works in three steps: the set of names, then type, length and nullability column by column, then
// the primary key. The names come first because a missing column would otherwise be looked up as a
// default ColumnInfo and fail with a misleading message.
void TstSchema::currentLayout() {
    QFETCH(QString, tabella);
    QFETCH(QString, colonne);
    SchemaReader s(m_db);
    const QList<ColumnInfo> reali = s.columns(tabella);
    // Names in lower case: the server keeps them so.
    QHash<QString, ColumnInfo> perNome;
    for (const ColumnInfo &c : reali)
        perNome.insert(c.name.toLower(), c);
    const QList<ColonnaAttesa> attese = leggiAttese(colonne);
    QStringList nomiAttesi;
    for (const ColonnaAttesa &a : attese)
        nomiAttesi << a.nome.toLower();
    // The keys of a QHash come in no fixed order, so both lists are sorted. The position of a
    // column in its table is therefore not checked.
    QStringList nomiReali = perNome.keys();
    nomiReali.sort();
    nomiAttesi.sort();
    QCOMPARE(nomiReali, nomiAttesi);

    QStringList chiave;
    for (const ColonnaAttesa &a : attese) {
        const ColumnInfo c = perNome.value(a.nome.toLower());
        // The text shown on failure: table, column and the type the database declares, enough to
        // find the culprit among the dozens of columns in a row.
        const QByteArray dove =
            (tabella + QLatin1Char('.') + a.nome + QLatin1Char(' ') + c.declaredType).toUtf8();
        // The first letter chooses the check. For "T50" it is T, which none of the single-letter
        // branches takes; the text isn't a bare "T" either, so the last branch compares maxLength
        // with 50, the number after the letter.
        const QChar k = a.tipo.at(0);
        if (a.chiave)
            chiave << a.nome.toLower();
        if (k == QLatin1Char('I') || k == QLatin1Char('A')) {
            QVERIFY2(c.adoType == ado::Integer, dove);
            QVERIFY2(c.autoIncrement == (k == QLatin1Char('A')), dove);
        } else if (k == QLatin1Char('B')) {
            // Flags must refuse null, so a row always answers yes or no. They are the exception to
            // the nullable rule at the end of the loop.
            QVERIFY2(c.adoType == ado::Boolean && !c.nullable, dove);
        } else if (k == QLatin1Char('D')) {
            QVERIFY2(c.adoType == ado::Date, dove);
        } else if (k == QLatin1Char('F')) {
            QVERIFY2(c.adoType == ado::Double, dove);
        } else if (k == QLatin1Char('M')) {
            // A memo is text whose maximum length reads as 0, meaning no limit. A bare T is
            // looser: it accepts text with or without a limit.
            QVERIFY2(c.adoType == ado::WChar && c.maxLength == 0, dove);
        } else if (a.tipo == QLatin1String("T")) {
            QVERIFY2(c.adoType == ado::WChar, dove);
        } else {
            QVERIFY2(c.adoType == ado::WChar && c.maxLength == a.tipo.mid(1).toInt(), dove);
        }
        // Keys are left out because whether they report themselves as nullable is not what this
        // test settles; flags were already required to be NOT NULL above.
        if (!a.chiave && k != QLatin1Char('B'))
            QVERIFY2(c.nullable, dove); // nothing created NOT NULL but the flags
    }
    // Order counts for a key of several columns. For a table without "*" both sides are empty
    // strings, so an unexpected key fails as well.
    QCOMPARE(s.primaryKey(tabella).join(',').toLower(), chiave.join(','));
}

// Catches what currentLayout can't: a table that nobody listed. IssuedNumbers, PraticheEliminate
// and RetiredKeys appear only here, so their presence is checked but not their columns.
void TstSchema::noOtherTables() {
    SchemaReader s(m_db);
    // Joining, lowering and splitting puts the whole list in lower case in one expression. It
    // works because no table name contains a comma.
    QStringList tabelle = s.tables().join(',').toLower().split(',');
    tabelle.sort();
    // Only the real list is sorted, after lowering, so a new name has to be inserted at its
    // alphabetical place, ignoring case.
    QStringList attese = {"Classi",
                          "Contatti",
                          "Country",
                          "DettaglioGruppiContatti",
                          "DettaglioPraticheUtenti",
                          "DettaglioProtocolliClienti",
                          "DettaglioProtocolliUtenti",
                          "DettaglioSettoriUtenti",
                          "GruppiContatti",
                          "GruppiUtenti",
                          "IssuedNumbers",
                          "LogOperazioni",
                          "Opzioni",
                          "Paesi",
                          "Pratiche",
                          "PraticheEliminate",
                          "Protocolli",
                          "Referenti",
                          "RetiredKeys",
                          "Settori",
                          "SottoClassi",
                          "StatiGiuridici",
                          "StatoProtocollo",
                          "TipiCorrispondenza",
                          "TipiDocumento",
                          "Titoli",
                          "Utenti"};
    QCOMPARE(tabelle, attese.join(',').toLower().split(','));
    QCOMPARE(s.views().join(',').toLower(), QString("nomecognomecontatti"));
    // The password must hold a hash: wider than the typed password ever was.
    for (const ColumnInfo &c : s.columns("Utenti"))
        if (c.name.compare(QLatin1String("Password"), Qt::CaseInsensitive) == 0)
            QVERIFY(c.maxLength >= HashPassword("x").size());
}

// Each row says that a column of one table refers to the column of the same name in another.
void TstSchema::relations_data() {
    QTest::addColumn<QString>("nome"); // empty: the name is ours to choose
    QTest::addColumn<QString>("tabella");
    QTest::addColumn<QString>("colonna");
    QTest::addColumn<QString>("riferita");
    auto row = [](const char *n, const char *t, const char *c, const char *r) {
        // The tag is "Table.column", for example "Protocolli.IDSettore". The same table or the
        // same parent appears in several rows, so neither alone would tell them apart.
        QTest::newRow(QByteArray(t).append('.').append(c).constData())
            << QString(n) << QString(t) << QString(c) << QString(r);
    };
    row("linksto", "Protocolli", "IDSettore", "Settori");
    row("linksto1", "Protocolli", "IDPratica", "Pratiche");
    row("linksto2", "DettaglioProtocolliClienti", "IDProtocollo", "Protocolli");
    row("linksto3", "DettaglioProtocolliClienti", "IDContatto", "Contatti");
    row("linksto4", "DettaglioProtocolliUtenti", "IDProtocollo", "Protocolli");
    row("linksto5", "DettaglioProtocolliUtenti", "IDUtente", "Utenti");
    row("linksto6", "DettaglioSettoriUtenti", "IDSettore", "Settori");
    row("linksto7", "DettaglioSettoriUtenti", "IDUtente", "Utenti");
    row("linksto8", "Pratiche", "IDSettore", "Settori");
    row("linksto10", "DettaglioPraticheUtenti", "IDUtente", "Utenti");
    row("linksto11", "DettaglioPraticheUtenti", "IDPratica", "Pratiche");
    row("linksto12", "Referenti", "IDContatto", "Contatti");
    row("linkstoSP", "Protocolli", "IDStatoProtocollo", "StatoProtocollo");
    row("linkstoCL", "Classi", "IDTitolo", "Titoli");
    row("linkstoSC", "SottoClassi", "IDClasse", "Classi");
    // The lookups of the record bar find their tables through these.
    row("", "Protocolli", "IDTipoCorrispondenza", "TipiCorrispondenza");
    row("", "Protocolli", "IDTipoDocumento", "TipiDocumento");
    row("", "Contatti", "IDCountry", "Country");
    row("", "Contatti", "IDStatoGiuridico", "StatiGiuridici");
    row("", "Utenti", "IDGruppo", "GruppiUtenti");
}

// Looks among the foreign keys of the child table for those on the given column and compares the
// parent table, the parent column and, where one is required, the name.
void TstSchema::relations() {
    QFETCH(QString, nome);
    QFETCH(QString, tabella);
    QFETCH(QString, colonna);
    QFETCH(QString, riferita);
    SchemaReader s(m_db);
    const QList<ForeignKeyInfo> fks = s.foreignKeys(tabella);
    int trovate = 0;
    for (const ForeignKeyInfo &fk : fks) {
        if (fk.fkColumn.compare(colonna, Qt::CaseInsensitive) != 0)
            continue;
        ++trovate;
        QCOMPARE(fk.pkTable.toLower(), riferita.toLower());
        // every relation joins columns of the same name
        QCOMPARE(fk.pkColumn.toLower(), colonna.toLower());
        if (!nome.isEmpty())
            QCOMPARE(fk.name.toLower(), nome.toLower());
    }
    // Exactly one: 0 means the relation is missing, 2 that the same column was tied twice, for
    // instance by an upgrade step that ran again.
    QCOMPARE(trovate, 1);
    // The five are IDSettore, IDPratica, IDStatoProtocollo, IDTipoCorrispondenza and
    // IDTipoDocumento. A new relation on Protocolli needs both a row above and a higher number
    // here.
    if (tabella == QLatin1String("Protocolli"))
        QCOMPARE(fks.size(), 5); // no relation beyond those listed
}

// The inserts run in the order given with foreign keys enforced, so a parent has to come before
// its child. The old key must be the one the inserts use, and the new key must still be free.
void TstSchema::relationsRefuseDeleteAndCascadeUpdate_data() {
    QTest::addColumn<QStringList>("righe"); // inserts that make a parent and a child
    QTest::addColumn<QString>("parent");
    QTest::addColumn<QString>("chiave");
    QTest::addColumn<QVariant>("vecchia");
    QTest::addColumn<QVariant>("nuova");
    QTest::addColumn<QString>("figlio"); // "table.column" that follows the parent
    QTest::newRow("entry and its recipient")
        << QStringList{"INSERT INTO Protocolli (IDProtocollo, NumProtocollo) VALUES (10, 1)",
                       "INSERT INTO Contatti (IDContatto, RagioneSociale) VALUES ('C0000001', 'Rossi')",
                       "INSERT INTO DettaglioProtocolliClienti (IDProtocollo, IDContatto) VALUES (10, "
                       "'C0000001')"}
        << "Protocolli"
        << "IDProtocollo" << QVariant(10) << QVariant(11) << "DettaglioProtocolliClienti.IDProtocollo";
    QTest::newRow("sector named by an entry")
        << QStringList{"INSERT INTO Settori (IDSettore, Settore) VALUES (5, 'Ufficio')",
                       "INSERT INTO Protocolli (IDProtocollo, IDSettore) VALUES (1, 5)"}
        << "Settori"
        << "IDSettore" << QVariant(5) << QVariant(6) << "Protocolli.IDSettore";
    // User 1 is not inserted because the database already comes with its administrator under that
    // number. The row below that needs a user of its own takes 7 to stay clear of it.
    QTest::newRow("sector of a membership")
        << QStringList{"INSERT INTO Settori (IDSettore, Settore) VALUES (5, 'Ufficio')",
                       "INSERT INTO DettaglioSettoriUtenti (IDSettore, IDUtente) VALUES (5, 1)"}
        << "Settori"
        << "IDSettore" << QVariant(5) << QVariant(6) << "DettaglioSettoriUtenti.IDSettore";
    QTest::newRow("contact with referents")
        << QStringList{"INSERT INTO Contatti (IDContatto, RagioneSociale) VALUES ('C0000001', 'Rossi')",
                       "INSERT INTO Referenti (IDContatto, Nome) VALUES ('C0000001', 'Anna')"}
        << "Contatti"
        << "IDContatto" << QVariant("C0000001") << QVariant("C0000002") << "Referenti.IDContatto";
    QTest::newRow("user notified")
        << QStringList{"INSERT INTO Protocolli (IDProtocollo) VALUES (1)",
                       "INSERT INTO Utenti (IDUtente, UserID) VALUES (7, 'mario')",
                       "INSERT INTO DettaglioProtocolliUtenti (IDProtocollo, IDUtente) VALUES (1, 7)"}
        << "Utenti"
        << "IDUtente" << QVariant(7) << QVariant(8) << "DettaglioProtocolliUtenti.IDUtente";
    // A class can't exist without its title, so the title goes in first even though the test
    // doesn't touch it.
    QTest::newRow("class of a sub-class")
        << QStringList{"INSERT INTO Titoli (IDTitolo, Titolo) VALUES (1, 1)",
                       "INSERT INTO Classi (IDClasse, IDTitolo, Classe) VALUES (3, 1, 1)",
                       "INSERT INTO SottoClassi (IDSottoClasse, IDClasse, SottoClasse) VALUES (1, 3, 1)"}
        << "Classi"
        << "IDClasse" << QVariant(3) << QVariant(4) << "SottoClassi.IDClasse";
    // Inserts no parent: state 2 has to be among the rows a current database is created with, and
    // 20 must not be.
    QTest::newRow("delivery state of an entry")
        << QStringList{"INSERT INTO Protocolli (IDProtocollo, IDStatoProtocollo) VALUES (1, 2)"}
        << "StatoProtocollo"
        << "IDStatoProtocollo" << QVariant(2) << QVariant(20) << "Protocolli.IDStatoProtocollo";
}

// Tries the delete first and the key change second, on a database made for this row alone. The
// parent must survive the refused delete, or there would be nothing left to update.
void TstSchema::relationsRefuseDeleteAndCascadeUpdate() {
    QFETCH(QStringList, righe);
    QFETCH(QString, parent);
    QFETCH(QString, chiave);
    QFETCH(QVariant, vecchia);
    QFETCH(QVariant, nuova);
    QFETCH(QString, figlio);
    TestWorld w;
    Connection c;
    QVERIFY(CreaDatabaseDiProva(c, w.file("r.sqlite")));
    for (const QString &sql : righe)
        QVERIFY2(c.exec(sql), qPrintable(c.lastError()));
    // "Protocolli.IDSettore" gives the table Protocolli and the column IDSettore.
    const QString tabFiglio = figlio.section('.', 0, 0), colFiglio = figlio.section('.', 1);

    // Table and column names can't be bound as parameters, so they are put into the text, while
    // the values go through the placeholders.
    QVERIFY(!c.exec(QStringLiteral("DELETE FROM %1 WHERE %2 = ?").arg(parent, chiave), {vecchia}));
    // A refused delete must also leave the row in place, so the parent is counted again and not
    // just the failure noted.
    QCOMPARE(c.scalar(QStringLiteral("SELECT count(*) FROM %1 WHERE %2 = ?").arg(parent, chiave), {vecchia})
                 .toInt(),
             1);

    // The placeholders are filled in the order they appear, the new key first and the old one
    // second. For the first row this turns entry 10 into entry 11.
    QVERIFY2(
        c.exec(QStringLiteral("UPDATE %1 SET %2 = ? WHERE %2 = ?").arg(parent, chiave), {nuova, vecchia}),
        qPrintable(c.lastError()));
    // Nothing updated the child directly, so the new key can only have come from the cascade.
    // There is no WHERE because the inserts put a single row in the child table.
    QCOMPARE(c.scalar(QStringLiteral("SELECT %2 FROM %1").arg(tabFiglio, colFiglio)), nuova);
}

// Searches fold both sides, so letter case counts on neither engine, accented
// letters included.
void TstSchema::textComparesWithoutCase() {
    // Counts the rows whose folded column equals the folded value. The callers expect exactly 1,
    // so a duplicated reference row fails just like a missing one.
    auto conta = [this](const char *tabella, const char *colonna, const char *valore) {
        return m_db
            .scalar(QStringLiteral("SELECT count(*) FROM %1 WHERE vlt_fold(%2) = vlt_fold(?)")
                        .arg(tabella, colonna),
                    {QString::fromUtf8(valore)})
            .toInt();
    };
    QCOMPARE(conta("Utenti", "UserID", "AMMINISTRATORE"), 1);
    QCOMPARE(conta("Country", "Name", "italy"), 1);
    QCOMPARE(conta("StatoProtocollo", "StatoProtocollo", "INVIATO"), 1);
    // The accented letter is the real test: SQLite's built-in lower() handles only ASCII and would
    // leave À as it is. It is also why conta reads the value as UTF-8.
    QCOMPARE(conta("StatiGiuridici", "Descrizione", "SOCIETÀ"), 1);
}

// Looks at the first stage alone, before any upgrade: nine tables and one view, against the 27
// tables that noOtherTables finds in a current database.
void TstSchema::baseDatabase() {
    TestWorld w;
    Connection c;
    QVERIFY(ApriDatabaseVuotaDiProva(c, w.file("base.sqlite")));
    QString errore;
    QVERIFY2(CreaDatabaseBase(c, &errore), qPrintable(errore));
    SchemaReader s(c);
    QStringList tabelle = s.tables().join(',').toLower().split(',');
    tabelle.sort();
    QCOMPARE(tabelle, QStringList({"contatti", "country", "gruppiutenti", "paesi", "protocolli",
                                   "statigiuridici", "tipicorrispondenza", "tipidocumento", "utenti"}));
    QCOMPARE(s.views().join(',').toLower(), QString("nomecognomecontatti"));
    // Only the built-in administrator, in the administrators' group.
    Recordset u = c.query("SELECT IDUtente, UserID, IDGruppo FROM Utenti");
    QCOMPARE(u.RecordCount(), 1);
    QCOMPARE(u.value("IDUtente").toInt(), 1);
    QVERIFY(!u.value("UserID").toString().isEmpty());
    // The group number is taken from the user's own row, so the test holds whatever number the
    // group has, as long as it exists.
    QCOMPARE(c.scalar("SELECT count(*) FROM GruppiUtenti WHERE IDGruppo = ?", {u.value("IDGruppo")}).toInt(),
             1);
    // What the windows rely on among the reference rows.
    QCOMPARE(c.scalar("SELECT count(*) FROM Country WHERE Name = ?", {"ITALY"}).toInt(), 1);
    // Rows with 3 and rows with some other number must both be there. A null would satisfy neither
    // query, since SQL compares null as neither equal nor different.
    QVERIFY(c.scalar("SELECT count(*) FROM StatiGiuridici WHERE IDTipoStatoGiuridico = ?", {3}).toInt() > 0);
    QVERIFY(c.scalar("SELECT count(*) FROM StatiGiuridici WHERE IDTipoStatoGiuridico <> ?", {3}).toInt() > 0);
    for (const char *t : {"TipiDocumento", "TipiCorrispondenza", "Paesi"})
        QVERIFY2(c.scalar(QStringLiteral("SELECT count(*) FROM %1").arg(t)).toInt() > 0, t);
    // The certified-mail type is left to the upgrade, which adds it.
    QCOMPARE(
        c.scalar("SELECT count(*) FROM TipiCorrispondenza WHERE lower(Descrizione) = ?", {"pec"}).toInt(), 0);
}

void TstSchema::administratorPasswordIsHashedFromSetting() {
    TestWorld w;
    // Must be stored before CreaDatabaseBase, which takes the administrator's first password from
    // it while making the user's row.
    QVERIFY(vlt::settings::setMachineValue("Settings", "PasswordConsegna", "qwert"));
    Connection c;
    QVERIFY(ApriDatabaseVuotaDiProva(c, w.file("p.sqlite")));
    QVERIFY(CreaDatabaseBase(c));
    const QString stored = c.scalar("SELECT Password FROM Utenti WHERE IDUtente = ?", {1}).toString();
    QVERIFY(IsPasswordHash(stored));
    QVERIFY(VerificaHashPassword("qwert", stored));
    // A wrong password has to be refused too, or a check that accepted anything would pass the
    // line above.
    QVERIFY(!VerificaHashPassword("admin", stored));
    // Closed first, so that the file is read with no connection still at work on it.
    c.close();
    // On a server there is no such file; contenuto would return nothing and the check would pass
    // without proving anything.
    if (!DatabaseDiProvaSuServer())
        QVERIFY(!contenuto(w.file("p.sqlite")).contains("qwert"));
}

// Makes the creation fail in two ways, by an object in its way and by a table already there, and
// checks each time that nothing of the base is left behind.
void TstSchema::baseCreationIsAllOrNothing() {
    TestWorld w;
    Connection c;
    QVERIFY(ApriDatabaseVuotaDiProva(c, w.file("half.sqlite")));
    // A view in the way of the last object the base makes.
    QVERIFY(c.exec("CREATE VIEW NomeCognomeContatti AS SELECT 1 AS x"));
    QString errore;
    QVERIFY(!CreaDatabaseBase(c, &errore));
    QVERIFY(!errore.isEmpty());
    // Tables made before the failure must have been undone. The only view left is the one put
    // there by the test.
    QVERIFY(SchemaReader(c).tables().isEmpty());
    QCOMPARE(SchemaReader(c).views().join(',').toLower(), QString("nomecognomecontatti"));
    // A database with tables is never built over.
    QVERIFY(c.exec("DROP VIEW NomeCognomeContatti"));
    QVERIFY(c.exec("CREATE TABLE Fatture (x INTEGER)"));
    // The view is gone by now, so the unrelated table is the only reason left to refuse.
    QVERIFY(!CreaDatabaseBase(c, &errore));
    QCOMPARE(SchemaReader(c).tables().join(',').toLower(), QString("fatture"));
}

// Uses a person with both names and an organisation whose Nome is null. In SQL, joining text with
// a null gives null, so the view has to treat the second case apart or the organisation would have
// no name at all.
void TstSchema::contactNamesView() {
    TestWorld w;
    Connection c;
    QVERIFY(CreaDatabaseDiProva(c, w.file("v.sqlite")));
    QVERIFY(c.exec("INSERT INTO Contatti (IDContatto, RagioneSociale, Nome, Comune) VALUES (?, ?, ?, ?)",
                   {"C0000001", "Rossi", "Mario", "Roma"}));
    QVERIFY(c.exec("INSERT INTO Contatti (IDContatto, RagioneSociale, Nome, Comune) VALUES (?, ?, ?, ?)",
                   {"C0000002", "Acme S.p.A.", QVariant(), "Milano"}));
    Recordset rs =
        c.query("SELECT IDContatto, Contatto, Comune FROM NomeCognomeContatti ORDER BY IDContatto");
    QCOMPARE(rs.RecordCount(), 2);
    QCOMPARE(rs.value("Contatto").toString(), QString("Rossi Mario"));
    QCOMPARE(rs.value("Comune").toString(), QString("Roma"));
    rs.MoveNext();
    QCOMPARE(rs.value("Contatto").toString(),
             QString("Acme S.p.A.")); // no trailing blank for an organisation
    // The pickers search by prefix, in any letter case.
    QCOMPARE(c.scalar("SELECT IDContatto FROM NomeCognomeContatti WHERE vlt_fold(Contatto) LIKE vlt_fold(?)",
                      {"rossi m%"})
                 .toString(),
             QString("C0000001"));
    QCOMPARE(c.scalar("SELECT count(*) FROM NomeCognomeContatti WHERE vlt_fold(Contatto) = vlt_fold(?)",
                      {"ACME S.P.A."})
                 .toInt(),
             1);
}

// The steps build on each other over the same path: refused while missing, created on request,
// then opened again with the row written in between. The inner blocks matter, because leaving one
// destroys its connection before the next step opens the file.
void TstSchema::openDatabase() {
    if (DatabaseDiProvaSuServer())
        QSKIP("database files (the server's opening is in tst_postgres)");
    TestWorld w;
    const QString path = w.file("new/" + kNomeFileDatabase);
    // Only the folder is made, so that the first call fails for want of the file itself.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QString messaggio;
    {
        Connection c;
        QCOMPARE(ApriDatabase(c, path, &messaggio), OpenError::Missing);
        QCOMPARE(messaggio, QString(LeggiStringaLingua("DB05")).replace("[F]", path));
        // A refused opening must not leave a file behind, which SQLite's default way of opening
        // would do.
        QVERIFY(!QFile::exists(path));
    }
    {
        Connection c;
        QCOMPARE(ApriDatabase(c, path, &messaggio, true), OpenError::None);
        // The text left by the failed opening must be cleared on success, or a caller could show
        // an old error.
        QVERIFY(messaggio.isEmpty());
        QVERIFY(c.isOpen());
        // A new file gets the nine base tables only; opening it does not bring it up to the
        // current layout.
        QCOMPARE(SchemaReader(c).tables().size(), 9);
        QCOMPARE(c.scalar("SELECT count(*) FROM Utenti").toInt(), 1);
        QVERIFY(c.exec("INSERT INTO Protocolli (IDProtocollo) VALUES (1)"));
    }
    // An empty file (say, left by a failed copy) becomes a new database.
    {
        const QString vuoto = w.write("empty.sqlite", QByteArray());
        Connection c;
        QCOMPARE(ApriDatabase(c, vuoto, &messaggio, true), OpenError::None);
        QCOMPARE(c.scalar("SELECT count(*) FROM Utenti").toInt(), 1);
    }
    // An existing database is opened as it is, never made again.
    Connection c;
    QCOMPARE(ApriDatabase(c, path, &messaggio, true), OpenError::None);
    // The row inserted in the second step is still there. A database made again would count 0.
    QCOMPARE(c.scalar("SELECT count(*) FROM Protocolli").toInt(), 1);
    // SQLite keeps this switch for each connection and normally starts with it off, so without it
    // the relations would be declared but not enforced.
    QCOMPARE(c.scalar("PRAGMA foreign_keys").toInt(), 1);
}

// The error travels as an int and is turned back into an OpenError in the test. The empty file is
// the one row with crea false, because with true it would become a new database, as openDatabase
// shows.
void TstSchema::openDatabaseRefusesBadFiles_data() {
    QTest::addColumn<QString>("caso");
    QTest::addColumn<int>("errore");
    QTest::addColumn<QString>("chiave");
    QTest::addColumn<bool>("crea");
    QTest::newRow("text file") << "text" << int(OpenError::NotADatabase) << "DB01" << true;
    QTest::newRow("empty file, not to be made") << "empty" << int(OpenError::NotADatabase) << "DB01" << false;
    QTest::newRow("another program's database")
        << "foreign" << int(OpenError::NotADatabase) << "DB01" << true;
    QTest::newRow("read-only") << "readonly" << int(OpenError::ReadOnly) << "DB02" << true;
}

// Prepares one kind of bad file, takes a copy of its bytes, and then checks that the opening is
// refused with the right error and text and that the file is untouched.
void TstSchema::openDatabaseRefusesBadFiles() {
    if (DatabaseDiProvaSuServer())
        QSKIP("database files (the server's opening is in tst_postgres)");
    QFETCH(QString, caso);
    QFETCH(int, errore);
    QFETCH(QString, chiave);
    QFETCH(bool, crea);
    TestWorld w;
    const QString path = w.file(kNomeFileDatabase);
    if (caso == "text") {
        // The line has 35 bytes, so the file has 10,500, far more than the 100 bytes of an SQLite
        // header. It is thus refused for its contents and not for being too short.
        w.write(kNomeFileDatabase, QByteArray("Protocollo generale, registro 2024\n").repeated(300));
    } else if (caso == "empty") {
        w.write(kNomeFileDatabase, QByteArray());
    } else {
        Connection make;
        if (caso == "foreign") {
            // A valid SQLite file with none of this program's tables, so the refusal can't rest on
            // the file format alone.
            QVERIFY(make.openSqlite(path, true));
            QVERIFY(make.exec("CREATE TABLE Fatture (id INTEGER PRIMARY KEY, totale DOUBLE)"));
        } else {
            QVERIFY(CreaDatabaseDiProva(make, path));
        }
        // Closed before the permissions change and before the bytes are copied, so that this
        // connection can't alter the file afterwards.
        make.close();
        if (caso == "readonly") {
            QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::ReadGroup);
            // An administrator account may write in spite of the permissions. The file would then
            // not be read-only in practice and the case could not be tested.
            if (QFileInfo(path).isWritable())
                QSKIP("running with rights that ignore file permissions");
        }
    }
    const QByteArray prima = contenuto(path);
    Connection c;
    QString messaggio;
    // Even when a new database may be made, a file in the way is not overwritten.
    QCOMPARE(int(ApriDatabase(c, path, &messaggio, crea)), errore);
    QVERIFY(!c.isOpen());
    QCOMPARE(messaggio, MessaggioAperturaDatabase(OpenError(errore), path));
    // The path must appear in the message whenever the text for this key has a place for it,
    // marked "[F]". The key is used only here, to look that text up.
    QVERIFY(messaggio.contains(path) || !LeggiStringaLingua(chiave).contains("[F]"));
    QVERIFY(!messaggio.isEmpty());
    QCOMPARE(contenuto(path), prima);
    // SQLite keeps its rollback journal next to the database under this name; one left here would
    // mean that a write had been started on the refused file.
    QVERIFY(!QFile::exists(path + "-journal"));
    // Gives back the right to write, since a read-only file can't be deleted on Windows.
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

// Holds the database in an open transaction through one session while ApriDatabase tries it
// through another connection, then frees it and tries again.
void TstSchema::openDatabaseRefusesLockedFile() {
    if (DatabaseDiProvaSuServer())
        QSKIP("database files (the server's writer lock is in tst_db)");
    TestWorld w;
    const QString path = w.file(kNomeFileDatabase);
    Connection other;
    QVERIFY(CreaDatabaseDiProva(other, path));
    ForeignSession fuori(other);
    // Takes the lock at once, where a plain BEGIN would wait for the first statement that needs
    // it.
    QVERIFY(fuori.exec("BEGIN EXCLUSIVE"));
    QVERIFY(fuori.exec("INSERT INTO Protocolli (IDProtocollo) VALUES (1)"));

    Connection c;
    QString messaggio;
    QElapsedTimer t;
    t.start();
    QCOMPARE(ApriDatabase(c, path, &messaggio, true, 200), OpenError::Locked);
    // The lock is released further down by this same thread, so an opening that waited for it
    // without limit would never return. The refusal has to come by itself, within 3000
    // milliseconds.
    QVERIFY(t.elapsed() < 3000);
    QVERIFY(!c.isOpen());
    QCOMPARE(messaggio, QString(LeggiStringaLingua("DB03")).replace("[F]", path));
    QVERIFY(fuori.exec("ROLLBACK"));
    // The entry inserted under the lock was rolled back, so the failed opening neither saved nor
    // kept anything of it.
    QCOMPARE(other.scalar("SELECT count(*) FROM Protocolli").toInt(), 0);
    // Free again: it opens.
    QCOMPARE(ApriDatabase(c, path, &messaggio, false, 200), OpenError::None);
}

// Supplies main() and runs the slots. The class is declared in a source file and not in a header,
// so the moc output has to be included after it.
QTEST_MAIN(TstSchema)
#include "tst_schema.moc"
