#include "core/register/Classification.h"

#include "core/startup/ErrorReport.h"
#include "core/startup/RunState.h"
#include "platform/db/Recordset.h"

namespace {

QString romano(int n) {
    static const struct {
        int valore;
        const char *cifre;
    } tabella[] = {{1000, "M"}, {900, "CM"}, {500, "D"}, {400, "CD"}, {100, "C"}, {90, "XC"}, {50, "L"},
                   {40, "XL"},  {10, "X"},   {9, "IX"},  {5, "V"},    {4, "IV"},  {1, "I"}};
    QString r;
    for (const auto &t : tabella)
        while (n >= t.valore) {
            r += QLatin1String(t.cifre);
            n -= t.valore;
        }
    return r;
}

struct Livello {
    const char *numero;
    const char *descrizione;
    const char *stile;
};

// Reads one row and formats its levels; false (after the message) on failure.
bool componi(vlt::db::Connection &conn, const QString &routine, const QString &id, const QString &sql, const QList<Livello> &livelli,
             QString *out) {
    bool ok = false;
    const int chiave = id.trimmed().toInt(&ok);
    if (!ok) {
        MostraErrore(routine + QLatin1Char(' '), 13, QStringLiteral("Type mismatch"));
        return false;
    }
    vlt::db::Recordset rs = conn.query(sql, {chiave});
    if (!rs.isOpen()) {
        MostraErrore(routine + QLatin1Char(' '), conn.lastNativeError(), conn.lastError());
        return false;
    }
    if (!rs.hasCurrent()) {
        MostraErrore(routine + QLatin1Char(' '), 3021,
                     QStringLiteral("Either BOF or EOF is True, or the current record has been deleted."));
        return false;
    }
    vlt::db::Recordset stili =
        conn.query(QStringLiteral("SELECT VisualizzazioneTitoli, VisualizzazioneClassi, "
                                  "VisualizzazioneSottoClassi FROM Opzioni WHERE 1 = 1"));
    if (!stili.isOpen()) {
        MostraErrore(routine + QLatin1Char(' '), conn.lastNativeError(), conn.lastError());
        return false;
    }
    QStringList parti;
    for (const Livello &l : livelli)
        parti << NumeroNelloStile(rs.value(QLatin1String(l.numero)), stili.value(QLatin1String(l.stile))) +
                     QLatin1Char(' ') + rs.value(QLatin1String(l.descrizione)).toString();
    *out = parti.join(QStringLiteral("; "));
    return true;
}

const Livello kTitolo{"Titolo", "DescTitolo", "VisualizzazioneTitoli"};
const Livello kClasse{"Classe", "DescClasse", "VisualizzazioneClassi"};
const Livello kSottoClasse{"SottoClasse", "DescSottoClasse", "VisualizzazioneSottoClassi"};

} // namespace

QString NumeroNelloStile(const QVariant &numero, const QVariant &stile) {
    bool ok = false;
    const int n = numero.toInt(&ok);
    if (!ok || stile.isNull())
        return {};
    switch (stile.toInt()) {
    case 0:
        return n > 0 ? romano(n) : QString();
    case 1:
        return QString::number(n);
    case 2:
        return n >= 1 && n <= 26 ? QString(QChar(u'a' + n - 1)) : QString();
    default:
        return {};
    }
}

QString ClassificazioneDaIDSottoClasse(vlt::db::Connection &conn, const QString &IDSottoClasse) {
    QString r;
    componi(conn,
        QStringLiteral("ClassificazioneDaIDSottoClasse"), IDSottoClasse,
        QStringLiteral("SELECT t.Titolo, t.Descrizione AS DescTitolo, c.Classe, c.Descrizione AS DescClasse, "
                       "s.SottoClasse, s.Descrizione AS DescSottoClasse FROM SottoClassi s "
                       "INNER JOIN Classi c ON c.IDClasse = s.IDClasse "
                       "INNER JOIN Titoli t ON t.IDTitolo = c.IDTitolo WHERE s.IDSottoClasse = ?"),
        {kTitolo, kClasse, kSottoClasse}, &r);
    return r;
}

QString ClassificazioneDaIDClasse(vlt::db::Connection &conn, const QString &IDClasse) {
    QString r;
    componi(conn,
        QStringLiteral("ClassificazioneDaIDClasse"), IDClasse,
        QStringLiteral("SELECT t.Titolo, t.Descrizione AS DescTitolo, c.Classe, c.Descrizione AS DescClasse "
                       "FROM Classi c INNER JOIN Titoli t ON t.IDTitolo = c.IDTitolo WHERE c.IDClasse = ?"),
        {kTitolo, kClasse}, &r);
    return r;
}

QString ClassificazioneDaIDTitolo(vlt::db::Connection &conn, const QString &IDTitolo) {
    QString r;
    componi(conn, QStringLiteral("ClassificazioneDaIDTitolo"), IDTitolo,
            QStringLiteral("SELECT t.Titolo, t.Descrizione AS DescTitolo FROM Titoli t WHERE t.IDTitolo = ?"),
            {kTitolo}, &r);
    return r;
}
