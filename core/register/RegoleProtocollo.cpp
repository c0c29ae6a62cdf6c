/*
 * Decides whether a protocol entry may be saved, redated or deleted, builds the messages and notes
 * that go with those decisions, and stores the rows tied to a new entry. The checks hand back an
 * empty result when nothing stands in the way, otherwise the message to show. Reads for a yes or
 * no come in two shapes: the Leggi functions return false when the read fails and put the answer
 * in an out parameter, while the plain ones fold both into one bool. For an entry that already has
 * its key, CompletaNuovoProtocollo assigns the number, then stores recipients and users, stopping
 * at the first failure.
 */
#include "core/register/RegoleProtocollo.h"

#include "core/notifications/NotificheUtenti.h"

#include "core/database/DataAccess.h"
#include "core/database/LetturaValore.h"
#include "core/startup/ErrorReport.h"
#include "core/startup/RunState.h"
#include "core/text/DateText.h"
#include "core/text/Language.h"
#include "platform/db/Recordset.h"

namespace {

// Spaces alone count as empty, so a box holding blanks does not satisfy a required field.
bool vuoto(const QString &s) {
    return s.trimmed().isEmpty();
}

bool eData(const QString &s) {
    return LeggiDataOraTesto(s.trimmed()).isValid();
}

} // namespace

// The first rule broken ends the check, so the order of the tests decides which message and which
// field the user gets when several are wrong. A default result means the draft passed. Nothing is
// read from the database here.
RifiutoProtocollo ControllaCampiObbligatori(const BozzaProtocollo &b, const RegoleSalvataggio &r) {
    using C = CampoProtocollo;
    if (!eData(b.DataProtocollo))
        return {QStringLiteral("1365"), C::DataProtocollo};
    if (vuoto(b.TipoCorrispondenza))
        return {QStringLiteral("1367"), C::TipoCorrispondenza};
    if (vuoto(b.TipoDocumento))
        return {QStringLiteral("1369"), C::TipiDocumento};
    // The document date is optional: blank passes, but once something is typed it must read as a
    // date.
    if (!b.DataDocumento.trimmed().isEmpty() && !eData(b.DataDocumento))
        return {QStringLiteral("1371"), C::DataDocumento};
    if (vuoto(b.EntrataUscita))
        return {QStringLiteral("1373"), C::EntrataUscita};
    if (vuoto(b.Oggetto))
        return {QStringLiteral("1375"), C::Oggetto};
    // One field serves both directions, so the message key follows the direction: "1" gives 1377,
    // any other value 1379. The direction was found non-blank above.
    if (vuoto(b.MittenteDestinatario))
        return {b.EntrataUscita.trimmed() == QLatin1String("1") ? QStringLiteral("1377")
                                                                : QStringLiteral("1379"),
                C::MittenteDestinatario};
    // Tested without trimming, unlike the fields above: a box of blanks is not empty and goes to
    // VerificaEmail.
    if (!b.Email.isEmpty() && !VerificaEmail(b.Email))
        return {QStringLiteral("1381"), C::Email};
    if (b.NumeroDocumenti == 0 && r.FileAssociatoObbligatorio)
        return {QStringLiteral("1383"), C::FileAssociati};
    // Any one of the three levels is enough. The rule applies only while the classification is
    // also visible, so a user is not stopped for a field he cannot see.
    if (b.IDSottoClasse.isEmpty() && b.IDClasse.isEmpty() && b.IDTitolo.isEmpty() &&
        r.TitolarioObbligatorio && r.TitolarioVisibile)
        return {QStringLiteral("1385"), C::Titolario};
    return {};
}

// Returns the message to show, or an empty string when the date is accepted. Only the last entry
// of the same year and series is compared, and with nonSequenziale nothing is read at all.
QString ControllaDataNuovoProtocollo(vlt::db::Connection &c, const QString &dataProtocollo,
                                     const SerieProtocollo &serie, bool nonSequenziale) {
    if (nonSequenziale)
        return {};
    const QDateTime data = LeggiDataOraTesto(dataProtocollo.trimmed());
    // An unreadable date raises no objection here; ControllaCampiObbligatori is the check that
    // refuses it.
    if (!data.isValid())
        return {};
    const QDateTime ultima = DataUltimoProtocolloDellAnno(c, data, serie);
    // Compared by day: an entry dated on the last entry's day passes.
    if (!ultima.isValid() || data.date() >= ultima.date())
        return {};
    return MessaggioDataNuovoProtocollo(dataProtocollo, ultima.date());
}

// The placeholders are filled after the four pieces are joined, so each may stand in any of them.
// "[D]" does not match inside "[D1]", because the closing bracket is part of the search text.
QString MessaggioDataNuovoProtocollo(const QString &dataProtocollo, const QDate &ultima) {
    QString t = LeggiStringaLingua(QStringLiteral("1387")) + QStringLiteral("\r\n") +
                LeggiStringaLingua(QStringLiteral("1388")) + QStringLiteral(".\r\n") +
                LeggiStringaLingua(QStringLiteral("1389")) + QStringLiteral("\r\n") +
                LeggiStringaLingua(QStringLiteral("1390"));
    const QString ultimaTesto = TestoDataBreve(ultima);
    return t.replace(QStringLiteral("[D]"), dataProtocollo)
        .replace(QStringLiteral("[D1]"), ultimaTesto)
        .replace(QStringLiteral("[D2]"), ultimaTesto);
}

// Two rules in turn: the year may not change, even with nonSequenziale, and otherwise the date
// must lie between those of the neighbouring entries. An empty first member of the result means
// the date is accepted.
RifiutoData ControllaDataProtocolloModificato(const QString &dataProtocollo, const QString &precedente,
                                              const QString &successivo, const QString &inModifica,
                                              bool nonSequenziale) {
    const QDate data = LeggiDataTesto(dataProtocollo.trimmed());
    const QDate originale = LeggiDataTesto(inModifica);
    if (data.isValid() && originale.isValid() && data.year() != originale.year()) {
        QString t = LeggiStringaLingua(QStringLiteral("1400")) + LeggiStringaLingua(QStringLiteral("1401"));
        return {t.replace(QStringLiteral("[A]"), QString::number(originale.year())),
                LeggiStringaLingua(QStringLiteral("0014"))};
    }
    if (!nonSequenziale && data.isValid()) {
        const QDate prima = LeggiDataTesto(precedente);
        const QDate dopo = LeggiDataTesto(successivo);
        // Both ends are allowed: with neighbours of 10 and 15 March, the 10th and the 15th pass,
        // the 9th and the 16th are refused. A neighbour whose date cannot be read sets no bound on
        // its side.
        if ((prima.isValid() && data < prima) || (dopo.isValid() && data > dopo)) {
            QString t = LeggiStringaLingua(QStringLiteral("1392")) + QStringLiteral("\r\n") +
                        LeggiStringaLingua(QStringLiteral("1393")) + QStringLiteral("\r\n") +
                        LeggiStringaLingua(QStringLiteral("1394"));
            return {t.replace(QStringLiteral("[D]"), dataProtocollo)
                        .replace(QStringLiteral("[D1]"), precedente)
                        .replace(QStringLiteral("[D2]"), successivo),
                    kTitoloProgramma};
        }
    }
    return {};
}

// The return value says whether the question could be answered, *eliminabile holds the answer. It
// starts as false, so each early return of true means "not deletable".
bool LeggiProtocolloEliminabile(vlt::db::Connection &c, int IDProtocollo, const QVariant &dataProtocollo,
                                bool *eliminabile, GuastoDB *g) {
    *eliminabile = false;
    const QDate d = DataDaValore(dataProtocollo).isValid() ? DataDaValore(dataProtocollo)
                                                           : LeggiDataTesto(dataProtocollo.toString());
    if (!d.isValid() || IDProtocollo <= 0)
        return true;
    if (!ConnessioneAperta(c, g))
        return false;
    // The entry and the few keys right above it, each marked when it falls in
    // the year: a later key of the year answers no at once, and when the keys
    // run out before the limit the entry is its year's last. Only a run of
    // later keys all of other years needs the year's whole scan.
    constexpr int kChiaviSeguenti = 8;
    // A half-open range: for a date in 2023 it runs from 1 January 2023 to just before 1 January
    // 2024, so an entry late on 31 December still counts.
    const QDateTime inizio(QDate(d.year(), 1, 1), QTime(0, 0));
    const QDateTime fine(QDate(d.year() + 1, 1, 1), QTime(0, 0));
    const vlt::db::Recordset r = c.query(
        QStringLiteral("SELECT IDProtocollo, CASE WHEN DataProtocollo >= ? AND DataProtocollo < ? THEN 1 "
                       "ELSE 0 END FROM Protocolli WHERE IDProtocollo >= ? ORDER BY IDProtocollo LIMIT ?"),
        {inizio, fine, IDProtocollo, kChiaviSeguenti + 1});
    // A read that fails is no answer.
    if (!r.isOpen()) {
        *g = {c.lastNativeError(), c.lastError()};
        return false;
    }
    const int n = r.RecordCount();
    // The entry must still exist, and its stored date must fall in the year of the date passed in;
    // otherwise the answer is no.
    if (n == 0 || r.row(0).value(0).toInt() != IDProtocollo || r.row(0).value(1).toInt() != 1)
        return true;
    for (int i = 1; i < n; ++i)
        if (r.row(i).value(1).toInt() == 1)
            return true;
    // The query asks for nine rows, the entry and eight more. Four rows back, for instance, mean
    // the keys ran out, and the loop has found none of the later ones in the year. Nine rows leave
    // the question open.
    if (n <= kChiaviSeguenti) {
        *eliminabile = true;
        return true;
    }
    int ultimo = 0;
    if (!LeggiUltimoProtocolloDellAnno(c, QDateTime(d, QTime(0, 0)), &ultimo, g))
        return false;
    *eliminabile = ultimo == IDProtocollo;
    return true;
}

// A failed read is shown to the user and then answers no, so a deletion is not offered on an
// unknown state.
bool ProtocolloEliminabile(vlt::db::Connection &c, int IDProtocollo, const QVariant &dataProtocollo) {
    bool eliminabile = false;
    GuastoDB g;
    if (!LeggiProtocolloEliminabile(c, IDProtocollo, dataProtocollo, &eliminabile, &g))
        MostraErroreBreve(QStringLiteral("UltimoProtocolloDellAnno "), g.numero, g.descrizione);
    return eliminabile;
}

// Keeps a failed read apart from "no notifications": on false, *notifiche is false but means
// nothing and *g describes the failure.
bool LeggiProtocolloHaNotifiche(vlt::db::Connection &c, int IDProtocollo, bool *notifiche, GuastoDB *g) {
    QVariant v;
    *notifiche = false;
    if (!LeggiValore(c,
                     QStringLiteral("SELECT COUNT(*) FROM DettaglioProtocolliUtenti WHERE IDProtocollo = ?"),
                     {IDProtocollo}, &v, g))
        return false;
    *notifiche = v.toInt() > 0;
    return true;
}

// Shows no message and answers false when the read fails too; a caller that must tell the two
// apart uses LeggiProtocolloHaNotifiche.
bool ProtocolloHaNotifiche(vlt::db::Connection &c, int IDProtocollo) {
    QVariant v;
    GuastoDB g;
    return LeggiValore(
               c, QStringLiteral("SELECT COUNT(*) FROM DettaglioProtocolliUtenti WHERE IDProtocollo = ?"),
               {IDProtocollo}, &v, &g) &&
           v.toInt() > 0;
}

// The second delete is not tried when the first fails. No transaction is opened here, so undoing
// the first delete after a failure of the second rests with the caller.
bool EliminaCollegamentiProtocollo(vlt::db::Connection &c, int IDProtocollo, QString *errore) {
    if (!c.exec(QStringLiteral("DELETE FROM DettaglioProtocolliUtenti WHERE IDProtocollo = ?"),
                {IDProtocollo}) ||
        !c.exec(QStringLiteral("DELETE FROM DettaglioProtocolliClienti WHERE IDProtocollo = ?"),
                {IDProtocollo})) {
        *errore = c.lastError();
        return false;
    }
    return true;
}

// The stamp goes on its own line below the trimmed reason. The user's name is put in last, so a
// "[D]" within it is left alone.
QString NotaAnnullamento(const QString &motivo, const QDate &oggi, const QString &utente) {
    QString timbro = LeggiStringaLingua(QStringLiteral("1414")) + QLatin1Char(' ') +
                     LeggiStringaLingua(QStringLiteral("1415"));
    timbro.replace(QStringLiteral("[D]"), TestoDataFissa(oggi)).replace(QStringLiteral("[U]"), utente);
    return motivo.trimmed() + QStringLiteral("\r\n") + timbro;
}

QString RigaLogNuovoProtocollo(const QString &entrataUscita, const QString &dataProtocollo,
                               const QString &numProtocollo, const QStringList &documenti) {
    const QString verso = LeggiStringaLingua(entrataUscita == QLatin1String("1") ? QStringLiteral("0103")
                                                                                 : QStringLiteral("0104"));
    QString t = LeggiStringaLingua(QStringLiteral("1342")) + QLatin1Char(' ') + verso + QLatin1Char(' ') +
                LeggiStringaLingua(QStringLiteral("0108")) + QLatin1Char('.');
    // Filled before the document names are appended, so a file name containing "[P]" is logged as
    // it is.
    t.replace(QStringLiteral("[D]"), dataProtocollo).replace(QStringLiteral("[P]"), numProtocollo);
    QStringList nomi;
    // Names are logged in reverse of the list: a, b, c gives "c, b, a".
    for (auto it = documenti.crbegin(); it != documenti.crend(); ++it)
        nomi << *it;
    if (nomi.isEmpty())
        return t;
    return t + QStringLiteral("\r\n") + LeggiStringaLingua(QStringLiteral("0369")) +
           nomi.join(QStringLiteral(", "));
}

// Numbering comes first; if it fails, no recipients or users are written.
bool CompletaNuovoProtocollo(vlt::db::Connection &c, int IDProtocollo, const ScrittureNuovoProtocollo &s,
                             int *numero, QString *errore) {
    return NumeraProtocolloRegistrato(c, IDProtocollo, numero, errore) &&
           MemorizzaCollegatiNuovoProtocollo(c, IDProtocollo, s, errore);
}

bool MemorizzaCollegatiNuovoProtocollo(vlt::db::Connection &c, int IDProtocollo,
                                       const ScrittureNuovoProtocollo &s, QString *errore) {
    // Works on a copy because the caller's data is const and the entry's key has to be set in it
    // before the recipients are stored.
    ProtocolloDestinatari p = s.protocollo;
    p.IDProtocollo = IDProtocollo;
    if (!MemorizzaAltriDestinatari(c, p, s.destinatari, false, errore))
        return false;
    SegnalazioniInSospeso utenti;
    for (const auto &[utente, avviso] : s.utentiDaSegnalare) {
        utenti.Aggiungi(utente);
        // One notice date serves the whole batch: the last valid one in the list wins, and users
        // without a date do not clear it.
        if (avviso.isValid())
            utenti.DataAvviso = avviso;
    }
    return MemorizzaUtentiDestinatari(c, IDProtocollo, utenti, s.IDUtenteSegnalante, errore);
}
