#include "core/database/RetiredKeys.h"

namespace {

struct Tenuta {
    const char *tabella;
    const char *colonna;
    bool testo; // a text key, else a number
};

constexpr Tenuta kTenute[] = {
    {"Contatti", "IDContatto", true},
    {"Protocolli", "IDProtocollo", false},
    {"Pratiche", "IDPratica", false},
    {"TipiDocumento", "IDTipoDocumento", false},
    {"TipiCorrispondenza", "IDTipoCorrispondenza", false},
    {"Settori", "IDSettore", false},
    {"Utenti", "IDUtente", false},
    {"Paesi", "IDPaese", false},
    {"GruppiContatti", "IDGruppo", false},
};

} // namespace

QStringList IstruzioniChiaviRitirate(vlt::db::Dialect d) {
    QStringList out{QStringLiteral("CREATE INDEX IX_RetiredKeys ON RetiredKeys (TableName, KeyText)")};
    for (const Tenuta &t : kTenute) {
        const QString tabella = QString::fromLatin1(t.tabella);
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

namespace {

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
