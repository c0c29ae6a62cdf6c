/*
 * Numbers register entries by year and sequence, and answers questions about their dates and
 * counts. The options row decides whether sequences split by direction, by sector, by both or not
 * at all; a Serie carries that choice, and codiceSerie, espressioneSerie and filtro must read it
 * alike. prossimoNumero works out the next number, and NumeraNuovoProtocollo writes it into the
 * entry and into the ledger, whose unique index refuses a repeat. PreparaNumeriEmessi has to run
 * first, since it makes that index and files the stored entries. AllineaNumerazione files them
 * again when the options have changed.
 */
#include "core/register/NumerazioneProtocolli.h"
#include "core/cases/Pratiche.h"

#include "core/database/DataAccess.h"
#include "core/database/LetturaValore.h"
#include "core/register/ClassificazioneProtocollo.h"
#include "core/startup/ErrorReport.h"
#include "core/startup/RunState.h"
#include "core/text/DateText.h"
#include "core/text/Language.h"
#include "platform/db/QueuedWriteTransaction.h"
#include "platform/db/Recordset.h"
#include "platform/dialogs/Dialogs.h"

#include <QElapsedTimer>
#include <functional>

#include <QStringList>

// Results of DataProtocolliPrecedenteESuccessivo, as short date text. They keep the values of the
// last call, so they belong to whichever entry was asked about last.
QString DataProtocolloPrecedente;
QString DataProtocolloSuccessivo;
// The ledger: each line says which entry holds a number in a sequence and year. The name is placed
// straight into SQL text, so it must remain a plain identifier.
const char *const kTabellaNumeriEmessi = "IssuedNumbers";

namespace {

using vlt::db::Connection;
using vlt::db::Dialect;

// VB's run-time error numbers, for the failure reports.
constexpr int kTipoNonCorrispondente = 13;
constexpr int kArgomentoNonValido = 5;
// Also a signal inside this code: serieDi and PreparaNumeriEmessi compare with it to tell a
// missing options row, which they accept, from a failed read.
constexpr int kNessunRecordCorrente = 3021;
// SQLite's "database is busy".
constexpr int kOccupato = 5;

// The sequence of an entry: perSettore follows the option, so an entry
// without a sector is in sequence 0 of the sectors while its number counts
// over all of them.
struct Serie {
    // A default Serie splits by nothing, and filtro then covers the whole year; the yearly and
    // per-type counts use it that way. The direction and sector are carried along even when their
    // split is off, and are ignored then.
    bool perVerso = false;
    int verso = 0;
    bool perSettore = false;
    int settore = 0;
    bool tuttiISettori() const { return perSettore && settore == 0; }
};

// The sequence as the ledger names it.
QString codiceSerie(const Serie &s) {
    // Direction 1 and sector 7 give "E1S7" with both splits, "E1" or "S7" with one, and "N" with
    // none. These texts are stored in the ledger, so changing the form would cut existing lines
    // off from their sequence.
    QString codice;
    if (s.perVerso)
        codice += QStringLiteral("E%1").arg(s.verso);
    if (s.perSettore)
        codice += QStringLiteral("S%1").arg(s.settore);
    return codice.isEmpty() ? QStringLiteral("N") : codice;
}

// The same over the stored entries.
QString espressioneSerie(bool perVerso, bool perSettore) {
    // Must build, for a stored entry, the same text that codiceSerie builds. COALESCE turns a
    // missing sector into "S0"; without it the Null would make the whole joined code Null.
    QStringList parti;
    if (perVerso)
        parti << QStringLiteral("'E' || CAST(COALESCE(Protocolli.EntrataUscita, 0) AS VARCHAR(12))");
    if (perSettore)
        parti << QStringLiteral("'S' || CAST(COALESCE(Protocolli.IDSettore, 0) AS VARCHAR(12))");
    return parti.isEmpty() ? QStringLiteral("'N'") : parti.join(QStringLiteral(" || "));
}

// The year of DataProtocollo as a number. Stored dates are text
// "yyyy-MM-dd HH:mm:ss" on SQLite, so its first four characters are the year.
QString espressioneAnno(Dialect d, const QString &colonna) {
    if (d == Dialect::PostgreSQL)
        return QStringLiteral("CAST(EXTRACT(YEAR FROM %1) AS INTEGER)").arg(colonna);
    return QStringLiteral("CAST(substr(%1, 1, 4) AS INTEGER)").arg(colonna);
}

// Entries of the year, narrowed to the sequence: the half-open range
// [1 January, next 1 January), which the dates index serves. Without a sector
// the sector narrowing is left out.
QString filtro(int anno, const Serie &s, QVariantList *params) {
    // For 2024 the range runs from 2024-01-01 00:00 up to, but not including, 2025-01-01 00:00, so
    // an entry of 31 December at 23:59:59 is inside. The values are appended in the order of the
    // question marks, so the caller must place this text and its own values in that same order.
    QString w = QStringLiteral("Protocolli.DataProtocollo >= ? AND Protocolli.DataProtocollo < ?");
    *params << QDateTime(QDate(anno, 1, 1), QTime(0, 0)) << QDateTime(QDate(anno + 1, 1, 1), QTime(0, 0));
    if (s.perVerso) {
        w += QStringLiteral(" AND Protocolli.EntrataUscita = ?");
        *params << s.verso;
    }
    if (s.perSettore && s.settore != 0) {
        w += QStringLiteral(" AND Protocolli.IDSettore = ?");
        *params << s.settore;
    }
    return w;
}

// The index on the dates of the sequences each choice of options makes, for
// the last date and the neighbouring dates.
struct FormaIndice {
    const char *nome;
    bool perVerso;
    bool perSettore;
};
// Holds all four combinations of the two options, which formaPer relies on. Only the index of the
// options in force is kept in the database.
constexpr FormaIndice kForme[] = {
    {"IX_Protocolli_DataNumero", false, false},
    {"IX_Protocolli_DataNumeroVerso", true, false},
    {"IX_Protocolli_DataNumeroSettore", false, true},
    {"IX_Protocolli_DataNumeroVersoSettore", true, true},
};
// The unique number indexes over Protocolli that the ledger replaced.
constexpr const char *kIndiciUniciVecchi[] = {"UX_Protocolli_NumeroAnno", "UX_Protocolli_NumeroAnnoVerso",
                                              "UX_Protocolli_NumeroAnnoSettore",
                                              "UX_Protocolli_NumeroAnnoVersoSettore"};

// Plain columns only, so the dates are read from the index alone.
QString colonneIndiceData(const FormaIndice &f) {
    // The columns compared for equality come first and the date range after them. With both splits
    // the list is EntrataUscita, IDSettore, DataProtocollo, NumProtocollo.
    QStringList col;
    if (f.perVerso)
        col << QStringLiteral("EntrataUscita");
    if (f.perSettore)
        col << QStringLiteral("IDSettore");
    col << QStringLiteral("DataProtocollo") << QStringLiteral("NumProtocollo");
    return col.join(QStringLiteral(", "));
}

// PostgreSQL stores the unquoted name from CREATE INDEX in lower case, so the name is lowered
// before the comparison. Go by the result first: esiste says something only when the query worked.
bool indiceEsiste(Connection &c, const char *nome, bool *esiste) {
    bool ok = false;
    const QVariant n =
        c.dialect() == Dialect::PostgreSQL
            ? c.scalar(QStringLiteral("SELECT COUNT(*) FROM pg_indexes WHERE indexname = ?"),
                       {QString::fromLatin1(nome).toLower()}, &ok)
            : c.scalar(QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE type = ? AND name = ?"),
                       {QStringLiteral("index"), QString::fromLatin1(nome)}, &ok);
    *esiste = n.toInt() > 0;
    return ok;
}

// The direction must be known when the sequences are split by it.
bool controllaVerso(const Serie &s, GuastoDB *g) {
    // Only 1 and 2 are directions. A 0, as a Null column reads, would open a sequence "E0" of its
    // own, so it is refused when the split is on and ignored when it is off.
    if (s.perVerso && s.verso != 1 && s.verso != 2) {
        *g = {kArgomentoNonValido, QStringLiteral("EntrataUscita: the direction of the entry is missing")};
        return false;
    }
    return true;
}

// The shared first test of the dated functions. The date has to be valid because its year goes
// into every filter and ledger line.
bool apertaEValida(Connection &c, const QDateTime &data, GuastoDB *g) {
    if (!ConnessioneAperta(c, g))
        return false;
    if (!data.isValid()) {
        *g = {kTipoNonCorrispondente, QStringLiteral("Type mismatch")};
        return false;
    }
    return true;
}

// The ledger's highest number of the sequence that year, else the stored
// entries' highest, plus 1; a sequence's first number is 1.
QString prossimoNumeroSql(int anno, const Serie &s, QVariantList *p) {
    // The ledger comes first in the COALESCE and the stored entries count only when it has nothing
    // for the sequence. A ledger maximum of 41 gives 42; no ledger line and a stored maximum of 17
    // gives 18; neither gives 1. A ledger line thus keeps its number used even when no entry
    // carries it any more.
    QString ledger = QStringLiteral("SELECT MAX(Number) FROM %1 WHERE IssueYear = ? AND ")
                         .arg(QLatin1String(kTabellaNumeriEmessi));
    *p << anno;
    const QString codice = codiceSerie(s);
    // With the split on and sector 0 the code ends in "S0", so dropping its last character leaves
    // the prefix common to all sectors. When the direction counts too, the prefix still holds it,
    // and the other direction's codes stay outside the range.
    if (s.tuttiISettori()) {
        // "S0" -> every code from "S" to "T"; "E1S0" -> from "E1S" to "E1T".
        const QString prefisso = codice.chopped(1);
        ledger += QStringLiteral("Series >= ? AND Series < ?");
        *p << prefisso << prefisso.chopped(1) + QLatin1Char('T');
    } else {
        ledger += QStringLiteral("Series = ?");
        *p << codice;
    }
    // The ledger's values are already in p, and filtro appends its own while the second argument
    // is built, which matches the order of the two subqueries.
    return QStringLiteral(
               "COALESCE((%1), (SELECT MAX(Protocolli.NumProtocollo) FROM Protocolli WHERE %2), 0) + 1")
        .arg(ledger, filtro(anno, s, p));
}

// The highest number issued in the sequence that year, plus 1. Without a
// sector the count runs over every sector's sequence. A sequence with no
// number issued yet that year (its first, or the options have just changed)
// goes on from the stored entries that fall in it.
bool prossimoNumero(Connection &c, int anno, const Serie &s, int *numero, GuastoDB *g) {
    // The number is only read here, not reserved. Two programs can get the same one until a ledger
    // line is written, so whoever stores it needs the lock or the unique index.
    QVariantList p;
    QVariant v;
    if (!LeggiValore(c, QStringLiteral("SELECT ") + prossimoNumeroSql(anno, s, &p), p, &v, g))
        return false;
    *numero = v.toInt();
    return true;
}

bool leggiOpzioniNumerazione(Connection &c, bool *perVerso, bool *perSettore, GuastoDB *g) {
    vlt::db::Recordset rs = c.query(
        QStringLiteral("SELECT ProtocolloSeparatoEntrataUscita, ProtocolloSeparatoPerSettori FROM Opzioni"));
    if (!rs.isOpen()) {
        *g = {c.lastNativeError(), c.lastError()};
        return false;
    }
    // An open result without a row gets its own error number, so a caller can choose to go on with
    // no split.
    if (!rs.hasCurrent()) {
        *g = {kNessunRecordCorrente, QStringLiteral("Opzioni holds no row")};
        return false;
    }
    *perVerso = rs.value(0).toInt() != 0;
    *perSettore = rs.value(1).toInt() != 0;
    return true;
}

// The entry's sequence under the options stored now; a file without its
// options row counts in one sequence, as the ledger filed it.
bool serieDi(Connection &c, int verso, int settore, Serie *s, GuastoDB *g) {
    bool perVerso = false, perSettore = false;
    if (!leggiOpzioniNumerazione(c, &perVerso, &perSettore, g)) {
        // Only the missing row is forgiven; both flags are still false then, which gives the
        // sequence "N". The error is cleared so that a later failure does not report this one.
        if (g->numero != kNessunRecordCorrente)
            return false;
        *g = {};
    }
    *s = {perVerso, verso, perSettore, settore};
    return true;
}

// Files the entries without a line under these options; counts in *condivisi
// those whose number another entry of the sequence already holds.
bool registraNumeriEsistenti(Connection &c, bool perVerso, bool perSettore, int *condivisi, GuastoDB *g) {
    // One line per numbered and dated entry, with the year and sequence code worked out as the
    // ledger stores them. Entries lacking a number or a date cannot be placed and are left out.
    const QString voci =
        QStringLiteral("SELECT %1 AS Anno, %2 AS Serie, Protocolli.NumProtocollo AS Numero, "
                       "Protocolli.IDProtocollo AS ID FROM Protocolli "
                       "WHERE Protocolli.NumProtocollo IS NOT NULL AND Protocolli.DataProtocollo IS NOT NULL")
            .arg(espressioneAnno(c.dialect(), QStringLiteral("Protocolli.DataProtocollo")),
                 espressioneSerie(perVerso, perSettore));
    const QString tabella = QLatin1String(kTabellaNumeriEmessi);
    // Left open at the end so that the count below can add a condition on the entry. It refers to
    // the outer rows as d, so both statements must use that alias.
    const QString presente =
        QStringLiteral("SELECT 1 FROM %1 l WHERE l.IssueYear = d.Anno AND l.Series = d.Serie "
                       "AND l.Number = d.Numero")
            .arg(tabella);
    // Numbers already in the ledger are skipped, so the step can be repeated. When entries share a
    // number, the lowest identifier gets the line: entries 10 and 14, both with number 7 in one
    // sequence, give one line for 10.
    if (!c.exec(QStringLiteral("INSERT INTO %1 (IssueYear, Series, Number, IDProtocollo) "
                               "SELECT d.Anno, d.Serie, d.Numero, MIN(d.ID) FROM (%2) d "
                               "GROUP BY d.Anno, d.Serie, d.Numero HAVING NOT EXISTS (%3)")
                    .arg(tabella, voci, presente))) {
        *g = {c.lastNativeError(), c.lastError()};
        return false;
    }
    // Counts the entries whose number stands in the ledger under another entry. In the example of
    // 10 and 14 that is one, entry 14. Nothing is renumbered.
    QVariant n;
    if (!LeggiValore(
            c,
            QStringLiteral("SELECT COUNT(*) FROM (%1) d WHERE NOT EXISTS (%2 AND l.IDProtocollo = d.ID)")
                .arg(voci, presente),
            {}, &n, g))
        return false;
    *condivisi = n.toInt();
    return true;
}

QString notaCondivisi(int condivisi) {
    return QStringLiteral("%1 register entries share their number with another entry of the same sequence; "
                          "they keep it")
        .arg(condivisi);
}

// A date may come back as a native date type or as text, depending on the database; text goes
// through the program's own reader.
QDateTime dataDi(const QVariant &v) {
    if (v.typeId() == QMetaType::QDateTime)
        return v.toDateTime();
    if (v.typeId() == QMetaType::QDate)
        return QDateTime(v.toDate(), QTime(0, 0));
    return LeggiDataOraTesto(v.toString());
}

} // namespace

// Shows what the next number would be and stores nothing. The tests run in order and the first
// failure stops the chain, so g holds the reason that is reported. 0 means failure, since numbers
// start at 1.
int GeneraProgressivoProtocollo(Connection &c, const QDateTime &data, const SerieProtocollo &serie) {
    GuastoDB g;
    Serie s;
    int numero = 0;
    if (apertaEValida(c, data, &g) && serieDi(c, serie.EntrataUscita, serie.IDSettore, &s, &g) &&
        controllaVerso(s, &g) && prossimoNumero(c, data.date().year(), s, &numero, &g))
        return numero;
    MostraErroreBreve(QStringLiteral("GeneraProgressivoProtocollo "), g.numero, g.descrizione);
    return 0;
}

namespace {
bool ultimaDataInSerie(Connection &c, const QDateTime &data, const Serie &s, QDateTime *out, GuastoDB *g) {
    if (!controllaVerso(s, g))
        return false;
    // Without an earlier entry the answer is 31 December of the year before, for example
    // 2023-12-31 for a date in 2024, so that each day of the year lies after it.
    const int anno = data.date().year();
    *out = QDateTime(QDate(anno - 1, 12, 31), QTime(0, 0));
    // Split by sector with no sector chosen: no entry is of its sequence.
    if (s.tuttiISettori())
        return true;
    QVariantList p;
    QVariant v;
    if (!LeggiValore(c,
                     QStringLiteral("SELECT MAX(Protocolli.DataProtocollo) FROM Protocolli WHERE ") +
                         filtro(anno, s, &p),
                     p, &v, g))
        return false;
    if (!v.isNull())
        *out = LeggiDataOraTesto(v.toString());
    return true;
}

// Reads the options now in force, then asks for the last date of the sequence they give; nothing
// is shown to the user, so both callers below can share it.
bool ultimaDataDellaSerie(Connection &c, const QDateTime &data, const SerieProtocollo &serie, QDateTime *out,
                          GuastoDB *g) {
    Serie s;
    return apertaEValida(c, data, g) && serieDi(c, serie.EntrataUscita, serie.IDSettore, &s, g) &&
           ultimaDataInSerie(c, data, s, out, g);
}

// Builds the sequence from options the caller has already read, whereas serieDi queries them.
Serie serieCon(const OpzioniNumerazione &o, int verso, int settore) {
    return {o.SeparataEntrataUscita, verso, o.SeparataPerSettori, settore};
}
} // namespace

// An invalid date is the sign of failure, after the box; a year without entries gives the 31
// December before it instead.
QDateTime DataUltimoProtocolloDellAnno(Connection &c, const QDateTime &data, const SerieProtocollo &serie) {
    GuastoDB g;
    QDateTime ultima;
    if (ultimaDataDellaSerie(c, data, serie, &ultima, &g))
        return ultima;
    MostraErroreBreve(QStringLiteral("DataUltimoProtocolloDellAnno "), g.numero, g.descrizione);
    return {};
}

// The same answer without a box. The reason falls back to the connection's last error when the
// failed step left no description.
bool LeggiDataUltimoProtocolloDellAnno(Connection &c, const QDateTime &data, const SerieProtocollo &serie,
                                       QDateTime *ultima, QString *errore) {
    GuastoDB g;
    if (ultimaDataDellaSerie(c, data, serie, ultima, &g))
        return true;
    *errore = g.descrizione.isEmpty() ? c.lastError() : g.descrizione;
    return false;
}

namespace {

// The sequence's last date that year (as ultimaDataInSerie); Null when none.
QString ultimaDataSql(int anno, const Serie &s, QVariantList *p) {
    // This branch adds nothing to p, because its text has no question mark; the two must stay in
    // step.
    if (s.tuttiISettori())
        return QStringLiteral("NULL");
    return QStringLiteral("(SELECT MAX(Protocolli.DataProtocollo) FROM Protocolli WHERE %1)")
        .arg(filtro(anno, s, p));
}

// One expression per choice of options, only the one in force evaluated.
QString perOpzioni(const SerieProtocollo &serie, QVariantList *p,
                   const std::function<QString(const Serie &, QVariantList *)> &sql) {
    // The options are not known yet when the SQL is built, so all four cases are written out and
    // the database picks one. With the direction option 0 and the sector option 1 that is the
    // second branch. Values are bound for every branch, used or not, so sql must append them in
    // text order. A missing options row reads as 0 and 0.
    QString t = QStringLiteral("CASE");
    for (const bool perVerso : {false, true})
        for (const bool perSettore : {false, true}) {
            t += QStringLiteral(" WHEN COALESCE(o.ProtocolloSeparatoEntrataUscita, 0) %1 0 AND "
                                "COALESCE(o.ProtocolloSeparatoPerSettori, 0) %2 0 THEN ")
                     .arg(perVerso ? QStringLiteral("<>") : QStringLiteral("="),
                          perSettore ? QStringLiteral("<>") : QStringLiteral("="));
            t += sql({perVerso, serie.EntrataUscita, perSettore, serie.IDSettore}, p);
        }
    return t + QStringLiteral(" END");
}

} // namespace

bool LeggiPerNuovoProtocollo(Connection &c, const QDateTime &data, const SerieProtocollo &serie,
                             bool ultimaData, const QStringList &altre, const QVariantList &valoriAltre,
                             LetturaNuovoProtocollo *out, QString *errore) {
    *out = {};
    // Everything a new entry needs comes from a single SELECT, so the options, the number and the
    // last date belong to the same moment.
    GuastoDB g;
    if (!apertaEValida(c, data, &g)) {
        *errore = g.descrizione;
        return false;
    }
    const int anno = data.date().year();
    QVariantList p;
    // The column positions are fixed: 0 and 1 the two splits, 2 the date option, 3 the next
    // number, 4 the last date, and from 5 on the caller's own expressions. The reads below depend
    // on them.
    QString sql = QStringLiteral("SELECT o.ProtocolloSeparatoEntrataUscita, o.ProtocolloSeparatoPerSettori, "
                                 "o.DataProtocolloNonSequenziale, ") +
                  perOpzioni(serie, &p, [anno](const Serie &s, QVariantList *v) {
                      return prossimoNumeroSql(anno, s, v);
                  });
    // Column 4 is there in either case, as Null when the date is not wanted, so that the caller's
    // expressions still start at 5.
    if (ultimaData)
        sql +=
            QStringLiteral(", CASE WHEN COALESCE(o.DataProtocolloNonSequenziale, 0) <> 0 THEN NULL ELSE ") +
            perOpzioni(serie, &p,
                       [anno](const Serie &s, QVariantList *v) { return ultimaDataSql(anno, s, v); }) +
            QStringLiteral(" END");
    else
        sql += QStringLiteral(", NULL");
    // Each text goes into the SELECT as it stands, so it must be an SQL expression giving exactly
    // one column.
    for (const QString &a : altre)
        sql += QStringLiteral(", ") + a;
    // A one-row base: a file without its options row still answers.
    sql += QStringLiteral(" FROM (SELECT 1 AS vlt_uno) AS vlt_x LEFT JOIN Opzioni o ON 1 = 1 LIMIT 1");
    // The caller's values are bound last because their expressions come last in the select list.
    const vlt::db::Recordset rs = c.query(sql, p << valoriAltre);
    if (!rs.isOpen() || !rs.hasCurrent()) {
        *errore = rs.isOpen() ? QStringLiteral("no row") : c.lastError();
        return false;
    }
    // Null counts as off, which covers the missing options row.
    auto acceso = [&](int i) { return !rs.value(i).isNull() && rs.value(i).toInt() != 0; };
    out->opzioni.numerazione = {acceso(0), acceso(1)};
    out->opzioni.DataProtocolloNonSequenziale = acceso(2);
    // Whether a direction is needed is known only now that the options have been read, so this
    // test follows the query; without a valid direction the number is not handed out.
    const Serie s = serieCon(out->opzioni.numerazione, serie.EntrataUscita, serie.IDSettore);
    if (!controllaVerso(s, &g)) {
        *errore = g.descrizione;
        return false;
    }
    out->numero = rs.value(3).toInt();
    // Kept with the number so that RegistraNumeroEmesso files it in the very sequence it was
    // counted in, even if the options change in between.
    out->serie = codiceSerie(s);
    // When entries may be dated out of order, or the date was not asked for, ultima stays invalid.
    if (ultimaData && !out->opzioni.DataProtocolloNonSequenziale) {
        const QVariant v = rs.value(4);
        out->ultima = v.isNull()                           ? QDateTime(QDate(anno - 1, 12, 31), QTime(0, 0))
                      : v.typeId() == QMetaType::QDateTime ? v.toDateTime()
                                                           : LeggiDataOraTesto(v.toString());
    }
    for (int i = 0; i < altre.size(); ++i)
        out->lette << rs.value(5 + i);
    return true;
}

// Files a number taken from LeggiPerNuovoProtocollo. The date must fall in the year used there,
// because the year is taken from it again. If another program has filed the same number meanwhile,
// the unique index refuses the line and the caller gets false with the reason.
bool RegistraNumeroEmesso(Connection &c, int IDProtocollo, const QDateTime &data,
                          const LetturaNuovoProtocollo &letta, QString *errore) {
    if (c.exec(QStringLiteral("INSERT INTO %1 (IssueYear, Series, Number, IDProtocollo) VALUES (?, ?, ?, ?)")
                   .arg(QLatin1String(kTabellaNumeriEmessi)),
               {data.date().year(), letta.serie, letta.numero, IDProtocollo}))
        return true;
    *errore = c.lastError();
    return false;
}

bool LeggiDataProtocolloNonSequenziale(Connection &c, bool *nonSequenziale, QString *errore) {
    GuastoDB g;
    QVariant v;
    if (!ConnessioneAperta(c, &g) ||
        !LeggiValore(c, QStringLiteral("SELECT DataProtocolloNonSequenziale FROM Opzioni"), {}, &v, &g)) {
        *errore = g.descrizione.isEmpty() ? c.lastError() : g.descrizione;
        return false;
    }
    // A file without its options row keeps the dates in order.
    *nonSequenziale = !v.isNull() && v.toInt() != 0;
    return true;
}

// Gives the highest identifier of the year, not the highest number, over all sequences. True with
// id 0 means that the year has no entry; false means that the read failed and g says why.
bool LeggiUltimoProtocolloDellAnno(Connection &c, const QDateTime &data, int *id, GuastoDB *g) {
    *id = 0;
    QVariant v;
    if (!apertaEValida(c, data, g))
        return false;
    QVariantList p;
    const QString sql = QStringLiteral("SELECT MAX(Protocolli.IDProtocollo) FROM Protocolli WHERE ") +
                        filtro(data.date().year(), Serie{}, &p);
    if (!LeggiValore(c, sql, p, &v, g))
        return false;
    *id = v.isNull() ? 0 : v.toInt();
    return true;
}

// 0 stands both for a year without entries and for a failure, which has then been shown. A caller
// that must tell them apart needs LeggiUltimoProtocolloDellAnno.
int UltimoProtocolloDellAnno(Connection &c, const QDateTime &data) {
    GuastoDB g;
    int id = 0;
    if (LeggiUltimoProtocolloDellAnno(c, data, &id, &g))
        return id;
    MostraErroreBreve(QStringLiteral("UltimoProtocolloDellAnno "), g.numero, g.descrizione);
    return 0;
}

void DataProtocolliPrecedenteESuccessivo(Connection &c, int numero, const QString &data,
                                         const SerieProtocollo &serie) {
    GuastoDB g;
    auto fallita = [&]() {
        MostraErroreBreve(QStringLiteral("DataProtocolliPrecedenteESuccessivo "), g.numero, g.descrizione);
    };
    // A closed connection or an unreadable date returns before the two results are set, so they
    // still hold the previous call's values.
    if (!ConnessioneAperta(c, &g))
        return fallita();
    const QDateTime d = LeggiDataOraTesto(data);
    if (!d.isValid()) {
        g = {kTipoNonCorrispondente, QStringLiteral("Type mismatch")};
        return fallita();
    }
    const int anno = d.date().year();
    // Without a neighbour the bound is the year's first or last day.
    DataProtocolloPrecedente = TestoDataBreve(QDate(anno, 1, 1));
    // Both bounds are set before any query: one without a neighbour keeps its value, and so does
    // one whose query fails later on.
    DataProtocolloSuccessivo = TestoDataBreve(QDate(anno, 12, 31));
    Serie s;
    if (!serieDi(c, serie.EntrataUscita, serie.IDSettore, &s, &g) || !controllaVerso(s, &g))
        return fallita();
    // With the sector split on and no sector given, no entry is a neighbour, and the bounds stay
    // the first and last day of the year.
    if (s.tuttiISettori())
        return;

    // The latest date among all lower numbers, the earliest among all higher.
    struct Vicino {
        const char *aggregato;
        const char *confronto;
        int limite;
        QString *testo;
    };
    // For number 10 this asks for the latest date among numbers up to 9 and the earliest among
    // numbers from 11 on, so gaps in the numbering do no harm.
    const Vicino vicini[] = {{"MAX", "<=", numero - 1, &DataProtocolloPrecedente},
                             {"MIN", ">=", numero + 1, &DataProtocolloSuccessivo}};
    for (const Vicino &vc : vicini) {
        QVariantList p;
        const QString sql =
            QStringLiteral("SELECT %1(Protocolli.DataProtocollo) FROM Protocolli WHERE ")
                .arg(QLatin1String(vc.aggregato)) +
            filtro(anno, s, &p) +
            QStringLiteral(" AND Protocolli.NumProtocollo %1 ?").arg(QLatin1String(vc.confronto));
        // Added after filtro's values because its question mark stands last in the text.
        p << vc.limite;
        QVariant v;
        if (!LeggiValore(c, sql, p, &v, &g))
            return fallita();
        if (!v.isNull())
            *vc.testo = TestoDataBreve(LeggiDataOraTesto(v.toString()).date());
    }
}

int GeneraProgressivoPratica(Connection &c) {
    // The save's own rule, so that the number shown is the one stored.
    GuastoDB g;
    // A closed connection also ends up as 0, and any result that is not positive is reported as a
    // failure before it is returned.
    const int n = ConnessioneAperta(c, &g) ? ProssimoNumeroPratica(c, &g) : 0;
    if (n <= 0)
        MostraErroreBreve(QStringLiteral("GeneraProgressivoPratica "), g.numero, g.descrizione);
    return n;
}

OpzioniNumerazione LeggiOpzioniNumerazione(Connection &c, bool *ok) {
    GuastoDB g;
    OpzioniNumerazione o;
    const bool letto = ConnessioneAperta(c, &g) &&
                       leggiOpzioniNumerazione(c, &o.SeparataEntrataUscita, &o.SeparataPerSettori, &g);
    // A missing options row is a failure here, unlike in serieDi. The caller gets both splits off
    // either way, so only ok tells a real "no split" from a failed read.
    if (!letto) {
        o = {};
        MostraErrore(QStringLiteral("LeggiOpzioniNumerazione "), c, g.numero, g.descrizione);
    }
    if (ok)
        *ok = letto;
    return o;
}

namespace {
// Runs a counting query without parameters. A failure is shown under the caller's routine name and
// then looks like a count of 0.
int contaOMostra(Connection &c, const QString &routine, const QString &sql) {
    GuastoDB g;
    QVariant v;
    if (!ConnessioneAperta(c, &g) || !LeggiValore(c, sql, {}, &v, &g)) {
        MostraErrore(routine + QLatin1Char(' '), c, g.numero, g.descrizione);
        return 0;
    }
    return v.toInt();
}
} // namespace

// Entries without a sector form a group of their own and are counted: sectors 1, 1, 4 and Null
// give 3. COUNT(DISTINCT) would skip the Null and give 2.
int NumSettoriProtocollo(Connection &c) {
    return contaOMostra(c, QStringLiteral("NumSettoriProtocollo"),
                        QStringLiteral("SELECT COUNT(*) FROM (SELECT Protocolli.IDSettore FROM Protocolli "
                                       "GROUP BY Protocolli.IDSettore) AS Gruppi"));
}

int NumSettori(Connection &c) {
    return contaOMostra(c, QStringLiteral("NumSettori"), QStringLiteral("SELECT COUNT(*) FROM Settori"));
}

// Counts the year's entries of the type that have a lower identifier, so the entry itself is not
// included; ValoriSegnalibriProtocollo adds 1 for it. A failure gives 0 without a box.
int ContaProtocolliTipoDocumento(Connection &c, int idProtocollo, const QDateTime &data,
                                 const QString &tipoDocumento) {
    GuastoDB g;
    if (!apertaEValida(c, data, &g))
        return 0;
    // The description is bound first, since its question mark comes before those of filtro.
    QVariantList p{tipoDocumento};
    const QString sql =
        QStringLiteral("SELECT COUNT(Protocolli.IDProtocollo) FROM TipiDocumento INNER JOIN Protocolli "
                       "ON TipiDocumento.IDTipoDocumento = Protocolli.IDTipoDocumento "
                       "WHERE TipiDocumento.Descrizione = ? AND ") +
        filtro(data.date().year(), Serie{}, &p) + QStringLiteral(" AND Protocolli.IDProtocollo < ?");
    p << idProtocollo;
    QVariant v;
    if (!LeggiValore(c, sql, p, &v, &g))
        return 0;
    return v.toInt();
}

bool NumeraProtocolloRegistrato(Connection &c, int IDProtocollo, int *numero, QString *errore) {
    GuastoDB g;
    auto fallito = [&] {
        *errore = g.descrizione.isEmpty() ? c.lastError() : g.descrizione;
        return false;
    };
    // Must run inside the caller's transaction: PostgreSQL accepts LOCK TABLE only there and holds
    // the lock until the transaction ends. It keeps other writers off the ledger between reading
    // the highest number and adding the new line, while plain reads go on.
    if (c.dialect() == Dialect::PostgreSQL &&
        !c.exec(QStringLiteral("LOCK TABLE %1 IN EXCLUSIVE MODE").arg(QLatin1String(kTabellaNumeriEmessi))))
        return fallito();
    // Date, direction and sector come from the stored row, so the number fits what was saved and
    // not what a window still shows.
    const vlt::db::Recordset rs =
        c.query(QStringLiteral(
                    "SELECT DataProtocollo, EntrataUscita, IDSettore FROM Protocolli WHERE IDProtocollo = ?"),
                {IDProtocollo});
    if (!rs.isOpen() || rs.RecordCount() < 1) {
        g = {kNessunRecordCorrente, rs.isOpen() ? QStringLiteral("the entry is not stored") : c.lastError()};
        return fallito();
    }
    const QVariantList riga = rs.row(0);
    // A number shown while typing is a preview: the row must not count itself.
    if (!c.exec(QStringLiteral("UPDATE Protocolli SET NumProtocollo = NULL WHERE IDProtocollo = ?"),
                {IDProtocollo}))
        return fallito();
    // The empty template leaves NumProtocolloTitolario as it is; only the plain number is written.
    return NumeraNuovoProtocollo(c, IDProtocollo, dataDi(riga.value(0)), riga.value(1).toInt(),
                                 riga.value(2).toInt(), QString(), numero, errore);
}

bool NumeraNuovoProtocollo(Connection &c, int IDProtocollo, const QDateTime &data, int verso, int settore,
                           const QString &modelloTitolario, int *numero, QString *errore) {
    // The options as stored now, read under the lock: never as this program
    // last saw them.
    GuastoDB g;
    Serie s;
    if (!apertaEValida(c, data, &g) || !serieDi(c, verso, settore, &s, &g)) {
        *errore = g.descrizione.isEmpty() ? c.lastError() : g.descrizione;
        return false;
    }
    // Only the two flags of s are passed on; the other overload builds the same sequence again
    // from them.
    return NumeraNuovoProtocollo(c, IDProtocollo, data, verso, settore, modelloTitolario,
                                 {s.perVerso, s.perSettore}, numero, errore);
}

// Takes the next number and stores it twice, in the entry and in the ledger. The two writes are
// not joined here, so the caller's transaction must undo the first when the second fails, for
// example because the number is already in the ledger. numero is set only after both have worked.
bool NumeraNuovoProtocollo(Connection &c, int IDProtocollo, const QDateTime &data, int verso, int settore,
                           const QString &modelloTitolario, const OpzioniNumerazione &opzioni, int *numero,
                           QString *errore) {
    GuastoDB g;
    auto fallito = [&] {
        *errore = g.descrizione.isEmpty() ? c.lastError() : g.descrizione;
        return false;
    };
    const Serie s = serieCon(opzioni, verso, settore);
    if (!apertaEValida(c, data, &g) || !controllaVerso(s, &g))
        return fallito();
    int n = 0;
    if (!prossimoNumero(c, data.date().year(), s, &n, &g))
        return fallito();
    // The column list and the values grow together; the identifier is appended last, for the
    // WHERE.
    QString colonne = QStringLiteral("NumProtocollo = ?");
    QVariantList valori{n};
    // The classified number contains the plain one, so it can be filled in only now that n is
    // known.
    if (!modelloTitolario.isEmpty()) {
        colonne += QStringLiteral(", NumProtocolloTitolario = ?");
        valori << CompilaNumeroTitolario(modelloTitolario, {{QStringLiteral("NumProtocollo"), n}});
    }
    if (!c.exec(QStringLiteral("UPDATE Protocolli SET %1 WHERE IDProtocollo = ?").arg(colonne),
                valori << IDProtocollo) ||
        !c.exec(QStringLiteral("INSERT INTO %1 (IssueYear, Series, Number, IDProtocollo) VALUES (?, ?, ?, ?)")
                    .arg(QLatin1String(kTabellaNumeriEmessi)),
                {data.date().year(), codiceSerie(s), n, IDProtocollo}))
        return fallito();
    *numero = n;
    return true;
}

namespace {

// Returns a reference into kForme, not a copy, because allinea recognises the wanted shape by its
// address. The last line only satisfies the compiler, since the table holds every combination.
const FormaIndice &formaPer(bool perVerso, bool perSettore) {
    for (const FormaIndice &f : kForme)
        if (f.perVerso == perVerso && f.perSettore == perSettore)
            return f;
    return kForme[0];
}

// Files the entries under these options and makes their dates index (the
// mark that the ledger knows them), dropping those of other options.
bool allinea(Connection &c, bool perVerso, bool perSettore, QString *nota, GuastoDB *g) {
    const FormaIndice &voluta = formaPer(perVerso, perSettore);
    // The other indexes must go, because a remaining one would later claim that its options are
    // already filed. Once dropped, a return to those options files the entries numbered in the
    // meantime. Ledger lines of the old sequences stay: after a change from no split to a split by
    // direction, the "N" lines remain beside the new "E1" and "E2" ones.
    for (const FormaIndice &f : kForme) {
        if (&f != &voluta && !c.exec(QStringLiteral("DROP INDEX IF EXISTS %1").arg(QLatin1String(f.nome)))) {
            *g = {c.lastNativeError(), c.lastError()};
            return false;
        }
    }
    int condivisi = 0;
    if (!registraNumeriEsistenti(c, perVerso, perSettore, &condivisi, g))
        return false;
    // Created last on purpose: AllineaNumerazione takes this index as proof that the filing is
    // done, so it must not exist when the filing failed.
    if (!c.exec(QStringLiteral("CREATE INDEX IF NOT EXISTS %1 ON Protocolli (%2)")
                    .arg(QLatin1String(voluta.nome), colonneIndiceData(voluta)))) {
        *g = {c.lastNativeError(), c.lastError()};
        return false;
    }
    if (nota)
        *nota = condivisi > 0 ? notaCondivisi(condivisi) : QString();
    return true;
}

} // namespace

// Meant for a ledger table that exists but has no indexes yet: the two CREATE INDEX statements
// have no IF NOT EXISTS and fail on a second run.
bool PreparaNumeriEmessi(Connection &c, QString *nota, QString *errore) {
    GuastoDB g;
    const QString tabella = QLatin1String(kTabellaNumeriEmessi);
    // The unique index comes before the filing, so the database itself enforces one line per year,
    // sequence and number from the first insert on. The second index serves searches by entry.
    bool ok =
        c.exec(QStringLiteral("CREATE UNIQUE INDEX UX_%1 ON %1 (IssueYear, Series, Number)").arg(tabella)) &&
        c.exec(QStringLiteral("CREATE INDEX IX_%1_Protocollo ON %1 (IDProtocollo)").arg(tabella));
    for (const char *nome : kIndiciUniciVecchi)
        ok = ok && c.exec(QStringLiteral("DROP INDEX IF EXISTS %1").arg(QLatin1String(nome)));
    // Every step is skipped after a failure, so the connection's last error still belongs to the
    // statement that failed.
    if (!ok)
        g = {c.lastNativeError(), c.lastError()};
    // A file without its options row counts in one sequence.
    bool perVerso = false, perSettore = false;
    if (ok && !leggiOpzioniNumerazione(c, &perVerso, &perSettore, &g)) {
        ok = g.numero == kNessunRecordCorrente;
        if (ok)
            g = {};
    }
    ok = ok && allinea(c, perVerso, perSettore, nota, &g);
    if (!ok && errore)
        *errore = g.descrizione;
    return ok;
}

// Brings the ledger in line after the options may have changed, and costs little when they have
// not. On success nota holds the remark about shared numbers or is empty; on failure it holds the
// reason.
bool AllineaNumerazione(Connection &c, QString *nota) {
    GuastoDB g;
    bool perVerso = false, perSettore = false, presente = false;
    if (nota)
        nota->clear();
    if (ConnessioneAperta(c, &g) && leggiOpzioniNumerazione(c, &perVerso, &perSettore, &g)) {
        // The index of the options in force is the mark of a finished filing. When it is there,
        // the call returns without starting a write transaction.
        if (!indiceEsiste(c, formaPer(perVerso, perSettore).nome, &presente))
            g = {c.lastNativeError(), c.lastError()};
        else if (presente)
            return true;
        else {
            vlt::db::QueuedWriteTransaction tx(c, vlt::db::QueuedWriteTransaction::kDefaultMaxWaitMs,
                                               QLatin1String(kTabellaNumeriEmessi));
            if (!tx.active())
                g = {c.lastNativeError(), c.lastError()};
            else if (allinea(c, perVerso, perSettore, nota, &g)) {
                // allinea may already have put its remark into nota; if the commit fails, the
                // reason set below replaces it.
                if (tx.commit())
                    return true;
                g = {c.lastNativeError(), c.lastError()};
            }
        }
    }
    if (nota)
        *nota = g.descrizione;
    return false;
}
