#include "core/contacts/RicercaContatti.h"

#include <QStringList>
#include <QVariantList>

QString ModelloContiene(const QString &testo) {
    QString t = testo;
    t.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
    t.replace(QLatin1Char('%'), QLatin1String("\\%"));
    t.replace(QLatin1Char('_'), QLatin1String("\\_"));
    return QLatin1Char('%') + t + QLatin1Char('%');
}

vlt::db::Recordset CercaContatti(vlt::db::Connection &conn, const QString &testo, bool *ok) {
    static const char *const campiContatto[] = {
        "COALESCE(c.RagioneSociale, '') || ' ' || COALESCE(c.Nome, '')",
        "c.Comune", "c.Email", "c.PEC", "c.CodFiscale", "c.PartIVA", "c.Provincia", "c.Frazione",
        "c.Telefono", "c.NumeroFax", "c.SitoWeb", "c.Note"};
    static const char *const campiReferente[] = {
        "r.Posizione", "COALESCE(r.Cognome, '') || ' ' || COALESCE(r.Nome, '')", "r.Telefono", "r.Cellulare",
        "r.Email"};
    const QString t = testo.trimmed();
    QString sql = QStringLiteral(
        "SELECT c.IDContatto, COALESCE(c.RagioneSociale, '') || ' ' || COALESCE(c.Nome, '') AS \"Cliente\", "
        "c.Indirizzo AS \"Indirizzo\", c.Comune AS \"Comune\", c.Frazione AS \"Frazione\", c.CAP AS \"CAP\", "
        "c.Provincia AS \"Provincia\", Country.Name AS \"Nazione\", c.Email AS \"Email\", "
        "c.NumeroFax AS \"Fax\" "
        "FROM Contatti c LEFT JOIN Country ON Country.IDCountry = c.IDCountry");
    QVariantList params;
    if (!t.isEmpty()) {
        const QString modello = ModelloContiene(t);
        auto condizioni = [&](const auto &campi) {
            QStringList parti;
            for (const char *campo : campi) {
                parti << QStringLiteral("vlt_fold(%1) LIKE vlt_fold(?) ESCAPE '\\'").arg(QLatin1String(campo));
                params << modello;
            }
            return parti.join(QStringLiteral(" OR "));
        };
        const QString suContatto = condizioni(campiContatto);
        const QString suReferenti = condizioni(campiReferente);
        // A contact is listed once however many of its referents match.
        sql += QStringLiteral(" WHERE ") + suContatto +
               QStringLiteral(" OR EXISTS (SELECT 1 FROM Referenti r WHERE r.IDContatto = c.IDContatto AND (") +
               suReferenti + QStringLiteral("))");
    }
    sql += QStringLiteral(" ORDER BY 2, 1");
    vlt::db::Recordset rs = conn.query(sql, params);
    if (ok)
        *ok = rs.isOpen();
    return rs;
}
