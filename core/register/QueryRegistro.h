#pragma once
// The register query: the entries that pass the filter panel and the user's
// visibility condition, as a SELECT for the paged list (no ORDER BY), every
// value bound. Free text goes through the text index of the backend
// (ProtocolliTesto: an FTS5 trigram table on SQLite, a pg_trgm index on
// PostgreSQL) when the text has three letters or more, by a plain scan below.

#include "core/register/CondizioniVisibilita.h"
#include "platform/db/Connection.h"
#include "platform/db/PagedQueryModel.h"
#include "platform/db/SqlCondition.h"

#include <QDate>
#include <QString>
#include <QVariant>
#include <optional>

// What the filter panel and the callers ask for. Empty texts and invalid
// dates add no condition.
struct FiltroProtocolli {
    QString NumProtocollo;       // a whole number, compared with every year's numbers
    QDate DataProtDa, DataProtA; // both ends included
    QDate DataDocDa, DataDocA;
    QString TipoCorrispondenza; // descriptions, as the combo boxes hold them
    QString TipoDocumento;
    QString Testo;         // free text over the entry's and its recipients' fields
    int EntrataUscita = 0; // 0 every direction, 1 incoming, 2 outgoing
    QString Settore;       // Settori.Settore
    QString Pratica;       // Pratiche.Titolo
    // The cases Pratica is looked for among (CondizioneBarraPratiche of the
    // reader; empty: every case), so a title typed never finds a hidden one.
    CondizioneSQL PraticheVisibili;
    std::optional<int> IDTitolo, IDClasse, IDSottoClasse;
    QString IDContatto;              // main contact or a further sender or recipient
    std::optional<int> IDProtocollo; // one entry (callers that show a single entry)
    std::optional<int> IDUtente;     // entries registered by one user
};

// Who is asking: the visibility condition of CondizioneBarraProtocolli (an
// empty one: every entry) and the own-entries right.
struct UtenteRegistro {
    CondizioneSQL visibilita;
    int idUtente = 0;
    bool soloPropri = false;
};

// The fields of a register row, in the list's column order (field 0 the key).
QStringList CampiRegistro();

// The SELECT of the register; false (and *errore) when the number is not a
// whole number.
bool QueryRegistro(vlt::db::Dialect d, const FiltroProtocolli &f, const UtenteRegistro &u,
                   vlt::db::SqlCondition *out, QString *errore = nullptr);

// The key bounds of the entries in a protocol-date range, read once for a
// refresh of the list: the statement then binds them as values instead of
// reading them again at each page and count. `date` holds the range's two
// values they were read for (empty: none read). When the range holds the
// newest key, or reaches past the newest date, the upper bound is the
// largest key, so that entries saved later stay within it (the date terms
// still decide). A range from before the first date to past the last one
// (every year) takes its bounds from the table's ends, any other from its
// first and last entries by date, never reading the entries it holds (but
// those registered out of date order, when there are).
struct ChiaviDateRegistro {
    QVariantList date;
    QVariant basso, alto; // Null when the range holds no entry
};
ChiaviDateRegistro LeggiChiaviDate(vlt::db::Connection &c, const FiltroProtocolli &f);
// The SELECT with the bounds `k`, used only when read for the filter's
// protocol-date range; the same rows as the plain one.
bool QueryRegistro(vlt::db::Dialect d, const FiltroProtocolli &f, const UtenteRegistro &u,
                   const ChiaviDateRegistro &k, vlt::db::SqlCondition *out, QString *errore = nullptr);
// The same SELECT's rows of one key, the key within its own terms and its
// text indexes read at that key alone: whether an entry is among the rows
// found then costs no read of every match of the text.
bool QueryRegistroDellaChiave(vlt::db::Dialect d, const FiltroProtocolli &f, const UtenteRegistro &u,
                              const ChiaviDateRegistro &k, qint64 chiave, vlt::db::SqlCondition *out);

// A text search without a protocol date range (on PostgreSQL also with
// one), for the paged list's setKeyParts. On SQLite a text with fewer than
// `limiteCandidati` matches over every key (read, bounded, unless the
// newest keys tell a common word) is one part over the keys so read, bound
// as one value: the text indexes are read once for the search, its page
// and its count. For a user who sees his own entries (`soloPropri`, not
// `perRiga`), a text not common among the newest keys is one part, its
// matches kept to his keys on the indexes, then sorted; any other text the
// index holds one part over every key that reads its matches from the newest through the
// text indexes and tests the other terms on each entry, so that a page ends
// once full, or, for a user who sees few entries (`perRiga`,
// VisibilitaRistretta), that tests each of his entries for the text; a
// shorter text is read from the newest keys (`chiaveMassima` the largest
// key), the query again for each window of keys. On PostgreSQL, when the
// text indexes hold fewer than `limiteCandidati` matches (counted now), one
// part over every key that reads them through those indexes and sorts them;
// with more, none: the server's walk of the keys from the newest fills a
// page soon, unless the user sees few entries (under one key in a hundred,
// counted then, or `perRiga`): then one part over every key that reads his
// visible keys first and tests each entry for the text; for a user who
// sees his own entries (`soloPropri`), one part that finds his matches
// through his keys' index and the text's together and sorts them, unless
// one in 20 of the newest entries holds the text or five of his own among
// them do. A text held by
// many of the newest entries is not counted: the walk. Within a date range
// on PostgreSQL, one part reading fewer matches than `limiteCandidati`
// through the text indexes; with more (or a shorter text), the range's keys
// `letti` in windows from the newest, one part each; none without them.
// Empty when the filter holds no such search. Either way the query's rows.
constexpr int kLimiteCandidatiTesto = 1000;
// On SQLite a text the index holds within a protocol-date range (not
// `perRiga`) is one part that reads its matches from the range's newest key
// (`letti`: the range's key bounds as the refresh read them); `perRiga`, one
// part driven by the user's visible keys within the range. On PostgreSQL a
// user who sees few of the newest entries gets, within a range, the same
// part as over every year, his keys bounded by the range's.
QList<vlt::db::PagedQueryModel::KeyPart>
PartiRicercaRegistro(vlt::db::Connection &c, const FiltroProtocolli &f, const UtenteRegistro &u,
                     qint64 chiaveMassima, bool perRiga = false, int limiteCandidati = kLimiteCandidatiTesto,
                     const ChiaviDateRegistro *letti = nullptr);

// A user sees few entries when they are under one key in this many.
constexpr qint64 kQuotaVisibilitaRistretta = 100;
// Whether the user's visibility condition holds under a hundredth of the keys
// up to `chiaveMassima` (on SQLite each alternative counted as its smallest
// term, each on its own index and bounded; false on PostgreSQL,
// where PartiRicercaRegistro tells it itself, and for a user who sees every
// entry).
bool VisibilitaRistretta(vlt::db::Connection &c, const UtenteRegistro &u, qint64 chiaveMassima);

// On the server: the sectors the user sees, read now and bound in his
// visibility condition as values in place of their subquery, so that the
// planner knows which sectors (and how many entries each holds) and reads a
// sector of few entries on its index. A subquery, or an array of it, gives
// it no such figure: it guesses most of the register and reads all of it.
// False (the condition as it was) when they could not be read; nothing on
// SQLite, whose planner reads the subquery first.
bool LeggiSettoriVisibili(vlt::db::Connection &c, UtenteRegistro *u);
// A visibility condition with its sectors bound so (the record bar's reads);
// as given when they could not be read.
CondizioneSQL SettoriComeValori(vlt::db::Connection &c, const CondizioneSQL &visibilita);

// The parts of a search as the register window reads it: those of
// PartiRicercaRegistro, `perRiga` for a user who sees few entries
// (VisibilitaRistretta, counted only for a text over every year or within a
// date range he sees more than kPocheVisibili entries of). Without a
// text, one part driven by the user's visible keys when fewer than
// kPocheVisibili lie within the protocol-date range (counted on their
// indexes, bounded); none otherwise. A few pages: with more, the walk of the
// range's keys fills a page about as soon as his keys are read and sorted.
constexpr qint64 kPocheVisibili = 300;
QList<vlt::db::PagedQueryModel::KeyPart> PartiRicercaUtente(vlt::db::Connection &c, const FiltroProtocolli &f,
                                                            const UtenteRegistro &u, qint64 chiaveMassima,
                                                            const ChiaviDateRegistro *letti = nullptr);

// The newest keys a search over every year reads first on SQLite.
constexpr qint64 kFinestraRecenti = 50000;

// The register's columns for any entry, without a condition: the list makes
// the rows of a page through it once their keys are found.
QString RigheRegistro();

// The entries of one contact: its main contact or a further sender or
// recipient, each found by its own index (over Protocolli by that name).
CondizioneSQL CondizioneContattoProtocolli(const QString &idContatto);

// LIKE pattern for a substring, folded, with \ % _ escaped (ESCAPE '\').
QString ModelloLikeContiene(const QString &testo);
// FTS5 phrase for a substring on a trigram table.
QString FraseTrigrammi(const QString &testo);
// Text shorter than this is searched by a plain scan.
constexpr int kMinimoIndiceTesto = 3;

// The text index kept by the upgrade: the statements that make it on the
// connection's backend (run once, in the upgrade's transaction).
QStringList IstruzioniIndiceTesto(vlt::db::Dialect d);
// The indexes the register query leans on (both backends).
QStringList IstruzioniIndiciRegistro(vlt::db::Dialect d);
// The entries by protocol date: the key bounds of a date range come from it.
QStringList IstruzioniIndiceDataRegistro(vlt::db::Dialect d);
// SQLite: the entries by the day of their protocol date (its first ten
// characters), each day's keys in order: entries registered out of date order
// are sought day by day. None on the server.
QStringList IstruzioniIndiceGiornoRegistro(vlt::db::Dialect d);
QStringList IstruzioniIndiceMeseRegistro(vlt::db::Dialect d);
// A receipt finds its entry by IDSpedizione without reading the whole register.
QStringList IstruzioniIndiciRiferimenti(vlt::db::Dialect d);

// The filter panel's typed boxes, checked in the panel's order before a run.
struct TestiFiltro {
    QString numero, dataProtDa, dataProtA, dataDocDa, dataDocA;
    QString testo; // the free text
};
// Which box failed and the key of its message ("1458" ... "1470", "DE06"
// for control characters in the free text).
struct EsitoVerificaFiltro {
    QString chiaveMessaggio; // empty: the boxes are good
    QString casella;         // the box to take the focus
};
// Checks the boxes and, when they pass, writes them into *f.
EsitoVerificaFiltro VerificaFiltro(const TestiFiltro &t, FiltroProtocolli *f);

// The protocol-date filter's default range: 1 January (or today minus 30
// days with the last-month option) to 31 December of the current year.
void IntervalloPredefinito(const QDate &oggi, bool ultimoMese, QDate *da, QDate *a);

// The register table's schema, and the schemas of the tables its keys point
// at, read into the connection's cache before they are needed: a new server
// session reads its catalogue slowly, and the register shown at sign-in
// binds that table and fills the entry's lists from those. Called while the
// sign-in box waits for the password.
void readRegisterSchemaAhead(vlt::db::Connection &conn);
