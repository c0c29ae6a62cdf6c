#include "controls/type-ahead/Miravex8_ML.h"

#include "controls/type-ahead/MiravexLingua.h"
#include "controls/type-ahead/PrefixQuery.h"
#include "platform/db/Connection.h"
#include "platform/db/Recordset.h"
#include "platform/dialogs/Dialogs.h"
#include "platform/dialogs/FailureBox.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QFocusEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QScopedValueRollback>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace vlt::miravex {

namespace {
constexpr int kKeyRole = Qt::UserRole;

// The control is heard through its box, the text the user types into: the
// box alone takes the focus. The frame around it would otherwise claim the
// focus with it (Qt counts a proxy's focus as its own), and a screen reader
// heard a "filler" where the user types.
class FrameHeardThroughItsBox : public QAccessibleWidget {
public:
    explicit FrameHeardThroughItsBox(QWidget *w) : QAccessibleWidget(w, QAccessible::Client) {}
    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        s.focused = false;
        s.focusable = false;
        return s;
    }
};

QAccessibleInterface *heardThroughItsBox(const QString &className, QObject *o) {
    if (className == QLatin1String(Miravex8_ML::staticMetaObject.className()) && o && o->isWidgetType())
        return new FrameHeardThroughItsBox(static_cast<QWidget *>(o));
    return nullptr;
}
} // namespace

Miravex8_ML::Miravex8_ML(QWidget *parent) : QWidget(parent) {
    static const bool factory = [] {
        QAccessible::installFactory(heardThroughItsBox);
        return true;
    }();
    Q_UNUSED(factory)
    txtCasellaIns = new QLineEdit(this);
    txtCasellaIns->setObjectName(QStringLiteral("txtCasellaIns"));
    txtCasellaIns->setContextMenuPolicy(Qt::NoContextMenu); // no paste from the menu either
    txtCasellaIns->setAcceptDrops(false);
    txtTestoDigitato = new QLineEdit(this);
    txtTestoDigitato->setObjectName(QStringLiteral("txtTestoDigitato"));
    txtTestoDigitato->setFocusPolicy(Qt::NoFocus);
    txtTestoDigitato->hide();
    lstvElenco = new QTreeWidget(this);
    lstvElenco->setObjectName(QStringLiteral("lstvElenco"));
    lstvElenco->setRootIsDecorated(false);
    lstvElenco->setFocusPolicy(Qt::ClickFocus); // not a tab stop
    lstvElenco->setSelectionMode(QAbstractItemView::SingleSelection);
    lstvElenco->setAllColumnsShowFocus(true);
    lstvElenco->setFrameShape(QFrame::Box);
    QPalette pal = lstvElenco->palette();
    pal.setColor(QPalette::Base, m_listColour);
    lstvElenco->setPalette(pal);
    lstvElenco->hide();
    Timer1 = new QTimer(this);
    Timer1->setSingleShot(true);
    Timer1->setInterval(100);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(txtCasellaIns);
    setFocusProxy(txtCasellaIns);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);

    txtCasellaIns->installEventFilter(this);
    lstvElenco->installEventFilter(this);
    connect(Timer1, &QTimer::timeout, this, &Miravex8_ML::Timer1_Timer);
    connect(lstvElenco, &QTreeWidget::itemDoubleClicked, this, [this] {
        lstvElenco_Choose();
        m_lasciataConInvio = true;
        focusAfterControl();
    });
    paintBoxes(m_inactiveColour);
}

Miravex8_ML::~Miravex8_ML() {
    // The list may live in the host window while open.
    if (lstvElenco && lstvElenco->parent() != this)
        delete lstvElenco;
}

void Miravex8_ML::Init_class(const QString &fields, const QString &table, const QString &searchField,
                             int height) {
    m_fields = fields;
    m_table = table;
    m_searchField = searchField;
    if (height > 0 && height > txtCasellaIns->sizeHint().height())
        m_altezzaEstesa = height;
    m_mainColumn = 0;
    m_minLetters = 2;
    setOpen(false);
    lstvElenco->clear();
    m_initText.clear();
    m_initialised = true;
}

void Miravex8_ML::CambiaLingua(const QString &percorsoFileLingua) {
    miravex::CambiaLingua(percorsoFileLingua);
}

void Miravex8_ML::setCasellaInattivaBackColor(const QColor &c) {
    m_inactiveColour = c;
    paintBoxes(c);
}

void Miravex8_ML::paintBoxes(const QColor &c) {
    for (QLineEdit *e : {txtCasellaIns, txtTestoDigitato}) {
        QPalette pal = e->palette();
        pal.setColor(QPalette::Base, c);
        e->setPalette(pal);
    }
}

void Miravex8_ML::InsertInTextbox(const QString &value) {
    m_chiestoPer.clear();
    txtCasellaIns->setText(value);
    txtTestoDigitato->setText(value);
    txtCasellaIns->setCursorPosition(int(value.size()));
}

QString Miravex8_ML::GetText() const {
    return txtCasellaIns->text();
}

bool Miravex8_ML::ElencoAperto() const {
    return m_open;
}

bool Miravex8_ML::ours(QWidget *w) const {
    return w && (w == this || w == txtCasellaIns || w == txtTestoDigitato || w == lstvElenco ||
                 lstvElenco->isAncestorOf(w));
}

void Miravex8_ML::errorBox(const QString &where, int number, const QString &description) {
    const QString report =
        where + QStringLiteral("\nErr = ") + QString::number(number) + QStringLiteral("  ") + description;
    dialogs::FailureBox(dialogs::Failure::Routine, LeggiStringaLingua(QStringLiteral("AG44")),
                        &LeggiStringaLingua, report);
}

// The drop-down is a child of the host window while open, so it lies over
// the widgets below the box instead of being clipped by the host's layout.
void Miravex8_ML::setOpen(bool open) {
    m_open = open;
    if (!open) {
        lstvElenco->hide();
        annunciaSuggerimenti();
        return;
    }
    placeList();
    // The list is heard as the box's suggestions, not as a nameless table.
    const QString parola = LeggiStringaLingua(QStringLiteral("KC01"));
    lstvElenco->setAccessibleName(
        accessibleName().isEmpty() ? parola : accessibleName() + QStringLiteral(" - ") + parola);
    lstvElenco->show();
    lstvElenco->raise();
}

// The list drops down under the box while the focus stays in it: a screen
// reader hears nothing of it unless the box's description tells it, and is
// told each time the description changes.
void Miravex8_ML::annunciaSuggerimenti() {
    const int righe = m_open ? lstvElenco->topLevelItemCount() : 0;
    QString testo;
    // Searched again as the focus comes into a box that holds a name: the
    // name held is no suggestion, only others are told.
    const bool soloIlTenuto =
        m_ricercaRipetuta && righe == 1 &&
        lstvElenco->topLevelItem(0)->text(0).compare(txtCasellaIns->text(), Qt::CaseInsensitive) == 0;
    if (righe > 0 && !soloIlTenuto) {
        testo = LeggiStringaLingua(righe == 1 ? QStringLiteral("KC06") : QStringLiteral("KC05"));
        testo.replace(QStringLiteral("[N]"), QString::number(righe));
        testo.replace(QStringLiteral("[T]"), lstvElenco->topLevelItem(0)->text(0));
    }
    if (txtCasellaIns->accessibleDescription() != testo)
        txtCasellaIns->setAccessibleDescription(testo);
}

void Miravex8_ML::placeList() {
    QWidget *host = window();
    if (host != this && lstvElenco->parentWidget() != host) {
        lstvElenco->setParent(host);
        lstvElenco->installEventFilter(this);
    }
    const int boxHeight = txtCasellaIns->height();
    const QPoint at = txtCasellaIns->mapTo(lstvElenco->parentWidget(), QPoint(0, boxHeight + 1));
    // The box's width follows the host's layout: the list takes it as it is now.
    const int normal = width();
    const int w = normal < m_listviewWidth ? 2 * normal : normal;
    lstvElenco->setGeometry(at.x(), at.y(), w, qMax(m_altezzaEstesa - boxHeight, 40));
}

void Miravex8_ML::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    txtTestoDigitato->setGeometry(txtCasellaIns->geometry());
    if (m_open)
        placeList();
}

// The search of one key: search text, query, list, no-match question.
void Miravex8_ML::RiempiListViewConIniziali(QLineEdit *typed, int &keyCode) {
    QString search;
    if (keyCode == 8 && !typed->text().isEmpty())
        search = typed->text().chopped(1);
    else if (txtCasellaIns->selectedText().size() == txtCasellaIns->text().size())
        search = keyCode == 8 ? QString() : QString(QChar(keyCode));
    else
        search = typed->text() + (keyCode == 8 ? QString() : QString(QChar(keyCode)));

    if (search.size() >= m_minLetters && !search.isEmpty()) {
        if (!m_connection) {
            dialogs::MsgBox(LeggiStringaLingua(QStringLiteral("FS04")),
                            dialogs::OKOnly | dialogs::Exclamation,
                            LeggiStringaLingua(QStringLiteral("FS05")));
            return;
        }
        QString error;
        int number = 0;
        bool lost = false;
        db::Recordset rs = RunPrefixQuery(*m_connection,
                                          BuildPrefixStatement(m_fields, m_table, m_searchField, search,
                                                               m_maxRows, m_condition, m_conditionValues),
                                          &error, &number, &lost);
        if (lost) {
            dialogs::MsgBox(LeggiStringaLingua(QStringLiteral("FS04")),
                            dialogs::OKOnly | dialogs::Exclamation,
                            LeggiStringaLingua(QStringLiteral("FS05")));
            return;
        }
        if (!rs.isOpen()) {
            errorBox(QStringLiteral("RiempiListViewConIniziali "), number, error);
            return;
        }
        setOpen(true);
        const bool trovati = RiempiListView(rs);
        if (!trovati && (m_ricercaRipetuta || search == m_chiestoPer)) {
            // Searched again on coming back to the box, or told already for
            // this text: it stays, unasked.
            setOpen(false);
            lstvElenco->clear();
        } else if (!trovati) {
            m_chiestoPer = search;
            setOpen(false);
            txtTestoDigitato->setGeometry(txtCasellaIns->geometry());
            txtTestoDigitato->raise();
            txtTestoDigitato->show();
            txtTestoDigitato->setText(search);
            const int answer =
                dialogs::MsgBox(LeggiStringaLingua(QStringLiteral("FS02")) + QLatin1Char('\n') +
                                    LeggiStringaLingua(QStringLiteral("FS03")),
                                dialogs::OKCancel | dialogs::Question | dialogs::DefaultButton2,
                                LeggiStringaLingua(QStringLiteral("FS02")));
            txtTestoDigitato->hide();
            if (answer == dialogs::OK) {
                txtCasellaIns->setText(txtTestoDigitato->text());
                lstvElenco->clear();
                Timer1->stop();
                m_chiave.clear();
                // The handler may have put the new element's name into the
                // box; the typed text must not overwrite it.
                askedForNew(txtCasellaIns->text());
                return;
            } else {
                search.chop(1);
                setOpen(true);
                // Told already: leaving with what is left asks no more.
                m_chiestoPer = search;
            }
        }
    }

    typed->setText(search);
    typed->setCursorPosition(int(search.size()));
    if (search.isEmpty()) {
        lstvElenco->clear();
    } else if (lstvElenco->topLevelItemCount() > 0 && lstvElenco->topLevelItem(0)
                                                              ->text(0)
                                                              .left(search.size())
                                                              .compare(search, Qt::CaseInsensitive) != 0) {
        lstvElenco->clear();
    }
    if (lstvElenco->topLevelItemCount() == 0)
        setOpen(false);
}

// Fills the list from the rows; false (list untouched) when there are none.
bool Miravex8_ML::RiempiListView(db::Recordset &rs) {
    if (rs.RecordCount() <= 0)
        return false;
    const int n = rs.fieldCount() - 1;
    if (n < 1) {
        errorBox(QStringLiteral("RiempiListView "), 0,
                 QStringLiteral("the field list needs a key and a text"));
        return true;
    }
    lstvElenco->clear();
    QStringList headers;
    for (int i = 1; i <= n; ++i)
        headers << rs.fieldName(i);
    lstvElenco->setColumnCount(n);
    lstvElenco->setHeaderLabels(headers);
    const int w = lstvElenco->width() / n;
    for (int i = 0; i < n; ++i)
        lstvElenco->setColumnWidth(i, i == n - 1 ? qMax(w - 20, 20) : w);
    QList<QTreeWidgetItem *> items;
    items.reserve(rs.RecordCount());
    for (rs.MoveFirst(); !rs.isEOF(); rs.MoveNext()) {
        auto *item = new QTreeWidgetItem;
        for (int j = 1; j <= n; ++j)
            item->setText(j - 1, rs.value(j).toString());
        item->setData(0, kKeyRole, rs.value(0).toString());
        items << item;
    }
    lstvElenco->addTopLevelItems(items);
    return true;
}

QString Miravex8_ML::chosenText(QTreeWidgetItem *item) const {
    if (m_mainColumn < 0)
        return txtCasellaIns->text();
    return item->text(m_mainColumn);
}

void Miravex8_ML::chooseRow(QTreeWidgetItem *item) {
    if (m_mainColumn >= 0)
        txtCasellaIns->setText(chosenText(item));
    txtTestoDigitato->setText(txtCasellaIns->text());
    m_chiave = item->data(0, kKeyRole).toString().trimmed();
    emit SelectedElement(m_chiave);
}

// The type-ahead step of a character typed in the box.
void Miravex8_ML::txtCasellaIns_KeyPress(int keyCode) {
    RiempiListViewConIniziali(txtTestoDigitato, keyCode);
    placeList();
    const int n = int(txtTestoDigitato->text().size());
    if (lstvElenco->topLevelItemCount() > 0 && n >= m_minLetters) {
        QTreeWidgetItem *first = lstvElenco->topLevelItem(0);
        txtCasellaIns->setText(first->text(0));
        txtCasellaIns->setSelection(n, int(txtCasellaIns->text().size()) - n);
        m_chiave = first->data(0, kKeyRole).toString().trimmed();
    } else {
        txtCasellaIns->setText(txtTestoDigitato->text());
        txtCasellaIns->setCursorPosition(n);
        m_chiave.clear();
        lstvElenco->clear();
    }
    annunciaSuggerimenti();
}

// Backspace over selected text removes the selection, as in any text box.
// What is left becomes the typed text and is not completed again; the list
// keeps the rows that begin with it, and nothing stays chosen.
void Miravex8_ML::removeSelection() {
    const int from = txtCasellaIns->selectionStart();
    QString rest = txtCasellaIns->text();
    rest.remove(from, int(txtCasellaIns->selectedText().size()));
    m_chiave.clear();
    for (int i = lstvElenco->topLevelItemCount() - 1; i >= 0; --i)
        if (rest.size() < qMax(m_minLetters, 1) ||
            !lstvElenco->topLevelItem(i)->text(0).startsWith(rest, Qt::CaseInsensitive))
            delete lstvElenco->takeTopLevelItem(i);
    if (lstvElenco->topLevelItemCount() == 0)
        setOpen(false);
    txtCasellaIns->setText(rest);
    txtTestoDigitato->setText(rest);
    txtCasellaIns->setCursorPosition(from);
    annunciaSuggerimenti();
}

void Miravex8_ML::txtCasellaIns_GotFocus() {
    Timer1->stop();
    paintBoxes(m_activeColour);
    lstvElenco->setEnabled(true);
    const QString text = txtCasellaIns->text();
    if (!text.isEmpty()) {
        // Search the box's text again: as if its last letter were typed anew.
        // Only the list is filled: coming back to a text that names nothing
        // asks nothing.
        const QScopedValueRollback<bool> ripetuta(m_ricercaRipetuta, true);
        const int last = text.back().unicode();
        txtCasellaIns_KeyPress(8);
        txtCasellaIns_KeyPress(last);
        // Moving through never changes the text: the start of a name stays
        // as it was, chosen by nobody, with the names it begins in the list.
        if (txtCasellaIns->text() != text) {
            if (txtCasellaIns->text().compare(text, Qt::CaseInsensitive) != 0)
                m_chiave.clear();
            txtCasellaIns->setText(text);
            txtTestoDigitato->setText(text);
            txtCasellaIns->end(false);
            annunciaSuggerimenti();
        }
    } else {
        InsertInTextbox(m_initText);
    }
}

bool Miravex8_ML::txtCasellaIns_Validate() {
    if (m_passaggioALista)
        return true;
    const QString text = txtCasellaIns->text();
    QTreeWidgetItem *found = nullptr;
    for (int i = 0; i < lstvElenco->topLevelItemCount() && !found; ++i) {
        QTreeWidgetItem *item = lstvElenco->topLevelItem(i);
        if (m_mainColumn == 0) {
            if (item->text(0).compare(text, Qt::CaseInsensitive) == 0)
                found = item;
        } else {
            for (int c = 1; c < lstvElenco->columnCount(); ++c)
                if (item->text(c).compare(text, Qt::CaseInsensitive) == 0) {
                    found = item;
                    break;
                }
        }
    }
    if (found) {
        lstvElenco->setCurrentItem(found);
        chooseRow(found);
        return true;
    }
    if (text == m_initText) {
        InsertInTextbox(QString());
        return true;
    }
    if (!text.isEmpty() && text == m_nuovoElemento)
        return true;
    if (text.isEmpty())
        return true;
    // Asked once for a text: leaving again with it, by Tab or Shift+Tab,
    // lets the user go, so that the box never holds him until he empties it.
    if (text == m_chiestoPer)
        return true;
    m_chiestoPer = text;
    const int answer = dialogs::MsgBox(LeggiStringaLingua(QStringLiteral("FS02")) + QLatin1Char('\n') +
                                           LeggiStringaLingua(QStringLiteral("FS03")),
                                       dialogs::OKCancel | dialogs::Question | dialogs::DefaultButton2,
                                       LeggiStringaLingua(QStringLiteral("FS02")));
    if (answer == dialogs::OK) {
        Timer1->stop();
        m_chiave.clear();
        askedForNew(text);
    }
    return false;
}

void Miravex8_ML::askedForNew(const QString &text) {
    emit NewElement(text);
    // A name the handler put there is the element it made: leaving the box
    // must not ask for it again.
    const QString now = txtCasellaIns->text();
    m_nuovoElemento = now != text ? now : QString();
}

void Miravex8_ML::txtCasellaIns_LostFocus() {
    paintBoxes(m_inactiveColour);
    Timer1->start();
    const QString text = txtCasellaIns->text();
    if (text.trimmed().isEmpty())
        emit DeselectElement();
    if (text.size() < m_minLetters) {
        m_chiave.clear();
        emit DeselectElement();
    }
}

void Miravex8_ML::lstvElenco_GotFocus() {
    Timer1->stop();
    if (lstvElenco->topLevelItemCount() == 0) {
        lstvElenco->setEnabled(false);
        return;
    }
    QTreeWidgetItem *first = lstvElenco->topLevelItem(0);
    lstvElenco->setCurrentItem(first);
    txtTestoDigitato->setText(first->text(0));
}

void Miravex8_ML::lstvElenco_LostFocus() {
    Timer1->start();
    m_passaggioALista = false;
}

void Miravex8_ML::lstvElenco_Choose() {
    QTreeWidgetItem *item = lstvElenco->currentItem();
    if (!item)
        return;
    chooseRow(item);
    setOpen(false);
    m_passaggioALista = false;
}

void Miravex8_ML::lstvElenco_KeyPress(int keyCode) {
    if (keyCode == 8 && txtCasellaIns->text().isEmpty())
        return;
    RiempiListViewConIniziali(txtCasellaIns, keyCode);
}

void Miravex8_ML::Timer1_Timer() {
    if (!m_chiave.isEmpty()) {
        txtTestoDigitato->setText(txtCasellaIns->text());
        emit SelectedElement(m_chiave);
    }
}

bool Miravex8_ML::PuoSpostareIlFuoco() const {
    QWidget *f = QApplication::focusWidget();
    return m_lasciataConInvio || !f || ours(f);
}

void Miravex8_ML::ExitFocus() {
    if (!ours(QApplication::focusWidget()))
        setOpen(false);
}

// Tab out of the control from the list: the host's next field after the box.
void Miravex8_ML::focusAfterControl() {
    QWidget *w = txtCasellaIns->nextInFocusChain();
    while (w && w != txtCasellaIns) {
        if (!ours(w) && (w->focusPolicy() & Qt::TabFocus) && w->isVisibleTo(window()) && w->isEnabled()) {
            w->setFocus(Qt::TabFocusReason);
            return;
        }
        w = w->nextInFocusChain();
    }
    txtCasellaIns->clearFocus();
}

namespace {
// The character a key event types, or 0 for keys that type nothing.
int typedCode(const QKeyEvent *key) {
    if (key->key() == Qt::Key_Backspace)
        return 8;
    const QString t = key->text();
    if (t.size() != 1 || !t.at(0).isPrint())
        return 0;
    return t.at(0).unicode();
}
} // namespace

bool Miravex8_ML::eventFilter(QObject *watched, QEvent *event) {
    if (watched == txtCasellaIns) {
        switch (event->type()) {
        case QEvent::KeyPress: {
            auto *key = static_cast<QKeyEvent *>(event);
            if (key->key() == Qt::Key_Down) {
                if (lstvElenco->topLevelItemCount() == 0 || !m_open) {
                    lstvElenco->setEnabled(false);
                    return true;
                }
                m_passaggioALista = true;
                lstvElenco->setFocus(Qt::OtherFocusReason);
                return true;
            }
            if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
                txtTestoDigitato->setText(txtCasellaIns->text());
                m_lasciataConInvio = true;
                focusAfterControl();
                return true;
            }
            if (key->matches(QKeySequence::Paste))
                return true;
            const int code = typedCode(key);
            if (code == 0)
                return false;
            if (code == 8 && txtCasellaIns->text().isEmpty())
                return false;
            if (code == 8 && txtCasellaIns->hasSelectedText()) {
                removeSelection();
                return true;
            }
            txtCasellaIns_KeyPress(code);
            return true;
        }
        case QEvent::FocusIn: {
            const auto reason = static_cast<QFocusEvent *>(event)->reason();
            if (m_refocusing || reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason) {
                m_refocusing = false;
                return false;
            }
            m_lasciataConInvio = false;
            txtCasellaIns_GotFocus();
            return false;
        }
        case QEvent::FocusOut: {
            const auto reason = static_cast<QFocusEvent *>(event)->reason();
            if (reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason || m_validating)
                return false;
            QWidget *next = QApplication::focusWidget();
            if (!m_passaggioALista && next != lstvElenco) {
                // The question of the validation is asked once the focus
                // has settled; a cancelled validation brings it back.
                m_validating = true;
                QTimer::singleShot(0, this, [this] {
                    const bool leave = txtCasellaIns_Validate();
                    m_validating = false;
                    if (!leave) {
                        m_refocusing = true;
                        txtCasellaIns->setFocus(Qt::OtherFocusReason);
                        txtCasellaIns->end(false);
                        return;
                    }
                    txtCasellaIns_LostFocus();
                    ExitFocus();
                });
                return false;
            }
            txtCasellaIns_LostFocus();
            return false;
        }
        default:
            return false;
        }
    }
    if (watched == lstvElenco) {
        switch (event->type()) {
        case QEvent::KeyPress: {
            auto *key = static_cast<QKeyEvent *>(event);
            if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
                lstvElenco_Choose();
                m_lasciataConInvio = true;
                focusAfterControl();
                return true;
            }
            const int code = typedCode(key);
            if (code == 0)
                return false;
            lstvElenco_KeyPress(code);
            return true;
        }
        case QEvent::FocusIn:
            if (static_cast<QFocusEvent *>(event)->reason() != Qt::ActiveWindowFocusReason)
                lstvElenco_GotFocus();
            return false;
        case QEvent::FocusOut:
            if (static_cast<QFocusEvent *>(event)->reason() == Qt::ActiveWindowFocusReason)
                return false;
            lstvElenco_LostFocus();
            ExitFocus();
            return false;
        default:
            return false;
        }
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace vlt::miravex
