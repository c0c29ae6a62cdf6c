/*
 * Reads one register entry with its descriptions and recipients, and turns file names and sizes
 * into display text. The entry's main contact, filled by the first read, is meant to be handed to
 * RigheDestinatariMultipli, which puts it ahead of the further recipients. NomeFileMostrato relies
 * on the form of the key that ChiaveEstensioneFile builds, so the two must change together. No
 * state is kept between calls.
 */
#include "app/register/dialogs/DatiRiepilogoProtocollo.h"

#include "core/register/CondizioniVisibilita.h"
#include "core/text/DateText.h"
#include "platform/db/Connection.h"
#include "platform/db/Recordset.h"

#include <QLocale>

DatiRiepilogoProtocollo LeggiDatiRiepilogoProtocollo(vlt::db::Connection &conn, qint64 IDProtocollo,
                                                     int IDUtente) {
    DatiRiepilogoProtocollo d;
    // LEFT JOINs keep the entry when its sector, types, user or case file is missing; the
    // description is then just empty.
    vlt::db::Recordset rs = conn.query(
        QStringLiteral(
            "SELECT p.NumProtocollo, p.DataProtocollo, p.Oggetto, tc.Descrizione AS TipoCorrispondenza, "
            "td.Descrizione AS TipoDocumento, p.DataDocumento, p.MittenteDestinatario, u.UserID, "
            "s.Settore, p.EntrataUscita, p.Indirizzo, p.Comune, p.CAP, p.Provincia, p.Frazione, "
            "p.Nazione, p.FileAssociato, p.Note, pr.Titolo AS Pratica, p.IDPratica "
            "FROM Protocolli p LEFT JOIN Settori s ON s.IDSettore = p.IDSettore "
            "LEFT JOIN TipiCorrispondenza tc ON tc.IDTipoCorrispondenza = p.IDTipoCorrispondenza "
            "LEFT JOIN TipiDocumento td ON td.IDTipoDocumento = p.IDTipoDocumento "
            "LEFT JOIN Utenti u ON u.IDUtente = p.IDUtente "
            "LEFT JOIN Pratiche pr ON pr.IDPratica = p.IDPratica WHERE p.IDProtocollo = ?"),
        {IDProtocollo});
    if (!rs.hasCurrent())
        return d;
    auto t = [&](const char *f) { return rs.value(QLatin1String(f)).toString(); };
    d.trovato = true;
    d.NumProtocollo = t("NumProtocollo");
    d.DataProtocollo = TestoDataBreve(rs.value(QStringLiteral("DataProtocollo")));
    d.TipoCorrispondenza = t("TipoCorrispondenza");
    d.TipoDocumento = t("TipoDocumento");
    d.DataDocumento = TestoDataBreve(rs.value(QStringLiteral("DataDocumento")));
    d.Note = t("Note");
    d.Oggetto = t("Oggetto");
    // 1 marks an incoming entry; any other value, NULL included, reads as not incoming.
    d.entrata = rs.value(QStringLiteral("EntrataUscita")).toInt() == 1;
    RigaDestinatario &c = d.contattoPrincipale;
    c.MittenteDestinatario = t("MittenteDestinatario");
    c.Indirizzo = t("Indirizzo");
    c.Comune = t("Comune");
    c.CAP = t("CAP");
    c.Provincia = t("Provincia");
    c.Frazione = t("Frazione");
    c.Nazione = t("Nazione");
    d.Contatto = c.MittenteDestinatario + QStringLiteral(" - ") + c.Comune;
    // The user's id matters only here: the case file's title is given only if that user may see
    // it, otherwise Pratica is left unset.
    if (!PraticaMostrabile(conn, IDUtente, rs.value(QStringLiteral("IDPratica"))).isNull())
        d.Pratica = t("Pratica");
    d.UserID = t("UserID");
    d.Settore = t("Settore");
    d.FileAssociato = t("FileAssociato");
    return d;
}

// The main contact comes first, unless its name is empty. The query has no ORDER BY, so the other
// rows have no promised order. A failed read shows only through ok, which may be null.
QList<RigaDestinatario> RigheDestinatariMultipli(vlt::db::Connection &conn, qint64 IDProtocollo,
                                                 const RigaDestinatario &contattoPrincipale, bool *ok) {
    QList<RigaDestinatario> righe;
    if (!contattoPrincipale.MittenteDestinatario.isEmpty())
        righe << contattoPrincipale;
    vlt::db::Recordset rs = conn.query(
        QStringLiteral("SELECT MittenteDestinatario, Indirizzo, Comune, CAP, Provincia, Frazione, Nazione "
                       "FROM DettaglioProtocolliClienti WHERE IDProtocollo = ?"),
        {IDProtocollo});
    if (ok)
        *ok = rs.isOpen();
    for (int i = 0; i < rs.RecordCount(); ++i) {
        const QVariantList &r = rs.row(i);
        // Filled by position: the SELECT's columns must keep the order of RigaDestinatario's
        // members.
        righe << RigaDestinatario{r.at(0).toString(), r.at(1).toString(), r.at(2).toString(),
                                  r.at(3).toString(), r.at(4).toString(), r.at(5).toString(),
                                  r.at(6).toString()};
    }
    return righe;
}

// The text after the last dot, case kept: "atto.pdf" gives "pdf", and a name without a dot gives
// an empty key. A shortcut adds what it points to: "atto.pdf.lnk" gives "lnk.pdf".
QString ChiaveEstensioneFile(const QString &nome) {
    const int punto = int(nome.lastIndexOf(QLatin1Char('.')));
    if (punto < 0)
        return {};
    const QString ext = nome.mid(punto + 1);
    if (ext.compare(QLatin1String("lnk"), Qt::CaseInsensitive) == 0) {
        const QString base = nome.left(punto);
        const int prima = int(base.lastIndexOf(QLatin1Char('.')));
        return ext + QLatin1Char('.') + (prima < 0 ? base : base.mid(prima + 1));
    }
    return ext;
}

QString NomeFileMostrato(const QString &nome) {
    const QString chiave = ChiaveEstensioneFile(nome);
    if (chiave.isEmpty())
        return nome;
    const int punto = int(nome.lastIndexOf(QLatin1Char('.')));
    // Only a shortcut's key can hold a dot, since a plain extension starts after the last one.
    // "atto.pdf.lnk" thus shows as "atto".
    if (chiave.contains(QLatin1Char('.'))) {
        // A shortcut: the name without both suffixes.
        const int prima = int(nome.left(punto).lastIndexOf(QLatin1Char('.')));
        return prima < 0 ? QString() : nome.left(prima);
    }
    return nome.left(punto);
}

// Whole kilobytes, with anything from 1 to 1023 bytes shown as 1 KB and zero or less as 0 KB.
QString FormatFileDimension(qint64 bytes) {
    if (bytes <= 0)
        return QStringLiteral("0 KB");
    if (bytes < 1024)
        return QStringLiteral("1 KB");
    qint64 kb = bytes / 1024;
    // Rounds up from a remainder of 200 bytes: 1223 bytes leave 199 and give 1 KB, 1224 give 2 KB.
    if (bytes % 1024 >= 200)
        ++kb;
    QLocale loc;
    // Clears options such as omitted group separators, so 1536000 bytes read "1,500 KB" in an
    // English locale.
    loc.setNumberOptions(QLocale::DefaultNumberOptions);
    return loc.toString(kb) + QStringLiteral(" KB");
}
