/*
 * Builds the printed contact list as HTML text, piece by piece; the functions keep no state and
 * the caller joins the pieces. The order is the document head, then for each page its header, one
 * row per contact and its footer, and last the document end. The page header opens a div and a
 * table that the footer closes, so the two go in pairs. Captions come from the language table by
 * key, and contact texts are escaped before they are put between tags.
 */
#include "app/contacts/ReportContatti.h"

#include "core/text/Language.h"

namespace {

const QString kFineRiga = QStringLiteral("\r\n");

// Escapes <, >, & and the double quote but not the single quote, which delimits attributes here:
// use it for text between tags, not for attribute values.
QString html(const QString &t) {
    return t.toHtmlEscaped();
}

// "&nbsp;" when both parts are empty; the second part alone when the first is.
QString dueParti(const QString &prima, const QString &seconda) {
    // Both parts must already be escaped, since the <br> put between them is markup: "a" and "b"
    // give "a<br>b", "a" alone gives "a".
    if (prima.isEmpty())
        return seconda.isEmpty() ? QStringLiteral("&nbsp;") : seconda;
    return seconda.isEmpty() ? prima : prima + QStringLiteral("<br>") + seconda;
}

// An empty value gives an empty string rather than a lone caption; dueParti relies on this to drop
// the line.
QString conEtichetta(const QString &chiave, const QString &separatore, const QString &valore) {
    return valore.isEmpty() ? QString() : html(LeggiStringaLingua(chiave)) + separatore + html(valore);
}

// One CSS rule, with each declaration on its own line; the declarations bring their own
// semicolons.
QString classe(const QString &nome, const QStringList &dichiarazioni) {
    QString s = QStringLiteral(".") + nome + QStringLiteral(" {") + kFineRiga;
    for (const QString &d : dichiarazioni)
        s += QStringLiteral("   ") + d + kFineRiga;
    return s + QStringLiteral("}") + kFineRiga;
}

} // namespace

// Value 0 is skipped; values 1 to 13 fill the fields by position, so the order of the query and
// that of the struct must change together. A null or missing value becomes empty: a list of five
// values fills Contatto to CAP and leaves the other nine fields empty.
RigaContatto RigaContatto::daValori(const QVariantList &c) {
    auto t = [&](int i) { return i < c.size() && !c.at(i).isNull() ? c.at(i).toString() : QString(); };
    return {t(1), t(2), t(3), t(4), t(5), t(6), t(7), t(8), t(9), t(10), t(11), t(12), t(13)};
}

QString IntestazioneReportContatti(const QString &titoloProgramma, const QString &societa) {
    // The declarations common to the two border classes, in two halves; each class puts its own
    // right and bottom styles between them.
    const QStringList bordo{"border-top-width: 1px;", "border-right-width: 1px;", "border-bottom-width: 1px;",
                            "border-left-width: 1px;", "border-top-style: none;"};
    const QStringList colori{"border-left-style: none;", "border-top-color: #000000;",
                             "border-right-color: #000000;", "border-bottom-color: #000000;",
                             "border-left-color: #000000;"};
    QString s;
    s += QStringLiteral("<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01 Transitional//EN\">") + kFineRiga;
    s += QStringLiteral("<html>") + kFineRiga + QStringLiteral("<head>") + kFineRiga;
    // The three texts are filled in by a single arg call, so a "%2" inside the program title or
    // the company name is not taken for a placeholder.
    s += QStringLiteral("<title>%1 - %2 - %3</title>")
             .arg(html(titoloProgramma), html(LeggiStringaLingua(QStringLiteral("0490"))), html(societa)) +
         kFineRiga;
    s += QStringLiteral("<meta http-equiv=\"Content-Type\" content=\"text/html; charset=iso-8859-1\">") +
         kFineRiga;
    s += QStringLiteral("<style type=\"text/css\">") + kFineRiga + QStringLiteral("<!--") + kFineRiga;
    s += classe(QStringLiteral("TestoIntestazioni"),
                {"font-family: Arial, Helvetica, sans-serif;", "font-size: 9px;", "color: #000000;"});
    s += classe(QStringLiteral("BordoDXInf"),
                bordo + QStringList{"border-right-style: solid;", "border-bottom-style: solid;"} + colori);
    s += classe(
        QStringLiteral("TabEsterna"),
        {"border: 1px solid #000000;", "font-family: Arial, Helvetica, sans-serif;", "font-size: 9px;"});
    s += classe(QStringLiteral("BordoInf"),
                bordo + QStringList{"border-right-style: none;", "border-bottom-style: solid;"} + colori);
    // This class makes each page's div end the printed page.
    s += QStringLiteral(".ParagrafoPagina {page-break-after: always}") + kFineRiga;
    s += QStringLiteral("-->") + kFineRiga + QStringLiteral("</style>") + kFineRiga;
    // The body stays open until FineReportContatti closes it.
    s += QStringLiteral("</head>") + kFineRiga + QStringLiteral("<body>");
    return s;
}

// Opens the page's div and table and writes the heading row. The five headings stand in the order
// of the cells of UnitaReportContatto: name, address, telephones, mail, codes.
QString IntestazionePaginaReportContatti() {
    // attributi needs its leading blank, as it follows the class directly; when empty, the cell
    // has the class alone.
    auto cella = [](const QString &chiave, const QString &attributi) {
        return QStringLiteral("<td class='BordoDXInf'%1>%2</td>")
            .arg(attributi, html(LeggiStringaLingua(chiave)));
    };
    return QStringLiteral("<div class='ParagrafoPagina'><table width='630' border='0' cellspacing='0' "
                          "cellpadding='0' class='TabEsterna'>") +
           kFineRiga + QStringLiteral("<tr align='center' bordercolor='#000000' bgcolor='#CCCCCC'>") +
           kFineRiga + cella(QStringLiteral("1877"), QStringLiteral(" width='175'")) + kFineRiga +
           cella(QStringLiteral("0333"), {}) + cella(QStringLiteral("FA12"), {}) +
           cella(QStringLiteral("0345"), QStringLiteral(" align='center'")) +
           cella(QStringLiteral("1878"), {}) + QStringLiteral("</tr>") + kFineRiga;
}

// Closes the table and the div, in the reverse of the order in which the page header opened them.
QString PiePaginaReportContatti() {
    return QStringLiteral("</table></div>") + kFineRiga;
}

QString FineReportContatti() {
    return QStringLiteral("</body>") + kFineRiga + QStringLiteral("</html>") + kFineRiga;
}

// The same attribute that the page header writes on its div, so a renamed class has to change
// here, there and in the style sheet.
QString SeparatorePaginaReportContatti() {
    return QStringLiteral("class='ParagrafoPagina'");
}

QString UnitaReportContatto(const RigaContatto &r) {
    const QString fine = QStringLiteral("</td>") + kFineRiga;
    // The Frazione takes the place of the Comune; the two are never printed together.
    QString luogo = r.Frazione.isEmpty() ? r.Comune : r.Frazione;
    // "RM" gives " (RM) ". An empty province gives " () ", and removing the brackets leaves two
    // blanks that HTML shows as one.
    QString provincia = QStringLiteral(" (") + r.Provincia + QStringLiteral(") ");
    provincia.replace(QStringLiteral("()"), QString());
    // With CAP 00100, Frazione Ostia, province RM and nation Italia, the second line reads "00100
    // Ostia (RM) Italia".
    const QString indirizzo = html(r.Indirizzo) + QStringLiteral("<br>") + html(r.CAP) + QLatin1Char(' ') +
                              html(luogo) + html(provincia) + html(r.Nazione);
    const QString telefoni = dueParti(conEtichetta(QStringLiteral("1276"), QStringLiteral(" "), r.Telefono),
                                      conEtichetta(QStringLiteral("1277"), QStringLiteral(" "), r.Fax));
    // The address stands without a caption; only the PEC below it has one.
    const QString posta =
        dueParti(html(r.Email), conEtichetta(QStringLiteral("FA34"), QStringLiteral(": "), r.PEC));
    const QString codici = dueParti(conEtichetta(QStringLiteral("1879"), QStringLiteral(" "), r.CodFiscale),
                                    conEtichetta(QStringLiteral("1880"), QStringLiteral(" "), r.PartIVA));
    return QStringLiteral("<tr><td class='BordoDXInf'>") + html(r.Contatto) + fine +
           QStringLiteral("<td class='BordoDXInf' nowrap>") + indirizzo + fine +
           QStringLiteral("<td class='BordoDXInf' nowrap> ") + telefoni + fine +
           QStringLiteral("<td class='BordoDXInf' nowrap>") + posta + fine +
           QStringLiteral("<td class='BordoDXInf' nowrap>") + codici + fine + QStringLiteral("</tr>") +
           kFineRiga;
}
