/*
 * Brings a database up to the current schema by running the steps of kPassi that it lacks, in
 * their order. A step counts as done when the table, column or index it names exists, so the
 * schema itself is the record of progress. Each step runs its statement and then its data action
 * in one transaction; work on settings or folders follows the commit, and planner statistics come
 * after the last step. On a server an advisory lock lets one computer upgrade at a time. The usual
 * entry point runs the steps on a second thread with its own connection, while the calling thread
 * shows progress and, at the end, any failure.
 */
#include "core/database/SchemaUpgrade.h"

#include "core/cases/Pratiche.h"
#include "core/contacts/RicercaContatti.h"
#include "core/database/DatabaseSchema.h"
#include "core/database/RetiredKeys.h"
#include "core/database/StatisticheDatabase.h"
#include "core/register/NumerazioneProtocolli.h"
#include "core/register/QueryRegistro.h"
#include "core/startup/ErrorReport.h"
#include "core/startup/RunState.h"
#include "core/text/Language.h"
#include "platform/db/QueuedWriteTransaction.h"
#include "platform/db/Recordset.h"
#include "platform/dialogs/Dialogs.h"
#include "platform/settings/Settings.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QStringList>
#include <QThread>

#include <memory>
#include <utility>

using vlt::db::Connection;
using vlt::db::Dialect;

namespace {

// The place named in a failure report unless the step's action puts its own routine there.
const QString kLuogo = QStringLiteral("AggiornaDBAVersioneCorrente");

// What runs with a step, after its statement and inside its transaction.
enum class Azione {
    Nessuna,
    PermessiAmministratore,      // 6
    RigaOpzioni,                 // 7
    SettorePrincipale,           // 9
    SettoreProtocolli,           // 10
    DirittoSettori,              // 13
    PercorsoFile,                // 16 (then the "Dossiers" folder)
    DirittoPratiche,             // 17
    LeggiCodiceBarre,            // 26
    OpzioniUtenti,               // 32
    DataNonSequenziale,          // 40
    SettoriDiTutti,              // 42
    DimenticaListaNotificati,    // 50
    PermessiDaSoloConsultazione, // 55
    RimuoviVincoloNotifiche,     // 67
    TipoCorrispondenzaPEC,       // 70
    StatiProtocollo,             // 73
    DirittoTitolario,            // 95
    NumeraNotificheProtocolli,   // 98
    NumeraNotifichePratiche,     // 99
    OrdinamentoPratiche,         // 110
    NumeriEmessi,                // 114
    IndiciRegistro,              // 115
    IndiceTestoRegistro,         // 116
    IndiciContatti,              // 117
    IndiceDataRegistro,          // 118
    ChiaviNotifiche,             // 119
    IndiciRiferimenti,           // 120
    IndicePratiche,              // 121
    TestoRicercaContatti,        // 122
    IndiceTestoContatti,         // 123
    ChiaviRitirate,              // 124
    ChiaviRitirateTitolario,     // 125
    PraticheEliminate,           // 126
    IndiceGiornoRegistro,        // 127
    IndiceMeseRegistro,          // 128
};

// One step: the table, and the column that must exist (none: the table),
// with the column's type words or the new table's column list.
struct Passo {
    // Compared with the last step asked for and shown in reports. It is not stored in the
    // database, so what makes a step run is the absence of its object, not this number.
    int numero;
    // For a step without a definition this is the name of an index or table that its action makes.
    // It is looked up like a table, so it must match the name in that action's SQL, or the step
    // would be found missing at every start.
    const char *tabella;
    const char *colonna;
    // Null when the action makes the object. A new table's list is cut at every comma, so no
    // column in it may contain one.
    const char *definizione;
    Azione azione = Azione::Nessuna;
};

// clang-format off
constexpr Passo kPassi[] = {
    {1, "Utenti", "SoloConsultazione", "Bit"},
    {2, "Utenti", "VisualizzaSoloPropri", "Bit"},
    {3, "Utenti", "GestioneUtenti", "Bit"},
    {4, "Utenti", "GestioneTipiDocumenti", "Bit"},
    {5, "Utenti", "GestioneTipiCorrispondenza", "Bit"},
    {6, "Utenti", "Disabilitato", "Bit", Azione::PermessiAmministratore},
    {7, "Opzioni", nullptr, "ProtocolloSeparatoEntrataUscita Bit", Azione::RigaOpzioni},
    {8, "Opzioni", "CodiceEnteAlboPretorio", "Text(50) NULL"},
    {9, "Settori", nullptr, "IDSettore Integer NULL PRIMARY KEY, Settore Text(100), [Note] Memo", Azione::SettorePrincipale},
    {10, "Protocolli", "IDSettore", "Integer NULL CONSTRAINT linksto REFERENCES Settori (IDSettore) ON UPDATE CASCADE", Azione::SettoreProtocolli},
    {11, "Opzioni", "ProtocolloSeparatoPerSettori", "Bit"},
    {12, "Opzioni", "StampaCodBarre", "Bit"},
    {13, "Utenti", "GestioneSettori", "Bit", Azione::DirittoSettori},
    {14, "TipiDocumento", "Modello", "Text(255) NULL"},
    {15, "Pratiche", nullptr, "IDPratica Integer NULL PRIMARY KEY, Titolo Text(100) NULL, DataApertura DateTime NULL, "
                              "Descrizione Memo NULL, Chiusa Bit, IDUtente Integer NULL, CartellaFile Text(50) NULL"},
    {16, "Protocolli", "IDPratica", "Integer NULL CONSTRAINT linksto1 REFERENCES Pratiche (IDPratica) ON UPDATE CASCADE", Azione::PercorsoFile},
    {17, "Utenti", "GestionePratiche", "Bit", Azione::DirittoPratiche},
    {18, "Pratiche", "DataChiusura", "DateTime NULL"},
    {19, "Opzioni", "CreaCollegamentoVisibile", "Bit"},
    {20, "DettaglioProtocolliClienti", nullptr,
     "IDProtocollo Integer NULL CONSTRAINT linksto2 REFERENCES Protocolli (IDProtocollo) ON UPDATE CASCADE, "
     "IDContatto Text(12) NULL CONSTRAINT linksto3 REFERENCES Contatti (IDContatto) ON UPDATE CASCADE, "
     "MittenteDestinatario Text(255) NULL, Indirizzo Text(255) NULL, Comune Text(100) NULL, CAP Text(10) NULL, "
     "Provincia Text(20) NULL, Frazione Text(100) NULL, Nazione Text(50) NULL"},
    {21, "DettaglioProtocolliUtenti", nullptr,
     "IDProtocollo Integer NULL CONSTRAINT linksto4 REFERENCES Protocolli (IDProtocollo) ON UPDATE CASCADE, "
     "IDUtente Integer NULL CONSTRAINT linksto5 REFERENCES Utenti (IDUtente) ON UPDATE CASCADE, "
     "Priorita Integer NULL, Letto Bit, IDUtenteSegnalante Integer NULL, DataOraSegnalazione DateTime Null"},
    {22, "Utenti", "AttivaNotifica", "Bit"},
    {23, "Utenti", "MinutiNotifica", "Integer NULL"},
    {24, "Opzioni", "SMTP", "Text(100)"},
    {25, "Utenti", "InvioEmailTramiteCDO", "Bit"},
    {26, "Utenti", "StampaCodBarre", "Bit", Azione::LeggiCodiceBarre},
    {27, "Utenti", "MargineSinistroEtichetta", "text(20) Null"},
    {28, "Utenti", "MargineSuperioreEtichetta", "text(20) Null"},
    {29, "Utenti", "GestioneOpzioniUtility", "Bit"},
    {30, "Utenti", "OrdinamentoProtocolliCrescente", "Bit"},
    {31, "Utenti", "NoTitolo", "Bit"},
    {32, "Utenti", "FormattazioneAutomatica", "bit", Azione::OpzioniUtenti},
    {33, "Utenti", "Mittente", "text(50) Null"},
    {34, "Utenti", "Oggetto", "text(255) Null"},
    {35, "Utenti", "Messaggio", "Memo Null"},
    {36, "Utenti", "MemorizzaMittente", "bit"},
    {37, "Utenti", "MemorizzaOggetto", "bit"},
    {38, "Utenti", "MemorizzaMessaggio", "bit"},
    {39, "Utenti", "DopoAssociazioneFile", "Integer Null"},
    {40, "Opzioni", "DataProtocolloNonSequenziale", "Bit", Azione::DataNonSequenziale},
    {41, "DettaglioSettoriUtenti", nullptr,
     "IDSettore Integer NULL CONSTRAINT linksto6 REFERENCES Settori (IDSettore) ON UPDATE CASCADE, "
     "IDUtente Integer NULL CONSTRAINT linksto7 REFERENCES Utenti (IDUtente) ON UPDATE CASCADE"},
    {42, "Settori", "GestitoDaTuttiGliUtenti", "Bit", Azione::SettoriDiTutti},
    {43, "GruppiContatti", nullptr, "IDGruppo Integer NULL PRIMARY KEY, Gruppo Text(50), Descrizione Memo"},
    {44, "DettaglioGruppiContatti", nullptr, "IDGruppo Integer, IDContatto Text(12)"},
    {45, "Utenti", "InvioEmailTramiteOutlook", "Bit"},
    {46, "Protocolli", "NumProtocolloSecondario", "Text(50) NULL"},
    {47, "Opzioni", "AttivaNumProtocolloSecondario", "Bit"},
    {48, "Utenti", "StampanteEtichette", "text(50) Null"},
    {49, "Utenti", "NoteInListaProtocolli", "bit"},
    {50, "DettaglioProtocolliUtenti", "DataLettura", "DateTime NULL", Azione::DimenticaListaNotificati},
    {51, "Pratiche", "IDSettore", "Integer NULL CONSTRAINT linksto8 REFERENCES Settori (IDSettore) ON UPDATE CASCADE"},
    {52, "DettaglioPraticheUtenti", nullptr,
     "IDPratica Integer NULL CONSTRAINT linksto11 REFERENCES Pratiche (IDPratica) ON UPDATE CASCADE, "
     "IDUtente Integer NULL CONSTRAINT linksto10 REFERENCES Utenti (IDUtente) ON UPDATE CASCADE, "
     "Priorita Integer NULL, Letto Bit, IDUtenteSegnalante Integer NULL, DataOraSegnalazione DateTime Null, "
     "DataLettura DateTime NULL, DataAvviso DateTime NULL"},
    {53, "Utenti", "NuovoDisabilitato", "Bit"},
    {54, "Utenti", "ModificaDisabilitato", "Bit"},
    {55, "Utenti", "EliminaDisabilitato", "Bit", Azione::PermessiDaSoloConsultazione},
    {56, "LogOperazioni", nullptr,
     "IDOperazione AutoIncrement PRIMARY KEY, IDUtente Integer NULL, DataOra DateTime NULL, MACaddress Text(20) NULL, "
     "IDProtocollo Integer NULL, IDPratica Integer NULL, Operazione Memo"},
    {57, "Opzioni", "LogOperazioniAbilitato", "Bit"},
    {58, "Protocolli", "Annullato", "Bit"},
    {59, "Protocolli", "NoteAnnullamento", "Memo NULL"},
    {60, "Protocolli", "Pubblicato", "Bit"},
    {61, "Utenti", "EstraiAllegatiDaEmail", "Bit"},
    {62, "Opzioni", "AlboPretorioAbilitato", "Bit"},
    {63, "Opzioni", "IDComuneAlboPretorio", "Integer"},
    {64, "Opzioni", "URLAdminAlboPretorio", "Text(255) NULL"},
    {65, "DettaglioProtocolliUtenti", "DataAvviso", "DateTime NULL"},
    {66, "Utenti", "FileAssociatoProtocolloObbligatorio", "Bit"},
    {67, "Opzioni", "VisualizzaUltimoMese", "Bit", Azione::RimuoviVincoloNotifiche},
    {68, "Contatti", "CodFiscale", "Text(25) NULL"},
    {69, "Contatti", "PartIVA", "Text(25) NULL"},
    {70, "Contatti", "PEC", "Text(255) NULL", Azione::TipoCorrispondenzaPEC},
    {71, "Pratiche", "NumPraticaSecondario", "Text(50) NULL"},
    {72, "Opzioni", "AttivaNumPraticaSecondario", "Bit"},
    {73, "StatoProtocollo", nullptr, "IDStatoProtocollo Integer PRIMARY KEY, StatoProtocollo Text(50) NULL, ChiudeProtocollo Bit",
     Azione::StatiProtocollo},
    {74, "Protocolli", "IDStatoProtocollo",
     "Integer NULL CONSTRAINT linkstoSP REFERENCES StatoProtocollo (IDStatoProtocollo) ON UPDATE CASCADE"},
    {75, "Protocolli", "CodiceSpedizione", "Text(100) NULL"},
    {76, "Protocolli", "IDSpedizione", "Text(100) NULL"},
    {77, "Protocolli", "Costo", "Double NULL"},
    {78, "Opzioni", "AttivaCostoProtocollo", "Bit"},
    {79, "Protocolli", "PresenteCopiaCartacea", "Bit"},
    {80, "Opzioni", "AbilitaPresenteCopiaCartacea", "Bit"},
    {81, "Referenti", nullptr,
     "IDReferente AutoIncrement PRIMARY KEY, "
     "IDContatto Text(12) Null CONSTRAINT linksto12 REFERENCES Contatti (IDContatto) ON UPDATE CASCADE, "
     "Posizione Text(100) NULL, Nome Text(100) NULL, Cognome Text(100) NULL, Telefono Text(100) NULL, "
     "Cellulare Text(100) NULL, Email Text(100) NULL"},
    {82, "Protocolli", "Email", "Text(255) NULL"},
    {83, "Titoli", nullptr, "IDTitolo Integer PRIMARY KEY, Titolo Integer, Descrizione Text(100), Oggetto Text(100)"},
    {84, "Classi", nullptr,
     "IDClasse Integer PRIMARY KEY, IDTitolo Integer Null CONSTRAINT linkstoCL REFERENCES Titoli (IDTitolo) ON UPDATE CASCADE, "
     "Classe Integer, Descrizione Text(100), Oggetto Text(100)"},
    {85, "SottoClassi", nullptr,
     "IDSottoClasse Integer PRIMARY KEY, IDClasse Integer Null CONSTRAINT linkstoSC REFERENCES Classi (IDClasse) ON UPDATE CASCADE, "
     "SottoClasse Integer, Descrizione Text(100), Oggetto Text(100)"},
    {86, "Opzioni", "VisualizzazioneTitoli", "Integer Null"},
    {87, "Opzioni", "VisualizzazioneClassi", "Integer Null"},
    {88, "Opzioni", "VisualizzazioneSottoClassi", "Integer Null"},
    {89, "Protocolli", "IDTitolo", "Integer Null"},
    {90, "Protocolli", "IDClasse", "Integer Null"},
    {91, "Protocolli", "IDSottoClasse", "Integer Null"},
    {92, "Protocolli", "NumProtocolloTitolario", "Text(255) Null"},
    {93, "Opzioni", "VisualizzazioneTitolario", "Text(255) Null"},
    // The password column is not narrowed to 30: it holds a hash, and the
    // base table already declares it wide enough.
    {94, "Utenti", "TitolarioObbligatorio", "Bit"},
    {95, "Utenti", "GestioneTitolario", "Bit", Azione::DirittoTitolario},
    {96, "Utenti", "NumProtocolloInEmail", "Bit"},
    {97, "Protocolli", "DataOraReali", "DateTime Null"},
    {98, "DettaglioProtocolliUtenti", "IDDettaglio", "Integer Null", Azione::NumeraNotificheProtocolli},
    {99, "DettaglioPraticheUtenti", "IDDettaglio", "Integer Null", Azione::NumeraNotifichePratiche},
    {100, "Opzioni", "PortaSMTP", "Text(6) Null"},
    {101, "Opzioni", "UserNameSMTP", "Text(100) Null"},
    {102, "Opzioni", "PasswordSMTP", "Text(20) Null"},
    {103, "Opzioni", "SSL", "Bit"},
    {104, "Protocolli", "Fax", "Text(100) NULL"},
    {105, "Contatti", "SitoWeb", "Text(255) NULL"},
    {106, "Protocolli", "ImprontaSHA1", "Text(50) NULL"},
    {107, "Opzioni", "RegistrazioneImpronta", "Bit"},
    {108, "Opzioni", "SettoreSuTimbro", "Bit"},
    {109, "Pratiche", "IDContatto", "Text(12) NULL"},
    {110, "Utenti", "OrdinamentoPraticheCrescente", "Bit", Azione::OrdinamentoPratiche},
    {111, "DettaglioProtocolliClienti", "Email", "Text(255) NULL"},
    {112, "DettaglioProtocolliClienti", "PEC", "Text(255) NULL"},
    {113, "DettaglioProtocolliClienti", "Fax", "Text(100) NULL"},
    {114, "IssuedNumbers", nullptr,
     "IssueYear Integer, Series Text(40), Number Integer, "
     "IDProtocollo Integer CONSTRAINT IssuedNumbersProtocolli REFERENCES Protocolli (IDProtocollo) "
     "ON UPDATE CASCADE ON DELETE CASCADE", Azione::NumeriEmessi},
    // Steps without a definition make the object they name in their action;
    // the object is the last one the action makes.
    {115, "IX_Protocolli_Secondario", nullptr, nullptr, Azione::IndiciRegistro},
    {116, "DettaglioProtocolliClientiTesto", nullptr, nullptr, Azione::IndiceTestoRegistro},
    {117, "IX_Contatti_Iniziale", nullptr, nullptr, Azione::IndiciContatti},
    {118, "IX_Protocolli_Data", nullptr, nullptr, Azione::IndiceDataRegistro},
    {119, "IX_DettaglioPraticheUtenti_Segnalante", nullptr, nullptr, Azione::ChiaviNotifiche},
    {120, "IX_Protocolli_Spedizione", nullptr, nullptr, Azione::IndiciRiferimenti},
    {121, "IX_Protocolli_Pratica", nullptr, nullptr, Azione::IndicePratiche},
    {122, "Contatti", "SearchText", "Memo NULL", Azione::TestoRicercaContatti},
    {123, "ReferentiTesto", nullptr, nullptr, Azione::IndiceTestoContatti},
    {124, "RetiredKeys", nullptr, "TableName Text(64), KeyText Text(64) NULL, KeyNumber Integer NULL",
     Azione::ChiaviRitirate},
    // The filing scheme's and the notifications' keys are kept too, and
    // every key stored rows name that no row holds is recorded as retired.
    {125, "IX_RetiredKeys_Numero", nullptr, nullptr, Azione::ChiaviRitirateTitolario},
    // A deleted case's title and sector, for the log rows that name it.
    {126, "PraticheEliminate", nullptr, "IDPratica Integer NULL, Titolo Text(100) NULL, IDSettore Integer NULL",
     Azione::PraticheEliminate},
    // SQLite only: entries registered out of date order sought day by day.
    {127, "IX_Protocolli_Giorno", nullptr, nullptr, Azione::IndiceGiornoRegistro},
    // The server only: the same entries sought month by month.
    {128, "IX_Protocolli_Mese", nullptr, nullptr, Azione::IndiceMeseRegistro},
};
// clang-format on
static_assert(kPassi[sizeof(kPassi) / sizeof(kPassi[0]) - 1].numero == kNumeroPassiAggiornamento);

// 0 makes no step fail, as the steps are numbered from 1.
int g_passoFallitoPerProva = 0;
// Called after a step's statement and action but before its commit, so what it sees of the step
// can still be rolled back.
std::function<void(int)> g_dentroPassoPerProva;

// On a server one computer upgrades at a time ("VLT" + 2; the writer lock is + 1).
constexpr qint64 kChiaveAggiornamento = 0x564C5402;

// Table -> its columns, all in lower case: read once per start, then kept up
// to date as steps add to it.
using Schema = QHash<QString, QSet<QString>>;

// Reads names from the catalogue as pairs: a table gives one row per column, an index one row with
// a NULL column. On PostgreSQL the system columns (attnum below 1) and the dropped ones are left
// out, so a dropped column counts as missing. When the query fails *out is left as it was.
bool leggiSchema(Connection &c, Schema *out) {
    // Indexes come along as objects without columns, in the same one read.
    vlt::db::Recordset rs =
        c.dialect() == Dialect::SQLite
            ? c.query(QStringLiteral("SELECT m.name, p.name FROM sqlite_master AS m "
                                     "JOIN pragma_table_info(m.name) AS p WHERE m.type = ? "
                                     "UNION ALL SELECT name, NULL FROM sqlite_master WHERE type = ?"),
                      {QStringLiteral("table"), QStringLiteral("index")})
            : c.query(QStringLiteral("SELECT c.relname, a.attname FROM pg_class AS c "
                                     "JOIN pg_namespace AS n ON n.oid = c.relnamespace "
                                     "JOIN pg_attribute AS a ON a.attrelid = c.oid "
                                     "WHERE n.nspname = current_schema() AND c.relkind = ? "
                                     "AND a.attnum > 0 AND NOT a.attisdropped "
                                     "UNION ALL SELECT c.relname, NULL FROM pg_class AS c "
                                     "JOIN pg_namespace AS n ON n.oid = c.relnamespace "
                                     "WHERE n.nspname = current_schema() AND c.relkind = ?"),
                      {QStringLiteral("r"), QStringLiteral("i")});
    if (!rs.isOpen())
        return false;
    out->clear();
    for (int i = 0; i < rs.RecordCount(); ++i) {
        const QVariantList &r = rs.row(i);
        // The lookup makes the entry even when the column is NULL, and that is how an index comes
        // to be known by name with an empty set.
        QSet<QString> &colonne = (*out)[r.at(0).toString().trimmed().toLower()];
        if (!r.at(1).isNull())
            colonne.insert(r.at(1).toString().toLower());
    }
    return true;
}

// Looks names up in lower case, as leggiSchema stores them: "Utenti" with "Disabilitato" is sought
// as "utenti" and then "disabilitato". A null column asks only whether the table or index is
// there.
bool esiste(const Schema &s, const char *tabella, const char *colonna) {
    auto it = s.constFind(QString::fromLatin1(tabella).toLower());
    if (it == s.constEnd())
        return false;
    return !colonna || it->contains(QString::fromLatin1(colonna).toLower());
}

// A step that makes an index of one backend alone: on the other it has
// nothing to make, and is never missing.
bool soloAltroBackend(const Passo &p, Dialect d) {
    // An empty list of statements is the sign that the backend has no such index. Without this
    // test step 127 on a server would be missing for good, and every start would go through the
    // whole upgrade path to make nothing.
    return (p.azione == Azione::IndiceGiornoRegistro && IstruzioniIndiceGiornoRegistro(d).isEmpty()) ||
           (p.azione == Azione::IndiceMeseRegistro && IstruzioniIndiceMeseRegistro(d).isEmpty());
}

// The statement of a step in the connection's dialect; *colonne receives
// the columns it adds.
QString istruzione(const Passo &p, Dialect d, QStringList *colonne) {
    // A step that only has an action gives an empty text, which the callers skip instead of
    // running.
    if (!p.definizione)
        return {};
    const QString tabella = QString::fromLatin1(p.tabella);
    if (p.colonna) {
        // Step 68 passes "CodFiscale Text(25) NULL" for translation to the dialect, and the result
        // is added with ALTER TABLE Contatti ADD COLUMN.
        const QString def = DefinizioneColonnaSql(
            QStringLiteral("%1 %2").arg(QLatin1String(p.colonna), QLatin1String(p.definizione)), d);
        *colonne << QString::fromLatin1(p.colonna);
        return QStringLiteral("ALTER TABLE %1 ADD COLUMN %2").arg(tabella, def);
    }
    QStringList defs;
    // Step 44 splits into "IDGruppo Integer" and " IDContatto Text(12)". Each part is translated
    // alone and its column name collected, so that the caller can add the names to its copy of the
    // schema.
    for (const QString &parte : QString::fromLatin1(p.definizione).split(QLatin1Char(','))) {
        QString nome;
        defs << DefinizioneColonnaSql(parte, d, &nome);
        *colonne << nome;
    }
    return QStringLiteral("CREATE TABLE %1 (%2)").arg(tabella, defs.join(QStringLiteral(", ")));
}

// Sets columns on the rows of a table that match where (all rows when empty).
bool impostaColonne(Connection &c, const QString &tabella, const QList<QPair<QString, QVariant>> &valori,
                    const QString &where = {}, const QVariantList &parametriWhere = {}) {
    // Table, column and condition go into the SQL as they are and only the values are bound, so
    // names must come from constants in the code. The SET values are bound first and those of the
    // condition after them, in the order of the question marks: step 13 gives UPDATE Utenti SET
    // GestioneSettori = ? WHERE IDUtente = ? with 1 and 1.
    QStringList set;
    QVariantList parametri;
    for (const auto &v : valori) {
        set << v.first + QStringLiteral(" = ?");
        parametri << v.second;
    }
    QString sql = QStringLiteral("UPDATE %1 SET %2").arg(tabella, set.join(QStringLiteral(", ")));
    if (!where.isEmpty())
        sql += QStringLiteral(" WHERE ") + where;
    return c.exec(sql, parametri + parametriWhere);
}

// Old notifications get the numbers 1..n in the order they were made.
bool numeraNotifiche(Connection &c, const QString &tabella) {
    // The rows have no key of their own yet, so they are matched by the engine's row address.
    // PostgreSQL's ctid changes when a row is rewritten, so it is good only within this one
    // statement. The address also breaks ties between notifications of the same moment. Rows
    // without a date come first on SQLite and last on PostgreSQL, as each engine sorts NULL.
    const QString riga = c.dialect() == Dialect::SQLite ? QStringLiteral("rowid") : QStringLiteral("ctid");
    return c.exec(
        QStringLiteral("UPDATE %1 SET IDDettaglio = n.Numero FROM (SELECT %2 AS Riga, ROW_NUMBER() OVER "
                       "(ORDER BY DataOraSegnalazione, %2) AS Numero FROM %1) AS n WHERE %1.%2 = n.Riga")
            .arg(tabella, riga));
}

// Keys given twice by programs that stored at the same moment (or never
// given) become new ones past the highest, then each key is made unique; the
// due count and the lists read a user's rows along the new indexes.
bool chiaviNotifiche(Connection &c) {
    const QString riga = c.dialect() == Dialect::SQLite ? QStringLiteral("rowid") : QStringLiteral("ctid");
    for (const QString &tabella :
         {QStringLiteral("DettaglioProtocolliUtenti"), QStringLiteral("DettaglioPraticheUtenti")}) {
        // Copia numbers the rows that share a key, and those with no key or a Copia above 1 get a
        // new one. Keys 1, 2, 2 and NULL have the highest value 2, so the second 2 and the NULL
        // become 3 and 4 while the first two rows keep theirs. This must come before the unique
        // index, which could not be made over duplicates. The Segnalante index of the second table
        // is the object step 119 is recognised by, so its name has to stay.
        if (!c.exec(
                QStringLiteral(
                    "UPDATE %1 SET IDDettaglio = m.Massimo + n.Numero FROM (SELECT Riga, ROW_NUMBER() OVER "
                    "(ORDER BY Riga) AS Numero FROM (SELECT %2 AS Riga, IDDettaglio, ROW_NUMBER() OVER "
                    "(PARTITION BY IDDettaglio ORDER BY %2) AS Copia FROM %1) AS d WHERE IDDettaglio IS NULL "
                    "OR Copia > 1) AS n, (SELECT COALESCE(MAX(IDDettaglio), 0) AS Massimo FROM %1) AS m "
                    "WHERE %1.%2 = n.Riga")
                    .arg(tabella, riga)) ||
            !c.exec(QStringLiteral("CREATE UNIQUE INDEX IX_%1_Chiave ON %1 (IDDettaglio)").arg(tabella)) ||
            !c.exec(QStringLiteral("CREATE INDEX IX_%1_Dovute ON %1 (IDUtente, Letto, DataAvviso)")
                        .arg(tabella)) ||
            !c.exec(QStringLiteral(
                        "CREATE INDEX IX_%1_Segnalante ON %1 (IDUtenteSegnalante, DataOraSegnalazione)")
                        .arg(tabella)))
            return false;
    }
    // Reached only when both tables have all three indexes. An earlier failure returns at once,
    // and the step's rollback removes what was already made.
    return true;
}

// The certified-mail correspondence type, unless one exists under any of its names.
void creaTipoCorrispondenzaPEC(Connection &c) {
    bool ok = false;
    QVariant n = c.scalar(
        QStringLiteral("SELECT count(*) FROM TipiCorrispondenza WHERE vlt_fold(Descrizione) IN (?, ?, ?)"),
        {QStringLiteral("pec"), QStringLiteral("posta elettronica certificata"),
         QStringLiteral("posta certificata")},
        &ok);
    // A count that could not be read is treated like a type already there: adding nothing is
    // preferred to adding a second one.
    if (!ok || n.toInt() > 0)
        return;
    // The new key is one past the highest, and COALESCE makes it 1 in an empty table, where MAX
    // gives NULL.
    c.exec(QStringLiteral("INSERT INTO TipiCorrispondenza (IDTipoCorrispondenza, Descrizione) "
                          "SELECT COALESCE(MAX(IDTipoCorrispondenza), 0) + ?, ? FROM TipiCorrispondenza"),
           {1, QStringLiteral("PEC")});
}

// Runs in the transaction that has just created the table, so the fixed keys 1 to 9 meet no other
// row. The third value is ChiudeProtocollo, set for the states 2, 3 and 9. The first failed insert
// stops the loop, and the rollback takes the table away with the rows.
bool riempiTabellaStatoProtocollo(Connection &c) {
    static const struct {
        int id;
        const char *testo;
        int chiude;
    } stati[] = {{1, "Inviato", 0},           {2, "Avvenuta consegna", 1},
                 {3, "Accettazione", 1},      {4, "Preavviso errore consegna", 0},
                 {5, "Presa in carico", 0},   {6, "Non accettazione", 0},
                 {7, "Rilevazione virus", 0}, {8, "Errore consegna", 0},
                 {9, "Ricevuto", 1}};
    for (const auto &s : stati)
        if (!c.exec(QStringLiteral("INSERT INTO StatoProtocollo (IDStatoProtocollo, StatoProtocollo, "
                                   "ChiudeProtocollo) VALUES (?, ?, ?)"),
                    {s.id, QString::fromUtf8(s.testo), s.chiude}))
            return false;
    return true;
}

// The statements of a step that makes indexes; none for the other steps.
QStringList istruzioniIndici(Azione a, Dialect d) {
    // Used twice for the same step: eseguiAzione runs these statements and tabelleCambiate reads
    // the table names out of them. A new index step therefore needs a case here and one in
    // eseguiAzione; with only the latter it would run no statement and still be committed.
    switch (a) {
    case Azione::IndicePratiche:
        return IstruzioniIndicePratiche();
    case Azione::IndiciRegistro:
        return IstruzioniIndiciRegistro(d);
    case Azione::IndiceTestoRegistro:
        return IstruzioniIndiceTesto(d);
    case Azione::IndiceDataRegistro:
        return IstruzioniIndiceDataRegistro(d);
    case Azione::IndiciRiferimenti:
        return IstruzioniIndiciRiferimenti(d);
    case Azione::IndiceGiornoRegistro:
        return IstruzioniIndiceGiornoRegistro(d);
    case Azione::IndiceMeseRegistro:
        return IstruzioniIndiceMeseRegistro(d);
    case Azione::IndiciContatti:
        return IstruzioniIndiciContatti(d);
    default:
        return {};
    }
}

// The tables whose planner statistics a step makes stale: the one it adds
// to, or those it indexes.
QStringList tabelleCambiate(const Passo &p, Dialect d) {
    if (p.definizione)
        return {QString::fromLatin1(p.tabella)};
    // This action writes its index statements itself, so they cannot be found through
    // istruzioniIndici and its two tables are named here.
    if (p.azione == Azione::ChiaviNotifiche)
        return {QStringLiteral("DettaglioProtocolliUtenti"), QStringLiteral("DettaglioPraticheUtenti")};
    // Captures the word after ON: "CREATE UNIQUE INDEX IX_A ON Protocolli (...)" gives
    // "Protocolli". Other statements, and a CREATE INDEX with IF NOT EXISTS, do not match and add
    // no table.
    static const QRegularExpression indice(
        QStringLiteral(R"(^\s*CREATE\s+(?:UNIQUE\s+)?INDEX\s+\w+\s+ON\s+(\w+))"),
        QRegularExpression::CaseInsensitiveOption);
    QStringList tabelle;
    for (const QString &sql : istruzioniIndici(p.azione, d)) {
        const QRegularExpressionMatch m = indice.match(sql);
        if (m.hasMatch() && !tabelle.contains(m.captured(1)))
            tabelle << m.captured(1);
    }
    // Empty for an action that is neither named above nor covered by istruzioniIndici, such as
    // that of step 125: its tables are not analysed on its account.
    return tabelle;
}

// Planner statistics for the tables the upgrade changed, so that the first
// searches after it do not wait for the server's autovacuum (or, on a file,
// go without). An empty table is left out, and on a file one of few rows
// too (a new database's): their figures would mislead the planner once rows
// come. A failure is kept as a warning, not a failed upgrade.
void analizzaTabelle(Connection &c, const QStringList &tabelle, QStringList *avvisi) {
    for (const QString &t : tabelle) {
        if (c.dialect() == Dialect::SQLite) {
            bool ok = false;
            // The inner LIMIT stops the count at the threshold, so a large table is not read to
            // its end just to learn that it is large enough.
            const qint64 righe =
                c.scalar(QStringLiteral("SELECT count(*) FROM (SELECT 1 FROM %1 LIMIT ?) AS r").arg(t),
                         {kRigheMinimeStatistiche}, &ok)
                    .toLongLong();
            // A count that failed does not skip the table; the analysis is tried and gives its own
            // error if it fails as well.
            if (ok && righe < kRigheMinimeStatistiche)
                continue;
        }
        QString errore;
        if (!AnalizzaTabelle(c, {t}, nullptr, &errore) && avvisi)
            avvisi->append(errore);
    }
}

// Holds the server's upgrade lock from its taking to the end of the run;
// nothing on a file, whose writer lock already keeps two upgrades apart.
class BloccoAggiornamento {
public:
    explicit BloccoAggiornamento(Connection &c) : m_c(c) {}
    ~BloccoAggiornamento() { lascia(); }
    void lascia() {
        // The flag is cleared before the unlock is sent, so a failure that lets the lock go early
        // and the destructor that follows send it only once. When the lock was never taken nothing
        // is sent.
        if (std::exchange(m_preso, false))
            m_c.exec(QStringLiteral("SELECT pg_advisory_unlock(%1)").arg(kChiaveAggiornamento));
    }
    // A copy would hold the same lock and give it back a second time, so copying is ruled out.
    BloccoAggiornamento(const BloccoAggiornamento &) = delete;
    BloccoAggiornamento &operator=(const BloccoAggiornamento &) = delete;

    // Waits for the lock, telling avanzamento at each look while another
    // computer holds it. False when the server cannot be asked.
    bool prendi(const SegnalaAvanzamento &avanzamento) {
        // On a file m_preso stays false, and lascia() then has nothing to do.
        if (m_c.dialect() != Dialect::PostgreSQL)
            return true;
        for (;;) {
            bool ok = false;
            // Asks without blocking, so that progress can be told between two looks and the
            // connection's lock timeout does not end the wait. The lock belongs to the session and
            // not to a transaction, so it outlasts the commit or rollback of each step.
            m_preso = m_c.scalar(QStringLiteral("SELECT pg_try_advisory_lock(%1)").arg(kChiaveAggiornamento),
                                 {}, &ok)
                          .toBool();
            // Covers both ways out: lock taken returns true, question failed returns false. While
            // another computer holds the lock the loop goes on with no limit of its own.
            if (!ok || m_preso)
                return ok;
            AvanzamentoAggiornamento a;
            a.altroComputer = true;
            if (avanzamento)
                avanzamento(a);
            QThread::msleep(200);
        }
    }

private:
    // The connection must outlive this object, whose destructor may still run a statement on it.
    Connection &m_c;
    bool m_preso = false;
};

// What the actions of one run share: a value read by an earlier step for a later one, and the list
// that collects warnings.
struct Contesto {
    bool codiceBarre = false; // the installation-wide flag, read at step 26 for step 32
    // May be null; the warnings are then dropped.
    QStringList *avvisi = nullptr;
};

// The data action of a step. *luogo names the routine for the failure report.
bool eseguiAzione(Connection &c, Azione a, Contesto &ctx, QString *luogo) {
    // Runs after the step's own statement, so the column or table of the step already exists.
    // False makes the caller roll back the whole step, and the error is then read from the
    // connection, so nothing may run on it after the statement that failed. The switches are bound
    // as 1 and 0, and the administrator is the user with key 1.
    const QVariant vero = 1, falso = 0, amministratore = 1;
    const QString soloAmministratore = QStringLiteral("IDUtente = ?");
    switch (a) {
    case Azione::Nessuna:
        return true;
    case Azione::PermessiAmministratore:
        *luogo = QStringLiteral("ImpostaPermessiAdministrator");
        return impostaColonne(c, QStringLiteral("Utenti"),
                              {{QStringLiteral("SoloConsultazione"), falso},
                               {QStringLiteral("VisualizzaSoloPropri"), falso},
                               {QStringLiteral("GestioneUtenti"), vero},
                               {QStringLiteral("GestioneTipiDocumenti"), vero},
                               {QStringLiteral("GestioneTipiCorrispondenza"), vero},
                               {QStringLiteral("Disabilitato"), falso}});
    case Azione::RigaOpzioni:
        // The only place that makes the one Opzioni row.
        return c.exec(QStringLiteral("INSERT INTO Opzioni (ProtocolloSeparatoEntrataUscita) SELECT ? "
                                     "WHERE NOT EXISTS (SELECT 1 FROM Opzioni)"),
                      {falso});
    case Azione::SettorePrincipale:
        // Sector 1 must exist before step 10, which points every entry at it through a foreign
        // key.
        return c.exec(QStringLiteral("INSERT INTO Settori (IDSettore, Settore) SELECT ?, ? "
                                     "WHERE NOT EXISTS (SELECT 1 FROM Settori)"),
                      {1, QStringLiteral("Azienda principale")});
    case Azione::SettoreProtocolli:
        return impostaColonne(c, QStringLiteral("Protocolli"), {{QStringLiteral("IDSettore"), 1}});
    case Azione::DirittoSettori:
        return impostaColonne(c, QStringLiteral("Utenti"), {{QStringLiteral("GestioneSettori"), vero}},
                              soloAmministratore, {amministratore});
    case Azione::PercorsoFile:
        // Each old entry's folder is named after its key; no folder is moved.
        *luogo = QStringLiteral("ImpostaPercorsoFile");
        // Entry 42 gets the text '42'.
        return c.exec(
            QStringLiteral("UPDATE Protocolli SET FileAssociato = CAST(IDProtocollo AS VARCHAR(20))"));
    case Azione::DirittoPratiche:
        return impostaColonne(c, QStringLiteral("Utenti"), {{QStringLiteral("GestionePratiche"), vero}},
                              soloAmministratore, {amministratore});
    case Azione::LeggiCodiceBarre: {
        bool ok = false;
        // The flag moves from the installation to the users: it is read here, and step 32 writes
        // it to every user once the columns it sets are all there.
        QVariant v = c.scalar(QStringLiteral("SELECT StampaCodBarre FROM Opzioni"), {}, &ok);
        if (!ok)
            return false;
        ctx.codiceBarre = v.toInt() != 0;
        return true;
    }
    case Azione::OpzioniUtenti: {
        using vlt::settings::machineValue;
        // Waits for step 32 because it fills columns that steps 26 to 29 and 32 itself add. The
        // margins are cut to 20 characters, the width steps 27 and 28 declare for them.
        return impostaColonne(c, QStringLiteral("Utenti"),
                              {{QStringLiteral("StampaCodBarre"), ctx.codiceBarre ? vero : falso},
                               {QStringLiteral("MargineSinistroEtichetta"),
                                machineValue(QStringLiteral("Opzioni"),
                                             QStringLiteral("MargineSinistroEtichetta"), QStringLiteral(""))
                                    .left(20)},
                               {QStringLiteral("MargineSuperioreEtichetta"),
                                machineValue(QStringLiteral("Opzioni"),
                                             QStringLiteral("MargineSuperioreEtichetta"), QStringLiteral(""))
                                    .left(20)},
                               {QStringLiteral("FormattazioneAutomatica"), vero},
                               {QStringLiteral("GestioneOpzioniUtility"), vero}});
    }
    case Azione::DataNonSequenziale: {
        // Only the exact text "True" switches the option on; the comparison minds case, so "true"
        // gives 0.
        const bool si = vlt::settings::machineValue(QStringLiteral("Opzioni"),
                                                    QStringLiteral("DataProtocolloNonSequenziale")) ==
                        QLatin1String("True");
        return impostaColonne(c, QStringLiteral("Opzioni"),
                              {{QStringLiteral("DataProtocolloNonSequenziale"), si ? vero : falso}});
    }
    case Azione::SettoriDiTutti:
        return impostaColonne(c, QStringLiteral("Settori"),
                              {{QStringLiteral("GestitoDaTuttiGliUtenti"), vero}});
    case Azione::DimenticaListaNotificati:
        return true; // after the commit: it touches the settings, not the database
    case Azione::PermessiDaSoloConsultazione: {
        // The old read-only flag becomes the three record rights.
        const QString where = QStringLiteral("COALESCE(SoloConsultazione, ?) <> ?");
        // The two updates share the rows out between them by one test. COALESCE is needed for a
        // user whose SoloConsultazione is NULL: NULL <> 0 and NULL = 0 are both unknown, so
        // neither update would touch the row, while with it the NULL counts as 0 and the second
        // update gives the user 0 in all three columns.
        return impostaColonne(c, QStringLiteral("Utenti"),
                              {{QStringLiteral("NuovoDisabilitato"), vero},
                               {QStringLiteral("ModificaDisabilitato"), vero},
                               {QStringLiteral("EliminaDisabilitato"), vero}},
                              where, {falso, falso}) &&
               impostaColonne(c, QStringLiteral("Utenti"),
                              {{QStringLiteral("NuovoDisabilitato"), falso},
                               {QStringLiteral("ModificaDisabilitato"), falso},
                               {QStringLiteral("EliminaDisabilitato"), falso}},
                              QStringLiteral("COALESCE(SoloConsultazione, ?) = ?"), {falso, falso});
    }
    case Azione::RimuoviVincoloNotifiche:
        // The old constraint came only with the other engine's files: no
        // database this program makes, on either engine, ever had it.
        return true;
    case Azione::TipoCorrispondenzaPEC:
        creaTipoCorrispondenzaPEC(c); // failures ignored: the type can be added by hand
        return true;
    case Azione::StatiProtocollo:
        *luogo = QStringLiteral("RiempiTabellaStatoProtocollo");
        return riempiTabellaStatoProtocollo(c);
    case Azione::DirittoTitolario:
        return impostaColonne(c, QStringLiteral("Utenti"), {{QStringLiteral("GestioneTitolario"), vero}},
                              soloAmministratore, {amministratore});
    case Azione::NumeraNotificheProtocolli:
        return numeraNotifiche(c, QStringLiteral("DettaglioProtocolliUtenti"));
    case Azione::NumeraNotifichePratiche:
        return numeraNotifiche(c, QStringLiteral("DettaglioPraticheUtenti"));
    case Azione::OrdinamentoPratiche:
        return impostaColonne(c, QStringLiteral("Utenti"),
                              {{QStringLiteral("OrdinamentoPraticheCrescente"), vero}});
    case Azione::NumeriEmessi: {
        // Entries of an old file that share a number do not stop the start.
        QString nota, errore;
        // A note does not make the step fail: it joins the warnings of the run and the step is
        // committed.
        if (!PreparaNumeriEmessi(c, &nota, &errore))
            return false;
        if (!nota.isEmpty() && ctx.avvisi)
            ctx.avvisi->append(nota);
        return true;
    }
    case Azione::ChiaviNotifiche:
        return chiaviNotifiche(c);
    case Azione::TestoRicercaContatti:
        // The statements depend on the column SearchText, which this step has just added, and run
        // in the order given; the first failure ends the step.
        for (const QString &sql : IstruzioniTestoRicerca(c.dialect()))
            if (!c.exec(sql))
                return false;
        return true;
    case Azione::IndiceTestoContatti:
        for (const QString &sql : IstruzioniIndiceTestoContatti(c.dialect()))
            if (!c.exec(sql))
                return false;
        return true;
    case Azione::ChiaviRitirate:
        for (const QString &sql : IstruzioniChiaviRitirate(c.dialect()))
            if (!c.exec(sql))
                return false;
        return true;
    case Azione::ChiaviRitirateTitolario:
        // The triggers and the number index come first and the seeding last, so the search for
        // numbers already recorded can use the index. The seeding reads tables and columns that
        // many earlier steps add, such as Referenti and IssuedNumbers, so it cannot be moved
        // before them.
        for (const QString &sql :
             IstruzioniChiaviRitirateTitolario(c.dialect()) + IstruzioniSeminaChiaviRitirate())
            if (!c.exec(sql))
                return false;
        return true;
    case Azione::PraticheEliminate:
        for (const QString &sql : IstruzioniPraticheEliminate(c.dialect()))
            if (!c.exec(sql))
                return false;
        return true;
    // These steps consist of their index statements alone. On the backend that lacks the index
    // soloAltroBackend has already taken the step out, so an empty list does not get here for
    // steps 127 and 128.
    case Azione::IndiciRegistro:
    case Azione::IndiceTestoRegistro:
    case Azione::IndiciContatti:
    case Azione::IndiceDataRegistro:
    case Azione::IndiciRiferimenti:
    case Azione::IndicePratiche:
    case Azione::IndiceGiornoRegistro:
    case Azione::IndiceMeseRegistro:
        for (const QString &sql : istruzioniIndici(a, c.dialect()))
            if (!c.exec(sql))
                return false;
        return true;
    }
    // Every value of Azione returns inside the switch, which has no default, so a compiler that
    // checks enumerations can point out a new action left without a case.
    return true;
}

// What a step does outside the database, once its transaction is committed.
void dopoConferma(Azione a) {
    // Kept out of the transaction because a rollback could not undo a folder or a setting. The
    // results are not looked at: the step is already committed, and a folder that could not be
    // made does not fail the upgrade.
    if (a == Azione::PercorsoFile) {
        // Case files keep their folders under "Dossiers"; an existing one stays.
        const QString radice = Stato().CartellaDocumenti;
        // With an empty document folder the path would be "/Dossiers", at the root of the file
        // system.
        if (!radice.isEmpty())
            QDir().mkpath(radice + QStringLiteral("/Dossiers"));
    } else if (a == Azione::DimenticaListaNotificati) {
        // The notified-entries list has new columns: forget its old layout.
        vlt::settings::DeleteSetting(kTitoloProgramma, QStringLiteral("sorvaneProtocolliNotificati"));
    }
}

} // namespace

void ImpostaPassoFallitoPerProva(int passo) {
    g_passoFallitoPerProva = passo;
}

void ImpostaDentroPassoPerProva(std::function<void(int passo)> f) {
    g_dentroPassoPerProva = std::move(f);
}

QString TestoAvanzamento(const AvanzamentoAggiornamento &a) {
    // Looked at first, because a message sent while waiting for another computer sets no step
    // number and must not be taken for one about statistics.
    if (a.altroComputer)
        return LeggiStringaLingua("AU02");
    // Step 0 is what eseguiPassi sends when the steps are over and the statistics begin.
    if (a.passo == 0)
        return LeggiStringaLingua("AU03");
    // fatti counts the steps before the current one, hence the 1 added: with 3 behind it out of
    // 12, the text shows 4 and 12.
    return LeggiStringaLingua("AU01")
        .replace(QLatin1String("[N]"), QString::number(a.fatti + 1))
        .replace(QLatin1String("[T]"), QString::number(a.totale));
}

// Reads the whole schema at each call, so it is not meant for a loop. Indexes are in that schema
// as well, so the name of an index also gives true. A failed read gives false, just like a table
// that is missing.
bool VerificaEsistenzaTabella(Connection &c, const QString &tabella) {
    Schema s;
    return leggiSchema(c, &s) && s.contains(tabella.trimmed().toLower());
}

// An unknown table gives an empty set and so false. The table's name is trimmed before the search
// but the column's is not.
bool VerificaEsistenzaCampo(Connection &c, const QString &tabella, const QString &campo) {
    Schema s;
    return leggiSchema(c, &s) && s.value(tabella.trimmed().toLower()).contains(campo.toLower());
}

namespace {

// Where and why a run failed, for the report the caller shows.
struct Guasto {
    // Left empty when there is nothing to report; mostraGuasto goes by this.
    QString luogo;
    int numero = 0;
};

// Keeps the order of kPassi, which matters because later steps refer to tables and columns of
// earlier ones. The pointers lead into that constant table, so they stay valid after the return.
// With ultimoPasso 10 the steps from 11 on are left out even when their objects are missing.
QList<const Passo *> passiMancanti(const Schema &schema, int ultimoPasso, Dialect d) {
    QList<const Passo *> out;
    for (const Passo &p : kPassi)
        if (p.numero <= ultimoPasso && !esiste(schema, p.tabella, p.colonna) && !soloAltroBackend(p, d))
            out << &p;
    return out;
}

// The steps from the schema read on; shows nothing: a failure is left in
// *guasto, the server's upgrade lock already let go.
EsitoAggiornamento eseguiPassi(Connection &c, int ultimoPasso, const SegnalaAvanzamento &avanzamento,
                               Schema schema, Guasto *guasto) {
    EsitoAggiornamento esito;
    BloccoAggiornamento blocco(c);
    // Ends the run on a failure. The error is stored before the lock is let go, as the unlock is a
    // statement of its own and could replace the connection's last error. What earlier steps set
    // stays in the result, so modificato can be true together with a failure.
    auto fallisce = [&](int passo, const QString &luogo, int numero, const QString &descrizione) {
        esito.passoFallito = passo;
        esito.errore = descrizione;
        *guasto = {luogo, numero};
        // The other computers need not wait for the box to be answered.
        blocco.lascia();
        return esito;
    };
    auto mancanti = [&](const Schema &s) { return passiMancanti(s, ultimoPasso, c.dialect()); };
    QList<const Passo *> daFare = mancanti(schema);
    // Returned before the lock is asked for, so an up-to-date database costs no wait.
    if (daFare.isEmpty()) {
        esito.completato = true;
        return esito;
    }
    // Another computer's upgrade may be under way: wait for it, then see
    // what it left to do.
    if (!blocco.prendi(avanzamento))
        return fallisce(0, kLuogo, c.lastNativeError(), c.lastError());
    // The schema in hand was read before the wait, and another computer may have made some or all
    // of the steps since. On a file no lock was taken here, and the same case is handled step by
    // step below.
    if (c.dialect() == Dialect::PostgreSQL) {
        if (!leggiSchema(c, &schema))
            return fallisce(0, kLuogo, c.lastNativeError(), c.lastError());
        daFare = mancanti(schema);
    }

    Contesto ctx;
    ctx.avvisi = &esito.avvisi;
    QStringList cambiate;
    AvanzamentoAggiornamento a;
    // Fixed once the list is final, so the total shown does not change during the run.
    a.totale = int(daFare.size());
    for (const Passo *passo : daFare) {
        const Passo &p = *passo;
        a.passo = p.numero;
        if (avanzamento)
            avanzamento(a);
        // Counted before the test that may skip the step, so the numbers shown run through to the
        // total even when some steps turn out to be done.
        ++a.fatti;
        // Another computer on the same file may have made it meanwhile.
        if (esiste(schema, p.tabella, p.colonna))
            continue;

        QStringList colonne;
        const QString sql = istruzione(p, c.dialect(), &colonne);
        QString luogo = kLuogo;
        // One transaction for each step: a failure at step 90 undoes that step alone, and the next
        // run starts again from it because the objects of the earlier ones exist.
        vlt::db::QueuedWriteTransaction tx(c);
        // Without a write transaction neither the statement nor the action is tried. An empty
        // statement counts as done and leaves the work to the action.
        bool ok = tx.active() && (sql.isEmpty() || c.exec(sql));
        if (ok)
            ok = eseguiAzione(c, p.azione, ctx, &luogo);
        if (ok && g_dentroPassoPerProva)
            g_dentroPassoPerProva(p.numero);
        // The forced failure comes after the real work of the step, so that the rollback has
        // something to undo. It reports number 1 and a text of its own, since the connection holds
        // no error.
        if (ok && p.numero == g_passoFallitoPerProva) {
            tx.rollback();
            return fallisce(p.numero, luogo, 1, QStringLiteral("step %1 made to fail").arg(p.numero));
        }
        if (ok)
            ok = tx.commit();
        if (!ok) {
            // Keep the cause before the rollback runs a statement of its own.
            const int numero = c.lastNativeError();
            const QString descrizione = c.lastError();
            // The rollback has to come before the schema is read again: after an error PostgreSQL
            // refuses further statements until the transaction is ended.
            tx.rollback();
            // Another computer on the same file may have made this step
            // since the schema was read: then it is done.
            if (leggiSchema(c, &schema) && esiste(schema, p.tabella, p.colonna))
                continue;
            return fallisce(p.numero, luogo, numero, descrizione);
        }
        // Set only after a commit, so a step that another computer made does not count as a change
        // of this run.
        esito.modificato = true;
        // Keeps the copy of the schema in line without another read. The lookup makes the entry
        // even when no column was added, so an index step is known as done too.
        QSet<QString> &presenti = schema[QString::fromLatin1(p.tabella).toLower()];
        for (const QString &col : colonne)
            presenti.insert(col.toLower());
        // Several steps change the same table, Protocolli for one, but it is listed once and
        // analysed once at the end.
        for (const QString &t : tabelleCambiate(p, c.dialect()))
            if (!cambiate.contains(t))
                cambiate << t;
        // Only a step committed here gets this far; one found already made by another computer
        // leaves the loop body earlier.
        dopoConferma(p.azione);
    }
    // Comes after every commit, outside the steps' transactions, while the server's lock is still
    // held: blocco lets go when the function returns. A run that failed does not reach this point,
    // so its tables are not analysed here.
    if (!cambiate.isEmpty()) {
        a.passo = 0;
        if (avanzamento)
            avanzamento(a);
        analizzaTabelle(c, cambiate, &esito.avvisi);
    }
    esito.completato = true;
    return esito;
}

// The result for a database that cannot be examined, used both for a failed reading of the schema
// and for a second connection that does not open. The place is set, so the caller shows the error.
EsitoAggiornamento schemaIlleggibile(Connection &c, Guasto *guasto) {
    EsitoAggiornamento esito;
    esito.errore = c.lastError();
    *guasto = {kLuogo, c.lastNativeError()};
    return esito;
}

// How long c's statements wait for a lock, for a connection opened like it.
int attesaBlocchi(Connection &c) {
    bool ok = false;
    // Both answers are in milliseconds. SQLite gives the number as it is; PostgreSQL gives a text
    // with a unit, which is read as an interval: '250ms' is 0.25 seconds and becomes 250.
    const int ms = c.dialect() == Dialect::SQLite
                       ? c.scalar(QStringLiteral("PRAGMA busy_timeout"), {}, &ok).toInt()
                       : c.scalar(QStringLiteral("SELECT CAST(EXTRACT(EPOCH FROM "
                                                 "CAST(current_setting('lock_timeout') AS INTERVAL)) * 1000 "
                                                 "AS INTEGER)"),
                                  {}, &ok)
                             .toInt();
    // On PostgreSQL 0 means no limit at all, so the second connection gets 5000 instead. The same
    // value serves when the question itself failed.
    return ok && ms > 0 ? ms : 5000;
}

// Kept out of eseguiPassi because that may run on the second thread, while a box belongs to the
// thread of the user interface. Callers use it once the work is over.
void mostraGuasto(const EsitoAggiornamento &esito, const Guasto &guasto) {
    if (!guasto.luogo.isEmpty())
        MostraErrore(guasto.luogo, guasto.numero, esito.errore);
}

} // namespace

// Runs everything on the caller's own thread and connection, and returns after any failure has
// been shown. The caller's window does not respond meanwhile, except for what avanzamento itself
// does.
EsitoAggiornamento EseguiPassiAggiornamento(Connection &c, int ultimoPasso,
                                            const SegnalaAvanzamento &avanzamento) {
    Guasto guasto;
    Schema schema;
    const EsitoAggiornamento esito = leggiSchema(c, &schema)
                                         ? eseguiPassi(c, ultimoPasso, avanzamento, schema, &guasto)
                                         : schemaIlleggibile(c, &guasto);
    mostraGuasto(esito, guasto);
    return esito;
}

// Gives the same result as EseguiPassiAggiornamento but keeps the calling thread free to repaint.
// c is used only before the thread starts. It must not hold a write transaction then: on a file
// the second connection would wait for that lock while this function waits for the thread.
EsitoAggiornamento EseguiPassiAggiornamentoInDisparte(Connection &c, int ultimoPasso,
                                                      const SegnalaAvanzamento &avanzamento) {
    Guasto guasto;
    Schema schema;
    if (!leggiSchema(c, &schema)) {
        const EsitoAggiornamento esito = schemaIlleggibile(c, &guasto);
        mostraGuasto(esito, guasto);
        return esito;
    }
    // Nothing to do, as at nearly every start: no thread, no second connection.
    if (passiMancanti(schema, ultimoPasso, c.dialect()).isEmpty()) {
        EsitoAggiornamento esito;
        esito.completato = true;
        return esito;
    }
    // Without an event loop to come back to, the steps run here.
    if (!QCoreApplication::instance()) {
        const EsitoAggiornamento esito = eseguiPassi(c, ultimoPasso, avanzamento, schema, &guasto);
        mostraGuasto(esito, guasto);
        return esito;
    }
    // Everything the thread needs from c is copied here, so the thread never touches a connection
    // it did not open. The thread's function captures these locals by reference, which holds
    // because the function does not return before the thread has ended.
    const Dialect dialetto = c.dialect();
    const QString file = c.fileName();
    const vlt::db::ServerAddress server = c.serverAddress();
    const int attesa = attesaBlocchi(c);
    const int turno = c.writeWaitMs();
    // Written by the thread and read here only after wait(), so it needs no lock. The same goes
    // for guasto.
    EsitoAggiornamento esito;
    // The progress reaches the calling thread through its events.
    QObject ricevente;
    QEventLoop attendi;
    std::unique_ptr<QThread> lavoro(QThread::create([&] {
        // A connection belongs to the thread that opened it.
        Connection propria;
        const bool aperta = dialetto == Dialect::SQLite ? propria.openSqlite(file, false, attesa)
                                                        : propria.openPostgres(server, attesa);
        if (!aperta) {
            esito = schemaIlleggibile(propria, &guasto);
            return;
        }
        // Gives the second connection the same waiting time for its turn to write as the caller's,
        // so moving the work to a thread does not change how long a step waits.
        propria.setWriteWaitMs(turno);
        // Stays empty when the caller gave no function; eseguiPassi tests for that before each
        // call.
        SegnalaAvanzamento segnala;
        if (avanzamento)
            // The step waits until it has been told, as on the calling thread.
            segnala = [&](const AvanzamentoAggiornamento &a) {
                // ricevente lives in the calling thread, so the function runs there, inside the
                // loop of attendi. The thread stands still until it returns, which is what keeps
                // the references to avanzamento and a valid. It also means that the calling thread
                // must be in that loop, or both would wait for each other.
                QMetaObject::invokeMethod(
                    &ricevente, [&avanzamento, &a] { avanzamento(a); }, Qt::BlockingQueuedConnection);
            };
        esito = eseguiPassi(propria, ultimoPasso, segnala, schema, &guasto);
    }));
    // Queued on purpose: a quit called directly before exec() has begun would be lost, and the
    // loop would then never end. As a posted event it waits in the queue, even when the thread
    // finishes very quickly.
    QObject::connect(lavoro.get(), &QThread::finished, &attendi, &QEventLoop::quit, Qt::QueuedConnection);
    lavoro->start();
    // The loop delivers repaints and progress but no clicks or keys, so the user cannot start
    // anything on the database while its tables are changing.
    attendi.exec(QEventLoop::ExcludeUserInputEvents);
    // finished is sent shortly before the thread has really ended, and destroying a QThread that
    // still runs aborts the program.
    lavoro->wait();
    mostraGuasto(esito, guasto);
    return esito;
}

// Returns -1 when the schema cannot be read, so that 0 always means up to date. A step that has
// nothing to make on this backend is not counted.
int PassiAggiornamentoMancanti(Connection &c) {
    Schema schema;
    if (!leggiSchema(c, &schema))
        return -1;
    return int(passiMancanti(schema, kNumeroPassiAggiornamento, c.dialect()).size());
}

// Runs the missing steps inside a write transaction the caller already holds, and neither commits
// nor rolls back: after a false the caller has to undo the whole. It takes no upgrade lock, leaves
// the statistics alone and does none of the work that follows a commit, such as the "Dossiers"
// folder.
bool ApplicaPassiNellaTransazione(Connection &c, QString *errore) {
    Schema schema;
    if (!c.inTransaction() || !leggiSchema(c, &schema)) {
        *errore = c.inTransaction() ? c.lastError() : QStringLiteral("no write transaction is held");
        return false;
    }
    Contesto ctx;
    // Gives the actions a list to write to; the warnings end with this function and do not reach
    // the caller.
    QStringList avvisi;
    ctx.avvisi = &avvisi;
    // The list is made once, before the first step. The transaction is held throughout, so the
    // schema is not read again between steps.
    for (const Passo *p : passiMancanti(schema, kNumeroPassiAggiornamento, c.dialect())) {
        QStringList colonne;
        QString luogo;
        const QString sql = istruzione(*p, c.dialect(), &colonne);
        // Same order as in a normal run: first the statement, then the action that fills what it
        // made. The routine's name in luogo is not used, and the text names the step instead.
        if ((!sql.isEmpty() && !c.exec(sql)) || !eseguiAzione(c, p->azione, ctx, &luogo)) {
            *errore = QStringLiteral("step %1: %2").arg(p->numero).arg(c.lastError());
            return false;
        }
    }
    return true;
}

// True says that this run committed at least one step, not that the upgrade is complete: a
// database with nothing to do and a failure before the first commit both give false. The failure
// itself has already been shown by the time the call returns.
bool AggiornaDBAVersioneCorrente(Connection &c, const SegnalaAvanzamento &avanzamento) {
    const EsitoAggiornamento esito =
        EseguiPassiAggiornamentoInDisparte(c, kNumeroPassiAggiornamento, avanzamento);
    // Warnings go to the log and not into a box, because they did not stop any step.
    for (const QString &avviso : esito.avvisi)
        qWarning("database upgrade: %s", qPrintable(avviso));
    if (esito.modificato)
        vlt::dialogs::MsgBox(LeggiStringaLingua("0011"), vlt::dialogs::Information, kTitoloProgramma);
    return esito.modificato;
}
