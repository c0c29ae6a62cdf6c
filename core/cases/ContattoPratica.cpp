/*
 * Reads one contact with its referents into the flat structure a case's card shows, and turns mail
 * and web texts into URLs that can be opened. The reader runs two queries, the contact's row first
 * and then its referents, and one helper turns NULL fields into empty text. The two URL functions
 * use no database and answer an unfit text with an empty QUrl.
 */
#include "core/cases/ContattoPratica.h"

#include "platform/db/Recordset.h"

#include <QRegularExpression>

namespace {

QString t(const vlt::db::Recordset &rs, const char *campo) {
    const QVariant v = rs.value(QString::fromLatin1(campo));
    return v.isNull() ? QString() : v.toString();
}

// Empty numbers add no separator: Cognome "Rossi", no Nome, no Telefono and Cellulare "333" give
// "Rossi - 333".
QString rigaReferente(const vlt::db::Recordset &rs) {
    QString r = (t(rs, "Cognome") + QLatin1Char(' ') + t(rs, "Nome")).trimmed();
    if (!t(rs, "Telefono").isEmpty())
        r += QStringLiteral(" - ") + t(rs, "Telefono");
    if (!t(rs, "Cellulare").isEmpty())
        r += QStringLiteral(" - ") + t(rs, "Cellulare");
    return r;
}

} // namespace

// The structure is emptied before anything can fail, so after false a reused one holds nothing of
// the contact read before.
bool LeggiContattoPratica(vlt::db::Connection &c, const QString &IDContatto, SchedaContattoPratica *s) {
    *s = {};
    if (IDContatto.trimmed().isEmpty())
        return false;
    // A contact without a nation is still shown.
    vlt::db::Recordset rs = c.query(
        QStringLiteral(
            "SELECT Contatti.RagioneSociale, Contatti.Nome, Contatti.Indirizzo, Contatti.Comune, "
            "Contatti.CAP, Contatti.Provincia, Contatti.Telefono, Contatti.NumeroFax, Contatti.Email, "
            "Contatti.Frazione, Contatti.SitoWeb, Country.Name AS Nazione FROM Contatti LEFT JOIN "
            "Country ON Country.IDCountry = Contatti.IDCountry WHERE Contatti.IDContatto = ?"),
        {IDContatto});
    if (!rs.isOpen() || !rs.hasCurrent())
        return false;
    s->nome = (t(rs, "RagioneSociale") + QLatin1Char(' ') + t(rs, "Nome")).trimmed();
    s->indirizzo = t(rs, "Indirizzo");
    s->cap = t(rs, "CAP");
    s->comune = t(rs, "Comune");
    s->provincia = t(rs, "Provincia");
    s->frazione = t(rs, "Frazione");
    s->nazione = t(rs, "Nazione");
    s->fax = t(rs, "NumeroFax");
    s->email = t(rs, "Email");
    s->telefono = t(rs, "Telefono");
    s->web = t(rs, "SitoWeb");
    // For example "Via Roma 1 - 00100 Roma (RM)"; without a province the brackets are left out.
    s->residenza = s->indirizzo + QStringLiteral(" - ") + (s->cap + QLatin1Char(' ') + s->comune).trimmed();
    if (!s->provincia.isEmpty())
        s->residenza += QStringLiteral(" (") + s->provincia + QLatin1Char(')');
    vlt::db::Recordset r = c.query(QStringLiteral("SELECT Cognome, Nome, Telefono, Cellulare, Posizione FROM "
                                                  "Referenti WHERE IDContatto = ? ORDER BY IDReferente"),
                                   {IDContatto});
    QList<QPair<QString, QString>> tutti;
    for (r.MoveFirst(); r.isOpen() && r.hasCurrent(); r.MoveNext())
        tutti.append({rigaReferente(r), t(r, "Posizione")});
    // The first, the next-to-last and the last.
    QList<int> scelti;
    // Five referents give the indexes 0, 3 and 4. Short lists are taken whole, because the fixed
    // choice would repeat a row: with two it would be 0, 0, 1.
    if (tutti.size() <= 3)
        for (int i = 0; i < tutti.size(); ++i)
            scelti << i;
    else
        scelti = {0, int(tutti.size()) - 2, int(tutti.size()) - 1};
    for (int i : scelti) {
        s->referenti << tutti[i].first;
        s->posizioni << tutti[i].second;
    }
    return true;
}

QUrl UrlEmailContatto(const QString &testo) {
    // Neither side admits a second "@", and "?" and "&" are refused, so the text cannot add header
    // fields to the mail.
    static const QRegularExpression kIndirizzo(
        QStringLiteral("^[^\\s@?&#/:;,<>\"'()\\[\\]\\\\]+@[A-Za-z0-9.-]+$"));
    const QString a = testo.trimmed();
    if (!kIndirizzo.match(a).hasMatch())
        return {};
    QUrl u;
    u.setScheme(QStringLiteral("mailto"));
    u.setPath(a);
    return u;
}

QUrl UrlSitoWebContatto(const QString &testo) {
    QString s = testo.trimmed();
    // Without a scheme the text would parse as a relative path with no host and be refused below.
    if (s.startsWith(QLatin1String("www."), Qt::CaseInsensitive))
        s.prepend(QStringLiteral("http://"));
    const QUrl u(s, QUrl::StrictMode);
    const QString schema = u.scheme().toLower();
    if (!u.isValid() || u.host().isEmpty() ||
        (schema != QLatin1String("http") && schema != QLatin1String("https")))
        return {};
    return u;
}
