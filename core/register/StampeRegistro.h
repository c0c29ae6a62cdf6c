#pragma once
// The register's three tabular prints over the register's current query (its
// filter and the user's visibility): the register list, the dispatch list
// with its two hand-fill columns, and the notification status of each entry.
// The page skeleton every tabular report shares, and the entries turned into
// report units one at a time, read in blocks so that memory stays flat.

#include "platform/db/Connection.h"
#include "platform/db/SqlCondition.h"

#include <QFont>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <memory>

namespace vlt::db {
class PagedQueryModel;
class Recordset;
} // namespace vlt::db

// The five fixed parts of a tabular report.
struct StileReport {
    QString intestazione;          // document head, style sheet, <body>
    QString intestazionePagina;    // page header with the column headers
    QString intestazionePaginaInf; // page footer
    QString intestazioneInf;       // document end
    QString separatorePagina;
};
// The skeleton with a table of that width and those header cells.
StileReport StileReportHTML(const QString &nomeUfficio, int larghezzaTabella,
                            const QString &celleIntestazione);

enum class TipoStampaRegistro { Protocolli, Distinta, Notifiche };

struct OpzioniStampaRegistro {
    TipoStampaRegistro tipo = TipoStampaRegistro::Protocolli;
    bool conNote = false;
    bool colonnaSettore = false;   // the register list, when there are several sectors
    bool numeroSecondario = false; // the installation shows secondary numbers
    bool crescente = false;        // oldest entry first
    QString nomeUfficio;
    QString cartellaProgramma; // where blank.gif lies
    // The report's view width: with it the register list's units get height
    // keys (prossimaUnita); 0: none.
    qreal larghezzaVista = 0;
};

// The window caption's language key, the page height and side margins of a print.
QString ChiaveTitoloStampaRegistro(const OpzioniStampaRegistro &o);
int LarghezzaTabellaStampaRegistro(TipoStampaRegistro t);
StileReport StileStampaRegistro(const OpzioniStampaRegistro &o);

// An entry's address block: name, address, postcode, municipality,
// province in brackets and nation, escaped for HTML.
QString BloccoIndirizzo(const QString &nome, const QString &indirizzo, const QString &cap,
                        const QString &comune, const QString &provincia, const QString &nazione);

// The notifications cell of one entry: a table of its notifications, oldest
// first, or "&nbsp;" when it has none. False (with errore) when the read fails.
bool HTMLNotifiche(vlt::db::Connection &conn, qlonglong IDProtocollo, QString *html,
                   QString *errore = nullptr);

// The units of a print, one entry each, in the register's order.
class SorgenteStampaRegistro {
public:
    SorgenteStampaRegistro(vlt::db::Connection &conn, const vlt::db::SqlCondition &queryRegistro,
                           const OpzioniStampaRegistro &opzioni);
    ~SorgenteStampaRegistro();
    // Counts the entries; false (with errore()) when the query fails.
    bool apri();
    int totale() const { return m_totale; }
    // The next entry's unit; false at the end or after a failure (errore()).
    // chiaveAltezza: units of one key lay out at the same height, as their
    // cells break into the same numbers of lines; empty when that is not
    // certain (a line too near its column's width, a letter the report's
    // font lacks, spaces that HTML would fold).
    bool prossimaUnita(QString *unita, QString *chiaveAltezza = nullptr);
    QString errore() const { return m_errore; }
    // Rows the reader holds in memory (benchmarks).
    int righeInMemoria() const;

private:
    bool leggiVoci();
    QString unita(const QVariant &id, const vlt::db::Recordset &r, const QList<int> &righe, QString *chiave);
    // The cells' widths and fonts, read once from the first unit laid out.
    bool misuraColonne(const QString &unita);
    QString chiaveAltezza(const QList<QStringList> &celle, const QList<QStringList> &indirizzi);

    vlt::db::Connection &m_conn;
    vlt::db::SqlCondition m_query;
    OpzioniStampaRegistro m_opzioni;
    std::unique_ptr<vlt::db::PagedQueryModel> m_entries;
    int m_totale = 0;
    int m_pos = 0;        // entries read so far
    QStringList m_lette;  // units of the entries last read
    QStringList m_chiavi; // and their height keys
    struct Colonna {
        qreal larghezza = 0;
        QFont font;
    };
    QList<Colonna> m_colonne; // each cell of a unit, the address block last
    bool m_colonneLette = false;
    // Lines of the texts measured lately, by column, weight and text: types,
    // dates, places and labels come again and again.
    QHash<QString, int> m_righe;
    int m_letta = 0; // the next of them
    QString m_errore;
};
