#include "core/register/QueryRegistro.h"

#include "core/text/DateText.h"
#include "platform/db/DbFailure.h"
#include "platform/db/Recordset.h"
#include "platform/db/Schema.h"

#include <QDateTime>
#include <QStringList>
#include <algorithm>
#include <limits>

using vlt::db::Dialect;
using vlt::db::SqlCondition;

namespace {

const char *const kColonneTesto[] = {"MittenteDestinatario",
                                     "Oggetto",
                                     "Indirizzo",
                                     "Comune",
                                     "Provincia",
                                     "Frazione",
                                     "Nazione",
                                     "Email",
                                     "Note"};
const char *const kColonneTestoDestinatari[] = {
    "MittenteDestinatario", "Indirizzo", "Comune", "Provincia", "Frazione", "Nazione"};

// The columns as one folded text, a separator no search text holds between
// them, so a match never spans two fields. The PostgreSQL index is made on
// this very expression.
template <size_t N> QString testoUnito(Dialect d, const char *const (&colonne)[N], const QString &tabella) {
    const QString sep =
        d == Dialect::SQLite ? QStringLiteral(" || char(1) || ") : QStringLiteral(" || chr(1) || ");
    QStringList parti;
    for (const char *c : colonne)
        parti << QStringLiteral("COALESCE(%1%2, '')").arg(tabella, QLatin1String(c));
    return QStringLiteral("vlt_fold(%1)").arg(parti.join(sep));
}

QString colonne(const char *const *first, const char *const *last) {
    QStringList l;
    for (auto *p = first; p != last; ++p)
        l << QLatin1String(*p);
    return l.join(QStringLiteral(", "));
}

QString colonneConPrefisso(const char *const *first, const char *const *last, const QString &prefisso) {
    QStringList l;
    for (auto *p = first; p != last; ++p)
        l << prefisso + QLatin1String(*p);
    return l.join(QStringLiteral(", "));
}

// An entry saved without a sector stays listed for the administrator; the
// visibility rule keeps it from everyone else.
const QString kSelect = QStringLiteral(
    "SELECT Protocolli.IDProtocollo, "
    "COALESCE(Protocolli.NumProtocolloTitolario, CAST(Protocolli.NumProtocollo AS VARCHAR(20))) AS "
    "NumeroProtocollo, "
    "Protocolli.DataProtocollo, Protocolli.Oggetto, TipiCorrispondenza.Descrizione AS TipoCorrispondenza, "
    "TipiDocumento.Descrizione AS TipoDocumento, Protocolli.DataDocumento, "
    "COALESCE(Protocolli.MittenteDestinatario, '') || ' - ' || COALESCE(Protocolli.Comune, '') AS Contatto, "
    "Utenti.UserID, Settori.Settore, Protocolli.EntrataUscita, Protocolli.NumProtocolloSecondario, "
    "substr(Protocolli.Note, 1, 100) AS Note, "
    "CASE WHEN Protocolli.Annullato <> 0 THEN 'Si' ELSE 'No' END AS Annullato, "
    "COALESCE(Protocolli.Costo, 0) AS Costo, Protocolli.Email, "
    "CASE WHEN Protocolli.PresenteCopiaCartacea <> 0 THEN 'Si' ELSE 'No' END AS CopiaCartacea "
    "FROM Protocolli "
    "LEFT JOIN Settori ON Settori.IDSettore = Protocolli.IDSettore "
    "INNER JOIN TipiCorrispondenza ON TipiCorrispondenza.IDTipoCorrispondenza = "
    "Protocolli.IDTipoCorrispondenza "
    "INNER JOIN TipiDocumento ON TipiDocumento.IDTipoDocumento = Protocolli.IDTipoDocumento "
    "INNER JOIN Utenti ON Utenti.IDUtente = Protocolli.IDUtente "
    "LEFT JOIN Pratiche ON Pratiche.IDPratica = Protocolli.IDPratica");

// The keys of the entries registered in a date range, as two bounds: keys
// grow with the dates, so the key index and the text index read only the
// range's keys instead of every year's (a lower and an upper bound, each
// with the range's two values; Null, so no row, when the range is empty).
// Either side may be left open (a window of the newest keys).
struct LimitiChiavi {
    QString basso, alto;
    QVariantList valoriBasso, valoriAlto;
    bool isEmpty() const { return basso.isEmpty() && alto.isEmpty(); }
};

LimitiChiavi limitiChiaviDate(const QVariant &da, const QVariant &a) {
    // "+ 0": read on the date index, never by walking the key index from an
    // end until the first key of the range (all the later years).
    const QString sql = QStringLiteral("(SELECT %1(d.IDProtocollo + 0) FROM Protocolli AS d "
                                       "WHERE d.DataProtocollo >= ? AND d.DataProtocollo < ?)");
    return {sql.arg(QStringLiteral("MIN")), sql.arg(QStringLiteral("MAX")), {da, a}, {da, a}};
}

// The key bounds of the filter's protocol-date range (`date`, its two
// values): those read once for the refresh when they are for this range.
LimitiChiavi limitiDelleDate(const QVariantList &date, const ChiaviDateRegistro *letti) {
    if (date.isEmpty())
        return {};
    if (letti && letti->date == date)
        return {QStringLiteral("?"), QStringLiteral("?"), {letti->basso}, {letti->alto}};
    return limitiChiaviDate(date.at(0), date.at(1));
}

// `colonna` >= the lower bound AND <= the upper one, with its values.
SqlCondition entroLimiti(const QString &colonna, const LimitiChiavi &k) {
    SqlCondition r;
    QStringList parti;
    if (!k.basso.isEmpty()) {
        parti << QStringLiteral("%1 >= %2").arg(colonna, k.basso);
        r.values << k.valoriBasso;
    }
    if (!k.alto.isEmpty()) {
        parti << QStringLiteral("%1 <= %2").arg(colonna, k.alto);
        r.values << k.valoriAlto;
    }
    r.sql = parti.join(QStringLiteral(" AND "));
    return r;
}

// The keys of the entries whose own fields, secondary number or further
// senders and recipients hold the text, each found through its index;
// `limite` > 0 keeps that many of each at most. Each branch is planned on
// its own (OFFSET 0), never handed to parallel workers: their start costs
// far more than the few matches a trigram index gives back.
SqlCondition chiaviTestoPostgres(const QString &testo, int limite = 0) {
    const QString tetto = limite > 0 ? QStringLiteral(" LIMIT %1").arg(limite) : QStringLiteral(" OFFSET 0");
    SqlCondition r;
    r.sql = QStringLiteral("(SELECT p.IDProtocollo FROM Protocolli AS p WHERE %1 LIKE ? ESCAPE '\\'%3) "
                           "UNION ALL (SELECT s.IDProtocollo FROM Protocolli AS s "
                           "WHERE s.NumProtocolloSecondario = ?%3) "
                           "UNION ALL (SELECT r.IDProtocollo FROM DettaglioProtocolliClienti AS r "
                           "WHERE %2 LIKE ? ESCAPE '\\' AND r.IDProtocollo IS NOT NULL%3)")
                .arg(testoUnito(Dialect::PostgreSQL, kColonneTesto, QStringLiteral("p.")),
                     testoUnito(Dialect::PostgreSQL, kColonneTestoDestinatari, QStringLiteral("r.")), tetto);
    const QString like = ModelloLikeContiene(testo);
    r.values = {like, testo, like};
    return r;
}

// The keys of the entries within `k` whose own fields, further senders and
// recipients or secondary number hold the text, each found through its
// index (SQLite): one SELECT of one column, vlt_id, for each.
QList<SqlCondition> ramiTestoSqlite(const QString &testo, const LimitiChiavi &k) {
    const SqlCondition testi = entroLimiti(QStringLiteral("rowid"), k);
    const SqlCondition chiavi = entroLimiti(QStringLiteral("s.IDProtocollo"), k);
    auto e = [](const SqlCondition &c) {
        return c.sql.isEmpty() ? QString() : QStringLiteral(" AND ") + c.sql;
    };
    const QVariant frase = FraseTrigrammi(testo);
    return {{QStringLiteral("SELECT rowid AS vlt_id FROM ProtocolliTesto WHERE ProtocolliTesto MATCH ?") +
                 e(testi),
             QVariantList{frase} + testi.values},
            {QStringLiteral("SELECT rowid AS vlt_id FROM DettaglioProtocolliClientiTesto "
                            "WHERE DettaglioProtocolliClientiTesto MATCH ?") +
                 e(testi),
             QVariantList{frase} + testi.values},
            {QStringLiteral("SELECT s.IDProtocollo AS vlt_id FROM Protocolli AS s "
                            "WHERE s.NumProtocolloSecondario = ?") +
                 e(chiavi),
             QVariantList{testo} + chiavi.values}};
}

// The same keys, each once.
SqlCondition chiaviTestoSqlite(const QString &testo, const LimitiChiavi &k) {
    SqlCondition r;
    QStringList parti;
    for (const SqlCondition &ramo : ramiTestoSqlite(testo, k)) {
        parti << ramo.sql;
        r.values << ramo.values;
    }
    r.sql = parti.join(QStringLiteral(" UNION "));
    return r;
}

// Entries whose own fields or whose further senders and recipients hold the
// text; the text indexes read only the keys within `k` when it is given.
// `perRiga`: each row the other terms find tested on its own; `candidati`
// (PostgreSQL): the matches found through the text indexes first, instead
// of the text tested on every entry walked.
SqlCondition condizioneTesto(Dialect d, const QString &testo, const LimitiChiavi &k, bool perRiga,
                             bool candidati) {
    SqlCondition r;
    if (perRiga) {
        // Each of the rows the other terms find, tested on its own fields
        // and its recipients' (through their entry's index).
        const QVariant valore = ModelloLikeContiene(testo);
        r.sql =
            QStringLiteral("(%1 LIKE ? ESCAPE '\\' OR Protocolli.NumProtocolloSecondario = ? OR EXISTS "
                           "(SELECT 1 FROM DettaglioProtocolliClienti WHERE "
                           "DettaglioProtocolliClienti.IDProtocollo = Protocolli.IDProtocollo AND %2 LIKE ? "
                           "ESCAPE '\\'))")
                .arg(testoUnito(d, kColonneTesto, QStringLiteral("Protocolli.")),
                     testoUnito(d, kColonneTestoDestinatari, QStringLiteral("DettaglioProtocolliClienti.")));
        r.values = {valore, testo, valore};
        return r;
    }
    const bool indice = testo.size() >= kMinimoIndiceTesto;
    if (candidati && indice && d == Dialect::PostgreSQL) {
        // Counted as few before: read first as an array, so that each is
        // sought on the key index. As a subquery the planner may guess many
        // and merge them with a walk of the keys down to the oldest match.
        const SqlCondition c = chiaviTestoPostgres(testo);
        r.sql = QStringLiteral("Protocolli.IDProtocollo = ANY (ARRAY(%1))").arg(c.sql);
        r.values = c.values;
        return r;
    }
    QString proprio, destinatari;
    QVariant valore;
    if (indice && d == Dialect::SQLite) {
        const SqlCondition entro = k.isEmpty() ? SqlCondition() : entroLimiti(QStringLiteral("rowid"), k);
        const QString limite = entro.sql.isEmpty() ? QString() : QStringLiteral(" AND ") + entro.sql;
        proprio = QStringLiteral("Protocolli.IDProtocollo IN (SELECT rowid FROM ProtocolliTesto "
                                 "WHERE ProtocolliTesto MATCH ?%1)")
                      .arg(limite);
        destinatari =
            QStringLiteral("Protocolli.IDProtocollo IN (SELECT rowid FROM DettaglioProtocolliClientiTesto "
                           "WHERE DettaglioProtocolliClientiTesto MATCH ?%1)")
                .arg(limite);
        const QVariant frase = FraseTrigrammi(testo);
        r.sql =
            QStringLiteral("(%1 OR Protocolli.NumProtocolloSecondario = ? OR %2)").arg(proprio, destinatari);
        r.values = QVariantList{frase} + entro.values + QVariantList{testo, frase} + entro.values;
        return r;
    } else {
        proprio = testoUnito(d, kColonneTesto, QStringLiteral("Protocolli.")) +
                  QStringLiteral(" LIKE ? ESCAPE '\\'");
        const SqlCondition entro =
            k.isEmpty() ? SqlCondition()
                        : entroLimiti(QStringLiteral("DettaglioProtocolliClienti.IDProtocollo"), k);
        destinatari =
            QStringLiteral("Protocolli.IDProtocollo IN (SELECT DettaglioProtocolliClienti.IDProtocollo "
                           "FROM DettaglioProtocolliClienti WHERE ") +
            testoUnito(d, kColonneTestoDestinatari, QStringLiteral("DettaglioProtocolliClienti.")) +
            QStringLiteral(" LIKE ? ESCAPE '\\'") +
            (entro.sql.isEmpty() ? QString() : QStringLiteral(" AND ") + entro.sql) + QLatin1Char(')');
        valore = ModelloLikeContiene(testo);
        r.sql =
            QStringLiteral("(%1 OR Protocolli.NumProtocolloSecondario = ? OR %2)").arg(proprio, destinatari);
        r.values = QVariantList{valore, testo, valore} + entro.values;
    }
    return r;
}

QDateTime inizio(const QDate &d) {
    return QDateTime(d, QTime(0, 0));
}

// A date range's two values: half-open upper end, so that an entry of the
// last day counts whatever its time; empty when neither end is given.
QVariantList valoriIntervallo(const QDate &da, const QDate &a) {
    if (!da.isValid() && !a.isValid())
        return {};
    const QDate basso = da.isValid() ? da : QDate(1900, 1, 1);
    const QDate alto = a.isValid() ? a : QDate(2200, 1, 1);
    return {inizio(basso), inizio(alto.addDays(1))};
}

} // namespace

QStringList CampiRegistro() {
    return {QStringLiteral("IDProtocollo"),
            QStringLiteral("NumeroProtocollo"),
            QStringLiteral("DataProtocollo"),
            QStringLiteral("Oggetto"),
            QStringLiteral("TipoCorrispondenza"),
            QStringLiteral("TipoDocumento"),
            QStringLiteral("DataDocumento"),
            QStringLiteral("Contatto"),
            QStringLiteral("UserID"),
            QStringLiteral("Settore"),
            QStringLiteral("EntrataUscita"),
            QStringLiteral("NumProtocolloSecondario"),
            QStringLiteral("Note"),
            QStringLiteral("Annullato"),
            QStringLiteral("Costo"),
            QStringLiteral("Email"),
            QStringLiteral("CopiaCartacea")};
}

QString RigheRegistro() {
    return kSelect;
}

QString ModelloLikeContiene(const QString &testo) {
    QString e = testo.toLower();
    e.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    e.replace(QLatin1Char('%'), QStringLiteral("\\%"));
    e.replace(QLatin1Char('_'), QStringLiteral("\\_"));
    return QLatin1Char('%') + e + QLatin1Char('%');
}

QString FraseTrigrammi(const QString &testo) {
    QString e = testo;
    e.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + e + QLatin1Char('"');
}

namespace {

// The visibility terms as they are, or on the indexes (their unary plus
// dropped) where the user's entries are to drive the plan.
QString visibilita(const UtenteRegistro &u, bool sugliIndici) {
    QString sql = u.visibilita.sql;
    if (sugliIndici)
        sql.replace(QStringLiteral("+Protocolli."), QStringLiteral("Protocolli."));
    return sql;
}

// The position of the parenthesis closing the one at `apre`, or -1.
qsizetype chiusa(const QString &s, qsizetype apre) {
    int livello = 0;
    for (qsizetype i = apre; i < s.size(); ++i) {
        if (s.at(i) == QLatin1Char('('))
            ++livello;
        else if (s.at(i) == QLatin1Char(')') && --livello == 0)
            return i;
    }
    return -1;
}

// The operands of a condition's top-level `operatore` (" OR ", " AND "),
// each with its values and without the parentheses around it whole (the
// condition whole when it has no such operator).
QList<SqlCondition> operandi(const SqlCondition &c, QLatin1String operatore) {
    auto spoglia = [](QString s) {
        s = s.trimmed();
        while (s.startsWith(QLatin1Char('(')) && chiusa(s, 0) == s.size() - 1)
            s = s.mid(1, s.size() - 2).trimmed();
        return s;
    };
    QList<SqlCondition> out;
    const QString s = spoglia(c.sql);
    qsizetype inizio = 0, valori = 0;
    auto chiudi = [&](qsizetype fine) {
        SqlCondition a;
        a.sql = spoglia(s.mid(inizio, fine - inizio));
        const qsizetype n = a.sql.count(QLatin1Char('?'));
        a.values = c.values.mid(valori, n);
        valori += n;
        out << a;
    };
    int livello = 0;
    for (qsizetype i = 0; i < s.size(); ++i) {
        if (s.at(i) == QLatin1Char('('))
            ++livello;
        else if (s.at(i) == QLatin1Char(')'))
            --livello;
        else if (livello == 0 && QStringView(s).mid(i).startsWith(operatore)) {
            chiudi(i);
            inizio = i + operatore.size();
        }
    }
    chiudi(s.size());
    return out;
}

// A visibility term on PostgreSQL's indexes: its unary plus dropped and a
// subquery's values read first as an array, so that the index reads just
// them whatever share of the register the planner guesses they hold.
QString suIndiciPostgres(QString sql) {
    sql.replace(QStringLiteral("+Protocolli."), QStringLiteral("Protocolli."));
    const QLatin1String in(" IN (SELECT ");
    for (qsizetype i = sql.indexOf(in); i >= 0; i = sql.indexOf(in, i + 1)) {
        const qsizetype j = chiusa(sql, i + 4);
        if (j < 0)
            break;
        sql.insert(j, QLatin1Char(')'));
        sql.replace(i, 5, QStringLiteral(" = ANY (ARRAY("));
    }
    return sql;
}

// The keys of the entries the user sees, on PostgreSQL: one SELECT per
// alternative of his visibility, joined by UNION ALL, each on its indexes;
// only those within `k` when it is given.
SqlCondition chiaviVisibiliPostgres(const UtenteRegistro &u, const LimitiChiavi &k = {}) {
    SqlCondition r;
    QStringList parti;
    const SqlCondition entro = entroLimiti(QStringLiteral("Protocolli.IDProtocollo"), k);
    for (const SqlCondition &a : operandi(u.visibilita, QLatin1String(" OR "))) {
        const QString sql = suIndiciPostgres(a.sql);
        parti << QStringLiteral("SELECT Protocolli.IDProtocollo FROM Protocolli WHERE ") +
                     (entro.sql.isEmpty() ? sql : QStringLiteral("(%1) AND %2").arg(sql, entro.sql));
        r.values << a.values << entro.values;
    }
    r.sql = parti.join(QStringLiteral(" UNION ALL "));
    return r;
}

// The keys of the entries the user sees, on SQLite: one SELECT per
// alternative of his visibility on its indexes, each key once (vlt_id);
// only those within `k` when it is given.
SqlCondition chiaviVisibiliSqlite(const UtenteRegistro &u, const LimitiChiavi &k = {}) {
    SqlCondition r;
    QStringList parti;
    const SqlCondition entro = entroLimiti(QStringLiteral("Protocolli.IDProtocollo"), k);
    for (const SqlCondition &a : operandi(u.visibilita, QLatin1String(" OR "))) {
        QString sql = a.sql;
        sql.replace(QStringLiteral("+Protocolli."), QStringLiteral("Protocolli."));
        if (!entro.sql.isEmpty())
            sql = QStringLiteral("(%1) AND %2").arg(sql, entro.sql);
        parti << QStringLiteral("SELECT Protocolli.IDProtocollo AS vlt_id FROM Protocolli WHERE ") + sql;
        r.values << a.values << entro.values;
    }
    r.sql = parti.join(QStringLiteral(" UNION "));
    return r;
}

// How many entries, up to `limite`, pass one visibility term on its own
// (PostgreSQL); false when a read failed. A subquery giving the values of a
// column other than the key (the user's sectors) is read first and its
// values bound one by one, so that the planner sees how many entries each
// holds: as `= ANY (ARRAY(...))` or `IN (SELECT ...)` it takes a sector of
// few entries for one of many and reads every entry. The keys themselves
// (notified entries) are sought as an array.
bool contaTerminePostgres(vlt::db::Connection &c, const SqlCondition &t, qint64 limite, qint64 sopra,
                          qint64 *n, const SqlCondition &entro = {}) {
    const QString sql = suIndiciPostgres(t.sql).trimmed();
    const QString in = QStringLiteral(" = ANY (ARRAY(SELECT ");
    const qsizetype i = sql.indexOf(in);
    const QString colonna = sql.left(std::max<qsizetype>(i, 0));
    const bool perValore =
        i > 0 && colonna.startsWith(QLatin1String("Protocolli.")) && !colonna.contains(QLatin1Char(' ')) &&
        colonna != QLatin1String("Protocolli.IDProtocollo") && chiusa(sql, i + 7) == sql.size() - 1;
    SqlCondition conta{
        QStringLiteral(
            "SELECT COUNT(*) FROM (SELECT 1 FROM Protocolli WHERE %1 AND Protocolli.IDProtocollo > ?") +
            (entro.sql.isEmpty() ? QString() : QStringLiteral(" AND ") + entro.sql) +
            QStringLiteral(" LIMIT ?) AS v"),
        {}};
    if (perValore) {
        // The subquery without the array around it.
        const vlt::db::Recordset r = c.query(QStringLiteral("SELECT DISTINCT vlt_k.k FROM (%1) AS vlt_k(k)")
                                                 .arg(sql.mid(i + 14, sql.size() - i - 16)),
                                             t.values);
        if (!r.isOpen())
            return false;
        QStringList segni;
        for (int j = 0; j < r.RecordCount(); ++j) {
            segni << QStringLiteral("?");
            conta.values << r.row(j).value(0);
        }
        if (segni.isEmpty()) {
            *n = 0;
            return true;
        }
        conta.sql =
            conta.sql.arg(QStringLiteral("%1 IN (%2)").arg(colonna, segni.join(QStringLiteral(", "))));
    } else {
        conta.sql = conta.sql.arg(sql);
        conta.values = t.values;
    }
    bool ok = false;
    *n = c.scalar(conta.sql, conta.values + QVariantList{sopra} + entro.values + QVariantList{limite}, &ok)
             .toLongLong();
    return ok;
}

// On the server a count reads each row it counts from the table (an index
// alone answers only on pages a vacuum has marked), so a term is counted
// among the newest keys only, up to a hundredth of them: a cold probe then
// reads a page's worth at any size. The newest keys are also what the key
// walk it chooses against reads for a page.
constexpr qint64 kFinestraStimaPostgres = 10000;

// Whether the user's visible entries (within the keys `k`) are fewer than
// `limite`: each alternative of his visibility counted as its smallest term
// (each read on its own index alone, never beyond the bound), an entry both
// notified and in a visible sector twice; on the server among the keys
// above `sopra`. False for a user who sees every entry, or a failed read.
bool visibiliSottoIlLimite(vlt::db::Connection &c, const UtenteRegistro &u, qint64 limite, qint64 sopra,
                           const LimitiChiavi &k = {}) {
    if (u.visibilita.isEmpty())
        return false;
    const bool server = c.dialect() == Dialect::PostgreSQL;
    const SqlCondition entro = entroLimiti(QStringLiteral("Protocolli.IDProtocollo"), k);
    qint64 visibili = 0;
    for (const SqlCondition &a : operandi(u.visibilita, QLatin1String(" OR "))) {
        qint64 minimo = limite;
        for (const SqlCondition &t : operandi(a, QLatin1String(" AND "))) {
            bool ok = false;
            qint64 n = 0;
            if (server)
                ok = contaTerminePostgres(c, t, limite, sopra, &n, entro);
            else
                n = c.scalar(QStringLiteral(
                                 "SELECT COUNT(*) FROM (SELECT 1 FROM Protocolli WHERE (%1)%2 LIMIT ?) AS v")
                                 .arg(visibilita({t, 0, false}, true),
                                      entro.sql.isEmpty() ? QString() : QStringLiteral(" AND ") + entro.sql),
                             t.values + entro.values + QVariantList{limite}, &ok)
                        .toLongLong();
            if (!ok)
                return false;
            minimo = std::min(minimo, n);
            if (minimo == 0)
                break;
        }
        visibili += minimo;
        if (visibili >= limite)
            return false;
    }
    return true;
}

// VisibilitaRistretta from an upper bound, on both backends. A user so
// found to see many may see few: he is then searched as every other user.
bool visibilitaRistrettaStimata(vlt::db::Connection &c, const UtenteRegistro &u, qint64 chiaveMassima) {
    const bool server = c.dialect() == Dialect::PostgreSQL;
    const qint64 sopra = server ? std::max<qint64>(chiaveMassima - kFinestraStimaPostgres, 0) : 0;
    return visibiliSottoIlLimite(
        c, u, std::max<qint64>((chiaveMassima - sopra) / kQuotaVisibilitaRistretta, 1), sopra);
}

// The query; `finestra`, when given, bounds the text search to its keys;
// `perRiga`: the user's visible entries drive and each is tested for the text.
bool queryRegistro(Dialect d, const FiltroProtocolli &f, const UtenteRegistro &u,
                   const LimitiChiavi *finestra, bool perRiga, bool candidati, SqlCondition *out,
                   QString *errore, const ChiaviDateRegistro *letti = nullptr,
                   const SqlCondition *ancheQuesta = nullptr) {
    QStringList w;
    QVariantList v;
    auto aggiungi = [&](const QString &sql, const QVariantList &valori = {}) {
        w << sql;
        v << valori;
    };

    const QString numero = f.NumProtocollo.trimmed();
    if (!numero.isEmpty()) {
        bool ok = false;
        const qlonglong n = numero.toLongLong(&ok);
        if (!ok) {
            if (errore)
                *errore = QStringLiteral("not a whole number: %1").arg(numero);
            return false;
        }
        aggiungi(QStringLiteral("Protocolli.NumProtocollo = ?"), {n});
    }
    auto intervallo = [&](const QString &colonna, const QDate &da, const QDate &a) {
        const QVariantList valori = valoriIntervallo(da, a);
        if (!valori.isEmpty())
            aggiungi(QStringLiteral("%1 >= ? AND %1 < ?").arg(colonna), valori);
        return valori;
    };
    // The protocol dates also bound the keys, so that the date range drives
    // the plan whatever the other terms and the planner's statistics.
    const QVariantList date =
        intervallo(QStringLiteral("Protocolli.DataProtocollo"), f.DataProtDa, f.DataProtA);
    // PostgreSQL: the text indexes' few matches drive, the range's bounds
    // would only cost a read of its keys.
    const bool trovateDrivePostgres =
        candidati && d == Dialect::PostgreSQL && f.Testo.trimmed().size() >= kMinimoIndiceTesto;
    const LimitiChiavi chiavi = trovateDrivePostgres ? LimitiChiavi() : limitiDelleDate(date, letti);
    // A window holds only its own keys, whichever index drives.
    for (const LimitiChiavi *l : {&chiavi, finestra})
        if (l && !l->isEmpty()) {
            const SqlCondition k = entroLimiti(QStringLiteral("Protocolli.IDProtocollo"), *l);
            aggiungi(k.sql, k.values);
        }
    if (!f.TipoCorrispondenza.isEmpty())
        aggiungi(QStringLiteral("TipiCorrispondenza.Descrizione = ?"), {f.TipoCorrispondenza});
    if (!f.TipoDocumento.isEmpty())
        aggiungi(QStringLiteral("TipiDocumento.Descrizione = ?"), {f.TipoDocumento});
    intervallo(QStringLiteral("Protocolli.DataDocumento"), f.DataDocDa, f.DataDocA);
    const QString testo = f.Testo.trimmed();
    // SQLite: a window's few matches are read first, then each entry by its
    // key, instead of the window's keys walked for them.
    const bool trovateGuidano =
        candidati && d == Dialect::SQLite && !perRiga && testo.size() >= kMinimoIndiceTesto;
    if (!testo.isEmpty() && !trovateGuidano) {
        const SqlCondition t = condizioneTesto(d, testo, finestra ? *finestra : chiavi, perRiga, candidati);
        aggiungi(t.sql, t.values);
    }
    if (f.EntrataUscita == 1 || f.EntrataUscita == 2)
        aggiungi(QStringLiteral("Protocolli.EntrataUscita = ?"), {f.EntrataUscita});
    if (u.soloPropri && u.visibilita.isEmpty())
        aggiungi(QStringLiteral("Protocolli.IDUtente = ?"), {u.idUtente});
    if (!f.Settore.isEmpty())
        aggiungi(QStringLiteral("Settori.Settore = ?"), {f.Settore});
    if (!f.Pratica.isEmpty()) {
        aggiungi(QStringLiteral("Pratiche.Titolo = ?"), {f.Pratica});
        if (!f.PraticheVisibili.isEmpty())
            aggiungi(QLatin1Char('(') + f.PraticheVisibili.sql + QLatin1Char(')'), f.PraticheVisibili.values);
    }
    if (f.IDSottoClasse)
        aggiungi(QStringLiteral("Protocolli.IDSottoClasse = ?"), {*f.IDSottoClasse});
    if (f.IDClasse)
        aggiungi(QStringLiteral("Protocolli.IDClasse = ?"), {*f.IDClasse});
    if (f.IDTitolo)
        aggiungi(QStringLiteral("Protocolli.IDTitolo = ?"), {*f.IDTitolo});
    if (!u.visibilita.isEmpty())
        aggiungi(QLatin1Char('(') + visibilita(u, perRiga) + QLatin1Char(')'), u.visibilita.values);
    if (f.IDProtocollo)
        aggiungi(QStringLiteral("Protocolli.IDProtocollo = ?"), {*f.IDProtocollo});
    if (ancheQuesta)
        aggiungi(ancheQuesta->sql, ancheQuesta->values);
    if (f.IDUtente)
        aggiungi(QStringLiteral("Protocolli.IDUtente = ?"), {*f.IDUtente});
    // The contact narrows like every other filter.
    const QString contatto = f.IDContatto.trimmed();
    if (!contatto.isEmpty()) {
        const CondizioneSQL c = CondizioneContattoProtocolli(contatto);
        aggiungi(c.sql, c.values);
    }

    out->sql = kSelect;
    out->values.clear();
    // SQLite: the user's few visible entries are read first through their
    // indexes, instead of every key walked for them.
    const bool visibiliGuidano = perRiga && d == Dialect::SQLite && !u.visibilita.isEmpty();
    if (trovateGuidano || visibiliGuidano) {
        // CROSS JOIN: SQLite keeps these keys as the outer loop.
        const SqlCondition m = trovateGuidano ? chiaviTestoSqlite(testo, finestra ? *finestra : chiavi)
                                              : chiaviVisibiliSqlite(u, finestra ? *finestra : chiavi);
        out->sql.replace(QStringLiteral(" FROM Protocolli "),
                         QStringLiteral(" FROM (%1) AS vlt_guida CROSS JOIN Protocolli ON "
                                        "Protocolli.IDProtocollo = vlt_guida.vlt_id ")
                             .arg(m.sql));
        out->values = m.values;
    }
    if (!w.isEmpty())
        out->sql += QStringLiteral(" WHERE (") + w.join(QStringLiteral(") AND (")) + QLatin1Char(')');
    out->values += v;
    return true;
}

} // namespace

bool QueryRegistro(Dialect d, const FiltroProtocolli &f, const UtenteRegistro &u, SqlCondition *out,
                   QString *errore) {
    return queryRegistro(d, f, u, nullptr, false, false, out, errore);
}

bool QueryRegistro(Dialect d, const FiltroProtocolli &f, const UtenteRegistro &u, const ChiaviDateRegistro &k,
                   SqlCondition *out, QString *errore) {
    return queryRegistro(d, f, u, nullptr, false, false, out, errore, &k);
}

bool QueryRegistroDellaChiave(Dialect d, const FiltroProtocolli &f, const UtenteRegistro &u,
                              const ChiaviDateRegistro &k, qint64 chiave, SqlCondition *out) {
    const LimitiChiavi una{QStringLiteral("?"), QStringLiteral("?"), {chiave}, {chiave}};
    return queryRegistro(d, f, u, &una, false, false, out, nullptr, &k);
}

ChiaviDateRegistro LeggiChiaviDate(vlt::db::Connection &c, const FiltroProtocolli &f) {
    const QVariantList date = valoriIntervallo(f.DataProtDa, f.DataProtA);
    if (date.isEmpty())
        return {};
    constexpr qint32 kSenzaFine = std::numeric_limits<qint32>::max();
    // A range from before the register's first date to past its last one
    // (every year, an open end) takes its bounds from the table's own ends;
    // any other from its first and last entries by date: index seeks, where
    // a read of the range's keys read every entry it holds.
    const QString perData =
        QStringLiteral("(SELECT IDProtocollo FROM Protocolli WHERE DataProtocollo >= ? AND "
                       "DataProtocollo < ? ORDER BY DataProtocollo%1, IDProtocollo%1 LIMIT 1)");
    vlt::db::Recordset estremi = c.query(
        QStringLiteral("SELECT CASE WHEN (SELECT MIN(DataProtocollo) FROM Protocolli) >= ? THEN 1 "
                       "ELSE 0 END, CASE WHEN (SELECT MAX(DataProtocollo) FROM Protocolli) < ? THEN 1 "
                       "ELSE 0 END, (SELECT MIN(IDProtocollo) FROM Protocolli), "
                       "(SELECT MAX(IDProtocollo) FROM Protocolli), ") +
            perData.arg(QString()) + QStringLiteral(", ") + perData.arg(QStringLiteral(" DESC")),
        date + date + date);
    if (!estremi.isOpen() || !estremi.hasCurrent())
        return {};
    const bool dalPrimo = estremi.value(0).toInt() == 1, finoAllUltimo = estremi.value(1).toInt() == 1;
    // Later entries stay within an upper bound taken from the end.
    if (dalPrimo && finoAllUltimo)
        return {date, estremi.value(2), kSenzaFine};
    const QVariant primo = estremi.value(4), ultimo = estremi.value(5);
    if (primo.isNull())
        return {date, primo, ultimo}; // the range holds no entry
    // Both bounds stay: with only the lower one the planner reads the whole
    // range on the date index and sorts it. One reaching past the last date,
    // or holding the newest key, keeps the largest key.
    const bool aperto = finoAllUltimo || ultimo.toLongLong() == estremi.value(3).toLongLong();
    // An entry of the range under the first one's key (or over the last
    // one's) was registered out of date order: the keys are then read from
    // the range. Looked for on the date index alone, no row is read.
    // SQLite looks for them day by day on the day index: a seek for the
    // next day, one at its smallest (or largest) keys, so that a year costs
    // its days, not its entries. The server, whose walk of the days cost
    // more than a read of the range, takes the months of the register's
    // dates within the range, a seek each on the month index (only a
    // month the range starts or ends within reads its entries outside it).
    const bool perGiorno = c.dialect() == Dialect::SQLite;
    const QString fuori =
        perGiorno
            ? QStringLiteral("(SELECT vlt_giorni.g FROM vlt_giorni WHERE vlt_giorni.g <= substr(?, 1, 10) "
                             "AND EXISTS (SELECT 1 FROM Protocolli INDEXED BY IX_Protocolli_Giorno "
                             "WHERE substr(DataProtocollo, 1, 10) = vlt_giorni.g AND IDProtocollo %1 ? "
                             "AND DataProtocollo >= ? AND DataProtocollo < ?) LIMIT 1)")
            : QStringLiteral(
                  "(SELECT 1 FROM generate_series(date_trunc('month', GREATEST(CAST(? AS TIMESTAMP), "
                  "(SELECT MIN(DataProtocollo) FROM Protocolli))), LEAST(CAST(? AS TIMESTAMP), "
                  "(SELECT MAX(DataProtocollo) FROM Protocolli)), INTERVAL '1 month') AS vlt_mesi(m) "
                  "WHERE (SELECT 1 FROM Protocolli WHERE date_trunc('month', DataProtocollo) = vlt_mesi.m "
                  "AND IDProtocollo %1 ? AND DataProtocollo >= ? AND DataProtocollo < ? LIMIT 1) IS NOT NULL "
                  "LIMIT 1)");
    auto valoriFuori = [&](const QVariant &chiave) {
        return perGiorno ? QVariantList{date.at(1), chiave} + date : date + QVariantList{chiave} + date;
    };
    QString sql = QStringLiteral("SELECT ") + fuori.arg(QLatin1Char('<'));
    QVariantList valori = valoriFuori(primo);
    if (!aperto) {
        sql += QStringLiteral(", ") + fuori.arg(QLatin1Char('>'));
        valori += valoriFuori(ultimo);
    }
    if (perGiorno) {
        // Every day of the range that holds an entry (an entry's day lies
        // within the range's first and last days, whatever its time).
        const QString giorno = QStringLiteral(
            "(SELECT substr(DataProtocollo, 1, 10) FROM Protocolli INDEXED BY IX_Protocolli_Giorno WHERE "
            "substr(DataProtocollo, 1, 10) %1 ORDER BY substr(DataProtocollo, 1, 10) LIMIT 1)");
        sql = QStringLiteral("WITH RECURSIVE vlt_giorni(g) AS (SELECT ") +
              giorno.arg(QStringLiteral(">= substr(?, 1, 10)")) + QStringLiteral(" UNION ALL SELECT ") +
              giorno.arg(QStringLiteral("> vlt_giorni.g")) +
              QStringLiteral(" FROM vlt_giorni WHERE vlt_giorni.g <= substr(?, 1, 10)) ") + sql;
        valori = date + valori;
    }
    vlt::db::Recordset r = c.query(sql, valori);
    if (!r.isOpen() || !r.hasCurrent())
        return {};
    if (r.value(0).isNull() && (aperto || r.value(1).isNull()))
        return {date, primo, aperto ? QVariant(kSenzaFine) : ultimo};
    // "+ 0" keeps the read on the date index, never walking the key index
    // from an end until the first key of the range (all the later years).
    r = c.query(QStringLiteral("SELECT MIN(IDProtocollo + 0), MAX(IDProtocollo + 0) FROM Protocolli "
                               "WHERE DataProtocollo >= ? AND DataProtocollo < ?"),
                date);
    if (!r.isOpen() || !r.hasCurrent())
        return {};
    const bool piena = aperto || r.value(1).toLongLong() == estremi.value(3).toLongLong();
    return {date, r.value(0), piena ? QVariant(kSenzaFine) : r.value(1)};
}

namespace {

// The sectors of the user's visibility read now and bound as values, on
// either backend; false when they could not be read.
bool settoriComeValori(vlt::db::Connection &c, UtenteRegistro *u) {
    const bool server = c.dialect() == Dialect::PostgreSQL;
    const QLatin1String sottoquery("IDSettore IN (SELECT Settori.IDSettore ");
    SqlCondition v = u->visibilita;
    for (qsizetype i = v.sql.indexOf(sottoquery); i >= 0; i = v.sql.indexOf(sottoquery, i + 1)) {
        const qsizetype apre = i + 13, chiude = chiusa(v.sql, apre);
        if (chiude < 0)
            return false;
        const QString sql = v.sql.mid(apre + 1, chiude - apre - 1);
        const qsizetype primo = v.sql.left(apre).count(QLatin1Char('?')), n = sql.count(QLatin1Char('?'));
        const vlt::db::Recordset r =
            c.query((server ? QStringLiteral("SELECT DISTINCT vlt_k.k FROM (%1) AS vlt_k(k) ORDER BY 1")
                            : QStringLiteral("WITH vlt_k(k) AS (%1) SELECT DISTINCT k FROM vlt_k ORDER BY 1"))
                        .arg(sql),
                    v.values.mid(primo, n));
        if (!r.isOpen())
            return false;
        QStringList segni;
        QVariantList settori;
        for (int j = 0; j < r.RecordCount(); ++j) {
            segni << QStringLiteral("?");
            settori << r.row(j).value(0);
        }
        // No sector: a list that holds no key (sector keys are never Null).
        v.sql.replace(apre + 1, chiude - apre - 1,
                      segni.isEmpty() ? QStringLiteral("NULL") : segni.join(QStringLiteral(", ")));
        v.values = v.values.mid(0, primo) + settori + v.values.mid(primo + n);
        // On the index again: told how many entries these sectors hold, the
        // planner weighs them against the date range (the sector's index
        // holds its keys in order, so it reads a range of them too).
        if (server && i > 0 && v.sql.at(i - 1) == QLatin1Char('.') &&
            v.sql.mid(i - 12, 12) == QLatin1String("+Protocolli."))
            v.sql.remove(i - 12, 1);
    }
    u->visibilita = v;
    return true;
}

} // namespace

bool LeggiSettoriVisibili(vlt::db::Connection &c, UtenteRegistro *u) {
    return c.dialect() != Dialect::PostgreSQL || u->visibilita.isEmpty() || settoriComeValori(c, u);
}

CondizioneSQL SettoriComeValori(vlt::db::Connection &c, const CondizioneSQL &visibilita) {
    UtenteRegistro u{visibilita};
    return LeggiSettoriVisibili(c, &u) ? u.visibilita : visibilita;
}

bool VisibilitaRistretta(vlt::db::Connection &c, const UtenteRegistro &u, qint64 chiaveMassima) {
    // From its terms, each counted on its own index: a sector's and a
    // user's entries together were counted entry by entry, up to a
    // hundredth of the register.
    return c.dialect() == Dialect::SQLite && visibilitaRistrettaStimata(c, u, chiaveMassima);
}

namespace {

// A text held by this many of the newest entries' own fields or more, in a
// register larger than the sample, is frequent: the key walk fills a page
// within a few thousand keys.
constexpr int kCampioneRecenti = 1000;
constexpr int kFrequenteNelCampione = 5;

// The text's matches in the text indexes, each index read up to `limite`
// (PostgreSQL); `limite` without counting for a frequent text (counting reads
// index lists that grow with the register, the walk of the newest keys does
// not); -1 when a read failed. *nelCampione: how many of the newest entries
// hold it, *visibiliNelCampione: how many of those the user `u` sees (his
// own, for a user who sees his own entries).
qint64 trovateTestoPostgres(vlt::db::Connection &c, const QString &testo, int limite,
                            qint64 *nelCampione = nullptr, const UtenteRegistro *u = nullptr,
                            qint64 *visibiliNelCampione = nullptr) {
    const QString like = ModelloLikeContiene(testo);
    const bool vede = u && !u->visibilita.isEmpty();
    const SqlCondition suoi = !vede ? SqlCondition{QStringLiteral("1 = 1"), {}}
                              : u->soloPropri
                                  ? SqlCondition{QStringLiteral("Protocolli.IDUtente = ?"), {u->idUtente}}
                                  : u->visibilita;
    const vlt::db::Recordset recenti = c.query(
        QStringLiteral("SELECT COUNT(*), COUNT(CASE WHEN s.t LIKE ? ESCAPE '\\' THEN 1 END), "
                       "COUNT(CASE WHEN s.t LIKE ? ESCAPE '\\' AND s.v = 1 THEN 1 END) FROM "
                       "(SELECT %1 AS t, %2 AS v FROM Protocolli ORDER BY Protocolli.IDProtocollo DESC "
                       "LIMIT ?) AS s")
            .arg(testoUnito(Dialect::PostgreSQL, kColonneTesto, QStringLiteral("Protocolli.")),
                 QStringLiteral("CASE WHEN (%1) THEN 1 ELSE 0 END").arg(suoi.sql)),
        QVariantList{like, like} + suoi.values + QVariantList{kCampioneRecenti});
    if (!recenti.isOpen() || !recenti.hasCurrent())
        return -1;
    if (nelCampione)
        *nelCampione = recenti.value(1).toLongLong();
    if (visibiliNelCampione)
        *visibiliNelCampione = recenti.value(2).toLongLong();
    if (recenti.value(0).toLongLong() >= kCampioneRecenti &&
        recenti.value(1).toLongLong() >= kFrequenteNelCampione)
        return limite;
    bool ok = false;
    const SqlCondition k = chiaviTestoPostgres(testo, limite);
    const qint64 trovate =
        c.scalar(QStringLiteral("SELECT COUNT(*) FROM (%1) AS t").arg(k.sql), k.values, &ok).toLongLong();
    return ok ? trovate : -1;
}

// A text held by this many of the newest entries' own fields or more is
// searched by the walk of the keys even for a user who sees his own entries:
// its matches would make a large bitmap; so is one held by as many of his
// own among them as a frequent text (kFrequenteNelCampione): a page fills
// soon.
constexpr int kMoltoFrequenteNelCampione = 50;

// The keys' own subquery of a term that lists them ("Protocolli.IDProtocollo
// IN (SELECT ...)", the entries notified to the user), else empty.
QString sottoqueryChiavi(const QString &termine) {
    QString sql = termine.trimmed();
    if (sql.startsWith(QLatin1Char('+')))
        sql.remove(0, 1);
    const QLatin1String in("Protocolli.IDProtocollo IN (SELECT ");
    if (!sql.startsWith(in) || chiusa(sql, in.size() - 8) != sql.size() - 1)
        return {};
    return sql.mid(in.size() - 7, sql.size() - in.size() + 6);
}

// The keys of the entries the user sees that hold the text (PostgreSQL):
// each alternative of his visibility with each place the text may be, on
// their indexes, so that the text's trigram index and the index of his own
// keys meet in one bitmap and only the entries holding both are read,
// wherever they lie in the register; within the keys `k` when given (an
// alternative's own index read within them, the notified keys' matches not).
SqlCondition chiaviVisibiliConTestoPostgres(const UtenteRegistro &u, const QString &testo,
                                            const LimitiChiavi &k = {}) {
    const SqlCondition entro = entroLimiti(QStringLiteral("Protocolli.IDProtocollo"), k);
    const QString like = ModelloLikeContiene(testo);
    const QString proprio = testoUnito(Dialect::PostgreSQL, kColonneTesto, QStringLiteral("Protocolli.")) +
                            QStringLiteral(" LIKE ? ESCAPE '\\'");
    const QString destinatari =
        QStringLiteral(
            "Protocolli.IDProtocollo IN (SELECT r.IDProtocollo FROM DettaglioProtocolliClienti AS r "
            "WHERE %1 LIKE ? ESCAPE '\\')")
            .arg(testoUnito(Dialect::PostgreSQL, kColonneTestoDestinatari, QStringLiteral("r.")));
    const std::pair<QString, QVariant> dove[] = {
        {proprio, like},
        {QStringLiteral("Protocolli.NumProtocolloSecondario = ?"), testo},
        {destinatari, like}};
    SqlCondition r;
    QStringList parti;
    for (const SqlCondition &a : operandi(u.visibilita, QLatin1String(" OR "))) {
        const QString visibile = suIndiciPostgres(a.sql);
        if (const QString chiavi = sottoqueryChiavi(a.sql); !chiavi.isEmpty()) {
            // Keys listed apart (notified entries): met with the recipients'
            // and the secondary numbers' matches on their indexes, so that
            // only their own fields are read from the register, never each
            // one's recipients (an index seek apiece, read from disk when cold).
            const QString tra =
                QStringLiteral("SELECT vlt_k.k FROM (%1) AS vlt_k(k) WHERE vlt_k.k IN (%2)").arg(chiavi);
            parti << QStringLiteral("SELECT Protocolli.IDProtocollo FROM Protocolli WHERE (%1) AND %2")
                         .arg(visibile, proprio)
                  << tra.arg(QStringLiteral("SELECT s.IDProtocollo FROM Protocolli AS s WHERE "
                                            "s.NumProtocolloSecondario = ?"))
                  << tra.arg(
                         QStringLiteral("SELECT r.IDProtocollo FROM DettaglioProtocolliClienti AS r WHERE "
                                        "%1 LIKE ? ESCAPE '\\'")
                             .arg(testoUnito(Dialect::PostgreSQL, kColonneTestoDestinatari,
                                             QStringLiteral("r."))));
            r.values << a.values << like << a.values << testo << a.values << like;
            continue;
        }
        for (const auto &[sql, valore] : dove) {
            parti << QStringLiteral("SELECT Protocolli.IDProtocollo FROM Protocolli WHERE (%1) AND %2")
                             .arg(visibile, sql) +
                         (entro.sql.isEmpty() ? QString() : QStringLiteral(" AND ") + entro.sql);
            r.values << a.values << valore << entro.values;
        }
    }
    r.sql = parti.join(QStringLiteral(" UNION ALL "));
    return r;
}

// The newest of the user's matches a first part holds (PostgreSQL): a
// page of the list and some more, so that the notified keys it also tests
// are those of a page's span of keys alone.
constexpr int kSueTrovatePrimaParte = 110;

// A text common in the register but not among the entries the user sees
// (PostgreSQL, over every year): the walk of the keys from the newest would
// read most of the register for a page of a sector that holds few of its
// matches. His matches by the terms of his visibility (his sectors, his own
// entries) are read once, through the text index met with those terms'
// indexes, and kept when fewer than `limite`; the keys notified to him are
// listed from their own table. Two parts, each testing only those keys, by
// key, against the whole query (so the rows are the plain query's): the
// newest kSueTrovatePrimaParte of his matches with the notified keys among
// them, then the rest. False when he has `limite` matches or more (below 0:
// no bound), or a read failed: the walk fills his page soon enough. Within
// a date range, only the range's keys (`letti`, as the refresh read them).
bool partiSueTrovatePostgres(vlt::db::Connection &c, const FiltroProtocolli &f, const UtenteRegistro &u,
                             int limite, QList<vlt::db::PagedQueryModel::KeyPart> *parti,
                             const ChiaviDateRegistro *letti = nullptr) {
    const QVariantList date = valoriIntervallo(f.DataProtDa, f.DataProtA);
    LimitiChiavi entro;
    qint64 basso = 0, alto = std::numeric_limits<qint64>::max();
    if (!date.isEmpty()) {
        // Keys outside the range are no rows of its.
        if (!letti || letti->date != date || letti->basso.isNull() || letti->alto.isNull())
            return false;
        basso = letti->basso.toLongLong();
        alto = letti->alto.toLongLong();
        entro = {QStringLiteral("?"), QStringLiteral("?"), {basso}, {alto}};
    }
    const QString testo = f.Testo.trimmed();
    QStringList termini, notificate;
    QVariantList valoriTermini, valoriNotificate;
    for (const SqlCondition &a : operandi(u.visibilita, QLatin1String(" OR "))) {
        if (const QString chiavi = sottoqueryChiavi(a.sql); !chiavi.isEmpty()) {
            notificate << chiavi;
            valoriNotificate << a.values;
        } else {
            termini << QLatin1Char('(') + a.sql + QLatin1Char(')');
            valoriTermini << a.values;
        }
    }
    auto leggi = [&c](const QString &sql, const QVariantList &valori, QList<qint64> *chiavi) {
        const vlt::db::Recordset r = c.query(sql, valori);
        if (!r.isOpen())
            return false;
        for (int i = 0; i < r.RecordCount(); ++i)
            *chiavi << r.row(i).value(0).toLongLong();
        return true;
    };
    QList<qint64> sue, avvisate;
    if (!termini.isEmpty()) {
        UtenteRegistro t = u;
        t.visibilita = {termini.join(QStringLiteral(" OR ")), valoriTermini};
        const SqlCondition k = chiaviVisibiliConTestoPostgres(t, testo, entro);
        const QString tetto = limite >= 0 ? QStringLiteral(" LIMIT ?") : QString();
        if (!leggi(QStringLiteral("SELECT DISTINCT vlt_k.k FROM (%1) AS vlt_k(k) ORDER BY 1 DESC%2")
                       .arg(k.sql, tetto),
                   k.values + (limite >= 0 ? QVariantList{limite} : QVariantList()), &sue) ||
            (limite >= 0 && sue.size() >= limite))
            return false;
    }
    if (!notificate.isEmpty() && !leggi(QStringLiteral("SELECT DISTINCT vlt_k.k FROM (%1) AS vlt_k(k)")
                                            .arg(notificate.join(QStringLiteral(" UNION ALL "))),
                                        valoriNotificate, &avvisate))
        return false;
    // The lowest key of the first part (0: one part over every key).
    const qint64 soglia = sue.size() > kSueTrovatePrimaParte ? sue.at(kSueTrovatePrimaParte - 1) : 0;
    auto parte = [&](qint64 sotto, const QVariant &sopra) {
        QStringList chiavi;
        for (const QList<qint64> *l : {&sue, &avvisate})
            for (qint64 k : *l)
                if (k >= std::max(sotto, basso) && k <= alto && (sopra.isNull() || k < sopra.toLongLong()))
                    chiavi << QString::number(k);
        // The keys as one array value: a list of them bound one by one would
        // make a statement as long as the list.
        const SqlCondition tra{
            chiavi.isEmpty() ? QStringLiteral("1 = 0")
                             : QStringLiteral("Protocolli.IDProtocollo = ANY (CAST(? AS INTEGER[]))"),
            chiavi.isEmpty()
                ? QVariantList()
                : QVariantList{QLatin1Char('{') + chiavi.join(QLatin1Char(',')) + QLatin1Char('}')}};
        SqlCondition q;
        if (!queryRegistro(Dialect::PostgreSQL, f, u, nullptr, false, false, &q, nullptr, letti, &tra))
            return false;
        parti->prepend({q.sql, q.values, {soglia > 0 && sotto > 0 ? QVariant(sotto) : QVariant(), sopra}});
        return true;
    };
    parti->clear();
    if (!parte(soglia, QVariant()))
        return false;
    if (soglia > 0 && !parte(0, soglia))
        return false;
    return true;
}

// A user who sees few entries, on the server: his visible keys (within a
// date range's, when the filter has one) read first and sorted, then each
// entry tested on its own, newest first (one row per key, so that the walk
// cannot turn back into the key index's). The keys go as an array, so that
// the planner counts on few (it would guess most of the register, and
// compile the statement for that). Empty when the query could not be made.
QList<vlt::db::PagedQueryModel::KeyPart> perOgniRigaPostgres(const FiltroProtocolli &f,
                                                             const UtenteRegistro &u,
                                                             const ChiaviDateRegistro *letti = nullptr) {
    SqlCondition q;
    if (!queryRegistro(Dialect::PostgreSQL, f, u, nullptr, true, false, &q, nullptr, letti))
        return {};
    const SqlCondition v =
        chiaviVisibiliPostgres(u, limitiDelleDate(valoriIntervallo(f.DataProtDa, f.DataProtA), letti));
    // The key from the sorted visible keys, so that a page read newest
    // first stops once it is full.
    QStringList campi{QStringLiteral("vlt_visibili.IDProtocollo")};
    for (const QString &campo : CampiRegistro().mid(1))
        campi << QStringLiteral("vlt_riga.") + campo;
    return {{QStringLiteral("SELECT %1 FROM (SELECT DISTINCT vlt_chiave AS IDProtocollo FROM "
                            "unnest(ARRAY(%2)) AS vlt_chiave ORDER BY 1 DESC) AS vlt_visibili "
                            "CROSS JOIN LATERAL (%3 AND (Protocolli.IDProtocollo = "
                            "vlt_visibili.IDProtocollo) LIMIT 1) AS vlt_riga")
                 .arg(campi.join(QStringLiteral(", ")), v.sql, q.sql),
             v.values + q.values,
             {}}};
}

// The newest keys of a date range a text search reads first on the server.
constexpr qint64 kFinestraIntervalloPostgres = 5000;

// A text search within a protocol-date range on PostgreSQL: the key walk
// reads the whole range for a rare text. Few matches are read through the
// text indexes and sorted instead (one part, bounded by the matches). With
// more, the range's keys (`letti`, as the refresh read them) in windows from
// the newest, 5,000 then four times as many each time: the statement hashes
// the recipients of its keys that hold the text, a window's instead of the
// whole range's, which grow with the range. None without those keys.
QList<vlt::db::PagedQueryModel::KeyPart>
partiIntervalloPostgres(vlt::db::Connection &c, const FiltroProtocolli &f, const UtenteRegistro &u,
                        int limite, qint64 chiaveMassima, const ChiaviDateRegistro *letti) {
    const QString testo = f.Testo.trimmed();
    if (f.IDProtocollo)
        return {};
    if (testo.size() >= kMinimoIndiceTesto) {
        qint64 nelCampione = 0, visibiliNelCampione = 0;
        const qint64 trovate = trovateTestoPostgres(c, testo, limite, &nelCampione, &u, &visibiliNelCampione);
        if (trovate < 0)
            return {};
        SqlCondition q;
        if (trovate < limite) {
            if (!queryRegistro(Dialect::PostgreSQL, f, u, nullptr, false, true, &q, nullptr))
                return {};
            return {{q.sql, q.values, {}}};
        }
        // Common, but not among the newest entries the user sees: his
        // matches within the range, where the windows read every entry of
        // the range's newest keys for his few.
        QList<vlt::db::PagedQueryModel::KeyPart> sue;
        if (!u.visibilita.isEmpty() && nelCampione < kMoltoFrequenteNelCampione &&
            visibiliNelCampione < kFrequenteNelCampione &&
            partiSueTrovatePostgres(c, f, u, limite, &sue, letti))
            return sue;
    }
    // A user who sees few of the newest entries, within a range too wide to
    // count his own (one open at an end): his keys of the range tested each,
    // as over every year, where the windows read every entry of the range
    // for his page.
    if (visibilitaRistrettaStimata(c, u, chiaveMassima))
        return perOgniRigaPostgres(f, u, letti);
    if (!letti || letti->date != valoriIntervallo(f.DataProtDa, f.DataProtA) || letti->basso.isNull() ||
        letti->alto.isNull())
        return {};
    const qint64 basso = letti->basso.toLongLong();
    const qint64 alto = std::min(letti->alto.toLongLong(), chiaveMassima);
    // Descending lower bounds of the windows above the range's lowest key.
    QList<qint64> limiti;
    for (qint64 ampiezza = kFinestraIntervalloPostgres; alto - ampiezza + 1 > basso; ampiezza *= 4)
        limiti << alto - ampiezza + 1;
    if (limiti.isEmpty())
        return {};
    QList<vlt::db::PagedQueryModel::KeyPart> parti;
    for (int i = 0; i <= limiti.size(); ++i) {
        // The lowest window from the range's lowest key, the newest to the
        // range's own upper bound: every key the range holds is in one.
        const qint64 sotto = i < limiti.size() ? limiti.at(i) : basso;
        const QVariant sopra = i == 0 ? letti->alto : QVariant(limiti.at(i - 1) - 1);
        const LimitiChiavi finestra{QStringLiteral("?"), QStringLiteral("?"), {sotto}, {sopra}};
        SqlCondition q;
        if (!queryRegistro(Dialect::PostgreSQL, f, u, &finestra, false, false, &q, nullptr, letti))
            return {};
        parti.prepend({q.sql,
                       q.values,
                       {i < limiti.size() ? QVariant(sotto) : QVariant(),
                        i == 0 ? QVariant() : QVariant(limiti.at(i - 1))}});
    }
    return parti;
}

// A common word on SQLite, judged on the newest keys of a window: so many
// of them hold it that a page fills within few entries, each tested on its
// own, where its text index would hand back every match of the window first.
constexpr qint64 kCampioneComune = 10000;
constexpr qint64 kQuotaComune = 20; // one key in this many

bool testoComuneSqlite(vlt::db::Connection &c, const QString &testo, qint64 sotto, qint64 sopra) {
    const qint64 soglia = kCampioneComune / kQuotaComune;
    bool ok = false;
    const qint64 trovate =
        c.scalar(QStringLiteral("SELECT COUNT(*) FROM (SELECT 1 FROM ProtocolliTesto WHERE ProtocolliTesto "
                                "MATCH ? AND rowid >= ? AND rowid <= ? LIMIT ?) AS t"),
                 {FraseTrigrammi(testo), std::max(sotto, sopra - kCampioneComune + 1), sopra, soglia}, &ok)
            .toLongLong();
    return ok && trovate >= soglia;
}

// Whether the text indexes hold fewer than `limite` matches within `k`
// (SQLite): each index read on its own, as a UNION would find every match
// before its limit. When they do, `trovate` gets the keys of those matches
// (a key may come twice), so that the page reads them without going through
// the text indexes again.
bool pocheTrovateSqlite(vlt::db::Connection &c, const QString &testo, const LimitiChiavi &k, int limite,
                        QList<qint64> *trovate = nullptr) {
    QStringList rami;
    QVariantList valori;
    for (const SqlCondition &ramo : ramiTestoSqlite(testo, k)) {
        rami << QStringLiteral("SELECT vlt_id FROM (%1 LIMIT ?) AS t").arg(ramo.sql);
        valori << ramo.values << limite;
    }
    const vlt::db::Recordset rs =
        c.query(rami.join(QStringLiteral(" UNION ALL ")) + QStringLiteral(" LIMIT ?"), valori << limite);
    if (!rs.isOpen() || rs.RecordCount() >= limite)
        return false;
    if (trovate) {
        trovate->clear();
        for (int i = 0; i < rs.RecordCount(); ++i)
            *trovate << rs.row(i).value(0).toLongLong();
    }
    return true;
}

// The entries of the keys `trovate` (SQLite), bound as one value: the page
// and its count seek each key, never the text indexes again.
SqlCondition traLeChiaviSqlite(const QList<qint64> &trovate) {
    QStringList chiavi;
    chiavi.reserve(trovate.size());
    for (qint64 k : trovate)
        chiavi << QString::number(k);
    return {QStringLiteral("Protocolli.IDProtocollo IN (SELECT value FROM json_each(?))"),
            {QLatin1Char('[') + chiavi.join(QLatin1Char(',')) + QLatin1Char(']')}};
}

// Whether the key `chiave` (a match) is among the keys of the entries the
// user may see (SQLite), each tested on an index alone: of each alternative
// of his visibility, its term on his own keys where it has one (his entries
// of any sector), else the alternative; the keys notified to him straight
// from their own index, never sought in the register (a cold file read a
// table page for each of them). The others are sought match by match on
// their index (his own keys, his sectors'), a range of one key (an equal
// key is sought in the table instead): listed whole first, they cost as
// many as he ever registered or his sectors hold.
SqlCondition amongHisKeysSqlite(const UtenteRegistro &u,
                                const QString &chiave = QStringLiteral("vlt_guida.vlt_id")) {
    SqlCondition r;
    QStringList parti;
    for (const SqlCondition &a : operandi(u.visibilita, QLatin1String(" OR "))) {
        if (const QString chiavi = sottoqueryChiavi(a.sql); !chiavi.isEmpty()) {
            parti << QStringLiteral("%1 IN (%2)").arg(chiave, chiavi);
            r.values << a.values;
            continue;
        }
        SqlCondition termine = a;
        for (const SqlCondition &t : operandi(a, QLatin1String(" AND ")))
            if (t.sql.contains(QLatin1String("Protocolli.IDUtente = ?"))) {
                termine = t;
                break;
            }
        // The table named alone: its columns are the sought entry's, the key
        // the match's from outside.
        parti << QStringLiteral(
                     "EXISTS (SELECT 1 FROM Protocolli WHERE (%1) AND Protocolli.IDProtocollo >= %2 "
                     "AND Protocolli.IDProtocollo <= %2)")
                     .arg(visibilita({termine, 0, false}, true).trimmed(), chiave);
        r.values << termine.values;
    }
    r.sql = QLatin1Char('(') + parti.join(QStringLiteral(" OR ")) + QLatin1Char(')');
    return r;
}

// A text over every year on SQLite: its matches read from the newest keys
// through the text indexes, each joined to its entry and the other terms
// (visibility, filters) tested on it, so that a page ends once it is full
// whatever the register's size. One SELECT per place the text may be (the
// entry's fields, its further senders and recipients, its secondary
// number), joined by UNION ALL, each leaving out the keys of those before
// it: SQLite merges them in the key's order and stops at the page, where a
// UNION or an IN list would first read every match. The key is the text
// index's own rowid, so that the page's order and bounds are read on it.
bool queryTestoDaiRecenti(const FiltroProtocolli &f, const UtenteRegistro &u, SqlCondition *out,
                          const ChiaviDateRegistro *letti = nullptr) {
    const QString testo = f.Testo.trimmed();
    FiltroProtocolli senzaTesto = f;
    senzaTesto.Testo.clear();
    SqlCondition base;
    if (!queryRegistro(Dialect::SQLite, senzaTesto, u, nullptr, false, false, &base, nullptr, letti))
        return false;
    // A date range's keys bound each place's own keys too: its text index
    // is then read from the range's newest key.
    const LimitiChiavi chiavi = limitiDelleDate(valoriIntervallo(f.DataProtDa, f.DataProtA), letti);
    const QVariant frase = FraseTrigrammi(testo);
    const QString nonNel = QStringLiteral(
        "NOT EXISTS (SELECT 1 FROM %1 WHERE %1 MATCH ? AND %1.rowid = Protocolli.IDProtocollo)");
    const struct {
        QString guida;  // the table that drives, joined to Protocolli by its key
        QString chiave; // the key as it reads it
        QString dove;   // the text's term, then the earlier places left out
        QVariantList valori;
    } rami[] = {
        {QStringLiteral("ProtocolliTesto"),
         QStringLiteral("ProtocolliTesto.rowid"),
         QStringLiteral("ProtocolliTesto MATCH ?"),
         {frase}},
        {QStringLiteral("DettaglioProtocolliClientiTesto"),
         QStringLiteral("DettaglioProtocolliClientiTesto.rowid"),
         QStringLiteral("DettaglioProtocolliClientiTesto MATCH ? AND ") +
             nonNel.arg(QStringLiteral("ProtocolliTesto")),
         {frase, frase}},
        // Read on the secondary number's index, which holds its keys in order.
        {QStringLiteral("Protocolli AS vlt_s"),
         QStringLiteral("vlt_s.IDProtocollo"),
         QStringLiteral("vlt_s.NumProtocolloSecondario = ? AND %1 AND %2")
             .arg(nonNel.arg(QStringLiteral("ProtocolliTesto")),
                  nonNel.arg(QStringLiteral("DettaglioProtocolliClientiTesto"))),
         {testo, frase, frase}},
    };
    const QString campi = QStringLiteral("SELECT Protocolli.IDProtocollo, ");
    const QString da = QStringLiteral(" FROM Protocolli ");
    QStringList parti;
    out->values.clear();
    for (const auto &r : rami) {
        QString sql = base.sql;
        sql.replace(sql.indexOf(campi), campi.size(),
                    QStringLiteral("SELECT %1 AS IDProtocollo, ").arg(r.chiave));
        // CROSS JOIN: the text's matches stay the outer loop.
        sql.replace(sql.indexOf(da), da.size(),
                    QStringLiteral(" FROM %1 CROSS JOIN Protocolli ON Protocolli.IDProtocollo = %2 ")
                        .arg(r.guida, r.chiave));
        const bool conDove = sql.contains(QLatin1String(" WHERE ("));
        const SqlCondition entro = entroLimiti(r.chiave, chiavi);
        // A match the user may not see is left on the indexes, its entry
        // never read: else a word common outside his sectors read an entry
        // for each of its matches there, more of them as the register grows.
        const SqlCondition suoi = u.visibilita.isEmpty() ? SqlCondition() : amongHisKeysSqlite(u, r.chiave);
        parti << sql + (conDove ? QStringLiteral(" AND (") : QStringLiteral(" WHERE (")) + r.dove +
                     (suoi.sql.isEmpty() ? QString() : QStringLiteral(" AND ") + suoi.sql) +
                     (entro.sql.isEmpty() ? QString() : QStringLiteral(" AND ") + entro.sql) +
                     QLatin1Char(')');
        out->values << base.values << r.valori << suoi.values << entro.values;
    }
    out->sql = parti.join(QStringLiteral(" UNION ALL "));
    return true;
}

// A text search over every year.
bool suOgniAnno(const FiltroProtocolli &f) {
    return !f.Testo.trimmed().isEmpty() && !f.DataProtDa.isValid() && !f.DataProtA.isValid() &&
           !f.IDProtocollo;
}

} // namespace

QList<vlt::db::PagedQueryModel::KeyPart> PartiRicercaRegistro(vlt::db::Connection &c,
                                                              const FiltroProtocolli &f,
                                                              const UtenteRegistro &u, qint64 chiaveMassima,
                                                              bool perRiga, int limiteCandidati,
                                                              const ChiaviDateRegistro *letti) {
    const Dialect d = c.dialect();
    QList<vlt::db::PagedQueryModel::KeyPart> parti;
    const QString testo = f.Testo.trimmed();
    const bool intervallo = f.DataProtDa.isValid() || f.DataProtA.isValid();
    if (d == Dialect::PostgreSQL && !testo.isEmpty() && intervallo)
        return partiIntervalloPostgres(c, f, u, limiteCandidati, chiaveMassima, letti);
    if (d == Dialect::SQLite && perRiga && intervallo && !f.IDProtocollo && !testo.isEmpty() &&
        !u.visibilita.isEmpty()) {
        // A user who sees few of the newest entries, within a range too wide
        // to count his own: his keys of the range drive, each tested for the
        // text, as over every year, where the text's matches were read from
        // the range's newest for his few. His sectors as values: with a
        // subquery SQLite reads the range's keys for them.
        UtenteRegistro v = u;
        SqlCondition q;
        if (!settoriComeValori(c, &v) || !queryRegistro(d, f, v, nullptr, true, false, &q, nullptr, letti))
            return {};
        return {{q.sql, q.values, {}}};
    }
    if (d == Dialect::SQLite && !perRiga && intervallo && !f.IDProtocollo &&
        testo.size() >= kMinimoIndiceTesto) {
        // Within a date range too, the matches from the range's newest key,
        // a page at a time, where a plan of the range's keys would collect
        // every match of the range (a year's) and sort them.
        SqlCondition q;
        if (!queryTestoDaiRecenti(f, u, &q, letti))
            return {};
        return {{q.sql, q.values, {}}};
    }
    if (!suOgniAnno(f))
        return parti;
    if (d == Dialect::PostgreSQL) {
        // A user who sees few entries (counted here, or `perRiga`): the
        // planner would walk every key for a page of his.
        auto perOgniRiga = [&]() { return perOgniRigaPostgres(f, u); };
        if (perRiga && !u.visibilita.isEmpty())
            return perOgniRiga();
        if (testo.size() < kMinimoIndiceTesto)
            return visibilitaRistrettaStimata(c, u, chiaveMassima) ? perOgniRiga() : parti;
        // The planner walks the key index from the newest and tests the text
        // on each entry: quick while matches are many, every key read for
        // a rare text. Few matches are found through the text indexes and
        // sorted instead (a trigram index cannot be read within a key range).
        qint64 nelCampione = 0, visibiliNelCampione = 0;
        const qint64 trovate =
            trovateTestoPostgres(c, testo, limiteCandidati, &nelCampione, &u, &visibiliNelCampione);
        if (trovate < 0)
            return parti;
        if (trovate >= limiteCandidati && !u.visibilita.isEmpty() &&
            nelCampione < kMoltoFrequenteNelCampione && visibiliNelCampione < kFrequenteNelCampione) {
            // Common in the register, not among the newest entries he sees:
            // his own matches are found first (a sector of few of them, his
            // own entries one in as many as the office has users) and sorted,
            // where the walk read half the register for his page. His own
            // entries, spread over every year, however many: the walk reads
            // half the register for a page of a less common word.
            if (partiSueTrovatePostgres(c, f, u, u.soloPropri ? -1 : limiteCandidati, &parti))
                return parti;
            parti.clear();
        }
        if (trovate >= limiteCandidati)
            return visibilitaRistrettaStimata(c, u, chiaveMassima) ? perOgniRiga() : parti;
        SqlCondition q;
        if (!queryRegistro(d, f, u, nullptr, false, true, &q, nullptr))
            return parti;
        parti.append({q.sql, q.values, {}});
        return parti;
    }
    // A text with few matches over every key (counted, bounded, unless the
    // newest keys tell a common word): one part over the keys the count
    // found (an index read backwards costs more than its few matches).
    const bool comuneRecenti =
        testo.size() >= kMinimoIndiceTesto && testoComuneSqlite(c, testo, 1, chiaveMassima);
    QList<qint64> trovate;
    const bool raro = testo.size() >= kMinimoIndiceTesto && !comuneRecenti &&
                      pocheTrovateSqlite(c, testo, LimitiChiavi(), limiteCandidati, &trovate);
    if (raro) {
        // The matches the count found are the page's: one pass over the
        // text indexes, where the page read them all again (cold, from disk).
        FiltroProtocolli senzaTesto = f;
        senzaTesto.Testo.clear();
        const SqlCondition tra = traLeChiaviSqlite(trovate);
        SqlCondition q;
        if (!queryRegistro(d, senzaTesto, u, nullptr, false, false, &q, nullptr, nullptr, &tra))
            return {};
        return {{q.sql, q.values, {}}};
    }
    if (!perRiga && !raro && !comuneRecenti && u.soloPropri && !u.visibilita.isEmpty() &&
        testo.size() >= kMinimoIndiceTesto) {
        // A user who sees his own entries: they lie one in as many as the
        // office has users, all over the register, so that the newest
        // matches of a less common word hold few of his. The text's matches
        // are kept to his keys on the indexes alone (no entry read), then
        // read and sorted.
        const SqlCondition tra = amongHisKeysSqlite(u);
        SqlCondition q;
        if (!queryRegistro(d, f, u, nullptr, false, true, &q, nullptr, nullptr, &tra))
            return {};
        return {{q.sql, q.values, {}}};
    }
    // Any other text the index holds, for a user who does not see few
    // entries (else each of his entries tested): its matches read from the
    // newest, one part over every key.
    if (!perRiga && !raro && testo.size() >= kMinimoIndiceTesto) {
        SqlCondition q;
        if (!queryTestoDaiRecenti(f, u, &q))
            return {};
        return {{q.sql, q.values, {}}};
    }
    // A text too short for the index: keys in order of registration, the
    // newest 50,000 first, then four times as many each time, then the rest.
    QList<qint64> limiti; // descending lower bounds
    for (qint64 ampiezza = kFinestraRecenti; !perRiga && chiaveMassima - ampiezza > 0; ampiezza *= 4)
        limiti << chiaveMassima - ampiezza + 1;
    for (int i = 0; i <= limiti.size(); ++i) {
        const QVariant sotto = i < limiti.size() ? QVariant(limiti.at(i)) : QVariant();
        const QVariant sopra = i == 0 ? QVariant() : QVariant(limiti.at(i - 1));
        LimitiChiavi finestra;
        if (!sotto.isNull()) {
            finestra.basso = QStringLiteral("?");
            finestra.valoriBasso = {sotto};
        }
        if (!sopra.isNull()) {
            finestra.alto = QStringLiteral("?");
            finestra.valoriAlto = {sopra.toLongLong() - 1};
        }
        SqlCondition q;
        if (!queryRegistro(d, f, u, &finestra, perRiga, false, &q, nullptr))
            return {};
        parti.prepend({q.sql, q.values, {sotto, sopra}});
    }
    return parti;
}

QList<vlt::db::PagedQueryModel::KeyPart> PartiRicercaUtente(vlt::db::Connection &c, const FiltroProtocolli &f,
                                                            const UtenteRegistro &u, qint64 chiaveMassima,
                                                            const ChiaviDateRegistro *letti) {
    // Without a text, a user who sees few of the range's entries: his keys
    // are read first on their indexes, where the walk of the range's keys
    // read every entry of the range for a page of his. His sectors as
    // values: to a subquery SQLite gives many and reads every sector's keys
    // of the range instead.
    // On the server a text within a date range too: the windows of the
    // range's keys read every entry of each for his few (each window a
    // statement, cold a read of the range from disk); his keys tested for
    // the text each on its own instead.
    const bool testo = !f.Testo.trimmed().isEmpty();
    const bool server = c.dialect() == Dialect::PostgreSQL;
    const bool intervallo = f.DataProtDa.isValid() || f.DataProtA.isValid();
    if ((!testo || (server && intervallo)) && !f.IDProtocollo && !u.visibilita.isEmpty()) {
        const LimitiChiavi k = limitiDelleDate(valoriIntervallo(f.DataProtDa, f.DataProtA), letti);
        UtenteRegistro v = u;
        if (settoriComeValori(c, &v) && visibiliSottoIlLimite(c, v, kPocheVisibili, 0, k)) {
            SqlCondition q;
            if (c.dialect() == Dialect::SQLite) {
                if (!queryRegistro(Dialect::SQLite, f, v, nullptr, true, false, &q, nullptr, letti))
                    return {};
            } else {
                // The keys as an array, so that the planner counts on few.
                const SqlCondition suoi = chiaviVisibiliPostgres(v, k);
                const SqlCondition tra{
                    QStringLiteral("Protocolli.IDProtocollo = ANY (ARRAY(%1))").arg(suoi.sql), suoi.values};
                if (!queryRegistro(Dialect::PostgreSQL, f, v, nullptr, testo, false, &q, nullptr, letti,
                                   &tra))
                    return {};
            }
            return {{q.sql, q.values, {}}};
        }
        // Many: without a text the walk of the range's keys; a text's own
        // parts below.
        if (!testo)
            return {};
    }
    // Told before the parts are made, so that a user who sees few entries
    // costs no probe of the windows he does not read.
    return PartiRicercaRegistro(c, f, u, chiaveMassima,
                                (suOgniAnno(f) || (testo && intervallo && !f.IDProtocollo)) &&
                                    VisibilitaRistretta(c, u, chiaveMassima),
                                kLimiteCandidatiTesto, letti);
}

CondizioneSQL CondizioneContattoProtocolli(const QString &idContatto) {
    CondizioneSQL c;
    c.sql =
        QStringLiteral("Protocolli.IDProtocollo IN (SELECT p.IDProtocollo FROM Protocolli AS p "
                       "WHERE p.IDContatto = ? UNION SELECT DettaglioProtocolliClienti.IDProtocollo "
                       "FROM DettaglioProtocolliClienti WHERE DettaglioProtocolliClienti.IDContatto = ?)");
    c.values = {idContatto, idContatto};
    return c;
}

QStringList IstruzioniIndiceTesto(Dialect d) {
    const auto *c1 = std::begin(kColonneTesto), *e1 = std::end(kColonneTesto);
    const auto *c2 = std::begin(kColonneTestoDestinatari), *e2 = std::end(kColonneTestoDestinatari);
    if (d == Dialect::PostgreSQL) {
        return {QStringLiteral("CREATE EXTENSION IF NOT EXISTS pg_trgm"),
                QStringLiteral("CREATE INDEX ProtocolliTesto ON Protocolli USING gin ((%1) gin_trgm_ops)")
                    .arg(testoUnito(d, kColonneTesto, QString())),
                QStringLiteral("CREATE INDEX DettaglioProtocolliClientiTesto ON DettaglioProtocolliClienti "
                               "USING gin ((%1) gin_trgm_ops)")
                    .arg(testoUnito(d, kColonneTestoDestinatari, QString()))};
    }
    const QString cols = colonne(c1, e1), nuovi = colonneConPrefisso(c1, e1, QStringLiteral("new.")),
                  vecchi = colonneConPrefisso(c1, e1, QStringLiteral("old."));
    // Recipients: one row per entry (rowid = IDProtocollo), each field the
    // entry's recipients' values joined by a separator no search holds.
    QStringList gruppi;
    for (auto *p = c2; p != e2; ++p)
        gruppi << QStringLiteral("group_concat(COALESCE(%1, ''), char(1))").arg(QLatin1String(*p));
    const QString rifai =
        QStringLiteral("DELETE FROM DettaglioProtocolliClientiTesto WHERE rowid = %1; "
                       "INSERT INTO DettaglioProtocolliClientiTesto (rowid, %2) SELECT IDProtocollo, %3 "
                       "FROM DettaglioProtocolliClienti WHERE IDProtocollo = %1 GROUP BY IDProtocollo;")
            .arg(QStringLiteral("%1"), colonne(c2, e2), gruppi.join(QStringLiteral(", ")));
    return {
        QStringLiteral("CREATE VIRTUAL TABLE ProtocolliTesto USING fts5(%1, content='Protocolli', "
                       "content_rowid='IDProtocollo', tokenize='trigram')")
            .arg(cols),
        QStringLiteral("INSERT INTO ProtocolliTesto (ProtocolliTesto) VALUES ('rebuild')"),
        QStringLiteral("CREATE TRIGGER ProtocolliTesto_ai AFTER INSERT ON Protocolli BEGIN "
                       "INSERT INTO ProtocolliTesto (rowid, %1) VALUES (new.IDProtocollo, %2); END")
            .arg(cols, nuovi),
        QStringLiteral("CREATE TRIGGER ProtocolliTesto_ad AFTER DELETE ON Protocolli BEGIN "
                       "INSERT INTO ProtocolliTesto (ProtocolliTesto, rowid, %1) VALUES ('delete', "
                       "old.IDProtocollo, %2); "
                       "END")
            .arg(cols, vecchi),
        QStringLiteral(
            "CREATE TRIGGER ProtocolliTesto_au AFTER UPDATE OF IDProtocollo, %1 ON Protocolli BEGIN "
            "INSERT INTO ProtocolliTesto (ProtocolliTesto, rowid, %1) VALUES ('delete', old.IDProtocollo, "
            "%2); "
            "INSERT INTO ProtocolliTesto (rowid, %1) VALUES (new.IDProtocollo, %3); END")
            .arg(cols, vecchi, nuovi),
        QStringLiteral(
            "CREATE VIRTUAL TABLE DettaglioProtocolliClientiTesto USING fts5(%1, tokenize='trigram')")
            .arg(colonne(c2, e2)),
        QStringLiteral("INSERT INTO DettaglioProtocolliClientiTesto (rowid, %1) SELECT IDProtocollo, %2 "
                       "FROM DettaglioProtocolliClienti WHERE IDProtocollo IS NOT NULL GROUP BY IDProtocollo")
            .arg(colonne(c2, e2), gruppi.join(QStringLiteral(", "))),
        QStringLiteral(
            "CREATE TRIGGER DettaglioProtocolliClientiTesto_ai AFTER INSERT ON DettaglioProtocolliClienti "
            "BEGIN %1 END")
            .arg(rifai.arg(QStringLiteral("new.IDProtocollo"))),
        QStringLiteral(
            "CREATE TRIGGER DettaglioProtocolliClientiTesto_ad AFTER DELETE ON DettaglioProtocolliClienti "
            "BEGIN %1 END")
            .arg(rifai.arg(QStringLiteral("old.IDProtocollo"))),
        QStringLiteral(
            "CREATE TRIGGER DettaglioProtocolliClientiTesto_au AFTER UPDATE ON DettaglioProtocolliClienti "
            "BEGIN %1 %2 END")
            .arg(rifai.arg(QStringLiteral("old.IDProtocollo")),
                 rifai.arg(QStringLiteral("new.IDProtocollo"))),
    };
}

QStringList IstruzioniIndiceDataRegistro(Dialect) {
    return {QStringLiteral("CREATE INDEX IX_Protocolli_Data ON Protocolli (DataProtocollo, IDProtocollo)")};
}

QStringList IstruzioniIndiceGiornoRegistro(Dialect d) {
    if (d != Dialect::SQLite)
        return {};
    return {QStringLiteral("CREATE INDEX IX_Protocolli_Giorno ON Protocolli "
                           "(substr(DataProtocollo, 1, 10), IDProtocollo)")};
}

// The month's first and last keys beside its dates (the server's).
QStringList IstruzioniIndiceMeseRegistro(Dialect d) {
    if (d != Dialect::PostgreSQL)
        return {};
    return {QStringLiteral("CREATE INDEX IX_Protocolli_Mese ON Protocolli "
                           "((date_trunc('month', DataProtocollo)), IDProtocollo, DataProtocollo)")};
}

QStringList IstruzioniIndiciRiferimenti(Dialect) {
    return {QStringLiteral("CREATE INDEX IX_Protocolli_Spedizione ON Protocolli (IDSpedizione)")};
}

QStringList IstruzioniIndiciRegistro(Dialect) {
    return {
        QStringLiteral("CREATE INDEX IX_DettaglioProtocolliUtenti_Utente ON DettaglioProtocolliUtenti "
                       "(IDUtente, IDProtocollo)"),
        QStringLiteral("CREATE INDEX IX_DettaglioProtocolliClienti_Contatto ON DettaglioProtocolliClienti "
                       "(IDContatto, IDProtocollo)"),
        QStringLiteral("CREATE INDEX IX_DettaglioProtocolliClienti_Protocollo ON DettaglioProtocolliClienti "
                       "(IDProtocollo)"),
        QStringLiteral("CREATE INDEX IX_Protocolli_Contatto ON Protocolli (IDContatto)"),
        QStringLiteral("CREATE INDEX IX_Protocolli_Settore ON Protocolli (IDSettore, IDProtocollo)"),
        QStringLiteral("CREATE INDEX IX_Protocolli_Utente ON Protocolli (IDUtente, IDProtocollo)"),
        QStringLiteral("CREATE INDEX IX_Protocolli_Numero ON Protocolli (NumProtocollo)"),
        QStringLiteral("CREATE INDEX IX_Protocolli_Secondario ON Protocolli (NumProtocolloSecondario)"),
    };
}

EsitoVerificaFiltro VerificaFiltro(const TestiFiltro &t, FiltroProtocolli *f) {
    const QString numero = t.numero.trimmed();
    bool intero = true;
    if (!numero.isEmpty())
        numero.toLongLong(&intero);
    if (!intero)
        return {QStringLiteral("1458"), QStringLiteral("txtIDProtocollo")};
    auto data = [](const QString &testo, QDate *out) {
        const QString s = testo.trimmed();
        *out = s.isEmpty() ? QDate() : LeggiDataTesto(s);
        return s.isEmpty() || out->isValid();
    };
    QDate pDa, pA, dDa, dA;
    if (!data(t.dataProtDa, &pDa))
        return {QStringLiteral("1460"), QStringLiteral("txtDataProtDa")};
    if (!data(t.dataProtA, &pA))
        return {QStringLiteral("1462"), QStringLiteral("txtDataProtA")};
    if (pDa.isValid() && pA.isValid() && pA < pDa)
        return {QStringLiteral("1464"), QStringLiteral("txtDataProtA")};
    if (!data(t.dataDocDa, &dDa))
        return {QStringLiteral("1466"), QStringLiteral("txtDataDocDa")};
    if (!data(t.dataDocA, &dA))
        return {QStringLiteral("1468"), QStringLiteral("txtDataDocA")};
    if (dDa.isValid() && dA.isValid() && dA < dDa)
        return {QStringLiteral("1470"), QStringLiteral("txtDataDocA")};
    // Searched for as stored: the same rule on both engines.
    if (vlt::db::holdsControlCharacters(t.testo))
        return {QString::fromLatin1(vlt::db::kControlCharactersTextKey), QStringLiteral("txtTesto")};
    f->NumProtocollo = numero;
    f->DataProtDa = pDa;
    f->DataProtA = pA;
    f->DataDocDa = dDa;
    f->DataDocA = dA;
    return {};
}

void IntervalloPredefinito(const QDate &oggi, bool ultimoMese, QDate *da, QDate *a) {
    *da = ultimoMese ? oggi.addDays(-30) : QDate(oggi.year(), 1, 1);
    *a = QDate(oggi.year(), 12, 31);
}

void readRegisterSchemaAhead(vlt::db::Connection &conn) {
    if (!conn.isOpen())
        return;
    vlt::db::SchemaCache &schema = conn.schemaCache();
    const std::optional<vlt::db::TableSchema> registro = schema.table(conn, QStringLiteral("Protocolli"));
    // The entry's lists are read from the tables its keys point at.
    if (registro)
        for (const vlt::db::ForeignKeyInfo &fk : registro->foreignKeys)
            schema.table(conn, fk.pkTable);
}
