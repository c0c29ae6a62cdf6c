/*
 * Builds the SQL for a case's linked entries and the HTML of its prints. ValoriStampaPratica reads
 * one case into a map keyed by placeholder; SorgenteDettaglioPratica fills the template from such
 * a map and puts the entries in its middle, while SorgenteStampaPratiche writes one table row per
 * case. Both sources are used alike: apri() first, then prossimaUnita() until it returns false,
 * then errore() to tell the end from a failure. The linked-entry statements pass through
 * soloVisibili, which applies the reader's condition.
 */
#include "core/cases/StampePratica.h"

#include "core/register/CondizioniVisibilita.h"
#include "core/register/ModelliProtocollo.h"
#include "core/register/StampeRegistro.h"
#include "core/startup/RunState.h"
#include "core/text/DateText.h"
#include "core/text/Language.h"
#include "platform/db/Recordset.h"

using vlt::db::SqlCondition;

namespace {

const QString kCrLf = QStringLiteral("\r\n");

QString h(const QVariant &v) {
    return TestoValoreModello(v).toHtmlEscaped();
}

// An entry's number: the classified one when it has one.
const char *const kNumero = "CASE WHEN Protocolli.NumProtocolloTitolario IS NULL THEN "
                            "CAST(Protocolli.NumProtocollo AS VARCHAR(255)) ELSE "
                            "Protocolli.NumProtocolloTitolario END";

// Ends in an open WHERE with one placeholder, the case's id, so soloVisibili can append its AND
// straight after it. The inner joins drop an entry that lacks a matching sector, user or type; the
// list and the cost total share this text and so drop the same ones.
const char *const kFromProtocolli =
    " FROM Protocolli INNER JOIN Settori ON Settori.IDSettore = Protocolli.IDSettore "
    "INNER JOIN Utenti ON Utenti.IDUtente = Protocolli.IDUtente "
    "INNER JOIN TipiDocumento ON TipiDocumento.IDTipoDocumento = Protocolli.IDTipoDocumento "
    "INNER JOIN TipiCorrispondenza ON TipiCorrispondenza.IDTipoCorrispondenza = "
    "Protocolli.IDTipoCorrispondenza WHERE Protocolli.IDPratica = ?";

// The detail's entries: the same entries whatever user registered them.
const char *const kFromDettaglio =
    " FROM Protocolli INNER JOIN Settori ON Settori.IDSettore = Protocolli.IDSettore "
    "INNER JOIN TipiDocumento ON TipiDocumento.IDTipoDocumento = Protocolli.IDTipoDocumento "
    "INNER JOIN TipiCorrispondenza ON TipiCorrispondenza.IDTipoCorrispondenza = "
    "Protocolli.IDTipoCorrispondenza WHERE Protocolli.IDPratica = ?";

// Left joins keep the case when it has no user or contact. ValoriStampaPratica finds the columns
// by name, so an alias such as NumPratica or Utente must change here and there together.
const char *const kSelectPratica =
    "SELECT Pratiche.IDPratica AS NumPratica, Pratiche.Titolo, Pratiche.Descrizione, Pratiche.DataApertura, "
    "Pratiche.NumPraticaSecondario, Utenti.UserID AS Utente, Pratiche.DataChiusura, "
    "Contatti.RagioneSociale, Contatti.Nome, Contatti.Indirizzo, Contatti.Comune, Contatti.CAP, "
    "Contatti.Provincia, Contatti.Frazione, Contatti.Telefono, Contatti.Email "
    "FROM Pratiche LEFT JOIN Utenti ON Pratiche.IDUtente = Utenti.IDUtente "
    "LEFT JOIN Contatti ON Pratiche.IDContatto = Contatti.IDContatto WHERE Pratiche.IDPratica = ?";

// Column names as the server folds them: looked up in lower case.
QString campo(const QVariantMap &r, const char *nome) {
    return TestoValoreModello(r.value(QString::fromLatin1(nome).toLower()));
}

// Whole days from the opening to the closing, or to today while open.
QString giorniAperta(const QVariantMap &r) {
    // Counts calendar dates, not spans of 24 hours: opened on 1 March at 23:50 and closed on 2
    // March at 00:10 gives "1". A date that cannot be read, opening or closing, gives an empty
    // text.
    const QDateTime da = LeggiDataOraTesto(r.value(QStringLiteral("dataapertura")).toString());
    if (!da.isValid())
        return {};
    const QVariant chiusura = r.value(QStringLiteral("datachiusura"));
    const QDateTime a =
        chiusura.isNull() ? QDateTime::currentDateTime() : LeggiDataOraTesto(chiusura.toString());
    return a.isValid() ? QString::number(da.date().daysTo(a.date())) : QString();
}

QString bloccoContatto(const QVariantMap &r) {
    // Without a RagioneSociale the whole block is empty, even when a name or address is stored;
    // T019 and the single-field keys still carry those.
    const QString ragione = campo(r, "RagioneSociale");
    if (ragione.isEmpty())
        return {};
    QString b = ragione.toHtmlEscaped() + QLatin1Char(' ') + campo(r, "Nome").toHtmlEscaped();
    if (!campo(r, "Indirizzo").isEmpty())
        b += QStringLiteral("<br>") + campo(r, "Indirizzo").toHtmlEscaped() + QStringLiteral(", ") +
             campo(r, "CAP").toHtmlEscaped() + QLatin1Char(' ') + campo(r, "Comune").toHtmlEscaped() +
             QLatin1Char(' ') + campo(r, "Provincia").toHtmlEscaped();
    if (!campo(r, "Telefono").isEmpty())
        b += QStringLiteral("<br>") + LeggiStringaLingua("FA12").toHtmlEscaped() + QStringLiteral(": ") +
             campo(r, "Telefono").toHtmlEscaped();
    if (!campo(r, "Email").isEmpty())
        b += QStringLiteral("<br>") + LeggiStringaLingua("0345").toHtmlEscaped() + QStringLiteral(": ") +
             campo(r, "Email").toHtmlEscaped();
    return b;
}

QString conAcapo(const QString &testo) {
    // The order matters: CRLF becomes a single "\n" first, or the "\r" would stay in the text, and
    // the escape comes before the break tags go in, or the tags themselves would be escaped and
    // print as text.
    return QString(testo)
        .replace(QStringLiteral("\r\n"), QStringLiteral("\n"))
        .toHtmlEscaped()
        .replace(QLatin1Char('\n'), QStringLiteral("<br>"));
}

// The linked entries' statement narrowed to what the reader may see.
vlt::db::SqlCondition soloVisibili(const QString &select, int IDPratica, const SqlCondition &visibili) {
    SqlCondition s{select, {IDPratica}};
    if (!visibili.isEmpty()) {
        // The parentheses keep an OR inside the condition from reaching past the case filter:
        // "IDPratica = ? AND a OR b" would also return entries of other cases that match b.
        s.sql += QStringLiteral(" AND (") + visibili.sql + QLatin1Char(')');
        s.values << visibili.values;
    }
    return s;
}

const QString kApriTabella =
    QStringLiteral("<table width='630' border='0' cellspacing='0' cellpadding='0' class='TabEsterna'>");

} // namespace

SqlCondition SelectProtocolliPratica(int IDPratica, bool costo, const SqlCondition &visibili) {
    // Counting from 0, Contatto is column 7. With costo the cost takes 8 and EntrataUscita moves
    // to 9; without it EntrataUscita is 8, so a reader by position must know the flag.
    return soloVisibili(
        QStringLiteral("SELECT Protocolli.IDProtocollo, ") + QString::fromLatin1(kNumero) +
            QStringLiteral(" AS Numero, Protocolli.DataProtocollo, Protocolli.Oggetto, "
                           "TipiCorrispondenza.Descrizione AS TipoCorrispondenza, "
                           "TipiDocumento.Descrizione AS TipoDocumento, Protocolli.DataDocumento, "
                           "COALESCE(Protocolli.MittenteDestinatario, '') || ' - ' || "
                           "COALESCE(Protocolli.Comune, '') AS Contatto, ") +
            (costo ? QStringLiteral("COALESCE(Protocolli.Costo, 0) AS Costo, ") : QString()) +
            QStringLiteral("Protocolli.EntrataUscita") + QString::fromLatin1(kFromProtocolli),
        IDPratica, visibili);
}

bool CostoProtocolliPratica(vlt::db::Connection &c, int IDPratica, const SqlCondition &visibili,
                            double *totale) {
    // Same FROM and same narrowing as SelectProtocolliPratica, which keeps the total in step with
    // the rows listed. SUM over no rows is Null, hence the COALESCE: a case without visible
    // entries gives 0 and true. On failure totale is left as it was.
    const SqlCondition s = soloVisibili(QStringLiteral("SELECT COALESCE(SUM(Protocolli.Costo), 0)") +
                                            QString::fromLatin1(kFromProtocolli),
                                        IDPratica, visibili);
    vlt::db::Recordset rs = c.query(s.sql, s.values);
    if (!rs.isOpen() || !rs.hasCurrent())
        return false;
    *totale = rs.value(0).toDouble();
    return true;
}

bool ProtocolloVisibileDaPratica(vlt::db::Connection &c, int IDProtocollo, int IDUtente) {
    // The two ids swap places here: ProtocolloVisibile takes the user before the entry. Both are
    // int, so the compiler would accept them the wrong way round.
    return ProtocolloVisibile(c, IDUtente, IDProtocollo);
}

bool TestoCodiceBarrePratica(int IDPratica, QString *out) {
    // Case 1234 becomes "*00001234*"; 123456789 has nine digits and is refused. Negative numbers
    // are refused too, since the minus sign would end up among the padding. On false, out is left
    // untouched.
    const QString n = QString::number(IDPratica);
    if (IDPratica < 0 || n.size() > 8)
        return false;
    *out = QStringLiteral("<font face='Free 3 of 9 Regular'>*") + n.rightJustified(8, QLatin1Char('0')) +
           QStringLiteral("*</font>");
    return true;
}

const QStringList &ChiaviDettaglioPratica() {
    // T050 is absent here: SorgenteDettaglioPratica cuts the template at that placeholder and the
    // entries go there.
    static const QStringList k = {"T001", "T046", "T047", "T048", "T021", "T023", "T043",
                                  "T049", "T020", "T052", "T019", "T007", "T008", "T009",
                                  "T010", "T011", "T029", "T030", "T042"};
    return k;
}

const QStringList &ChiaviEtichettaPratica() {
    // T049 is in both lists with different contents: the title on the label, the memo on the
    // detail sheet.
    static const QStringList k = {"T001", "T046", "T047", "T048", "T021", "T023", "T049",
                                  "T051", "T020", "T052", "T019", "T007", "T008", "T009",
                                  "T010", "T011", "T029", "T030", "T040"};
    return k;
}

bool ValoriStampaPratica(vlt::db::Connection &c, int IDPratica, bool etichetta,
                         const ContestoStampaPratica &contesto, QMap<QString, QString> *valori,
                         QString *errore, bool *nonTrovata) {
    if (nonTrovata)
        *nonTrovata = false;
    vlt::db::Recordset rs = c.query(QString::fromLatin1(kSelectPratica), {IDPratica});
    // An open recordset without a row means the case does not exist; one that is not open means
    // the query failed, and the text comes from the connection. On both paths valori is untouched.
    if (!rs.isOpen() || !rs.hasCurrent()) {
        if (errore)
            *errore = rs.isOpen() ? QStringLiteral("no case %1").arg(IDPratica) : c.lastError();
        if (nonTrovata)
            *nonTrovata = rs.isOpen();
        return false;
    }
    QVariantMap r;
    for (int i = 0; i < rs.fieldCount(); ++i)
        r.insert(rs.fieldName(i).toLower(), vlt::db::storedValue(rs.value(i)));
    QMap<QString, QString> &v = *valori;
    v.clear();
    auto e = [&](const char *nome) { return campo(r, nome).toHtmlEscaped(); };
    v["T001"] = contesto.nomeUfficio.toHtmlEscaped();
    v["T046"] = e("DataApertura");
    v["T047"] = e("DataChiusura");
    v["T048"] = giorniAperta(r);
    v["T021"] = e("NumPratica");
    v["T023"] = e("NumPraticaSecondario");
    // Already escaped, with break tags in it; escaping it again would print the tags as text. The
    // same holds for bloccoContatto under T052.
    const QString memo = conAcapo(campo(r, "Descrizione"));
    if (etichetta) {
        v["T049"] = e("Titolo");
        v["T051"] = memo;
    } else {
        v["T043"] = e("Titolo");
        v["T049"] = memo;
    }
    v["T020"] = e("Utente");
    v["T052"] = bloccoContatto(r);
    v["T019"] = (campo(r, "RagioneSociale") + QLatin1Char(' ') + campo(r, "Nome")).trimmed().toHtmlEscaped();
    v["T007"] = e("Indirizzo");
    v["T008"] = e("Comune");
    v["T009"] = e("CAP");
    v["T010"] = e("Provincia");
    v["T011"] = e("Frazione");
    v["T029"] = e("Email");
    v["T030"] = e("Telefono");
    if (etichetta) {
        QString barre;
        // The digit limit applies when the barcode option is on: with it off, a nine-digit case
        // still gets its label and T040 stays empty. On this failure valori is already partly
        // filled, so the caller must go by the return value.
        if (contesto.codiceBarre && !TestoCodiceBarrePratica(IDPratica, &barre)) {
            if (errore)
                *errore = QStringLiteral("case number %1 longer than 8 digits").arg(IDPratica);
            return false;
        }
        v["T040"] = barre;
    } else {
        // From the last item to the first, as the list shows them.
        QStringList nomi;
        for (auto it = contesto.documenti.crbegin(); it != contesto.documenti.crend(); ++it)
            nomi << it->toHtmlEscaped();
        v["T042"] = nomi.join(QStringLiteral(", "));
    }
    return true;
}

SorgenteDettaglioPratica::SorgenteDettaglioPratica(vlt::db::Connection &c, int IDPratica, QString modello,
                                                   QMap<QString, QString> valori,
                                                   vlt::db::SqlCondition visibili)
    : m_conn(c), m_id(IDPratica), m_visibili(std::move(visibili)) {
    const QString segnaposto = SegnapostoModello(QStringLiteral("T050"));
    // The cut is found in the raw template, before any value is filled in, so a stored text that
    // happens to contain the same placeholder cannot move the table.
    const qsizetype i = modello.indexOf(segnaposto);
    m_conTabella = i >= 0;
    const QStringList &chiavi = ChiaviDettaglioPratica();
    if (!m_conTabella) {
        m_testa = CompilaSegnaposti(modello, chiavi, valori);
        return;
    }
    m_testa = CompilaSegnaposti(modello.left(i), chiavi, valori);
    // Later occurrences of the table's placeholder are left empty.
    m_coda = CompilaSegnaposti(modello.mid(i + segnaposto.size()).remove(segnaposto), chiavi, valori);
}

SorgenteDettaglioPratica::~SorgenteDettaglioPratica() = default;

bool SorgenteDettaglioPratica::apri() {
    // Rewinds the position and the count. Until apri() has run m_totale is 0, and prossimaUnita()
    // would hand out a template with its entries missing.
    m_fase = 0;
    m_pos = 0;
    m_totale = 0;
    if (!m_conTabella)
        return true;
    m_voci = std::make_unique<vlt::db::PagedQueryModel>(m_conn);
    m_voci->setBlockSize(500);
    m_voci->setCacheBlocks(2);
    // riga() reads these fourteen columns by position, 0 (IDProtocollo) to 13 (Nazione). Moving or
    // inserting one means changing the indexes there and its size check.
    const QString select =
        QStringLiteral("SELECT Protocolli.IDProtocollo, ") + QString::fromLatin1(kNumero) +
        QStringLiteral(
            " AS NumProtocollo, Protocolli.Oggetto, TipiCorrispondenza.Descrizione AS "
            "TipoCorrispondenza, TipiDocumento.Descrizione AS TipoDocumento, Protocolli.DataDocumento, "
            "Protocolli.DataProtocollo, Protocolli.EntrataUscita, Protocolli.MittenteDestinatario, "
            "Protocolli.Indirizzo, Protocolli.Comune, Protocolli.CAP, Protocolli.Provincia, "
            "Protocolli.Nazione") +
        QString::fromLatin1(kFromDettaglio);
    const SqlCondition q = soloVisibili(select, m_id, m_visibili);
    if (!m_voci->setQuery(q.sql, q.values) || !m_voci->setSort(-1, Qt::AscendingOrder) ||
        !m_voci->ensureCount()) {
        m_errore = m_voci->lastError();
        return false;
    }
    m_totale = m_voci->rowCount();
    return true;
}

QString SorgenteDettaglioPratica::riga(int i) {
    const QVariantList r = m_voci->rowValues(i);
    // Guards the indexes used below, the highest being 13. When the model has no error text a
    // substitute is set, because prossimaUnita() recognises a failed row by a non-empty m_errore.
    if (r.size() < 14) {
        m_errore = m_voci->lastError().isEmpty() ? QStringLiteral("entry row %1 unread").arg(i)
                                                 : m_voci->lastError();
        return {};
    }
    auto v = [&](int k) { return vlt::db::storedValue(r.at(k)); };
    const QString apre = QStringLiteral("<td class='BordoDXInf' valign='top'>");
    // With the province "RM" the piece is " (RM) "; with an empty one it starts as " () " and the
    // brackets are removed, leaving just spaces.
    QString luogo = QStringLiteral(" (") + h(v(12)) + QStringLiteral(") ");
    luogo.remove(QStringLiteral("()"));
    // Column 7, EntrataUscita, picks between two language texts: 1 takes "1864"; another number,
    // or a value that does not convert, takes "1865".
    return kApriTabella + QStringLiteral("<tr>") + apre + LeggiStringaLingua("1862") +
           QStringLiteral(" <b>") + h(v(1)) + QStringLiteral("</b><br>") + LeggiStringaLingua("1863") +
           QLatin1Char(' ') + h(v(6)) + QStringLiteral("<br>") +
           LeggiStringaLingua(v(7).toInt() == 1 ? QStringLiteral("1864") : QStringLiteral("1865")) +
           QStringLiteral("</td>") + apre + h(v(3)) + QStringLiteral("</td>") + apre + h(v(4)) +
           QStringLiteral("<br>") + h(v(5)) + QStringLiteral("<br>") + h(v(2)) + QStringLiteral("</td>") +
           apre + h(v(8)) + QStringLiteral("<br>") + h(v(9)) + QStringLiteral("<br>") + h(v(11)) +
           QLatin1Char(' ') + h(v(10)) + luogo + h(v(13)) + QStringLiteral("</td></tr></table>");
}

bool SorgenteDettaglioPratica::prossimaUnita(QString *unita) {
    // An error is final: nothing here clears m_errore, so after a failed row or a failed apri()
    // the source yields no further unit.
    if (!m_errore.isEmpty())
        return false;
    // Phases: 0 head, 1 table header, 2 one entry per call, 3 tail, 4 finished. With three entries
    // the units are head, header, three rows and tail, six in all; with the placeholder but no
    // entries, head and tail; without the placeholder, the head alone.
    switch (m_fase) {
    case 0:
        *unita = m_testa;
        m_fase = m_conTabella && m_totale > 0 ? 1 : (m_conTabella ? 3 : 4);
        return true;
    case 1:
        *unita = kApriTabella +
                 QStringLiteral("<tr align='center' bordercolor='#000000' bgcolor='#CCCCCC'>"
                                "<td class='BordoDXInf' width='65'>") +
                 LeggiStringaLingua("FP01") + QStringLiteral("</td><td class='BordoDXInf' width='70'>") +
                 LeggiStringaLingua("0637") + QStringLiteral("</td><td class='BordoDXInf' width='160'>") +
                 LeggiStringaLingua("1861") +
                 QStringLiteral("</td><td class='BordoDXInf' width='170' align='center'>") +
                 LeggiStringaLingua("0640") + QStringLiteral("</td></tr></table>");
        m_fase = 2;
        return true;
    case 2:
        *unita = riga(m_pos++);
        if (m_pos >= m_totale)
            m_fase = 3;
        // A failed row returns false with unita set to an empty text; errore() tells this from the
        // normal end.
        return m_errore.isEmpty();
    case 3:
        *unita = m_coda;
        m_fase = 4;
        return true;
    default:
        return false;
    }
}

StileReport StileStampaPratiche(const QString &nomeUfficio, bool conStorico) {
    // Six header cells, seven with conStorico, in the order in which
    // SorgenteStampaPratiche::prossimaUnita() writes its cells. A column added or moved must
    // change in both, and both need the same conStorico.
    QString celle = QStringLiteral("<td class='BordoDXInf'>") + LeggiStringaLingua("0629") +
                    QStringLiteral("</td>\r\n<td class='BordoDXInf' width='150'>") +
                    LeggiStringaLingua("0630") + QStringLiteral("</td><td class='BordoDXInf' width='90'>") +
                    LeggiStringaLingua("1922") + QStringLiteral("</td><td class='BordoDXInf' width='90'>") +
                    LeggiStringaLingua("0631") +
                    QStringLiteral("</td><td class='BordoDXInf' width='90' align='center'>") +
                    LeggiStringaLingua("0632") + QStringLiteral("</td><td class='BordoDXInf'>&nbsp;") +
                    LeggiStringaLingua("1876") + QStringLiteral("&nbsp;</td>");
    if (conStorico)
        celle += QStringLiteral("<td class='BordoDXInf' width='200'>") + LeggiStringaLingua("1875") +
                 QStringLiteral("</td>");
    StileReport s = StileReportHTML(nomeUfficio, 630, celle);
    // Swaps one language text for another in the heading that StileReportHTML built. The dashes on
    // both sides are part of the match, so the same word without them, say in the office name,
    // stays as it is.
    s.intestazione.replace(QStringLiteral(" - ") + LeggiStringaLingua("1654") + QStringLiteral(" - "),
                           QStringLiteral(" - ") + LeggiStringaLingua("0666") + QStringLiteral(" - "));
    return s;
}

SorgenteStampaPratiche::SorgenteStampaPratiche(vlt::db::Connection &c, vlt::db::SqlCondition query,
                                               bool conStorico, bool numeroSecondario, bool crescente)
    : m_conn(c), m_query(std::move(query)), m_conStorico(conStorico), m_secondario(numeroSecondario),
      m_crescente(crescente) {}

SorgenteStampaPratiche::~SorgenteStampaPratiche() = default;

bool SorgenteStampaPratiche::apri() {
    m_pratiche = std::make_unique<vlt::db::PagedQueryModel>(m_conn);
    m_pratiche->setBlockSize(500);
    m_pratiche->setCacheBlocks(2);
    if (!m_pratiche->setQuery(m_query.sql, m_query.values) ||
        !m_pratiche->setSort(-1, m_crescente ? Qt::AscendingOrder : Qt::DescendingOrder) ||
        !m_pratiche->ensureCount()) {
        m_errore = m_pratiche->lastError();
        return false;
    }
    m_totale = m_pratiche->rowCount();
    m_pos = 0;
    return true;
}

int SorgenteStampaPratiche::righeInMemoria() const {
    return m_pratiche ? m_pratiche->cachedRows() : 0;
}

bool SorgenteStampaPratiche::prossimaUnita(QString *u) {
    if (!m_pratiche || m_pos >= m_totale || !m_errore.isEmpty())
        return false;
    // The model supplies just the key; the columns are read by a separate query for each case, so
    // they show the case as it is when its row is printed, not when apri() ran.
    const QVariant id = m_pratiche->rowKey(m_pos++);
    vlt::db::Recordset r = m_conn.query(
        QStringLiteral(
            "SELECT Pratiche.IDPratica, Pratiche.Titolo, Pratiche.Descrizione, "
            "COALESCE(Contatti.RagioneSociale, '') || ' ' || COALESCE(Contatti.Nome, '') AS Contatto, "
            "Pratiche.DataApertura, Pratiche.DataChiusura, Utenti.UserID, "
            "Pratiche.NumPraticaSecondario FROM Pratiche "
            "LEFT JOIN Utenti ON Pratiche.IDUtente = Utenti.IDUtente "
            "LEFT JOIN Contatti ON Pratiche.IDContatto = Contatti.IDContatto "
            "WHERE Pratiche.IDPratica = ?"),
        {id});
    // A case removed after the count ends the print with an error instead of being skipped, so a
    // shortened list is not reported as complete.
    if (!id.isValid() || !r.isOpen() || !r.hasCurrent()) {
        m_errore = r.isOpen() ? QStringLiteral("case %1 vanished").arg(id.toString()) : m_conn.lastError();
        return false;
    }
    auto v = [&](int k) { return vlt::db::storedValue(r.value(k)); };
    auto cella = [&](const QVariant &x) {
        return QStringLiteral("<td class='BordoDXInf' valign='top'>") +
               (x.isNull() ? QStringLiteral("&nbsp;") : h(x)) + QStringLiteral("</td>") + kCrLf;
    };
    QString t = QStringLiteral("<tr><td class='BordoDXInf' valign='top'>") + LeggiStringaLingua("1862") +
                QLatin1Char(' ') + h(v(0));
    // The secondary number shares the first cell, still open here and closed by the next
    // statement, so the column count does not change.
    if (m_secondario)
        t += QStringLiteral("<br>") + LeggiStringaLingua("1866") + QLatin1Char(' ') + h(v(7)) + kCrLf;
    t +=
        QStringLiteral("</td>") + kCrLf + cella(v(1)) + cella(v(3)) + cella(v(4)) + cella(v(5)) + cella(v(6));
    if (m_conStorico) {
        const QVariant storico = v(2);
        QString s = storico.isNull() ? QString() : storico.toString();
        // Shortens dash rules before the escape: each full run of 100 dashes becomes three and the
        // remainder stays, so 250 dashes give 3 + 3 + 50 = 56.
        s.replace(QString(100, QLatin1Char('-')), QStringLiteral("---"));
        t += QStringLiteral("<td class='BordoDXInf' valign='top'>") +
             (storico.isNull() ? QStringLiteral("&nbsp;") : conAcapo(s)) + QStringLiteral("</td>");
    }
    *u = t + QStringLiteral("</tr>") + kCrLf;
    return true;
}
