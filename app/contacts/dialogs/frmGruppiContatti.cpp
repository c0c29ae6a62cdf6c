/*
 * Lists the contact groups and lets a navigation bar create, edit, copy and delete them, while
 * this window supplies the checks and the look of the boxes. A click in the list hands the group's
 * key to the bar, which shows that record in the card. The bar's signals open the boxes when an
 * edit begins, ask for validation before a save, and close the boxes and reread the list once it
 * is stored. Hooks run inside the bar's own save and delete, so their checks do not depend on the
 * path that led there. Closing goes through the bar, which can refuse.
 */
#include "app/contacts/dialogs/frmGruppiContatti.h"

#include "app/common/FormLayer.h"
#include "app/common/InvioComeTab.h"

#include "app/common/AspettoFinestre.h"
#include "app/common/ControlRoutines.h"
#include "controls/record-bar/Rekalon8_ML.h"
#include "core/archives/ArchiviDiBase.h"
#include "core/contacts/GruppiContatti.h"
#include "core/register/AppartenenzeSettoriGruppi.h"
#include "core/startup/RunState.h"
#include "core/text/Language.h"
#include "platform/db/Connection.h"
#include "platform/dialogs/Dialogs.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {
// Turned into pixels in VisualizzaGruppi: at 96 dpi, 5300 * 96 / 1440 gives 353.
constexpr int kLarghezzaGruppo = 5300; // twips

// Walks the map because QVariantMap::value matches case exactly, while column names may arrive in
// another case. A column that is absent gives an invalid QVariant, which reads as an empty string.
QVariant valore(const QVariantMap &values, const QString &colonna) {
    for (auto it = values.begin(); it != values.end(); ++it)
        if (it.key().compare(colonna, Qt::CaseInsensitive) == 0)
            return it.value();
    return {};
}
} // namespace

frmGruppiContatti::frmGruppiContatti(vlt::db::Connection &conn, QWidget *parent)
    : QDialog(parent), m_conn(conn) {
    lstvGruppi = new QTreeWidget(this);
    lstvGruppi->setRootIsDecorated(false);
    // Headed by the name box's caption, not the column's name.
    lstvGruppi->setHeaderLabels({LeggiStringaLingua("1835")});
    fraGruppiContatti = vlt::form::make<QGroupBox>(this, QStringLiteral("fraGruppiContatti"));
    // clang-format off
    const QList<vlt::form::BoundBox> caselle = {
        {0, QStringLiteral("IDGruppo"), vlt::form::BoxKind::Line, 0, true},
        {1, QStringLiteral("Gruppo"), vlt::form::BoxKind::Line, 50},
        {2, QStringLiteral("Descrizione"), vlt::form::BoxKind::Lines}};
    // clang-format on
    const auto box = vlt::form::makeBoxes(fraGruppiContatti, QStringLiteral("txtCasellaGruppo"), caselle);
    // The casts are unchecked and must agree with the BoxKind in the list above: Line for a
    // QLineEdit, Lines for a QPlainTextEdit.
    txtIDGruppo = static_cast<QLineEdit *>(box.value(0));
    txtGruppo = static_cast<QLineEdit *>(box.value(1));
    txtDescrizione = static_cast<QPlainTextEdit *>(box.value(2));
    txtDescrizione->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    txtDescrizione->setTabChangesFocus(true);
    lblGruppo = new QLabel(fraGruppiContatti);
    lblDescrizione = new QLabel(fraGruppiContatti);
    lblGruppo->setBuddy(txtGruppo); // screen readers hear the boxes by their captions
    lblDescrizione->setBuddy(txtDescrizione);
    bnrGruppiContatti = new vlt::rekalon::Rekalon8_ML(this);
    cmdEsci = new QPushButton(this);
    // Buttons in a QDialog are auto-default, so without this Enter in a box could press Exit.
    cmdEsci->setAutoDefault(false);

    auto *g = new QGridLayout(fraGruppiContatti);
    g->addWidget(lblGruppo, 0, 0);
    g->addWidget(txtGruppo, 1, 0);
    g->addWidget(lblDescrizione, 2, 0);
    g->addWidget(txtDescrizione, 3, 0);
    auto *sotto = new QHBoxLayout;
    sotto->addWidget(bnrGruppiContatti, 1);
    sotto->addWidget(cmdEsci);
    auto *l = new QVBoxLayout(this);
    l->addWidget(lstvGruppi, 1);
    l->addWidget(fraGruppiContatti);
    l->addLayout(sotto);

    using B = vlt::rekalon::Rekalon8_ML;
    connect(bnrGruppiContatti, &B::AddnewEvent, this, &frmGruppiContatti::InizioModifica);
    connect(bnrGruppiContatti, &B::BeforeUpdate, this, &frmGruppiContatti::InizioModifica);
    connect(bnrGruppiContatti, &B::Clone, this, [this] {
        if (QWidget *w = focusWidget(); qobject_cast<QLineEdit *>(w) || qobject_cast<QPlainTextEdit *>(w))
            vlt::form::paintField(w, vlt::form::FieldState::Active);
        InizioModifica();
    });
    // The slot answers through the bool pointer, which the bar reads as soon as the signal
    // returns. A queued call would answer too late and through a pointer that may be gone.
    connect(bnrGruppiContatti, &B::ValidateBeforeSave, this,
            &frmGruppiContatti::bnrGruppiContatti_ValidateBeforeSave, Qt::DirectConnection);
    // The list is reread in full because a new name can belong anywhere in its alphabetical order.
    connect(bnrGruppiContatti, &B::AfterInsert, this, [this] {
        FineModifica();
        VisualizzaGruppi();
    });
    connect(bnrGruppiContatti, &B::AfterUpdate, this, [this] {
        FineModifica();
        VisualizzaGruppi();
    });
    // A cancelled edit stores nothing, so the boxes are locked again and the list stays as it is.
    connect(bnrGruppiContatti, &B::AfterAnnulla, this, &frmGruppiContatti::FineModifica);
    connect(bnrGruppiContatti, &B::AfterDelete, this, &frmGruppiContatti::VisualizzaGruppi);
    connect(lstvGruppi, &QTreeWidget::itemClicked, this, &frmGruppiContatti::lstvGruppi_ItemClick);
    connect(cmdEsci, &QPushButton::clicked, this, &frmGruppiContatti::cmdEsci_Click);
    // Whatever way a group is stored (the bar's close question included), it
    // has a key and a valid name, and starts with no member rows.
    bnrGruppiContatti->setSaveHook([](vlt::db::Connection &c, const vlt::rekalon::SaveContext &ctx,
                                      QString *error) {
        // Judges the values about to be written and not the text in the boxes, with ctx.inserting
        // telling a new group from a changed one.
        return ControllaGruppoInSalvataggio(c, ctx.inserting, valore(ctx.values, QStringLiteral("IDGruppo")),
                                            valore(ctx.values, QStringLiteral("Gruppo")).toString(), error);
    });
    // The members go with the group's row, in its one transaction: a later
    // group may take the same key.
    bnrGruppiContatti->setDeleteHook(
        [](vlt::db::Connection &c, const QString &, const QVariant &key, QString *) {
            GuastoDB g;
            return SvuotaGruppo(c, key.toInt(), &g);
        });
    txtGruppo->installEventFilter(this);
    txtDescrizione->installEventFilter(this);
    // Comes last, since it uses the widgets and the bar set up above.
    Form_Load();
}

void frmGruppiContatti::Form_Load() {
    setWindowTitle(LeggiStringaLingua(QStringLiteral("FA31")));
    lstvGruppi->setAccessibleName(windowTitle());
    cmdEsci->setText(LeggiStringaLingua(QStringLiteral("1833")));
    lblDescrizione->setText(LeggiStringaLingua(QStringLiteral("0630")));
    lblGruppo->setText(LeggiStringaLingua(QStringLiteral("1835")));
    bnrGruppiContatti->CambiaLingua(CartellaProgramma());
    // The source is tied to the frame. Its object name activates it on the next line and removes
    // it in closeEvent, so the name must stay the same while the window is open.
    bnrGruppiContatti->AddFonteDati(m_conn, QStringLiteral("GruppiContatti"), fraGruppiContatti,
                                    QStringLiteral("IDGruppo"));
    bnrGruppiContatti->SetFonteDatiAttiva(fraGruppiContatti->objectName());
    bnrGruppiContatti->setNewKeyHook(&archivi::ChiaveNelSalvataggio);
    VisualizzaGruppi();
    ApplicaColoreSfondo(this);
    // Starts the window in browse state, which lstvGruppi_ItemClick needs before it will move to a
    // group.
    FineModifica();
    // Twips at 15 to the pixel, in whole numbers: 466 by 400 pixels.
    resize(7000 / 15, 6000 / 15);
    CentraSulloSchermo(this);
}

// Run at loading and after an insert, update or delete. IDGruppo is selected to give the rows
// their key, and as second sort column it keeps groups of the same name in a steady order.
void frmGruppiContatti::VisualizzaGruppi() {
    vlt::db::Recordset rs = m_conn.query(QStringLiteral(
        "SELECT IDGruppo, Gruppo AS \"Gruppo\" FROM GruppiContatti ORDER BY Gruppo, IDGruppo"));
    // A failing list query leaves the list empty.
    if (!rs.isOpen()) {
        lstvGruppi->clear();
        return;
    }
    RiempiListView(rs, lstvGruppi);
    // Set again after each fill, so the heading does not depend on the alias in the query.
    lstvGruppi->setHeaderLabels({LeggiStringaLingua("1835")});
    if (lstvGruppi->columnCount() > 0)
        lstvGruppi->setColumnWidth(0, qRound(kLarghezzaGruppo * lstvGruppi->logicalDpiX() / 1440.0));
}

// Can refuse a save for three reasons: the name could not be checked, the name is not valid, or no
// key was obtained. It writes to cancel only to refuse. The key is asked for last, so a refused
// name draws none.
void frmGruppiContatti::bnrGruppiContatti_ValidateBeforeSave(bool *cancel) {
    vlt::dialogs::ParentWindowScope finestra(this);
    const bool nuovo = bnrGruppiContatti->State() == 5;
    LetturaNonRiuscita lettura;
    const QString errore =
        ErroreNomeGruppo(m_conn, txtGruppo->text(), nuovo, bnrGruppiContatti->SaveWaitMs(), &lettura);
    // Tested before errore, because a failed read says nothing about the name itself.
    if (lettura.fallita) {
        MostraLetturaNonRiuscita(QStringLiteral("ErroreNomeGruppo "), lettura);
        *cancel = true;
        return;
    }
    if (!errore.isEmpty()) {
        vlt::dialogs::MsgBox(errore, vlt::dialogs::Exclamation, LeggiStringaLingua(QStringLiteral("0014")));
        txtGruppo->setFocus();
        *cancel = true;
    }
    if (nuovo && !*cancel) {
        // A key that could not be read (its failure was shown) stores nothing.
        const qint64 chiave = NuovoIDGruppo(m_conn);
        // A key of 12 goes into the hidden box as "12"; zero or less cancels the save.
        if (chiave > 0)
            txtIDGruppo->setText(QString::number(chiave));
        else
            *cancel = true;
    }
}

void frmGruppiContatti::lstvGruppi_ItemClick(QTreeWidgetItem *item) {
    // Only while browsing: a click never disturbs an edit.
    if (item && vlt::form::isLocked(txtGruppo))
        bnrGruppiContatti->MoveTo(item->data(0, Qt::UserRole).toString());
}

// Uses close() so that closeEvent runs; accept() or reject() would hide the dialog without asking
// the bar.
void frmGruppiContatti::cmdEsci_Click() {
    close();
}

void frmGruppiContatti::closeEvent(QCloseEvent *event) {
    // False from the bar means the source was not released, so the window stays open with its
    // edit.
    if (!bnrGruppiContatti->RemoveFonteDati(fraGruppiContatti->objectName())) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

// Shared by new, changed and copied records. The name box ends up active with the focus, the
// description merely editable.
void frmGruppiContatti::InizioModifica() {
    vlt::form::paintField(txtDescrizione, vlt::form::FieldState::Editable);
    vlt::form::paintField(txtGruppo, vlt::form::FieldState::Active);
    txtGruppo->setFocus();
}

void frmGruppiContatti::FineModifica() {
    for (QWidget *w : std::initializer_list<QWidget *>{txtGruppo, txtDescrizione})
        vlt::form::paintField(w, vlt::form::FieldState::Browse);
}

// Colours the two boxes as the focus comes and goes, and lets those events carry on to the box. A
// locked box gets no active look and no selection. Enter acts as Tab in the name box alone, since
// in the description it has to start a new line.
bool frmGruppiContatti::eventFilter(QObject *watched, QEvent *event) {
    auto *w = qobject_cast<QWidget *>(watched);
    if (event->type() == QEvent::FocusIn && (watched == txtGruppo || watched == txtDescrizione)) {
        if (!vlt::form::isLocked(w)) {
            vlt::form::paintField(w, vlt::form::FieldState::Active);
            SelezionaTesto(w);
        }
    } else if (event->type() == QEvent::FocusOut && (watched == txtGruppo || watched == txtDescrizione)) {
        vlt::form::paintField(w, vlt::form::restingState(w));
    } else if (watched == txtGruppo && InvioComeTab::Sposta(watched, event)) {
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void frmGruppiContatti::keyPressEvent(QKeyEvent *event) {
    // Escape has no handler: the window closes through Exit or its frame,
    // which ask the bar about an edit in progress.
    if (event->key() == Qt::Key_Escape) {
        // QDialog's own handling of Escape calls reject(), which would skip closeEvent and its
        // question to the bar.
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}
