/*
 * Holds the rules for the basic records: new keys, names already in use, refusals to delete types,
 * users and sectors, checks on a user's data, permissions, password changes, template copies and
 * pieces of HTML lists. The Motivo functions return a refusal text, or an empty string when they
 * find no obstacle; they count uses through Conta, or through UsoVisibileDa where the answer
 * depends on what the reader may see. In these checks a read that fails or runs past
 * attesaMassimaMs ends in a refusal, so a missing answer is not taken for a zero count.
 */
#include "core/archives/ArchiviDiBase.h"

#include "core/database/DataAccess.h"
#include "core/database/RetiredKeys.h"
#include "core/register/UsiVisibili.h"
#include "core/signin/Login.h"
#include "core/signin/PasswordHash.h"
#include "core/text/Language.h"
#include "platform/db/QueuedWriteTransaction.h"
#include "platform/db/Recordset.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace archivi {

namespace {

// Both codes are negative, which no real count can be, so callers test n < 0 for a failed read
// before they use the number.
constexpr qint64 kContaFallita = -1;
constexpr qint64 kContaOccupata = -2;

// Rows of table where column = id, read within the deletion's bound:
// kContaOccupata when another program held the database past it,
// kContaFallita when the count failed otherwise.
qint64 Conta(vlt::db::Connection &conn, const QString &tabella, const QString &colonna, int id,
             int attesaMassimaMs) {
    // Table and column names cannot be bound as values and are pasted into the SQL text, so they
    // must pass NomeSQLSemplice first.
    if (!NomeSQLSemplice(tabella) || !NomeSQLSemplice(colonna))
        return kContaFallita;
    QVariant n;
    LetturaNonRiuscita esito;
    if (!LeggiValoreEntroIlLimite(
            conn, attesaMassimaMs,
            QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2 = ?").arg(tabella, colonna), {id}, &n, &esito))
        return esito.occupato ? kContaOccupata : kContaFallita;
    return n.toLongLong();
}

// The refusal of a delete whose count gave no answer: held past the bound
// (CZ07, the record was not deleted), or RA09.
QString ContaNonRiuscita(qint64 n) {
    return LeggiStringaLingua(n == kContaOccupata ? QStringLiteral("CZ07") : QStringLiteral("RA09"));
}

// The text of key with "[N]" replaced by the count.
QString ConConteggio(const QString &chiave, qint64 n) {
    QString t = LeggiStringaLingua(chiave);
    return t.replace(QStringLiteral("[N]"), QString::number(n));
}

// The refusal for the first table that still names the key, or "" when none
// does. A count that fails refuses too: nothing is deleted on a guess.
struct Uso {
    const char *tabella;
    const char *colonna;
    const char *chiaveTesto;
};
QString PrimoUso(vlt::db::Connection &conn, int id, int attesaMassimaMs, std::initializer_list<Uso> usi) {
    // The search ends at the first table with rows or with a failed count, so the order of usi
    // decides which refusal the user reads.
    for (const Uso &u : usi) {
        const qint64 n =
            Conta(conn, QString::fromLatin1(u.tabella), QString::fromLatin1(u.colonna), id, attesaMassimaMs);
        if (n < 0)
            return ContaNonRiuscita(n);
        if (n > 0)
            return ConConteggio(QString::fromLatin1(u.chiaveTesto), n);
    }
    return {};
}

// The refusal while entries or cases still name the key in colonna: the
// count of those user idUtente may see (chiaveTesto), the others in one line
// without a number; "" when none does.
// da: the FROM text of ContaUsiVisibili, its one value id.
QString UsoVisibileDa(vlt::db::Connection &conn, int idUtente, RecordUsi record, const QString &da, int id,
                      int attesaMassimaMs, const char *chiaveTesto) {
    CondizioneSQL visibili;
    UsiVisibili usi;
    LetturaNonRiuscita esito;
    // The condition must be read first because the count uses it. When that read fails the count
    // is not run, so esito still describes the step that failed.
    if (!LeggiCondizioneUsi(conn, idUtente, record, attesaMassimaMs, &visibili, &esito) ||
        !ContaUsiVisibili(conn, da, {id}, visibili, attesaMassimaMs, &usi, &esito))
        return ContaNonRiuscita(esito.occupato ? kContaOccupata : kContaFallita);
    // With no visible use but some hidden ones the answer is RA18 alone. With 3 visible and some
    // hidden, it is chiaveTesto with 3 for [N], then RA17 on a line of its own.
    if (usi.visibili == 0)
        return usi.nascosti ? LeggiStringaLingua(QStringLiteral("RA18")) : QString();
    QString t = ConConteggio(QString::fromLatin1(chiaveTesto), usi.visibili);
    if (usi.nascosti)
        t += QLatin1Char('\n') + LeggiStringaLingua(QStringLiteral("RA17"));
    return t;
}

QString UsoVisibile(vlt::db::Connection &conn, int idUtente, RecordUsi record, const char *colonna, int id,
                    int attesaMassimaMs, const char *chiaveTesto) {
    const QString tabella =
        record == RecordUsi::Protocolli ? QStringLiteral("Protocolli") : QStringLiteral("Pratiche");
    const QString c = QString::fromLatin1(colonna);
    if (!NomeSQLSemplice(c))
        return ContaNonRiuscita(kContaFallita);
    // For a sector among the cases this gives "Pratiche WHERE Pratiche.IDSettore = ?", the id
    // staying a bound value.
    return UsoVisibileDa(conn, idUtente, record, QStringLiteral("%1 WHERE %1.%2 = ?").arg(tabella, c), id,
                         attesaMassimaMs, chiaveTesto);
}

const QString kFont = QStringLiteral("<font size='2' face='Verdana, Arial, Helvetica, sans-serif'>");

// The text is escaped before the tags are put around it, so a name containing < or & shows as
// typed and cannot break the table.
QString Cella(const QString &testo, bool grassetto) {
    const QString t = testo.toHtmlEscaped();
    return QStringLiteral("<td>") + kFont +
           (grassetto ? QStringLiteral("<b>") + t + QStringLiteral("</b>") : t) +
           QStringLiteral("</font></td>");
}

} // namespace

int NuovaChiave(vlt::db::Connection &conn, const QString &tabella, const QString &colonnaChiave) {
    return int(GeneraIDNumerico(conn, tabella, colonnaChiave, QString(), 1, 7));
}

// An invalid QVariant means no key was made: either the table has no generated key column, or the
// generator returned nothing above zero. The caller cannot tell the two apart from the result.
QVariant ChiaveNelSalvataggio(vlt::db::Connection &conn, const QString &tabella) {
    const QString colonna = ColonnaChiaveGenerata(tabella);
    if (colonna.isEmpty())
        return {};
    GuastoDB g;
    const qint64 n = GeneraIDNumerico(conn, tabella, colonna, QString(), 1, 7, &g);
    return n > 0 ? QVariant(n) : QVariant();
}

EsitoNome NomeGiaUsato(vlt::db::Connection &conn, const QString &tabella, const QString &colonnaChiave,
                       const QString &colonnaNome, const QString &nome, const QVariant &chiaveEsclusa,
                       int attesaMassimaMs, LetturaNonRiuscita *lettura) {
    *lettura = {};
    if (!NomeSQLSemplice(tabella) || !NomeSQLSemplice(colonnaChiave) || !NomeSQLSemplice(colonnaNome)) {
        // An unusable name is reported as a failed read and not as Libero, so a name that was
        // never checked does not pass for a free one.
        lettura->fallita = true;
        lettura->guasto = {0, QStringLiteral("no such name: %1.%2").arg(tabella, colonnaNome)};
        return EsitoNome::NonLetto;
    }
    // Both sides go through vlt_fold, so the stored name and the given one are compared in the
    // same form.
    QString sql =
        QStringLiteral("SELECT COUNT(*) FROM %1 WHERE vlt_fold(%2) = vlt_fold(?)").arg(tabella, colonnaNome);
    QVariantList valori{nome};
    // On an edit the record's own row must not count as a duplicate. With key 5 the query gains
    // "AND IDUtente <> ?" and the values become the name, then 5. An invalid, null or blank key
    // stands for a new record, and all rows count.
    if (chiaveEsclusa.isValid() && !chiaveEsclusa.isNull() && !chiaveEsclusa.toString().trimmed().isEmpty()) {
        sql += QStringLiteral(" AND %1 <> ?").arg(colonnaChiave);
        valori << chiaveEsclusa.toLongLong();
    }
    QVariant n;
    if (!LeggiValoreEntroIlLimite(conn, attesaMassimaMs, sql, valori, &n, lettura))
        return EsitoNome::NonLetto;
    return n.toLongLong() > 0 ? EsitoNome::Usato : EsitoNome::Libero;
}

QString TestoNomeGiaUsato(const QString &nome) {
    // The two texts are joined before the replacement, so [V] may stand in either of them.
    QString t = LeggiStringaLingua(QStringLiteral("0494")) + LeggiStringaLingua(QStringLiteral("0495"));
    return t.replace(QStringLiteral("[V]"), nome);
}

QString MotivoTipoNonEliminabile(vlt::db::Connection &conn, Tipo tipo, int id, int idUtente,
                                 int attesaMassimaMs) {
    // Any tipo other than Corrispondenza is checked as a document type, so a further Tipo value
    // would need its own branch here.
    if (tipo == Tipo::Corrispondenza)
        return UsoVisibile(conn, idUtente, RecordUsi::Protocolli, "IDTipoCorrispondenza", id, attesaMassimaMs,
                           "RA01");
    return UsoVisibile(conn, idUtente, RecordUsi::Protocolli, "IDTipoDocumento", id, attesaMassimaMs, "RA02");
}

// idUtente is the user to be deleted, while idUtenteCorrente is the reader whose rights shape the
// last refusal; swapping them would count the wrong person's rows. The two fixed refusals come
// first because they need no database. After them the first table with rows, or with a failed
// count, decides the answer.
QString MotivoUtenteNonEliminabile(vlt::db::Connection &conn, int idUtente, int idUtenteCorrente,
                                   int attesaMassimaMs) {
    if (idUtente == kIDAmministratore)
        return LeggiStringaLingua(QStringLiteral("0722"));
    if (idUtente == idUtenteCorrente)
        return LeggiStringaLingua(QStringLiteral("0724"));
    const QString seguito = QStringLiteral("\r\n") + LeggiStringaLingua(QStringLiteral("0727"));
    qint64 n =
        Conta(conn, QStringLiteral("Protocolli"), QStringLiteral("IDUtente"), idUtente, attesaMassimaMs);
    // Testing for non-zero catches both outcomes that refuse: a negative code for a failed count
    // and a positive number of uses.
    if (n != 0)
        return n < 0 ? ContaNonRiuscita(n) : LeggiStringaLingua(QStringLiteral("0726")) + seguito;
    n = Conta(conn, QStringLiteral("DettaglioProtocolliUtenti"), QStringLiteral("IDUtente"), idUtente,
              attesaMassimaMs);
    if (n != 0)
        return n < 0 ? ContaNonRiuscita(n) : LeggiStringaLingua(QStringLiteral("0729")) + seguito;
    const QString settori =
        PrimoUso(conn, idUtente, attesaMassimaMs, {{"DettaglioSettoriUtenti", "IDUtente", "RA03"}});
    if (!settori.isEmpty())
        return settori;
    // The notifications of cases the reader may not see are told without a
    // number; a row whose case is gone counts among those.
    return UsoVisibileDa(
        conn, idUtenteCorrente, RecordUsi::Pratiche,
        QStringLiteral("DettaglioPraticheUtenti LEFT JOIN Pratiche ON Pratiche.IDPratica = "
                       "DettaglioPraticheUtenti.IDPratica WHERE DettaglioPraticheUtenti.IDUtente = ?"),
        idUtente, attesaMassimaMs, "RA04");
}

// The number of sectors comes from the caller and is not read again here, so it must be current.
// With 1 the deletion is refused at once, which keeps the last sector in place.
QString MotivoSettoreNonEliminabile(vlt::db::Connection &conn, int idSettore, int numeroSettori, int idUtente,
                                    int attesaMassimaMs) {
    if (numeroSettori < 2)
        return LeggiStringaLingua(QStringLiteral("0693"));
    const qint64 n =
        Conta(conn, QStringLiteral("Protocolli"), QStringLiteral("IDSettore"), idSettore, attesaMassimaMs);
    if (n != 0)
        return n < 0 ? ContaNonRiuscita(n) : LeggiStringaLingua(QStringLiteral("0695"));
    return UsoVisibile(conn, idUtente, RecordUsi::Pratiche, "IDSettore", idSettore, attesaMassimaMs, "RA05");
}

// For any user but the administrator the answer is true whoever asks; other rights are not looked
// at here.
bool PuoCambiarePassword(int idUtente, int idUtenteCorrente) {
    return idUtente != kIDAmministratore || idUtenteCorrente == kIDAmministratore;
}

// Returns the first refusal together with the field it concerns, or an empty Rifiuto when the data
// may be saved. The checks on empty fields run before the name query, so an incomplete form costs
// no database read.
Rifiuto VerificaUtente(vlt::db::Connection &conn, const SchedaUtente &u, int idUtenteCorrente,
                       int attesaMassimaMs) {
    // A missing or null key marks a new user; this decides whether a password is required and
    // whether the administrator's exception can apply.
    const bool nuovo = !u.chiave.isValid() || u.chiave.isNull();
    // The administrator's names are locked on edit (its delivered row has no
    // surname): only its password and group change.
    const bool amministratore = !nuovo && u.chiave.toInt() == kIDAmministratore;
    if (!amministratore) {
        if (u.nome.trimmed().isEmpty())
            return {LeggiStringaLingua(QStringLiteral("0732")), Campo::Nome, {}};
        if (u.cognome.trimmed().isEmpty())
            return {LeggiStringaLingua(QStringLiteral("0734")), Campo::Cognome, {}};
        if (u.userID.trimmed().isEmpty())
            return {LeggiStringaLingua(QStringLiteral("0736")), Campo::UserID, {}};
    }
    if (nuovo && u.password.trimmed().isEmpty())
        return {LeggiStringaLingua(QStringLiteral("0738")), Campo::Password, {}};
    // An empty password on an edit passes both password checks, so other fields can be changed
    // without entering one.
    if (!u.password.isEmpty() && !nuovo && !PuoCambiarePassword(u.chiave.toInt(), idUtenteCorrente))
        return {LeggiStringaLingua(QStringLiteral("RA10")), Campo::Password, {}};
    Rifiuto nonLetto{{}, Campo::UserID, {}};
    // The query writes its failure details straight into nonLetto, so the NonLetto case only has
    // to add the text. Passing u.chiave keeps an edited user from clashing with his own UserID.
    switch (NomeGiaUsato(conn, QStringLiteral("Utenti"), QStringLiteral("IDUtente"), QStringLiteral("UserID"),
                         u.userID, u.chiave, attesaMassimaMs, &nonLetto.lettura)) {
    case EsitoNome::Usato: {
        QString t = LeggiStringaLingua(QStringLiteral("0740")) + QLatin1Char(' ') +
                    LeggiStringaLingua(QStringLiteral("0741"));
        return {t.replace(QStringLiteral("[U]"), u.userID), Campo::UserID, {}};
    }
    case EsitoNome::NonLetto:
        nonLetto.testo = TestoLetturaNonRiuscita(nonLetto.lettura);
        return nonLetto;
    case EsitoNome::Libero:
        break;
    }
    // A user editing his own record cannot give up the user-management right, which would shut him
    // out of the function he is using.
    if (!nuovo && u.chiave.toInt() == idUtenteCorrente && !u.gestioneUtenti)
        return {LeggiStringaLingua(QStringLiteral("RA11")), Campo::Diritti, {}};
    return {};
}

// This only updates, so the user's row must already have been inserted.
bool ImpostaOpzioniNuovoUtente(vlt::db::Connection &conn, int idUtente) {
    return vlt::db::writeInTurn(conn, [&] {
        return conn.exec(
            QStringLiteral("UPDATE Utenti SET InvioEmailTramiteCDO = 1, FormattazioneAutomatica = 1 "
                           "WHERE IDUtente = ?"),
            {idUtente});
    });
}

bool LeggiPermessi(vlt::db::Connection &conn, int idUtente, PermessiUtenteT &p, bool *gestioneTitolario) {
    vlt::db::Recordset rs = conn.query(
        QStringLiteral(
            "SELECT NuovoDisabilitato, ModificaDisabilitato, EliminaDisabilitato, VisualizzaSoloPropri, "
            "GestioneUtenti, GestioneTipiDocumenti, GestioneTipiCorrispondenza, GestioneSettori, "
            "GestionePratiche, GestioneOpzioniUtility, GestioneTitolario FROM Utenti WHERE IDUtente = ?"),
        {idUtente});
    // Without exactly one row, p and gestioneTitolario keep their earlier contents, so after false
    // the caller must not read them as this user's permissions.
    if (rs.RecordCount() != 1)
        return false;
    const QVariantList &r = rs.row(0);
    // Entry i receives column i of the SELECT: flag[3] is VisualizzaSoloPropri, the fourth column.
    // A change to either order must be made in both, and a new column before GestioneTitolario
    // also moves the loop's limit and the index 10 below.
    bool *flag[] = {&p.NuovoDisabilitato,          &p.ModificaDisabilitato, &p.EliminaDisabilitato,
                    &p.VisualizzaSoloPropri,       &p.GestioneUtenti,       &p.GestioneTipiDocumenti,
                    &p.GestioneTipiCorrispondenza, &p.GestioneSettori,      &p.GestionePratiche,
                    &p.GestioneOpzioniUtility};
    for (int i = 0; i < 10; ++i)
        *flag[i] = r.value(i).toBool();
    if (gestioneTitolario)
        *gestioneTitolario = r.value(10).toBool();
    return true;
}

// The current password is checked before the new one is looked at, and nothing is written until
// all checks have passed.
EsitoPassword CambiaPasswordPropria(vlt::db::Connection &conn, int idUtente, const QString &attuale,
                                    const QString &nuova, const QString &conferma) {
    UtenteLogin u;
    u.IDUtente = idUtente;
    bool ok = false;
    const QVariant memorizzata =
        conn.scalar(QStringLiteral("SELECT Password FROM Utenti WHERE IDUtente = ?"), {idUtente}, &ok);
    // A failed read is reported as NonSalvata, so the user is not told that his current password
    // is wrong when it was never compared.
    if (!ok)
        return EsitoPassword::NonSalvata;
    u.Password = memorizzata.toString();
    if (!VerificaPassword(conn, u, attuale))
        return EsitoPassword::AttualeErrata;
    if (nuova.trimmed().isEmpty())
        return EsitoPassword::Vuota;
    if (nuova != conferma)
        return EsitoPassword::Diverse;
    return SalvaPassword(conn, idUtente, nuova) ? EsitoPassword::Salvata : EsitoPassword::NonSalvata;
}

// Compares cleaned paths as text, without touching the disk. An empty path or root gives false,
// and so does the root folder itself, since only what lies below it counts.
bool DentroCartella(const QString &percorso, const QString &radice) {
    if (percorso.isEmpty() || radice.isEmpty())
        return false;
    const QString p = QDir::cleanPath(QDir::fromNativeSeparators(percorso));
    QString r = QDir::cleanPath(QDir::fromNativeSeparators(radice));
    // The closing slash makes the match end at a folder name: without it /dati/doc2/a.txt would
    // count as inside /dati/doc.
    if (!r.endsWith(QLatin1Char('/')))
        r += QLatin1Char('/');
    return p.startsWith(r);
}

// percorso starts as the given path and changes only after a successful copy, so it holds a usable
// value in the result whatever happens. A blank path, or one already in the documents folder,
// comes back with no error and copiato not set.
EsitoModello CopiaModelloInDocumenti(const QString &modello, const QString &cartellaDocumenti) {
    EsitoModello e;
    e.percorso = modello;
    if (modello.trimmed().isEmpty() || DentroCartella(modello, cartellaDocumenti))
        return e;
    const QFileInfo sorgente(modello);
    if (cartellaDocumenti.isEmpty() || !sorgente.isFile()) {
        e.errore = LeggiStringaLingua(QStringLiteral("RA07")) + QStringLiteral("\n") + modello;
        return e;
    }
    const QDir cartella(cartellaDocumenti);
    // Only the last extension is split off: lettera.v1.docx gives lettera.v1 and .docx, so a
    // numbered copy keeps its file type.
    const QString base = sorgente.completeBaseName();
    const QString estensione = sorgente.suffix().isEmpty() ? QString() : QLatin1Char('.') + sorgente.suffix();
    QString destinazione = cartella.filePath(sorgente.fileName());
    // If modulo.docx is taken, the next names tried are modulo (2).docx and modulo (3).docx. The
    // link test is needed because exists() follows links and returns false for one whose target is
    // gone, though the name is still occupied.
    for (int n = 2; QFileInfo::exists(destinazione) || QFileInfo(destinazione).isSymLink(); ++n)
        destinazione = cartella.filePath(QStringLiteral("%1 (%2)%3").arg(base).arg(n).arg(estensione));
    if (!QFile::copy(sorgente.absoluteFilePath(), destinazione)) {
        e.errore = LeggiStringaLingua(QStringLiteral("RA07")) + QStringLiteral("\n") + modello;
        return e;
    }
    e.percorso = destinazione;
    e.copiato = true;
    return e;
}

QString UnitaTitoloElenco(const QString &titolo) {
    return QStringLiteral("<b>") + titolo.toHtmlEscaped() + QStringLiteral("</b>");
}

// The break comes before the text, so a row can follow the title or another row directly, and no
// empty line is left at the end.
QString UnitaRigaElenco(const QString &testo) {
    return QStringLiteral("<br>") + testo.toHtmlEscaped();
}

// The title spans 3 columns to match the three cells of the heading and user rows; a further
// column there means a wider span here.
QString UnitaTitoloUtenti(const QString &titolo) {
    return QStringLiteral("<tr><td colspan='3'>") + kFont + QStringLiteral("<b>") + titolo.toHtmlEscaped() +
           QStringLiteral("</b></font></td></tr>");
}

QString UnitaIntestazioneUtenti(const QString &nome, const QString &cognome, const QString &userID) {
    return QStringLiteral("<tr>") + Cella(nome, true) + Cella(cognome, true) + Cella(userID, true) +
           QStringLiteral("</tr>");
}

QString UnitaRigaUtenti(const QString &nome, const QString &cognome, const QString &userID) {
    return QStringLiteral("<tr>") + Cella(nome, false) + Cella(cognome, false) + Cella(userID, false) +
           QStringLiteral("</tr>");
}

// The height jumps from 0 at 50 rows to 51 * 24 = 1224 at 51, so callers must be ready for 0.
int AltezzaPaginaElenco(int righe) {
    return righe >= 51 ? righe * 24 : 0;
}

} // namespace archivi
