/*
 * Searches contacts while the user types and hands the chosen one to the window that opened the
 * dialog. A text change, the search button and Enter in the box all lead to CercaCliente, which
 * queries, refills the list and makes its first row current. The select button, a double click and
 * Enter in the list all lead to cmdSeleziona_Click, which copies the row into a ContattoConsegnato
 * and passes it on with a mode worked out from the caller's text. Enter is caught by the event
 * filter, since no button reacts to it.
 */
#include "app/contacts/dialogs/frmCercaContatto.h"
#include "controls/list-view/WholeCellText.h"

#include "app/common/AspettoFinestre.h"
#include "app/common/ControlRoutines.h"
#include "core/contacts/RicercaContatti.h"
#include "core/shell/GeometriaFinestra.h"
#include "core/startup/ErrorReport.h"
#include "core/startup/RunState.h"
#include "core/text/Language.h"
#include "platform/db/Connection.h"
#include "platform/dialogs/Dialogs.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>

namespace {
// Columns of a result row after the name.
enum Colonna { Cliente, Indirizzo, Comune, Frazione, CAP, Provincia, Nazione, Email, Fax };
// A twip is 1/1440 inch, so this is 233 pixels at 96 dpi.
constexpr int kLarghezzaCliente = 3500; // twips
} // namespace

frmCercaContatto::frmCercaContatto(vlt::db::Connection &conn, ChiamanteContatto *chiamante, QWidget *parent)
    : QDialog(parent), m_conn(conn), m_chiamante(chiamante) {
    Frame1 = new QGroupBox(this);
    Label1 = new QLabel(Frame1);
    txtTestoDaCercare = new QLineEdit(Frame1);
    cmdCerca = new QPushButton(Frame1);
    Label1->setBuddy(txtTestoDaCercare); // heard by its caption, not by the frame's title
    lstvRisultati = new QTreeWidget(Frame1);
    lstvRisultati->setObjectName(QStringLiteral("lstvRisultati"));
    lstvRisultati->setRootIsDecorated(false);
    lstvRisultati->setUniformRowHeights(true);
    lstvRisultati->setAllColumnsShowFocus(true);
    lstvRisultati->setSelectionMode(QAbstractItemView::SingleSelection);
    lstvRisultati->header()->setSectionsClickable(true);
    lstvRisultati->setHeaderHidden(false);
    vlt::sorvane::showWholeTextOfCutCells(lstvRisultati);
    cmdSeleziona = new QPushButton(Frame1);
    cmdAnnulla = new QPushButton(Frame1);
    // No button answers Enter by itself.
    for (QPushButton *b : {cmdCerca, cmdSeleziona, cmdAnnulla}) {
        b->setAutoDefault(false);
        b->setDefault(false);
    }

    auto *cerca = new QHBoxLayout;
    cerca->addWidget(Label1);
    cerca->addWidget(txtTestoDaCercare, 1);
    cerca->addWidget(cmdCerca);
    auto *pulsanti = new QHBoxLayout;
    pulsanti->addStretch(1);
    pulsanti->addWidget(cmdSeleziona);
    pulsanti->addWidget(cmdAnnulla);
    auto *dentro = new QVBoxLayout(Frame1);
    dentro->addLayout(cerca);
    dentro->addWidget(lstvRisultati, 1);
    dentro->addLayout(pulsanti);
    auto *l = new QVBoxLayout(this);
    l->addWidget(Frame1);
    setMinimumSize(9930 / kTwipsPerPixel, 4815 / kTwipsPerPixel);
    setSizeGripEnabled(true);

    // The order is text, list, cancel, select, search. The Down key in the text box moves along
    // this chain, so the list must stay right after the box.
    setTabOrder(txtTestoDaCercare, lstvRisultati);
    setTabOrder(lstvRisultati, cmdAnnulla);
    setTabOrder(cmdAnnulla, cmdSeleziona);
    setTabOrder(cmdSeleziona, cmdCerca);

    // textChanged also fires when code sets the text, so a setText of two or more characters runs
    // a search too.
    connect(txtTestoDaCercare, &QLineEdit::textChanged, this, &frmCercaContatto::txtTestoDaCercare_Change);
    connect(cmdCerca, &QPushButton::clicked, this, &frmCercaContatto::cmdCerca_Click);
    connect(cmdSeleziona, &QPushButton::clicked, this, &frmCercaContatto::cmdSeleziona_Click);
    connect(cmdAnnulla, &QPushButton::clicked, this, &frmCercaContatto::cmdAnnulla_Click);
    connect(lstvRisultati, &QTreeWidget::itemDoubleClicked, this, &frmCercaContatto::cmdSeleziona_Click);
    connect(lstvRisultati->header(), &QHeaderView::sectionClicked, this,
            &frmCercaContatto::lstvRisultati_ColumnClick);
    // The filter sees keys before the two widgets do, which lets it take Enter from them.
    txtTestoDaCercare->installEventFilter(this);
    lstvRisultati->installEventFilter(this);
    // Comes last, because it sets captions on the widgets made above and gives the text box the
    // focus.
    Form_Load();
}

void frmCercaContatto::Form_Load() {
    setWindowTitle(kTitoloProgramma + QStringLiteral(" - ") + LeggiStringaLingua(QStringLiteral("1836")));
    lstvRisultati->setAccessibleName(LeggiStringaLingua(QStringLiteral("KC04")));
    Frame1->setTitle(LeggiStringaLingua(QStringLiteral("1836")));
    cmdAnnulla->setText(LeggiStringaLingua(QStringLiteral("0472")));
    cmdSeleziona->setText(LeggiStringaLingua(QStringLiteral("1838")));
    cmdCerca->setText(LeggiStringaLingua(QStringLiteral("1839")));
    Label1->setText(LeggiStringaLingua(QStringLiteral("1839")) + QLatin1Char(':'));
    ApplicaColoreSfondo(this);
    // The dialog opens at its smallest size; the user can only enlarge it.
    resize(minimumSize());
    txtTestoDaCercare->setFocus();
}

// The text is asked of the caller at each call, not stored.
QString frmCercaContatto::Chiamante() const {
    return m_chiamante ? m_chiamante->Chiamante() : QString();
}

void frmCercaContatto::txtTestoDaCercare_Change(const QString &testo) {
    // "R" searches nothing, "Ro" does. Blanks count as characters, and going back to a single one
    // leaves the last results in the list.
    if (testo.size() >= 2)
        CercaCliente(testo);
}

// Serves both typing and the button, and sets no minimum length itself. It leaves the focus alone,
// so typing can go on after each search.
void frmCercaContatto::CercaCliente(const QString &testo) {
    vlt::dialogs::ParentWindowScope finestra(this);
    bool ok = false;
    vlt::db::Recordset rs = CercaContatti(m_conn, testo, &ok);
    if (!ok) {
        // On a failed query the list keeps its earlier rows.
        MostraErrore(QStringLiteral("CercaCliente "), m_conn, m_conn.lastNativeError(), m_conn.lastError());
        return;
    }
    // An empty result does not stop here: the list is still refilled, so no rows of the previous
    // search stay behind to be selected.
    if (rs.RecordCount() == 0)
        vlt::dialogs::MsgBox(LeggiStringaLingua(QStringLiteral("0497")), vlt::dialogs::Exclamation,
                             kTitoloProgramma);
    RiempiListView(rs, lstvRisultati);
    lstvRisultati->setFrameShape(QFrame::NoFrame);
    if (lstvRisultati->topLevelItemCount() > 0) {
        // The width is worked out again at each search that finds something, which undoes a width
        // the user dragged.
        lstvRisultati->setColumnWidth(Cliente,
                                      qRound(kLarghezzaCliente * lstvRisultati->logicalDpiX() / 1440.0));
        // With a current row, selecting works at once, without a click in the list.
        lstvRisultati->setCurrentItem(lstvRisultati->topLevelItem(0));
    }
}

void frmCercaContatto::cmdCerca_Click() {
    // The button and Enter search for any text, even one character or none.
    CercaCliente(txtTestoDaCercare->text());
    lstvRisultati->setFocus();
}

// The dialog is hidden before the contact is handed over, so whatever the caller does next happens
// with it out of the way. With an empty list it just closes: nothing is delivered and accept() is
// not reached.
void frmCercaContatto::cmdSeleziona_Click() {
    hide();
    if (lstvRisultati->topLevelItemCount() == 0)
        return;
    // Falls back to the first row when none is current.
    QTreeWidgetItem *riga =
        lstvRisultati->currentItem() ? lstvRisultati->currentItem() : lstvRisultati->topLevelItem(0);
    ContattoConsegnato c;
    // The id is not a visible column: it is held as user data on the row's first cell.
    c.IDContatto = riga->data(0, Qt::UserRole).toString();
    // Only the name is trimmed; the other texts go out as the list holds them.
    c.Nome = riga->text(Cliente).trimmed();
    c.Indirizzo = riga->text(Indirizzo);
    c.Nazione = riga->text(Nazione);
    c.Comune = riga->text(Comune);
    c.CAP = riga->text(CAP);
    c.Provincia = riga->text(Provincia);
    c.Frazione = riga->text(Frazione);
    c.Email = riga->text(Email);
    c.Fax = riga->text(Fax);
    ConsegnaContatto(m_chiamante, ModoCercaContatto(Chiamante()), c);
    accept();
}

// Closes as rejected; the caller is handed nothing.
void frmCercaContatto::cmdAnnulla_Click() {
    reject();
}

void frmCercaContatto::lstvRisultati_ColumnClick(int colonna) {
    // The direction flips at every click, whichever column.
    m_discendente = !m_discendente;
    lstvRisultati->sortItems(colonna, m_discendente ? Qt::DescendingOrder : Qt::AscendingOrder);
}

// Returning true ends the key there; what is not handled goes on to the widget as usual.
bool frmCercaContatto::eventFilter(QObject *watched, QEvent *event) {
    if (event->type() == QEvent::KeyPress) {
        auto *k = static_cast<QKeyEvent *>(event);
        const bool invio = k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter;
        if (invio && watched == txtTestoDaCercare) {
            cmdCerca_Click();
            return true;
        }
        if (invio && watched == lstvRisultati) {
            cmdSeleziona_Click();
            return true;
        }
    } else if (event->type() == QEvent::KeyRelease && watched == txtTestoDaCercare &&
               static_cast<QKeyEvent *>(event)->key() == Qt::Key_Down) {
        // Acts on the release of Down, and moves to the list by the tab order set in the
        // constructor.
        focusNextChild();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void frmCercaContatto::keyPressEvent(QKeyEvent *event) {
    // Escape does nothing; Enter reaches no button by itself.
    if (event->key() == Qt::Key_Escape || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // Accepting the event keeps it from QDialog, which would close on Escape and look for a
        // button to press on Enter.
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}
