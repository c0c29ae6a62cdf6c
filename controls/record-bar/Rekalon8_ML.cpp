/*
 * Runs a record navigation bar, a toolbar with a record box in it, over clsADONavigator engines of
 * which one at a time is active. A button, the box or a host call acts on the active engine, or on
 * the list the bar follows, and AggiornaStatoPulsanti then reads the state back and redraws the
 * bar. The engine's record and the list's current row are kept in step by vaiARiga, ListaCambiata
 * and seguiRecordMostrato, with m_muoveLista stopping one from setting off the other. Hooks and
 * switches are also stored here, so that AddFonteDati can hand them to engines opened later.
 */
#include "controls/record-bar/Rekalon8_ML.h"

#include "controls/record-bar/RekalonLingua.h"
#include "controls/record-bar/TagText.h"

#include "platform/dialogs/Dialogs.h"
#include "platform/dialogs/FailureBox.h"

#include <QAbstractScrollArea>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLocale>
#include <QScopedValueRollback>
#include <QSignalBlocker>
#include <QStyle>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>

namespace vlt::rekalon {

namespace {

// The bar keeps the size its designers gave it, in twips.
constexpr int kWidthTwips = 7095;
// At 96 dpi the height is 410 * 96 / 1440 = 27.3, so 27 pixels.
constexpr int kHeightTwips = 410;
constexpr int kBoxWidthTwips = 2640;

// An inch has 1440 twips: at 96 dpi the width of 7095 gives 473 pixels.
int twipsToPixels(int twips, int dpi) {
    return int(std::lround(twips * dpi / 1440.0));
}

// The icon of the desktop theme, or the style's own where the theme has none.
QIcon iconFor(QStyle *style, Pulsante p) {
    struct Entry {
        const char *theme;
        QStyle::StandardPixmap fallback;
    };
    // Indexed by the value of Pulsante, so the entries must keep the order of the enum.
    static const Entry entries[NumeroPulsanti] = {
        {"go-first", QStyle::SP_MediaSkipBackward},     {"go-previous", QStyle::SP_MediaSeekBackward},
        {"go-next", QStyle::SP_MediaSeekForward},       {"go-last", QStyle::SP_MediaSkipForward},
        {"document-new", QStyle::SP_FileIcon},          {"document-edit", QStyle::SP_FileDialogDetailedView},
        {"document-save", QStyle::SP_DialogSaveButton}, {"edit-delete", QStyle::SP_TrashIcon},
        {"edit-undo", QStyle::SP_DialogCancelButton},   {"edit-copy", QStyle::SP_FileDialogNewFolder},
        {"document-print", QStyle::SP_ComputerIcon},
    };
    return QIcon::fromTheme(QString::fromLatin1(entries[int(p)].theme),
                            style->standardIcon(entries[int(p)].fallback));
}

// Same order as Pulsante. These texts serve until CambiaLingua replaces them.
const char *const kDesignTips[NumeroPulsanti] = {"Primo Record",
                                                 "Record Precedente",
                                                 "Record Successivo",
                                                 "Ultimo Record",
                                                 "Nuovo Record",
                                                 "Modifica Record",
                                                 "Salva",
                                                 "Elimina Record",
                                                 "Annulla",
                                                 "Clona il record corrente",
                                                 "Stampa la schermata corrente"};

} // namespace

// Builds the toolbar first, then the tab order from the finished toolbar, then the permissions,
// which need the buttons to exist, and last the size, which is taken from the toolbar's size hint
// and so needs every entry in place.
Rekalon8_ML::Rekalon8_ML(QWidget *parent) : QWidget(parent) {
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_toolbar = new QToolBar(this);
    m_toolbar->setObjectName(QStringLiteral("ToolbarMoveRecord"));
    m_toolbar->setIconSize(QSize(16, 16));
    m_toolbar->setToolButtonStyle(Qt::ToolButtonIconOnly);
    m_toolbar->setContentsMargins(0, 0, 0, 0);
    m_toolbar->layout()->setSpacing(0);
    m_toolbar->layout()->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_toolbar);

    m_txtNumRec = new QLineEdit(this);
    m_txtNumRec->setObjectName(QStringLiteral("txtNumRec"));
    m_txtNumRec->setAlignment(Qt::AlignCenter);
    // The filter selects the text when the box gets the focus.
    m_txtNumRec->installEventFilter(this);
    connect(m_txtNumRec, &QLineEdit::returnPressed, this, &Rekalon8_ML::txtNumRec_Enter);

    auto addButton = [this](Pulsante p) {
        QAction *a = m_toolbar->addAction(iconFor(style(), p), QString::fromLatin1(kDesignTips[int(p)]));
        // The object name is what ToolbarMoveRecord_ButtonClick compares to tell the buttons
        // apart; an action named otherwise does nothing there.
        a->setObjectName(chiavePulsante(p));
        a->setToolTip(QString::fromLatin1(kDesignTips[int(p)]));
        m_buttons[size_t(p)] = a;
        // A toolbar's buttons take no focus of their own: the bar's are Tab
        // stops, so that a record is kept from the keyboard too (Space and
        // Enter press them; the style draws the focus).
        if (QWidget *b = m_toolbar->widgetForAction(a)) {
            b->setFocusPolicy(Qt::TabFocus);
            b->installEventFilter(this);
        }
    };
    // Separators that follow the state are collected, and AggiornaStatoPulsanti switches them
    // together. The one added with false stays out of that collection and is left as it is.
    auto addSeparator = [this](bool followsState = true) {
        QAction *s = m_toolbar->addSeparator();
        if (followsState)
            m_separators << s;
    };
    // Entries in their fixed order; the record box sits in the fourth.
    addButton(Pulsante::Primo);
    addButton(Pulsante::Precedente);
    addSeparator();
    // The toolbar takes the box over as one of its own widgets, so m_toolbar->isAncestorOf is true
    // for it as well.
    m_toolbar->addWidget(m_txtNumRec);
    addSeparator();
    addButton(Pulsante::Successivo);
    addButton(Pulsante::Ultimo);
    addSeparator();
    addButton(Pulsante::Nuovo);
    addButton(Pulsante::Modifica);
    addButton(Pulsante::Salva);
    addButton(Pulsante::Elimina);
    addSeparator();
    addButton(Pulsante::Annulla);
    addSeparator();
    addButton(Pulsante::Duplica);
    addSeparator(false);
    addButton(Pulsante::Stampa);
    connect(m_toolbar, &QToolBar::actionTriggered, this, &Rekalon8_ML::ToolbarMoveRecord_ButtonClick);
    // Tab goes through the bar as it reads, the record box among the buttons.
    QWidget *previous = nullptr;
    for (QAction *a : m_toolbar->actions()) {
        QWidget *w = m_toolbar->widgetForAction(a);
        // Separators and other entries that take no Tab focus are passed over, so the chain links
        // each stop directly to the next one.
        if (!w || !(w->focusPolicy() & Qt::TabFocus))
            continue;
        if (previous)
            QWidget::setTabOrder(previous, w);
        previous = w;
    }

    // Gives the stored permissions and the buttons the same starting values. Salva and Annulla
    // have no permission of their own: they follow the state alone.
    setNuovoEnabled(true);
    setModificaEnabled(true);
    setEliminaEnabled(true);
    setDuplicaEnabled(true);
    setTastiScorrimentoEnabled(true);
    setConsultazioneEnabled(true);
    applySize();
}

// The engines are members and go after this body has run. Cutting the active one off here keeps a
// signal sent while it goes from reaching a bar already half gone.
Rekalon8_ML::~Rekalon8_ML() {
    if (m_attiva)
        disconnect(m_attiva.get(), nullptr, this, nullptr);
}

// Sets a fixed size for the present resolution and style. The box is sized first, since its width
// is part of the toolbar's size hint read below. At 96 dpi the box gets 2640 * 96 / 1440 - 8 = 168
// pixels.
void Rekalon8_ML::applySize() {
    const int dpi = logicalDpiX() > 0 ? logicalDpiX() : 96;
    m_txtNumRec->setFixedWidth(twipsToPixels(kBoxWidthTwips, dpi) - 8);
    // The whole toolbar must show: never narrower than its buttons need.
    const int w = std::max(twipsToPixels(kWidthTwips, dpi), m_toolbar->sizeHint().width());
    const int h = std::max(twipsToPixels(kHeightTwips, dpi), m_toolbar->sizeHint().height());
    setFixedSize(w, h);
}

void Rekalon8_ML::changeEvent(QEvent *ev) {
    // Both change the size the buttons need, and a fixed size does not adapt by itself.
    if (ev->type() == QEvent::StyleChange || ev->type() == QEvent::FontChange)
        applySize();
    QWidget::changeEvent(ev);
}

// Serves the toolbar buttons and the record box. A tool button answers to Space but not to Enter,
// so Enter is turned into a click here. The selection of the box's text waits for the next turn of
// the event loop, because the mouse press that brings the focus places the cursor after FocusIn
// and would undo it.
bool Rekalon8_ML::eventFilter(QObject *obj, QEvent *ev) {
    if (ev->type() == QEvent::KeyPress) {
        auto *k = static_cast<QKeyEvent *>(ev);
        auto *b = qobject_cast<QToolButton *>(obj);
        // The Enter of the numeric keypad carries KeypadModifier, which is masked out so that it
        // counts as a plain key; with Ctrl, Shift or Alt the key passes through.
        if (b && (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) &&
            (k->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
            if (b->isEnabled())
                b->click();
            // Swallowed even when the button is off, so that the key does not travel on to the
            // window and press something else there.
            return true;
        }
    }
    // Getting the focus selects the whole text, so typing replaces it.
    if (obj == m_txtNumRec && ev->type() == QEvent::FocusIn)
        QTimer::singleShot(0, m_txtNumRec, [box = QPointer<QLineEdit>(m_txtNumRec)] {
            if (box && !box->text().isEmpty())
                box->selectAll();
        });
    return QWidget::eventFilter(obj, ev);
}

void Rekalon8_ML::errorReport(const QString &location, const QString &description) {
    dialogs::MsgBox(location + description, dialogs::Critical, LeggiStringaLingua(QStringLiteral("AG03")));
}

// ---- permissions and switches ----

void Rekalon8_ML::setNuovoEnabled(bool v) {
    // Each switch is stored for later refreshes and shown on the button at once. The stored value
    // is what counts in the end: AggiornaStatoPulsanti combines it with the state and may turn the
    // button off again.
    m_permessi.nuovo = v;
    button(Pulsante::Nuovo)->setEnabled(v);
}

void Rekalon8_ML::setModificaEnabled(bool v) {
    m_permessi.modifica = v;
    button(Pulsante::Modifica)->setEnabled(v);
}

void Rekalon8_ML::setEliminaEnabled(bool v) {
    m_permessi.elimina = v;
    button(Pulsante::Elimina)->setEnabled(v);
}

void Rekalon8_ML::setDuplicaEnabled(bool v) {
    m_permessi.duplica = v;
    button(Pulsante::Duplica)->setEnabled(v);
}

void Rekalon8_ML::setTastiScorrimentoEnabled(bool v) {
    m_permessi.tastiScorrimento = v;
    for (Pulsante p : {Pulsante::Primo, Pulsante::Precedente, Pulsante::Successivo, Pulsante::Ultimo})
        button(p)->setEnabled(v);
    // Without the scroll keys a record number cannot be typed either, as that would be a move too.
    m_txtNumRec->setReadOnly(!v);
}

// Also overwrites the permissions for Modifica, Elimina and Duplica, in both directions: passing
// true turns on again one that was switched off before. A host that wants them to differ must set
// them after this call. Nuovo keeps its own value.
void Rekalon8_ML::setConsultazioneEnabled(bool v) {
    m_permessi.consultazione = v;
    setModificaEnabled(v);
    setEliminaEnabled(v);
    setDuplicaEnabled(v);
    button(Pulsante::Stampa)->setEnabled(v);
    // The scroll permission itself is only read, so the moves return as they were when
    // consultation is allowed again.
    const bool scroll = v && m_permessi.tastiScorrimento;
    for (Pulsante p : {Pulsante::Primo, Pulsante::Precedente, Pulsante::Successivo, Pulsante::Ultimo})
        button(p)->setEnabled(scroll);
    m_txtNumRec->setReadOnly(!scroll);
}

// Stored for the sources opened later and passed to the active one now; a source that is open but
// not active keeps the value it has. The two switches below work the same way.
void Rekalon8_ML::setMessaggioConfermaNuovoDisabilitato(bool v) {
    m_msgNuovo = v;
    if (m_attiva)
        m_attiva->MessaggioConfermaNuovoDisabilitato = v;
}

void Rekalon8_ML::setMessaggioConfermaClonaDisabilitato(bool v) {
    m_msgClona = v;
    if (m_attiva)
        m_attiva->MessaggioConfermaClonaDisabilitato = v;
}

void Rekalon8_ML::setMessaggioConfermaEliminaDisabilitato(bool v) {
    m_msgElimina = v;
    if (m_attiva)
        m_attiva->MessaggioConfermaEliminaDisabilitato = v;
}

void Rekalon8_ML::setInitCharTag(const QString &marker) {
    m_initCharTag = marker;
    if (m_attiva)
        m_attiva->setInitCharTag(marker);
}

void Rekalon8_ML::setTipoDatabase(int v) {
    m_tipoDatabase = v;
    if (m_attiva)
        m_attiva->TipoDatabase = v;
}

// The engine's state, corrected by the list when the bar follows one. An edit or an empty engine
// is reported as it is; otherwise the place of the record in the list decides, since the list may
// hold fewer rows than the engine or sort them differently. In a list of 3 rows, row 0 is
// PrimoRecord, row 1 Intermedio and row 2 UltimoRecord.
int Rekalon8_ML::State() const {
    if (!m_attiva)
        return 0;
    const int s = m_attiva->State();
    if (!segueLista() || s == Inserimento || s == Modifica || s == NessunRecord)
        return s;
    const int n = m_lista.righe(false);
    if (n == 0)
        return NessunRecord;
    // A negative count is one not available. Then, as when the list's current row is not the
    // engine's record, the list has nothing to say and the engine's own state stands.
    const int r = n > 0 ? rigaMostrata() : -1;
    if (r < 0)
        return s;
    if (n == 1)
        return UnicoRecord;
    return r == 0 ? PrimoRecord : (r == n - 1 ? UltimoRecord : Intermedio);
}

// ---- the list on show ----

void Rekalon8_ML::seguiLista(ListaMostrata lista) {
    // Stored before the loop, because installaRigaScomparsa looks at m_lista to see whether the
    // list can be read again.
    m_lista = std::move(lista);
    for (const Source &s : std::as_const(m_fonti))
        installaRigaScomparsa(s.engine.get());
    if (m_attiva)
        installaRigaScomparsa(m_attiva.get());
}

// Lets the engine report a record that has vanished from the database. It needs a list that can be
// read again; without one the engine keeps its own way of dealing with it.
void Rekalon8_ML::installaRigaScomparsa(clsADONavigator *e) {
    if (!e || !m_lista.rileggi)
        return;
    // The engine pointer is only compared and not followed, so the handler neither keeps the
    // engine alive nor depends on it. A report from a source that is no longer active is dropped,
    // as the list shows the active one.
    e->setRowGoneHandler([this, e](const QVariant &chiave) {
        if (m_attiva.get() == e)
            rigaScomparsa(chiave);
    });
}

void Rekalon8_ML::rigaScomparsa(const QVariant &chiave) {
    if (!segueLista() || !m_lista.rileggi)
        return;
    // Its neighbour before it, as a delete leaves it, or the first row.
    const int r = m_lista.rigaDi(chiave);
    // Only noted here: ListaCambiata takes it up once the list has been read again. With the
    // vanished record on row 4 it is 3, on row 0 it stays 0. When the list no longer knows the
    // key, its current row is used instead.
    m_rigaDopoScomparsa = std::max(0, (r >= 0 ? r : m_lista.corrente()) - 1);
    m_lista.rileggi();
    AggiornaStatoPulsanti();
}

// The list's current row, but only if it holds the record the engine is on; otherwise -1. Callers
// take a result of 0 or more as proof that list and engine agree. The keys are compared as text,
// so a number and its string form count as equal.
int Rekalon8_ML::rigaMostrata() const {
    const int r = m_lista.corrente();
    const QVariant k = m_attiva ? m_attiva->currentKey() : QVariant();
    if (r < 0 || !k.isValid())
        return -1;
    const QVariant shown = m_lista.chiave(r);
    return shown.isValid() && shown.toString() == k.toString() ? r : -1;
}

// Makes a row of the list current and brings the engine to its record. False means that the record
// is not the one shown: no engine, no rows, a row without a key, or a record that is gone. With
// diga false a deleted record is passed over without a message, and with rileggiRecord the engine
// reads the record even if it is already on it.
bool Rekalon8_ML::vaiARiga(int riga, bool diga, bool rileggiRecord) {
    auto e = m_attiva;
    const int n = m_lista.righe(false);
    if (!e || n <= 0)
        return false;
    // Rows past either end become the nearest one: with 10 rows, -1 goes to row 0 and 10 to row 9.
    // The callers rely on it when they step past the first or last row.
    riga = std::clamp(riga, 0, n - 1);
    const QVariant k = m_lista.chiave(riga);
    if (!k.isValid())
        return false;
    {
        // While this is set, RigaScelta and seguiRecordMostrato return at once. Without it the
        // list's own notice of the new row would start a second move from inside this one.
        QScopedValueRollback<bool> muove(m_muoveLista, true);
        m_lista.rendiCorrente(riga);
    }
    // The engine is already there, so nothing is read again, unless the caller asked for it.
    if (!rileggiRecord && e->State() != NessunRecord && e->currentKey().toString() == k.toString())
        return true;
    if (e->MoveToKey(k, false))
        return true;
    // A row the bar's keys do not hold: deleted by another computer since
    // the list was read (said, and the list read again), or added since the
    // keys were read. Never the bar's own "no record has the key".
    if (e->keyGone(k)) {
        if (diga)
            dialogs::FailureBox(QStringLiteral("TS04"), &LeggiStringaLingua);
        if (m_lista.rileggi) {
            // Has to be set before rileggi, which may lead straight to ListaCambiata, where the
            // value is used up.
            m_rigaDopoScomparsa = std::max(0, riga - 1);
            m_lista.rileggi();
        }
        return false;
    }
    // The record exists but the engine's keys do not have it: they are marked as out of date and
    // the move is tried once more. The result of this second try is final.
    e->keysMayBeStale();
    return e->MoveToKey(k, false);
}

// True when the list says it was read only in part, or once the active engine has met damage. The
// second reason is remembered in m_chiaviDanneggiate, and nothing here clears it when the active
// source changes.
bool Rekalon8_ML::lettaInParte() {
    // A damaged database may also read short with no failure: once a
    // source met it, the bar's sources read again stay suspect.
    if (m_attiva && m_attiva->keysMetDamage())
        m_chiaviDanneggiate = true;
    return (m_lista.lettaInParte && m_lista.lettaInParte()) || m_chiaviDanneggiate;
}

void Rekalon8_ML::dettaLetturaInParte() {
    if (lettaInParte())
        dialogs::MsgBox(LeggiStringaLingua(QStringLiteral("AG46")), dialogs::Exclamation,
                        LeggiStringaLingua(QStringLiteral("AG02")));
}

// The opposite direction to vaiARiga: the engine's record leads and the list's current row
// follows. It is called before each redraw and when a choice in the list is refused.
void Rekalon8_ML::seguiRecordMostrato() {
    auto e = m_attiva;
    if (!e || !segueLista() || m_muoveLista)
        return;
    const QVariant k = e->State() == NessunRecord ? QVariant() : e->currentKey();
    const int c = m_lista.corrente();
    // The common case, settled without searching the list for the key.
    if (k.isValid() && c >= 0 && m_lista.chiave(c).toString() == k.toString())
        return;
    const int r = k.isValid() ? m_lista.rigaDi(k) : -1;
    // Also covers a list with no current row and a record it does not hold: both are -1.
    if (r == c)
        return;
    // A record the list does not show (one being typed, one not read yet)
    // leaves no row of the list current.
    QScopedValueRollback<bool> muove(m_muoveLista, true);
    m_lista.rendiCorrente(r);
}

// Tries again the sources whose reading failed, and refreshes the bar only if at least one of them
// could be opened.
void Rekalon8_ML::RileggiSeNonLetta() {
    bool riaperta = false;
    for (const Source &s : std::as_const(m_fonti))
        if (s.engine->LetturaMancata())
            riaperta = s.engine->RileggiSeMancata() || riaperta;
    if (!riaperta)
        return;
    if (segueLista())
        ListaCambiata();
    AggiornaStatoPulsanti();
}

// To be called when the rows of the list have changed. It finds the row for the engine's record,
// in this order: the record itself, the neighbour of one that vanished, the first row shown. The
// engine then goes there.
void Rekalon8_ML::ListaCambiata() {
    auto e = m_attiva;
    if (!e || !segueLista())
        return;
    // The engine has no records read and could not get them now, so there is nothing to match with
    // the list.
    if (e->LetturaMancata() && !e->RileggiSeMancata()) {
        AggiornaStatoPulsanti();
        return;
    }
    const int s = e->State();
    const int n = m_lista.righe(false);
    // With no count yet, or a record being typed, nothing moves. The return comes before the
    // neighbour row is used up, so it still waits for the next call.
    if (n < 0 || s == Inserimento || s == Modifica) {
        AggiornaStatoPulsanti();
        return;
    }
    // Read and cleared in one step, so that it serves a single reading of the list and a later one
    // does not jump to it.
    const int dopoScomparsa = std::exchange(m_rigaDopoScomparsa, -1);
    if (n == 0) {
        // The engine may still hold records the list leaves out; it is told that none is shown.
        e->NessunRecordMostrato();
        AggiornaStatoPulsanti();
        return;
    }
    const QVariant k = s == NessunRecord ? QVariant() : e->currentKey();
    int r = k.isValid() ? m_lista.rigaDi(k) : -1;
    if (r < 0 && dopoScomparsa >= 0)
        r = std::min(dopoScomparsa, n - 1);
    // A record the list holds on a row not shown (one just saved) stays.
    if (r < 0 && !(k.isValid() && m_lista.contiene && m_lista.contiene(k)))
        r = m_lista.primaMostrata();
    // Still negative when the list holds the record on a row not shown; then the engine stays
    // where it is. The move is silent, because the user did not ask for it.
    if (r >= 0)
        vaiARiga(r, false);
    AggiornaStatoPulsanti();
}

// Called when a row of the list is chosen. Rows made current by the bar itself are ignored through
// m_muoveLista.
void Rekalon8_ML::RigaScelta(int riga) {
    auto e = m_attiva;
    if (m_muoveLista || !e || !segueLista())
        return;
    const int s = e->State();
    // The record being typed stays the one shown: the list goes back to it.
    if (riga < 0 || s == Inserimento || s == Modifica) {
        seguiRecordMostrato();
        return;
    }
    vaiARiga(riga);
    AggiornaStatoPulsanti();
}

QString Rekalon8_ML::Condizione() const {
    return m_attiva ? m_attiva->mCondizione.sql : QString();
}

// Switches the whole bar without regard to state or permissions. It holds until the next
// AggiornaStatoPulsanti, which enables the toolbar again and sets the buttons one by one.
void Rekalon8_ML::setBarEnabled(bool abilitata) {
    for (QAction *a : m_toolbar->actions())
        a->setEnabled(abilitata);
    m_txtNumRec->setReadOnly(!abilitata);
    m_toolbar->setEnabled(abilitata);
    if (!abilitata)
        m_txtNumRec->clear();
}

// Passed on to the listed sources and also to the active one, which may not be listed:
// AddFonteDati makes an engine active before it is entered in m_fonti. The other hook setters do
// the same for that reason.
void Rekalon8_ML::setSaveHook(SaveHook hook) {
    m_saveHook = std::move(hook);
    for (const Source &s : std::as_const(m_fonti))
        s.engine->setSaveHook(m_saveHook);
    if (m_attiva)
        m_attiva->setSaveHook(m_saveHook);
}

void Rekalon8_ML::setDeleteHook(DeleteHook hook) {
    m_deleteHook = std::move(hook);
    for (const Source &s : std::as_const(m_fonti))
        s.engine->setDeleteHook(m_deleteHook);
    if (m_attiva)
        m_attiva->setDeleteHook(m_deleteHook);
}

// Belongs to one table, compared without regard to case. One table at a time: a second call
// replaces the stored name and functions, which AddFonteDati gives to a source opened later on
// that table.
void Rekalon8_ML::setRowWriter(const QString &table, RowWriter w, RowDeleter d) {
    m_rowWriterTable = table;
    m_rowWriter = std::move(w);
    m_rowDeleter = std::move(d);
    for (const Source &s : std::as_const(m_fonti))
        if (s.engine->PrimaryTableName().compare(table, Qt::CaseInsensitive) == 0) {
            s.engine->setRowWriter(m_rowWriter);
            s.engine->setRowDeleter(m_rowDeleter);
        }
}

void Rekalon8_ML::setNewKeyHook(NewKeyHook hook) {
    m_newKeyHook = std::move(hook);
    for (const Source &s : std::as_const(m_fonti))
        s.engine->setNewKeyHook(m_newKeyHook);
    if (m_attiva)
        m_attiva->setNewKeyHook(m_newKeyHook);
}

void Rekalon8_ML::setSaveWaitMs(int ms) {
    m_saveWaitMs = ms;
    for (const Source &s : std::as_const(m_fonti))
        s.engine->setSaveWaitMs(ms);
    if (m_attiva)
        m_attiva->setSaveWaitMs(ms);
}

void Rekalon8_ML::setSaveFailedHandler(std::function<void()> f) {
    m_saveFailed = std::move(f);
    for (const Source &s : std::as_const(m_fonti))
        s.engine->setSaveFailedHandler(m_saveFailed);
    if (m_attiva)
        m_attiva->setSaveFailedHandler(m_saveFailed);
}

// ---- data sources ----

void Rekalon8_ML::activate(const std::shared_ptr<clsADONavigator> &engine) {
    if (m_attiva == engine)
        return;
    // Only one source speaks to the host at a time, so the former one is cut off before the new
    // one is connected.
    if (m_attiva)
        disconnect(m_attiva.get(), nullptr, this, nullptr);
    m_attiva = engine;
    if (!engine)
        return;
    clsADONavigator *e = engine.get();
    connect(e, &clsADONavigator::OnCurrent, this, &Rekalon8_ML::OnCurrent);
    connect(e, &clsADONavigator::AfterCurrent, this, &Rekalon8_ML::AfterCurrent);
    connect(e, &clsADONavigator::AddnewEvent, this, &Rekalon8_ML::AddnewEvent);
    connect(e, &clsADONavigator::BeforeInsert, this, &Rekalon8_ML::BeforeInsert);
    connect(e, &clsADONavigator::AfterInsert, this, &Rekalon8_ML::AfterInsert);
    connect(e, &clsADONavigator::BeforeUpdate, this, &Rekalon8_ML::BeforeUpdate);
    connect(e, &clsADONavigator::AfterUpdate, this, &Rekalon8_ML::AfterUpdate);
    connect(e, &clsADONavigator::DeleteEvent, this, &Rekalon8_ML::DeleteEvent);
    connect(e, &clsADONavigator::BeforeDelConfirm, this, &Rekalon8_ML::BeforeDelConfirm);
    connect(e, &clsADONavigator::AfterDelConfirm, this, &Rekalon8_ML::AfterDelConfirm);
    connect(e, &clsADONavigator::AfterDelete, this, &Rekalon8_ML::AfterDelete);
    connect(e, &clsADONavigator::ValidateBeforeSave, this, &Rekalon8_ML::ValidateBeforeSave);
    connect(e, &clsADONavigator::CloneEvent, this, &Rekalon8_ML::Clone);
    connect(e, &clsADONavigator::AfterAnnulla, this, &Rekalon8_ML::AfterAnnulla);
}

// Names are stored in lower case, so the search ignores case; an unknown name gives null.
std::shared_ptr<clsADONavigator> Rekalon8_ML::fonte(const QString &key) const {
    auto it = m_fonti.constFind(key.toLower());
    return it == m_fonti.constEnd() ? nullptr : it->engine;
}

// Opens a source and makes it active. Hooks, switches and handlers are set before Init_Class, so
// that they already hold for what happens during the opening. The result is that of Init_Class.
bool Rekalon8_ML::AddFonteDati(db::Connection &theConnection, const QString &tableName, QWidget *container,
                               const QString &orderField, const QStringList &arrayOfLink,
                               const QString &secondaParteDelNomeControllo, const QString &initCharOfTag,
                               const Filter &condizione) {
    auto engine = std::make_shared<clsADONavigator>();
    engine->MessaggioConfermaNuovoDisabilitato = m_msgNuovo;
    engine->MessaggioConfermaClonaDisabilitato = m_msgClona;
    engine->MessaggioConfermaEliminaDisabilitato = m_msgElimina;
    engine->setSaveHook(m_saveHook);
    engine->setNewKeyHook(m_newKeyHook);
    engine->setDeleteHook(m_deleteHook);
    if (!m_rowWriterTable.isEmpty() && tableName.compare(m_rowWriterTable, Qt::CaseInsensitive) == 0) {
        engine->setRowWriter(m_rowWriter);
        engine->setRowDeleter(m_rowDeleter);
    }
    engine->setSaveWaitMs(m_saveWaitMs);
    engine->setSaveFailedHandler(m_saveFailed);
    // A weak pointer, because the engine holds this connection itself: a shared one would keep it
    // alive for good. mostraPosizione ignores an engine that is gone.
    connect(engine.get(), &clsADONavigator::PositionRead, this,
            [this, w = std::weak_ptr<clsADONavigator>(engine)] { mostraPosizione(w.lock()); });
    // Active before it opens, so the events of its opening reach the host.
    activate(engine);
    const bool ok = engine->Init_Class(theConnection, tableName, container, orderField, arrayOfLink,
                                       initCharOfTag, condizione);
    // Container name and suffix together form the key, so one container can have several sources
    // as long as their suffixes differ. This whole string is the name the other methods expect.
    const QString key = (container ? container->objectName() : QString()) + secondaParteDelNomeControllo;
    if (m_fonti.contains(key.toLower())) {
        errorReport(QStringLiteral("Rekalon_AddFonteDati "),
                    QStringLiteral("457 the key %1 is already in use").arg(key));
        return ok;
    }
    m_fonti.insert(key.toLower(), Source{key, engine});
    installaRigaScomparsa(engine.get());
    if (engine->keysMetDamage())
        m_chiaviDanneggiate = true;
    // Opened on its last row: the list's current row is the record shown.
    if (ok && segueLista())
        ListaCambiata();
    return ok;
}

void Rekalon8_ML::SetFonteDatiAttiva(const QString &containerName) {
    // A name that is not known leaves the active source as it was.
    if (auto e = fonte(containerName))
        activate(e);
    m_contenitoreName = containerName;
    AggiornaStatoPulsanti();
}

// Closes a source. False means it stays open, because the user cancelled or the save failed; a
// name not known is reported and returns true, as there is nothing left to close.
bool Rekalon8_ML::RemoveFonteDati(const QString &containerName) {
    auto e = fonte(containerName);
    if (!e) {
        errorReport(QStringLiteral("Rekalon_RemoveFonteDati "),
                    QStringLiteral("5 no data source %1").arg(containerName));
        return true;
    }
    // Made active first, so that the host hears the events of a save made while closing.
    activate(e);
    const int st = e->State();
    if (st == Inserimento || st == Modifica) {
        const int answer = dialogs::MsgBox(LeggiStringaLingua(QStringLiteral("AG06")),
                                           dialogs::YesNoCancel | dialogs::Question, containerName);
        if (answer == dialogs::Cancel)
            return false;
        // A source goes only once its record is safe.
        if (answer == dialogs::Yes && !e->Update())
            return false;
    }
    // Reached with no edit open, after a successful save, or after the answer No, in which case
    // the typed changes are not saved.
    e->Unload();
    // The local pointer still holds the engine, so it lives until the end of this method even
    // after it is taken out of both places.
    if (m_attiva == e)
        activate(nullptr);
    m_fonti.remove(containerName.toLower());
    return true;
}

// ---- commands ----

void Rekalon8_ML::Addnew() {
    auto e = m_attiva;
    if (!e || e->State() == Inserimento || e->State() == Modifica)
        return;
    bool cancel = false;
    emit BeforeInsert(&cancel);
    if (cancel)
        return;
    e->Addnew();
    AggiornaStatoPulsanti();
}

namespace {
// The host's checks, then the save: the checks' reads and the write share
// the one bound, whichever way the save was asked for. False when a check
// cancelled it.
bool saveWithinBound(clsADONavigator &e, int waitMs, const std::function<void(bool *)> &validate) {
    // Lives until the function returns, so it covers the checks and Update alike. An engine
    // without a connection goes without a bound.
    std::optional<db::WaitDeadlineScope> limite;
    if (db::Connection *c = e.Connection())
        limite.emplace(*c, waitMs);
    bool cancel = false;
    validate(&cancel);
    if (cancel)
        return false;
    e.Update();
    // Says only that the save was tried. Whether it succeeded shows in the engine's state, which
    // the callers read when they redraw the bar.
    return true;
}
} // namespace

// Saves the record being typed, and does nothing when there is none. A check that cancels leaves
// bar and edit as they are.
void Rekalon8_ML::Update() {
    auto e = m_attiva;
    if (!e || (e->State() != Inserimento && e->State() != Modifica))
        return;
    if (!saveWithinBound(*e, m_saveWaitMs, [this](bool *cancel) { emit ValidateBeforeSave(cancel); }))
        return;
    AggiornaStatoPulsanti();
}

void Rekalon8_ML::Edit() {
    auto e = m_attiva;
    // The bar's own State is asked as well, because the list can be empty while the engine still
    // stands on a record; that record is not shown and must not be edited. Delete tests the same.
    if (!e || State() == NessunRecord || e->State() == Inserimento || e->State() == Modifica)
        return;
    e->Edit();
    AggiornaStatoPulsanti();
}

void Rekalon8_ML::Delete() {
    auto e = m_attiva;
    if (!e || State() == NessunRecord || e->State() == Inserimento || e->State() == Modifica)
        return;
    e->Delete();
    AggiornaStatoPulsanti();
}

void Rekalon8_ML::Annulla() {
    auto e = m_attiva;
    if (!e || (e->State() != Inserimento && e->State() != Modifica))
        return;
    e->Annulla();
    AggiornaStatoPulsanti();
}

// A record that the list does not show, or any key during an edit, goes to the engine directly.
void Rekalon8_ML::MoveTo(const QString &primaryKey) {
    if (auto e = m_attiva) {
        // A row the list shows goes as a click on it would: one deleted
        // meanwhile leaves the list too.
        const int r = segueLista() && e->State() != Inserimento && e->State() != Modifica
                          ? m_lista.rigaDi(primaryKey)
                          : -1;
        if (r >= 0) {
            // The record is read again, as a move to a key always did.
            vaiARiga(r, true, true);
            AggiornaStatoPulsanti();
            return;
        }
        e->MoveTo(primaryKey);
        AggiornaStatoPulsanti();
    }
}

// The condition must be in the engine before AggiornaTheData reads with it, and the list is
// matched only after that reading.
void Rekalon8_ML::ImpostaCondizione(const Filter &condizione) {
    if (auto e = m_attiva) {
        e->mCondizione = condizione;
        e->AggiornaTheData();
        // Read again on its last row: the record shown stays the list's.
        if (segueLista())
            ListaCambiata();
        AggiornaStatoPulsanti();
    }
}

// One handler for all buttons. The moves are tested twice: first for a bar that follows a list,
// where a move is a step to another row, then for the engine alone. During an edit the first group
// is skipped, so the move goes to the engine. After the command the bar is redrawn; a command
// cancelled by the host, and a print, leave without that.
void Rekalon8_ML::ToolbarMoveRecord_ButtonClick(QAction *action) {
    auto e = m_attiva; // kept alive while a handler may remove it
    if (!e || !action)
        return;
    const QString key = action->objectName();
    bool cancel = false;
    const bool lista = segueLista() && e->State() != Inserimento && e->State() != Modifica;
    const int riga = lista ? rigaMostrata() : -1;
    if (lista && key == chiavePulsante(Pulsante::Primo)) {
        vaiARiga(0);
    } else if (lista && key == chiavePulsante(Pulsante::Precedente)) {
        // With no matching row the move starts from the first row shown. From row 0 the step gives
        // -1, which vaiARiga turns back into 0.
        vaiARiga(riga < 0 ? m_lista.primaMostrata() : riga - 1);
    } else if (lista && key == chiavePulsante(Pulsante::Successivo)) {
        // Counted before the move, which may read the list again and change the number. On row 49
        // of 50 the step to 50 ends on 49 and counts as done, so the second test is needed to
        // notice that the end was passed. The message itself appears only if the list was read in
        // part.
        const int n = m_lista.righe(false);
        // Past the last row read of a list read only in part: said.
        if (!vaiARiga(riga < 0 ? m_lista.primaMostrata() : riga + 1) || (riga >= 0 && riga + 1 >= n))
            dettaLetturaInParte();
    } else if (lista && key == chiavePulsante(Pulsante::Ultimo)) {
        // The last row read is not the last record when the rest could
        // not be read.
        vaiARiga(m_lista.righe(true) - 1);
        dettaLetturaInParte();
    } else if (key == chiavePulsante(Pulsante::Primo)) {
        e->MoveFirst();
    } else if (key == chiavePulsante(Pulsante::Precedente)) {
        e->MovePrevious();
    } else if (key == chiavePulsante(Pulsante::Successivo)) {
        e->MoveNext();
    } else if (key == chiavePulsante(Pulsante::Ultimo)) {
        e->MoveLast();
    } else if (key == chiavePulsante(Pulsante::Nuovo)) {
        emit BeforeInsert(&cancel);
        if (cancel)
            return;
        e->Addnew();
    } else if (key == chiavePulsante(Pulsante::Modifica)) {
        e->Edit();
    } else if (key == chiavePulsante(Pulsante::Salva)) {
        if (!saveWithinBound(*e, m_saveWaitMs, [this](bool *c) { emit ValidateBeforeSave(c); }))
            return;
    } else if (key == chiavePulsante(Pulsante::Elimina)) {
        e->Delete();
    } else if (key == chiavePulsante(Pulsante::Annulla)) {
        e->Annulla();
    } else if (key == chiavePulsante(Pulsante::Duplica)) {
        emit BeforeInsert(&cancel);
        if (cancel)
            return;
        e->Clone();
    } else if (key == chiavePulsante(Pulsante::Stampa)) {
        // Here cancel means that the host has dealt with the print, or does not want it. No record
        // changes, so buttons and focus stay as they are.
        emit ClickPrint(&cancel);
        if (!cancel)
            e->PrintForm();
        return;
    } else {
        return;
    }
    AggiornaStatoPulsanti();
    // After a move the focus is left where it is; after the other commands it may need a new
    // place.
    const bool comandoDelRecord =
        key != chiavePulsante(Pulsante::Primo) && key != chiavePulsante(Pulsante::Precedente) &&
        key != chiavePulsante(Pulsante::Successivo) && key != chiavePulsante(Pulsante::Ultimo);
    if (comandoDelRecord)
        fuocoDopoComando();
}

namespace {
// A field the user can type in.
bool scrive(const QWidget *w) {
    const auto *l = qobject_cast<const QLineEdit *>(w);
    const auto *t = qobject_cast<const QAbstractScrollArea *>(w);
    return (l && !l->isReadOnly()) || qobject_cast<const QComboBox *>(w) ||
           (t && !t->property("readOnly").toBool() && t->inherits("QPlainTextEdit"));
}
} // namespace

// Finds the focus a useful place after a command. It first decides whether the present one may
// stay, then tries the fields of the container during an edit, and ends at the record box.
void Rekalon8_ML::fuocoDopoComando() {
    // A command pressed by mouse leaves the focus alone, and so does one
    // whose handler has put it somewhere (a refused field, the first field
    // of a new record). Otherwise Qt passed it from a button now off to the
    // next one: a delete after Salva.
    auto e = m_attiva;
    QWidget *contenitore = e ? e->ContenitoreCaselle() : nullptr;
    const int stato = e ? e->State() : 0;
    const bool inModifica = contenitore && (stato == Inserimento || stato == Modifica);
    QWidget *f = QApplication::focusWidget();
    // An edit begun by mouse may leave the focus on a box that only shows
    // (Qt moved it there from a list the edit hid): it goes on to typing.
    const bool suCasellaMuta = inModifica && f && contenitore->isAncestorOf(f) && !scrive(f) &&
                               (qobject_cast<QLineEdit *>(f) || qobject_cast<QAbstractScrollArea *>(f));
    // Left alone if it lies outside the toolbar, unless it is on a box that cannot be typed in. No
    // focus at all also goes on to the search.
    if (f && !m_toolbar->isAncestorOf(f) && !suCasellaMuta)
        return;
    if (inModifica) {
        // Editing: the first field that takes typing.
        for (QWidget *w = contenitore->nextInFocusChain(); w && w != contenitore; w = w->nextInFocusChain()) {
            // A widget with a focus proxy would hand the focus to another one, so it is skipped.
            if (!contenitore->isAncestorOf(w) || !w->isVisible() || !w->isEnabled() ||
                !(w->focusPolicy() & Qt::TabFocus) || w->focusProxy())
                continue;
            if (scrive(w)) {
                w->setFocus(Qt::OtherFocusReason);
                return;
            }
        }
    }
    // Browsing: the record box, which reads which record is shown.
    if (m_txtNumRec->isVisible() && m_txtNumRec->isEnabled())
        m_txtNumRec->setFocus(Qt::OtherFocusReason);
}

// ---- buttons and record box ----

QString Rekalon8_ML::testoPosizione() {
    if (!m_attiva)
        return {};
    if (const int r = segueLista() ? rigaMostrata() : -1; r >= 0)
        return QString::number(r + 1) + QLatin1Char(' ') + LeggiStringaLingua(QStringLiteral("AG30")) +
               QLatin1Char(' ') + QString::number(m_lista.righe(false)) +
               // A count not known whole (still counting, or not read) never reads as one.
               ((m_lista.contoIntero && !m_lista.contoIntero()) || lettaInParte() ? QStringLiteral("+")
                                                                                  : QString());
    return m_attiva->AbsolutePosition().toString() + QLatin1Char(' ') +
           LeggiStringaLingua(QStringLiteral("AG30")) + QLatin1Char(' ') + m_attiva->RecordCount().toString();
}

// Redraws the bar from the state, and so runs after each command. The order matters: list,
// buttons, separators, box, and last the case of a single row, which turns off moves that the loop
// over the buttons may just have turned on.
void Rekalon8_ML::AggiornaStatoPulsanti() {
    m_toolbar->setEnabled(true);
    auto e = m_attiva;
    // A list that could not be read leaves no record to move to, though
    // the database does not answer: the bar says so as the list does.
    if (!e || (e->ConnState() == 0 && !(segueLista() && State() == NessunRecord)))
        return;
    // Comes before the state is read, because State uses the list's row only when it matches the
    // engine's record.
    seguiRecordMostrato();
    const StatoPulsanti s = statoPulsanti(State(), m_permessi);
    if (!s.changed)
        return;
    // Result and m_buttons are both indexed by the value of Pulsante, so each entry meets its own
    // button.
    for (size_t p = 0; p < size_t(NumeroPulsanti); ++p)
        m_buttons[p]->setEnabled(s.enabled[p]);
    // The last row read of a list read only in part is no last record: the
    // clerk may ask for more, and is told the rest could not be read.
    if (s.box == TestoRecordBox::Posizione && m_permessi.tastiScorrimento && segueLista() && lettaInParte())
        for (Pulsante p : {Pulsante::Successivo, Pulsante::Ultimo})
            m_buttons[size_t(p)]->setEnabled(true);
    for (QAction *sep : std::as_const(m_separators))
        sep->setEnabled(s.separatoriEnabled);
    // Only a browsing state shows a position; the number may not be known yet, and then the box
    // stays empty until mostraPosizione fills it.
    switch (s.box) {
    case TestoRecordBox::Zero:
        m_txtNumRec->setText(QStringLiteral("0"));
        break;
    case TestoRecordBox::Vuoto:
        m_txtNumRec->clear();
        break;
    case TestoRecordBox::Posizione:
        if (e->positionKnown() || (segueLista() && rigaMostrata() >= 0)) {
            m_txtNumRec->setText(testoPosizione());
        } else {
            // A large table is counted in the background, or else once the
            // window has been drawn. A bar that follows a list waits for its
            // rows: the record shown is mostly among them, and then the
            // list's count is the bar's, with no count of the whole table.
            m_txtNumRec->clear();
            if (segueLista() || !e->readPositionLater())
                QTimer::singleShot(
                    0, this, [this, w = std::weak_ptr<clsADONavigator>(e)] { mostraPosizione(w.lock()); });
        }
        break;
    case TestoRecordBox::Invariato:
        break;
    }
    m_txtNumRec->setReadOnly(s.boxLocked);
    spegniMosseSuRigaUnica();
}

// The only row, once its count is known (the record box reads "1 di 1"): no
// move can go anywhere.
void Rekalon8_ML::spegniMosseSuRigaUnica() {
    auto e = m_attiva;
    const int stato = State();
    // A followed list of one row already gives UnicoRecord. This is for an engine that reports a
    // first or last record and learns only later that it is the only one. positionKnown is tested
    // before RecordCount, so an unfinished count is not asked for here.
    if (!e || (stato != PrimoRecord && stato != UltimoRecord) || !e->positionKnown() ||
        e->RecordCount().toInt() != 1)
        return;
    for (Pulsante p : {Pulsante::Primo, Pulsante::Precedente, Pulsante::Successivo, Pulsante::Ultimo})
        m_buttons[size_t(p)]->setEnabled(false);
}

// Fills the box once the position is there. By then the source may have been closed or replaced,
// or an edit begun, and in these cases the box must not be touched.
void Rekalon8_ML::mostraPosizione(const std::shared_ptr<clsADONavigator> &e) {
    if (!e || e != m_attiva || statoPulsanti(State(), m_permessi).box != TestoRecordBox::Posizione)
        return;
    if (segueLista() && rigaMostrata() >= 0) {
        m_txtNumRec->setText(testoPosizione());
        return;
    }
    // Moved while counting: the new position comes the same way.
    if (!e->positionKnown() && e->readPositionLater())
        return;
    m_txtNumRec->setText(testoPosizione());
    spegniMosseSuRigaUnica();
}

// Takes a typed record number, read by the rules of the default locale. Text that is no number,
// such as the "5 di 20" the box itself shows, brings a message and the position is written back.
void Rekalon8_ML::txtNumRec_Enter() {
    auto e = m_attiva;
    if (!e)
        return;
    bool ok = false;
    const double typed = QLocale().toDouble(m_txtNumRec->text().trimmed(), &ok);
    // The parser may also return infinity or NaN, which have no whole number to go to.
    if (ok && std::isfinite(typed)) {
        // Halves go to the even neighbour (the default rounding mode).
        const double n = std::nearbyint(std::clamp(typed, -2.0e9, 2.0e9));
        if (segueLista() && e->State() != Inserimento && e->State() != Modifica) {
            // Typing 3 goes to row 2. A number beyond the list ends on the last row, and the
            // message about a partial reading follows if it applies.
            if (!vaiARiga(int(n) - 1) || n > m_lista.righe(false))
                dettaLetturaInParte();
        } else
            e->Move(int(n));
        AggiornaStatoPulsanti();
        return;
    }
    dialogs::MsgBox(LeggiStringaLingua(QStringLiteral("AG07")), dialogs::Exclamation,
                    LeggiStringaLingua(QStringLiteral("AG02")));
    m_txtNumRec->setText(testoPosizione());
}

void Rekalon8_ML::CambiaLingua(const QString &percorsoFileLingua) {
    // Qualified, because the plain name would call this method again without end. The new language
    // must be loaded before the texts below are read.
    vlt::rekalon::CambiaLingua(percorsoFileLingua);
    button(Pulsante::Stampa)->setToolTip(LeggiStringaLingua(QStringLiteral("AG31")));
    button(Pulsante::Nuovo)->setToolTip(LeggiStringaLingua(QStringLiteral("AG32")));
    button(Pulsante::Modifica)->setToolTip(LeggiStringaLingua(QStringLiteral("AG33")));
    button(Pulsante::Elimina)->setToolTip(LeggiStringaLingua(QStringLiteral("AG34")));
    button(Pulsante::Salva)->setToolTip(LeggiStringaLingua(QStringLiteral("AG35")));
    button(Pulsante::Duplica)->setToolTip(LeggiStringaLingua(QStringLiteral("AG36")));
    button(Pulsante::Primo)->setToolTip(LeggiStringaLingua(QStringLiteral("AG37")));
    button(Pulsante::Precedente)->setToolTip(LeggiStringaLingua(QStringLiteral("AG38")));
    button(Pulsante::Successivo)->setToolTip(LeggiStringaLingua(QStringLiteral("AG39")));
    button(Pulsante::Ultimo)->setToolTip(LeggiStringaLingua(QStringLiteral("AG40")));
    button(Pulsante::Annulla)->setToolTip(LeggiStringaLingua(QStringLiteral("AG41")));
    // Runs after the tooltips are set, since the button texts are copied from them.
    for (QAction *a : m_buttons)
        a->setText(a->toolTip());
    // The box shows only a number; screen readers need to know what it is.
    m_txtNumRec->setAccessibleName(LeggiStringaLingua(QStringLiteral("AG45")));
}

// ---- lookup combos across windows ----

void Rekalon8_ML::ClearLoadedFormsSet() {
    m_loadedForms.clear();
}

// A second widget with the same name, compared without regard to case, is not added. The QPointer
// becomes null when the window is destroyed, and UpdateCombo then passes over it.
void Rekalon8_ML::AddInLoadedFormsSet(QWidget *frm) {
    if (!frm)
        return;
    for (const auto &m : std::as_const(m_loadedForms))
        if (m.first.compare(frm->objectName(), Qt::CaseInsensitive) == 0)
            return;
    m_loadedForms.append({frm->objectName(), QPointer<QWidget>(frm)});
}

void Rekalon8_ML::SincronizzaTabelleCombo(QComboBox *combo) {
    if (m_attiva)
        m_attiva->SincronizzaTabelleComboItem(combo);
}

// Refills one combo through the source that owns it; the row it showed stays
// selected when it is still there.
void Rekalon8_ML::refillCombo(QComboBox *combo, const QString &sourceKey) {
    // Key and text must be taken before clear, which loses both.
    const QVariant key = combo->currentIndex() >= 0 ? combo->currentData() : QVariant();
    const QString text = combo->currentText();
    {
        // Covers the clearing only: the host is not told of a combo that is empty for a moment.
        const QSignalBlocker block(combo);
        combo->clear();
    }
    // The source stays active after the refill, so callers that need the former one must note what
    // they want from it first.
    SetFonteDatiAttiva(sourceKey);
    auto e = m_attiva;
    if (!e || !e->FillCombo(combo) || text.isEmpty())
        return;
    // The key is tried first, as two rows may have the same text. The text serves when the combo
    // had no key or its key is gone, and must then match exactly.
    int idx = -1;
    if (key.isValid())
        for (int i = 0; i < combo->count() && idx < 0; ++i)
            if (combo->itemData(i) == key)
                idx = i;
    if (idx < 0)
        idx = combo->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (idx >= 0)
        combo->setCurrentIndex(idx);
}

void Rekalon8_ML::RefreshCombo(const QString &contenitore, QComboBox *cmb) {
    if (!cmb)
        return;
    const QStringList parts =
        clsADONavigator::bindingText(cmb->property("Tag").toString(), m_initCharTag).split(kTagSeparator);
    // A lookup binding has at least three parts; a combo with fewer has no list to fill.
    if (parts.size() < 3)
        return;
    refillCombo(cmb, contenitore);
}

// After a change in the active source's table, refills the combos in the registered windows whose
// lookup reads that table.
void Rekalon8_ML::UpdateCombo() {
    if (!m_attiva)
        return;
    // Taken before the loop, because refillCombo makes other sources active and the name would
    // change halfway.
    const QString table = m_attiva->PrimaryTableName();
    // A copy, so that a handler that adds or clears windows during a refill does not disturb the
    // loop.
    const auto members = m_loadedForms;
    for (const auto &m : members) {
        QWidget *w = m.second;
        if (!w)
            continue;
        // A frame gives only its direct children, leaving combos in containers nested inside it to
        // the registration of those containers.
        const bool frame = qobject_cast<QGroupBox *>(w) || w->property("Frame").toBool();
        const auto combos = w->findChildren<QComboBox *>(QString(), frame ? Qt::FindDirectChildrenOnly
                                                                          : Qt::FindChildrenRecursively);
        for (QComboBox *c : combos) {
            const QString tag = c->property("Tag").toString();
            if (tag.isEmpty())
                continue;
            const QStringList parts = clsADONavigator::bindingText(tag, m_initCharTag).split(kTagSeparator);
            // The second part of the binding is the table it reads; spaces around it and its case
            // do not matter.
            if (parts.size() >= 3 && parts.at(1).trimmed().compare(table, Qt::CaseInsensitive) == 0)
                refillCombo(c, w->objectName());
        }
    }
}

void setLookupFilter(QComboBox *combo, const Filter &condition) {
    if (!combo)
        return;
    // Condition and values travel with the combo as dynamic properties and belong together, so
    // both are replaced each time, even by empty ones.
    combo->setProperty("vltLookupFilter", condition.sql);
    combo->setProperty("vltLookupFilterValues", condition.params);
}

} // namespace vlt::rekalon
