#include "app/contacts/FiltroContatti.h"

#include "core/contacts/RicercaContatti.h"

#include <QStringList>

namespace {

const char *const kNomeReferente = "COALESCE(Referenti.Cognome, '') || ' ' || COALESCE(Referenti.Nome, '')";

QString simile(const QString &espressione) {
    return QStringLiteral("vlt_fold(%1) LIKE vlt_fold(?) ESCAPE '\\'").arg(espressione);
}

// "(a OR b OR ...)", one bound pattern per alternative.
QString alternative(const QStringList &espressioni, const QString &modello, QVariantList *valori) {
    QStringList parti;
    for (const QString &e : espressioni) {
        parti << simile(e);
        *valori << modello;
    }
    return parti.join(QStringLiteral(" OR "));
}

// The contact's own fields as stored folded and joined (SearchText), or
// folded here where a change left it Null: one column a row in place of
// twelve. A text holding the separator never matches a field's value across
// the next one: such a text is tested field by field.
QString campiUniti(vlt::db::Dialect d, const QString &testo, const QString &modello, QVariantList *valori) {
    if (testo.contains(QChar(1)))
        return alternative(CampiRicercaContatto(), modello, valori);
    *valori << modello;
    return QStringLiteral("COALESCE(Contatti.SearchText, %1) LIKE vlt_fold(?) ESCAPE '\\'")
        .arg(EspressioneTestoRicerca(d));
}

struct Condizioni {
    QStringList parti;
    QVariantList valori;
};

void aggiungiGruppoELettera(vlt::db::Dialect d, const FiltroContatti &f, Condizioni *c) {
    const QString gruppo = f.gruppo.trimmed();
    if (!gruppo.isEmpty()) {
        c->parti << QStringLiteral(
            "EXISTS (SELECT 1 FROM DettaglioGruppiContatti INNER JOIN GruppiContatti ON "
            "DettaglioGruppiContatti.IDGruppo = GruppiContatti.IDGruppo WHERE "
            "DettaglioGruppiContatti.IDContatto = "
            "Contatti.IDContatto AND vlt_fold(GruppiContatti.Gruppo) = vlt_fold(?))");
        c->valori << gruppo;
    }
    const vlt::db::SqlCondition iniziale = CondizioneInizioNome(d, f.lettera);
    if (!iniziale.isEmpty()) {
        c->parti << iniziale.sql;
        c->valori << iniziale.values;
    }
}

SelectContatti componi(vlt::db::Dialect d, const FiltroContatti &f, const QString &colonne,
                       const Condizioni &c) {
    SelectContatti s;
    s.intervalliContatto = IntervalliNomeElenco(d, f.lettera);
    // A contact saved without a nation is listed all the same.
    s.sql =
        QStringLiteral("SELECT %1 FROM Contatti LEFT JOIN Country ON Country.IDCountry = Contatti.IDCountry")
            .arg(colonne);
    const QString dove =
        c.parti.isEmpty() ? QString() : QStringLiteral(" WHERE ") + c.parti.join(QStringLiteral(" AND "));
    s.sql += dove;
    s.valori = c.valori;
    s.sqlChiavi = QStringLiteral("SELECT Contatti.IDContatto FROM Contatti") + dove;
    s.valoriChiavi = c.valori;
    return s;
}

QString colonneElenco() {
    return QStringLiteral(
               "Contatti.IDContatto, %1 AS Contatto, Contatti.Indirizzo, Contatti.Comune, Contatti.CAP, "
               "Contatti.Provincia, Contatti.Frazione, Country.Name AS Nazione, Contatti.Telefono, "
               "Contatti.NumeroFax AS Fax, Contatti.Email, Contatti.PEC, Contatti.CodFiscale, "
               "Contatti.PartIVA")
        .arg(EspressioneNomeContatto());
}

} // namespace

SelectContatti SelectElencoContatti(vlt::db::Dialect d, const FiltroContatti &f) {
    Condizioni c;
    const QString testo = f.testo.trimmed();
    const vlt::db::SqlCondition indice = CondizioneIndiceTestoContatti(d, testo);
    if (!indice.isEmpty()) {
        // Found through the text indexes, without reading every contact.
        c.parti << indice.sql;
        c.valori << indice.values;
    } else if (!testo.isEmpty()) {
        const QString modello = ModelloContiene(testo);
        const QString propri = campiUniti(d, testo, modello, &c.valori);
        const QString referenti =
            alternative({"Referenti.Posizione", QLatin1String(kNomeReferente), "Referenti.Telefono",
                         "Referenti.Cellulare", "Referenti.Email"},
                        modello, &c.valori);
        // The people's matches are read once for the whole list, not looked
        // up for every contact the list passes (a rare text passes them all).
        c.parti << QStringLiteral("(%1 OR Contatti.IDContatto IN (SELECT Referenti.IDContatto FROM Referenti "
                                  "WHERE %2))")
                       .arg(propri, referenti);
    }
    aggiungiGruppoELettera(d, f, &c);
    return componi(d, f, colonneElenco(), c);
}

SelectContatti SelectReportContatti(vlt::db::Dialect d, const FiltroContatti &f) {
    Condizioni c;
    const QString testo = f.testo.trimmed();
    if (!testo.isEmpty()) {
        c.parti << QStringLiteral("(%1)").arg(
            alternative({EspressioneNomeContatto(), "Contatti.Comune", "Contatti.Email", "Contatti.Provincia",
                         "Contatti.Frazione", "Contatti.Telefono", "Contatti.NumeroFax", "Contatti.SitoWeb",
                         "Contatti.Note"},
                        ModelloContiene(testo), &c.valori));
    }
    aggiungiGruppoELettera(d, f, &c);
    return componi(d, f, colonneElenco(), c);
}
