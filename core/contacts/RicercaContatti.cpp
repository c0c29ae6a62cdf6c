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
