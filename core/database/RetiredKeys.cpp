/*
 * Builds the SQL that records deleted keys in RetiredKeys, and tells which tables and key columns
 * take part. It all comes from kTenute: its flags choose the text or number column and the step a
 * trigger belongs to, and its list of references drives the seeding. Nothing is executed here. The
 * returned statements must run in the order given, since a PostgreSQL trigger needs its function
 * first and each seeding statement looks at what the earlier ones recorded.
 */
#include "core/database/RetiredKeys.h"

namespace {

struct Tenuta {
    const char *tabella;
    const char *colonna;
    bool testo;       // a text key, else a number
    // Keeps the two groups apart, so that a database already past the first step gets the
    // remaining triggers from the later one without the first being run again.
    bool piuTardi;    // its trigger came with the later step (the filing scheme and notifications)
    // Split at the spaces and then at the dot. An empty list gives no seeding statement, but the
    // delete trigger is still made.
    const char *nomi; // "table.column" of the stored rows that name its keys
};

constexpr Tenuta kTenute[] = {
    {"Contatti", "IDContatto", true, false,
     "Protocolli.IDContatto Pratiche.IDContatto DettaglioProtocolliClienti.IDContatto "
     "DettaglioGruppiContatti.IDContatto Referenti.IDContatto"},
    {"Protocolli", "IDProtocollo", false, false,
     "DettaglioProtocolliClienti.IDProtocollo DettaglioProtocolliUtenti.IDProtocollo "
     "LogOperazioni.IDProtocollo IssuedNumbers.IDProtocollo"},
    {"Pratiche", "IDPratica", false, false,
     "Protocolli.IDPratica DettaglioPraticheUtenti.IDPratica LogOperazioni.IDPratica"},
    {"TipiDocumento", "IDTipoDocumento", false, false, "Protocolli.IDTipoDocumento"},
    {"TipiCorrispondenza", "IDTipoCorrispondenza", false, false, "Protocolli.IDTipoCorrispondenza"},
    {"Settori", "IDSettore", false, false,
     "Protocolli.IDSettore Pratiche.IDSettore DettaglioSettoriUtenti.IDSettore"},
    {"Utenti", "IDUtente", false, false,
     "Protocolli.IDUtente Pratiche.IDUtente Contatti.IDUtente DettaglioSettoriUtenti.IDUtente "
     "DettaglioProtocolliUtenti.IDUtente DettaglioProtocolliUtenti.IDUtenteSegnalante "
     "DettaglioPraticheUtenti.IDUtente DettaglioPraticheUtenti.IDUtenteSegnalante LogOperazioni.IDUtente"},
    {"Paesi", "IDPaese", false, false, ""},
    {"GruppiContatti", "IDGruppo", false, false, "DettaglioGruppiContatti.IDGruppo"},
    {"Titoli", "IDTitolo", false, true, "Protocolli.IDTitolo Classi.IDTitolo"},
    {"Classi", "IDClasse", false, true, "Protocolli.IDClasse SottoClassi.IDClasse"},
    {"SottoClassi", "IDSottoClasse", false, true, "Protocolli.IDSottoClasse"},
    {"DettaglioProtocolliUtenti", "IDDettaglio", false, true, ""},
    {"DettaglioPraticheUtenti", "IDDettaglio", false, true, ""},
};

QStringList triggers(vlt::db::Dialect d, bool piuTardi) {
    QStringList out;
    for (const Tenuta &t : kTenute) {
        if (t.piuTardi != piuTardi)
            continue;
        const QString tabella = QString::fromLatin1(t.tabella);
        // Contatti gives 'Contatti', OLD.IDContatto, NULL and Protocolli gives 'Protocolli', NULL,
        // OLD.IDProtocollo: the key goes into the column of its type and the other stays NULL.
        const QString valori = QStringLiteral("'%1', %2, %3")
                                   .arg(tabella,
                                        t.testo ? QStringLiteral("OLD.%1").arg(QLatin1String(t.colonna))
                                                : QStringLiteral("NULL"),
                                        t.testo ? QStringLiteral("NULL")
                                                : QStringLiteral("OLD.%1").arg(QLatin1String(t.colonna)));
        const QString inserisci =
            QStringLiteral("INSERT INTO RetiredKeys (TableName, KeyText, KeyNumber) VALUES (%1);")
                .arg(valori);
        if (d == vlt::db::Dialect::PostgreSQL) {
            // A PostgreSQL trigger can only call a function, so each table gets its own, such as
            // vlt_retire_contatti. SQLite takes the INSERT in the trigger's body.
            const QString funzione = QStringLiteral("vlt_retire_%1").arg(tabella.toLower());
            out << QStringLiteral(
                       "CREATE OR REPLACE FUNCTION %1() RETURNS trigger AS $$ BEGIN %2 RETURN OLD; "
                       "END $$ LANGUAGE plpgsql")
                       .arg(funzione, inserisci)
                << QStringLiteral("CREATE TRIGGER RetiredKeys_%1 AFTER DELETE ON %1 FOR EACH ROW EXECUTE "
                                  "PROCEDURE %2()")
                       .arg(tabella, funzione);
        } else {
            out << QStringLiteral("CREATE TRIGGER RetiredKeys_%1 AFTER DELETE ON %1 BEGIN %2 END")
                       .arg(tabella, inserisci);
        }
    }
    return out;
}

} // namespace

QStringList IstruzioniChiaviRitirate(vlt::db::Dialect d) {
    return QStringList{QStringLiteral("CREATE INDEX IX_RetiredKeys ON RetiredKeys (TableName, KeyText)")} +
           triggers(d, false);
}

QStringList IstruzioniChiaviRitirateTitolario(vlt::db::Dialect d) {
    // The highest retired number of a table is read at every new key.
    return triggers(d, true) +
           QStringList{
               QStringLiteral("CREATE INDEX IX_RetiredKeys_Numero ON RetiredKeys (TableName, KeyNumber)")};
}

QStringList IstruzioniSeminaChiaviRitirate() {
    QStringList out;
    for (const Tenuta &t : kTenute) {
        const QString tabella = QString::fromLatin1(t.tabella), chiave = QString::fromLatin1(t.colonna);
        const QString colonnaRitirata = t.testo ? QStringLiteral("KeyText") : QStringLiteral("KeyNumber");
        for (const QString &nome : QString::fromLatin1(t.nomi).split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
            const QString da = nome.section(QLatin1Char('.'), 0, 0),
                          colonna = nome.section(QLatin1Char('.'), 1);
            // Keys start at 1 (a 0 or an empty text names no row).
            const QString presente =
                t.testo ? QStringLiteral("r.%1 <> ''").arg(colonna) : QStringLiteral("r.%1 > 0").arg(colonna);
            // Take case 7, deleted but still named by Protocolli and LogOperazioni: the statement
            // for Protocolli records it, and the one for LogOperazioni finds it recorded and adds
            // nothing. The casts give the unused column a type, because under DISTINCT PostgreSQL
            // takes a bare NULL as text and refuses it for an integer column.
            out << QStringLiteral(
                       "INSERT INTO RetiredKeys (TableName, KeyText, KeyNumber) SELECT DISTINCT '%1', %2, %3 "
                       "FROM %4 AS r WHERE r.%5 IS NOT NULL AND %6 AND NOT EXISTS (SELECT 1 FROM %1 AS t "
                       "WHERE t.%7 = r.%5) AND NOT EXISTS (SELECT 1 FROM RetiredKeys AS k WHERE k.TableName "
                       "= "
                       "'%1' AND k.%8 = r.%5)")
                       .arg(tabella,
                            t.testo ? QStringLiteral("r.") + colonna
                                    : QStringLiteral("CAST(NULL AS VARCHAR(64))"),
                            t.testo ? QStringLiteral("CAST(NULL AS INTEGER)")
                                    : QStringLiteral("r.") + colonna,
                            da, colonna, presente, chiave, colonnaRitirata);
        }
    }
    return out;
}

namespace {

// Ignores case, while the name handed back by NomeChiaviRitirate has the spelling the triggers
// write into TableName, so it can be compared there as it stands.
const Tenuta *tenuta(const QString &table) {
    for (const Tenuta &t : kTenute)
        if (table.compare(QLatin1String(t.tabella), Qt::CaseInsensitive) == 0)
            return &t;
    return nullptr;
}

} // namespace

QString NomeChiaviRitirate(const QString &table) {
    const Tenuta *t = tenuta(table);
    return t ? QString::fromLatin1(t->tabella) : QString();
}

QString ColonnaChiaveGenerata(const QString &table) {
    const Tenuta *t = tenuta(table);
    return t ? QString::fromLatin1(t->colonna) : QString();
}
