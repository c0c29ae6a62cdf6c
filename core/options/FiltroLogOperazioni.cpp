/*
 * Turns the filters of the operations log into one SQL statement and the values for its
 * placeholders. ControllaDateLog has to pass first: ComponiQueryLog reads the dates through the
 * same LeggiDataLog but does not test the result. Conditions and values grow side by side, so each
 * value must be appended in the order its placeholder appears in the text. SelectDettaglioLog
 * stands apart and fetches one row by its key.
 */
#include "core/options/FiltroLogOperazioni.h"

#include "core/text/DateText.h"

#include <QDateTime>

QDate LeggiDataLog(const QString &testo) {
    return LeggiDataTesto(testo.trimmed());
}

// Tests the lower date, the upper date, then their order, and stops at the first failure. Blank
// boxes pass, and *campo is left untouched when nothing fails.
QString ControllaDateLog(const FiltroLog &f, int *campo) {
    auto esito = [campo](const char *chiave, int c) {
        if (campo)
            *campo = c;
        return QString::fromLatin1(chiave);
    };
    const QString da = f.dataDa.trimmed(), a = f.dataA.trimmed();
    if (!da.isEmpty() && !LeggiDataLog(da).isValid())
        return esito("0838", 0);
    if (!a.isEmpty() && !LeggiDataLog(a).isValid())
        return esito("0840", 1);
    // The same day in both boxes passes, since it selects that one whole day.
    if (!da.isEmpty() && !a.isEmpty() && LeggiDataLog(a) < LeggiDataLog(da))
        return esito("0842", 1);
    return {};
}

QueryLog ComponiQueryLog(const FiltroLog &f) {
    QStringList condizioni;
    QVariantList valori;
    if (!f.dataDa.isEmpty() || !f.dataA.isEmpty()) {
        // Both whole days are included: from the lower day's start to the
        // start of the day after the upper one.
        const QDate da = f.dataDa.trimmed().isEmpty() ? QDate(1800, 1, 1) : LeggiDataLog(f.dataDa);
        // With 2024-03-05 in both boxes the range runs from 5 March 00:00 up to, but without, 6
        // March 00:00. A blank box gets a far-off date, so the condition keeps its two
        // placeholders.
        const QDate a = f.dataA.trimmed().isEmpty() ? QDate(2300, 1, 1) : LeggiDataLog(f.dataA).addDays(1);
        condizioni << QStringLiteral("LogOperazioni.DataOra >= ? AND LogOperazioni.DataOra < ?");
        valori << QDateTime(da, QTime(0, 0)) << QDateTime(a, QTime(0, 0));
    }
    if (!f.utente.isEmpty()) {
        condizioni << QStringLiteral("Utenti.UserID = ?");
        valori << f.utente;
    }
    if (!f.testo.trimmed().isEmpty()) {
        QString t = f.testo.trimmed();
        // The backslash is doubled first; done last, it would also double those put before % and
        // _. The text 50%_a becomes 50\%\_a and matches literally.
        t.replace(QLatin1Char('\\'), QStringLiteral("\\\\"))
            .replace(QLatin1Char('%'), QStringLiteral("\\%"))
            .replace(QLatin1Char('_'), QStringLiteral("\\_"));
        condizioni << QStringLiteral("vlt_fold(LogOperazioni.Operazione) LIKE vlt_fold(?) ESCAPE '\\'");
        valori << QLatin1Char('%') + t + QLatin1Char('%');
    }
    if (!f.idProtocollo.isEmpty()) {
        condizioni << QStringLiteral("LogOperazioni.IDProtocollo = ?");
        // Text that is no number converts to 0, so the filter then looks for entry 0.
        valori << f.idProtocollo.toLongLong();
        // Live and deleted cases are joined under the alias Pratiche, so the reader's condition,
        // written on that name, applies to both. A log row is dropped when its text names a case
        // that fails the condition.
        if (!f.praticheVisibili.isEmpty()) {
            // The title is matched as text: its own % and _ are escaped.
            const QString titolo = QStringLiteral(
                "REPLACE(REPLACE(REPLACE(Pratiche.Titolo, '\\', '\\\\'), '%', '\\%'), '_', '\\_')");
            // The key becomes text so it can be joined into the LIKE patterns. In righe, line
            // breaks turn into spaces and one more is added at the end, so the pattern "% - 12 %"
            // finds key 12 even as the last word, but not in "- 123".
            const QString numero = QStringLiteral("CAST(Pratiche.IDPratica AS VARCHAR(20))");
            // By its key too ("title - key" ends with a space, a line break or
            // the text; "key (key - title)"): a row written under a title the
            // case had before.
            const QString righe =
                QStringLiteral("(REPLACE(REPLACE(LogOperazioni.Operazione, ?, ' '), ?, ' ') || ' ')");
            // A deleted case is judged as it was: by the title and sector kept
            // at its delete.
            condizioni << QStringLiteral(
                              "NOT EXISTS (SELECT 1 FROM (SELECT IDPratica, Titolo, IDSettore FROM "
                              "Pratiche UNION ALL SELECT IDPratica, Titolo, IDSettore FROM "
                              "PraticheEliminate) Pratiche WHERE NOT (") +
                              f.praticheVisibili.sql +
                              QStringLiteral(") AND (LogOperazioni.Operazione LIKE '%' || ") + titolo +
                              QStringLiteral(" || ' - ' || ") + numero +
                              QStringLiteral(" || '%' ESCAPE '\\' OR LogOperazioni.Operazione LIKE '%' || ") +
                              numero + QStringLiteral(" || ' - ' || ") + titolo +
                              QStringLiteral(" || '%' ESCAPE '\\' OR ") + righe +
                              QStringLiteral(" LIKE '% - ' || ") + numero +
                              QStringLiteral(" || ' %' OR LogOperazioni.Operazione LIKE '%' || ") + numero +
                              QStringLiteral(" || ' (' || ") + numero + QStringLiteral(" || ' - %'))");
            // The reader's condition stands before righe in the statement, so its values go first,
            // then the two line-break characters righe replaces.
            valori << f.praticheVisibili.values << QStringLiteral("\r") << QStringLiteral("\n");
        }
    }
    QueryLog q;
    // The left join keeps rows whose user is not found, with a Null UserID; the filter by user
    // drops them.
    q.select = QStringLiteral(
        "SELECT LogOperazioni.IDOperazione, LogOperazioni.DataOra, Utenti.UserID AS \"UserID\", "
        "LogOperazioni.Operazione AS \"Operazione\" "
        "FROM LogOperazioni LEFT JOIN Utenti ON LogOperazioni.IDUtente = Utenti.IDUtente");
    if (!condizioni.isEmpty())
        q.select +=
            QStringLiteral(" WHERE (") + condizioni.join(QStringLiteral(") AND (")) + QLatin1Char(')');
    q.valori = valori;
    return q;
}

// Takes one value, the IDOperazione. A row whose user or entry is not found is still returned,
// with the joined columns Null.
QString SelectDettaglioLog() {
    return QStringLiteral("SELECT LogOperazioni.DataOra, LogOperazioni.MACaddress, LogOperazioni.Operazione, "
                          "LogOperazioni.IDProtocollo, LogOperazioni.IDUtente, Utenti.UserID, "
                          "Protocolli.NumProtocollo, Protocolli.DataProtocollo, Protocolli.EntrataUscita "
                          "FROM (LogOperazioni LEFT JOIN Utenti ON LogOperazioni.IDUtente = Utenti.IDUtente) "
                          "LEFT JOIN Protocolli ON LogOperazioni.IDProtocollo = Protocolli.IDProtocollo "
                          "WHERE LogOperazioni.IDOperazione = ?");
}
