/*
 * Turns a choice in the filing tree into keys, a subject and a filing number for a register entry.
 * SceltaDaNodoTitolario splits the node keys, and its result tells OggettoLivelloTitolario which
 * table to read; OggettoDaTitolario then decides what happens to the entry's subject. For the
 * number, the template of the deepest chosen level is fetched, StringaTitolarioCompleta reads the
 * entry's values, and CompilaNumeroTitolario puts them in place of the [[...]] marks.
 * LeggiTitolarioDaSalvare returns failures in a struct for the caller to handle.
 */
#include "core/register/ClassificazioneProtocollo.h"

#include "core/archives/Titolario.h"
#include "core/database/DataAccess.h"
#include "core/register/Classification.h"
#include "core/text/Language.h"

namespace {

QString senzaPrefisso(QString chiave, QChar prefisso) {
    // Removes each occurrence of the character, so "s12" gives "12" and a key without the prefix
    // is unchanged.
    return chiave.remove(prefisso);
}

bool numerico(const QString &t) {
    bool ok = false;
    t.toLongLong(&ok);
    return ok;
}

// Placeholders of the stored entry the classified number may hold, with the
// column of Protocolli that fills them.
struct SegnapostoProtocollo {
    // Number of the language string whose text stands between the brackets, not the mark itself.
    const char *chiave;
    // Serves both as the column to read and as the key in the map of values.
    const char *colonna;
};
// StringaTitolarioCompleta and CompilaNumeroTitolario both walk this table, so a row added here is
// read and filled without further code.
constexpr SegnapostoProtocollo kSegnaposti[] = {
    {"T003", "NumProtocollo"},
};

QString modelloTitolario(vlt::db::Connection &conn, const QString &IDTitolo, const QString &IDClasse,
                         const QString &IDSottoClasse) {
    // The deepest key must be tested first: a sub-class choice also carries its class and title
    // keys, and the reverse order would stop at the title.
    if (!IDSottoClasse.isEmpty())
        return TitolarioDaIDSottoClasse(conn, IDSottoClasse);
    if (!IDClasse.isEmpty())
        return TitolarioDaIDClasse(conn, IDClasse);
    return TitolarioDaIDTitolo(conn, IDTitolo);
}

} // namespace

SceltaTitolario SceltaDaNodoTitolario(const QString &nodo, const QString &padre, const QString &nonno) {
    SceltaTitolario s;
    s.chiave = nodo;
    // The first character of the node tells its level. Node "s12" under "c4" under "_2" gives
    // sub-class 12, class 4 and title 2; for a class node nonno is not used.
    if (nodo.startsWith(QLatin1Char('s'))) {
        s.IDSottoClasse = senzaPrefisso(nodo, QLatin1Char('s'));
        s.IDClasse = senzaPrefisso(padre, QLatin1Char('c'));
        s.IDTitolo = senzaPrefisso(nonno, QLatin1Char('_'));
        s.tabella = QStringLiteral("SottoClassi");
        s.colonna = QStringLiteral("IDSottoClasse");
    } else if (nodo.startsWith(QLatin1Char('c'))) {
        s.IDClasse = senzaPrefisso(nodo, QLatin1Char('c'));
        s.IDTitolo = senzaPrefisso(padre, QLatin1Char('_'));
        s.tabella = QStringLiteral("Classi");
        s.colonna = QStringLiteral("IDClasse");
    } else if (nodo.startsWith(QLatin1Char('_'))) {
        s.IDTitolo = senzaPrefisso(nodo, QLatin1Char('_'));
        s.tabella = QStringLiteral("Titoli");
        s.colonna = QStringLiteral("IDTitolo");
    }
    // A node with none of the prefixes keeps only chiave; its empty tabella makes
    // OggettoLivelloTitolario return an empty text.
    return s;
}

QString OggettoLivelloTitolario(vlt::db::Connection &conn, const SceltaTitolario &s) {
    const QString id = s.colonna == QLatin1String("IDSottoClasse") ? s.IDSottoClasse
                       : s.colonna == QLatin1String("IDClasse")    ? s.IDClasse
                                                                   : s.IDTitolo;
    // The key is bound, and a key that is no number finds no row.
    if (s.tabella.isEmpty() || !numerico(id))
        return {};
    // Table and column are joined in as names, so they must be those set by SceltaDaNodoTitolario;
    // a missing row or subject gives an empty text.
    return Nz(DLookup(conn, QStringLiteral("Oggetto"), s.tabella, s.colonna + QStringLiteral(" = ?"),
                      {id.toLongLong()}))
        .toString();
}

AzioneOggettoTitolario OggettoDaTitolario(const QString &oggettoProtocollo, const QString &oggettoLivello) {
    if (oggettoLivello.isEmpty())
        return AzioneOggettoTitolario::Lascia;
    // Trimming serves only this blank test. The comparison below is exact, so "Spese " against
    // "Spese" leads to the question.
    if (oggettoProtocollo.trimmed().isEmpty())
        return AzioneOggettoTitolario::Copia;
    return oggettoProtocollo == oggettoLivello ? AzioneOggettoTitolario::Lascia
                                               : AzioneOggettoTitolario::Chiedi;
}

QString DomandaOggettoTitolario(const QString &oggettoProtocollo, const QString &oggettoLivello) {
    const QString crlf = QStringLiteral("\r\n");
    // The question comes first, then the entry's subject and the level's subject, each under its
    // own label and set off by an empty line.
    return LeggiStringaLingua(QStringLiteral("1454")) + crlf + crlf +
           LeggiStringaLingua(QStringLiteral("1455")) + crlf + oggettoProtocollo + crlf + crlf +
           LeggiStringaLingua(QStringLiteral("1456")) + crlf + oggettoLivello;
}

QString StringaTitolarioCompleta(vlt::db::Connection &conn, const QString &modello,
                                 const QString &IDProtocollo) {
    // Without a mark there is nothing to look up; an entry key that is no number returns the
    // template with its marks still in place.
    if (!numerico(IDProtocollo) || !modello.contains(QStringLiteral("[[")))
        return modello;
    QVariantMap valori;
    for (const SegnapostoProtocollo &p : kSegnaposti) {
        const QString colonna = QString::fromLatin1(p.colonna);
        const QVariant v = DLookup(conn, colonna, QStringLiteral("Protocolli"),
                                   QStringLiteral("IDProtocollo = ?"), {IDProtocollo.toLongLong()});
        // A Null value is left out of the map, so its mark stays in the text and is not replaced
        // by nothing.
        if (!v.isNull())
            valori.insert(colonna, v);
    }
    return CompilaNumeroTitolario(modello, valori);
}

QString CompilaNumeroTitolario(const QString &modello, const QVariantMap &valori) {
    QString r = modello;
    if (!r.contains(QStringLiteral("[[")))
        return r;
    for (const SegnapostoProtocollo &p : kSegnaposti) {
        // The mark depends on the language string: if T003 reads "Numero", the template
        // "A/[[Numero]]" with value 15 gives "A/15".
        const QString segnaposto =
            QStringLiteral("[[") + LeggiStringaLingua(QString::fromLatin1(p.chiave)) + QStringLiteral("]]");
        const QVariant v = valori.value(QString::fromLatin1(p.colonna));
        if (r.contains(segnaposto) && !v.isNull())
            r.replace(segnaposto, v.toString());
    }
    return r;
}

bool LeggiTitolarioDaSalvare(vlt::db::Connection &conn, const QString &IDTitolo, const QString &IDClasse,
                             const QString &IDSottoClasse, bool conClassificazione, TitolarioDaSalvare *t,
                             GuastoDB *g) {
    *t = {};
    if (!LeggiModelloTitolario(conn, IDTitolo, IDClasse, IDSottoClasse, &t->modello, g))
        return false;
    // The classification is read only when it is asked for and a template exists; otherwise the
    // call succeeds without that read.
    return !conClassificazione || t->modello.isEmpty() ||
           LeggiClassificazione(conn, IDTitolo, IDClasse, IDSottoClasse, &t->classificazione, g);
}

NumeroTitolarioComposto ComponiNumeroTitolario(vlt::db::Connection &conn, const QString &IDTitolo,
                                               const QString &IDClasse, const QString &IDSottoClasse,
                                               const QString &NumProtocollo, const QString &IDProtocollo,
                                               bool collocazioneModificabile) {
    NumeroTitolarioComposto n;
    n.modello = modelloTitolario(conn, IDTitolo, IDClasse, IDSottoClasse);
    // When the flag is false no classification is looked up, so a failure there cannot raise a
    // message.
    if (collocazioneModificabile)
        n.classificazione = !IDSottoClasse.isEmpty() ? ClassificazioneDaIDSottoClasse(conn, IDSottoClasse)
                            : !IDClasse.isEmpty()    ? ClassificazioneDaIDClasse(conn, IDClasse)
                                                     : ClassificazioneDaIDTitolo(conn, IDTitolo);
    if (n.modello.isEmpty()) {
        n.classificazione.clear(); // nothing is shown without a template
        return n;
    }
    // An entry with no number yet gets the template and any classification, but numero is not
    // composed and mostraNumero is not switched on.
    if (!NumProtocollo.isEmpty()) {
        n.numero = StringaTitolarioCompleta(conn, n.modello, IDProtocollo);
        n.mostraNumero = true;
    }
    return n;
}

QString NumeroTitolarioProtocollo(vlt::db::Connection &conn, const QString &IDTitolo, const QString &IDClasse,
                                  const QString &IDSottoClasse, const QString &IDProtocollo) {
    const QString modello = modelloTitolario(conn, IDTitolo, IDClasse, IDSottoClasse);
    // An empty template gives an empty number without reading the entry.
    return modello.isEmpty() ? QString() : StringaTitolarioCompleta(conn, modello, IDProtocollo);
}
