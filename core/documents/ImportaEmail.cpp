/*
 * Reads the headers of an e-mail or certified mail message and turns them into data for the
 * register. The bytes go through TestoMessaggio, the text through LeggiRicevutaPEC, and the
 * resulting RicevutaPEC is used in two ways: DatiPerProtocollo makes the fields of an entry from
 * it, and AggiornaStatoDaRicevuta uses a receipt to change the status of the entry it refers to.
 * The two meet in IDSpedizione, which holds the referenced message's identifier.
 * CercaContattoDaEmail looks up the contact that belongs to an address.
 */
#include "core/documents/ImportaEmail.h"

#include "core/files/EmailMessage.h"
#include "core/register/VisibilitaSalvataggio.h"
#include "core/text/Language.h"
#include "platform/db/QueuedWriteTransaction.h"
#include "platform/db/Recordset.h"

#include <QStringDecoder>

// NUL and 0xFF bytes are dropped first; 0xFF never occurs in valid UTF-8. One invalid sequence is
// enough for the whole text to be read as Latin-1, which accepts any byte: a lone E8 before a
// blank becomes "è".
QString TestoMessaggio(const QByteArray &raw) {
    QByteArray b;
    b.reserve(raw.size());
    for (char ch : raw)
        if (ch != '\0' && static_cast<unsigned char>(ch) != 0xFF)
            b.append(ch);
    // Stateless, so that a sequence cut off at the end counts as an error instead of waiting for
    // more bytes.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // The decoding takes place when the result becomes a QString, so hasError may be asked only
    // after this line.
    const QString t = utf8.decode(b);
    return utf8.hasError() ? QString::fromLatin1(b) : t;
}

namespace {

// A header's first line: a name of letters, digits and "-", then a colon.
bool rigaIntestazione(QStringView riga) {
    // A mailbox line such as "From x 10:20" has a colon too, but the blanks before it rule it out.
    // A line with no colon, or beginning with one, is no header either.
    const qsizetype duePunti = riga.indexOf(QLatin1Char(':'));
    if (duePunti <= 0)
        return false;
    for (const QChar c : riga.left(duePunti))
        if (c.unicode() > 127 || !(c.isLetterOrNumber() || c == QLatin1Char('-')))
            return false;
    return true;
}

// The header block: from the first header line (a mailbox "From " line or
// the binary start of a .msg file comes before it) to the first empty line,
// where the body begins.
QStringView bloccoIntestazioni(const QString &testo) {
    // The result is a view into testo and must not outlive it.
    const QStringView t(testo);
    qsizetype inizio = -1;
    for (qsizetype pos = 0; pos < t.size();) {
        qsizetype fine = t.indexOf(QLatin1Char('\n'), pos);
        if (fine < 0)
            fine = t.size();
        QStringView riga = t.mid(pos, fine - pos);
        if (riga.endsWith(QLatin1Char('\r')))
            riga.chop(1);
        // Until a header is found, empty lines are passed over too; only afterwards does an empty
        // line end the block.
        if (inizio < 0) {
            if (rigaIntestazione(riga))
                inizio = pos;
        } else if (riga.isEmpty()) {
            return t.mid(inizio, pos - inizio);
        }
        pos = fine + 1;
    }
    // Without an empty line all the rest counts as headers; without any header the view is null.
    return inizio < 0 ? QStringView() : t.mid(inizio);
}

} // namespace

// nome is given with its colon, as "Subject:". The first header of that name wins, and a missing
// one gives an empty string. The body is never searched, so a "From:" quoted there is not taken
// for the sender.
QString LeggiIntestazione(const QString &testo, const QString &nome) {
    const QStringView blocco = bloccoIntestazioni(testo);
    // Only at a line start: "Subject:" inside "X-Original-Subject:" names
    // another header, "Message-ID:" inside "X-Riferimento-Message-ID:" too.
    // Names are read in any case, as mail programs write them.
    qsizetype at = 0;
    // The first header has no line break before it, so it is tried apart from the search.
    if (!blocco.startsWith(nome, Qt::CaseInsensitive)) {
        at = blocco.indexOf(QString(QLatin1Char('\n') + nome), 0, Qt::CaseInsensitive);
        if (at < 0)
            return {};
        ++at;
    }
    // Unfolded: a line that begins with a blank or a tab goes on with the
    // value, the line break gone and a tab read as a blank.
    QString valore;
    qsizetype inizio = at + nome.size();
    // piegata is false on the first pass only, so tabs are turned into blanks just on continuation
    // lines. "Subject: a" followed by a line of tab and "b" gives " a", then " ", then "b",
    // trimmed to "a b".
    for (bool piegata = false;; piegata = true) {
        const qsizetype fine = blocco.indexOf(QLatin1Char('\n'), inizio);
        QStringView riga = blocco.mid(inizio, (fine < 0 ? blocco.size() : fine) - inizio);
        if (riga.endsWith(QLatin1Char('\r')))
            riga.chop(1);
        for (; piegata && riga.startsWith(QLatin1Char('\t')); riga = riga.mid(1))
            valore += QLatin1Char(' ');
        valore += riga;
        if (fine < 0 || fine + 1 >= blocco.size())
            break;
        const QChar seguente = blocco.at(fine + 1);
        if (seguente != QLatin1Char(' ') && seguente != QLatin1Char('\t'))
            break;
        inizio = fine + 1;
    }
    return valore.trimmed();
}

namespace {

// Identifiers are kept without their angle brackets, so that they compare equal however they were
// written.
QString senzaParentesi(QString v) {
    v.remove(QLatin1Char('<'));
    v.remove(QLatin1Char('>'));
    return v.trimmed();
}

// The address in angle brackets when the value holds one.
QString indirizzo(const QString &testo, const QString &nome) {
    const QString v = LeggiIntestazione(testo, nome);
    const int a = v.indexOf(QLatin1Char('<'));
    if (a < 0)
        return v;
    const int b = v.indexOf(QLatin1Char('>'), a + 1);
    return (b < 0 ? v.mid(a + 1) : v.mid(a + 1, b - a - 1)).trimmed();
}

// Expects day/month/year in numbers. Another form, or a day that does not exist such as 31/2,
// gives an invalid date.
QDate dataDa(const QString &convertita) {
    const QStringList p = convertita.split(QLatin1Char('/'));
    if (p.size() != 3)
        return {};
    bool okG, okM, okA;
    const int g = p[0].toInt(&okG), m = p[1].toInt(&okM), a = p[2].toInt(&okA);
    return okG && okM && okA ? QDate(a, m, g) : QDate();
}

} // namespace

// A certified message comes in the provider's envelope, whose From is the provider's mailbox; the
// real sender is in Reply-To. In ordinary mail Reply-To is ignored.
QString RicevutaPEC::Mittente() const {
    return certificata && !ReplyTo.isEmpty() && ReplyTo != From ? ReplyTo : From;
}

RicevutaPEC LeggiRicevutaPEC(const QString &testo) {
    RicevutaPEC r;
    // Read first, because the cleaning of the subject below depends on it. An ordinary message
    // keeps the prefix, which may be part of its own subject.
    r.certificata = LeggiIntestazione(testo, QStringLiteral("X-Trasporto:")).toLower() ==
                    QLatin1String("posta-certificata");
    // Stored as the clerk reads it in a mail program, encoded words decoded.
    r.Subject = DecodificaIntestazione(LeggiIntestazione(testo, QStringLiteral("Subject:")));
    if (r.certificata)
        r.Subject = r.Subject.remove(QStringLiteral("POSTA CERTIFICATA:")).trimmed();
    r.From = indirizzo(testo, QStringLiteral("From:"));
    r.To = indirizzo(testo, QStringLiteral("To:"));
    r.ReplyTo = indirizzo(testo, QStringLiteral("Reply-To:"));
    r.RiferimentoMessageID =
        senzaParentesi(LeggiIntestazione(testo, QStringLiteral("X-Riferimento-Message-ID:")));
    r.Ricevuta = senzaParentesi(LeggiIntestazione(testo, QStringLiteral("X-Ricevuta:")));
    r.MessageID = senzaParentesi(LeggiIntestazione(testo, QStringLiteral("Message-ID:")));
    r.Date = LeggiIntestazione(testo, QStringLiteral("Date:"));
    // Without a Date header r.data stays as it was constructed.
    if (!r.Date.isEmpty())
        r.data = dataDa(ConvertiDataEmail(r.Date));
    return r;
}

// The position in the list, counted from 1, is the IDStatoProtocollo written to the entry, so the
// order must not change. Hyphens and case do not matter: "Avvenuta-Consegna" becomes "avvenuta
// consegna" and gives 2. An unknown word gives 0. The loop's bound of 8 must follow the length of
// the list.
int StatoDaRicevuta(const QString &tipo) {
    static const char *const righe[] = {
        "inviato",         "avvenuta consegna", "accettazione",      "preavviso errore consegna",
        "presa in carico", "non accettazione",  "rilevazione virus", "errore consegna"};
    QString t = tipo;
    t.replace(QLatin1Char('-'), QLatin1Char(' '));
    t = t.toLower();
    for (int i = 0; i < 8; ++i)
        if (t == QLatin1String(righe[i]))
            return i + 1;
    return 0;
}

// A message that is no receipt returns before the database is touched. Otherwise the function
// below either writes the status or returns false, setting in esito the reason where it knows one.
RisultatoRicevuta AggiornaStatoDaRicevuta(vlt::db::Connection &conn, const RicevutaPEC &r, int idUtente) {
    RisultatoRicevuta esito;
    if (!r.eRicevuta())
        return esito;
    esito.IDStatoProtocollo = StatoDaRicevuta(r.Ricevuta);
    // The entry is found and changed in the writers' turn, so that it cannot
    // go between the two.
    bool occupato = false;
    const bool scritto = vlt::db::writeInTurn(
        conn,
        [&] {
            // ok tells a failed query from one that found no row; both give a null id. When
            // several entries share the identifier, the lowest key is taken.
            bool ok = false;
            const QVariant id =
                conn.scalar(QStringLiteral("SELECT IDProtocollo FROM Protocolli WHERE IDSpedizione = ? "
                                           "ORDER BY IDProtocollo"),
                            {r.RiferimentoMessageID}, &ok);
            if (!ok)
                return false;
            esito.IDProtocollo = id.isNull() ? 0 : id.toInt();
            if (esito.IDProtocollo == 0) {
                esito.esito = EsitoRicevuta::NessunProtocollo;
                return false;
            }
            // Checked after the search, so that the result still carries the entry's key when the
            // receipt's type is unknown.
            if (esito.IDStatoProtocollo == 0) {
                esito.esito = EsitoRicevuta::TipoSconosciuto;
                return false;
            }
            GuastoDB g;
            switch (VerificaVisibilitaRecord(conn, idUtente, TipoRecord::Protocollo, esito.IDProtocollo,
                                             &esito.errore, &g)) {
            case EsitoVisibilitaSalvataggio::Visibile:
                break;
            case EsitoVisibilitaSalvataggio::Rifiutato:
                esito.esito = EsitoRicevuta::Rifiutata;
                // The key is cleared so that the result does not point to an entry refused to this
                // user.
                esito.IDProtocollo = 0;
                return false;
            case EsitoVisibilitaSalvataggio::LetturaFallita:
                // No reason is set here, so the result becomes Fallita after the turn.
                return false;
            }
            // An update that touches no row counts as a failure too.
            return conn.exec(
                       QStringLiteral("UPDATE Protocolli SET IDStatoProtocollo = ? WHERE IDProtocollo = ?"),
                       {esito.IDStatoProtocollo, esito.IDProtocollo}) &&
                   conn.rowsAffected() == 1;
        },
        &occupato);
    // NonRicevuta still standing here means that no reason was set inside: the turn was not
    // obtained, or a database call failed. A reason set inside is kept.
    if (scritto) {
        esito.esito = EsitoRicevuta::Aggiornata;
    } else if (esito.esito == EsitoRicevuta::NonRicevuta) {
        esito.esito = EsitoRicevuta::Fallita;
        esito.errore = occupato ? LeggiStringaLingua(QStringLiteral("DB07")) : conn.lastError();
    }
    return esito;
}

ContattoDaEmail CercaContattoDaEmail(vlt::db::Connection &conn, const QString &indirizzo) {
    ContattoDaEmail c;
    // A blank address identifies nobody, and could otherwise match contacts stored with an empty
    // one.
    if (indirizzo.trimmed().isEmpty())
        return c;
    static const QString colonne = QStringLiteral(
        "SELECT Contatti.IDContatto, Contatti.RagioneSociale, Contatti.Nome, Contatti.Indirizzo, "
        "Contatti.Comune, Contatti.Provincia, Contatti.CAP, Contatti.Frazione, Country.Name AS Nazione ");
    // Both queries join Country, so a contact without a matching country is not found. Both sides
    // of each comparison are folded in the same way.
    const QString primo = colonne + QStringLiteral("FROM Country INNER JOIN Contatti ON Country.IDCountry = "
                                                   "Contatti.IDCountry WHERE vlt_fold(Contatti.Email) = "
                                                   "vlt_fold(?) OR vlt_fold(Contatti.PEC) = vlt_fold(?) "
                                                   "ORDER BY Contatti.IDContatto");
    const QString secondo =
        colonne +
        QStringLiteral("FROM (Country INNER JOIN Contatti ON Country.IDCountry = Contatti.IDCountry) "
                       "INNER JOIN Referenti ON Contatti.IDContatto = Referenti.IDContatto "
                       "WHERE vlt_fold(Referenti.Email) = vlt_fold(?) ORDER BY Contatti.IDContatto");
    // Takes the first row only, the lowest IDContatto. A result without rows leaves c alone, so
    // the second call below replaces the first contact only when it finds one.
    auto riempi = [&c](const vlt::db::Recordset &rs) {
        if (!rs.hasCurrent())
            return;
        auto t = [&rs](const char *n) { return rs.value(QString::fromLatin1(n)).toString(); };
        c.trovato = true;
        c.IDContatto = t("IDContatto");
        c.MittenteDestinatario = (t("RagioneSociale") + QLatin1Char(' ') + t("Nome")).trimmed();
        c.Indirizzo = t("Indirizzo");
        c.Comune = t("Comune");
        c.Provincia = t("Provincia");
        c.CAP = t("CAP");
        c.Frazione = t("Frazione");
        c.Nazione = t("Nazione");
    };
    // A referent's contact wins over a contact found by its own address.
    riempi(conn.query(primo, {indirizzo, indirizzo}));
    riempi(conn.query(secondo, {indirizzo}));
    return c;
}

// A single header read is enough for the text to count as a message.
bool RicevutaPEC::senzaIntestazioni() const {
    return !certificata && Subject.isEmpty() && From.isEmpty() && To.isEmpty() && ReplyTo.isEmpty() &&
           RiferimentoMessageID.isEmpty() && Ricevuta.isEmpty() && MessageID.isEmpty() && Date.isEmpty();
}

// uscitaScelta, the clerk's choice of an outgoing entry, decides which side of the message is the
// correspondent: To when outgoing, the sender when incoming. The typed subject is used only when
// the message has none.
DatiDaMessaggio DatiPerProtocollo(const RicevutaPEC &r, bool uscitaScelta, const QString &oggettoDigitato,
                                  const QString &codiceDigitato) {
    DatiDaMessaggio d;
    d.DataDocumento = r.data;
    d.Oggetto = r.Subject.isEmpty() ? oggettoDigitato : r.Subject;
    d.uscita = uscitaScelta;
    if (r.senzaIntestazioni()) {
        // Not a message: what the clerk typed stays.
        d.CodiceSpedizione = codiceDigitato;
        return d;
    }
    // Identifiers are cut to 100 characters before they go into the entry.
    d.CodiceSpedizione = r.MessageID.left(100);
    if (r.certificata) {
        // Several spellings of one and the same kind of correspondence.
        d.tipiCorrispondenza = {QStringLiteral("posta elettronica certificata"),
                                QStringLiteral("posta certificata"), QStringLiteral("pec")};
        d.IDSpedizione = r.RiferimentoMessageID.left(100);
    } else {
        d.tipiCorrispondenza = {QStringLiteral("email"), QStringLiteral("e-mail")};
    }
    d.indirizzo = uscitaScelta ? r.To : r.Mittente();
    // Only certified mail proposes a status, given here as a word and not as the number
    // StatoDaRicevuta returns.
    if (r.certificata)
        d.statoProtocollo = uscitaScelta ? QStringLiteral("Inviato") : QStringLiteral("Ricevuto");
    return d;
}
