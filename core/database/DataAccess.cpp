/*
 * Reads and writes single fields and makes new record keys, on a connection the caller passes in.
 * Table and column names are checked by NomeSQLSemplice before they enter the SQL text, while
 * values travel as parameters; a where text goes in as it stands, so values in it belong in
 * params. The writing and key functions start at connessionePer and carry a failure as an Errore
 * to where it is shown or handed back. AggiornaCampoMostrato opens a transaction and calls
 * UpdateField inside it. A few helpers for showing and formatting values stand beside them.
 */
#include "core/database/DataAccess.h"

#include "core/database/RetiredKeys.h"
#include "core/startup/ErrorReport.h"
#include "core/startup/RunState.h"
#include "core/text/DateText.h"
#include "core/text/Language.h"
#include "platform/db/QueuedWriteTransaction.h"
#include "platform/db/Recordset.h"
#include "platform/dialogs/Dialogs.h"

#include <QDir>
#include <QLocale>
#include <QRegularExpression>
#include <QSet>
#include <optional>

namespace {

// A failure on its way to the report; a default one means success, so callers test fallito and not
// numero.
struct Errore {
    int numero = 0;
    QString testo;
    bool fallito = false; // a driver may give no number
};

Errore erroreNome(const QString &name) {
    return {
        kErrArgomento,
        QStringLiteral("%1: not a plain table or column name: %2").arg(QLatin1String(kTxtArgomento), name),
        true};
}

Errore erroreDB(const vlt::db::Connection &c) {
    return {c.lastNativeError(), c.lastError(), true};
}

// A lost server session counts: the statement opens it again.
vlt::db::Connection *connessione(vlt::db::Connection &conn) {
    return conn.isOpen() || conn.sessionLost() ? &conn : nullptr;
}

Errore erroreConnessione() {
    return {kErrChiuso, QLatin1String(kTxtChiuso), true};
}

// The connection to run on, or why the statement cannot run: no connection,
// or a name that is not plain.
Errore connessionePer(vlt::db::Connection &conn, const QString &table, const QString &column,
                      vlt::db::Connection **c) {
    *c = connessione(conn);
    if (!*c)
        return erroreConnessione();
    // A name cannot be bound as a parameter, so it is checked here before any SQL is built from
    // it.
    if (!NomeSQLSemplice(table))
        return erroreNome(table);
    if (!NomeSQLSemplice(column))
        return erroreNome(column);
    return {};
}

// prefix + zeros + n, width characters in all; false when n does not fit.
bool formaImbottita(const QString &prefix, qint64 n, int width, QString *out) {
    // With prefix "AB", n 42 and width 6 there are 6 - 2 - 2 = 2 zeros, giving "AB0042"; with
    // width 3 the count is -1, so the result is false and out keeps its old value.
    const QString digits = QString::number(n);
    const int zeros = width - int(digits.size()) - int(prefix.size());
    if (zeros < 0)
        return false;
    *out = prefix + QString(zeros, QLatin1Char('0')) + digits;
    return true;
}

QString testoData(const QDateTime &dt) {
    QString s = dt.date().toString(FormatoDataBreve());
    // Midnight counts as no time, so a date read back with 00:00:00 shows as the date alone.
    if (dt.time() != QTime(0, 0))
        s += QLatin1Char(' ') + dt.time().toString(QStringLiteral("HH:mm:ss"));
    return s;
}

// A value as the user reads it. Dates stored as text in the database's own
// form are shown as dates too.
} // namespace

QString TestoDiValore(const QVariant &v) {
    static const QRegularExpression dataTesto(
        QStringLiteral("^\\d{4}-\\d{2}-\\d{2}( \\d{2}:\\d{2}:\\d{2})?$"));
    switch (v.typeId()) {
    case QMetaType::QDate:
        return testoData(QDateTime(v.toDate(), QTime(0, 0)));
    case QMetaType::QDateTime:
        return testoData(v.toDateTime());
    case QMetaType::Double:
    case QMetaType::Float: {
        QLocale loc;
        // The decimal sign follows the locale, but thousands are not grouped.
        loc.setNumberOptions(QLocale::OmitGroupSeparator);
        return loc.toString(v.toDouble(), 'g', QLocale::FloatingPointShortest);
    }
    case QMetaType::Bool:
        return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case QMetaType::QString: {
        const QString s = v.toString();
        if (dataTesto.match(s).hasMatch()) {
            QDateTime dt = QDateTime::fromString(s, s.size() == 10 ? QStringLiteral("yyyy-MM-dd")
                                                                   : QStringLiteral("yyyy-MM-dd HH:mm:ss"));
            // The pattern checks only the digits' places: "2024-02-31" matches it but is no date,
            // so it is shown as stored.
            if (dt.isValid())
                return testoData(dt);
        }
        return s;
    }
    default:
        return v.toString();
    }
}

// Takes ASCII letters, digits and underscore only, so a qualified name such as "Contatti.Nome", a
// quoted one or an empty one is refused.
bool NomeSQLSemplice(const QString &name) {
    if (name.isEmpty())
        return false;
    for (QChar ch : name) {
        const char16_t u = ch.unicode();
        const bool ok =
            (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9') || u == u'_';
        if (!ok)
            return false;
    }
    return true;
}

// Shows no message: a closed connection, a refused name and a failed query each give an empty
// QVariant, which a caller testing for null cannot tell from a stored Null.
QVariant DLookup(vlt::db::Connection &conn, const QString &column, const QString &table, const QString &where,
                 const QVariantList &params) {
    vlt::db::Connection *c = connessione(conn);
    if (!c || !NomeSQLSemplice(column) || !NomeSQLSemplice(table))
        return {};
    QString sql = QStringLiteral("SELECT %1 FROM %2").arg(column, table);
    if (!where.isEmpty())
        sql += QStringLiteral(" WHERE ") + where;
    bool ok = false;
    QVariant v = c->scalar(sql, params, &ok);
    return ok ? v : QVariant();
}

// True only when a row was changed. False comes after a message for a failure, but without one
// when no row matched. The where text must not be empty, because the statement writes its WHERE
// regardless.
bool UpdateField(vlt::db::Connection &conn, const QString &table, const QString &column,
                 const QVariant &value, const QString &where, const QVariantList &params) {
    static const QString luogo = QStringLiteral("UpdateField ");
    vlt::db::Connection *c = nullptr;
    Errore e = connessionePer(conn, table, column, &c);
    if (e.fallito) {
        MostraErrore(luogo, e.numero, e.testo);
        return false;
    }
    // Only the first matching row changes, found by its physical row id.
    const QString rowId =
        c->dialect() == vlt::db::Dialect::PostgreSQL ? QStringLiteral("ctid") : QStringLiteral("rowid");
    // For Contatti, Note and "IDContatto = ?" on SQLite this gives UPDATE Contatti SET Note = ?
    // WHERE rowid = (SELECT rowid FROM Contatti WHERE IDContatto = ? LIMIT 1). All four texts go
    // into one arg call, so a percent sign followed by a digit in the where text is not taken for
    // a place marker.
    const QString sql = QStringLiteral("UPDATE %1 SET %2 = ? WHERE %3 = (SELECT %3 FROM %1 WHERE %4 LIMIT 1)")
                            .arg(table, column, rowId, where);
    // The new value comes first because its placeholder stands before those of the where text.
    QVariantList all{value};
    all += params;
    // Inside a caller's transaction the write is the caller's; else it waits
    // its turn like every other write, within the bound.
    std::optional<vlt::db::QueuedWriteTransaction> tx;
    if (!c->inTransaction()) {
        tx.emplace(*c);
        if (tx->busy()) {
            MostraAvviso(QStringLiteral("DB07"));
            return false;
        }
        if (!tx->active()) {
            e = erroreDB(*c);
            MostraErrore(luogo, e.numero, e.testo);
            return false;
        }
    }
    if (!c->exec(sql, all)) {
        // The error is taken before the rollback, which works on the same connection, so that the
        // message tells of the failed UPDATE.
        e = erroreDB(*c);
        if (tx)
            tx->rollback();
        MostraErrore(luogo, e.numero, e.testo);
        return false;
    }
    // Taken before the commit, so that it is the UPDATE's own count.
    const bool cambiata = c->rowsAffected() > 0;
    if (tx && !tx->commit()) {
        e = erroreDB(*c);
        MostraErrore(luogo, e.numero, e.testo);
        return false;
    }
    return cambiata;
}

// Writes the value only if the field still holds what the user was shown; otherwise nothing is
// written and the caller gets CambiatoAltrove, with the stored text in storedNow if it asked for
// it.
EsitoTestoMostrato AggiornaCampoMostrato(vlt::db::Connection &conn, const QString &table,
                                         const QString &column, const QString &where,
                                         const QVariantList &params, const QString &shown,
                                         const QVariant &value, QString *storedNow) {
    static const QString luogo = QStringLiteral("AggiornaCampoMostrato ");
    vlt::db::Connection *c = nullptr;
    Errore e = connessionePer(conn, table, column, &c);
    if (e.fallito) {
        MostraErrore(luogo, e.numero, e.testo);
        return EsitoTestoMostrato::NonScritto;
    }
    vlt::db::QueuedWriteTransaction tx(*c);
    if (tx.busy()) {
        MostraAvviso(QStringLiteral("DB07"));
        return EsitoTestoMostrato::NonScritto;
    }
    bool letto = false;
    const QVariant v = tx.active()
                           ? c->scalar(QStringLiteral("SELECT %1 FROM %2 WHERE %3").arg(column, table, where),
                                       params, &letto)
                           : QVariant();
    if (!letto) {
        e = erroreDB(*c);
        MostraErrore(luogo, e.numero, e.testo);
        return EsitoTestoMostrato::NonScritto;
    }
    const QString ora = v.isNull() ? QString() : v.toString().trimmed();
    // Blanks at the ends are ignored and Null equals empty text. With "Rossi" shown and "Verdi" to
    // write, a stored "Bianchi" stops the write, while a stored "Verdi" goes on, as it is already
    // the wanted text.
    if (ora != shown.trimmed() && ora != value.toString().trimmed()) {
        if (storedNow)
            *storedNow = ora;
        return EsitoTestoMostrato::CambiatoAltrove;
    }
    // UpdateField finds the transaction open and leaves the commit to this function; it shows its
    // own failures, so none is shown again here.
    if (!UpdateField(*c, table, column, value, where, params))
        return EsitoTestoMostrato::NonScritto;
    if (!tx.commit()) {
        e = erroreDB(*c);
        MostraErrore(luogo, e.numero, e.testo);
        return EsitoTestoMostrato::NonScritto;
    }
    return EsitoTestoMostrato::Scritto;
}

// Only null is replaced; a zero or an empty text that is not null passes through.
QVariant Nz(const QVariant &v, const QVariant &def) {
    return v.isNull() ? def : v;
}

// Text of blanks alone, or none, becomes Null; other text is returned whole, with its outer
// blanks.
QVariant VuotoANull(const QString &text) {
    for (QChar ch : text)
        if (ch != QLatin1Char(' '))
            return text;
    return {};
}

QString Apice() {
    return QStringLiteral("'");
}

// The highest key plus start, or start itself for an empty table; -1 on failure. Nothing is
// reserved: until the row is inserted, another call gives the same number.
qint64 GeneraIDNumerico(vlt::db::Connection &conn, const QString &table, const QString &keyColumn,
                        const QString &prefix, int start, int width, GuastoDB *guasto) {
    qint64 n = 0;
    vlt::db::Connection *c = nullptr;
    Errore e = connessionePer(conn, table, keyColumn, &c);
    if (!e.fallito) {
        bool ok = false;
        // A deleted row's key stays its own: see RetiredKeys.h.
        const QString ritirate = NomeChiaviRitirate(table);
        // The outer MAX skips a Null from either side. With 7 the highest stored key, 9 the
        // highest retired one and start 1, the result is 10.
        const QVariant max =
            ritirate.isEmpty()
                ? c->scalar(QStringLiteral("SELECT MAX(%1) FROM %2").arg(keyColumn, table), {}, &ok)
                : c->scalar(QStringLiteral("SELECT MAX(k) FROM (SELECT MAX(%1) AS k FROM %2 UNION ALL SELECT "
                                           "MAX(KeyNumber) FROM RetiredKeys WHERE TableName = ?) AS m")
                                .arg(keyColumn, table),
                            {ritirate}, &ok);
        // Stays true for a Null maximum, which counts as 0; a key text that is not a number turns
        // it false.
        bool numero = true;
        const qint64 m = max.isNull() ? 0 : max.toLongLong(&numero);
        QString padded;
        // The query's outcome is tested first, since a failed read could otherwise pass for an
        // empty table.
        if (!ok)
            e = erroreDB(*c);
        else if (!numero)
            e = {kErrTipo, QLatin1String(kTxtTipo), true};
        else if (!formaImbottita(prefix, m + start, width, &padded))
            e = {kErrArgomento, QLatin1String(kTxtArgomento), true};
        else
            n = m + start;
    }
    if (e.fallito) {
        // A caller that passes guasto gets the failure there and must report it itself; otherwise
        // a message is shown here.
        if (guasto)
            *guasto = {e.numero, e.testo};
        else
            MostraErroreBreve(QStringLiteral("GeneraIDNumerico "), e.numero, e.testo);
        return -1;
    }
    return n;
}

// Without a prefix the key is the padded number from GeneraIDNumerico; with one, the keys are text
// and a free one is sought by counting up. An empty result means failure.
QString GeneraID(vlt::db::Connection &conn, const QString &table, const QString &keyColumn,
                 const QString &prefix, int start, int width, GuastoDB *guasto) {
    if (prefix.isEmpty()) {
        const qint64 n = GeneraIDNumerico(conn, table, keyColumn, prefix, start, width, guasto);
        QString key;
        if (n < 0 || !formaImbottita(prefix, n, width, &key))
            return {};
        return key;
    }
    static const QString luogo = QStringLiteral("GeneraID ");
    QString key;
    vlt::db::Connection *c = nullptr;
    Errore e = connessionePer(conn, table, keyColumn, &c);
    if (!e.fallito) {
        // The stored keys (0) and, read along, the deleted rows' (1), which
        // stay theirs: see RetiredKeys.h.
        const QString ritirate = NomeChiaviRitirate(table);
        vlt::db::Recordset rs =
            ritirate.isEmpty()
                ? c->query(QStringLiteral("SELECT %1, 0 FROM %2").arg(keyColumn, table))
                : c->query(QStringLiteral("SELECT %1, 0 FROM %2 UNION ALL SELECT KeyText, 1 FROM RetiredKeys "
                                          "WHERE TableName = ? AND KeyText IS NOT NULL")
                               .arg(keyColumn, table),
                           {ritirate});
        if (!rs.isOpen()) {
            e = erroreDB(*c);
        } else if (rs.RecordCount() == 0) {
            if (!formaImbottita(prefix, start, width, &key))
                e = {kErrArgomento, QLatin1String(kTxtArgomento), true};
        } else {
            // Keys compare without regard to case, as text columns do.
            QSet<QString> taken;
            qint64 righe = 0;
            for (int i = 0; i < rs.RecordCount(); ++i) {
                taken.insert(rs.row(i).at(0).toString().toLower());
                // Retired keys block their own text but do not raise the starting number.
                righe += rs.row(i).at(1).toInt() == 0 ? 1 : 0;
            }
            // Counting up from the row count: a gap below it stays a gap.
            qint64 n = righe + start;
            // With "C0001", "C0002" and "C0004" stored, start 1 and width 5, n begins at 3 + 1 =
            // 4; "C0004" is taken, so the key is "C0005". The loop ends at a free key or when the
            // number outgrows the width.
            for (;;) {
                if (!formaImbottita(prefix, n, width, &key)) {
                    e = {kErrArgomento, QLatin1String(kTxtArgomento), true};
                    // A failed formaImbottita leaves key as it was, here possibly a candidate
                    // already taken.
                    key.clear();
                    break;
                }
                if (!taken.contains(key.toLower()))
                    break;
                ++n;
            }
        }
    }
    if (e.fallito) {
        if (guasto)
            *guasto = {e.numero, e.testo};
        else
            MostraErroreBreve(luogo, e.numero, e.testo);
        return {};
    }
    return key;
}

// Month, day and year whatever the locale: 5 March 2024 at 14:07 gives "03/05/2024 14.07.00".
// Midnight gives the date alone, and milliseconds are dropped.
QString FormattaDataSQL(const QDateTime &dt) {
    const QDate d = dt.date();
    const QTime t = dt.time();
    auto due = [](int v) { return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0')); };
    QString s =
        due(d.month()) + QLatin1Char('/') + due(d.day()) + QLatin1Char('/') + QString::number(d.year());
    if (t.hour() != 0 || t.minute() != 0 || t.second() != 0)
        s += QLatin1Char(' ') + due(t.hour()) + QLatin1Char('.') + due(t.minute()) + QLatin1Char('.') +
             due(t.second());
    return s;
}

bool VerificaEmail(const QString &text) {
    return text.indexOf(QLatin1Char('@'), 1) >= 1 && text.indexOf(QLatin1Char('.'), 1) >= 1;
}

// Makes only the last folder of the path, so its parent must exist; the outcome is not passed
// back.
void CreaCartella(const QString &path) {
    QDir().mkdir(path);
}
