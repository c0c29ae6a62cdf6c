#pragma once
// The HTML pieces of the printed contact list: the document head, the page
// header and footer, and one table row per contact.

#include <QString>
#include <QVariantList>

// A contact as the list query returns it (field order of SelectElencoContatti).
struct RigaContatto {
    QString Contatto, Indirizzo, Comune, CAP, Provincia, Frazione, Nazione, Telefono, Fax, Email, PEC,
        CodFiscale, PartIVA;
    static RigaContatto daValori(const QVariantList &campi);
};

QString IntestazioneReportContatti(const QString &titoloProgramma, const QString &societa);
QString IntestazionePaginaReportContatti();
QString PiePaginaReportContatti();
QString FineReportContatti();
QString SeparatorePaginaReportContatti();
QString UnitaReportContatto(const RigaContatto &r);
