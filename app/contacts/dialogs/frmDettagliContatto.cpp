/*
 * Shows an existing contact, read only, between two messages, and asks whether to go on with an
 * insertion or call it off. The constructor builds the captioned boxes and the grid;
 * VisualizzaDettagliContatto then loads one contact and fits captions and visible boxes to its
 * kind. Going on accepts the dialog. Calling off first tells the window in FormChiamante, if there
 * is one, which contact was on show, and then rejects. The id travels between these steps in a
 * hidden text box.
 */
#include "app/contacts/dialogs/frmDettagliContatto.h"
#include "app/common/FormLayer.h"

#include "app/common/AspettoFinestre.h"
#include "core/contacts/DettagliContatto.h"
#include "core/startup/RunState.h"
#include "core/text/Language.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace {
// Each logical row takes two grid rows, caption above box: row 3 uses grid rows 6 and 7. Two calls
// with the same row and column would overlap.
void colonna(QGridLayout *g, QLabel *didascalia, QWidget *casella, int riga, int col, int span = 1) {
    g->addWidget(didascalia, riga * 2, col, 1, span);
    g->addWidget(casella, riga * 2 + 1, col, 1, span);
}
} // namespace

frmDettagliContatto::frmDettagliContatto(vlt::db::Connection &conn, QWidget *parent)
    : QDialog(parent), m_conn(conn) {
    auto *attenzione = new QLabel(this);
    attenzione->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(48, 48));
    lblMessaggio = new QLabel(this);
    lblMessaggio->setWordWrap(true);
    lblMessaggio2 = new QLabel(this);
    lblMessaggio2->setWordWrap(true);

    // Created before the boxes, because casella() makes each of them a child of this frame.
    fraAnagraficaCont = new QGroupBox(this);
    // Never shown: it keeps the contact's id for pctAnnullaInserimento_Click.
    txtIDContatto = new QLineEdit(fraAnagraficaCont);
    txtIDContatto->hide();
    // Captions that never change after construction stay local; those that
    // VisualizzaDettagliContatto alters or hides are members.
    QLabel *lStato, *lNazione, *lIndirizzo, *lComune, *lCap, *lTelefono, *lFax, *lEmail, *lPEC, *lIVA, *lNote;
    // Qt's default tab order follows creation, so the boxes are made in the order in which the
    // grid shows them.
    txtStatoGiuridico = casella("FA27", &lStato);
    txtRagioneSociale = casella("FA14", &lblCognome);
    txtNome = casella("FA13", &lblNome);
    txtNazione = casella("0343", &lNazione);
    txtIndirizzo = casella("0333", &lIndirizzo);
    txtComune = casella("0335", &lComune);
    txtCap = casella("0337", &lCap);
    txtProvincia = casella("0339", &m_lblProvincia);
    txtFrazione = casella("0341", &m_lblFrazione);
    txtTelefono = casella("FA12", &lTelefono);
    txtFax = casella("1277", &lFax);
    txtEmail = casella("0345", &lEmail);
    txtPEC = casella("FA34", &lPEC);
    txtCodFiscale = casella("FA32", &m_lblCodFiscale);
    txtPartitaIVA = casella("FA33", &lIVA);
    lNote = new QLabel(LeggiStringaLingua(QStringLiteral("FA21")), fraAnagraficaCont);
    txtNote = new QPlainTextEdit(fraAnagraficaCont);
    lNote->setBuddy(txtNote); // screen readers hear the notes by their caption
    txtNote->setReadOnly(true);
    txtNote->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Sizes in this dialog are twips divided by 15, so the notes are 45 pixels high.
    txtNote->setFixedHeight(675 / 15);

    auto *g = new QGridLayout(fraAnagraficaCont);
    colonna(g, lStato, txtStatoGiuridico, 0, 0);
    colonna(g, lblCognome, txtRagioneSociale, 0, 1);
    colonna(g, lblNome, txtNome, 0, 2);
    colonna(g, lNazione, txtNazione, 0, 3);
    colonna(g, lIndirizzo, txtIndirizzo, 1, 0);
    colonna(g, lComune, txtComune, 1, 1);
    colonna(g, lCap, txtCap, 1, 2);
    colonna(g, m_lblProvincia, txtProvincia, 1, 3);
    colonna(g, m_lblFrazione, txtFrazione, 2, 0);
    colonna(g, lTelefono, txtTelefono, 2, 1);
    colonna(g, lFax, txtFax, 2, 2);
    colonna(g, lEmail, txtEmail, 2, 3);
    colonna(g, lPEC, txtPEC, 3, 0);
    colonna(g, m_lblCodFiscale, txtCodFiscale, 3, 1);
    // Two columns wide, to fill the rest of a row that has only three boxes.
    colonna(g, lIVA, txtPartitaIVA, 3, 2, 2);
    // The notes take all four columns of the last row.
    colonna(g, lNote, txtNote, 4, 0, 4);

    pctProseguiInserimento = new QPushButton(style()->standardIcon(QStyle::SP_DialogApplyButton),
                                             QStringLiteral("Prosegui con l'inserimento"), this);
    pctAnnullaInserimento = new QPushButton(style()->standardIcon(QStyle::SP_DialogCancelButton),
                                            QStringLiteral("Annulla l'inserimento"), this);
    for (QPushButton *b : {pctProseguiInserimento, pctAnnullaInserimento}) {
        // Enter presses neither button by itself, so the choice has to be made on purpose.
        b->setAutoDefault(false);
        b->setMinimumHeight(795 / 15);
    }

    auto *testa = new QHBoxLayout;
    testa->addWidget(attenzione, 0, Qt::AlignTop);
    testa->addWidget(lblMessaggio, 1);
    auto *comandi = new QHBoxLayout;
    comandi->addWidget(pctProseguiInserimento);
    comandi->addWidget(pctAnnullaInserimento);
    auto *l = new QVBoxLayout(this);
    l->addLayout(testa);
    l->addWidget(fraAnagraficaCont);
    l->addWidget(lblMessaggio2);
    l->addLayout(comandi);

    connect(pctProseguiInserimento, &QPushButton::clicked, this,
            &frmDettagliContatto::pctProseguiInserimento_Click);
    connect(pctAnnullaInserimento, &QPushButton::clicked, this,
            &frmDettagliContatto::pctAnnullaInserimento_Click);
    // Runs last, since it sets texts on labels made above. No contact is loaded yet: the boxes
    // stay empty until VisualizzaDettagliContatto is called.
    Form_Load();
}

// Makes a read-only box with its caption as buddy and returns the box. The caption goes out
// through didascalia, for the caller to place in the grid; both belong to the frame, which deletes
// them.
QLineEdit *frmDettagliContatto::casella(const char *chiaveDidascalia, QLabel **didascalia) {
    auto *t = new QLineEdit(fraAnagraficaCont);
    t->setReadOnly(true);
    // Painted in the Browse state, to match a box that cannot be edited.
    vlt::form::paintField(t, vlt::form::FieldState::Browse);
    auto *d = new QLabel(LeggiStringaLingua(QLatin1String(chiaveDidascalia)), fraAnagraficaCont);
    d->setBuddy(t);
    if (didascalia)
        *didascalia = d;
    return t;
}

void frmDettagliContatto::Form_Load() {
    setWindowTitle(LeggiStringaLingua(QStringLiteral("DC01")));
    lblMessaggio->setText(LeggiStringaLingua(QStringLiteral("1162")));
    lblMessaggio2->setText(LeggiStringaLingua(QStringLiteral("1163")));
    ApplicaColoreSfondo(this);
    // 7200 / 15 gives 480 pixels; no minimum height is set here.
    setMinimumWidth(7200 / 15);
}

// May be called again for another contact: when one is found, captions and visibility are set both
// ways, so nothing of a previous person or organisation lingers.
void frmDettagliContatto::VisualizzaDettagliContatto(const QString &IDContatto) {
    // Stored before the lookup, so calling off reports this id even when the contact is not found.
    txtIDContatto->setText(IDContatto);
    const DettagliContatto d = LeggiDettagliContatto(m_conn, IDContatto);
    // A contact that is not found leaves the boxes with the texts they had.
    if (d.trovato) {
        txtStatoGiuridico->setText(d.StatoGiuridico);
        const bool persona = d.forma == FormaGiuridica::Persona;
        // One box serves both kinds, a person's surname or an organisation's name, so only its
        // caption changes.
        lblCognome->setText(LeggiStringaLingua(persona ? QStringLiteral("FA14") : QStringLiteral("0462")));
        // For an organisation the caption is emptied rather than hidden, while the box itself is
        // hidden.
        lblNome->setText(persona ? LeggiStringaLingua(QStringLiteral("FA13")) : QString());
        txtNome->setVisible(persona);
        txtRagioneSociale->setText(d.RagioneSociale);
        txtNome->setText(d.Nome);
        txtNazione->setText(d.Nazione);
        txtIndirizzo->setText(d.Indirizzo);
        txtComune->setText(d.Comune);
        txtCap->setText(d.CAP);
        txtProvincia->setText(d.Provincia);
        txtFrazione->setText(d.Frazione);
        txtTelefono->setText(d.Telefono);
        txtFax->setText(d.Fax);
        txtEmail->setText(d.Email);
        txtPEC->setText(d.PEC);
        txtPartitaIVA->setText(d.PartitaIVA);
        txtCodFiscale->setText(d.CodFiscale);
        txtNote->setPlainText(d.Note);
    }
    // Province and tax code, with their captions, are shown for the Italian address layout only.
    // This runs even when no contact was found, with the layout that the returned structure
    // carries.
    const bool italia = d.disposizione == DisposizioneIndirizzo::Italia;
    // The casts give the list a single element type, which the mixed boxes and labels would not
    // allow by themselves.
    for (QWidget *w : {static_cast<QWidget *>(txtProvincia), static_cast<QWidget *>(m_lblProvincia),
                       static_cast<QWidget *>(txtCodFiscale), static_cast<QWidget *>(m_lblCodFiscale)})
        w->setVisible(italia);
}

// Only the dialog's result says to go on; FormChiamante is not called.
void frmDettagliContatto::pctProseguiInserimento_Click() {
    accept();
}

void frmDettagliContatto::pctAnnullaInserimento_Click() {
    // The caller is told before the dialog closes, so its handling is over by the time the
    // rejected result is out. Without a caller the dialog is simply rejected.
    if (FormChiamante)
        FormChiamante->AnnullaInserimentoContatto(txtIDContatto->text());
    reject();
}
