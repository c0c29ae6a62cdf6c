/*
 * Checks a contact group at two moments: ErroreNomeGruppo answers within a time limit and returns
 * a message, and ControllaGruppoInSalvataggio repeats the rules on the save's own connection and
 * transaction. Both compare names through vlt_fold, and both skip that comparison for an existing
 * group. The second also clears member rows already stored under a new group's key.
 */
#include "core/contacts/GruppiContatti.h"

#include "core/database/DataAccess.h"
#include "core/database/LetturaValore.h"
#include "core/text/Language.h"

namespace {

// A group other than escluso with that name, letter case aside.
bool nomeUsato(vlt::db::Connection &conn, const QString &nome, const QVariant &escluso, bool *ok) {
    QVariant v;
    GuastoDB g;
    QString sql = QStringLiteral("SELECT COUNT(*) FROM GruppiContatti WHERE vlt_fold(Gruppo) = vlt_fold(?)");
    QVariantList params{nome};
    // The exclusion is added just for a real key: in SQL a comparison with Null is not true, so it
    // would drop every row and report the name as free.
    if (escluso.isValid() && !escluso.isNull()) {
        sql += QStringLiteral(" AND IDGruppo <> ?");
        params << escluso;
    }
    *ok = LeggiValore(conn, sql, params, &v, &g);
    // False means either a free name or a failed read; the caller has to look at *ok to tell them
    // apart.
    return *ok && v.toInt() > 0;
}

QString messaggioNomeUsato(const QString &nome) {
    // The language files' values come trimmed: a blank joins the two texts.
    QString testo = LeggiStringaLingua(QStringLiteral("0494")) + QLatin1Char(' ') +
                    LeggiStringaLingua(QStringLiteral("0495"));
    return testo.replace(QLatin1String("[V]"), nome);
}

} // namespace

QString ErroreNomeGruppo(vlt::db::Connection &conn, const QString &nome, bool nuovo, int attesaMassimaMs,
                         LetturaNonRiuscita *lettura) {
    LetturaNonRiuscita nonLetta;
    // A local stands in when the caller passes no pointer, so the code below can write through it
    // without testing.
    if (!lettura)
        lettura = &nonLetta;
    *lettura = {};
    if (nome.trimmed().isEmpty())
        return LeggiStringaLingua(QStringLiteral("0492"));
    if (!nuovo)
        return {};
    QVariant n;
    if (!LeggiValoreEntroIlLimite(
            conn, attesaMassimaMs,
            QStringLiteral("SELECT COUNT(*) FROM GruppiContatti WHERE vlt_fold(Gruppo) = "
                           "vlt_fold(?)"),
            {nome}, &n, lettura))
        return TestoLetturaNonRiuscita(*lettura);
    return n.toInt() > 0 ? messaggioNomeUsato(nome) : QString();
}

qint64 NuovoIDGruppo(vlt::db::Connection &conn) {
    return GeneraIDNumerico(conn, QStringLiteral("GruppiContatti"), QStringLiteral("IDGruppo"), QString(), 1,
                            7);
}

bool ControllaGruppoInSalvataggio(vlt::db::Connection &conn, bool nuovo, const QVariant &IDGruppo,
                                  const QString &nome, QString *error) {
    if (!IDGruppo.isValid() || IDGruppo.isNull() || IDGruppo.toString().trimmed().isEmpty()) {
        *error = LeggiStringaLingua(QStringLiteral("CC05"));
        return false;
    }
    if (nome.trimmed().isEmpty()) {
        *error = LeggiStringaLingua(QStringLiteral("0492"));
        return false;
    }
    if (!nuovo)
        return true;
    bool ok = false;
    // True comes back only after a successful read, so a failed one falls through to the ok test
    // below.
    if (nomeUsato(conn, nome, IDGruppo, &ok)) {
        *error = messaggioNomeUsato(nome);
        return false;
    }
    if (!ok) {
        *error = conn.lastError();
        return false;
    }
    GuastoDB g;
    // Reached for a new group alone; the members of an existing group are not touched.
    if (!EseguiComando(conn, QStringLiteral("DELETE FROM DettaglioGruppiContatti WHERE IDGruppo = ?"),
                       {IDGruppo}, &g)) {
        *error = g.descrizione;
        return false;
    }
    return true;
}
