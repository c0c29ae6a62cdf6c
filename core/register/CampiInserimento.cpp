/*
 * Supplies texts and checks for entering a register entry. The keyed case-file lookups share
 * leggiTitoloPratica, which applies the visibility rule before it reads a title, so a hidden case
 * file and a missing one look the same to the caller. The remaining functions stand alone.
 */
#include "core/register/CampiInserimento.h"

#include "core/database/DataAccess.h"
#include "core/register/CondizioniVisibilita.h"
#include "core/register/RegoleProtocollo.h"
#include "core/signin/LogOperazioni.h"
#include "platform/db/Recordset.h"

QString TestoPratica(const QString &titolo, const QString &IDPratica) {
    return titolo + QStringLiteral(" - ") + IDPratica;
}

namespace {
// The case file's title by key; false when the key names none or one the
// user may not see.
bool leggiTitoloPratica(vlt::db::Connection &conn, const QString &IDPratica, int idUtente, QString *titolo,
                        int *id) {
    // The whole text must be a number: " 12 " gives 12, while "12a" or an empty text fails and
    // leaves *id at 0.
    bool numero = false;
    *id = IDPratica.trimmed().toInt(&numero);
    if (!numero || !PraticaVisibile(conn, idUtente, *id))
        return false;
    const vlt::db::Recordset rs =
        conn.query(QStringLiteral("SELECT Titolo FROM Pratiche WHERE IDPratica = ?"), {*id});
    if (!rs.isOpen() || rs.RecordCount() < 1)
        return false;
    *titolo = rs.row(0).value(0).toString();
    return true;
}
} // namespace

QString TestoPratica(vlt::db::Connection &conn, const QString &IDPratica, int idUtente) {
    QString titolo;
    int id = 0;
    // The key is rebuilt from the parsed number, so " 012 " is shown as "Titolo - 12".
    return leggiTitoloPratica(conn, IDPratica, idUtente, &titolo, &id)
               ? TestoPratica(titolo, QString::number(id))
               : QString();
}

QString TitoloPratica(vlt::db::Connection &conn, const QString &IDPratica, int idUtente) {
    QString titolo;
    int id = 0;
    // The result can be ignored because titolo is filled only on the way to success and is
    // otherwise still empty.
    leggiTitoloPratica(conn, IDPratica, idUtente, &titolo, &id);
    return titolo;
}

QString ModelloTipoDocumento(vlt::db::Connection &conn, const QVariant &IDTipoDocumento) {
    // An empty text can sit in a variant that is valid and not null, so it needs its own test.
    if (!IDTipoDocumento.isValid() || IDTipoDocumento.isNull() || IDTipoDocumento.toString().isEmpty())
        return {};
    return Nz(DLookup(conn, QStringLiteral("Modello"), QStringLiteral("TipiDocumento"),
                      QStringLiteral("IDTipoDocumento = ?"), {IDTipoDocumento}))
        .toString();
}

// DataDocumento is not required. Nothing is trimmed, so a field of spaces counts as filled.
bool DatiDuplicato::completi() const {
    return !IDContatto.isEmpty() && !TipoDocumento.isEmpty() && !Oggetto.isEmpty() &&
           !EntrataUscita.isEmpty();
}

bool MemorizzaLogNuovoProtocollo(vlt::db::Connection &conn, int IDProtocollo, const QString &entrataUscita,
                                 const QString &dataProtocollo, int numero, const QStringList &documenti,
                                 QString *errore) {
    // A number of 0 or less is passed as empty text, so the log line does not show a 0.
    const QString riga = RigaLogNuovoProtocollo(entrataUscita, dataProtocollo,
                                                numero > 0 ? QString::number(numero) : QString(), documenti);
    QString motivo;
    if (ScriviOperazione(conn, riga, IDProtocollo, 0, &motivo))
        return true;
    if (errore)
        *errore = motivo;
    return false;
}
