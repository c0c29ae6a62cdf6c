/*
 * Builds a small modal dialog around one list, fills it from a query bound to the user's ID, and
 * hands the choice back through the caller's combo box instead of a return value. The constructor
 * creates and connects the widgets, then Form_Load sets texts, colours and rows and marks the row
 * matching the combo. The button, a double click and Enter all end in cmdSeleziona_Click, which
 * reads the list's current row. Rows and combo entries are matched by the text in the first
 * column, not by a key, so both must show the same names.
 */
#include "app/register/entry/frmSelezionaSettore.h"

#include "controls/list-view/ListRowsModel.h"
#include "controls/list-view/Sorvane8_ML.h"
#include "controls/list-view/clsColonna.h"
#include "core/register/SceltaSettore.h"
#include "core/startup/RunState.h"
#include "core/text/Language.h"

#include <QComboBox>
#include <QFrame>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTableView>
#include <QVBoxLayout>

using vlt::sorvane::Sorvane8_ML;

// The combo belongs to the caller and is only pointed at, so it must outlive the dialog. A null
// combo is accepted: no row is preselected and a choice changes nothing.
frmSelezionaSettore::frmSelezionaSettore(vlt::db::Connection &conn, int IDUtente, QComboBox *cmbSettori,
                                         QWidget *parent)
    : QDialog(parent), m_cmbSettori(cmbSettori) {
    setObjectName(QStringLiteral("frmSelezionaSettore"));
    setWindowTitle(kTitoloProgramma);
    setModal(true);
    auto *fuori = new QVBoxLayout(this);
    fuori->setContentsMargins(0, 0, 0, 0);
    Picture1 = new QFrame(this);
    Picture1->setObjectName(QStringLiteral("Picture1"));
    fuori->addWidget(Picture1);
    auto *l = new QVBoxLayout(Picture1);
    lblStatoTrattativa = new QLabel(Picture1);
    lblStatoTrattativa->setObjectName(QStringLiteral("lblStatoTrattativa"));
    lblStatoTrattativa->setWordWrap(true);
    sorvaneSettori = new Sorvane8_ML(Picture1);
    sorvaneSettori->setObjectName(QStringLiteral("sorvaneSettori"));
    cmdSeleziona = new QPushButton(Picture1);
    cmdSeleziona->setObjectName(QStringLiteral("cmdSeleziona"));
    l->addWidget(lblStatoTrattativa);
    l->addWidget(sorvaneSettori, 1);
    l->addWidget(cmdSeleziona, 0, Qt::AlignRight);
    resize(520, 360);
    connect(cmdSeleziona, &QPushButton::clicked, this, &frmSelezionaSettore::cmdSeleziona_Click);
    connect(sorvaneSettori, &Sorvane8_ML::DoubleClickListItem, this,
            [this](const QModelIndex &) { cmdSeleziona_Click(); });
    // Last, because Form_Load writes to the label, button and list and centres the window with the
    // size set above.
    Form_Load(conn, IDUtente);
}

void frmSelezionaSettore::Form_Load(vlt::db::Connection &conn, int IDUtente) {
    cmdSeleziona->setText(LeggiStringaLingua(QStringLiteral("1838")));
    lblStatoTrattativa->setText(LeggiStringaLingua(QStringLiteral("SS01")));
    sorvaneSettori->lstv->setAccessibleName(lblStatoTrattativa->text()); // the list's caption
    // The available area's own origin is added so that the window stays on its screen when that
    // screen does not start at 0,0. An area of 1920 x 1040 at 0,0 puts a 520 x 360 window at
    // 700,340.
    if (const QScreen *s = screen()) {
        const QRect a = s->availableGeometry();
        move(a.x() + (a.width() - width()) / 2, a.y() + (a.height() - height()) / 2);
    }
    Picture1->setAutoFillBackground(true);
    QPalette p = Picture1->palette();
    p.setColor(QPalette::Window, Stato().ColoreSfondoForm);
    Picture1->setPalette(p);
    // The list is filled even when the user works in no sector.
    sorvaneSettori->setRst(conn, SelectSettoriUtente(), ValoriSettoriUtente(IDUtente));
    sorvaneSettori->Init_class(kTitoloProgramma);
    if (vlt::sorvane::clsColonna *c = sorvaneSettori->Columns(1))
        c->Intestazione = LeggiStringaLingua(QStringLiteral("0362"));
    if (vlt::sorvane::clsColonna *c = sorvaneSettori->Columns(2))
        c->Intestazione = LeggiStringaLingua(QStringLiteral("0630"));
    sorvaneSettori->PopulateList();
    QTableView *v = sorvaneSettori->lstv;
    v->setStyleSheet(QStringLiteral("QTableView { background: #FFFFFF; border: none; }"));
    v->setSelectionBehavior(QAbstractItemView::SelectRows);
    v->setSelectionMode(QAbstractItemView::SingleSelection);
    // The sector the register preselected is highlighted, and current: the
    // row a reader hears is the one chosen.
    const QString attuale = m_cmbSettori ? m_cmbSettori->currentText() : QString();
    // An empty combo text matches no row, and the first equal name ends the search.
    for (int r = 0; v->model() && r < v->model()->rowCount(); ++r)
        if (!attuale.isEmpty() && v->model()->index(r, 0).data().toString() == attuale) {
            v->setCurrentIndex(v->model()->index(r, 0));
            v->selectRow(r);
            break;
        }
    // Enter on a row chooses it, as a double click does.
    v->installEventFilter(this);
}

// Returning true keeps the key from the view and from the dialog's default button, which would
// handle it again. Other keys pass on, so the arrows still move the row.
bool frmSelezionaSettore::eventFilter(QObject *watched, QEvent *e) {
    if (watched == sorvaneSettori->lstv && e->type() == QEvent::KeyPress) {
        const int tasto = static_cast<QKeyEvent *>(e)->key();
        if (tasto == Qt::Key_Return || tasto == Qt::Key_Enter) {
            cmdSeleziona_Click();
            return true;
        }
    }
    return QDialog::eventFilter(watched, e);
}

void frmSelezionaSettore::cmdSeleziona_Click() {
    QTableView *v = sorvaneSettori->lstv;
    // The current row, not only a selected one: moved by the arrows, the
    // row a reader hears may be current without being selected.
    QModelIndex riga = v->currentIndex();
    if (!riga.isValid() && v->selectionModel() && !v->selectionModel()->selectedRows(0).isEmpty())
        riga = v->selectionModel()->selectedRows(0).first();
    if (riga.isValid() && m_cmbSettori) {
        // The current cell may be in another column, so the name is taken from column 0 of its
        // row. A name the combo lacks gives -1 and leaves the combo as it was.
        const int p = m_cmbSettori->findText(riga.siblingAtColumn(0).data().toString(), Qt::MatchExactly);
        if (p >= 0)
            m_cmbSettori->setCurrentIndex(p);
    }
    accept();
}
