#include "app/contacts/ReferentiContatto.h"

#include "core/database/DataAccess.h"
#include "platform/db/QueuedWriteTransaction.h"
#include "platform/db/Recordset.h"

namespace {

const char *const kColonne = "IDReferente, Posizione, Cognome, Nome, Telefono, Cellulare, Email";

Referente daRiga(const vlt::db::Recordset &rs) {
    auto t = [&](const char *campo) { return Nz(rs.value(QString::fromLatin1(campo))).toString(); };
    return {t("IDReferente"), t("Posizione"), t("Cognome"), t("Nome"),
            t("Telefono"),    t("Cellulare"), t("Email")};
}

QVariantList valori(const Referente &r) {
    return {VuotoANull(r.Posizione), VuotoANull(r.Nome),      VuotoANull(r.Cognome),
            VuotoANull(r.Telefono),  VuotoANull(r.Cellulare), VuotoANull(r.Email)};
}

QVariant chiaveNumerica(const QString &id) {
    bool ok = false;
    const qlonglong n = id.trimmed().toLongLong(&ok);
    return ok ? QVariant(n) : QVariant();
}

} // namespace

QList<Referente> LeggiReferenti(vlt::db::Connection &conn, const QString &idContatto) {
    QList<Referente> out;
    vlt::db::Recordset rs =
        conn.query(QStringLiteral("SELECT %1 FROM Referenti WHERE IDContatto = ? ORDER BY IDReferente")
                       .arg(QLatin1String(kColonne)),
                   {idContatto});
    for (rs.MoveFirst(); !rs.isEOF(); rs.MoveNext())
        out << daRiga(rs);
    return out;
}

std::optional<Referente> LeggiReferente(vlt::db::Connection &conn, const QString &idReferente) {
    const QVariant key = chiaveNumerica(idReferente);
    if (!key.isValid())
        return std::nullopt;
    vlt::db::Recordset rs = conn.query(
        QStringLiteral("SELECT %1 FROM Referenti WHERE IDReferente = ?").arg(QLatin1String(kColonne)), {key});
    rs.MoveFirst();
    if (!rs.hasCurrent())
        return std::nullopt;
    return daRiga(rs);
}

QVariant InserisciReferente(vlt::db::Connection &conn, const QString &idContatto, const Referente &r,
                            bool *assente) {
    QVariantList v{idContatto};
    v << valori(r);
    const QString sql =
        QStringLiteral("INSERT INTO Referenti (IDContatto, Posizione, Nome, Cognome, Telefono, "
                       "Cellulare, Email) VALUES (?, ?, ?, ?, ?, ?, ?)");
    QVariant id;
    if (assente)
        *assente = false;
    const bool scritto = vlt::db::writeInTurn(conn, [&] {
        // The contact may have been deleted meanwhile on another computer.
        bool letto = false;
        const bool c = conn.scalar(QStringLiteral("SELECT COUNT(*) FROM Contatti WHERE IDContatto = ?"),
                                   {idContatto}, &letto)
                           .toLongLong() > 0;
        if (!letto)
            return false;
        if (!c) {
            if (assente)
                *assente = true;
            return false;
        }
        if (conn.dialect() != vlt::db::Dialect::SQLite) {
            bool ok = false;
            id = conn.scalar(sql + QStringLiteral(" RETURNING IDReferente"), v, &ok);
            return ok;
        }
        if (!conn.exec(sql, v))
            return false;
        id = conn.lastInsertId();
        return true;
    });
    return scritto ? id : QVariant();
}

bool AggiornaReferente(vlt::db::Connection &conn, const QString &idReferente, const Referente &r,
                       bool *assente) {
    if (assente)
        *assente = false;
    const QVariant key = chiaveNumerica(idReferente);
    if (!key.isValid())
        return false;
    QVariantList v = valori(r);
    v << key;
    return vlt::db::writeInTurn(conn, [&] {
        if (!conn.exec(
                QStringLiteral("UPDATE Referenti SET Posizione = ?, Nome = ?, Cognome = ?, Telefono = ?, "
                               "Cellulare = ?, Email = ? WHERE IDReferente = ?"),
                v))
            return false;
        if (conn.rowsAffected() == 0 && assente)
            *assente = true;
        return conn.rowsAffected() > 0;
    });
}

bool EliminaReferente(vlt::db::Connection &conn, const QString &idReferente) {
    const QVariant key = chiaveNumerica(idReferente);
    return key.isValid() && vlt::db::writeInTurn(conn, [&] {
               return conn.exec(QStringLiteral("DELETE FROM Referenti WHERE IDReferente = ?"), {key});
           });
}
