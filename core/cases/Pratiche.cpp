/*
 * Carries a case from creation to removal and builds the SQL that lists and searches cases. A new
 * case gets its number, row, visibility check and log row inside one write transaction. Its
 * documents are moved after the commit, and a failed move clears the stored folder name again.
 * Before a removal, whatever still points at the case is counted, and a count that could not be
 * read is kept apart from zero. Conditions travel as SQL text with a list of values, which must
 * stay in the order of the question marks.
 */
#include "core/cases/Pratiche.h"

#include "core/database/DataAccess.h"
#include "core/files/RecordFolders.h"
#include "core/register/CaseDetach.h"
#include "core/register/QueryRegistro.h"
#include "core/register/VisibilitaSalvataggio.h"
#include "core/signin/LogOperazioni.h"
#include "core/text/DateText.h"
#include "core/text/Language.h"
#include "platform/dates/DateReading.h"
#include "platform/db/QueuedWriteTransaction.h"
#include "platform/db/Recordset.h"

#include <QDir>
#include <QDirIterator>
#include <QLocale>

using vlt::db::Connection;
using vlt::db::SqlCondition;

namespace {
const QString kCrLf = QStringLiteral("\r\n");
} // namespace

QString DataOraStoriaPratica(const QDateTime &t) {
    return QLocale().toString(t, FormatoDataBreve() + QStringLiteral(" HH:mm:ss"));
}

QString AggiungiBloccoStoria(const QString &memo, const QString &nuovaNota, const QString &righeAutomatiche,
                             const QString &dataOra, const QString &utente) {
    const QString testata = dataOra + QStringLiteral(" - ") + utente + kCrLf;
    // A blank memo gets its header even when the note is empty, and the automatic lines are
    // dropped here. A memo of blanks alone is replaced, not continued.
    if (memo.trimmed().isEmpty())
        return testata + nuovaNota;
    QString corpo;
    // The lines built by RigaCambioUtentePratica and RigaSettorePratica already end with a line
    // break, so the one added here leaves an empty line before the note. Blanks only decide
    // whether there is a note; one that is kept is stored untrimmed.
    if (!nuovaNota.trimmed().isEmpty())
        corpo = (righeAutomatiche.isEmpty() ? QString() : righeAutomatiche + kCrLf) + nuovaNota;
    else if (!righeAutomatiche.isEmpty())
        corpo = righeAutomatiche;
    else
        return memo;
    return memo + kCrLf + QString(100, QLatin1Char('-')) + kCrLf + testata + corpo;
}

QString RigaCambioUtentePratica(const QString &nomeUtente) {
    return QLatin1Char(' ') + LeggiStringaLingua("0590") + QLatin1Char(' ') + nomeUtente + kCrLf;
}

QString RigaSettorePratica(const QString &settoreScelto, const QString &settoreMostrato) {
    // A chosen sector wins over the one shown before, so a change from one sector to another is
    // told as a choice and not also as a removal.
    if (!settoreScelto.isEmpty())
        return LeggiStringaLingua("0692") + QLatin1Char(' ') + settoreScelto + kCrLf;
    if (!settoreMostrato.isEmpty())
        return LeggiStringaLingua("0691") + QLatin1Char(' ') + settoreMostrato + kCrLf;
    return {};
}

// The links are tested with IN, not joined, so a sector linked to the user and also managed by all
// still comes out once.
SqlCondition SelectSettoriPratica(int IDUtente) {
    return {QStringLiteral(
                "SELECT Settori.IDSettore, Settori.Settore, substr(Settori.Note, 1, 100) AS Descrizione "
                "FROM Settori WHERE Settori.GestitoDaTuttiGliUtenti <> 0 OR Settori.IDSettore IN "
                "(SELECT IDSettore FROM DettaglioSettoriUtenti WHERE IDUtente = ?) ORDER BY Settori.Settore"),
            {IDUtente}};
}

QString RigaChiusuraPratica(bool chiusa) {
    // The breaks on both sides keep the text on a line of its own when it is put after a note.
    return kCrLf + LeggiStringaLingua(chiusa ? "0591" : "0592") + kCrLf;
}

// A negative key means the generator failed and becomes 0, while a key of 0 is lifted to 1. So 0
// tells the caller of a failure and nothing else, and CreaNuovaPratica stops on it.
int ProssimoNumeroPratica(Connection &c, GuastoDB *guasto) {
    GuastoDB proprio;
    GuastoDB &g = guasto ? *guasto : proprio;
    const qint64 n =
        GeneraIDNumerico(c, QStringLiteral("Pratiche"), QStringLiteral("IDPratica"), QString(), 1, 18, &g);
    return n < 0 ? 0 : int(qMax<qint64>(1, n));
}

// Only chooses and stores the name; the folder itself is made later by SpostaDocumentiPratica.
// errore is written without a test, so it must not be null.
QString AssegnaCartellaPratica(Connection &c, int IDPratica, const QString &cartellaDossiers,
                               QString *errore) {
    const QString base = cartellaDossiers + QLatin1Char('/');
    const QString numero = QString::number(IDPratica);
    QString nome = numero;
    // With "12" and "12(1)" already there, case 12 takes "12(2)". A plain file of that name counts
    // as taken too.
    for (int n = 1; QFileInfo::exists(base + nome); ++n)
        nome = numero + QLatin1Char('(') + QString::number(n) + QLatin1Char(')');
    // An UPDATE that matches no row still runs without an error, so the row count is what shows
    // that the case exists and holds the name.
    if (!c.exec(QStringLiteral("UPDATE Pratiche SET CartellaFile = ? WHERE IDPratica = ?"),
                {nome, IDPratica}) ||
        c.rowsAffected() != 1) {
        *errore = c.lastError();
        return {};
    }
    return nome;
}

// ok is set only after the last step. On false the folder name may already be written to the row,
// so the caller has to roll its transaction back.
EsitoNumeroPratica CompletaNuovaPratica(Connection &c, int IDPratica, const QString &cartellaDossiers,
                                        bool conDocumenti) {
    EsitoNumeroPratica e;
    e.IDPratica = IDPratica;
    if (conDocumenti) {
        e.CartellaFile = AssegnaCartellaPratica(c, IDPratica, cartellaDossiers, &e.errore);
        if (e.CartellaFile.isEmpty())
            return e;
    }
    // RitiraPraticaNonUsata builds this same text, with the same 0 and case number, to take the
    // log row back; the two must change together.
    if (!MemorizzaOperazione(
            c, LeggiStringaLingua("PR01").replace(QStringLiteral("[N]"), QString::number(IDPratica)), 0,
            IDPratica)) {
        e.errore = c.lastError();
        return e;
    }
    e.ok = true;
    return e;
}

bool CartellaConDocumenti(const QString &cartella) {
    if (cartella.isEmpty())
        return false;
    // Without NoDotAndDotDot the entries "." and ".." would make an empty folder look full. The
    // first entry found is enough, so nothing is counted.
    QDirIterator it(cartella, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    return it.hasNext();
}

bool SpostaDocumentiPratica(Connection &c, int IDPratica, const QString &cartellaStaging,
                            const QString &cartellaDossiers, const QString &nome, QString *errore) {
    // The name is tested first, so a refused one creates nothing on disk, not even the dossiers
    // folder.
    if (ChiaveCartellaValida(nome) && QDir().mkpath(cartellaDossiers) &&
        SpostaCartellaLavoro(cartellaStaging, cartellaDossiers + QLatin1Char('/') + nome))
        return true;
    // The caller gets the folder's name here, not a reason. The UPDATE below also compares
    // CartellaFile, so a different name stored meanwhile is left alone.
    if (errore)
        *errore = nome;
    // The row must not name a folder that was never made.
    c.exec(QStringLiteral("UPDATE Pratiche SET CartellaFile = NULL WHERE IDPratica = ? AND CartellaFile = ?"),
           {IDPratica, nome});
    return false;
}

EsitoNumeroPratica CreaNuovaPratica(Connection &c, const DatiNuovaPratica &d, int attesaMs) {
    EsitoNumeroPratica e;
    vlt::db::QueuedWriteTransaction t(c, attesaMs);
    if (!t.active()) {
        e.errore = t.busy() ? LeggiStringaLingua("DB07") : c.lastError();
        return e;
    }
    // A typed null, so that a missing text is stored as NULL and not as an empty string.
    const QVariant nessunTesto(QMetaType::fromType<QString>());
    // The number is read inside the write transaction, so no other writer can take it before the
    // insert below.
    const int numero = ProssimoNumeroPratica(c);
    if (numero <= 0 ||
        !c.exec(
            QStringLiteral("INSERT INTO Pratiche (IDPratica, Titolo, DataApertura, Descrizione, IDUtente, "
                           "IDSettore) VALUES (?, ?, ?, ?, ?, ?)"),
            {numero, d.Titolo.trimmed().isEmpty() ? nessunTesto : QVariant(d.Titolo),
             d.DataApertura.isValid() ? QVariant(d.DataApertura) : QVariant(QMetaType::fromType<QDateTime>()),
             d.Descrizione.isEmpty() ? nessunTesto : QVariant(d.Descrizione), d.IDUtente,
             d.IDSettore.isNull() ? QVariant(QMetaType::fromType<int>()) : QVariant(d.IDSettore.toInt())})) {
        e.errore = c.lastError();
        return e;
    }
    GuastoDB g;
    QString rifiuto;
    // The check comes after the insert because it judges the row as stored. The transaction is
    // still open, so a rollback removes the case again.
    switch (VerificaVisibilitaPratica(c, d.IDUtente, numero, true, &rifiuto, &g)) {
    case EsitoVisibilitaSalvataggio::Visibile:
        break;
    // A refusal and a failed read both store nothing; rifiutato lets the caller tell them apart.
    case EsitoVisibilitaSalvataggio::Rifiutato:
        t.rollback();
        e.errore = rifiuto;
        e.rifiutato = true;
        return e;
    case EsitoVisibilitaSalvataggio::LetturaFallita:
        t.rollback();
        e.errore = g.descrizione;
        return e;
    }
    // A case made this way has no documents, so the folder step is skipped and the empty dossiers
    // path is not used.
    e = CompletaNuovaPratica(c, numero, QString(), false);
    // The steps may succeed and the commit still fail; the connection's error is then read before
    // the rollback. IDPratica stays filled in on failure, so callers must look at ok first.
    if (!e.ok || !t.commit()) {
        if (e.ok)
            e.errore = c.lastError();
        e.ok = false;
        t.rollback();
    }
    return e;
}

// The count and the delete run in one guarded write, so nothing can be linked between them. A
// refusal by the visibility check ends as Tenuta, just like a case still in use.
EsitoRitiroPratica RitiraPraticaNonUsata(Connection &c, int IDPratica, int idUtente, QString *motivo) {
    bool tenuta = false;
    const EsitoScritturaRecord e = ScriviSeVisibile(
        c, idUtente, TipoRecord::Pratica, IDPratica,
        [&] {
            // Linked, notified or given documents meanwhile: no longer his
            // cancelled edit's alone.
            bool letto = false;
            // Two entries, one notification and a stored folder name add up to 4; anything above 0
            // keeps the case.
            const int legami =
                c.scalar(
                     QStringLiteral("SELECT (SELECT COUNT(*) FROM Protocolli WHERE IDPratica = ?) + "
                                    "(SELECT COUNT(*) FROM DettaglioPraticheUtenti WHERE IDPratica = ?) + "
                                    "(SELECT COUNT(*) FROM Pratiche WHERE IDPratica = ? AND "
                                    "CartellaFile IS NOT NULL)"),
                     {IDPratica, IDPratica, IDPratica}, &letto)
                    .toInt();
            // An unread count must not pass for zero, which would delete a case still in use.
            if (!letto)
                return false;
            if (legami > 0) {
                // Keeping the case is not a failure, so the step returns true and this flag
                // carries the answer out.
                tenuta = true;
                return true;
            }
            return c.exec(QStringLiteral("DELETE FROM Pratiche WHERE IDPratica = ?"), {IDPratica}) &&
                   RitiraOperazione(
                       c,
                       LeggiStringaLingua("PR01").replace(QStringLiteral("[N]"), QString::number(IDPratica)),
                       0, IDPratica);
        },
        motivo);
    if (e == EsitoScritturaRecord::Fallita)
        return EsitoRitiroPratica::Fallita;
    return e == EsitoScritturaRecord::Rifiutata || tenuta ? EsitoRitiroPratica::Tenuta
                                                          : EsitoRitiroPratica::Ritirata;
}

LegamiPratica ContaLegamiPratica(Connection &c, int IDPratica, const SqlCondition &visibili) {
    LegamiPratica l;
    // Each flag says whether its count was read, and a failed read skips the counts after it. With
    // no condition there is nothing hidden to count, so the third starts true.
    bool primo = false, secondo = false, terzo = visibili.isEmpty();
    l.protocolli =
        c.scalar(QStringLiteral("SELECT COUNT(*) FROM Protocolli WHERE IDPratica = ?"), {IDPratica}, &primo)
            .toInt();
    if (primo)
        l.notifiche =
            c.scalar(QStringLiteral("SELECT COUNT(*) FROM DettaglioPraticheUtenti WHERE IDPratica = ?"),
                     {IDPratica}, &secondo)
                .toInt();
    // Hidden entries are the difference: 5 linked and 3 visible give 2. The brackets keep an OR
    // inside the condition from reaching other cases' entries.
    if (primo && secondo && !terzo)
        l.nascosti = l.protocolli - c.scalar(QStringLiteral("SELECT COUNT(*) FROM Protocolli WHERE "
                                                            "Protocolli.IDPratica = ? AND (") +
                                                 visibili.sql + QLatin1Char(')'),
                                             QVariantList{IDPratica} + visibili.values, &terzo)
                                        .toInt();
    l.letti = primo && secondo && terzo;
    return l;
}

bool ScollegaPratica(Connection &c, int IDPratica, const QString &titolo, GuastoDB *guasto) {
    GuastoDB g;
    // Entries, notifications and the final count form one write: false from any step gives up the
    // whole, so a case is not left half unlinked.
    const bool ok = vlt::db::writeInTurn(c, [&] {
        if (!DisassociaProtocolliDaPratica(c, IDPratica, titolo, &g))
            return false;
        if (!c.exec(QStringLiteral("DELETE FROM DettaglioPraticheUtenti WHERE IDPratica = ?"), {IDPratica})) {
            g = {c.lastNativeError(), c.lastError()};
            return false;
        }
        // An entry linked meanwhile would be left pointing at no case.
        bool letto = false;
        const int rimasti = c.scalar(QStringLiteral("SELECT COUNT(*) FROM Protocolli WHERE IDPratica = ?"),
                                     {IDPratica}, &letto)
                                .toInt();
        if (!letto || rimasti != 0) {
            g = {c.lastNativeError(), letto ? QStringLiteral("entries still linked") : c.lastError()};
            return false;
        }
        return true;
    });
    // g is still empty when the write failed outside the steps above, for instance before they
    // began; the connection's own error is used then.
    if (!ok && g.descrizione.isEmpty())
        g = {c.lastNativeError(), c.lastError()};
    if (!ok && guasto)
        *guasto = g;
    return ok;
}

// Each part appends its values as it appends its text, which keeps both in step. On false out is
// untouched and chiaveErrore, which must not be null, holds the message key.
bool CondizioneFiltroPratiche(const FiltroPratiche &f, SqlCondition *out, QString *chiaveErrore) {
    QStringList parti;
    QVariantList valori;
    const QString numero = f.Numero.trimmed();
    if (!numero.isEmpty()) {
        bool ok = false;
        // The whole text must be a number: "12a" is refused, not read as 12.
        const qlonglong n = numero.toLongLong(&ok);
        if (!ok) {
            *chiaveErrore = QStringLiteral("0524");
            return false;
        }
        parti << QStringLiteral("Pratiche.IDPratica = ?");
        valori << n;
    }
    if (f.ApertaChiusa == 1)
        parti << QStringLiteral("Pratiche.Chiusa = 0");
    else if (f.ApertaChiusa == 2)
        parti << QStringLiteral("Pratiche.Chiusa <> 0");
    const QString testo = f.Testo.trimmed();
    if (!testo.isEmpty()) {
        // Three question marks, three values: the pattern twice, then the plain text, since the
        // secondary number must match exactly.
        parti << QStringLiteral("(vlt_fold(Pratiche.Titolo) LIKE vlt_fold(?) ESCAPE '\\' OR "
                                "vlt_fold(Pratiche.Descrizione) LIKE vlt_fold(?) ESCAPE '\\' OR "
                                "Pratiche.NumPraticaSecondario = ?)");
        const QString modello = ModelloLikeContiene(testo);
        valori << modello << modello << testo;
    }
    if (!f.Settore.isEmpty()) {
        // Needs a statement that joins Settori, as SelectListaPratiche does; SelectCercaPratica
        // does not join it.
        parti << QStringLiteral("vlt_fold(Settori.Settore) = vlt_fold(?)");
        valori << f.Settore;
    }
    if (!f.DataDa.isEmpty() || !f.DataA.isEmpty()) {
        const QString da = f.DataDa.trimmed(), a = f.DataA.trimmed();
        // An empty side gets a far limit, so one date is enough. From 1 to 31 March becomes from 1
        // March 00:00 to before 1 April 00:00. Cases without an opening date drop out as soon as
        // either side is set.
        const QDate dDa = da.isEmpty() ? QDate(1900, 1, 1) : vlt::dates::readDate(da);
        const QDate dA = a.isEmpty() ? QDate(2300, 1, 1) : vlt::dates::readDate(a);
        if (!dDa.isValid() || !dA.isValid()) {
            *chiaveErrore = QStringLiteral("0530");
            return false;
        }
        // Both days whole: up to the start of the day after the upper one.
        parti << QStringLiteral("Pratiche.DataApertura >= ? AND Pratiche.DataApertura < ?");
        valori << QDateTime(dDa, QTime(0, 0)) << QDateTime(dA.addDays(1), QTime(0, 0));
    }
    if (!f.IDContatto.trimmed().isEmpty()) {
        parti << QStringLiteral("Pratiche.IDContatto = ?");
        valori << f.IDContatto.trimmed();
    }
    out->sql = parti.join(QStringLiteral(" AND "));
    out->values = valori;
    return true;
}

namespace {
// Appends to valori, so the values of question marks that stand earlier in the statement must
// already be in it.
QString dove(const SqlCondition &visibilita, const SqlCondition &filtro, QVariantList *valori) {
    QStringList g;
    if (!visibilita.isEmpty()) {
        g << QLatin1Char('(') + visibilita.sql + QLatin1Char(')');
        *valori << visibilita.values;
    }
    if (!filtro.isEmpty()) {
        g << QLatin1Char('(') + filtro.sql + QLatin1Char(')');
        *valori << filtro.values;
    }
    return g.isEmpty() ? QString() : QStringLiteral(" WHERE ") + g.join(QStringLiteral(" AND "));
}
} // namespace

namespace {
// Calendar days from opening to closing, or to now while the case is open.
QString giorniAperta(vlt::db::Dialect d) {
    // Subtracting two dates gives whole days here. Both dialects hold exactly one question mark,
    // so the caller binds the same values for either.
    if (d == vlt::db::Dialect::PostgreSQL)
        return QStringLiteral("(CAST(COALESCE(Pratiche.DataChiusura, CAST(? AS TIMESTAMP)) AS DATE) - "
                              "CAST(Pratiche.DataApertura AS DATE))");
    // date() drops the time first: opened at 23:00 and closed at 01:00 the next day counts as 1,
    // not 0.
    return QStringLiteral("CAST(julianday(date(COALESCE(Pratiche.DataChiusura, ?))) - "
                          "julianday(date(Pratiche.DataApertura)) AS INTEGER)");
}
} // namespace

SqlCondition SelectListaPratiche(vlt::db::Dialect d, const SqlCondition &visibilita,
                                 const SqlCondition &filtro, bool crescente, const QDateTime &adesso) {
    SqlCondition s;
    // The question mark for now stands in the column list, ahead of those in WHERE, so its value
    // goes first.
    s.values << adesso;
    // The LEFT JOINs keep cases without a user, sector or contact. COALESCE is needed because
    // joining text with NULL gives NULL, which would lose a name only half filled in.
    s.sql =
        QStringLiteral(
            "SELECT Pratiche.IDPratica, Pratiche.IDPratica AS NumPratica, Pratiche.Titolo AS Descrizione, "
            "COALESCE(Contatti.RagioneSociale, '') || ' ' || COALESCE(Contatti.Nome, '') AS Contatto, "
            "Pratiche.DataApertura, Pratiche.Chiusa, Utenti.UserID AS Utente, Pratiche.DataChiusura, ") +
        giorniAperta(d) +
        QStringLiteral(" AS NumGiorniAperta, Settori.Settore, Pratiche.NumPraticaSecondario, "
                       "CASE WHEN Pratiche.Chiusa <> 0 THEN 4 ELSE 3 END AS Icona "
                       "FROM Pratiche LEFT JOIN Utenti ON Pratiche.IDUtente = Utenti.IDUtente "
                       "LEFT JOIN Settori ON Settori.IDSettore = Pratiche.IDSettore "
                       "LEFT JOIN Contatti ON Pratiche.IDContatto = Contatti.IDContatto") +
        dove(visibilita, filtro, &s.values) +
        (crescente ? QStringLiteral(" ORDER BY Pratiche.IDPratica")
                   : QStringLiteral(" ORDER BY Pratiche.IDPratica DESC"));
    return s;
}

SqlCondition SelectCercaPratica(const SqlCondition &visibilita, const SqlCondition &filtro,
                                const QString &chiusa, const QString &aperta) {
    SqlCondition s;
    // This order follows THEN and ELSE; swapped, open cases would read as closed.
    s.values << chiusa << aperta;
    s.sql =
        QStringLiteral("SELECT Pratiche.IDPratica, Pratiche.IDPratica AS NumPratica, Pratiche.Titolo AS "
                       "Descrizione, Pratiche.DataApertura, "
                       "CASE WHEN Pratiche.Chiusa <> 0 THEN ? ELSE ? END AS Chiusa, Utenti.UserID AS Utente "
                       "FROM Pratiche LEFT JOIN Utenti ON Pratiche.IDUtente = Utenti.IDUtente") +
        dove(visibilita, filtro, &s.values);
    return s;
}

// No value means no such contact; a contact found with a NULL name gives an empty string instead.
std::optional<QString> NomeContattoPratica(Connection &c, const QString &IDContatto) {
    if (IDContatto.trimmed().isEmpty())
        return std::nullopt;
    vlt::db::Recordset rs = c.query(
        QStringLiteral("SELECT Contatto FROM NomeCognomeContatti WHERE IDContatto = ?"), {IDContatto});
    if (!rs.isOpen() || !rs.hasCurrent())
        return std::nullopt;
    return rs.value(0).toString();
}

QStringList IstruzioniIndicePratiche() {
    // IDPratica leads, so finding or counting one case's entries reads just its stretch of the
    // index.
    return {QStringLiteral("CREATE INDEX IX_Protocolli_Pratica ON Protocolli (IDPratica, IDProtocollo)")};
}

QStringList IstruzioniPraticheEliminate(vlt::db::Dialect d) {
    // Shared by both dialects. The closing semicolon belongs to it, as both trigger bodies need
    // their statement ended.
    const QString inserisci = QStringLiteral("INSERT INTO PraticheEliminate (IDPratica, Titolo, IDSettore) "
                                             "VALUES (OLD.IDPratica, OLD.Titolo, OLD.IDSettore);");
    // The order of the list matters: PostgreSQL needs the function before the trigger that names
    // it. SQLite holds the insert in the trigger itself.
    QStringList out;
    if (d == vlt::db::Dialect::PostgreSQL)
        out << QStringLiteral(
                   "CREATE OR REPLACE FUNCTION vlt_pratiche_eliminate() RETURNS trigger AS $$ BEGIN "
                   "%1 RETURN OLD; END $$ LANGUAGE plpgsql")
                   .arg(inserisci)
            << QStringLiteral(
                   "CREATE TRIGGER PraticheEliminate_Pratiche AFTER DELETE ON Pratiche FOR EACH ROW "
                   "EXECUTE PROCEDURE vlt_pratiche_eliminate()");
    else
        out << QStringLiteral(
                   "CREATE TRIGGER PraticheEliminate_Pratiche AFTER DELETE ON Pratiche BEGIN %1 END")
                   .arg(inserisci);
    // Deleted since their keys were kept: title and sector are gone.
    out << QStringLiteral(
        "INSERT INTO PraticheEliminate (IDPratica, Titolo, IDSettore) SELECT DISTINCT "
        "KeyNumber, NULL, 0 FROM RetiredKeys WHERE TableName = 'Pratiche' AND KeyNumber IS NOT "
        "NULL AND NOT EXISTS (SELECT 1 FROM Pratiche WHERE Pratiche.IDPratica = "
        "RetiredKeys.KeyNumber)");
    return out;
}

QString TestoElencoPratica(const QString &titolo, int IDPratica) {
    return titolo + QStringLiteral(" - ") + QString::number(IDPratica);
}
