#pragma once
// A case's linked register entries (the list, its cost total, who may open
// one) and the case's prints: the detail sheet and the label from their HTML
// templates, and the case list, each handed out one unit at a time. Every
// stored value is escaped for HTML, so what was typed prints as typed.

#include "core/register/ModelliProtocollo.h" // the one-pass fill (CompilaSegnaposti)
#include "core/register/StampeRegistro.h"
#include "platform/db/Connection.h"
#include "platform/db/PagedQueryModel.h"

#include <QMap>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <memory>

// The linked entries as the case window lists them (no ORDER BY: the list
// sorts by its key): key, number (the classified one when there is one),
// dates, subject, types, contact, the cost (0 when Null) with costo, and the
// direction. Entries without their sector, user or types are left out, and
// so are those outside visibili (the reader's register condition; empty for
// every entry).
vlt::db::SqlCondition SelectProtocolliPratica(int IDPratica, bool costo,
                                              const vlt::db::SqlCondition &visibili);
// The sum of the stored costs of the entries that list shows; false when the
// read fails.
bool CostoProtocolliPratica(vlt::db::Connection &c, int IDPratica, const vlt::db::SqlCondition &visibili,
                            double *totale);
// Whether the user may open the entry: the register's own rule.
bool ProtocolloVisibileDaPratica(vlt::db::Connection &c, int IDProtocollo, int IDUtente);

// The case's Code 39 text for the barcode font: the number filled with "0" to
// 8 digits between the start and stop "*". False when it has more digits.
bool TestoCodiceBarrePratica(int IDPratica, QString *out);

struct ContestoStampaPratica {
    QString nomeUfficio;      // machine-wide setting; "" when unset
    bool codiceBarre = false; // the user's barcode option (label)
    QStringList documenti;    // the documents list's names, in list order (detail)
};

// The keys of the detail sheet and of the label, in the order they are filled.
const QStringList &ChiaviDettaglioPratica();
const QStringList &ChiaviEtichettaPratica();

// The case's values for its template, escaped and ready as markup (the
// contact block, the memo's line breaks, the barcode), by key; the detail's
// linked entries come apart (SorgenteDettaglioPratica). False (with errore)
// when the case is not there or cannot be read; nonTrovata tells which.
bool ValoriStampaPratica(vlt::db::Connection &c, int IDPratica, bool etichetta,
                         const ContestoStampaPratica &contesto, QMap<QString, QString> *valori,
                         QString *errore = nullptr, bool *nonTrovata = nullptr);

// The detail sheet in units: the filled template before the linked entries'
// placeholder, the table's header, one table per entry (so pages break
// between entries and every entry is printed), then the rest of the template.
// Entries are read through a paged model, a block at a time.
class SorgenteDettaglioPratica {
public:
    // visibili: the reader's register condition, as for the case window's list.
    SorgenteDettaglioPratica(vlt::db::Connection &c, int IDPratica, QString modello,
                             QMap<QString, QString> valori, vlt::db::SqlCondition visibili);
    ~SorgenteDettaglioPratica();
    // Counts the entries; false (with errore()) when the query fails.
    bool apri();
    int totale() const { return m_totale; }
    bool prossimaUnita(QString *unita);
    QString errore() const { return m_errore; }

private:
    QString riga(int i);

    vlt::db::Connection &m_conn;
    int m_id;
    vlt::db::SqlCondition m_visibili;
    QString m_testa, m_coda;
    bool m_conTabella = false;
    std::unique_ptr<vlt::db::PagedQueryModel> m_voci;
    int m_totale = 0;
    int m_fase = 0, m_pos = 0;
    QString m_errore;
};

// The report skeleton of the case list (with the history column when asked).
StileReport StileStampaPratiche(const QString &nomeUfficio, bool conStorico);

// The case list print over the list's statement (its filter and the user's
// visibility), one row unit per case, read through a paged model.
class SorgenteStampaPratiche {
public:
    SorgenteStampaPratiche(vlt::db::Connection &c, vlt::db::SqlCondition query, bool conStorico,
                           bool numeroSecondario, bool crescente);
    ~SorgenteStampaPratiche();
    bool apri();
    int totale() const { return m_totale; }
    bool prossimaUnita(QString *unita);
    QString errore() const { return m_errore; }
    int righeInMemoria() const;

private:
    vlt::db::Connection &m_conn;
    vlt::db::SqlCondition m_query;
    bool m_conStorico, m_secondario, m_crescente;
    std::unique_ptr<vlt::db::PagedQueryModel> m_pratiche;
    int m_totale = 0, m_pos = 0;
    QString m_errore;
};
