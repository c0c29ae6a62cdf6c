/*
 * Binds the controls of a container to one table and shows, walks, edits and deletes its rows over
 * one connection. Init_Class resolves names through the schema, prepares the query of the current
 * row and opens the keys, held whole in m_keys with m_pos as index or, for large tables in integer
 * key order, reached one by one through m_cur. A move refreshes the keys, reads the row with
 * loadDetail and fills the controls. Addnew, Edit and Clone unlock the controls and set m_stato;
 * Update writes the values in one transaction, and Annulla drops them. These steps share m_stato,
 * m_keysDirty and the two edit snapshots.
 */
#include "controls/record-bar/clsADONavigator.h"
#include "controls/record-bar/TagText.h"

#include "controls/record-bar/RekalonLingua.h"
#include "controls/record-bar/TableChangeProbe.h"

#include "platform/dates/DateReading.h"
#include "platform/db/BackgroundCount.h"
#include "platform/db/Connection.h"
#include "platform/db/DbFailure.h"
#include "platform/db/QueuedWriteTransaction.h"
#include "platform/db/RowMerge.h"
#include "platform/db/Schema.h"
#include "platform/dialogs/Dialogs.h"
#include "platform/dialogs/FailureBox.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QElapsedTimer>
#include <QEvent>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QSignalBlocker>
#include <QSqlError>
#include <QSqlQuery>
#include <QTextEdit>

#include <algorithm>

namespace vlt::rekalon {

namespace {

// Passed to reportError as the title where the binding itself may be at fault. A title that is not
// empty leads to a plain critical box, unless the database gave a known reason.
const QString kInternalError = QStringLiteral("Errore interno!");
// Dynamic property written by setLocked and read by ComboLock when an event arrives, so a combo
// can be locked and released again while its event filter stays installed.
const char *const kLockedProperty = "vltBloccato";

// One handler for the whole process, kept in a function static so that it is built at first use
// and not during static initialisation.
PrintHandler &printHandler() {
    static PrintHandler h;
    return h;
}

// Quotes an identifier for SQL and doubles a quote inside it: my"col becomes "my""col". Table and
// column names cannot be bound as parameters, so they pass through here before they are joined
// into a statement.
QString q(const QString &name) {
    QString n = name;
    n.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + n + QLatin1Char('"');
}

// A widget without the property gives an invalid variant and so an empty string, and candidates()
// leaves that widget out.
QString tagOf(const QWidget *w) {
    return w->property("Tag").toString();
}

// Decides more than how typed text is parsed: a key of one of these types is kept as a 64-bit
// number in KeyList, and no other key type can be walked in SQL.
bool isIntegerType(int t) {
    return t == db::ado::Integer || t == db::ado::SmallInt || t == db::ado::UnsignedTinyInt ||
           t == db::ado::BigInt || t == 16 /*TinyInt*/ || t == 18 || t == 19 || t == 21;
}
// For these types collectValues checks control characters and length and keeps the text as typed.
// What is neither text nor date is parsed as a number.
bool isTextType(int t) {
    return t == 129 || t == 130 || (t >= 200 && t <= 203);
}
bool isDateType(int t) {
    return t == db::ado::Date || t == 133 || t == 135;
}

// The desktop's number format without group separators, as values are shown.
QLocale shownLocale() {
    QLocale l;
    l.setNumberOptions(QLocale::OmitGroupSeparator);
    return l;
}

// Tries the layouts in turn and takes the first that fits the whole string; a value holding just a
// date fails the two with a time and gets midnight from the third. When none fits the result is
// invalid and shownText falls back to the raw text, so an unusual stored value can still be seen.
QDateTime storedDateTime(const QString &s) {
    for (const char *fmt :
         {"yyyy-MM-dd HH:mm:ss", "yyyy-MM-ddTHH:mm:ss", "yyyy-MM-dd", "yyyy-MM-ddTHH:mm:ss.zzz"}) {
        QDateTime dt = QDateTime::fromString(s, QLatin1String(fmt));
        if (dt.isValid())
            return dt;
    }
    return {};
}

// A value as a bound text box shows it.
QString shownText(const QVariant &v, int adoType) {
    if (v.isNull())
        return {};
    if (isDateType(adoType)) {
        // A driver may hand a date over as a QDateTime or as text, so both ways lead to the same
        // shown format.
        QDateTime dt = v.typeId() == QMetaType::QDateTime ? v.toDateTime() : storedDateTime(v.toString());
        if (dt.isValid()) {
            QString s = dt.date().toString(dates::shortDateFormat());
            // A time of midnight is left off, so a column that holds just dates does not show
            // 00:00:00 in its box.
            if (dt.time() != QTime(0, 0))
                s += QLatin1Char(' ') + dt.time().toString(QStringLiteral("HH:mm:ss"));
            return s;
        }
    }
    // The shortest digits that read back as the same double: 0.1 shows as 0.1 and not with a tail
    // of rounding digits.
    if (v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Float)
        return shownLocale().toString(v.toDouble(), 'g', QLocale::FloatingPointShortest);
    return v.toString();
}

// Reads the text by the default locale first and by the plain C format second. The return value
// has to be tested, because *out is 0 after a failure as well as for a typed 0.
bool typedInteger(const QString &text, qint64 *out) {
    bool ok = false;
    *out = QLocale().toLongLong(text.trimmed(), &ok);
    if (!ok)
        *out = QLocale::c().toLongLong(text.trimmed(), &ok);
    return ok;
}

// Under a locale with a decimal comma, 1,5 is read at the first try, while 1.5 fails there and is
// read by the C locale as one and a half. Both ways of typing a number are thus accepted.
bool typedNumber(const QString &text, double *out) {
    bool ok = false;
    *out = QLocale().toDouble(text.trimmed(), &ok);
    if (!ok)
        *out = QLocale::c().toDouble(text.trimmed(), &ok);
    return ok;
}

// Filter values are bound in the form in which collectValues writes them: a boolean as 1 or 0, a
// date-time as text down to the second. The comparison in SQL then sees the same layout on both
// sides; other types pass through unchanged.
QVariant bindable(const QVariant &v) {
    if (v.typeId() == QMetaType::Bool)
        return v.toBool() ? 1 : 0;
    if (v.typeId() == QMetaType::QDateTime)
        return v.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    return v;
}

QString textOf(const QWidget *w) {
    if (auto *e = qobject_cast<const QLineEdit *>(w))
        return e->text();
    if (auto *p = qobject_cast<const QPlainTextEdit *>(w)) {
        // A box marked vltCrLf stores its lines joined by CR LF.
        QString s = p->toPlainText();
        // toPlainText parts lines with a bare LF, so replacing it cannot double a CR that was
        // there before.
        if (p->property("vltCrLf").toBool())
            s.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
        return s;
    }
    if (auto *t = qobject_cast<const QTextEdit *>(w))
        return t->toPlainText();
    return {};
}

// The counterpart of textOf. The casts are tried one after another because the three editors have
// no common base class with a text setter; any other widget is left alone.
void setTextOf(QWidget *w, const QString &s) {
    if (auto *e = qobject_cast<QLineEdit *>(w)) {
        e->setText(s);
        e->setCursorPosition(0); // a long value shows its beginning
    } else if (auto *p = qobject_cast<QPlainTextEdit *>(w))
        p->setPlainText(s);
    else if (auto *t = qobject_cast<QTextEdit *>(w))
        t->setPlainText(s);
}

// Read-only and not disabled, so a locked box can still take the focus and its text can be
// selected and copied.
void setReadOnlyOf(QWidget *w, bool ro) {
    if (auto *e = qobject_cast<QLineEdit *>(w))
        e->setReadOnly(ro);
    else if (auto *p = qobject_cast<QPlainTextEdit *>(w))
        p->setReadOnly(ro);
    else if (auto *t = qobject_cast<QTextEdit *>(w))
        t->setReadOnly(ro);
}

// An editable combo holds a text of its own beside the index, and collectValues reads that text,
// so both have to be reset.
void clearCombo(QComboBox *c) {
    c->setCurrentIndex(-1);
    if (c->isEditable())
        c->setEditText(QString());
}

// Keeps a locked combo box from being changed by mouse, wheel or keys
// without greying it out.
class ComboLock : public QObject {
public:
    using QObject::QObject;

protected:
    // Returning true swallows the event before the widget sees it. The filter also sits on the
    // line edit inside an editable combo; its events arrive with the line edit as obj, hence the
    // second look at the parent.
    bool eventFilter(QObject *obj, QEvent *ev) override {
        QComboBox *combo = qobject_cast<QComboBox *>(obj);
        if (!combo)
            combo = qobject_cast<QComboBox *>(obj->parent());
        // A combo that has been unlocked still has the filter, so its events must pass here
        // untouched.
        if (!combo || !combo->property(kLockedProperty).toBool())
            return false;
        switch (ev->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::Wheel:
            return true;
        case QEvent::KeyPress: {
            const int k = static_cast<QKeyEvent *>(ev)->key();
            // Tab and Backtab go through, as otherwise the keyboard focus could not leave a locked
            // combo.
            return k != Qt::Key_Tab && k != Qt::Key_Backtab;
        }
        default:
            return false;
        }
    }
};

// Every failure the bar tells goes through the program's one box, titled by
// its kind.
void tell(dialogs::Failure kind, const QString &text, const QString &detail = {}) {
    dialogs::FailureBox(kind, text, &LeggiStringaLingua, detail);
}
void tell(const QString &key) {
    dialogs::FailureBox(key, &LeggiStringaLingua);
}

} // namespace

// ---- key list ----

QVariant clsADONavigator::KeyList::at(int i) const {
    // An index out of range, -1 included, gives an invalid variant. currentKey() relies on this:
    // with m_pos at -1 it reports no current record.
    if (i < 0 || i >= size())
        return {};
    return numeric ? QVariant(numbers[size_t(i)]) : QVariant(texts.at(i));
}

// A linear search over the store in use. Numbers compare as qint64 and text keys as exact strings,
// letter case included. A key that is no number is absent from a numeric list; it is not taken for
// key 0.
int clsADONavigator::KeyList::indexOf(const QVariant &key) const {
    if (!key.isValid() || key.isNull())
        return -1;
    if (numeric) {
        bool ok = false;
        const qint64 k = key.toLongLong(&ok);
        if (!ok)
            return -1;
        auto it = std::find(numbers.begin(), numbers.end(), k);
        return it == numbers.end() ? -1 : int(it - numbers.begin());
    }
    return int(texts.indexOf(key.toString()));
}

// ---- creation ----

clsADONavigator::clsADONavigator(QObject *parent) : QObject(parent), m_comboLock(new ComboLock(this)) {}

clsADONavigator::~clsADONavigator() = default;

// Replaces the handler for all navigators of the process. An empty handler brings PrintForm back
// to its own print dialog.
void clsADONavigator::setPrintHandler(PrintHandler handler) {
    printHandler() = std::move(handler);
}

// A stamp taken by the former probe cannot be compared with one from the new probe, so the keys
// are marked to be read again.
void clsADONavigator::setChangeProbe(std::unique_ptr<TableChangeProbe> probe) {
    m_probe = std::move(probe);
    m_keysDirty = true;
}

// The user reads the program's own words; where it failed and the driver's
// text go to the box's details. A failure of the connection the lists
// reading the same rows have told already is not told again.
void clsADONavigator::reportError(const QString &location, const QString &description, const QString &title,
                                  bool reading) const {
    QString key;
    if (!db::readFailureToTell(m_conn, description, &key, reading))
        return;
    // A known condition of the database is no internal error.
    if (!key.isEmpty() || title.isEmpty())
        tell(key.isEmpty() ? dialogs::Failure::Database : dialogs::failureOfKey(key),
             LeggiStringaLingua(key.isEmpty() ? QStringLiteral("AG44") : key), location + description);
    else
        dialogs::MsgBox(LeggiStringaLingua(QStringLiteral("AG44")), dialogs::Critical, title,
                        location + description);
}

// Gives the part of the tag that names the binding. With the marker # the tag x#City gives City; a
// tag without the marker gives an empty text, which the callers take as not bound. An empty marker
// makes the whole tag the binding.
QString clsADONavigator::bindingText(const QString &tag, const QString &marker) {
    if (marker.isEmpty())
        return tag;
    const qsizetype p = tag.indexOf(marker);
    if (p < 0)
        return {};
    return tag.mid(p + 1);
}

QString clsADONavigator::bindingText(const QString &tag) const {
    return bindingText(tag, m_initCharTag);
}

// Decides how a widget is read, filled and locked in the rest of the code. A type not tested here
// is Kind::None and is dropped by candidates(), whatever its Tag says.
clsADONavigator::Kind clsADONavigator::kindOf(const QWidget *w) {
    if (qobject_cast<const QComboBox *>(w))
        return Kind::Combo;
    if (qobject_cast<const QCheckBox *>(w))
        return Kind::Check;
    if (qobject_cast<const QLineEdit *>(w) || qobject_cast<const QPlainTextEdit *>(w) ||
        qobject_cast<const QTextEdit *>(w))
        return Kind::Text;
    return Kind::None;
}

bool clsADONavigator::isFrame(const QWidget *contenitore) const {
    return qobject_cast<const QGroupBox *>(contenitore) || contenitore->property("Frame").toBool();
}

// Collects the controls of a supported kind with a non-empty Tag. The search runs anew at each
// call, so controls that the host adds or removes after the opening are taken into account; a null
// container gives an empty list.
QList<QWidget *> clsADONavigator::candidates(QWidget *contenitore) const {
    if (!contenitore)
        return {};
    // A group box or a container with the Frame property offers just its direct children, so
    // controls inside a nested container stay out. Any other container is searched to its full
    // depth.
    const Qt::FindChildOptions opt =
        isFrame(contenitore) ? Qt::FindDirectChildrenOnly : Qt::FindChildrenRecursively;
    QList<QWidget *> out;
    for (QWidget *w : contenitore->findChildren<QWidget *>(QString(), opt))
        if (kindOf(w) != Kind::None && !tagOf(w).isEmpty())
            out << w;
    return out;
}

// Compares without letter case and returns the first match. The pointer leads into m_collegamenti
// and holds until that list changes, which Init_Class does.
const clsADONavigator::Link *clsADONavigator::linkFor(const QString &fkColumn) const {
    for (const Link &l : m_collegamenti)
        if (l.CampoEsterno.compare(fkColumn.trimmed(), Qt::CaseInsensitive) == 0)
            return &l;
    return nullptr;
}

// Reads the columns through the schema once per table and keeps them under the lower-case name; a
// table that is not found is kept too, with an empty list. Init_Class empties this cache.
const QStringList &clsADONavigator::columnsOf(const QString &table) {
    const QString key = table.toLower();
    auto it = m_columnsOf.find(key);
    if (it == m_columnsOf.end()) {
        QStringList names;
        if (const std::optional<db::TableSchema> t = m_conn->schemaCache().table(*m_conn, table))
            for (const db::ColumnInfo &c : t->columns)
                names << c.name;
        it = m_columnsOf.insert(key, names);
    }
    return *it;
}

// Turns a name from a tag or from the host into the spelling of the schema: " city " gives City
// when that is the column. Callers quote what comes back and not what they passed in; an empty
// result means there is no such column.
QString clsADONavigator::realColumn(const QString &table, const QString &column) {
    const QString c = column.trimmed();
    for (const QString &n : columnsOf(table))
        if (n.compare(c, Qt::CaseInsensitive) == 0)
            return n;
    return {};
}

// Resets the whole state first, so it can run again on a navigator already in use, as
// RileggiSeMancata does. The order after that matters: names are resolved before the queries quote
// them, and links before the tags that refer to them. False comes back after the failure has gone
// to reportError or a message box.
bool clsADONavigator::Init_Class(db::Connection &theConnection, const QString &tableName, QWidget *container,
                                 const QString &orderField, const QStringList &arrayOfLink,
                                 const QString &initCharOfTag, const Filter &condizione) {
    m_conn = &theConnection;
    m_campi.RemoveAll();
    m_inizializzato = true;
    // The arguments are kept as they were asked for, before any lookup, so that the opening can be
    // repeated unchanged after a failed read.
    m_tabellaChiesta = tableName;
    m_ordineChiesto = orderField;
    m_collegamentiChiesti = arrayOfLink;
    m_letturaMancata = false;
    m_nomeTabella.clear();
    m_stato = NessunRecord;
    m_container = container;
    m_initCharTag = initCharOfTag;
    m_collegamenti.clear();
    m_columnsOf.clear();
    m_keys.clear();
    m_keysOpen = false;
    m_keysDirty = true;
    m_pos = -1;
    m_keyset = false;
    // Lets readKeys choose between the whole list and the walk. Later refreshes keep that choice
    // until the flag is set again.
    m_chooseWalk = true;
    m_cur = QVariant();
    m_detail = db::Recordset();
    m_fieldOf.clear();

    // Links come in threes: own column, linked table, linked column. Six names make two links;
    // with seven the last link would be incomplete, so the opening stops before the database is
    // asked.
    if (arrayOfLink.size() % 3 != 0) {
        dialogs::MsgBox(LeggiStringaLingua(QStringLiteral("AG29")), dialogs::Critical,
                        LeggiStringaLingua(QStringLiteral("AG03")));
        return false;
    }
    // The number of statements run before the opening. The fail function compares it to tell a
    // database that refused a read from names that do not fit the schema.
    const qint64 letture = theConnection.statementsRun();
    auto fail = [this, letture](const QString &why) {
        static const QString loc = QStringLiteral("ClsAdoNavigator_Metodo_Init_Class ");
        // A read the database refused (stopped, held, ...) is no fault of the
        // binding: told in its words, and read again when next asked.
        const bool nonRisponde = !m_conn->isOpen() || m_conn->sessionLost();
        // An error text alone is not enough, as it may stem from before this opening; it counts
        // when a statement has been run since.
        if (nonRisponde || (m_conn->statementsRun() != letture && !m_conn->lastError().isEmpty())) {
            // From here on RileggiSeMancata repeats the whole opening. Until it succeeds the keys
            // stay closed and the navigator behaves as if it had no record.
            m_letturaMancata = true;
            m_nomeTabella.clear();
            m_keys.clear();
            m_keysOpen = false;
            m_keyset = false;
            m_stato = NessunRecord;
            reportError(loc, m_conn->lastError());
            PulisciControlli(m_container);
            return false;
        }
        // The names or tags do not fit, so m_letturaMancata stays false: asking again with the
        // same arguments would give the same answer.
        reportError(loc, why, kInternalError);
        return false;
    };
    if (!container)
        return fail(QStringLiteral("no container"));
    // A probe given through setChangeProbe before the opening is kept.
    if (!m_probe)
        m_probe = TableChangeProbe::forConnection(theConnection);

    // Names come from the schema only; what the host passes is just looked up.
    // The connection keeps what it read of the schema, for every opening.
    db::SchemaCache &schema = theConnection.schemaCache();
    const std::optional<db::TableSchema> tabella = schema.table(theConnection, tableName);
    if (!tabella)
        return fail(QStringLiteral("no table %1").arg(tableName));
    m_nomeTabella = tabella->name;
    // Rows are found, updated and deleted by their key, so a table without one cannot be bound.
    if (tabella->primaryKey.isEmpty())
        return fail(QStringLiteral("table %1 has no primary key").arg(m_nomeTabella));
    m_nomeChiavePrimaria = tabella->primaryKey.first();
    QStringList names;
    for (const db::ColumnInfo &c : tabella->columns) {
        names << c.name;
        // The column is known to realColumn but gets no entry in m_campi. collectValues therefore
        // passes over it and a save does not write it.
        if (c.name == QLatin1String("upsize_ts"))
            continue;
        const bool isKey = c.name == m_nomeChiavePrimaria;
        m_campi.Add(c.name, c.adoType, c.nullable, c.maxLength, isKey);
        if (isKey)
            m_tipoChiavePrimaria = c.adoType;
    }
    m_columnsOf.insert(m_nomeTabella.toLower(), names);
    m_campoOrdinamento = realColumn(m_nomeTabella, orderField);
    if (m_campoOrdinamento.isEmpty())
        return fail(QStringLiteral("no column %1 in %2").arg(orderField, m_nomeTabella));

    for (qsizetype i = 0; i + 2 < arrayOfLink.size(); i += 3) {
        Link l;
        l.CampoEsterno = realColumn(m_nomeTabella, arrayOfLink.at(i));
        const std::optional<db::TableSchema> collegata = schema.table(theConnection, arrayOfLink.at(i + 1));
        l.TabellaCollegata = collegata ? collegata->name : QString();
        l.CampoCollegato =
            l.TabellaCollegata.isEmpty() ? QString() : realColumn(l.TabellaCollegata, arrayOfLink.at(i + 2));
        if (l.CampoEsterno.isEmpty() || l.CampoCollegato.isEmpty())
            return fail(QStringLiteral("link %1 %2 %3")
                            .arg(arrayOfLink.at(i), arrayOfLink.at(i + 1), arrayOfLink.at(i + 2)));
        m_collegamenti << l;
    }
    // The schema's foreign keys follow the links passed by the host. As linkFor takes the first
    // match, a link of the host overrides the schema for the same column.
    for (const db::ForeignKeyInfo &fk : tabella->foreignKeys)
        m_collegamenti << Link{fk.pkTable, fk.fkColumn, fk.pkColumn};

    mCondizione = condizione;
    // The key comes after the order column as tie-break, so rows with equal values keep one fixed
    // order. Ordered by its own key ID, table T gives "T"."ID", "T"."ID"; keysetWanted and
    // appendInserted compare with exactly this doubled text.
    m_orderBy = q(m_nomeTabella) + QLatin1Char('.') + q(m_campoOrdinamento) + QStringLiteral(", ") +
                q(m_nomeTabella) + QLatin1Char('.') + q(m_nomeChiavePrimaria);
    m_orderJoin.clear();

    QString err;
    if (!prepareDisplay(&err))
        return fail(err);
    if (!readKeys(&err)) {
        // The combos list other tables: read them all the same, so that a
        // row a later read reaches shows its boxes filled.
        const QString keysFailed = err;
        FillComboOfForm();
        return fail(keysFailed);
    }
    if (m_keyset) {
        // Opening moves to the last row at once: the first is not looked for.
        m_cur = ksStep({}, true);
        m_stato = !m_cur.isValid() ? NessunRecord : PrimoRecord;
        // No row follows the last one, so 0 is known without a count, and the position can later
        // be worked out from the total alone. -1 would mean not counted.
        m_ksBack = m_cur.isValid() ? 0 : -1;
    } else {
        const int n = m_keys.size();
        // This state just tells an empty table from a filled one; with rows present the opening
        // ends below as UltimoRecord.
        m_stato = n == 0 ? NessunRecord : (n == 1 ? UnicoRecord : PrimoRecord);
        m_pos = n == 0 ? -1 : 0;
    }

    // A list another program kept from being read is told, as any other failed read.
    if (!FillComboOfForm())
        reportError(QStringLiteral("ClsAdoNavigator_FillComboOfForm "), m_conn->lastError());
    // Runs after the combos are filled and before a row is shown, so the form starts locked.
    // Addnew, Edit and Clone are the commands that open it.
    DisabilitaInserimento(container);
    if (m_stato == NessunRecord) {
        PulisciControlli(container);
    } else {
        // As MoveLast, on the keys and the last key just read.
        m_ksPos = -1;
        // In a walk m_keys is empty and this gives -1, which does no harm because currentKey()
        // then takes m_cur.
        m_pos = m_keys.size() - 1;
        loadDetail();
        m_stato = UltimoRecord;
    }
    return true;
}

// Answers true at once when the opening did read. Otherwise the result is that of a second
// Init_Class with the arguments kept from the first.
bool clsADONavigator::RileggiSeMancata() {
    if (!m_letturaMancata)
        return true;
    if (!m_conn || !m_container)
        return false;
    // A copy, so that the reference handed on does not lead to the very member Init_Class assigns.
    const Filter condizione = mCondizione;
    return Init_Class(*m_conn, m_tabellaChiesta, m_container, m_ordineChiesto, m_collegamentiChiesti,
                      m_initCharTag, condizione);
}

// The query of the current row: the bound table's columns plus one column of
// a linked table for each text box that shows one. LEFT JOIN, so that a row
// whose reference is empty still shows.
bool clsADONavigator::prepareDisplay(QString *error) {
    QStringList selects{q(m_nomeTabella) + QStringLiteral(".*")};
    QString joins;
    QHash<QString, QString> aliasOfTable; // linked table (lower case) -> alias
    // One join for each pair of linked table and own column. Two boxes that show the name and the
    // city of the same linked row share j0, while a second reference to that table through another
    // column gets j1.
    auto joinOf = [&](const Link &l) {
        const QString k = l.TabellaCollegata.toLower() + QLatin1Char('/') + l.CampoEsterno.toLower();
        if (!aliasOfTable.contains(k)) {
            const QString alias = QStringLiteral("j%1").arg(aliasOfTable.size());
            aliasOfTable.insert(k, alias);
            joins += QStringLiteral(" LEFT JOIN %1 AS %2 ON %2.%3 = %4.%5")
                         .arg(q(l.TabellaCollegata), alias, q(l.CampoCollegato), q(m_nomeTabella),
                              q(l.CampoEsterno));
        }
        return aliasOfTable.value(k);
    };
    for (QWidget *w : candidates(m_container)) {
        const Kind kind = kindOf(w);
        // Combos need no column of their own here: ShowCurrentRecord looks up the stored key among
        // their entries, and that key is part of the bound table's columns.
        if (kind == Kind::Combo || tagOf(w).trimmed().isEmpty())
            continue;
        const QString b = bindingText(tagOf(w));
        // Two controls with the same binding share one entry of m_fieldOf and so one column of the
        // query.
        if (b.isEmpty() || m_fieldOf.contains(b))
            continue;
        const QStringList parts = b.split(kTagSeparator);
        const Link *link = nullptr;
        QString column;
        // A tag of one part names a column of the bound table, or as Table.Column one of a linked
        // table, reached through the first link to that table.
        if (parts.size() == 1) {
            QString p = parts.first().trimmed();
            if (p.contains(QLatin1Char('.'))) {
                const QString t = p.section(QLatin1Char('.'), 0, 0);
                p = p.section(QLatin1Char('.'), 1);
                if (t.compare(m_nomeTabella, Qt::CaseInsensitive) != 0) {
                    for (const Link &l : m_collegamenti)
                        if (l.TabellaCollegata.compare(t, Qt::CaseInsensitive) == 0) {
                            link = &l;
                            break;
                        }
                    if (!link) {
                        *error = QStringLiteral("Tag %1: no relation to %2").arg(tagOf(w), t);
                        return false;
                    }
                }
            }
            column = realColumn(link ? link->TabellaCollegata : m_nomeTabella, p);
        } else {
            // With two parts the first names the foreign key column. This settles which reference
            // is meant when two of them lead to the same table.
            link = linkFor(parts.at(0));
            if (!link) {
                *error = QStringLiteral("Tag %1: %2 is no foreign key").arg(tagOf(w), parts.at(0));
                return false;
            }
            QString c = parts.at(1).trimmed();
            if (c.contains(QLatin1Char('.')))
                c = c.section(QLatin1Char('.'), 1);
            column = realColumn(link->TabellaCollegata, c);
        }
        if (column.isEmpty()) {
            *error = QStringLiteral("Tag %1: no such column").arg(tagOf(w));
            return false;
        }
        // A column of the bound table is in the result already through its .* and is found under
        // its real name.
        if (!link) {
            m_fieldOf.insert(b, column);
            continue;
        }
        // Linked columns get a name of their own, since a linked table may have a column called
        // like one of the bound table. The number is the size of m_fieldOf before the insert, so
        // it does not repeat: with three entries present the next is vlt_f3.
        const QString field = QStringLiteral("vlt_f%1").arg(m_fieldOf.size());
        selects << QStringLiteral("%1.%2 AS %3").arg(joinOf(*link), q(column), field);
        m_fieldOf.insert(b, field);
    }
    // The key stays a placeholder. loadDetail binds currentKey() to it, so one text serves for
    // each row shown until the next opening.
    m_detailSql =
        QStringLiteral("SELECT %1 FROM %2%3 WHERE %2.%4 = ?")
            .arg(selects.join(QStringLiteral(", ")), q(m_nomeTabella), joins, q(m_nomeChiavePrimaria));
    return true;
}

// Selects the key alone; the other columns are read for one row at a time by loadDetail. The
// values of the filter stay placeholders, which readKeys binds in the order of mCondizione.params.
QString clsADONavigator::keySql() const {
    QString sql =
        QStringLiteral("SELECT %1.%2 FROM %1").arg(q(m_nomeTabella), q(m_nomeChiavePrimaria)) + m_orderJoin;
    if (!mCondizione.sql.trimmed().isEmpty())
        sql += QStringLiteral(" WHERE (") + mCondizione.sql + QLatin1Char(')');
    return sql + QStringLiteral(" ORDER BY ") + m_orderBy;
}

// Opens or refreshes the keys in either mode. The list is gathered in a local and moved into
// m_keys at the end, so a read that fails leaves the former keys and stamp as they were.
bool clsADONavigator::readKeys(QString *error) {
    // The mark is taken first: a change that lands during the read is seen next time.
    const QVariant stamp = m_probe ? m_probe->stamp(*m_conn, m_nomeTabella) : QVariant();
    // The mode is chosen at the opening, by Order and by AggiornaTheData. A refresh in between
    // keeps it, so a table that grows past the limit does not change mode under the record on
    // show.
    const bool keyset = m_chooseWalk || !m_keysOpen ? keysetWanted() : m_keyset;
    m_chooseWalk = false;
    if (keyset) {
        // Nothing is read: the rows are reached one at a time.
        m_keys.clear();
        m_keyset = true;
        // -1 means not counted yet: the total, the rows before the current one and the rows after
        // it.
        m_ksCount = m_ksPos = m_ksBack = -1;
        // A background count still under way carries the former number, and its result is dropped
        // when it arrives.
        ++m_ksEpoch;
        m_ksJob.reset();
        m_keysOpen = true;
        m_keysDirty = false;
        m_keyStamp = stamp;
        ++m_keyReads;
        return true;
    }
    m_keyset = false;
    QSqlQuery query(m_conn->database());
    // The rows are read once from start to end, so the driver need not keep them for going back.
    query.setForwardOnly(true);
    if (!query.prepare(keySql())) {
        *error = query.lastError().text();
        return false;
    }
    for (int i = 0; i < mCondizione.params.size(); ++i)
        query.bindValue(i, bindable(mCondizione.params.at(i)));
    if (!query.exec()) {
        *error = query.lastError().text();
        // Once set the flag stays set here, even if a later read succeeds.
        m_keysMetDamage = m_keysMetDamage || db::classifyFailure(*error) == db::FailureKind::Damaged;
        return false;
    }
    KeyList keys;
    keys.numeric = isIntegerType(m_tipoChiavePrimaria);
    while (query.next()) {
        if (keys.numeric)
            keys.numbers.push_back(query.value(0).toLongLong());
        else
            keys.texts << query.value(0).toString();
    }
    // next() also returns false on an error, so without this test a list broken off half way would
    // pass for the whole one.
    if (query.lastError().isValid()) {
        *error = query.lastError().text();
        m_keysMetDamage = m_keysMetDamage || db::classifyFailure(*error) == db::FailureKind::Damaged;
        return false;
    }
    m_keys = std::move(keys);
    m_keysOpen = true;
    m_keysDirty = false;
    m_keyStamp = stamp;
    ++m_keyReads;
    return true;
}

namespace {
// Common to all navigators of the process. A new limit takes effect at the next read that chooses
// the mode.
qint64 &keysetThreshold() {
    static qint64 rows = 100000;
    return rows;
}
} // namespace

// Negative values count as 0. With 0 the span test is skipped, and each table ordered by its
// integer key alone is walked, even a small one.
void clsADONavigator::setKeysetFrom(qint64 rows) {
    keysetThreshold() = std::max<qint64>(0, rows);
}
qint64 clsADONavigator::keysetFrom() {
    return keysetThreshold();
}

QString clsADONavigator::ksKeyCol() const {
    return q(m_nomeTabella) + QLatin1Char('.') + q(m_nomeChiavePrimaria);
}

// Walked in SQL when ordered by its integer key alone and large enough: the
// key span bounds the row count, read from both ends of the key's index.
bool clsADONavigator::keysetWanted() {
    const QString k = ksKeyCol();
    // The walk moves by comparing keys with < and >, which fits just when key order is the order
    // shown. A join or another order column needs the whole list.
    if (!isIntegerType(m_tipoChiavePrimaria) || !m_orderJoin.isEmpty() ||
        m_orderBy != k + QStringLiteral(", ") + k)
        return false;
    if (keysetFrom() <= 0)
        return true;
    const QString t = q(m_nomeTabella);
    bool ok = false;
    // Keys from 5 to 120004 give 120000, which reaches the limit of 100000, so the table is walked
    // even if gaps leave it fewer rows. An empty table gives Null, read as 0, and keeps the list.
    const QVariant span = m_conn->scalar(
        QStringLiteral("SELECT (SELECT MAX(%1) FROM %2) - (SELECT MIN(%1) FROM %2) + 1").arg(k, t), {}, &ok);
    return ok && span.toLongLong() >= keysetFrom();
}

// The smallest or largest key of the whole table, without the filter. It bounds the filtered keys
// but need not be one of them, and ksStep takes Null to mean that there are no rows.
QVariant clsADONavigator::ksEnd(bool max) {
    return m_conn->scalar(
        QStringLiteral("SELECT %1(%2) FROM %3")
            .arg(max ? QStringLiteral("MAX") : QStringLiteral("MIN"), ksKeyCol(), q(m_nomeTabella)));
}

// SQLite answers an OR of indexed conditions by collecting every match
// first, even for one row: the keys next to the bound are read in key order
// first (a window of keys), and only a filter that matches none of them is
// left to the planner.
QVariant clsADONavigator::ksStep(const QVariant &from, bool desc) {
    constexpr qint64 kWindow = 20000;
    if (m_conn->dialect() == db::Dialect::SQLite && !mCondizione.sql.trimmed().isEmpty()) {
        // The end at which the walk would run out: the smallest key when going down, the largest
        // when going up.
        const QVariant end = ksEnd(desc ? false : true);
        if (end.isNull())
            return {};
        qint64 a = 0, b = 0;
        if (from.isValid()) {
            const qint64 k = from.toLongLong();
            // From key 50000 the window is 50001 to 70000 going up and 30000 to 49999 going down;
            // the start itself is left out.
            a = desc ? k - kWindow : k + 1;
            b = desc ? k - 1 : k + kWindow;
        } else {
            // Without a start the window lies at the end where the walk begins. Going down from a
            // largest key of 90000 it covers 70001 to 90000.
            const QVariant start = ksEnd(desc);
            a = desc ? start.toLongLong() - kWindow + 1 : start.toLongLong();
            b = desc ? start.toLongLong() : start.toLongLong() + kWindow - 1;
        }
        const QVariant r =
            ksKey(ksKeyCol() + QStringLiteral(" >= ? AND ") + ksKeyCol() + QStringLiteral(" <= ?"), {a, b},
                  desc, 0, true);
        if (r.isValid())
            return r;
        // The window reached the end of the table: there is none.
        if (desc ? a <= end.toLongLong() : b >= end.toLongLong())
            return {};
    }
    // Reached without a filter, on other dialects, and when the window held no match although more
    // keys lie beyond it.
    if (!from.isValid())
        return ksKey({}, {}, desc);
    return ksKey(ksKeyCol() + (desc ? QStringLiteral(" < ?") : QStringLiteral(" > ?")), {from}, desc);
}

// The query behind the single steps of the walk: the first key in the direction asked that meets
// the filter and cond, after skipping offset rows. An invalid result stands for no such row and
// for a failed read alike; the failure is reported here, so callers do not report it again.
QVariant clsADONavigator::ksKey(const QString &cond, const QVariantList &values, bool desc, qint64 offset,
                                bool keyOrderScan) {
    const QString k = ksKeyCol();
    QVariantList params;
    QString sql = QStringLiteral("SELECT %1 FROM %2").arg(k, q(m_nomeTabella));
    // This clause belongs to SQLite and bars the planner from other indexes while the rowid stays
    // usable, which gives the key order wanted. ksStep asks for it under that dialect alone.
    if (keyOrderScan)
        sql += QStringLiteral(" NOT INDEXED");
    sql += ksWhere(cond, values, &params);
    sql += QStringLiteral(" ORDER BY ") + k + (desc ? QStringLiteral(" DESC") : QString()) +
           QStringLiteral(" LIMIT 1");
    if (offset > 0)
        sql += QStringLiteral(" OFFSET ") + QString::number(offset);
    bool ok = false;
    const QVariant key = m_conn->scalar(sql, params, &ok);
    if (!ok) {
        reportError(QStringLiteral("ClsAdoNavigator_AggiornaArrayID "), m_conn->lastError());
        return {};
    }
    // Turned into a qint64 so that comparisons such as next != m_cur work on one type, whatever
    // the driver returned.
    return key.isNull() ? QVariant() : QVariant(key.toLongLong());
}

// " WHERE filter AND cond" (or nothing), its values appended to params.
QString clsADONavigator::ksWhere(const QString &cond, const QVariantList &values,
                                 QVariantList *params) const {
    // Placeholders go by position, so the filter's values must enter params before those of cond,
    // as in the text. The brackets keep an OR inside the filter apart from the key condition: (a
    // OR b) AND key > ?.
    QStringList where;
    if (!mCondizione.sql.trimmed().isEmpty()) {
        where << QLatin1Char('(') + mCondizione.sql + QLatin1Char(')');
        for (const QVariant &v : mCondizione.params)
            *params << bindable(v);
    }
    if (!cond.isEmpty()) {
        where << cond;
        *params << values;
    }
    return where.isEmpty() ? QString() : QStringLiteral(" WHERE ") + where.join(QStringLiteral(" AND "));
}

// A failed count returns -1, the same mark as not counted yet. ksSize then answers 0 for the
// moment and counts again when next asked.
qint64 clsADONavigator::ksCount(const QString &cond, const QVariantList &values) {
    QVariantList params;
    const QString sql =
        QStringLiteral("SELECT COUNT(*) FROM ") + q(m_nomeTabella) + ksWhere(cond, values, &params);
    bool ok = false;
    const QVariant n = m_conn->scalar(sql, params, &ok);
    if (!ok) {
        reportError(QStringLiteral("ClsAdoNavigator_AggiornaArrayID "), m_conn->lastError());
        return -1;
    }
    return n.toLongLong();
}

// The total is counted at the first call and kept until readKeys resets it or a background count
// replaces it.
int clsADONavigator::ksSize() {
    if (m_ksCount < 0)
        m_ksCount = ksCount({}, {});
    return int(std::max<qint64>(0, m_ksCount));
}

// The current key is nearer the largest key than the smallest.
bool clsADONavigator::ksNearerLast() {
    const qint64 cur = m_cur.toLongLong();
    // With keys 1 to 1000 and 900 current, 100 to the end stand against 899 from the start, so the
    // rows after it are counted. Gaps in the keys can make this a poor guess, which costs time but
    // not correctness.
    return ksEnd(true).toLongLong() - cur < cur - ksEnd(false).toLongLong();
}

// Rows before the current one, counted from the nearer end of the key range.
int clsADONavigator::ksPosition() {
    if (!m_cur.isValid())
        return -1;
    // One side is enough, as the other follows from the total. The two reads in ksNearerLast are
    // cheap beside counting the longer part of a large table.
    if (m_ksPos < 0 && m_ksBack < 0) {
        if (ksNearerLast())
            m_ksBack = ksCount(ksKeyCol() + QStringLiteral(" > ?"), {m_cur});
        else
            m_ksPos = ksCount(ksKeyCol() + QStringLiteral(" < ?"), {m_cur});
    }
    if (m_ksPos >= 0)
        return int(m_ksPos);
    // The position is derived from the end: of 1000 rows with 100 after the current one, 1000 - 1
    // - 100 = 899 lie before it.
    return int(std::max<qint64>(0, ksSize() - 1 - std::max<qint64>(0, m_ksBack)));
}

// Steps and saves in quick succession start no count each: a count starts
// once the bar has rested this long on a row (a save waits for a running one).
constexpr int kPositionDelayMs = 150;

// Has the total and the position counted in the background, so that the bar need not wait for them
// on a large table. True means that a count is under way, and PositionRead follows if it succeeds
// and still applies; false means that nothing is to be counted or that no background count could
// be started.
bool clsADONavigator::readPositionLater() {
    if (!m_keyset || positionKnown() || !m_conn || !db::BackgroundCount::possible(*m_conn))
        return false;
    // A count already under way is left to finish and no second one is started beside it.
    if (m_ksJob)
        return true;
    const QString t = q(m_nomeTabella);
    QVariantList params;
    QString sql =
        QStringLiteral("SELECT (SELECT COUNT(*) FROM ") + t + ksWhere({}, {}, &params) + QLatin1Char(')');
    // The position from the nearer end of the key range.
    int side = 0; // 1: rows before, -1: rows after
    // When one side is known, from steps along the walk, the statement asks for the total alone.
    if (m_ksPos < 0 && m_ksBack < 0) {
        side = ksNearerLast() ? -1 : 1;
        sql += QStringLiteral(", (SELECT COUNT(*) FROM ") + t +
               ksWhere(ksKeyCol() + (side < 0 ? QStringLiteral(" > ?") : QStringLiteral(" < ?")), {m_cur},
                       &params) +
               QLatin1Char(')');
    }
    const QVariant key = m_cur;
    const int epoch = m_ksEpoch;
    // Made at the first count on PostgreSQL and kept for the later ones; for other dialects a null
    // pointer is passed.
    if (!m_ksReader && m_conn->dialect() == db::Dialect::PostgreSQL)
        m_ksReader = std::make_unique<db::BackgroundCount::Reader>();
    m_ksJob = db::BackgroundCount::start(
        *m_conn, sql, params, this,
        [this, key, epoch, side](bool ok, const QVariantList &row, const QString &) {
            m_ksJob.reset();
            // The keys may have been read again while the count ran, and its numbers would then
            // belong to a former state of the table.
            if (!ok || epoch != m_ksEpoch || !m_keyset)
                return;
            m_ksCount = row.value(0).toLongLong();
            // The user may have moved on meanwhile. The total still holds, but the position is
            // taken just when the current key is the one counted and no side has become known in
            // between.
            if (side != 0 && key == m_cur && m_ksPos < 0 && m_ksBack < 0)
                (side < 0 ? m_ksBack : m_ksPos) = row.value(1).toLongLong();
            emit PositionRead();
        },
        kPositionDelayMs, m_ksReader.get());
    return m_ksJob != nullptr;
}

// Answers without a query. In a walk the total and one side suffice, and without a current row
// there is no position to count.
bool clsADONavigator::positionKnown() const {
    if (!m_keyset)
        return true;
    return !m_cur.isValid() || (m_ksCount >= 0 && (m_ksPos >= 0 || m_ksBack >= 0));
}

// The tests in memory come first, because the stamp costs a statement. True is the cautious answer
// and leads to one more read, while a wrong false would hide rows.
bool clsADONavigator::keysMayHaveChanged() {
    if (m_keysDirty || !m_keysOpen || !m_probe)
        return true;
    return TableChangeProbe::changed(m_keyStamp, m_probe->stamp(*m_conn, m_nomeTabella));
}

// A row this navigator inserted, in a list ordered by an integer key, whose
// key is past the last one: appended, when the filtered table now holds one
// row more and this key is its largest (nothing else came or went meanwhile).
bool clsADONavigator::appendInserted(const QVariant &key) {
    const QString k = q(m_nomeTabella) + QLatin1Char('.') + q(m_nomeChiavePrimaria);
    // In another order, or with text keys, a new row could belong anywhere in the list, so
    // appending would be wrong. A walk has no list to append to.
    if (m_keyset || !m_keysOpen || !m_keys.numeric || !m_probe || !m_orderJoin.isEmpty() ||
        m_orderBy != k + QStringLiteral(", ") + k)
        return false;
    bool isNumber = false;
    const qint64 n = key.toLongLong(&isNumber);
    if (!isNumber || (!m_keys.numbers.empty() && n <= m_keys.numbers.back()))
        return false;
    // The stamp comes before the count. The other way round, a row inserted between the two would
    // be covered by the stamp and stay unseen.
    const QVariant stamp = m_probe->stamp(*m_conn, m_nomeTabella);
    QString sql = QStringLiteral("SELECT COUNT(*), MAX(%1) FROM %2").arg(k, q(m_nomeTabella));
    if (!mCondizione.sql.trimmed().isEmpty())
        sql += QStringLiteral(" WHERE (") + mCondizione.sql + QLatin1Char(')');
    QSqlQuery query(m_conn->database());
    query.setForwardOnly(true);
    if (!query.prepare(sql))
        return false;
    for (int i = 0; i < mCondizione.params.size(); ++i)
        query.bindValue(i, bindable(mCondizione.params.at(i)));
    // With three keys ending in 7 and a new key 9, the table has to answer 4 and 9. A row added
    // elsewhere would make it 5, and a new row outside the filter would leave it at 3; in both
    // cases the caller reads the list again.
    if (!query.exec() || !query.next() || query.value(0).toLongLong() != qint64(m_keys.size()) + 1 ||
        query.value(1).toLongLong() != n)
        return false;
    m_keys.numbers.push_back(n);
    m_keysDirty = false;
    m_keyStamp = stamp;
    return true;
}

// Hides from the callers where the current row is kept: m_cur in a walk, m_pos in a list. An
// invalid value means that there is no current row.
QVariant clsADONavigator::currentKey() const {
    if (!m_keysOpen)
        return {};
    return m_keyset ? m_cur : m_keys.at(m_pos);
}

QVariant clsADONavigator::keyFromText(const QString &text) const {
    if (!m_keys.numeric)
        return text;
    bool ok = false;
    const qint64 n = text.trimmed().toLongLong(&ok);
    return ok ? QVariant(n) : QVariant();
}

// ---- properties ----

int clsADONavigator::ConnState() const {
    return m_conn && m_conn->isOpen() ? 1 : 0;
}

namespace {
// Hands its argument back, so an accessor can warn and decide in one expression. Ready means that
// Init_Class has run and Unload has not been called since.
bool warnNotReady(bool ready) {
    if (!ready)
        dialogs::MsgBox(LeggiStringaLingua(QStringLiteral("AG01")), dialogs::Exclamation,
                        LeggiStringaLingua(QStringLiteral("AG02")));
    return ready;
}
} // namespace

QWidget *clsADONavigator::ContenitoreCaselle() const {
    return warnNotReady(m_inizializzato) ? m_container.data() : nullptr;
}

// Invalid while the keys are not open. In a walk the first call may run a count over the whole
// table; the const_cast is needed because the result is kept in the object.
QVariant clsADONavigator::RecordCount() const {
    if (!warnNotReady(m_inizializzato) || !m_keysOpen)
        return {};
    if (m_keyset)
        return const_cast<clsADONavigator *>(this)->ksSize();
    return m_keys.size();
}

// Counted from 1 for the user. Without a current row the inner position is -1, and the result is
// 0.
QVariant clsADONavigator::AbsolutePosition() const {
    if (!warnNotReady(m_inizializzato) || !m_keysOpen)
        return {};
    if (m_keyset)
        return const_cast<clsADONavigator *>(this)->ksPosition() + 1;
    return m_pos + 1;
}

db::Connection *clsADONavigator::Connection() const {
    return warnNotReady(m_inizializzato) ? m_conn : nullptr;
}

QVariant clsADONavigator::Bof() const {
    if (!warnNotReady(m_inizializzato) || !m_keysOpen)
        return {};
    if (m_keyset)
        return !m_cur.isValid();
    return m_keys.size() == 0 || m_pos < 0;
}

// A walk has a current row or none and does not step past its ends, so Eof gives the same answer
// as Bof there.
QVariant clsADONavigator::Eof() const {
    if (!warnNotReady(m_inizializzato) || !m_keysOpen)
        return {};
    if (m_keyset)
        return !m_cur.isValid();
    return m_keys.size() == 0 || m_pos >= m_keys.size();
}

// ---- key list and moving ----

void clsADONavigator::AggiornaTheData() {
    if (!m_conn)
        return;
    // The opening itself failed, so it is repeated whole. If it succeeds it has shown the last row
    // already, and nothing is left to do here.
    if (m_letturaMancata) {
        RileggiSeMancata();
        return;
    }
    QString err;
    // The table may have grown or shrunk since the last choice, so the list or the walk is chosen
    // again.
    m_chooseWalk = true;
    if (!readKeys(&err)) {
        reportError(QStringLiteral("ClsAdoNavigator_AggiornaTheData "), err, kInternalError);
        return;
    }
    if (m_keyset) {
        m_cur = ksStep({}, true);
        m_ksBack = 0;
        if (!m_cur.isValid()) {
            m_stato = NessunRecord;
            SvuotaControlli();
            return;
        }
        loadDetail();
        m_stato = UltimoRecord;
        return;
    }
    if (m_keys.size() < 1) {
        m_pos = -1;
        m_stato = NessunRecord;
        SvuotaControlli();
        return;
    }
    // Ends on the last row, as after an opening, and not on the row shown before. AggiornaArrayID
    // is the refresh that keeps the current row.
    m_pos = m_keys.size() - 1;
    loadDetail();
    m_stato = UltimoRecord;
}

// Brings the keys up to date and finds the current row in them again, but loads no row; that is
// left to the caller. True means that the keys can be used, even when the table turned out to be
// empty.
bool clsADONavigator::AggiornaArrayID() {
    m_arrayIDAggiornato = false;
    if (!ConnessioneAttiva())
        return false;
    // Rows added or removed by other computers are seen; the list is read
    // again only when the table may have changed since the last read.
    if (keysMayHaveChanged()) {
        // Taken before readKeys, which replaces the list that gives the current key.
        const QVariant current = currentKey();
        const int oldPos = m_pos;
        QString err;
        if (!readKeys(&err)) {
            reportError(QStringLiteral("ClsAdoNavigator_AggiornaArrayID "), err, kInternalError);
            return false;
        }
        if (m_keyset) {
            // A current row removed elsewhere leaves its place to the next one.
            const bool found =
                current.isValid() && ksKey(ksKeyCol() + QStringLiteral(" = ?"), {current}, false).isValid();
            // The row that took the place is current but not shown yet. MoveNext reads this mark
            // and shows it as it is, since one more step would skip it.
            m_currentGone = !found && current.isValid();
            m_cur = found ? current : QVariant();
            if (m_currentGone)
                m_cur = ksAfter(current);
            // With no row after the lost one the last remaining row becomes current; if there was
            // no current row before, the first one does.
            if (!m_cur.isValid())
                m_cur = ksStep({}, current.isValid());
            if (!current.isValid() && m_cur.isValid())
                m_ksPos = 0;
        } else {
            // In keys 10, 20, 30 with index 1 current and 20 deleted elsewhere, the search fails,
            // and the unchanged index 1 now leads to 30.
            const int found = m_keys.indexOf(current);
            // A current row removed elsewhere leaves its place to the next one.
            m_currentGone = found < 0 && current.isValid();
            m_pos = found >= 0 ? found : std::clamp(oldPos, 0, m_keys.size() - 1);
            if (m_keys.size() == 0)
                m_pos = -1;
        }
    }
    if (!hasRows()) {
        m_stato = NessunRecord;
        SvuotaControlli();
    }
    m_arrayIDAggiornato = true;
    return true;
}

// The guard in front of the moves. Its side effects matter as much as its answer: after true the
// keys are fresh and m_pos or m_cur may have shifted, so a caller must not use a position it took
// before.
bool clsADONavigator::frameReady() {
    // AggiornaArrayID probes the connection first: one round trip, not two.
    return m_inizializzato && m_conn && AggiornaArrayID() && hasRows();
}

// Reads the row of currentKey() and shows it. True means that the query ran, not that it found a
// row: one deleted a moment ago leaves m_detail without a current record, which Edit and Annulla
// test. The caller sets m_stato.
bool clsADONavigator::loadDetail() {
    // The current row is about to be shown, so the mark of a lost row has served its purpose.
    m_currentGone = false;
    m_detail = m_conn->query(m_detailSql, {currentKey()});
    if (!m_detail.isOpen()) {
        reportError(QStringLiteral("ClsAdoNavigator_Metodo_ShowCurrentRecord "), m_conn->lastError());
        return false;
    }
    m_detail.MoveFirst();
    ShowCurrentRecord();
    return true;
}

void clsADONavigator::MoveNext() {
    if (!frameReady())
        return;
    if (m_keyset) {
        const QVariant next = m_currentGone ? m_cur : ksAfter(m_cur);
        if (next.isValid() && next != m_cur) {
            m_cur = next;
            // Known counts move along with the step and unknown ones stay -1: 5 rows before and 3
            // after become 6 and 2. This saves a count for each move.
            m_ksPos = m_ksPos >= 0 ? m_ksPos + 1 : -1;
            m_ksBack = m_ksBack >= 0 ? m_ksBack - 1 : -1;
        }
        loadDetail();
        // A walk has no list that shows where it ends, so one more key is looked for to tell the
        // last row from one in the middle.
        m_stato = ksAfter(m_cur).isValid() ? Intermedio : UltimoRecord;
        return;
    }
    // At the last row the index stays where it is and the row is read again.
    m_pos = std::min(m_currentGone ? m_pos : m_pos + 1, m_keys.size() - 1);
    loadDetail();
    m_stato = m_pos == m_keys.size() - 1 ? UltimoRecord : Intermedio;
}

void clsADONavigator::MovePrevious() {
    if (!frameReady())
        return;
    if (m_keyset) {
        const QVariant prev = ksBefore(m_cur);
        if (prev.isValid()) {
            m_cur = prev;
            m_ksPos = m_ksPos >= 0 ? m_ksPos - 1 : -1;
            m_ksBack = m_ksBack >= 0 ? m_ksBack + 1 : -1;
        }
        loadDetail();
        m_stato = ksBefore(m_cur).isValid() ? Intermedio : PrimoRecord;
        return;
    }
    m_pos = std::max(m_pos - 1, 0);
    loadDetail();
    m_stato = m_pos == 0 ? PrimoRecord : Intermedio;
}

void clsADONavigator::MoveFirst() {
    if (!frameReady())
        return;
    if (m_keyset) {
        m_cur = ksStep({}, false);
        // No row comes before the first one, and this settles the position. The rows after it are
        // marked unknown rather than counted.
        m_ksPos = 0;
        m_ksBack = -1;
    }
    m_pos = 0;
    loadDetail();
    m_stato = PrimoRecord;
}

void clsADONavigator::MoveLast() {
    if (!frameReady())
        return;
    if (m_keyset) {
        m_cur = ksStep({}, true);
        m_ksBack = 0;
        m_ksPos = -1;
    }
    m_pos = m_keys.size() - 1;
    loadDetail();
    m_stato = UltimoRecord;
}

// Goes to the row of a key if the current filter lets it through. Update calls it after a save
// with report off, since a saved row that falls outside the filter is no error.
bool clsADONavigator::moveToKey(const QVariant &key, bool report) {
    if (!frameReady())
        return false;
    const bool there =
        m_keyset ? key.isValid() && ksKey(ksKeyCol() + QStringLiteral(" = ?"), {key}, false).isValid()
                 : m_keys.indexOf(key) >= 0;
    if (!there) {
        if (report)
            dialogs::MsgBox(LeggiStringaLingua(QStringLiteral("AG42")) + QLatin1Char(' ') + key.toString(),
                            dialogs::Exclamation, LeggiStringaLingua(QStringLiteral("AG02")));
        return false;
    }
    if (m_keyset) {
        // The known counts belong to the former row. They are kept when the same key is shown
        // again, as after saving an edit.
        if (m_cur != key || m_currentGone)
            m_ksPos = m_ksBack = -1;
        m_cur = key;
        loadDetail();
        m_stato = ksAfter(m_cur).isValid() ? Intermedio : UltimoRecord;
        return true;
    }
    m_pos = m_keys.indexOf(key);
    loadDetail();
    m_stato = m_pos == m_keys.size() - 1 ? UltimoRecord : Intermedio;
    return true;
}

bool clsADONavigator::MoveTo(const QString &primaryKey) {
    QVariant key = keyFromText(primaryKey);
    if (!key.isValid())
        key = primaryKey; // reported as not found
    return moveToKey(key, true);
}

// Takes a position counted from 1 and brings one out of range to the nearer end: in ten rows 0
// shows the first and 25 the last.
void clsADONavigator::Move(int numRecords) {
    // The keys are not refreshed here, unlike in the other moves, so the number refers to the rows
    // as they stood when they were last read.
    if (!m_inizializzato || !m_conn || !ConnessioneAttiva() || !hasRows())
        return;
    if (m_keyset) {
        const qint64 n = ksSize();
        if (n <= 0)
            return;
        // For record 991 of 1000 pos is 990 and just 9 rows follow, so the row is fetched with an
        // offset of 9 from the end instead of 990 from the start.
        const qint64 pos = std::clamp<qint64>(numRecords - 1, 0, n - 1);
        // From the nearer end.
        const QVariant k = pos <= n - 1 - pos ? ksKey({}, {}, false, pos) : ksKey({}, {}, true, n - 1 - pos);
        if (!k.isValid())
            return;
        m_cur = k;
        m_ksPos = pos;
        m_ksBack = -1;
        m_stato = pos == 0 ? PrimoRecord : (pos == n - 1 ? UltimoRecord : Intermedio);
        loadDetail();
        return;
    }
    const int n = m_keys.size();
    m_pos = std::clamp(numRecords - 1, 0, n - 1);
    m_stato = m_pos == 0 ? PrimoRecord : (m_pos == n - 1 ? UltimoRecord : Intermedio);
    loadDetail();
}

// Empties the display while the keys stay open. During an insert or an edit it does nothing, so
// values being typed are not lost.
void clsADONavigator::NessunRecordMostrato() {
    if (m_stato == Inserimento || m_stato == Modifica)
        return;
    // With no open recordset ShowCurrentRecord fills nothing and just emits its two signals, so
    // the host hears of the empty display as of any other record.
    m_detail = db::Recordset();
    SvuotaControlli();
    ShowCurrentRecord();
    m_stato = NessunRecord;
}

// ---- the bound controls ----

void clsADONavigator::ShowCurrentRecord() {
    // OnCurrent goes out before the controls are filled and AfterCurrent after that, so a handler
    // which needs the new values belongs to the second.
    emit OnCurrent();
    if (!m_inizializzato) {
        dialogs::MsgBox(LeggiStringaLingua(QStringLiteral("AG01")), dialogs::Exclamation,
                        LeggiStringaLingua(QStringLiteral("AG02")));
        return;
    }
    if (m_detail.isOpen() && m_detail.hasCurrent()) {
        const QList<QWidget *> list = candidates(m_container);
        auto field = [&](QWidget *w) -> QString {
            if (tagOf(w).trimmed().isEmpty())
                return {};
            return m_fieldOf.value(bindingText(tagOf(w)));
        };
        auto typeOf = [&](const QString &f) {
            // Columns of linked tables come under their vlt_f names, which m_campi does not hold.
            // They get type 0 and are shown without the date format.
            const clsTabellaPrincipale *d = m_campi.find(f);
            return d ? d->TipoDati : 0;
        };
        for (QWidget *w : list)
            if (kindOf(w) == Kind::Text) {
                const QString f = field(w);
                if (!f.isEmpty())
                    setTextOf(w, shownText(m_detail.value(f), typeOf(f)));
            }
        for (QWidget *w : list)
            if (kindOf(w) == Kind::Check) {
                const QString f = field(w);
                if (f.isEmpty())
                    continue;
                // Null shows as unchecked and any number other than zero as checked, -1 as well as
                // 1.
                const QVariant v = m_detail.value(f);
                static_cast<QCheckBox *>(w)->setCheckState(!v.isNull() && v.toDouble() != 0 ? Qt::Checked
                                                                                            : Qt::Unchecked);
            }
        // Combos come last, so a handler that reacts to a combo's change finds the text and check
        // boxes filled already.
        for (QWidget *w : list)
            if (kindOf(w) == Kind::Combo) {
                const QString b = bindingText(tagOf(w));
                const clsTabellaPrincipale *d =
                    b.isEmpty() ? nullptr : m_campi.find(b.section(kTagSeparator, 0, 0).trimmed());
                if (!d)
                    continue;
                auto *combo = static_cast<QComboBox *>(w);
                const QVariant v = m_detail.value(d->NomeCampo);
                // A value missing from the list selects nothing.
                int idx = -1;
                if (!v.isNull()) {
                    const QString key = v.toString();
                    // Compared as text, because the entry and the stored value may arrive as
                    // different types: a number 7 and a text "7" match.
                    for (int i = 0; i < combo->count(); ++i)
                        if (combo->itemData(i).toString() == key) {
                            idx = i;
                            break;
                        }
                }
                if (idx < 0)
                    clearCombo(combo);
                else
                    combo->setCurrentIndex(idx);
            }
    }
    emit AfterCurrent();
}

void clsADONavigator::PulisciControlli(QWidget *contenitore) {
    for (QWidget *w : candidates(contenitore)) {
        switch (kindOf(w)) {
        case Kind::Text:
            setTextOf(w, QString());
            break;
        case Kind::Check:
            static_cast<QCheckBox *>(w)->setCheckState(Qt::Unchecked);
            break;
        case Kind::Combo:
            clearCombo(static_cast<QComboBox *>(w));
            break;
        case Kind::None:
            break;
        }
    }
}

void clsADONavigator::SvuotaControlli() {
    PulisciControlli(m_container);
}

// True for the tag forms that mean the bound table's key: the plain column, Table.Column with this
// table, or the first part of a combo's tag. A column of the same name in another table does not
// count.
bool clsADONavigator::isKeyControl(QWidget *w) const {
    QString first = bindingText(tagOf(w)).section(kTagSeparator, 0, 0).trimmed();
    if (first.contains(QLatin1Char('.'))) {
        if (first.section(QLatin1Char('.'), 0, 0).compare(m_nomeTabella, Qt::CaseInsensitive) != 0)
            return false;
        first = first.section(QLatin1Char('.'), 1);
    }
    return !first.isEmpty() && first.compare(m_nomeChiavePrimaria, Qt::CaseInsensitive) == 0;
}

// The cast is not checked, so callers have to pass a widget of Kind::Combo.
void clsADONavigator::setLocked(QWidget *w, bool locked) {
    auto *combo = static_cast<QComboBox *>(w);
    // Locking and unlocking happen with each edit, so the filter is installed at the first call
    // and a property on the combo remembers it.
    if (!combo->property("vltLockFilter").toBool()) {
        combo->installEventFilter(m_comboLock);
        if (combo->lineEdit())
            combo->lineEdit()->installEventFilter(m_comboLock);
        combo->setProperty("vltLockFilter", true);
    }
    combo->setProperty(kLockedProperty, locked);
    // The event filter stops key presses. A read-only line edit also stops text that arrives
    // without one, such as from an input method.
    if (combo->lineEdit())
        combo->lineEdit()->setReadOnly(locked);
}

// Opens the controls whose contents a save can write. A text box with a separator in its tag shows
// a column of a linked table, so it is left as it is.
void clsADONavigator::AbilitaInserimento(QWidget *contenitore) {
    for (QWidget *w : candidates(contenitore)) {
        const QString b = bindingText(tagOf(w));
        const bool single = !b.isEmpty() && !b.contains(kTagSeparator);
        // While a stored row is edited its key stays as it is.
        const bool keyLocked = m_bloccaChiave && isKeyControl(w);
        switch (kindOf(w)) {
        case Kind::Text:
            if (single && !tagOf(w).trimmed().isEmpty()) {
                setReadOnlyOf(w, keyLocked);
            }
            break;
        case Kind::Check:
            if (single && !tagOf(w).trimmed().isEmpty())
                w->setEnabled(!keyLocked);
            break;
        case Kind::Combo:
            setLocked(w, keyLocked);
            break;
        case Kind::None:
            break;
        }
    }
}

void clsADONavigator::DisabilitaInserimento(QWidget *contenitore) {
    for (QWidget *w : candidates(contenitore)) {
        const QString b = bindingText(tagOf(w));
        const bool single = !b.isEmpty() && !b.contains(kTagSeparator) && !tagOf(w).trimmed().isEmpty();
        switch (kindOf(w)) {
        case Kind::Text:
            if (single) {
                setReadOnlyOf(w, true);
            }
            break;
        // Qt's check box has no read-only state, so it is disabled to lock it.
        case Kind::Check:
            if (single)
                w->setEnabled(false);
            break;
        case Kind::Combo:
            setLocked(w, true);
            break;
        case Kind::None:
            break;
        }
    }
}

// Tests the connection with a real round trip and reopens it once when it does not answer. False
// comes after the failure has gone to reportError, so callers just return.
bool clsADONavigator::ConnessioneAttiva() {
    if (!m_conn)
        return false;
    auto reconnect = [this] {
        // Reopening would throw away a transaction that is still open, so inside one the
        // connection is left as it is.
        if (!m_conn->inTransaction())
            m_conn->reopen();
        // Rows may have changed while the connection was down, and a stamp taken in the former
        // session cannot be compared with one from the new session.
        m_keysDirty = true;
    };
    if (!m_conn->isOpen())
        reconnect();
    // Probed again only after a reconnection: each probe is a round trip.
    if (m_conn->probe())
        return true;
    reconnect();
    if (m_conn->isOpen() && m_conn->probe())
        return true;
    // In the one set of words for a database that does not answer.
    reportError(QStringLiteral("ClsAdoNavigator_ConnessioneAttiva "), m_conn->lastError());
    return false;
}

// Lets go of the connection without touching the controls; Init_Class is needed before the next
// use. If a signal handler calls this in the middle of Delete or Update, their tests of
// m_inizializzato after the signal keep them from going on.
void clsADONavigator::Unload() {
    m_inizializzato = false;
    m_keyset = false;
    m_cur = QVariant();
    m_keys.clear();
    m_keysOpen = false;
    m_pos = -1;
    m_detail = db::Recordset();
    m_conn = nullptr;
}

// ---- lookup combos ----

bool clsADONavigator::FillComboOfForm() {
    // The result is false just for a lock that outlasted the wait. Other failures go to
    // reportError in FillCombo and the loop goes on, but after such a lock it ends, as each
    // further combo could wait as long again.
    bool busy = false;
    // One list that cannot be read leaves the others to be read.
    for (QWidget *w : candidates(m_container))
        if (kindOf(w) == Kind::Combo && !FillCombo(static_cast<QComboBox *>(w), &busy) && busy)
            break;
    return !busy;
}

// A new record or an edit starts only from combos read whole: a read that
// meets another program's lock waits within the save's bound, and past it
// the clerk is told once that nothing was started.
bool clsADONavigator::combosReadForEditing() {
    // The record's own table first: the host reads it too as the record
    // opens, and each of those reads would otherwise give up at the
    // connection's short wait.
    QElapsedTimer clock;
    clock.start();
    // The condition matches no row, so the answer costs almost nothing, yet the statement needs
    // the same access to the table as a real read.
    const QString probe = QStringLiteral("SELECT COUNT(*) FROM %1 WHERE 1 = 0").arg(q(m_nomeTabella));
    bool readable = m_nomeTabella.isEmpty();
    while (!readable) {
        m_conn->scalar(probe, {}, &readable);
        // Just a lock is worth another try. Any other error ends the loop and is left to the combo
        // reads that follow.
        if (!readable && (!m_conn->lastErrorWasBusy() || clock.elapsed() >= m_saveWaitMs))
            break;
    }
    if ((readable || !m_conn->lastErrorWasBusy()) && FillComboOfForm())
        return true;
    tell(dialogs::Failure::Busy, LeggiStringaLingua(QStringLiteral("CZ08")), m_conn->lastError());
    return false;
}

// One query gives each entry and its key (the item data), so the two cannot
// drift apart; it is ordered by the shown columns and then by the key.
bool clsADONavigator::FillCombo(QComboBox *ctl, bool *busy) {
    static const QString loc = QStringLiteral("ClsAdoNavigator_FillComboOfForm ");
    if (!ctl || !m_conn)
        return false;
    const QString b = bindingText(tagOf(ctl));
    const QStringList parts = b.split(kTagSeparator);
    // A combo without a binding is filled by the host, if at all, and does not count as a failure.
    if (b.isEmpty() || parts.at(0).trimmed().isEmpty())
        return true;
    const Link *l = linkFor(parts.at(0));
    if (!l) {
        reportError(loc, QStringLiteral("%1: %2 is no foreign key").arg(ctl->objectName(), parts.at(0)));
        return false;
    }
    // The tag names the table but no column to show. The user is warned and the combo left empty;
    // the answer is still true, as no read has failed.
    if (parts.size() == 2 && !parts.at(1).isEmpty()) {
        dialogs::MsgBox(LeggiStringaLingua(QStringLiteral("AG26")) + QLatin1Char(' ') + ctl->objectName() +
                            QLatin1Char(' ') + LeggiStringaLingua(QStringLiteral("AG27")),
                        dialogs::Exclamation, LeggiStringaLingua(QStringLiteral("AG02")));
        const QSignalBlocker block(ctl);
        ctl->clear();
        return true;
    }
    QStringList shown;
    QStringList separators;
    // When the tag names no column to show, the second column of the linked table is taken.
    if (parts.size() <= 2) {
        const QStringList cols = columnsOf(l->TabellaCollegata);
        if (cols.size() < 2) {
            reportError(loc, QStringLiteral("%1 has no second column").arg(l->TabellaCollegata));
            return false;
        }
        shown << cols.at(1);
    } else {
        // From index 2 on, columns and separators take turns. The parts key, table, Name, " - ",
        // Code give two shown columns and one separator between them.
        for (qsizetype i = 2; i < parts.size(); i += 2) {
            const QString c = realColumn(l->TabellaCollegata, parts.at(i));
            if (c.isEmpty()) {
                reportError(loc, QStringLiteral("%1: no column %2 in %3")
                                     .arg(ctl->objectName(), parts.at(i), l->TabellaCollegata));
                return false;
            }
            shown << c;
            if (i + 1 < parts.size())
                separators << parts.at(i + 1);
        }
        if (separators.size() > 11) {
            reportError(loc, QStringLiteral("%1: more than 11 separators").arg(ctl->objectName()));
            return false;
        }
    }
    QStringList quoted;
    for (const QString &c : shown)
        quoted << q(c);
    const QString order =
        parts.size() <= 2 ? q(l->CampoCollegato)
                          : quoted.join(QStringLiteral(", ")) + QStringLiteral(", ") + q(l->CampoCollegato);
    // The host may keep the combo to the rows its user may see.
    const QString filtro = ctl->property("vltLookupFilter").toString();
    const QString sql =
        QStringLiteral("SELECT %1, %2 FROM %3%4 ORDER BY %5")
            .arg(q(l->CampoCollegato), quoted.join(QStringLiteral(", ")), q(l->TabellaCollegata),
                 filtro.isEmpty() ? QString() : QStringLiteral(" WHERE (") + filtro + QLatin1Char(')'),
                 order);
    // The values for the placeholders in the filter text come in a second property and are bound,
    // not written into the SQL.
    const QVariantList values = ctl->property("vltLookupFilterValues").toList();
    QElapsedTimer clock;
    clock.start();
    db::Recordset rs = m_conn->query(sql, values);
    // A lock is tried again until m_saveWaitMs is used up; any other error ends the loop at once.
    while (!rs.isOpen() && m_conn->lastErrorWasBusy() && clock.elapsed() < m_saveWaitMs)
        rs = m_conn->query(sql, values);
    if (!rs.isOpen()) {
        // A caller that passes busy tells the lock itself, once for the whole form and not once
        // for each combo.
        if (busy && m_conn->lastErrorWasBusy()) {
            *busy = true;
            return false;
        }
        reportError(loc, m_conn->lastError());
        return false;
    }
    // Clearing and refilling would otherwise look like choices by the user: Qt selects the first
    // entry added to an empty combo and signals the change.
    const QSignalBlocker block(ctl);
    ctl->clear();
    for (rs.MoveFirst(); !rs.isEOF(); rs.MoveNext()) {
        QString text;
        for (int j = 1; j < rs.fieldCount(); ++j) {
            const QVariant v = rs.value(j);
            text += v.isNull() ? QString() : shownText(v, 0);
            // Separator j - 1 follows column j: the values Bolt and B12 with the separator " - "
            // give "Bolt - B12". Past the end of the list value() returns an empty text, so the
            // last column needs no special case.
            text += separators.value(j - 1);
        }
        ctl->addItem(text, rs.value(0));
    }
    // Adding entries may have selected the first one. Nothing is to be selected until
    // ShowCurrentRecord finds the row's own key.
    clearCombo(ctl);
    return true;
}

// After a choice in a combo this reads the chosen row of the linked table and puts its columns
// into the text boxes that show the same reference. Nothing is saved, and without a selected entry
// nothing changes.
void clsADONavigator::SincronizzaTabelleComboItem(QComboBox *combo) {
    if (!combo || combo->currentIndex() < 0 || !m_conn)
        return;
    const QStringList parts = bindingText(tagOf(combo)).split(kTagSeparator);
    const Link *l = linkFor(parts.at(0));
    if (!l) {
        reportError(QStringLiteral("ClsAdoNavigator_Metodo_SincronizzaTabelleComboItem "),
                    QStringLiteral("%1 is no foreign key").arg(parts.at(0)));
        return;
    }
    db::Recordset rs = m_conn->query(
        QStringLiteral("SELECT * FROM %1 WHERE %2 = ?").arg(q(l->TabellaCollegata), q(l->CampoCollegato)),
        {combo->currentData()});
    rs.MoveFirst();
    if (!rs.hasCurrent())
        return;
    for (QWidget *w : candidates(m_container)) {
        if (kindOf(w) != Kind::Text)
            continue;
        const QStringList wp = bindingText(tagOf(w)).split(kTagSeparator);
        if (wp.at(0) != parts.at(0))
            continue;
        // Table.City gives City. Without a dot indexOf returns -1 and the cut starts at 0, so the
        // whole text remains.
        QString col = wp.size() >= 2 ? wp.at(1) : wp.at(0);
        col = col.mid(col.indexOf(QLatin1Char('.')) + 1);
        const int f = rs.fieldIndex(col.trimmed());
        if (f >= 0)
            setTextOf(w, shownText(rs.value(f), 0));
    }
}

// ---- editing ----

namespace {
bool confirmed(const QString &question, const QString &title) {
    return dialogs::MsgBox(question, dialogs::YesNo | dialogs::Question, title) == dialogs::Yes;
}
} // namespace

void clsADONavigator::Addnew() {
    if (!AddnewEnabled)
        return;
    if (!MessaggioConfermaNuovoDisabilitato &&
        !confirmed(LeggiStringaLingua(QStringLiteral("AG08")), LeggiStringaLingua(QStringLiteral("AG09"))))
        return;
    // What can fail comes before the first change to the form, so a refusal leaves the record on
    // show as it was.
    if (!ConnessioneAttiva() || !RileggiSeMancata() || !combosReadForEditing())
        return;
    m_bloccaChiave = false;
    // A new row has no stored state to compare with, and the snapshots of an earlier edit must not
    // take part in its save.
    m_editShown.clear();
    m_editBefore.clear();
    AbilitaInserimento(m_container);
    PulisciControlli(m_container);
    // Sent when the controls are empty and open, so a handler can put in default values, which the
    // save then collects. The state turns to Inserimento just after it.
    emit AddnewEvent(m_container);
    m_stato = Inserimento;
}

void clsADONavigator::Edit() {
    if (!UpdateEnabled || (m_keysOpen && !hasRows()) || !ConnessioneAttiva() || !combosReadForEditing())
        return;
    // The row as it stands now, so an edit never starts from values another
    // computer has changed since they were shown.
    const QVariant key = currentKey();
    if (key.isValid()) {
        if (!loadDetail())
            return;
        if (!m_detail.hasCurrent()) {
            // Another computer deleted it meanwhile: nothing to edit.
            tell(QStringLiteral("TS04"));
            m_keysDirty = true;
            showAfterRowGone(key, m_pos);
            return;
        }
    } else {
        ShowCurrentRecord();
    }
    // Raised just for the next call, which then keeps the key's control locked. The row is written
    // under the key the navigator holds, so a key typed over would have no effect.
    m_bloccaChiave = true;
    AbilitaInserimento(m_container);
    m_bloccaChiave = false;
    emit BeforeUpdate();
    m_stato = Modifica;
    // Comes after BeforeUpdate, so values that a handler puts into the controls belong to the
    // starting point with which the save compares.
    rememberEditStart();
}

// Takes two pictures of the row: what the controls say and what the database held. With both,
// mergeWithStored can tell the columns the user changed from those another computer changed.
void clsADONavigator::rememberEditStart() {
    m_editShown.clear();
    m_editBefore.clear();
    QVariantMap shown;
    QStringList columns;
    // If one of the two cannot be built both stay empty, and the save then writes all collected
    // columns without comparing.
    if (!m_detail.hasCurrent() || !collectValues(&shown, &columns, true))
        return;
    QVariantMap before;
    for (const QString &c : columns) {
        const int i = m_detail.fieldIndex(c);
        if (i < 0)
            return;
        before.insert(c, m_detail.value(i));
    }
    m_editShown = shown;
    m_editBefore = before;
}

void clsADONavigator::Annulla() {
    // Kept before the state changes. A cancelled edit has a stored row to read again, while after
    // a cancelled insert the record loaded before is still in m_detail and is simply shown.
    const bool editing = m_stato == Modifica;
    m_editShown.clear();
    m_editBefore.clear();
    DisabilitaInserimento(m_container);
    emit AfterAnnulla();
    if (!m_keysOpen || !hasRows()) {
        // Nothing to go back to: the typed values go.
        m_detail = db::Recordset();
        SvuotaControlli();
    }
    // A cancelled edit shows the row as stored now, which another computer
    // may have changed or deleted meanwhile.
    const QVariant key = currentKey();
    if (!editing || !key.isValid() || !m_keysOpen || !hasRows() || !loadDetail())
        ShowCurrentRecord();
    else if (!m_detail.hasCurrent()) {
        m_keysDirty = true;
        showAfterRowGone(key, m_pos);
        return;
    }
    // Back where it was: the buttons that can act there, and no others.
    if (!m_keysOpen || !hasRows())
        m_stato = NessunRecord;
    else if (m_keyset)
        m_stato = !ksBefore(m_cur).isValid() ? PrimoRecord
                  : ksAfter(m_cur).isValid() ? Intermedio
                                             : UltimoRecord;
    else if (m_keys.size() == 1)
        m_stato = UnicoRecord;
    else
        m_stato = m_pos <= 0 ? PrimoRecord : (m_pos >= m_keys.size() - 1 ? UltimoRecord : Intermedio);
}

void clsADONavigator::Clone() {
    if (!CloneEnabled)
        return;
    if (!MessaggioConfermaClonaDisabilitato &&
        !confirmed(LeggiStringaLingua(QStringLiteral("AG10")), LeggiStringaLingua(QStringLiteral("AG11"))))
        return;
    // The host's handler runs once, after the wait for the database: run
    // before it, a number it takes would meet a lock unbounded.
    if (!ConnessioneAttiva() || !combosReadForEditing())
        return;
    // Puts the current record's values back into the controls. Unlike Addnew nothing is cleared
    // afterwards, so they become the start of the new row.
    ShowCurrentRecord();
    m_bloccaChiave = false;
    m_editShown.clear();
    m_editBefore.clear();
    AbilitaInserimento(m_container);
    // A control bound to the key still shows the copied row's key here. The handler can change it,
    // and anything else that is not to be copied, before the save.
    emit CloneEvent(m_container);
    m_stato = Inserimento;
}

void clsADONavigator::Delete() {
    static const QString loc = QStringLiteral("ClsAdoNavigator_Metodo_Delete ");
    // Sent before the permission is tested and the user is asked, so it tells of the request and
    // not of a deletion. AfterDelConfirm and AfterDelete tell of the deletion.
    emit DeleteEvent();
    if (!DeleteEnabled)
        return;
    // Nothing shown, nothing to delete (a table emptied and then cancelled).
    if (m_keysOpen && !hasRows())
        return;
    if (!MessaggioConfermaEliminaDisabilitato &&
        !confirmed(LeggiStringaLingua(QStringLiteral("AG12")), LeggiStringaLingua(QStringLiteral("AG13"))))
        return;
    if (!ConnessioneAttiva())
        return;
    bool cancel = false;
    emit BeforeDelConfirm(&cancel);
    // The handler can refuse through the flag, or may have unloaded the source; in that case there
    // is no connection left to use.
    if (cancel || !m_inizializzato)
        return;
    // The row goes by the navigator's own key, never by what a box shows.
    const QVariant key = currentKey();
    if (!key.isValid()) {
        reportError(loc, QStringLiteral("no current record"));
        return;
    }
    // Kept because reading the keys again moves m_pos.
    const int oldPos = m_pos;
    // The host deletes the row itself. Kept leaves all as it was, Deleted sends the two signals
    // around the new display, and Gone means another computer was first, so just the display moves
    // on.
    if (m_rowDeleter) {
        const DeleteOutcome o = m_rowDeleter(*m_conn, key);
        if (o == DeleteOutcome::Kept)
            return;
        m_keysDirty = true;
        if (o == DeleteOutcome::Deleted)
            emit AfterDelConfirm();
        showAfterRowGone(key, oldPos, o == DeleteOutcome::Gone);
        if (o == DeleteOutcome::Deleted)
            emit AfterDelete();
        return;
    }
    QString err, why;
    bool busy = false, gone = false;
    if (!deleteRow(key, &err, &busy, &why, &gone)) {
        // A lock comes first, then the hook's own words with the driver's text as detail, and last
        // a plain database error.
        if (busy)
            tell(QStringLiteral("CZ07"));
        else if (!why.isEmpty())
            tell(dialogs::Failure::Database, why, err);
        else
            reportError(loc, err, {}, false);
        return;
    }
    m_keysDirty = true;
    if (gone) {
        // Another computer deleted it first: nothing was deleted here.
        tell(QStringLiteral("TS04"));
        showAfterRowGone(key, oldPos);
        return;
    }
    emit AfterDelConfirm();
    showAfterRowGone(key, oldPos, false);
    emit AfterDelete();
}

// False is a failure, with the reason in userText when the hook gave one and in error otherwise.
// True with *gone set means that the row was already absent and the transaction was rolled back.
bool clsADONavigator::deleteRow(const QVariant &key, QString *error, bool *busy, QString *userText,
                                bool *gone) {
    *gone = false;
    return inWriteTurn(
        [&] {
            QString hookError;
            // The hook runs before the row's own DELETE, so rows that refer to it can go first and
            // a foreign key does not refuse it. Both share one transaction.
            if (m_deleteHook && !m_deleteHook(*m_conn, m_nomeTabella, key, &hookError)) {
                *busy = hookError.isEmpty() && m_conn->lastErrorWasBusy();
                if (hookError.isEmpty())
                    *error = m_conn->lastError();
                else
                    *userText = hookError;
                return TurnStep::Failed;
            }
            if (!m_conn->exec(QStringLiteral("DELETE FROM %1 WHERE %2 = ?")
                                  .arg(q(m_nomeTabella), q(m_nomeChiavePrimaria)),
                              {key})) {
                *error = m_conn->lastError();
                *busy = m_conn->lastErrorWasBusy();
                return TurnStep::Failed;
            }
            // Gone before: what the hook deleted goes back with the rollback.
            *gone = m_conn->rowsAffected() == 0;
            return *gone ? TurnStep::RollBack : TurnStep::Commit;
        },
        error, busy);
}

// After the row of key left the table: the row before it (or the first),
// else nothing, with the display's events either way.
void clsADONavigator::showAfterRowGone(const QVariant &key, int oldPos, bool elsewhere) {
    if (!m_inizializzato || !ConnessioneAttiva() || !AggiornaArrayID())
        return;
    if (elsewhere && m_rowGone) {
        // The list beside the bar drops it too and says what is shown now.
        if (m_stato == Inserimento || m_stato == Modifica)
            m_stato = Intermedio;
        // NessunRecordMostrato does nothing while the state says that something is being typed, so
        // that state had to end first.
        NessunRecordMostrato();
        m_rowGone(key);
        return;
    }
    if (!hasRows()) {
        m_detail = db::Recordset();
        SvuotaControlli();
        ShowCurrentRecord();
        m_stato = NessunRecord;
        return;
    }
    if (m_keyset) {
        // The comparison is by value, so the deleted key need not exist any more: from 5, 8, 9
        // with 8 deleted it finds 5.
        const QVariant prev = ksBefore(key);
        m_cur = prev.isValid() ? prev : ksStep({}, false);
        m_ksPos = prev.isValid() ? -1 : 0;
        m_ksBack = -1;
        loadDetail();
        m_stato = ksBefore(m_cur).isValid() ? Intermedio : PrimoRecord;
        return;
    }
    // Indexes below the deleted row have not moved, unless other rows went too. After index 3 is
    // deleted index 2 is shown, and after index 0 the new first row.
    m_pos = std::clamp(oldPos - 1, 0, m_keys.size() - 1);
    loadDetail();
    m_stato = m_pos == 0 ? PrimoRecord : Intermedio;
}

// Finds the control from which a column is saved. Combos are searched first, so where a combo and
// a text box carry the same foreign key the chosen entry counts and not the text.
QWidget *clsADONavigator::controlOf(const QString &column, const QList<QWidget *> &list) const {
    auto singleColumn = [&](QWidget *w) -> QString {
        if (tagOf(w).trimmed().isEmpty())
            return {};
        QString b = bindingText(tagOf(w));
        // A tag of several parts on a text box shows a column of a linked table and is not the
        // source of any column here.
        if (b.isEmpty() || b.contains(kTagSeparator))
            return {};
        b = b.trimmed();
        if (b.contains(QLatin1Char('.'))) {
            if (b.section(QLatin1Char('.'), 0, 0).compare(m_nomeTabella, Qt::CaseInsensitive) != 0)
                return {};
            b = b.section(QLatin1Char('.'), 1);
        }
        return b;
    };
    for (QWidget *w : list)
        if (kindOf(w) == Kind::Combo) {
            const QString b = bindingText(tagOf(w));
            if (!b.isEmpty() &&
                b.section(kTagSeparator, 0, 0).trimmed().compare(column, Qt::CaseInsensitive) == 0)
                return w;
        }
    for (QWidget *w : list)
        if ((kindOf(w) == Kind::Text || kindOf(w) == Kind::Check) &&
            singleColumn(w).compare(column, Qt::CaseInsensitive) == 0)
            return w;
    return nullptr;
}

// Turns the contents of the controls into values for the columns in m_campi and stops at the first
// one it must refuse. An empty combo or text box gives an invalid variant, which is stored as
// Null. With quiet set no message is shown.
bool clsADONavigator::collectValues(QVariantMap *values, QStringList *columns, bool quiet) {
    static const QString loc = QStringLiteral("ClsAdoNavigator_Metodo_Update ");
    const QList<QWidget *> list = candidates(m_container);
    const QString ag02 = LeggiStringaLingua(QStringLiteral("AG02"));
    // While an edit begins nothing is shown: a value that would be refused
    // counts as its text, so the save sees it changed.
    const auto refused = [&](const QString &text, QVariant *v) {
        if (quiet)
            *v = QStringLiteral("\x1f") + text;
        return quiet;
    };
    // The entries of m_campi count from 1.
    for (int i = 1; i <= m_campi.Count(); ++i) {
        const clsTabellaPrincipale *d = m_campi.Item(i);
        QWidget *ctl = controlOf(d->NomeCampo, list);
        // A column no control carries is left as the database has it.
        if (!ctl)
            continue;
        QVariant v;
        const QString tag = tagOf(ctl);
        // A refusal names the box by what the clerk reads beside it (looked
        // up only then: a walk of the window's controls for every column).
        const auto shown = [this, d] { return captionOf(d->NomeCampo); };
        switch (kindOf(ctl)) {
        case Kind::Combo: {
            auto *combo = static_cast<QComboBox *>(ctl);
            const QString text = combo->currentText();
            int idx = combo->currentIndex();
            if (text.trimmed().isEmpty())
                break;
            // In an editable combo the text may have been typed over the chosen entry, so the text
            // decides. The index is kept while it agrees, because among entries with equal text
            // findText would return the first and not the one chosen.
            if (idx < 0 || combo->itemText(idx) != text)
                idx = combo->findText(text, Qt::MatchExactly);
            if (idx < 0) {
                if (refused(text, &v))
                    break;
                reportError(loc,
                            QStringLiteral("%1: \"%2\" is not in the list").arg(combo->objectName(), text));
                return false;
            }
            v = combo->itemData(idx);
            break;
        }
        case Kind::Check:
            // A check box yields 1 or 0 and no Null, so a stored Null that shows as unchecked is
            // collected as 0.
            v = static_cast<QCheckBox *>(ctl)->checkState() != Qt::Unchecked ? 1 : 0;
            break;
        case Kind::Text: {
            const QString s = textOf(ctl);
            // Blanks alone count as empty, so they become Null for text columns as well.
            if (s.trimmed().isEmpty())
                break;
            const int t = d->TipoDati;
            if (isTextType(t)) {
                if (db::holdsControlCharacters(s)) {
                    if (refused(s, &v))
                        break;
                    dialogs::MsgBox(LeggiStringaLingua(QStringLiteral("AG16")) + QLatin1Char(' ') + shown() +
                                        QLatin1Char('\r') +
                                        LeggiStringaLingua(QLatin1String(db::kControlCharactersTextKey)),
                                    dialogs::Exclamation, ag02);
                    return false;
                }
                // A maximum of 0 is taken as no limit.
                if (d->LunghezzaMassima != 0 && db::storedLength(s) > d->LunghezzaMassima) {
                    if (refused(s, &v))
                        break;
                    dialogs::MsgBox(LeggiStringaLingua(QStringLiteral("AG16")) + QLatin1Char(' ') + shown() +
                                        QLatin1Char('\r') + LeggiStringaLingua(QStringLiteral("AG17")) +
                                        QLatin1Char(' ') + QString::number(d->LunghezzaMassima) +
                                        QLatin1Char(' ') + LeggiStringaLingua(QStringLiteral("AG18")),
                                    dialogs::Exclamation, ag02);
                    return false;
                }
                // Blanks at the ends are kept; trimming served just the test for an empty box.
                v = s;
            } else if (isDateType(t)) {
                const QDateTime dt = dates::readDateTime(s);
                if (!dt.isValid()) {
                    if (refused(s, &v))
                        break;
                    dialogs::MsgBox(LeggiStringaLingua(QStringLiteral("AG23")) + QLatin1Char(' ') + tag,
                                    dialogs::Critical, ag02);
                    return false;
                }
                // The layout that storedDateTime tries first, so a saved value is read back at the
                // first attempt.
                v = dt.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
            } else {
                qint64 n = 0;
                double x = 0;
                // A Boolean column in a text box is read as a whole number and then reduced to 1
                // or 0, so a typed 5 is stored as 1.
                const bool whole = isIntegerType(t) || t == db::ado::Boolean;
                const bool ok = whole ? typedInteger(s, &n) : typedNumber(s, &x);
                if (!ok) {
                    if (refused(s, &v))
                        break;
                    dialogs::MsgBox(LeggiStringaLingua(QStringLiteral("AG16")) + QLatin1Char(' ') + shown() +
                                        QLatin1Char('\r') + LeggiStringaLingua(QStringLiteral("AG19")),
                                    dialogs::Exclamation, ag02);
                    return false;
                }
                v = t == db::ado::Boolean ? QVariant(n != 0 ? 1 : 0) : (whole ? QVariant(n) : QVariant(x));
            }
            break;
        }
        case Kind::None:
            break;
        }
        values->insert(d->NomeCampo, v);
        columns->append(d->NomeCampo);
    }
    return true;
}

// Runs body inside one write transaction and commits it. After a commit that met a lock body runs
// again from the start, so it must set its results anew each time. True covers a commit and a
// rollback that body asked for; false leaves the reason in busy or error.
bool clsADONavigator::inWriteTurn(const std::function<TurnStep()> &body, QString *error, bool *busy) {
    const db::BackgroundCount::WriteTurn turn; // counts of this program make way for the commit
    *busy = false;
    QElapsedTimer clock;
    clock.start();
    // Writers take turns; a commit that meets a reader past the busy wait is
    // undone whole and tried again while the wait allows.
    for (;;) {
        // The wait is shared by all rounds: with 30000 ms allowed and 12000 gone, the next turn
        // may wait 18000. At zero a turn is still tried once.
        const int left = int(qMax<qint64>(0, m_saveWaitMs - clock.elapsed()));
        db::QueuedWriteTransaction tx(*m_conn, left);
        if (tx.busy()) {
            *busy = true;
            return false;
        }
        if (!tx.active()) {
            *error = m_conn->lastError();
            return false;
        }
        const TurnStep step = body();
        // The transaction goes out of scope without a commit, which undoes the statements of body.
        if (step != TurnStep::Commit)
            return step == TurnStep::RollBack;
        if (tx.commit())
            return true;
        *error = m_conn->lastError();
        if (!m_conn->lastErrorWasBusy())
            return false;
        if (clock.elapsed() >= m_saveWaitMs) {
            *busy = true;
            return false;
        }
    }
}

// Puts the new key, the checks, the statement and the save hook into one transaction, so they take
// effect together or not at all.
bool clsADONavigator::writeRow(bool inserting, const QStringList &columns, const QVariantMap &values,
                               QVariant *savedKey, QString *error, bool *busy, QString *userText) {
    return inWriteTurn(
        [&] {
            if (!writeStatements(inserting, columns, values, savedKey, error, userText)) {
                // A lock the hook waited for past the wait (the server's lock timeout).
                *busy = m_conn->lastErrorWasBusy();
                return TurnStep::Failed;
            }
            return TurnStep::Commit;
        },
        error, busy);
}

// Works inside the turn opened by writeRow and takes its own copy of the typed values, as the new
// key and the merge change them. A failure goes to error as the driver's text or to userText as
// words for the user.
bool clsADONavigator::writeStatements(bool inserting, const QStringList &columns, const QVariantMap &typed,
                                      QVariant *savedKey, QString *error, QString *userText) {
    QVariantMap values = typed;
    // Asked for inside the transaction, so when a turn is repeated the hook is asked again and no
    // key from an undone turn is used.
    if (inserting && m_newKeyHook) {
        const QVariant k = m_newKeyHook(*m_conn, m_nomeTabella);
        if (!k.isValid()) {
            *error = m_conn->lastError();
            return false;
        }
        values.insert(m_nomeChiavePrimaria, k);
    }
    QString sql;
    QVariantList params;
    QStringList names;
    // A key left empty is the database's to give: left out of the insert, as
    // the server refuses an explicit Null for its generated keys, and read
    // back with RETURNING there (the driver knows no last insert id).
    const bool keyGiven =
        values.contains(m_nomeChiavePrimaria) && !values.value(m_nomeChiavePrimaria).isNull();
    const bool returning = inserting && !keyGiven && m_conn->dialect() == db::Dialect::PostgreSQL;
    if (inserting) {
        if (!referencesExist(columns, values, error, userText))
            return false;
        for (const QString &c : columns) {
            if (c == m_nomeChiavePrimaria && !keyGiven)
                continue;
            names << q(c);
            params << values.value(c);
        }
        // An empty column list is not valid here in SQL, hence DEFAULT VALUES when nothing was
        // given. Two columns give VALUES (?,?).
        sql = names.isEmpty()
                  ? QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(q(m_nomeTabella))
                  : QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                        .arg(q(m_nomeTabella), names.join(QLatin1Char(',')),
                             QStringList(names.size(), QStringLiteral("?")).join(QLatin1Char(',')));
    } else {
        // Only the columns this clerk changed, by the navigator's key; the
        // key itself stays.
        QStringList toWrite;
        if (!mergeWithStored(columns, &values, &toWrite, error, userText))
            return false;
        for (const QString &c : std::as_const(toWrite))
            if (c != m_nomeChiavePrimaria) {
                names << q(c) + QStringLiteral(" = ?");
                params << values.value(c);
            }
        // When the merge leaves nothing to write the statement stays empty and no UPDATE is run.
        // The save hook still is, and the save counts as done.
        if (!names.isEmpty()) {
            sql = QStringLiteral("UPDATE %1 SET %2 WHERE %3 = ?")
                      .arg(q(m_nomeTabella), names.join(QStringLiteral(", ")), q(m_nomeChiavePrimaria));
            // Belongs to the placeholder of the WHERE clause, so it comes after the values of SET.
            params << currentKey();
        }
    }
    QVariant returnedKey;
    if (returning) {
        const db::Recordset rs =
            m_conn->query(sql + QStringLiteral(" RETURNING ") + q(m_nomeChiavePrimaria), params);
        if (!rs.isOpen() || rs.RecordCount() != 1) {
            *error = m_conn->lastError();
            return false;
        }
        returnedKey = rs.row(0).at(0);
    } else if (!sql.isEmpty()) {
        if (!m_conn->exec(sql, params)) {
            *error = m_conn->lastError();
            return false;
        }
        // An UPDATE that meets no row is no error in SQL, so the count has to be looked at.
        // m_goneAtSave then makes Update end the edit instead of leaving it open.
        if (!inserting && m_conn->rowsAffected() == 0) {
            m_goneAtSave = true;
            *userText = LeggiStringaLingua(QStringLiteral("TS04"));
            return false;
        }
    }
    QVariant key;
    if (!inserting)
        key = currentKey();
    else if (keyGiven)
        key = values.value(m_nomeChiavePrimaria);
    else
        key = returning ? returnedKey : m_conn->lastInsertId();
    // Runs last, when the row is written and its final key known, but before the commit. A refusal
    // therefore takes the row back too.
    if (m_saveHook) {
        SaveContext ctx;
        ctx.table = m_nomeTabella;
        ctx.inserting = inserting;
        ctx.key = key;
        ctx.values = values;
        QString hookError;
        bool conflict = false;
        ctx.conflict = &conflict;
        if (!m_saveHook(*m_conn, ctx, &hookError)) {
            if (conflict) {
                m_conflictAtSave = true;
                *userText = hookError;
                return false;
            }
            // The host's own words; a failure of its statements is the driver's.
            const bool driver = !hookError.isEmpty() && hookError == m_conn->lastError();
            if (driver)
                *error = hookError;
            else
                *userText = hookError.isEmpty() ? LeggiStringaLingua(QStringLiteral("AG44")) : hookError;
            return false;
        }
    }
    *savedKey = key;
    return true;
}

// The row being edited was deleted by another computer: the edit ends and
// the window shows what the list holds now.
void clsADONavigator::leaveGoneRow() {
    const QVariant key = currentKey();
    const int oldPos = m_pos;
    m_editShown.clear();
    m_editBefore.clear();
    DisabilitaInserimento(m_container);
    // To the host the edit ends as after a cancel.
    emit AfterAnnulla();
    m_stato = Intermedio;
    m_keysDirty = true;
    showAfterRowGone(key, oldPos);
}

bool clsADONavigator::mergeWithStored(const QStringList &columns, QVariantMap *values, QStringList *toWrite,
                                      QString *error, QString *userText) {
    *toWrite = columns;
    if (!m_editBefore.isEmpty()) {
        QVariantMap now;
        bool found = false;
        // Read inside the write turn, so the comparison uses the row as other writers left it and
        // not as it was when the edit began.
        if (!db::readStoredRow(*m_conn, m_nomeTabella, m_nomeChiavePrimaria, currentKey(),
                               m_editBefore.keys(), &now, &found)) {
            *error = m_conn->lastError();
            return false;
        }
        if (!found) {
            m_goneAtSave = true;
            *userText = LeggiStringaLingua(QStringLiteral("TS04"));
            return false;
        }
        QVariantMap typed;
        for (const QString &c : columns)
            if (c != m_nomeChiavePrimaria)
                typed.insert(c, values->value(c));
        QVariantMap before = m_editBefore;
        // A history the clerk only added to gets his addition after what is
        // stored now, whoever added to it meanwhile.
        for (const QString &g : std::as_const(m_growing))
            for (auto it = typed.begin(); it != typed.end(); ++it) {
                if (it.key().compare(g, Qt::CaseInsensitive) != 0 || !m_editShown.contains(it.key()))
                    continue;
                // With "A" shown, "A B" typed and "A C" stored meanwhile, the addition " B" goes
                // behind the stored text and gives "A C B".
                const QString was = m_editShown.value(it.key()).toString();
                const QString is = it.value().toString();
                // Just a pure addition is treated this way: longer than before and beginning with
                // the shown text. Anything else goes through the usual comparison and may end as a
                // conflict.
                if (is.size() <= was.size() || !is.startsWith(was))
                    continue;
                const QString merged = now.value(it.key()).toString() + is.mid(was.size());
                *it = merged;
                values->insert(it.key(), merged);
                // Presents the stored text as the one the edit began with, so another computer's
                // addition is not taken for a conflict in this column.
                before.insert(it.key(), now.value(it.key()));
            }
        const db::RowMerge m = db::mergeRow(typed, m_editShown, before, now);
        if (!m.conflicts.isEmpty()) {
            m_conflictAtSave = true;
            *userText = conflictMessage(m.conflicts, now);
            return false;
        }
        *toWrite = m.write;
    }
    // Just the columns about to be written are checked, so an old broken reference that the user
    // did not touch does not block the save.
    return referencesExist(*toWrite, *values, error, userText);
}

// Looks up each reference before it is written, so the user reads which field is at fault and not
// the driver's text about a constraint.
bool clsADONavigator::referencesExist(const QStringList &columns, const QVariantMap &values, QString *error,
                                      QString *userText) {
    for (const QString &c : columns) {
        const Link *l = linkFor(c);
        const QVariant v = values.value(c);
        // Keys start at 1: a 0 names no row and is no reference.
        if (!l || v.isNull() || v.toString().trimmed().isEmpty() ||
            v.toString().trimmed() == QLatin1String("0"))
            continue;
        bool exists = true;
        if (!db::referencedRowExists(*m_conn, l->TabellaCollegata, l->CampoCollegato, v, &exists)) {
            *error = m_conn->lastError();
            return false;
        }
        if (!exists) {
            m_linkGoneAtSave = true;
            *userText =
                LeggiStringaLingua(QStringLiteral("CZ04")).replace(QLatin1String("[F]"), captionOf(c));
            return false;
        }
    }
    return true;
}

// Asks the database for the current row and moves the display on when it has gone. A read that
// fails counts as still there, so a broken connection does not take the record off the screen.
bool clsADONavigator::leaveIfGone() {
    const QVariant key = currentKey();
    if (!m_inizializzato || !m_conn || !key.isValid() || !m_keysOpen || !hasRows())
        return false;
    QVariantMap now;
    bool found = true;
    if (!db::readStoredRow(*m_conn, m_nomeTabella, m_nomeChiavePrimaria, key, {m_nomeChiavePrimaria}, &now,
                           &found) ||
        found)
        return false;
    m_keysDirty = true;
    showAfterRowGone(key, m_pos);
    return true;
}

// The same question for a given key, without touching the display. Here too a failed read answers
// false.
bool clsADONavigator::keyGone(const QVariant &key) {
    if (!m_inizializzato || !m_conn || !key.isValid())
        return false;
    QVariantMap now;
    bool found = true;
    return db::readStoredRow(*m_conn, m_nomeTabella, m_nomeChiavePrimaria, key, {m_nomeChiavePrimaria}, &now,
                             &found) &&
           !found;
}

// Lets another widget than the bound one give a column its name; captionOf looks here first.
void clsADONavigator::setCaptionControl(const QString &column, QWidget *control) {
    m_captionControls.insert(column.toLower(), control);
}

// Goes from the name a user would recognise to the plainest: the control set for captions, then
// the bound control's own names and texts, then the label beside it, the name in the tag and last
// the column itself.
QString clsADONavigator::captionOf(const QString &column) const {
    if (QWidget *w = m_captionControls.value(column.toLower())) {
        // As a screen reader hears it: the name, or the label captioning it.
        QAccessibleInterface *a = QAccessible::queryAccessibleInterface(w);
        const QString nome = a ? a->text(QAccessible::Name) : w->accessibleName();
        if (!nome.isEmpty())
            return nome;
    }
    if (QWidget *w = controlOf(column, candidates(m_container))) {
        if (!w->accessibleName().isEmpty())
            return w->accessibleName();
        if (!w->toolTip().isEmpty())
            return w->toolTip();
        // A check box is heard by its own text.
        if (const auto *b = qobject_cast<const QAbstractButton *>(w); b && !b->text().isEmpty())
            return b->text().remove(QLatin1Char('&'));
        // Heard by the label it is the buddy of: that caption, without its
        // closing colon or the mark of a required box.
        for (const QLabel *l : w->window()->findChildren<QLabel *>()) {
            if (l->buddy() != w)
                continue;
            QString nome = l->text().remove(QLatin1Char('&')).trimmed();
            // The marks may stand in either order and with blanks between: "Name *:" loses the
            // colon, then the star, and leaves "Name".
            while (nome.endsWith(QLatin1Char(':')) || nome.endsWith(QLatin1Char('*')))
                nome = nome.chopped(1).trimmed();
            if (!nome.isEmpty())
                return nome;
        }
        // The column as the window names it: the server reports it in lower case.
        const QString named = bindingText(tagOf(w)).section(kTagSeparator, 0, 0).trimmed();
        if (!named.isEmpty())
            return named;
    }
    return column;
}

// Gives a stored value in the words of the form: the entry text for a combo, one of two texts for
// a check box. A key that is missing from the combo comes back as it is stored.
QString clsADONavigator::shownValueOf(const QString &column, const QVariant &value) const {
    if (value.isNull() || value.toString().isEmpty())
        return LeggiStringaLingua(QStringLiteral("CZ02"));
    QWidget *w = controlOf(column, candidates(m_container));
    if (w && kindOf(w) == Kind::Combo) {
        const auto *combo = static_cast<const QComboBox *>(w);
        for (int i = 0; i < combo->count(); ++i)
            if (db::sameStoredValue(combo->itemData(i), value))
                return combo->itemText(i);
    } else if (w && kindOf(w) == Kind::Check) {
        return LeggiStringaLingua(value.toInt() != 0 ? QStringLiteral("CZ05") : QStringLiteral("CZ06"));
    }
    return value.toString();
}

// Each line pairs a column's caption with the value stored now. The user's own values are not
// listed, as they are still in the controls.
QString clsADONavigator::conflictMessage(const QStringList &columns, const QVariantMap &storedNow) const {
    QList<db::StoredField> fields;
    for (const QString &c : columns)
        fields.append({captionOf(c), shownValueOf(c, storedNow.value(c))});
    return db::conflictText(LeggiStringaLingua(QStringLiteral("CZ01")), fields,
                            LeggiStringaLingua(QStringLiteral("CZ03")));
}

// Saves the row being typed and goes to it. After a refusal the state and the open controls stay
// as they are, so the user can correct and save again; just an edited row that has been deleted
// ends the edit.
bool clsADONavigator::Update() {
    if (!m_inizializzato || !m_conn)
        return false;
    const int st = m_stato;
    // Nothing is being typed, so there is nothing to write and the controls are merely locked.
    if (st != Inserimento && st != Modifica) {
        DisabilitaInserimento(m_container);
        return false;
    }
    // The checks first, holding no lock; a value that does not fit stops here
    // with the controls still editable.
    QVariantMap values;
    QStringList columns;
    if (!collectValues(&values, &columns) || !ConnessioneAttiva()) {
        if (m_saveFailed)
            m_saveFailed();
        return false;
    }
    QVariant key;
    QString err, why;
    bool busy = false;
    // Whether the key list was whole before this write: only then may a new
    // key be appended to it instead of reading it all again.
    const bool keysCurrent = st == Inserimento && !keysMayHaveChanged();
    // These flags are set deep inside writeStatements and its helpers and read below to choose the
    // words. They are cleared first, so an earlier save cannot speak for this one.
    m_goneAtSave = m_conflictAtSave = m_linkGoneAtSave = false;
    // The host writes the row itself, so writeRow with its transaction, merge and hooks is passed
    // over. For that reason the context carries both pictures of the edit, and no reason is told
    // here.
    if (m_rowWriter) {
        SaveContext ctx;
        ctx.table = m_nomeTabella;
        ctx.inserting = st == Inserimento;
        // An invalid key marks a new row; the writer returns the key it gave.
        ctx.key = st == Inserimento ? QVariant() : currentKey();
        ctx.values = values;
        if (st == Modifica) {
            ctx.shown = m_editShown;
            ctx.before = m_editBefore;
        }
        const WriteOutcome o = m_rowWriter(*m_conn, ctx);
        if (!o.ok) {
            if (m_saveFailed)
                m_saveFailed();
            if (o.gone && st == Modifica)
                leaveGoneRow();
            return false;
        }
        key = o.key;
    } else if (!writeRow(st == Inserimento, columns, values, &key, &err, &busy, &why)) {
        if (m_saveFailed)
            m_saveFailed();
        // Looked at first, because a deleted row ends the edit. A conflict leaves it open with the
        // typed values in place.
        if (m_goneAtSave && st == Modifica) {
            tell(dialogs::Failure::Changed, why);
            leaveGoneRow();
            return false;
        }
        // The conflict's own words say that nothing was saved.
        if (m_conflictAtSave) {
            tell(dialogs::Failure::Changed, why);
            return false;
        }
        if (busy) {
            tell(QStringLiteral("DB07"));
        } else {
            dialogs::Failure kind = m_linkGoneAtSave ? dialogs::Failure::Changed : dialogs::Failure::Database;
            if (why.isEmpty()) {
                const db::FailureKind failure = db::classifyFailure(*m_conn);
                const QString key = db::failureTextKey(failure);
                why = LeggiStringaLingua(key.isEmpty() ? QStringLiteral("AG44") : key);
                kind = dialogs::failureOf(failure);
            }
            tell(kind, LeggiStringaLingua(QStringLiteral("AG43")) + QLatin1Char('\n') + why, err);
        }
        return false;
    }
    m_editShown.clear();
    m_editBefore.clear();
    // An edit may have changed the row's place in the order or taken it out of the filter, so its
    // keys are read again. A new key is appended where that can be proved right.
    if (!keysCurrent || !appendInserted(key))
        m_keysDirty = true;
    if (st == Modifica)
        emit AfterUpdate();
    else
        emit AfterInsert();
    // Reads the row back from the database, so the controls also show values that the database or
    // a hook has set.
    const bool moved = moveToKey(key, false);
    // The signals just sent may have led the host to unload the source, hence the test before the
    // keys are used.
    if (!moved && m_inizializzato && m_keysOpen && m_keyset) {
        // The saved row is outside the filter: stay where the list allows.
        if (!hasRows()) {
            SvuotaControlli();
            m_stato = NessunRecord;
        } else {
            loadDetail();
            const bool first = !ksBefore(m_cur).isValid();
            m_stato = first ? PrimoRecord : (!ksAfter(m_cur).isValid() ? UltimoRecord : Intermedio);
        }
    } else if (!moved && m_inizializzato && m_keysOpen) {
        // The saved row is outside the filter: stay where the list allows.
        if (m_keys.size() == 0) {
            SvuotaControlli();
            m_stato = NessunRecord;
        } else {
            // The list may have become shorter than the old position, and a new record in an empty
            // list started from -1.
            m_pos = std::clamp(m_pos, 0, m_keys.size() - 1);
            loadDetail();
            m_stato = m_pos == 0 ? PrimoRecord : (m_pos == m_keys.size() - 1 ? UltimoRecord : Intermedio);
        }
    }
    DisabilitaInserimento(m_container);
    return true;
}

// Builds a new order from the control's tag and goes to the first row. The members are set after
// all names have been found, so an unknown column leaves the order as it was.
void clsADONavigator::Order(QWidget *controllo, bool ordineCrescente) {
    if (!m_inizializzato || !m_conn || !controllo)
        return;
    const QString b = bindingText(tagOf(controllo));
    if (b.trimmed().isEmpty())
        return;
    const QStringList parts = b.split(kTagSeparator);
    const QString dir = ordineCrescente ? QString() : QStringLiteral(" DESC");
    const QString table = q(m_nomeTabella);
    QStringList by;
    QString join;
    const Kind kind = kindOf(controllo);
    if (kind == Kind::Text && parts.size() == 1) {
        QString c = parts.at(0).trimmed();
        if (c.contains(QLatin1Char('.')))
            c = c.section(QLatin1Char('.'), 1);
        c = realColumn(m_nomeTabella, c);
        if (c.isEmpty())
            return;
        by << table + QLatin1Char('.') + q(c) + dir;
    } else if (kind == Kind::Text || kind == Kind::Combo) {
        const Link *l = linkFor(parts.at(0));
        if (!l)
            return;
        // A LEFT JOIN keeps the rows whose reference is empty; an inner join would drop them from
        // the list as soon as it is sorted by this control.
        join = QStringLiteral(" LEFT JOIN %1 AS vlt_o ON vlt_o.%2 = %3.%4")
                   .arg(q(l->TabellaCollegata), q(l->CampoCollegato), table, q(l->CampoEsterno));
        QStringList cols;
        if (kind == Kind::Text) {
            // Table.City and City both give City.
            cols << parts.at(1).section(QLatin1Char('.'), -1);
        } else if (parts.size() <= 2) {
            cols << columnsOf(l->TabellaCollegata).value(1);
        } else {
            for (qsizetype i = 2; i < parts.size(); i += 2)
                cols << parts.at(i);
        }
        for (const QString &c : cols) {
            const QString real = realColumn(l->TabellaCollegata, c);
            if (real.isEmpty())
                return;
            by << QStringLiteral("vlt_o.") + q(real) + dir;
        }
    } else {
        return;
    }
    by << table + QLatin1Char('.') + q(m_nomeChiavePrimaria) + dir;
    // Ordering by the integer key upwards gives the doubled text that keysetWanted expects, so a
    // large table can be walked again. Downwards each part ends in DESC, the texts differ and the
    // whole list is read.
    m_orderBy = by.join(QStringLiteral(", "));
    m_orderJoin = join;
    QString err;
    m_chooseWalk = true;
    if (!readKeys(&err)) {
        reportError(QStringLiteral("ClsAdoNavigator_Metodo_Order "), err);
        return;
    }
    if (m_keyset) {
        m_cur = ksStep({}, false);
        m_ksPos = 0;
    }
    if (!hasRows()) {
        m_pos = -1;
        SvuotaControlli();
        m_stato = NessunRecord;
        return;
    }
    m_pos = 0;
    loadDetail();
    m_stato = PrimoRecord;
}

void clsADONavigator::PrintForm() {
    if (!confirmed(LeggiStringaLingua(QStringLiteral("AG14")), LeggiStringaLingua(QStringLiteral("AG15"))))
        return;
    QWidget *window = m_container ? m_container->window() : nullptr;
    if (!window)
        return;
    // A handler set by the host takes over here, after the user has agreed to print, and the
    // dialog below is passed over.
    if (printHandler()) {
        printHandler()(window);
        return;
    }
    QPrinter printer;
    QPrintDialog dialog(&printer, window);
    if (dialog.exec() != QDialog::Accepted)
        return;
    QPainter painter;
    if (!painter.begin(&printer)) {
        // Nothing printed: said as the report window says it.
        dialogs::MsgBox(LeggiStringaLingua(QStringLiteral("TQ07")), dialogs::OKOnly | dialogs::Exclamation,
                        LeggiStringaLingua(QStringLiteral("AG15")));
        return;
    }
    const QRect page = painter.viewport();
    const QSize size = window->size();
    // The smaller factor keeps the proportions and fits the window on the page: 1600 by 1000 on a
    // page of 4800 by 6600 gives 3 and 6.6, so 3. A small window is enlarged at most four times.
    const double scale =
        std::min({1.0 * page.width() / size.width(), 1.0 * page.height() / size.height(), 4.0});
    painter.scale(scale, scale);
    window->render(&painter);
    painter.end();
}

} // namespace vlt::rekalon
