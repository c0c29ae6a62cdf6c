/*
 * Reads a table's column lengths from its schema once, then tests the text values against them in
 * order and gives the message for the first that fails.
 */
#include "core/database/TestiColonne.h"

#include "core/text/Language.h"
#include "platform/db/DbFailure.h"
#include "platform/db/Schema.h"

QHash<QString, int> LunghezzeColonne(vlt::db::Connection &conn, const QString &tabella) {
    QHash<QString, int> out;
    vlt::db::SchemaReader schema(conn);
    for (const vlt::db::ColumnInfo &c : schema.columns(schema.tableName(tabella)))
        if (c.maxLength > 0)
            out.insert(c.name.toLower(), c.maxLength);
    return out;
}

QString TestoNonAdattoAllaColonna(vlt::db::Connection &conn, const QString &tabella,
                                  const QList<std::pair<QString, QVariant>> &valori) {
    const QHash<QString, int> lunghezze = LunghezzeColonne(conn, tabella);
    for (const auto &[colonna, valore] : valori) {
        if (valore.isNull() || valore.typeId() != QMetaType::QString)
            continue;
        const QString testo = valore.toString();
        const QString campo = LeggiStringaLingua("AG16") + QLatin1Char(' ') + colonna + QLatin1Char('\r');
        // Control characters are looked for first, so a text that is also too long gets this
        // message.
        if (vlt::db::holdsControlCharacters(testo))
            return campo + LeggiStringaLingua(vlt::db::kControlCharactersTextKey);
        // A column without a length, or one the table does not have, gives 0 here and is not
        // measured; names meet in lower case, so the spelling of colonna does not matter.
        const int massimo = lunghezze.value(colonna.toLower());
        if (massimo > 0 && vlt::db::storedLength(testo) > massimo)
            return campo + LeggiStringaLingua("AG17") + QLatin1Char(' ') + QString::number(massimo) +
                   QLatin1Char(' ') + LeggiStringaLingua("AG18");
    }
    return {};
}
