/*
 * Turns a user's sectors, own-entries right and notifications into SQL conditions with bound
 * values. The facts are read first and then composed into text; a failed read leaves a condition
 * that matches nothing, while user 1 gets no restriction. Checks on a single row either count it
 * under such a condition or, for an entry, judge it in one statement that spells the same rules
 * out again, so a changed rule has to be changed in both places. Entry notifications follow the
 * signed-in user held in the run state, case notifications the user asked about.
 */
#include "core/register/CondizioniVisibilita.h"

#include "core/database/DataAccess.h"
#include "core/database/LetturaValore.h"
#include "core/startup/ErrorReport.h"
#include "core/startup/RunState.h"
#include "platform/db/Recordset.h"

namespace {

// The sectors visible to a user: managed by all users, or linked to him.
const QString kSettoriVisibili =
    QStringLiteral("SELECT Settori.IDSettore FROM Settori LEFT JOIN DettaglioSettoriUtenti "
                   "ON Settori.IDSettore = DettaglioSettoriUtenti.IDSettore "
                   "WHERE Settori.GestitoDaTuttiGliUtenti <> 0 OR DettaglioSettoriUtenti.IDUtente = ?");

// Visible (V) and hidden (H) sectors of a user.
bool contaSettori(vlt::db::Connection &conn, int idUtente, qint64 *visibili, qint64 *nascosti, GuastoDB *g) {
    QVariant totale, vis;
    if (!LeggiValore(conn, QStringLiteral("SELECT COUNT(*) FROM Settori"), {}, &totale, g))
        return false;
    // EXISTS counts a sector once however many link rows the user has for it, which keeps the
    // subtraction below right: with 10 sectors, 4 of them visible, 6 are hidden.
    if (!LeggiValore(conn,
                     QStringLiteral("SELECT COUNT(*) FROM Settori WHERE Settori.GestitoDaTuttiGliUtenti <> 0 "
                                    "OR EXISTS (SELECT 1 FROM DettaglioSettoriUtenti "
                                    "WHERE DettaglioSettoriUtenti.IDSettore = Settori.IDSettore "
                                    "AND DettaglioSettoriUtenti.IDUtente = ?)"),
                     {idUtente}, &vis, g))
        return false;
    *visibili = vis.toLongLong();
    *nascosti = totale.toLongLong() - *visibili;
    return true;
}

} // namespace

CondizioneSQL CondizioneNessunaRiga() {
    return {QStringLiteral("1 = 0"), {}};
}

namespace {

// What a user's two conditions rest on, as read.
struct BasiVisibilita {
    bool propri = false; // he sees only his own entries
    qint64 visibili = 0, nascosti = 0;
    qint64 protocolliNotificati = 0; // to the signed-in user
    qint64 praticheNotificate = 0;   // to him
};

// Builds the entry condition in one of three shapes: nothing visible, sectors only, or sectors
// plus notified entries. It reads no table, so both the step-by-step reader and the one-statement
// reader share it. *out must arrive empty, because the shape for no visible sector sets no values
// unless the own-entries right applies.
void componiCondizioneProtocolli(int idUtente, int corrente, const BasiVisibilita &b,
                                 CondizioneProtocolli *out) {
    CondizioneProtocolli &r = *out;
    // The unary plus keeps these terms off the indexes: a sector or a user
    // spans every year, so the register's date range (and its key range)
    // drives the plan instead, with or without the planner's statistics.
    QString s = QStringLiteral("+Protocolli.IDSettore IN (") + kSettoriVisibili + QLatin1Char(')');
    // The values grow in step with the text: each ? added to the condition needs its value
    // appended at the same point, since binding goes by position.
    QVariantList sp{idUtente};
    if (b.propri) {
        // The own-entries limit is joined to the sector term before notifications are added, so an
        // entry notified to the signed-in user stays visible even when another user registered it.
        s = QStringLiteral("(") + s + QStringLiteral(") AND (+Protocolli.IDUtente = ?)");
        sp << idUtente;
    }
    if (b.visibili == 0 && b.protocolliNotificati == 0) {
        // Sector keys start at 1: no entry.
        if (b.propri) {
            r.sql = QStringLiteral("(Protocolli.IDSettore = 0) AND (Protocolli.IDUtente = ?)");
            r.values = {idUtente};
        } else {
            r.sql = QStringLiteral("Protocolli.IDSettore = 0");
        }
        // Without a visible sector there is none to file a new entry under, so the command is
        // switched off whatever the user's permissions say.
        r.NuovoEnabled = false;
        return;
    }
    if (b.protocolliNotificati == 0) {
        r.sql = s;
        r.values = sp;
    } else {
        // Both sides are parenthesised because the left one may already hold an AND. For user 5
        // with the own-entries right and user 8 signed in, the bound values are 5, 5, 8.
        r.sql =
            QStringLiteral("(") + s +
            QStringLiteral(") OR (+Protocolli.IDProtocollo IN (SELECT DettaglioProtocolliUtenti.IDProtocollo "
                           "FROM DettaglioProtocolliUtenti WHERE DettaglioProtocolliUtenti.IDUtente = ?))");
        r.values = sp;
        r.values << corrente;
    }
    // Notified entries can be read but give no sector to write in, so with no visible sector a new
    // entry stays disabled; otherwise the user's own permission decides.
    r.NuovoEnabled = b.visibili == 0 ? false : !Stato().PermessiUtente.NuovoDisabilitato;
}

// Builds the case-file condition from the counts. It returns without touching *out when no sector
// is hidden, so callers must pass it empty, which stands for no restriction.
void componiCondizionePratiche(int idUtente, const BasiVisibilita &b, CondizioneSQL *out) {
    // Every sector visible: every case file.
    if (b.nascosti == 0)
        return;
    CondizioneSQL &r = *out;
    // A case file without a sector is shown to everyone. It needs its own IS NULL term, because a
    // Null key never satisfies IN.
    r.sql = QStringLiteral("(Pratiche.IDSettore IN (") + kSettoriVisibili +
            QStringLiteral(")) OR (Pratiche.IDSettore IS NULL)");
    r.values = {idUtente};
    // The notification term is added only when the count found some, which spares the statement a
    // subquery that could match nothing.
    if (b.praticheNotificate > 0) {
        r.sql = QStringLiteral("(") + r.sql +
                QStringLiteral(") OR (Pratiche.IDPratica IN (SELECT DettaglioPraticheUtenti.IDPratica "
                               "FROM DettaglioPraticheUtenti WHERE DettaglioPraticheUtenti.IDUtente = ?))");
        r.values << idUtente;
    }
}

} // namespace

// Reads the facts one at a time and stops at the first failure, whose number and description are
// left in *guasto. On success it also decides NuovoEnabled.
bool LeggiCondizioneProtocolli(vlt::db::Connection &conn, int idUtente, CondizioneProtocolli *out,
                               GuastoDB *guasto) {
    CondizioneProtocolli &r = *out;
    r = {};
    // User 1 leaves with an empty condition and NuovoEnabled unset, before anything is read.
    if (idUtente == 1)
        return true;
    GuastoDB &g = *guasto;
    auto fallita = [&]() {
        // Closed, never open: a half-built condition must not show every entry.
        r = {};
        // The cast assigns the base part alone, so NuovoEnabled stays unset as the reset above
        // left it and the bar keeps its present setting after a failure.
        static_cast<CondizioneSQL &>(r) = CondizioneNessunaRiga();
        return false;
    };

    QVariant soloPropri;
    if (!LeggiValore(conn, QStringLiteral("SELECT VisualizzaSoloPropri FROM Utenti WHERE IDUtente = ?"),
                     {idUtente}, &soloPropri, &g))
        return fallita();
    BasiVisibilita b;
    // A Null right counts as not limited to own entries.
    b.propri = !soloPropri.isNull() && soloPropri.toInt() != 0;

    if (!contaSettori(conn, idUtente, &b.visibili, &b.nascosti, &g))
        return fallita();

    // Notifications always name the signed-in user.
    const int corrente = Stato().IDUtenteCorrente;
    QVariant notificati;
    if (!LeggiValore(conn,
                     QStringLiteral("SELECT COUNT(*) FROM DettaglioProtocolliUtenti WHERE IDUtente = ?"),
                     {corrente}, &notificati, &g))
        return fallita();
    b.protocolliNotificati = notificati.toLongLong();
    componiCondizioneProtocolli(idUtente, corrente, b, &r);
    return true;
}

// After the box the condition still goes back to the caller. It then matches no row, so a failed
// read gives an empty list rather than the whole register.
CondizioneProtocolli CondizioneBarraProtocolli(vlt::db::Connection &conn, int idUtente) {
    CondizioneProtocolli r;
    GuastoDB g;
    if (!LeggiCondizioneProtocolli(conn, idUtente, &r, &g))
        MostraErrore(QStringLiteral("CondizioneBarraProtocolli "), conn, g.numero, g.descrizione);
    return r;
}

// Needs three reads: the two sector counts and the case notifications. The own-entries right plays
// no part for case files.
bool LeggiCondizionePratiche(vlt::db::Connection &conn, int idUtente, CondizioneSQL *out, GuastoDB *g) {
    *out = {};
    if (idUtente == 1)
        return true;
    BasiVisibilita b;
    QVariant notificati;
    // His own notifications: whoever is signed in, the condition is his.
    if (!contaSettori(conn, idUtente, &b.visibili, &b.nascosti, g) ||
        !LeggiValore(conn, QStringLiteral("SELECT COUNT(*) FROM DettaglioPraticheUtenti WHERE IDUtente = ?"),
                     {idUtente}, &notificati, g)) {
        *out = CondizioneNessunaRiga();
        return false;
    }
    b.praticheNotificate = notificati.toLongLong();
    componiCondizionePratiche(idUtente, b, out);
    return true;
}

// Gives the same two conditions as the separate readers by filling one BasiVisibilita from a
// single row and passing it to the same two composers. A fact added to either reader has to be
// added to this statement as well.
bool ReadBothConditions(vlt::db::Connection &conn, int idUtente, CondizioneProtocolli *protocolli,
                        CondizioneSQL *pratiche, GuastoDB *g) {
    *protocolli = {};
    *pratiche = {};
    if (idUtente == 1)
        return true;
    // Used for the entry notifications alone; the case notifications count those of idUtente. This
    // is why the third of the four bound values differs from the others.
    const int corrente = Stato().IDUtenteCorrente;
    auto fallita = [&] {
        static_cast<CondizioneSQL &>(*protocolli) = CondizioneNessunaRiga();
        *pratiche = CondizioneNessunaRiga();
        return false;
    };
    if (!ConnessioneAperta(conn, g))
        return fallita();
    // What the two readers above ask one by one, as one row.
    const vlt::db::Recordset rs = conn.query(
        QStringLiteral("SELECT (SELECT VisualizzaSoloPropri FROM Utenti WHERE IDUtente = ?), "
                       "(SELECT COUNT(*) FROM Settori), (SELECT COUNT(*) FROM Settori WHERE "
                       "Settori.GestitoDaTuttiGliUtenti <> 0 OR EXISTS (SELECT 1 FROM DettaglioSettoriUtenti "
                       "WHERE DettaglioSettoriUtenti.IDSettore = Settori.IDSettore "
                       "AND DettaglioSettoriUtenti.IDUtente = ?)), "
                       "(SELECT COUNT(*) FROM DettaglioProtocolliUtenti WHERE IDUtente = ?), "
                       "(SELECT COUNT(*) FROM DettaglioPraticheUtenti WHERE IDUtente = ?)"),
        {idUtente, idUtente, corrente, idUtente});
    // A SELECT made of scalar subqueries gives one row even for an unknown user, whose right is
    // then Null, so a result without a row is treated as a failure. An open result may carry no
    // error text, hence the fixed description.
    if (!rs.isOpen() || !rs.hasCurrent()) {
        *g = {conn.lastNativeError(), rs.isOpen() ? QStringLiteral("no row") : conn.lastError()};
        return fallita();
    }
    const QVariantList v = rs.row(0);
    BasiVisibilita b;
    b.propri = !v.value(0).isNull() && v.value(0).toInt() != 0;
    b.visibili = v.value(2).toLongLong();
    // Column 1 holds all sectors and column 2 the visible ones, so the hidden count needs the
    // visible one set first. The column order must follow the SELECT list above.
    b.nascosti = v.value(1).toLongLong() - b.visibili;
    b.protocolliNotificati = v.value(3).toLongLong();
    b.praticheNotificate = v.value(4).toLongLong();
    componiCondizioneProtocolli(idUtente, corrente, b, protocolli);
    componiCondizionePratiche(idUtente, b, pratiche);
    return true;
}

CondizioneSQL CondizioneBarraPratiche(vlt::db::Connection &conn, int idUtente) {
    CondizioneSQL r;
    GuastoDB g;
    if (!LeggiCondizionePratiche(conn, idUtente, &r, &g))
        MostraErrore(QStringLiteral("CondizioneBarraPratiche "), conn, g.numero, g.descrizione);
    return r;
}

CondizioneSQL CondizionePraticheVisibili(vlt::db::Connection &conn, int idUtente) {
    return CondizionePraticheVisibili(CondizioneBarraPratiche(conn, idUtente));
}

// An empty condition passes through unchanged, so callers can still read it as no restriction.
// Otherwise the text is wrapped in a subquery on Pratiche, because it names that table and a
// picker's own query may not. Wrapping adds no placeholder, so the values stay as they are.
CondizioneSQL CondizionePraticheVisibili(CondizioneSQL c) {
    if (c.sql.isEmpty())
        return c;
    c.sql = QStringLiteral("IDPratica IN (SELECT Pratiche.IDPratica FROM Pratiche WHERE ") + c.sql +
            QLatin1Char(')');
    return c;
}

namespace {
// Whether the row of that key passes the condition; false with the failure
// when it could not be read.
bool leggiRigaVisibile(vlt::db::Connection &conn, const QString &tabella, const QString &colonna, int chiave,
                       const CondizioneSQL &c, bool *visibile, GuastoDB *g) {
    // Table and column names are pasted into the text, so they must be fixed names from the code;
    // the key is bound.
    QString sql = QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %1.%2 = ?").arg(tabella, colonna);
    QVariantList valori{chiave};
    if (!c.sql.isEmpty()) {
        // The parentheses hold the condition's top-level OR together. Without them "key = 7 AND a
        // OR b" would also count other rows that satisfy b, and a hidden row would pass as
        // visible.
        sql += QStringLiteral(" AND (") + c.sql + QLatin1Char(')');
        valori << c.values;
    }
    QVariant n;
    *visibile = false;
    if (!LeggiValore(conn, sql, valori, &n, g))
        return false;
    *visibile = n.toLongLong() > 0;
    return true;
}

// The same, a failure shown: a condition that could not be built matches nothing.
bool rigaVisibile(vlt::db::Connection &conn, const QString &tabella, const QString &colonna, int chiave,
                  const CondizioneSQL &c, const char *dove) {
    bool visibile = false;
    GuastoDB g;
    if (!leggiRigaVisibile(conn, tabella, colonna, chiave, c, &visibile, &g)) {
        MostraErrore(QString::fromLatin1(dove), conn, g.numero, g.descrizione);
        return false;
    }
    return visibile;
}
} // namespace

// Judges one entry in a single read and tells a missing entry from one that is hidden. Its
// visibility expression repeats the rules of componiCondizioneProtocolli, with subqueries in place
// of the counts read beforehand.
bool LeggiProtocolloPerUtente(vlt::db::Connection &conn, int idUtente, int idProtocollo,
                              ProtocolloPerUtente *out, GuastoDB *g) {
    *out = {};
    if (!ConnessioneAperta(conn, g))
        return false;
    // The conditions above in one statement: his sectors, or a sector 0 when
    // he has none and nothing is notified to him; only his own entries when
    // he sees only those; or an entry notified to the signed-in user.
    QString visibile = QStringLiteral("1 = 1");
    QVariantList valori;
    if (idUtente != 1) {
        const int corrente = Stato().IDUtenteCorrente;
        visibile = QStringLiteral("((+Protocolli.IDSettore IN (") + kSettoriVisibili +
                   QStringLiteral(
                       ") OR (Protocolli.IDSettore = 0 AND NOT EXISTS (SELECT 1 FROM Settori WHERE "
                       "Settori.GestitoDaTuttiGliUtenti <> 0 OR EXISTS (SELECT 1 FROM DettaglioSettoriUtenti "
                       "WHERE DettaglioSettoriUtenti.IDSettore = Settori.IDSettore AND "
                       "DettaglioSettoriUtenti.IDUtente = ?)) AND NOT EXISTS (SELECT 1 FROM "
                       "DettaglioProtocolliUtenti WHERE DettaglioProtocolliUtenti.IDUtente = ?))) "
                       "AND (NOT EXISTS (SELECT 1 FROM Utenti WHERE Utenti.IDUtente = ? AND "
                       "Utenti.VisualizzaSoloPropri <> 0) OR +Protocolli.IDUtente = ?)) "
                       "OR +Protocolli.IDProtocollo IN (SELECT DettaglioProtocolliUtenti.IDProtocollo FROM "
                       "DettaglioProtocolliUtenti WHERE DettaglioProtocolliUtenti.IDUtente = ?)");
        // One value for each ? in text order: sector list, visible sectors, notifications,
        // own-entries right, entry's user, notifications. The entry's key is appended last because
        // its ? stands in the WHERE, after the SELECT list.
        valori = {idUtente, idUtente, corrente, idUtente, idUtente, corrente};
    }
    // The aggregates give one row even when the key matches nothing: the count is then 0 and the
    // other two are Null. A CASE whose condition is Null, as for an entry without a sector, falls
    // to ELSE and counts as not visible.
    const vlt::db::Recordset rs = conn.query(
        QStringLiteral("SELECT COUNT(*), MAX(Protocolli.IDPratica), SUM(CASE WHEN ") + visibile +
            QStringLiteral(" THEN 1 ELSE 0 END) FROM Protocolli WHERE Protocolli.IDProtocollo = ?"),
        valori << idProtocollo);
    if (!rs.isOpen() || !rs.hasCurrent()) {
        *g = {conn.lastNativeError(), rs.isOpen() ? QStringLiteral("no row") : conn.lastError()};
        return false;
    }
    const QVariantList r = rs.row(0);
    out->esiste = r.value(0).toLongLong() > 0;
    out->IDPratica = r.value(1);
    out->visibile = out->esiste && r.value(2).toLongLong() > 0;
    return true;
}

bool LeggiProtocolloVisibile(vlt::db::Connection &conn, int idUtente, int idProtocollo, bool *visibile,
                             GuastoDB *g) {
    ProtocolloPerUtente p;
    *visibile = false;
    if (!LeggiProtocolloPerUtente(conn, idUtente, idProtocollo, &p, g))
        return false;
    *visibile = p.visibile;
    return true;
}

// The row is read only if the condition could be built, and *visibile has a meaning only after a
// true return.
bool LeggiPraticaVisibile(vlt::db::Connection &conn, int idUtente, int idPratica, bool *visibile,
                          GuastoDB *g) {
    CondizioneSQL c;
    return LeggiCondizionePratiche(conn, idUtente, &c, g) &&
           leggiRigaVisibile(conn, QStringLiteral("Pratiche"), QStringLiteral("IDPratica"), idPratica, c,
                             visibile, g);
}

// The condition is built first, with its own box on failure. It then matches no row, so the count
// that follows answers false.
bool ProtocolloVisibile(vlt::db::Connection &conn, int idUtente, int idProtocollo) {
    return rigaVisibile(conn, QStringLiteral("Protocolli"), QStringLiteral("IDProtocollo"), idProtocollo,
                        CondizioneBarraProtocolli(conn, idUtente), "ProtocolloVisibile ");
}

bool PraticaVisibile(vlt::db::Connection &conn, int idUtente, int idPratica) {
    return rigaVisibile(conn, QStringLiteral("Pratiche"), QStringLiteral("IDPratica"), idPratica,
                        CondizioneBarraPratiche(conn, idUtente), "PraticaVisibile ");
}

// Accepts the key as a number or as text: " 12 " becomes 12 if that case is visible. Empty,
// non-numeric and hidden keys all give Null, so the caller cannot tell a hidden case from a
// missing link.
QVariant PraticaMostrabile(vlt::db::Connection &conn, int idUtente, const QVariant &IDPratica) {
    if (IDPratica.isNull() || !IDPratica.isValid() || IDPratica.toString().trimmed().isEmpty())
        return {};
    bool numero = false;
    const int id = IDPratica.toString().trimmed().toInt(&numero);
    if (!numero || !PraticaVisibile(conn, idUtente, id))
        return {};
    return id;
}

// Builds a text such as "1:3,7," for a user limited to his own entries who sees sectors 3 and 7.
// The fixed sort order makes equal rights give equal texts, so two results can be compared
// directly.
QString ImprontaVisibilita(vlt::db::Connection &conn, int idUtente) {
    // His right and his sectors in one statement: the right on every row,
    // and on the one row that stands for no sector.
    vlt::db::Recordset rs = conn.query(
        QStringLiteral("SELECT u.propri, Settori.IDSettore FROM (SELECT (SELECT VisualizzaSoloPropri FROM "
                       "Utenti WHERE IDUtente = ?) AS propri) AS u LEFT JOIN Settori ON "
                       "Settori.GestitoDaTuttiGliUtenti <> 0 OR EXISTS (SELECT 1 FROM DettaglioSettoriUtenti "
                       "WHERE DettaglioSettoriUtenti.IDSettore = Settori.IDSettore AND "
                       "DettaglioSettoriUtenti.IDUtente = ?) ORDER BY Settori.IDSettore"),
        {idUtente, idUtente});
    if (!rs.isOpen() || !rs.hasCurrent())
        return {};
    // The LEFT JOIN keeps one row with a Null sector when none is visible. The text is then just
    // "0:" or "1:", which stays distinct from the empty text of a failed read.
    const QVariant propri = rs.value(0);
    QString t = propri.isNull() ? QStringLiteral("0:") : propri.toString() + QLatin1Char(':');
    for (rs.MoveFirst(); rs.hasCurrent(); rs.MoveNext())
        if (!rs.value(1).isNull())
            t += rs.value(1).toString() + QLatin1Char(',');
    return t;
}

bool VerificaSettoreUtente(vlt::db::Connection &conn, int idUtente, int idSettore, GuastoDB *guasto) {
    if (idUtente == 1)
        return true;
    // A lookup that failed is no answer: it never reads as "not a member".
    GuastoDB g;
    QVariant tutti, membro;
    // The membership row is read only for a sector not managed by all users. If either read fails
    // the whole test is false and control drops to the failure exit below.
    if (LeggiValore(conn, QStringLiteral("SELECT GestitoDaTuttiGliUtenti FROM Settori WHERE IDSettore = ?"),
                    {idSettore}, &tutti, &g) &&
        (Nz(tutti, 0).toInt() != 0 ||
         LeggiValore(conn,
                     QStringLiteral("SELECT IDSettore FROM DettaglioSettoriUtenti WHERE IDSettore = ? AND "
                                    "IDUtente = ?"),
                     {idSettore, idUtente}, &membro, &g)))
        return Nz(tutti, 0).toInt() != 0 || Nz(membro, 0).toInt() != 0;
    if (guasto)
        *guasto = g;
    return false;
}

// The look-up returns the entry's own key when the link row exists and 0 stands in for Null, so
// the comparison gives the answer for a non-zero key.
bool VerificaProtocolloNotificato(vlt::db::Connection &conn, int idProtocollo, int idUtente) {
    return Nz(DLookup(conn, QStringLiteral("IDProtocollo"), QStringLiteral("DettaglioProtocolliUtenti"),
                      QStringLiteral("IDProtocollo = ? AND IDUtente = ?"), {idProtocollo, idUtente}),
              0)
               .toInt() == idProtocollo;
}
