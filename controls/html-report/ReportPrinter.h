#pragma once
// Printing the composed report: each composed page starts a new sheet (an
// oversized one runs on over as many sheets as it needs), laid out at the
// view's width and scaled to the printable width, with the page setup's
// header and footer painted in the margins. No system-wide setting is read
// or changed: the page setup belongs to the report control.

#include <QDateTime>
#include <QString>

class QPrinter;

namespace vlt::quorvel {

class ReportComposer;

// The six page-setup values as the report applies them: header and footer
// codes, margins as inch texts with "." as the decimal mark.
struct ImpostazioniPagina {
    QString header = QStringLiteral("&w&bPage &p of &P");
    QString footer;
    QString marginLeft = QStringLiteral("0.75");
    QString marginTop = QStringLiteral("0.75");
    QString marginRight = QStringLiteral("0.75");
    QString marginBottom = QStringLiteral("0.75");
};

// Millimetres as the inch text written to the page setup: mm / 25.4 rounded
// to 5 decimals ("0.74803" for 19, "0" for 0).
QString PollicieDaMillimetri(int mm);

// A header or footer code cut into its left, centred and right parts ("&b"
// separates them) with the codes replaced: &w title, &u address, &d and &D
// short and long date, &t and &T time, &p page, &P pages, && ampersand.
struct TestoMargine {
    QString left, centre, right;
};
struct ContestoPagina {
    QString title;
    QString address;
    int page = 1;
    int pages = 1;
    QDateTime when;
};
TestoMargine EspandiCodici(const QString &code, const ContestoPagina &ctx);

// Which pages to print: all composed pages, or only the one being filled.
enum class Contenuto { Report, PaginaCorrente };

// The error of a printer that could not be opened (none installed, or gone).
inline const QString kStampanteNonAperta = QStringLiteral("the printer could not be opened");

// Prints; false (with *error) when the printer could not be opened.
bool StampaReport(QPrinter &printer, const ReportComposer &composer, Contenuto what,
                  const ImpostazioniPagina &setup, QString *error);

} // namespace vlt::quorvel
