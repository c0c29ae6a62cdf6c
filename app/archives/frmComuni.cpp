/*
 * Builds and runs the dialog that edits the Paesi table: eight boxes tied to a record bar, a list
 * of the rows and a type-ahead search. The bar owns the current record; a click in the list or a
 * search hit only hands it a key through MoveTo, and its insert, update and delete events reload
 * the list. The constructor makes the widgets, ties the table to the bar, loads the list and
 * connects the signals last. Leaving goes through closeEvent, where the bar can refuse, and
 * m_chiusa then keeps later window events off the bar.
 */
#include "app/archives/frmComuni.h"

#include "app/archives/ArchiviComune.h"
#include "app/common/FormLayer.h"
#include "app/common/ListaEBarra.h"
#include "controls/list-view/ListRowsModel.h"
#include "controls/list-view/Sorvane8_ML.h"
#include "controls/record-bar/Rekalon8_ML.h"
#include "controls/type-ahead/Miravex8_ML.h"
#include "core/archives/ArchiviDiBase.h"
#include "core/startup/RunState.h"
#include "core/text/Language.h"
#include "platform/dialogs/Dialogs.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

using namespace vlt;

namespace {

// Boxes 0 to 7 by their column; tab order key, name, province, postal code,
// region, cadastral code, prefix, ISTAT code.
QList<vlt::form::BoundBox> tabellaCaselle() {
    using vlt::form::BoxKind;
    // The leading number is the one the constructor looks each box up by, and the layout, tab
    // order and captions use it too. The numbers must stay 0 to 7 without gaps; a new column needs
    // the loops and arrays that count eight boxes extended.
    return {{0, QStringLiteral("IDPaese"), BoxKind::Line, 0},
            {1, QStringLiteral("Paese"), BoxKind::Line, 35},
            {2, QStringLiteral("Provincia"), BoxKind::Line, 7},
            {3, QStringLiteral("CAP"), BoxKind::Line, 10},
            {4, QStringLiteral("CodiceCatastale"), BoxKind::Line, 9},
            {5, QStringLiteral("Prefisso"), BoxKind::Line, 9},
            {6, QStringLiteral("CodiceIstat"), BoxKind::Line, 6},
            {7, QStringLiteral("Regione"), BoxKind::Line, 8}};
}

// One way to search: voce is both the text in the combo and the value it is matched by, campi the
// columns handed to the search, colonna the column handed over with them.
struct ModoRicerca {
    const char *voce;
    const char *campi;
    const char *colonna;
};
// The first entry is the one the constructor starts with. IDPaese leads each column list, and the
// voce texts must differ from one another because cmbCercaPer_Click picks the entry by its text.
const ModoRicerca kModi[4] = {{"Comune", "IDPaese, Paese, Provincia", "Paese"},
                              {"Provincia", "IDPaese, Provincia, Paese", "Provincia"},
                              {"CAP", "IDPaese, CAP, Paese", "CAP"},
                              {"Codice catastale", "IDPaese, CodiceCatastale, Paese", "CodiceCatastale"}};

} // namespace

frmComuni::frmComuni(db::Connection &conn, QWidget *parent) : QDialog(parent), m_conn(conn) {
    // closeEvent and changeEvent name this window to the bar by objectName(), so the name must not
    // change while the dialog lives.
    setObjectName(QStringLiteral("frmComuni"));
    auto *scheda = new QGroupBox(this);
    auto *g = new QGridLayout(scheda);
    lblScheda = new QLabel(this);
    const auto caselle =
        vlt::form::makeBoxes(this, QStringLiteral("txtCasellaInserimento"), tabellaCaselle());
    for (int i = 0; i < 8; ++i) {
        txtCasellaInserimento[i] = static_cast<QLineEdit *>(caselle.value(i));
        lblCasella[i] = vlt::form::make<QLabel>(this);
        lblCasella[i]->setBuddy(txtCasellaInserimento[i]);
    }
    // Key on its own row, then name, province, postal code, region; then
    // cadastral code, prefix and ISTAT code.
    g->addWidget(lblCasella[0], 0, 0);
    g->addWidget(txtCasellaInserimento[0], 1, 0);
    // Box numbers in the order they appear on screen, not in numeric order: c = 3 in the first row
    // puts box 7, the region, beside the postal code.
    const int riga1[] = {1, 2, 3, 7};
    const int riga2[] = {4, 5, 6};
    for (int c = 0; c < 4; ++c) {
        g->addWidget(lblCasella[riga1[c]], 2, c);
        g->addWidget(txtCasellaInserimento[riga1[c]], 3, c);
    }
    for (int c = 0; c < 3; ++c) {
        g->addWidget(lblCasella[riga2[c]], 4, c);
        g->addWidget(txtCasellaInserimento[riga2[c]], 5, c);
    }
    g->setColumnStretch(0, 3);

    using vlt::form::make;
    cmbCercaPer = make<QComboBox>(this, QStringLiteral("cmbCercaPer"));
    lblCercaPer = make<QLabel>(this);
    lblCerca = make<QLabel>(this);
    miravexComuni = make<miravex::Miravex8_ML>(this, QStringLiteral("miravexComuni"));
    lstvComuni = make<sorvane::Sorvane8_ML>(this, QStringLiteral("lstvComuni"));
    lstvComuni->setMinimumHeight(220);
    BarraNavigazioneComuni = make<rekalon::Rekalon8_ML>(this, QStringLiteral("BarraNavigazioneComuni"));
    cmdEsci = make<QPushButton>(this, QStringLiteral("cmdEsci"));
    // Push buttons in a QDialog are auto-default, so without this Enter in a box could press the
    // exit button and close the window.
    cmdEsci->setAutoDefault(false);

    auto *cerca = new QVBoxLayout;
    cerca->addWidget(lblCercaPer);
    cerca->addWidget(cmbCercaPer);
    cerca->addWidget(lblCerca);
    cerca->addWidget(miravexComuni);
    cerca->addStretch();
    auto *alto = new QHBoxLayout;
    auto *sinistra = new QVBoxLayout;
    sinistra->addWidget(lblScheda);
    sinistra->addWidget(scheda);
    alto->addLayout(sinistra, 3);
    alto->addLayout(cerca, 1);
    auto *basso = new QHBoxLayout;
    basso->addWidget(BarraNavigazioneComuni);
    basso->addStretch();
    basso->addWidget(cmdEsci);
    auto *v = new QVBoxLayout(this);
    v->addLayout(alto);
    v->addWidget(lstvComuni, 1);
    v->addLayout(basso);
    resize(720, 640);

    setTabOrder(txtCasellaInserimento[0], cmbCercaPer);
    // Each setTabOrder call links one pair, so the chain has to be laid from front to back. The
    // twelve entries give eleven links, and the key box was joined ahead of them by the call
    // above.
    QWidget *ordine[] = {cmbCercaPer,
                         txtCasellaInserimento[1],
                         txtCasellaInserimento[2],
                         txtCasellaInserimento[3],
                         txtCasellaInserimento[7],
                         txtCasellaInserimento[4],
                         txtCasellaInserimento[5],
                         txtCasellaInserimento[6],
                         lstvComuni,
                         cmdEsci,
                         miravexComuni,
                         BarraNavigazioneComuni};
    for (size_t i = 0; i + 1 < std::size(ordine); ++i)
        setTabOrder(ordine[i], ordine[i + 1]);

    // Needs all the widgets made, and must come before the accessible name of the search box is
    // copied from lblCerca.
    ImpostaCaption();
    setCursor(Qt::WaitCursor);
    // A failed binding does not stop the constructor; it is only remembered in m_errore, so a
    // caller has to ask before showing the window.
    m_errore = !BarraNavigazioneComuni->AddFonteDati(m_conn, QStringLiteral("Paesi"), this,
                                                     QStringLiteral("IDPaese"));
    BarraNavigazioneComuni->setNewKeyHook(&archivi::ChiaveNelSalvataggio);
    unsetCursor();
    // Towns follow the same rights as every other record.
    const PermessiUtenteT &p = Stato().PermessiUtente;
    // The rights are stored as prohibitions, hence the negations. Duplicating also creates a
    // record, so it follows the same right as adding one.
    BarraNavigazioneComuni->setNuovoEnabled(!p.NuovoDisabilitato);
    BarraNavigazioneComuni->setDuplicaEnabled(!p.NuovoDisabilitato);
    BarraNavigazioneComuni->setModificaEnabled(!p.ModificaDisabilitato);
    BarraNavigazioneComuni->setEliminaEnabled(!p.EliminaDisabilitato);
    CaricaListView();
    for (const ModoRicerca &m : kModi)
        cmbCercaPer->addItem(QString::fromLatin1(m.voce));
    cmbCercaPer->setCurrentIndex(0);
    miravexComuni->setConnection(m_conn);
    miravexComuni->Init_class(QString::fromLatin1(kModi[0].campi), QStringLiteral("Paesi"),
                              QString::fromLatin1(kModi[0].colonna));
    // Screen readers hear the search by its captions, the list by the window's.
    lblCercaPer->setBuddy(cmbCercaPer);
    if (QLineEdit *t = miravexComuni->TextBox())
        t->setAccessibleName(lblCerca->text());
    lstvComuni->lstv->setAccessibleName(LeggiStringaLingua("CI01"));
    miravexComuni->setCasellaAttivaBackColor(QColor(255, 255, 255));
    miravexComuni->setCasellaInattivaBackColor(QColor(255, 255, 255));
    miravexComuni->setListaBackColor(QColor(223, 255, 223));
    for (QLineEdit *b : txtCasellaInserimento)
        vlt::form::paintField(b, vlt::form::FieldState::Browse);

    auto *rb = BarraNavigazioneComuni;
    // A new record gets its key at once, and the cursor goes to the name, the one box that must be
    // filled before saving.
    connect(rb, &rekalon::Rekalon8_ML::AddnewEvent, this, [this] {
        NuovaChiave();
        txtCasellaInserimento[1]->setFocus();
    });
    // A copy needs a key of its own, otherwise it would carry that of the record it was made from.
    connect(rb, &rekalon::Rekalon8_ML::Clone, this, [this] { NuovaChiave(); });
    connect(rb, &rekalon::Rekalon8_ML::ValidateBeforeSave, this, [this](bool *cancel) {
        // Spaces alone count as no name: a box holding three blanks trims to empty, the message
        // appears and the save is cancelled. When there is a name, cancel is left untouched.
        if (!txtCasellaInserimento[1]->text().trimmed().isEmpty())
            return;
        dialogs::ParentWindowScope scope(this);
        dialogs::MsgBox(LeggiStringaLingua(QStringLiteral("0532")), dialogs::Exclamation,
                        LeggiStringaLingua(QStringLiteral("0014")));
        txtCasellaInserimento[1]->setFocus();
        *cancel = true;
    });
    // The list holds the rows of its last query, so it is read again after each change to the
    // table.
    connect(rb, &rekalon::Rekalon8_ML::AfterInsert, this, &frmComuni::CaricaListView);
    connect(rb, &rekalon::Rekalon8_ML::AfterUpdate, this, &frmComuni::CaricaListView);
    connect(rb, &rekalon::Rekalon8_ML::AfterDelete, this, &frmComuni::CaricaListView);
    connect(cmbCercaPer, &QComboBox::activated, this, &frmComuni::cmbCercaPer_Click);
    // The hit's key moves the bar, then the search text is emptied for the next search.
    connect(miravexComuni, &miravex::Miravex8_ML::SelectedElement, this, [this](const QString &chiave) {
        BarraNavigazioneComuni->MoveTo(chiave);
        miravexComuni->InsertInTextbox(QString());
    });
    UnisciListaEBarra(lstvComuni, BarraNavigazioneComuni);
    // While a town is typed, the list and the search wait: both move the record shown.
    vlt::form::oneSectionEditedAtATime({{BarraNavigazioneComuni, this, lstvComuni}},
                                       {cmbCercaPer, miravexComuni});
    connect(lstvComuni, &sorvane::Sorvane8_ML::ClickListItem, this, [this](const QModelIndex &i) {
        const int stato = BarraNavigazioneComuni->State();
        // States 5 and 6 are those in which a town is being typed; moving then would take the bar
        // off the unfinished record. Otherwise the key is read from column 0 of the clicked row,
        // whichever column was clicked.
        if (stato != 5 && stato != 6)
            BarraNavigazioneComuni->MoveTo(i.siblingAtColumn(0).data(sorvane::TagRole).toString());
    });
    // Uses close(), not accept() or reject(), so that the button passes through closeEvent and its
    // question about pending edits.
    connect(cmdEsci, &QPushButton::clicked, this, &frmComuni::close);
    (new InvioComeTab(this))->Installa();
}

frmComuni::~frmComuni() = default;

void frmComuni::ImpostaCaption() {
    setWindowTitle(kTitoloProgramma + QStringLiteral(" - ") + LeggiStringaLingua("CI01"));
    lblCerca->setText(LeggiStringaLingua("CI02"));
    lblCercaPer->setText(LeggiStringaLingua("CI03"));
    lblScheda->setText(LeggiStringaLingua("CI04"));
    lblCasella[0]->setText(QStringLiteral("ID"));
    lblCasella[7]->setText(LeggiStringaLingua("CI05"));
    lblCasella[6]->setText(LeggiStringaLingua("CI06"));
    lblCasella[5]->setText(LeggiStringaLingua("CI07"));
    lblCasella[4]->setText(LeggiStringaLingua("CI08"));
    lblCasella[2]->setText(LeggiStringaLingua("0339"));
    lblCasella[3]->setText(LeggiStringaLingua("0337"));
    lblCasella[1]->setText(LeggiStringaLingua("0335"));
    cmdEsci->setText(LeggiStringaLingua("1833"));
    BarraNavigazioneComuni->CambiaLingua(CartellaProgramma());
    miravexComuni->CambiaLingua(CartellaProgramma());
}

// Shows a fresh IDPaese in the key box; shared by the handlers for a new and a duplicated record.
void frmComuni::NuovaChiave() {
    txtCasellaInserimento[0]->setText(
        QString::number(archivi::NuovaChiave(m_conn, QStringLiteral("Paesi"), QStringLiteral("IDPaese"))));
}

// The query comes first, then the column settings, and PopulateList last so that the rows are
// shown with those widths and captions.
void frmComuni::CaricaListView() {
    // Quoted names: the server would give its lower-case ones as headers.
    lstvComuni->setRst(m_conn,
                       QStringLiteral("SELECT IDPaese AS \"IDPaese\", Paese AS \"Paese\", Provincia AS "
                                      "\"Provincia\", CAP AS \"CAP\", CodiceCatastale AS "
                                      "\"CodiceCatastale\", Prefisso AS \"Prefisso\", CodiceIstat AS "
                                      "\"CodiceIstat\", Regione AS \"Regione\" FROM Paesi"));
    lstvComuni->Init_class(kTitoloProgramma);
    const int larghezze[] = {2190, 855, 780, 705, 765, 1335, 1080};
    // Headed by the boxes' captions, not the columns' names.
    const char *const titoli[] = {"0335", "0339", "0337", "CI08", "CI07", "CI06", "CI05"};
    // Column 0 is the key and keeps its defaults, hence k + 1: k = 0 gives Paese width 2190 and
    // caption 0335, k = 6 gives Regione width 1080 and caption CI05. Both arrays must follow the
    // order of the SELECT.
    for (int k = 0; k < 7; ++k)
        if (sorvane::clsColonna *c = lstvComuni->Columns(k + 1)) {
            c->Larghezza = larghezze[k];
            c->Intestazione = LeggiStringaLingua(titoli[k]);
        }
    lstvComuni->PopulateList();
}

// Runs on the user's choice only, since activated is not emitted by setCurrentIndex. Choosing
// "CAP", for instance, sets the search up again with IDPaese, CAP, Paese on column CAP; the old
// text is then dropped, as it belonged to another column.
void frmComuni::cmbCercaPer_Click() {
    for (const ModoRicerca &m : kModi)
        if (cmbCercaPer->currentText() == QLatin1String(m.voce)) {
            miravexComuni->setConnection(m_conn);
            miravexComuni->Init_class(QString::fromLatin1(m.campi), QStringLiteral("Paesi"),
                                      QString::fromLatin1(m.colonna));
        }
    miravexComuni->InsertInTextbox(QString());
    miravexComuni->setFocus();
}

void frmComuni::closeEvent(QCloseEvent *e) {
    // Once the window has let go of the bar, a further close is simply accepted, without asking or
    // detaching a second time.
    if (m_chiusa) {
        e->accept();
        return;
    }
    dialogs::ParentWindowScope scope(this);
    // The bar asks whether to keep a pending edit; Cancel keeps the window.
    if (!BarraNavigazioneComuni->RemoveFonteDati(objectName())) {
        e->ignore();
        return;
    }
    BarraNavigazioneComuni->setBarEnabled(false);
    // Set before done(), so that events raised while the dialog is hiding find it already closed
    // and leave the bar alone.
    m_chiusa = true;
    e->accept();
    QDialog::done(QDialog::Rejected);
}

// QDialog answers Escape with reject(), which would skip the question about a pending edit;
// close() brings it to closeEvent.
void frmComuni::keyPressEvent(QKeyEvent *e) {
    if (e->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QDialog::keyPressEvent(e);
}

void frmComuni::changeEvent(QEvent *e) {
    QDialog::changeEvent(e);
    // After closing, the source has been removed from the bar, so a late activation must not try
    // to make it active again.
    if (e->type() != QEvent::ActivationChange || m_chiusa)
        return;
    if (isActiveWindow()) {
        BarraNavigazioneComuni->setBarEnabled(true);
        BarraNavigazioneComuni->SetFonteDatiAttiva(objectName());
        // A town typed opens on its name; browsing on the first stop, so
        // that Tab reads the key and the search before the commands.
        const int stato = BarraNavigazioneComuni->State();
        // The comparisons bind before the conditional: state 5 or 6 gives box 1, any other state
        // box 0.
        txtCasellaInserimento[stato == 5 || stato == 6 ? 1 : 0]->setFocus();
    } else {
        BarraNavigazioneComuni->setBarEnabled(false);
    }
}

// Runs the dialog modally on a new town with the given name already filled in. Nothing is
// returned, so the caller is not told whether the town was saved.
void frmComuni::ApriSuNuovoComune(vlt::db::Connection &conn, QWidget *parent, const QString &nomeComune) {
    frmComuni f(conn, parent);
    // Without a bound table there is no record to add, so the function leaves before any window is
    // shown.
    if (f.Errore())
        return;
    // The new record is started first, which also fills its key through the AddnewEvent handler;
    // the name is written afterwards so that it lands in that record.
    f.BarraNavigazioneComuni->Addnew();
    f.txtCasellaInserimento[1]->setText(nomeComune);
    f.exec();
}
