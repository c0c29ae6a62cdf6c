#pragma once
// The navigator behind the record bar: binds the input controls of one
// container to one table through their "Tag" property, reads the table's
// schema, moves through the rows in the order of one column, saves, deletes
// and tells its owner every step through signals. No window of its own.
//
// Binding by Tag: a text box (QLineEdit, QPlainTextEdit, QTextEdit), a check
// box or a combo box carries a dynamic property "Tag". With a marker set, only
// the text after the marker's first character counts. Its parts are split at
// U+00B8: one part names a column of the bound table; a text or check box with
// two parts K, C shows column C of the table that foreign key K points to; a
// combo box K, L, S1[, sep, S2 ...] lists the rows of L with their key as item
// data, showing S1 sep S2 ...; a combo box "K" or "K¸" shows L's second column.

#include "controls/record-bar/RekalonExport.h"
#include "controls/record-bar/clsTabellaPrincipale.h"

#include "platform/db/BackgroundCount.h"
#include "platform/db/Recordset.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>
#include <functional>
#include <memory>
#include <vector>

class QComboBox;
class QWidget;

namespace vlt::db {
class BackgroundCount;
class Connection;
} // namespace vlt::db

namespace vlt::rekalon {

class TableChangeProbe;

// Navigation states (StatoNavigazione).
enum StatoNavigazione : int {
    NessunRecord = 1, // no row passes the filter
    PrimoRecord = 2,  // on the first of several rows
    UltimoRecord = 3, // on the last row
    UnicoRecord = 4,  // exactly one row (set only while opening)
    Inserimento = 5,  // a new row is being typed
    Modifica = 6,     // the current row is being edited
    Intermedio = 7,   // between the first and the last row
};

// The filter of a data source: SQL text placed inside WHERE ( ), with its
// values bound to the "?" in it.
struct Filter {
    QString sql;
    QVariantList params;
};

// What the save hook gets: the row written inside the save's transaction.
struct SaveContext {
    QString table; // the bound table as the schema names it
    bool inserting = false;
    QVariant key;       // the row's key (a new key as the database gave it)
    QVariantMap values; // the columns the controls carry, as written
    // A changed row, for a host that writes it itself: the same columns as
    // the controls held them when the edit began, and the stored row then
    // (both empty when the edit's start is not known: every column counts).
    QVariantMap shown;
    QVariantMap before;
    // A save hook that meets a value another program changed meanwhile sets
    // this and gives the message naming it: the bar shows it as its own
    // conflict, nothing is written and the edit stays open.
    bool *conflict = nullptr;
};
// Runs inside the save's write transaction, after the row's statement; false
// (with *error set) rolls the whole save back.
using SaveHook = std::function<bool(db::Connection &, const SaveContext &, QString *error)>;
// Runs inside the delete's write transaction, before the row's own DELETE:
// what goes with the row (links, members) is deleted in the same commit.
// False (with *error set to the host's words, or left empty after a failed
// statement) rolls the whole delete back; it shows nothing.
using DeleteHook =
    std::function<bool(db::Connection &, const QString &table, const QVariant &key, QString *error)>;
// Gives a new row's key inside the save's write transaction, before the
// insert (a number taken under the lock); an invalid value refuses the save.
using NewKeyHook = std::function<QVariant(db::Connection &, const QString &table)>;

// A host that writes the row itself, in a transaction of its own (its rules
// live in one routine): the outcome of a save. The host has told the user
// why a save failed.
struct WriteOutcome {
    bool ok = false;
    QVariant key;      // the row's key as stored
    bool gone = false; // another computer deleted the row meanwhile
};
// ctx.key: the navigator's key of the row being changed (invalid for a new row).
using RowWriter = std::function<WriteOutcome(db::Connection &, const SaveContext &)>;
// Deletes the row of the navigator's key in place of the navigator; Kept
// after the host told the user why, Gone when another computer deleted it first.
enum class DeleteOutcome { Deleted, Kept, Gone };
using RowDeleter = std::function<DeleteOutcome(db::Connection &, const QVariant &key)>;

// Prints a bound window; false when nothing was printed. Tests install one.
using PrintHandler = std::function<bool(QWidget *window)>;

class REKALON_EXPORT clsADONavigator : public QObject {
    Q_OBJECT
public:
    explicit clsADONavigator(QObject *parent = nullptr);
    ~clsADONavigator() override;

    // Switches an owner may set; the bar leaves the four guards alone.
    bool AddnewEnabled = true;
    bool UpdateEnabled = true;
    bool DeleteEnabled = true;
    bool CloneEnabled = true;
    int TipoDatabase = 0; // kept for hosts; the dialect comes from the connection
    bool MessaggioConfermaNuovoDisabilitato = false;
    bool MessaggioConfermaClonaDisabilitato = false;
    bool MessaggioConfermaEliminaDisabilitato = false;
    Filter mCondizione;

    // Binds the container to the table; false after a message when it cannot.
    // arrayOfLink holds triples (foreign-key column, referenced table,
    // referenced column) added before the relations the schema declares.
    bool Init_Class(db::Connection &theConnection, const QString &tableName, QWidget *container,
                    const QString &orderField, const QStringList &arrayOfLink = {},
                    const QString &initCharOfTag = {}, const Filter &condizione = {});

    // Read-only properties.
    int ConnState() const;
    int State() const { return m_stato; }
    QString PrimaryTableName() const { return m_nomeTabella; }
    QWidget *ContenitoreCaselle() const;
    QVariant RecordCount() const;      // invalid while no key list is open
    QVariant AbsolutePosition() const; // 1-based; invalid while no key list is open
    db::Connection *Connection() const;
    QVariant Bof() const;
    QVariant Eof() const;
    void setInitCharTag(const QString &marker) { m_initCharTag = marker; }
    QString InitCharTag() const { return m_initCharTag; }
    bool Inizializzato() const { return m_inizializzato; }
    // The opening read nothing: the database did not answer (told once).
    // No table is bound until it is opened again, as first asked.
    bool LetturaMancata() const { return m_letturaMancata; }
    // Opens again after such an opening; true when the source is open now.
    bool RileggiSeMancata();
    QString NomeChiavePrimaria() const { return m_nomeChiavePrimaria; }
    const collTabellaPrincipale &Campi() const { return m_campi; }
    // Key of the current row; invalid when there is none.
    QVariant currentKey() const;

    // Key list and moving.
    void AggiornaTheData();
    bool AggiornaArrayID();
    void MoveNext();
    void MovePrevious();
    void MoveFirst();
    void MoveLast();
    // False (after saying so) when no row has that key; the position stays.
    bool MoveTo(const QString &primaryKey);
    // The same by the key's value; quiet (report false) when it is not there.
    bool MoveToKey(const QVariant &key, bool report) { return moveToKey(key, report); }
    void Move(int numRecords);
    // No record is shown (the list beside the bar holds none): the controls
    // empty and the state is NessunRecord until the next move.
    void NessunRecordMostrato();

    // Editing. Update returns true when the row was written.
    void Addnew();
    void Edit();
    void Annulla();
    void Clone();
    void Delete();
    bool Update();
    void Order(QWidget *controllo, bool ordineCrescente);
    void PrintForm();

    // The bound controls.
    void ShowCurrentRecord();
    void PulisciControlli(QWidget *contenitore);
    void SvuotaControlli();
    void AbilitaInserimento(QWidget *contenitore);
    void DisabilitaInserimento(QWidget *contenitore);
    // False when a combo could not be read because another program held the
    // database past the save's bound (each read waits within it).
    bool FillComboOfForm();
    bool FillCombo(QComboBox *ctl, bool *busy = nullptr);
    bool combosReadForEditing();
    void SincronizzaTabelleComboItem(QComboBox *combo);
    bool ConnessioneAttiva();
    void Unload();

    // The binding text of a Tag under this navigator's marker (empty: unbound).
    QString bindingText(const QString &tag) const;
    static QString bindingText(const QString &tag, const QString &marker);

    void setSaveHook(SaveHook hook) { m_saveHook = std::move(hook); }
    void setNewKeyHook(NewKeyHook hook) { m_newKeyHook = std::move(hook); }
    void setDeleteHook(DeleteHook hook) { m_deleteHook = std::move(hook); }
    void setRowWriter(RowWriter w) { m_rowWriter = std::move(w); }
    void setRowDeleter(RowDeleter d) { m_rowDeleter = std::move(d); }
    // How long a save waits for its turn to write while others write; past
    // it nothing is written and the user is told the database is busy.
    void setSaveWaitMs(int ms) { m_saveWaitMs = ms; }
    // Called when a save was refused or failed (nothing written, the row still
    // being typed), before the reason is shown.
    void setSaveFailedHandler(std::function<void()> f) { m_saveFailed = std::move(f); }
    // Replaces the dialect's change probe (a driver without one reads every time).
    void setChangeProbe(std::unique_ptr<TableChangeProbe> probe);
    // Times the key list was read from the database (tests, benchmarks).
    int keyReads() const { return m_keyReads; }
    // A table of at least this many keys, ordered by its integer key, is
    // walked in SQL one row at a time instead of being held as a key list;
    // position and count are then read only when asked for. 0: always.
    static void setKeysetFrom(qint64 rows);
    static qint64 keysetFrom();
    // Walking in SQL (no key list held).
    bool keyset() const { return m_keyset; }
    // Position and count are known without a query (the record box shows
    // them at once, else after the window has been drawn).
    bool positionKnown() const;
    // Reads the count and position on a connection of its own and emits
    // PositionRead; false when that cannot be (ask for them at once).
    bool readPositionLater();

    static void setPrintHandler(PrintHandler handler);

    // Columns whose text only grows (a history): a save that only added to
    // the text as its edit found it adds the same to the text stored now.
    void setGrowingColumns(const QStringList &columns) { m_growing = columns; }
    // What a user reads for a column: the accessible name of its control.
    QString captionOf(const QString &column) const;
    // A column the window writes itself, with no bound control, is named
    // after the control the user fills it through (a key picked in a box).
    void setCaptionControl(const QString &column, QWidget *control);
    // A write of the window's own beside the shown row (a contact's
    // referent) met that row deleted by another computer: the source shows
    // what its list holds now, as a save that met it does. False while the
    // row is there.
    bool leaveIfGone();
    // A bar that follows a list takes a row deleted by another computer
    // itself: the source shows no record and the handler has the list read
    // again and a row of it shown, so that nothing outside the list is shown.
    void setRowGoneHandler(std::function<void(const QVariant &key)> h) { m_rowGone = std::move(h); }
    // No row of the table has that key (read now; false when it cannot be read).
    bool keyGone(const QVariant &key);
    // The next move reads the key list again.
    void keysMayBeStale() { m_keysDirty = true; }
    // A read of the keys met a damaged database: a walk may read short with
    // no failure, so no count or last row is to be taken as the whole.
    bool keysMetDamage() const { return m_keysMetDamage; }
    // A stored value as the column's control would show it.
    QString shownValueOf(const QString &column, const QVariant &value) const;
    // The one refusal of a save over another's change: fields and the
    // values stored now.
    QString conflictMessage(const QStringList &columns, const QVariantMap &storedNow) const;

signals:
    // In the engine's declared order; the four that clash with methods carry
    // the suffix Event. BeforeInsert and ValidateBeforeSave are raised by the
    // bar, never here.
    void OnCurrent();
    void AfterCurrent();
    void AddnewEvent(QWidget *contenitoreControlli);
    void AfterInsert();
    void BeforeInsert(bool *cancel);
    void BeforeUpdate();
    void AfterUpdate();
    void DeleteEvent();
    void BeforeDelConfirm(bool *cancel);
    void AfterDelConfirm();
    void AfterDelete();
    void ValidateBeforeSave(bool *cancel);
    void CloneEvent(QWidget *contenitoreControlli);
    void AfterAnnulla();
    // The count and position read in the background are in.
    void PositionRead();

private:
    struct Link {
        QString TabellaCollegata; // referenced table
        QString CampoEsterno;     // foreign-key column of the bound table
        QString CampoCollegato;   // referenced column
    };
    // The key list: integers or texts, in the order of the order column.
    struct KeyList {
        bool numeric = true;
        std::vector<qint64> numbers;
        QStringList texts;
        int size() const { return numeric ? int(numbers.size()) : int(texts.size()); }
        QVariant at(int i) const;
        int indexOf(const QVariant &key) const;
        void clear() {
            numbers.clear();
            texts.clear();
        }
    };
    enum class Kind { None, Text, Check, Combo };

    static Kind kindOf(const QWidget *w);
    QList<QWidget *> candidates(QWidget *contenitore) const;
    bool isFrame(const QWidget *contenitore) const;
    const Link *linkFor(const QString &fkColumn) const;
    const QStringList &columnsOf(const QString &table);
    QString realColumn(const QString &table, const QString &column);
    QString displayField(const QString &binding) const;
    bool prepareDisplay(QString *error);
    bool readKeys(QString *error);
    bool keysMayHaveChanged();
    bool appendInserted(const QVariant &key);
    bool keysetWanted();
    // Keyset walking: the first key matching cond in the key order (or
    // reversed), skipping offset rows; invalid when there is none.
    QVariant ksKey(const QString &cond, const QVariantList &values, bool desc, qint64 offset = 0,
                   bool keyOrderScan = false);
    // The next row after from in the key order (or before it, desc); from
    // invalid: the first (or the last) row.
    QVariant ksStep(const QVariant &from, bool desc);
    QVariant ksEnd(bool max); // the table's smallest or largest key, unfiltered
    qint64 ksCount(const QString &cond, const QVariantList &values);
    QVariant ksAfter(const QVariant &k) { return ksStep(k, false); }
    QVariant ksBefore(const QVariant &k) { return ksStep(k, true); }
    QString ksKeyCol() const;
    int ksSize();
    int ksPosition();
    bool ksNearerLast();
    bool hasRows() const { return m_keyset ? m_cur.isValid() : m_keys.size() > 0; }
    QString keySql() const;
    bool loadDetail();
    bool frameReady();
    void setPosition(int pos) { m_pos = pos; }
    bool moveToKey(const QVariant &key, bool report);
    // elsewhere: another computer deleted it (not this one's own delete).
    void showAfterRowGone(const QVariant &key, int oldPos, bool elsewhere = true);
    QVariant keyFromText(const QString &text) const;
    // A failed read is told once with the lists on the same connection; a
    // failed write (reading false) each time.
    void reportError(const QString &location, const QString &description, const QString &title = {},
                     bool reading = true) const;
    bool isKeyControl(QWidget *w) const;
    void setLocked(QWidget *w, bool locked);
    void fillComboRows(QComboBox *combo, const QString &sql, int shownColumns, const QStringList &separators);
    // quiet: nothing shown; a value that would be refused counts as its text.
    bool collectValues(QVariantMap *values, QStringList *columns, bool quiet = false);
    QWidget *controlOf(const QString &column, const QList<QWidget *> &list) const;
    // The row as the edit found it, for the save to see what changed.
    void rememberEditStart();
    // Under the write turn: the columns to write, or false with *userText
    // (another's change, the row gone, a key naming a row that is gone).
    bool mergeWithStored(const QStringList &columns, QVariantMap *values, QStringList *toWrite,
                         QString *error, QString *userText);
    // Every key among columns names a row that exists (under the write turn).
    bool referencesExist(const QStringList &columns, const QVariantMap &values, QString *error,
                         QString *userText);
    void leaveGoneRow();
    // *busy: the turn to write did not come within the wait. error: the
    // driver's text; userText: words a user can read (the row is gone, the
    // host refused it).
    bool writeRow(bool inserting, const QStringList &columns, const QVariantMap &values, QVariant *savedKey,
                  QString *error, bool *busy, QString *userText);
    // body inside one queued transaction within the save's wait: committed
    // (and tried again when the commit meets a reader), rolled back as done,
    // or failed with its own reasons set. *busy: the turn did not come.
    enum class TurnStep { Commit, RollBack, Failed };
    bool inWriteTurn(const std::function<TurnStep()> &body, QString *error, bool *busy);
    // The delete hook and the row's DELETE in one queued transaction; *gone
    // when another computer deleted the row first (nothing deleted here).
    bool deleteRow(const QVariant &key, QString *error, bool *busy, QString *userText, bool *gone);
    // The row's statement and the save hook, inside writeRow's transaction.
    bool writeStatements(bool inserting, const QStringList &columns, const QVariantMap &values,
                         QVariant *savedKey, QString *error, QString *userText);

    db::Connection *m_conn = nullptr;
    QPointer<QWidget> m_container;
    QHash<QString, QPointer<QWidget>> m_captionControls; // lower-case column -> control
    QString m_nomeTabella;
    QString m_nomeChiavePrimaria;
    int m_tipoChiavePrimaria = 0;
    QString m_campoOrdinamento;
    QString m_initCharTag;
    bool m_inizializzato = false;
    // What the opening was asked, for a reading again after it could not
    // read (RileggiSeMancata).
    QString m_tabellaChiesta, m_ordineChiesto;
    QStringList m_collegamentiChiesti;
    bool m_letturaMancata = false;
    int m_stato = 0;
    collTabellaPrincipale m_campi;
    QList<Link> m_collegamenti;

    KeyList m_keys;
    bool m_keyset = false;
    bool m_chooseWalk = true; // the next key read picks list or keyset (a read while moving keeps it)
    QVariant m_cur;           // keyset: the current key
    qint64 m_ksCount = -1;    // keyset: rows passing the filter, -1 unknown
    qint64 m_ksPos = -1;      // keyset: rows before the current one, -1 unknown
    qint64 m_ksBack = -1;     // keyset: rows after the current one, -1 unknown
    int m_ksEpoch = 0;        // keyset: bumped whenever the rows may have changed
    // keyset, on a server: the counts' own session, so that a count of the
    // whole table holds up none of the window's lists.
    std::unique_ptr<db::BackgroundCount::Reader> m_ksReader;
    std::shared_ptr<db::BackgroundCount> m_ksJob;
    QString ksWhere(const QString &cond, const QVariantList &values, QVariantList *params) const;
    bool m_keysOpen = false;
    int m_pos = -1;
    QVariant m_keyStamp;
    bool m_keysDirty = true;
    QString m_orderBy;   // ORDER BY of the key list (Order changes it)
    QString m_orderJoin; // join the order needs, if any

    db::Recordset m_detail;                  // the current row with the columns of linked tables
    QString m_detailSql;                     // ... WHERE key = ?
    QHash<QString, QString> m_fieldOf;       // binding text -> field name in m_detail
    QHash<QString, QStringList> m_columnsOf; // table (lower case) -> its columns
    bool m_bloccaChiave = false;             // editing: the key's controls stay read-only
    QObject *m_comboLock = nullptr;

    std::unique_ptr<TableChangeProbe> m_probe;
    SaveHook m_saveHook;
    NewKeyHook m_newKeyHook;
    DeleteHook m_deleteHook;
    RowWriter m_rowWriter;
    RowDeleter m_rowDeleter;
    int m_saveWaitMs = 30000;
    std::function<void()> m_saveFailed;
    std::function<void(const QVariant &)> m_rowGone;
    int m_keyReads = 0;
    bool m_arrayIDAggiornato = false;
    bool m_currentGone = false; // the last read no longer held the current key
    bool m_keysMetDamage = false;
    QVariantMap m_editShown;  // the controls' values when the edit began
    QVariantMap m_editBefore; // the stored row then
    QStringList m_growing;
    bool m_goneAtSave = false;     // the save found its row deleted
    bool m_conflictAtSave = false; // ... or another's change to a field this clerk changed
    bool m_linkGoneAtSave = false; // ... or a row a field names deleted
};

} // namespace vlt::rekalon
