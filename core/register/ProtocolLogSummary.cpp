/*
 * Builds the operations-log text for a register entry from the window's values, either as the
 * differences from the stored row or as a full description of an entry about to go. For
 * differences, one joined query reads the old values, a fixed series of field comparisons adds a
 * piece for each change, and the pieces become one row under a heading, with a second row for a
 * cancellation note. The description needs no query, since it is written from the window's values
 * alone. Bad dates and failed reads travel as a thrown Errore, which the two public comparison
 * functions turn into an error box or a returned reason. Nothing is written to the log here:
 * callers get pending rows, and none while the log is off.
 */
#include "core/register/ProtocolLogSummary.h"

#include "core/database/LetturaValore.h"
#include "core/register/Classification.h"
#include "core/startup/ErrorReport.h"
#include "core/startup/RunState.h"
#include "core/text/DateText.h"
#include "core/text/Language.h"
#include "platform/db/Recordset.h"

#include <optional>

namespace {

const QString kCRLF = QStringLiteral("\r\n");

// Thrown by the date helpers and by rilevaModifiche, and caught by value type in the two public
// comparison functions, so it does not leave this code. The number reaches only the error box; the
// variant without a box passes on the description alone.
struct Errore {
    int numero;
    QString descrizione;
};

// Spaces alone count as blank here, whereas a plain isEmpty() test takes them for content. Both
// tests are used below, so swapping one for the other changes what gets logged.
bool vuoto(const QString &s) {
    return s.trimmed().isEmpty();
}

// Null becomes an empty string, so a Null column and an empty box compare as equal and log no
// change.
QString testo(const QVariant &v) {
    return v.isNull() ? QString() : v.toString();
}

// The value, or the text that stands for a blank one.
QString oppure(const QString &valore, const QString &seVuoto) {
    return vuoto(valore) ? seVuoto : valore;
}

QString direzione(const ValoriProtocollo &v) {
    return v.entrata() ? LeggiStringaLingua("0103") : LeggiStringaLingua("0104");
}

// Throws on text that is no date, which ends the whole comparison. Callers test for a blank box
// first, so that a cleared date is logged as a change and does not arrive here.
QDate dataDellaFinestra(const QString &t) {
    const QDate d = LeggiDataTesto(t);
    if (!d.isValid())
        throw Errore{13, QStringLiteral("Type mismatch")};
    return d;
}

// The protocol date is passed without a prior test, so Null there throws error 94. The document
// date comes here only once its stored text is known not to be empty.
QDate dataMemorizzata(const QVariant &v) {
    if (v.isNull())
        throw Errore{94, QStringLiteral("Invalid use of Null")};
    const QDate d = DataDaValore(v);
    if (!d.isValid())
        throw Errore{13, QStringLiteral("Type mismatch")};
    return d;
}

// Collects the change pieces in the order they are found. The separator goes only between pieces:
// A then B gives "A", line break, " - B". The " - " before the first piece is added by
// rilevaModifiche along with the heading, and an empty text means that nothing changed.
class TestoModifiche {
public:
    void pezzo(const QString &p) {
        if (!m_testo.isEmpty())
            m_testo += kCRLF + QStringLiteral(" - ");
        m_testo += p;
    }
    // The usual shape of a change, as one piece of five lines: field label, caption and value of
    // the old state, caption and value of the new one.
    void standard(const QString &etichetta, const QString &etPrecedente, const QString &precedente,
                  const QString &etNuovo, const QString &nuovo) {
        pezzo(etichetta + kCRLF + etPrecedente + kCRLF + precedente + kCRLF + etNuovo + kCRLF + nuovo);
    }
    // The reference lives only as long as this object; modificheDelProtocollo returns a QString by
    // value, so the text outlives its local collector.
    const QString &testo() const { return m_testo; }

private:
    QString m_testo;
};

// Name and address of the main contact: compared with trimmed values; a blank
// value (old or new) is shown as the field's empty text where it has one.
void confrontaRecapito(TestoModifiche &m, const QVariant &memorizzato, const QString &nuovo,
                       const QString &etichetta, const QString &etPrecedente, const QString &etNuovo,
                       const std::optional<QString> &seVuoto = std::nullopt) {
    const QString vecchio = testo(memorizzato);
    // "Roma " and "Roma" are the same here, so no piece is added; once a real difference is found,
    // the values are shown with their spaces.
    if (vecchio.trimmed() == nuovo.trimmed())
        return;
    // Without an empty text, as for the contact's name, a blank value is written as it stands.
    if (!seVuoto)
        m.standard(etichetta, etPrecedente, vecchio, etNuovo, nuovo);
    else
        m.standard(etichetta, etPrecedente, oppure(vecchio, *seVuoto), etNuovo, oppure(nuovo, *seVuoto));
}

// Chooses between three outcomes: a stored classification that differs gives an old and new pair,
// a first classification gives a single piece with the new text, and no classification on either
// side gives nothing. Only the three keys decide; a different Collocazione text over equal keys is
// not logged.
void confrontaClassificazione(vlt::db::Connection &conn, TestoModifiche &m, const vlt::db::Recordset &rs,
                              const ValoriProtocollo &v) {
    const QVariant titolo = rs.value(QStringLiteral("IDTitolo"));
    const QVariant classe = rs.value(QStringLiteral("IDClasse"));
    const QVariant sottoClasse = rs.value(QStringLiteral("IDSottoClasse"));
    // One key of the three is enough, as an entry may be classified at title or class level only.
    const bool nuovaPresente = !v.IDSottoClasse.isEmpty() || !v.IDClasse.isEmpty() || !v.IDTitolo.isEmpty();
    if (!titolo.isNull() || !classe.isNull() || !sottoClasse.isNull()) {
        // Keys are compared as text with Null read as empty: stored title 3, class 7 and Null
        // subclass match "3", "7" and "".
        if (testo(classe) == v.IDClasse && testo(sottoClasse) == v.IDSottoClasse &&
            testo(titolo) == v.IDTitolo)
            return;
        // With no key chosen, text left in Collocazione is ignored and the empty text 0160 is
        // shown as the new value.
        const QString nuova = nuovaPresente ? v.Collocazione : QString();
        m.standard(LeggiStringaLingua("0162"), LeggiStringaLingua("0163"),
                   testo(rs.value(QStringLiteral("Collocazione"))), LeggiStringaLingua("0164"),
                   oppure(nuova, LeggiStringaLingua("0160")));
        return;
    }
    if (!nuovaPresente)
        return;
    // The text is looked up from the most specific key present: subclass, then class, then title.
    // Testing the title first would lose the lower levels.
    QString nuova;
    if (!v.IDSottoClasse.isEmpty())
        nuova = ClassificazioneDaIDSottoClasse(conn, v.IDSottoClasse);
    else if (!v.IDClasse.isEmpty())
        nuova = ClassificazioneDaIDClasse(conn, v.IDClasse);
    else
        nuova = ClassificazioneDaIDTitolo(conn, v.IDTitolo);
    m.pezzo(LeggiStringaLingua("0167") + kCRLF + LeggiStringaLingua("0168") + QStringLiteral(": ") + kCRLF +
            nuova);
}

// Compares field by field and returns the joined pieces, or an empty string when nothing changed.
// The record must stand on the entry's row. The order of the blocks is the order of the pieces in
// the log. A null prima means that every field is compared; pratica is the case text already
// chosen by the caller.
QString modificheDelProtocollo(vlt::db::Connection &conn, const vlt::db::Recordset &rs,
                               const ValoriProtocollo &v, const QString &pratica,
                               const ValoriProtocollo *prima) {
    TestoModifiche m;
    const bool entrata = v.entrata();
    // Names are the query's column names or aliases, so TipoCorrispondenza, TipoDocumento and
    // Pratica here must stay in step with its AS clauses.
    auto campo = [&rs](const char *nome) { return rs.value(QLatin1String(nome)); };
    // A field this clerk left as his edit found it is no change of his,
    // whatever another computer stored meanwhile.
    auto suo = [&](QString ValoriProtocollo::*f) { return !prima || prima->*f != v.*f; };

    // 1. Protocol date: a blank new date counts as a change.
    {
        // Read before the test on the clerk's own changes, so a Null or unreadable stored date
        // stops the comparison even when this field was left alone.
        const QDate vecchia = dataMemorizzata(campo("DataProtocollo"));
        // Compared as dates, so two spellings of the same day are no change. The blank test must
        // come first: it short-circuits dataDellaFinestra, which throws on text that is no date.
        if (suo(&ValoriProtocollo::DataProtocollo) &&
            (vuoto(v.DataProtocollo) || dataDellaFinestra(v.DataProtocollo) != vecchia))
            m.standard(LeggiStringaLingua("0156"), LeggiStringaLingua("0157"),
                       TestoDataFissa(campo("DataProtocollo")), LeggiStringaLingua("0158"),
                       oppure(v.DataProtocollo, LeggiStringaLingua("0159")));
    }
    // 2. Classification.
    if (suo(&ValoriProtocollo::IDTitolo) || suo(&ValoriProtocollo::IDClasse) ||
        suo(&ValoriProtocollo::IDSottoClasse) || suo(&ValoriProtocollo::Collocazione))
        confrontaClassificazione(conn, m, rs, v);
    // 3 to 5. Subject, correspondence and document type.
    if (suo(&ValoriProtocollo::Oggetto) && testo(campo("Oggetto")) != v.Oggetto)
        m.standard(LeggiStringaLingua("0170"), LeggiStringaLingua("0171"), testo(campo("Oggetto")),
                   LeggiStringaLingua("0172"), v.Oggetto);
    // The types are compared by description, not by key: the query reads Descrizione from the
    // joined tables and the window holds the same kind of text.
    if (suo(&ValoriProtocollo::TipoCorrispondenza) &&
        testo(campo("TipoCorrispondenza")) != v.TipoCorrispondenza)
        m.standard(LeggiStringaLingua("0174"), LeggiStringaLingua("0175"), testo(campo("TipoCorrispondenza")),
                   LeggiStringaLingua("0176"), v.TipoCorrispondenza);
    if (suo(&ValoriProtocollo::TipoDocumento) && testo(campo("TipoDocumento")) != v.TipoDocumento)
        m.standard(LeggiStringaLingua("0178"), LeggiStringaLingua("0179"), testo(campo("TipoDocumento")),
                   LeggiStringaLingua("0180"), v.TipoDocumento);
    // 6. Document date.
    if (suo(&ValoriProtocollo::DataDocumento)) {
        const QVariant vecchia = campo("DataDocumento");
        // Three cases: a stored date that was altered or cleared gives an old and new pair, a date
        // entered where there was none gives a single piece, and blank on both sides gives
        // nothing.
        if (!testo(vecchia).isEmpty()) {
            if (vuoto(v.DataDocumento) || dataDellaFinestra(v.DataDocumento) != dataMemorizzata(vecchia))
                m.standard(LeggiStringaLingua("0182"), LeggiStringaLingua("0183"), TestoDataFissa(vecchia),
                           LeggiStringaLingua("0184"), oppure(v.DataDocumento, LeggiStringaLingua("0185")));
        } else if (!vuoto(v.DataDocumento)) {
            // There is no old value to show, so the piece holds only a label, a caption and the
            // new date as typed.
            m.pezzo(LeggiStringaLingua("0187") + kCRLF + LeggiStringaLingua("0188") + QLatin1Char(':') +
                    kCRLF + v.DataDocumento);
        }
    }
    // 7. Direction.
    if (suo(&ValoriProtocollo::EntrataUscita) && testo(campo("EntrataUscita")) != v.EntrataUscita)
        m.pezzo(entrata ? LeggiStringaLingua("0190") : LeggiStringaLingua("0191"));
    // 8 to 15. The main contact, unless the window lists further contacts.
    if (!v.DestinatariVisibili) {
        // The name is the one contact field passed without an empty text. For each contact field,
        // the direction of the new values, not of the stored row, picks the labels.
        if (suo(&ValoriProtocollo::MittenteDestinatario))
            confrontaRecapito(m, campo("MittenteDestinatario"), v.MittenteDestinatario,
                              entrata ? LeggiStringaLingua("0193") : LeggiStringaLingua("0196"),
                              entrata ? LeggiStringaLingua("0194") : LeggiStringaLingua("0197"),
                              entrata ? LeggiStringaLingua("0195") : LeggiStringaLingua("0198"));
        if (suo(&ValoriProtocollo::Indirizzo))
            confrontaRecapito(m, campo("Indirizzo"), v.Indirizzo,
                              entrata ? LeggiStringaLingua("0200") : LeggiStringaLingua("0205"),
                              LeggiStringaLingua("0201"), LeggiStringaLingua("0203"),
                              LeggiStringaLingua("0202"));
        if (suo(&ValoriProtocollo::Comune))
            confrontaRecapito(m, campo("Comune"), v.Comune,
                              entrata ? LeggiStringaLingua("0211") : LeggiStringaLingua("0216"),
                              LeggiStringaLingua("0212"), LeggiStringaLingua("0214"),
                              LeggiStringaLingua("0213"));
        if (suo(&ValoriProtocollo::CAP))
            confrontaRecapito(m, campo("CAP"), v.CAP,
                              entrata ? LeggiStringaLingua("0222") : LeggiStringaLingua("0227"),
                              entrata ? LeggiStringaLingua("0223") : QStringLiteral("CAP precedente:"),
                              LeggiStringaLingua("0225"), LeggiStringaLingua("0224"));
        if (suo(&ValoriProtocollo::Provincia))
            confrontaRecapito(m, campo("Provincia"), v.Provincia,
                              entrata ? LeggiStringaLingua("0233") : LeggiStringaLingua("0238"),
                              entrata ? LeggiStringaLingua("0234") : QStringLiteral("Provincia precedente:"),
                              LeggiStringaLingua("0236"), LeggiStringaLingua("0235"));
        if (suo(&ValoriProtocollo::Frazione))
            confrontaRecapito(m, campo("Frazione"), v.Frazione,
                              entrata ? LeggiStringaLingua("0244") : LeggiStringaLingua("0249"),
                              LeggiStringaLingua("0245"), LeggiStringaLingua("0247"),
                              LeggiStringaLingua("0246"));
        if (suo(&ValoriProtocollo::Nazione))
            confrontaRecapito(m, campo("Nazione"), v.Nazione,
                              entrata ? LeggiStringaLingua("0255") : LeggiStringaLingua("0260"),
                              LeggiStringaLingua("0256"), LeggiStringaLingua("0258"),
                              LeggiStringaLingua("0257"));
        if (suo(&ValoriProtocollo::Email))
            confrontaRecapito(
                m, campo("Email"), v.Email, entrata ? LeggiStringaLingua("0266") : LeggiStringaLingua("0271"),
                LeggiStringaLingua("0267"), LeggiStringaLingua("0269"), LeggiStringaLingua("0268"));
    }
    // 16. Notes.
    if (suo(&ValoriProtocollo::Note)) {
        // Unlike the contact fields, notes are compared exactly, so one added space at the end of
        // an existing note is a change. Spaces typed where there was no note are not logged.
        const QString vecchie = testo(campo("Note"));
        if (!vecchie.isEmpty()) {
            if (vecchie != v.Note)
                m.standard(LeggiStringaLingua("0277"), LeggiStringaLingua("0278"), vecchie,
                           LeggiStringaLingua("0279"), oppure(v.Note, LeggiStringaLingua("0280")));
        } else if (!vuoto(v.Note)) {
            m.pezzo(LeggiStringaLingua("0282") + kCRLF + LeggiStringaLingua("0283") + QLatin1Char(':') +
                    kCRLF + v.Note);
        }
    }
    // 17. Sector.
    if (suo(&ValoriProtocollo::Settore)) {
        // The sector comes through a LEFT JOIN, so an entry without one gives Null, read here as
        // empty, and a newly chosen sector takes the single-piece branch.
        const QString vecchio = testo(campo("Settore"));
        if (!vecchio.isEmpty()) {
            if (vecchio != v.Settore)
                m.standard(LeggiStringaLingua("0285"), LeggiStringaLingua("0286"), vecchio,
                           LeggiStringaLingua("0287"), oppure(v.Settore, LeggiStringaLingua("0288")));
        } else if (!vuoto(v.Settore)) {
            m.pezzo(LeggiStringaLingua("0290") + kCRLF + v.Settore);
        }
    }
    // 18. Case file; an entry without one reads " - ".
    if (!prima || prima->valorePratica() != v.valorePratica()) {
        // The query joins title and key with " - ", so a case titled "Lavori" with key 12 reads
        // "Lavori - 12", and no case leaves the bare dash, recognised after trimming.
        const QString vecchia = testo(campo("Pratica"));
        if (!vuoto(vecchia) && vecchia.trimmed() != QLatin1String("-")) {
            // An exact comparison: the window's text must have the same "title - key" form as the
            // query builds, or an unchanged case would be logged as changed.
            if (vecchia != pratica)
                m.standard(LeggiStringaLingua("0292"), LeggiStringaLingua("0293"), vecchia,
                           LeggiStringaLingua("0294"), oppure(pratica, LeggiStringaLingua("0295")));
        } else if (!vuoto(pratica)) {
            m.pezzo(LeggiStringaLingua("0297") + kCRLF + pratica);
        }
    }
    // 19. Secondary number.
    if (suo(&ValoriProtocollo::NumProtocolloSecondario)) {
        // Same pattern as the sector: a pair when a stored number was altered or cleared, a single
        // piece when one is first given.
        const QString vecchio = testo(campo("NumProtocolloSecondario"));
        if (!vecchio.isEmpty()) {
            if (vecchio != v.NumProtocolloSecondario)
                m.standard(LeggiStringaLingua("0299"), LeggiStringaLingua("0300"), vecchio,
                           LeggiStringaLingua("0301"),
                           oppure(v.NumProtocolloSecondario, LeggiStringaLingua("0302")));
        } else if (!vuoto(v.NumProtocolloSecondario)) {
            m.pezzo(LeggiStringaLingua("0304") + kCRLF + LeggiStringaLingua("0305") + kCRLF +
                    v.NumProtocolloSecondario);
        }
    }
    return m.testo();
}

} // namespace

namespace {
// Throws Errore on a failed read.
RigheLogInSospeso rilevaModifiche(vlt::db::Connection &c, int IDProtocollo, const ValoriProtocollo &v,
                                  const ValoriProtocollo *prima = nullptr) {
    RigheLogInSospeso out;
    // Set before the early return, so the caller gets the routine name even when there are no
    // rows.
    out.routine = QStringLiteral("RilevaEMemorizzaModificheProtocollo");
    if (!Stato().LogOperazioniAttivo)
        return out;
    {
        GuastoDB g;
        if (!ConnessioneAperta(c, &g))
            throw Errore{g.numero, g.descrizione};
        // Picks the combo's text or that of the box shown in its place, so that the comparison
        // uses what the clerk sees.
        const QString pratica = v.valorePratica();
        // Inner joins: an entry without both types gives no row, hence no comparison.
        vlt::db::Recordset rs = c.query(
            QStringLiteral(
                "SELECT p.NumProtocollo, p.Oggetto, tc.Descrizione AS TipoCorrispondenza, "
                "td.Descrizione AS TipoDocumento, p.DataDocumento, p.DataProtocollo, p.EntrataUscita, "
                "p.MittenteDestinatario, p.Indirizzo, p.Comune, p.CAP, p.Provincia, p.Frazione, p.Nazione, "
                "p.Note, s.Settore, "
                "COALESCE(pr.Titolo, '') || ' - ' || COALESCE(CAST(pr.IDPratica AS VARCHAR(12)), '') AS "
                "Pratica, "
                "p.NumProtocolloSecondario, p.Email, p.IDTitolo, p.IDClasse, p.IDSottoClasse, "
                "p.Collocazione, "
                "p.NumProtocolloTitolario "
                "FROM Protocolli p "
                "INNER JOIN TipiCorrispondenza tc ON tc.IDTipoCorrispondenza = p.IDTipoCorrispondenza "
                "INNER JOIN TipiDocumento td ON td.IDTipoDocumento = p.IDTipoDocumento "
                "LEFT JOIN Settori s ON s.IDSettore = p.IDSettore "
                "LEFT JOIN Pratiche pr ON pr.IDPratica = p.IDPratica "
                "WHERE p.IDProtocollo = ?"),
            {IDProtocollo});
        // A failed query throws, while a query that finds no row is no error: the changes stay
        // empty and only a cancellation note can still give a row.
        if (!rs.isOpen())
            throw Errore{c.lastNativeError(), c.lastError()};
        QString modifiche;
        // The classification lookup may run further queries on the same connection while this
        // record is still open.
        if (rs.hasCurrent())
            modifiche = modificheDelProtocollo(c, rs, v, pratica, prima);
        rs.close();

        if (!modifiche.isEmpty()) {
            QString intestazione = LeggiStringaLingua("0112") + QLatin1Char(' ') + direzione(v) +
                                   QLatin1Char(' ') + LeggiStringaLingua("0108") + QLatin1Char('.');
            // The heading's marks are filled in before the changes are appended, so a subject that
            // happens to contain "[P]" is logged untouched.
            intestazione.replace(QLatin1String("[D]"), v.DataProtocollo);
            intestazione.replace(QLatin1String("[P]"), v.NumProtocollo);
            // The " - " put here completes the first piece: pieces A and B read as heading, " -
            // A", " - B" on successive lines. The row carries the key from the snapshot, while the
            // query used the IDProtocollo argument, so both must name the same entry.
            out.righe.append({intestazione + kCRLF + QStringLiteral(" - ") + modifiche, v.IDProtocollo, 0});
        }
        // Independent of the comparison: a cancellation note gives its row even when no field
        // changed. When both exist, the change row comes first. This row has 0 where the change
        // row has the entry's key.
        if (!v.NoteAnnullamento.isEmpty()) {
            QString annullo = LeggiStringaLingua("0312") + QLatin1Char(' ') + direzione(v) +
                              QLatin1Char(' ') + LeggiStringaLingua("0108") + QLatin1Char(' ') +
                              LeggiStringaLingua("0317");
            annullo.replace(QLatin1String("[D]"), v.DataProtocollo);
            annullo.replace(QLatin1String("[M]"), v.NoteAnnullamento);
            annullo.replace(QLatin1String("[P]"), v.NumProtocollo);
            out.righe.append({annullo, 0, 0});
        }
    }
    return out;
}
} // namespace

// Compares every field, as no earlier snapshot is passed. A failure is shown in an error box and
// comes back as a result without rows, so from the return value alone a caller cannot tell it from
// an edit that changed nothing.
RigheLogInSospeso RilevaEMemorizzaModificheProtocollo(vlt::db::Connection &c, int IDProtocollo,
                                                      const ValoriProtocollo &v) {
    try {
        return rilevaModifiche(c, IDProtocollo, v);
    } catch (const Errore &e) {
        MostraErrore(QStringLiteral("RilevaEMemorizzaModificheProtocollo "), e.numero, e.descrizione);
    }
    // The result being built was lost with the exception, so a new one is made with the routine
    // name and no rows.
    RigheLogInSospeso out;
    out.routine = QStringLiteral("RilevaEMemorizzaModificheProtocollo");
    return out;
}

// On success only *righe is written, on failure only *errore, so the caller's rows keep their
// earlier content after a failure. An empty list of rows with true means that there was nothing to
// log. Both pointers must be valid.
bool RilevaModificheProtocollo(vlt::db::Connection &c, int IDProtocollo, const ValoriProtocollo &v,
                               RigheLogInSospeso *righe, QString *errore, const ValoriProtocollo *prima) {
    try {
        *righe = rilevaModifiche(c, IDProtocollo, v, prima);
        return true;
    } catch (const Errore &e) {
        *errore = e.descrizione;
    }
    return false;
}

// Works from the snapshot alone and throws no Errore, so the caller must have filled every field
// beforehand. The lines have a fixed order, and most blank fields show their empty text, so that a
// missing value is visible in the log.
RigheLogInSospeso SalvaDatiProtocolloInLog(const ValoriProtocollo &v) {
    RigheLogInSospeso out;
    out.routine = QStringLiteral("SalvaDatiProtocolloInLog");
    // Earlier rows lose the key even while the log is off: a later entry may
    // receive the same key and must not inherit them.
    out.ScollegaIDProtocollo = v.IDProtocollo;
    // With the log off the result still carries the key to unlink, only without a row.
    if (!Stato().LogOperazioniAttivo)
        return out;

    const QString dp = QStringLiteral(":");
    QString t = LeggiStringaLingua("0319") + QLatin1Char(' ') + direzione(v) + QLatin1Char(' ') +
                LeggiStringaLingua("0108");
    // Filled while the text is still just the heading, so marks typed into the subject or the
    // notes added below are left alone.
    t.replace(QLatin1String("[D]"), v.DataProtocollo);
    t.replace(QLatin1String("[P]"), v.NumProtocollo);
    t += QLatin1Char('.') + kCRLF;
    t += LeggiStringaLingua("0324") + kCRLF;
    t += LeggiStringaLingua("0637") + dp + v.TipoCorrispondenza + kCRLF;
    t += LeggiStringaLingua("0326") + dp + v.TipoDocumento + kCRLF;
    t += LeggiStringaLingua("0327") + v.Oggetto + kCRLF;
    t += LeggiStringaLingua("0188") + dp + oppure(v.DataDocumento, LeggiStringaLingua("0185")) + kCRLF;
    // An unclassified entry has no such line at all, where the optional fields below show an empty
    // text.
    if (!v.Collocazione.isEmpty())
        t += LeggiStringaLingua("0168") + QStringLiteral(": ") + v.Collocazione + kCRLF;
    // Direction changes only the label. The value is written even when blank, with no empty text
    // in its place.
    t += (v.entrata() ? LeggiStringaLingua("0331") : LeggiStringaLingua("0332")) + dp +
         v.MittenteDestinatario + kCRLF;
    t += LeggiStringaLingua("0333") + dp + oppure(v.Indirizzo, LeggiStringaLingua("0202")) + kCRLF;
    t += LeggiStringaLingua("0335") + dp + oppure(v.Comune, LeggiStringaLingua("0213")) + kCRLF;
    t += LeggiStringaLingua("0337") + dp + oppure(v.CAP, LeggiStringaLingua("0224")) + kCRLF;
    t += LeggiStringaLingua("0339") + dp + oppure(v.Provincia, LeggiStringaLingua("0235")) + kCRLF;
    t += LeggiStringaLingua("0341") + dp + oppure(v.Frazione, LeggiStringaLingua("0246")) + kCRLF;
    t += LeggiStringaLingua("0343") + dp + oppure(v.Nazione, LeggiStringaLingua("0257")) + kCRLF;
    t += LeggiStringaLingua("0345") + dp + oppure(v.Email, LeggiStringaLingua("0268")) + kCRLF;
    if (v.DestinatariVisibili) {
        // The first row is the main contact, written above.
        for (int i = 1; i < v.Destinatari.size(); ++i) {
            // Starting at 1, an empty list or one with the main contact alone adds nothing; with
            // three rows, rows 1 and 2 are written.
            const DestinatarioProtocollo &d = v.Destinatari.at(i);
            t += LeggiStringaLingua("0332") + dp + d.Nome + kCRLF;
            t += LeggiStringaLingua("0333") + dp + oppure(d.Indirizzo, LeggiStringaLingua("0202")) + kCRLF;
            t += LeggiStringaLingua("0350") + dp + oppure(d.Comune, LeggiStringaLingua("0213")) + kCRLF;
            t += LeggiStringaLingua("0337") + dp + oppure(d.CAP, LeggiStringaLingua("0224")) + kCRLF;
            t += LeggiStringaLingua("0339") + dp + oppure(d.Provincia, LeggiStringaLingua("0235")) + kCRLF;
            t += LeggiStringaLingua("0341") + dp + oppure(d.Frazione, LeggiStringaLingua("0246")) + kCRLF;
            t += LeggiStringaLingua("0343") + dp + oppure(d.Nazione, LeggiStringaLingua("0257")) + kCRLF;
        }
    }
    t += LeggiStringaLingua("0283") + dp + oppure(v.Note, LeggiStringaLingua("0280")) + kCRLF;
    t += LeggiStringaLingua("0362") + dp + oppure(v.Settore, LeggiStringaLingua("0288")) + kCRLF;
    t += LeggiStringaLingua("0364") + dp + oppure(v.Pratica, LeggiStringaLingua("0295")) + kCRLF;
    // No line break here: the optional parts that follow each begin with their own, so the text
    // does not end in an empty line when they are absent.
    t += LeggiStringaLingua("0305") + oppure(v.NumProtocolloSecondario, LeggiStringaLingua("0302"));
    // A note of spaces alone is left out.
    if (!vuoto(v.NoteAnnullamento))
        t += kCRLF + LeggiStringaLingua("0368") + v.NoteAnnullamento;
    if (!v.FileDocumenti.isEmpty()) {
        // Last listed first.
        QStringList nomi;
        // Walks the list backwards: "a.pdf", "b.pdf" in the window is logged as "b.pdf, a.pdf".
        for (auto it = v.FileDocumenti.crbegin(); it != v.FileDocumenti.crend(); ++it)
            nomi << *it;
        t += kCRLF + LeggiStringaLingua("0369") + nomi.join(QStringLiteral(", "));
    }
    // The whole description is one row, with 0 in the place where a change row holds the entry's
    // key, so it is not tied to a key that a later entry may receive.
    out.righe.append({t, 0, 0});
    return out;
}
