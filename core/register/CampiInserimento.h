#pragma once
// Rules behind the entry panel's own fields: the document type's template,
// the two forms of the case-file field, when the possible-duplicate search may
// run, and the new entry's log row written with the entry.

#include "platform/db/Connection.h"

#include <QString>
#include <QStringList>
#include <QVariant>

// Above this many case files the case field is a type-ahead box instead of a
// combo holding every case file.
constexpr int kMassimoPraticheInCombo = 100;
inline bool PraticaConRicerca(int numeroPratiche) {
    return numeroPratiche > kMassimoPraticheInCombo;
}

// A case file as the case field shows it: "Titolo - IDPratica".
QString TestoPratica(const QString &titolo, const QString &IDPratica);
// The same read by key, as user idUtente may be shown it: empty when the key
// names no case file or one he may not see.
QString TestoPratica(vlt::db::Connection &conn, const QString &IDPratica, int idUtente);
// Its title alone (what the type-ahead searches); empty as above.
QString TitoloPratica(vlt::db::Connection &conn, const QString &IDPratica, int idUtente);

// The template file of a document type (TipiDocumento.Modello), by key;
// empty for no type, no row or no template.
QString ModelloTipoDocumento(vlt::db::Connection &conn, const QVariant &IDTipoDocumento);

// What the possible-duplicate search of a new entry compares.
struct DatiDuplicato {
    QString IDContatto, TipoDocumento, Oggetto, EntrataUscita, DataDocumento;
    // Contact, document type, subject and direction all given.
    bool completi() const;
};

// Writes the new entry's log row on the caller's write transaction, with the
// number the entry took; false with the reason (the caller rolls back).
bool MemorizzaLogNuovoProtocollo(vlt::db::Connection &conn, int IDProtocollo, const QString &entrataUscita,
                                 const QString &dataProtocollo, int numero, const QStringList &documenti,
                                 QString *errore);
