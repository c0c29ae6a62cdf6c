/*
 * Lays one recipient row out in captioned line edits and offers a jump from it to the contact's
 * card. The constructor fills the boxes, decides once which of them show and wires both buttons.
 * The contact key is copied out of the row at the start, while the name handed to the jump is read
 * from its box at the click, so an edit made there does reach the callback. Both buttons end in
 * accept(), so the result code does not tell a jump from a plain close.
 */
#include "app/register/recipients/frmDettaglioDestinatario.h"

#include "app/common/NomiPulsanti.h"
#include "core/startup/RunState.h"
#include "core/text/Language.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>

namespace {} // namespace

frmDettaglioDestinatario::frmDettaglioDestinatario(const clsDestinatari &riga, bool inArrivo, bool inModifica,
                                                   ApriScheda apri, QWidget *parent)
    : QDialog(parent), m_IDContatto(riga.IDContatto), m_apri(std::move(apri)) {
    setObjectName(QStringLiteral("frmDettaglioDestinatario"));
    setModal(true);
    // The object name given here is the one casella() searches by. Putting the cursor at 0 makes a
    // text longer than its box show its beginning instead of its end.
    auto box = [this](const char *nome, const QString &testo) {
        auto *b = new QLineEdit(testo, this);
        b->setObjectName(QString::fromLatin1(nome));
        b->setCursorPosition(0);
        return b;
    };
    txtDestinatario = box("txtDestinatario", riga.MittenteDestinatario);
    txtIndirizzo = box("txtIndirizzo", riga.Indirizzo);
    txtComune = box("txtComune", riga.Comune);
    txtCap = box("txtCap", riga.Cap);
    txtProvincia = box("txtProvincia", riga.Provincia);
    txtFrazione = box("txtFrazione", riga.Frazione);
    txtNazione = box("txtNazione", riga.Nazione);
    // A row without an ordinary address shows its PEC instead; when both are filled, the PEC does
    // not appear.
    txtEmail = box("txtEmail", riga.Email.isEmpty() ? riga.PEC : riga.Email);
    txtFax = box("txtFax", riga.Fax);

    lblMittenteDestinatario = new QLabel(LeggiStringaLingua(inArrivo ? "0331" : "0332"), this);
    lblProvincia = new QLabel(LeggiStringaLingua("0339"), this);
    lblFrazione = new QLabel(LeggiStringaLingua("0341"), this);
    auto *g = new QGridLayout(this);
    // A logical row takes two grid rows, caption above box: r = 2 gives grid rows 4 and 5. The
    // last one used, r = 4, fills rows 8 and 9, which is why the buttons go to row 10.
    auto metti = [g](QLabel *l, QLineEdit *b, int r, int c, int span = 1) {
        l->setBuddy(b); // screen readers hear the box by its caption
        g->addWidget(l, r * 2, c, 1, span);
        g->addWidget(b, r * 2 + 1, c, 1, span);
    };
    metti(lblMittenteDestinatario, txtDestinatario, 0, 0, 4);
    metti(new QLabel(LeggiStringaLingua("0333"), this), txtIndirizzo, 1, 0, 4);
    metti(new QLabel(LeggiStringaLingua("0335"), this), txtComune, 2, 0);
    metti(new QLabel(LeggiStringaLingua("0337"), this), txtCap, 2, 1);
    metti(lblProvincia, txtProvincia, 2, 2);
    metti(lblFrazione, txtFrazione, 2, 3);
    metti(new QLabel(LeggiStringaLingua("0343"), this), txtNazione, 3, 0, 2);
    metti(new QLabel(LeggiStringaLingua("1278"), this), txtEmail, 4, 0, 2);
    metti(new QLabel(LeggiStringaLingua("1277"), this), txtFax, 4, 2, 2);
    g->setColumnStretch(0, 3);

    // The Italian layout shows province and hamlet beside a narrower town.
    m_italia = riga.Nazione == QLatin1String("ITALY");
    for (QWidget *w : {static_cast<QWidget *>(lblProvincia), static_cast<QWidget *>(txtProvincia),
                       static_cast<QWidget *>(lblFrazione), static_cast<QWidget *>(txtFrazione)})
        w->setVisible(m_italia);

    cmdAnagraficaCliente =
        new QPushButton(style()->standardIcon(QStyle::SP_FileDialogContentsView), QString(), this);
    cmdAnagraficaCliente->setObjectName(QStringLiteral("cmdAnagraficaCliente"));
    cmdAnagraficaCliente->setToolTip(LeggiStringaLingua("FP22"));
    // With an empty callback there is nothing to jump to, so the button is hidden then too.
    cmdAnagraficaCliente->setVisible(!inModifica && m_apri);
    // Keeps Enter in a box from starting the jump; QDialog could otherwise take this button as its
    // default.
    cmdAnagraficaCliente->setAutoDefault(false);
    cmdEsci = new QPushButton(LeggiStringaLingua("1833"), this);
    cmdEsci->setObjectName(QStringLiteral("cmdEsci"));
    auto *comandi = new QHBoxLayout;
    comandi->addWidget(cmdAnagraficaCliente);
    comandi->addStretch();
    comandi->addWidget(cmdEsci);
    g->addLayout(comandi, 10, 0, 1, 4);
    connect(cmdEsci, &QPushButton::clicked, this, &QDialog::accept);
    connect(cmdAnagraficaCliente, &QPushButton::clicked, this,
            &frmDettaglioDestinatario::cmdAnagraficaCliente_Click);

    setWindowTitle(kTitoloProgramma + QStringLiteral(" - ") + txtDestinatario->text());
    QPalette p = palette();
    p.setColor(QPalette::Window, Stato().ColoreSfondoForm);
    setPalette(p);
    resize(520, sizeHint().height());
    NominaPulsantiDaSuggerimento(this);
}

QLineEdit *frmDettaglioDestinatario::casella(const QString &nome) const {
    return findChild<QLineEdit *>(nome);
}

void frmDettaglioDestinatario::cmdAnagraficaCliente_Click() {
    // A row with no contact key has no card: the click does nothing and the dialog stays open.
    if (m_IDContatto.isEmpty())
        return;
    // Hidden first, so that this modal window does not cover the card while the callback runs;
    // accept() then ends it.
    hide();
    if (m_apri)
        m_apri(m_IDContatto, txtDestinatario->text().trimmed());
    accept();
}
