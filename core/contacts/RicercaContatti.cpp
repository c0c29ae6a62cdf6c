#include "core/contacts/RicercaContatti.h"

#include <QStringList>
#include <QVariantList>

QString ModelloContiene(const QString &testo) {
    QString t = testo;
    t.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
    t.replace(QLatin1Char('%'), QLatin1String("\\%"));
    t.replace(QLatin1Char('_'), QLatin1String("\\_"));
    return QLatin1Char('%') + t + QLatin1Char('%');
}

vlt::db::Recordset CercaContatti(vlt::db::Connection &conn, const QString &testo, bool *ok) {
    static const char *const campiContatto[] = {
        "COALESCE(c.RagioneSociale, '') || ' ' || COALESCE(c.Nome, '')",
        "c.Comune",
        "c.Email",
        "c.PEC",
        "c.CodFiscale",
        "c.PartIVA",
        "c.Provincia",
        "c.Frazione",
        "c.Telefono",
        "c.NumeroFax",
        "c.SitoWeb",
        "c.Note"};
    static const char *const campiReferente[] = {"r.Posizione",
                                                 "COALESCE(r.Cognome, '') || ' ' || COALESCE(r.Nome, '')",
                                                 "r.Telefono", "r.Cellulare", "r.Email"};
    const QString t = testo.trimmed();
    QString sql = QStringLiteral(
        "SELECT c.IDContatto, COALESCE(c.RagioneSociale, '') || ' ' || COALESCE(c.Nome, '') AS \"Cliente\", "
        "c.Indirizzo AS \"Indirizzo\", c.Comune AS \"Comune\", c.Frazione AS \"Frazione\", c.CAP AS \"CAP\", "
        "c.Provincia AS \"Provincia\", Country.Name AS \"Nazione\", c.Email AS \"Email\", "
        "c.NumeroFax AS \"Fax\" "
        "FROM Contatti c LEFT JOIN Country ON Country.IDCountry = c.IDCountry");
    QVariantList params;
    if (!t.isEmpty()) {
        const QString modello = ModelloContiene(t);
        auto condizioni = [&](const auto &campi) {
            QStringList parti;
            for (const char *campo : campi) {
                parti
                    << QStringLiteral("vlt_fold(%1) LIKE vlt_fold(?) ESCAPE '\\'").arg(QLatin1String(campo));
                params << modello;
            }
            return parti.join(QStringLiteral(" OR "));
        };
        const QString suContatto = condizioni(campiContatto);
        const QString suReferenti = condizioni(campiReferente);
        // A contact is listed once however many of its referents match.
        sql +=
            QStringLiteral(" WHERE ") + suContatto +
            QStringLiteral(" OR EXISTS (SELECT 1 FROM Referenti r WHERE r.IDContatto = c.IDContatto AND (") +
            suReferenti + QStringLiteral("))");
    }
    sql += QStringLiteral(" ORDER BY 2, 1");
    vlt::db::Recordset rs = conn.query(sql, params);
    if (ok)
        *ok = rs.isOpen();
    return rs;
}

QString EspressioneNomeContatto(const QString &tabella) {
    const QString t = tabella.isEmpty() ? QString() : tabella + QLatin1Char('.');
    return QStringLiteral("COALESCE(%1RagioneSociale, '') || ' ' || COALESCE(%1Nome, '')").arg(t);
}

vlt::db::SqlCondition CondizioneInizioNome(vlt::db::Dialect d, const QString &inizio) {
    if (inizio.isEmpty())
        return {};
    // Names that start with the text lie between it and the text followed by
    // the last code point, in code point order.
    const QString oltre = QString::fromUcs4(U"\U0010FFFF");
    if (d == vlt::db::Dialect::PostgreSQL) {
        // The index holds the folded name under the "C" collation (code point order).
        return {QStringLiteral("vlt_fold(Contatti.RagioneSociale) COLLATE \"C\" >= vlt_fold(?) AND "
                               "vlt_fold(Contatti.RagioneSociale) COLLATE \"C\" < vlt_fold(?)"),
                {inizio, inizio + oltre}};
    }
    // SQLite: the index is on the column itself (NOCASE: ASCII letters
    // folded), so the file needs none of the program's functions. Its ranges
    // take the names that start with the text's ASCII head and those that
    // start with another character; the folded comparison decides.
    qsizetype n = 0;
    while (n < inizio.size() && inizio.at(n).unicode() < 0x80)
        ++n;
    const QString testa = inizio.left(n);
    const QString nonAscii = QString(QChar(0x80));
    vlt::db::SqlCondition c;
    if (testa.isEmpty()) {
        c.sql = QStringLiteral("Contatti.RagioneSociale >= ?");
        c.values << nonAscii;
    } else {
        c.sql = QStringLiteral("(Contatti.RagioneSociale >= ? AND Contatti.RagioneSociale < ? OR "
                               "Contatti.RagioneSociale >= ?)");
        c.values << testa << testa + oltre << nonAscii;
    }
    QString modello = ModelloContiene(inizio);
    modello.remove(0, 1); // at the start only
    c.sql += QStringLiteral(" AND vlt_fold(Contatti.RagioneSociale) LIKE vlt_fold(?) ESCAPE '\\'");
    c.values << modello;
    return c;
}

QList<vlt::db::PagedQueryModel::Range> IntervalliNomeElenco(vlt::db::Dialect d, const QString &inizio) {
    if (inizio.isEmpty() || d != vlt::db::Dialect::SQLite)
        return {};
    // The name begins with the surname's first character: that ASCII
    // character in either case, or any character past ASCII (folded or not).
    const QString nonAscii = QString(QChar(0x80));
    const QChar primo = inizio.at(0);
    if (primo.unicode() >= 0x80)
        return {{nonAscii, {}}};
    const bool lettera = primo.toLower() != primo.toUpper();
    const QChar maiuscolo = lettera ? primo.toUpper() : primo;
    const QChar minuscolo = lettera ? primo.toLower() : primo;
    auto dopo = [](QChar c) { return QString(QChar(c.unicode() + 1)); };
    QList<vlt::db::PagedQueryModel::Range> r{{QString(maiuscolo), dopo(maiuscolo)}};
    if (lettera)
        r.append({QString(minuscolo), dopo(minuscolo)});
    r.append({nonAscii, {}});
    return r;
}

QStringList IstruzioniIndiciContatti(vlt::db::Dialect d) {
    const QString iniziale = d == vlt::db::Dialect::PostgreSQL
                                 ? QStringLiteral("(vlt_fold(RagioneSociale)) COLLATE \"C\"")
                                 : QStringLiteral("RagioneSociale");
    // The first two were made by the contacts window before the upgrade did.
    return {QStringLiteral("CREATE INDEX IF NOT EXISTS IX_Referenti_IDContatto ON Referenti (IDContatto)"),
            QStringLiteral("CREATE INDEX IF NOT EXISTS IX_DettaglioGruppiContatti_IDContatto ON "
                           "DettaglioGruppiContatti (IDContatto, IDGruppo)"),
            QStringLiteral("CREATE INDEX IX_Contatti_NomeElenco ON Contatti ((%1), IDContatto)")
                .arg(EspressioneNomeContatto(QString())),
            QStringLiteral("CREATE INDEX IX_Contatti_Iniziale ON Contatti (%1)").arg(iniziale)};
}

QStringList CampiRicercaContatto(const QString &tabella) {
    const QString t = tabella.isEmpty() ? QString() : tabella + QLatin1Char('.');
    QStringList campi{EspressioneNomeContatto(tabella)};
    for (const char *c : {"Comune", "Email", "PEC", "CodFiscale", "PartIVA", "Provincia", "Frazione",
                          "Telefono", "NumeroFax", "SitoWeb", "Note"})
        campi << t + QLatin1String(c);
    return campi;
}

QString EspressioneTestoRicerca(vlt::db::Dialect d, const QString &tabella) {
    QStringList parti;
    for (const QString &e : CampiRicercaContatto(tabella))
        parti << QStringLiteral("COALESCE(%1, '')").arg(e);
    const QString separatore =
        d == vlt::db::Dialect::SQLite ? QStringLiteral(" || char(1) || ") : QStringLiteral(" || chr(1) || ");
    return QStringLiteral("vlt_fold(%1)").arg(parti.join(separatore));
}

bool AggiornaTestoRicerca(vlt::db::Connection &conn, const QString &idContatto) {
    // On the server the trigger folds the text as the row is written.
    if (conn.dialect() == vlt::db::Dialect::PostgreSQL)
        return true;
    return conn.exec(QStringLiteral("UPDATE Contatti SET SearchText = %1 WHERE IDContatto = ?")
                         .arg(EspressioneTestoRicerca(conn.dialect())),
                     {idContatto});
}

QStringList IstruzioniTestoRicerca(vlt::db::Dialect d) {
    QStringList colonne{QStringLiteral("RagioneSociale"), QStringLiteral("Nome")};
    for (const QString &c : CampiRicercaContatto(QString()).mid(1))
        colonne << c;
    const QString riempi =
        QStringLiteral("UPDATE Contatti SET SearchText = %1").arg(EspressioneTestoRicerca(d));
    if (d == vlt::db::Dialect::PostgreSQL) {
        return {QStringLiteral("CREATE OR REPLACE FUNCTION contatti_searchtext() RETURNS trigger AS $$ BEGIN "
                               "NEW.SearchText := %1; RETURN NEW; END $$ LANGUAGE plpgsql")
                    .arg(EspressioneTestoRicerca(d, QStringLiteral("NEW"))),
                QStringLiteral("CREATE TRIGGER Contatti_SearchText BEFORE INSERT OR UPDATE OF %1 ON Contatti "
                               "FOR EACH ROW EXECUTE PROCEDURE contatti_searchtext()")
                    .arg(colonne.join(QStringLiteral(", "))),
                riempi};
    }
    // The file needs none of the program's functions: the trigger only
    // forgets the stored text, the program fills it.
    return {
        QStringLiteral("CREATE TRIGGER Contatti_SearchText AFTER UPDATE OF %1 ON Contatti FOR EACH ROW "
                       "WHEN NEW.SearchText IS OLD.SearchText BEGIN UPDATE Contatti SET SearchText = NULL "
                       "WHERE IDContatto = NEW.IDContatto; END")
            .arg(colonne.join(QStringLiteral(", "))),
        riempi};
}

namespace {

// A referent's searched fields joined as the contact's are, its name as
// the list shows it; not folded, so that SQLite's triggers need nothing of
// the program (the trigram index folds letter case itself).
QString testoReferente(vlt::db::Dialect d, const QString &tabella) {
    const QString t = tabella.isEmpty() ? QString() : tabella + QLatin1Char('.');
    const QString sep =
        d == vlt::db::Dialect::SQLite ? QStringLiteral(" || char(1) || ") : QStringLiteral(" || chr(1) || ");
    return QStringList{QStringLiteral("COALESCE(%1Posizione, '')").arg(t),
                       QStringLiteral("COALESCE(%1Cognome, '') || ' ' || COALESCE(%1Nome, '')").arg(t),
                       QStringLiteral("COALESCE(%1Telefono, '')").arg(t),
                       QStringLiteral("COALESCE(%1Cellulare, '')").arg(t),
                       QStringLiteral("COALESCE(%1Email, '')").arg(t)}
        .join(sep);
}

// An FTS5 phrase: the text as a literal substring of a trigram column.
QString frase(const QString &testo) {
    QString e = testo;
    e.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + e + QLatin1Char('"');
}

} // namespace

vlt::db::SqlCondition CondizioneIndiceTestoContatti(vlt::db::Dialect d, const QString &testo) {
    const QString t = testo.trimmed();
    if (t.size() < kMinimoIndiceTestoContatti || t.contains(QChar(1)))
        return {};
    const QString modello = ModelloContiene(t);
    // A contact without its stored text (another program's change forgot
    // it) is found among the few such rows, which an index of their own holds.
    const QString senzaTesto =
        QStringLiteral("SELECT t.IDContatto FROM Contatti AS t WHERE t.SearchText IS NULL AND %1 LIKE "
                       "vlt_fold(?) ESCAPE '\\'")
            .arg(EspressioneTestoRicerca(d, QStringLiteral("t")));
    if (d == vlt::db::Dialect::PostgreSQL) {
        // Each side found through its own index, the keys joined once.
        return {QStringLiteral("Contatti.IDContatto IN (SELECT s.IDContatto FROM Contatti AS s WHERE "
                               "s.SearchText LIKE vlt_fold(?) ESCAPE '\\' UNION ALL %1 UNION ALL SELECT "
                               "r.IDContatto FROM Referenti AS r WHERE vlt_fold(%2) LIKE vlt_fold(?) ESCAPE "
                               "'\\')")
                    .arg(senzaTesto, testoReferente(d, QStringLiteral("r"))),
                {modello, modello, modello}};
    }
    return {
        QStringLiteral("Contatti.IDContatto IN (SELECT IDContatto FROM ContattiTesto WHERE Testo MATCH ? "
                       "UNION ALL %1 UNION ALL SELECT IDContatto FROM ReferentiTesto WHERE Testo MATCH ?)")
            .arg(senzaTesto),
        {frase(t), modello, frase(t)}};
}

QStringList IstruzioniIndiceTestoContatti(vlt::db::Dialect d) {
    const QString senzaTesto = QStringLiteral(
        "CREATE INDEX IX_Contatti_SenzaTesto ON Contatti (IDContatto) WHERE SearchText IS NULL");
    if (d == vlt::db::Dialect::PostgreSQL) {
        return {
            QStringLiteral("CREATE EXTENSION IF NOT EXISTS pg_trgm"),
            QStringLiteral("CREATE INDEX ContattiTesto ON Contatti USING gin (SearchText gin_trgm_ops)"),
            senzaTesto,
            QStringLiteral("CREATE INDEX ReferentiTesto ON Referenti USING gin ((vlt_fold(%1)) gin_trgm_ops)")
                .arg(testoReferente(d, QString()))};
    }
    const QString referente = testoReferente(d, QStringLiteral("new"));
    // A contact's row goes by the table's rowid, its key beside it: the key
    // decides what is found, so a VACUUM that renumbered the rowids can
    // only leave an old row behind (taken over by the next row that meets
    // its rowid), never drop another contact's text.
    const QString togliContatto =
        QStringLiteral("DELETE FROM ContattiTesto WHERE rowid = old.rowid AND IDContatto = old.IDContatto;");
    const QString mettiContatto =
        QStringLiteral("INSERT OR REPLACE INTO ContattiTesto (rowid, IDContatto, Testo) "
                       "VALUES (new.rowid, new.IDContatto, new.SearchText);");
    const QString metti = QStringLiteral("INSERT INTO ReferentiTesto (rowid, IDContatto, Testo) VALUES "
                                         "(new.IDReferente, new.IDContatto, %1);")
                              .arg(referente);
    const QString togli = QStringLiteral("DELETE FROM ReferentiTesto WHERE rowid = old.IDReferente;");
    return {
        QStringLiteral(
            "CREATE VIRTUAL TABLE ContattiTesto USING fts5(IDContatto UNINDEXED, Testo, tokenize='trigram')"),
        QStringLiteral(
            "INSERT INTO ContattiTesto (rowid, IDContatto, Testo) SELECT rowid, IDContatto, SearchText "
            "FROM Contatti"),
        QStringLiteral("CREATE TRIGGER ContattiTesto_ai AFTER INSERT ON Contatti BEGIN %1 END")
            .arg(mettiContatto),
        QStringLiteral("CREATE TRIGGER ContattiTesto_ad AFTER DELETE ON Contatti BEGIN %1 END")
            .arg(togliContatto),
        QStringLiteral("CREATE TRIGGER ContattiTesto_au AFTER UPDATE OF IDContatto, SearchText ON Contatti "
                       "BEGIN %1 %2 END")
            .arg(togliContatto, mettiContatto),
        senzaTesto,
        QStringLiteral("CREATE VIRTUAL TABLE ReferentiTesto USING fts5(IDContatto UNINDEXED, Testo, "
                       "tokenize='trigram')"),
        QStringLiteral(
            "INSERT INTO ReferentiTesto (rowid, IDContatto, Testo) SELECT IDReferente, IDContatto, "
            "%1 FROM Referenti")
            .arg(testoReferente(d, QString())),
        QStringLiteral("CREATE TRIGGER ReferentiTesto_ai AFTER INSERT ON Referenti BEGIN %1 END").arg(metti),
        QStringLiteral("CREATE TRIGGER ReferentiTesto_ad AFTER DELETE ON Referenti BEGIN %1 END").arg(togli),
        QStringLiteral("CREATE TRIGGER ReferentiTesto_au AFTER UPDATE ON Referenti BEGIN %1 %2 END")
            .arg(togli, metti),
    };
}
