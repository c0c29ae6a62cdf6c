/*
 * Serves windows that take in a contact's address: it stores and proposes a nation key per
 * section, reformats a line edit in place, and swaps a plain town box with a database picker in
 * one stacked widget. The picker's signals drive the filling: a selection is looked up by its key
 * and written to the three boxes, while a deselection clears the town. Postal code and province
 * stay outside the stack and are only written to or focused.
 */
#include "app/common/CampiNuovoContatto.h"

#include "app/common/FinestreCondivise.h"
#include "controls/type-ahead/Miravex8_ML.h"
#include "core/contacts/NazioneRicordata.h"
#include "core/startup/RunState.h"
#include "core/text/Language.h"
#include "platform/dialogs/Dialogs.h"

#include <QComboBox>
#include <QLineEdit>

void RicordaNazione(const QComboBox *cmbNazione, const QString &sezione) {
    RicordaChiaveNazione(sezione, cmbNazione->currentIndex() >= 0 ? cmbNazione->currentData() : QVariant());
}

void ProponiNazioneRicordata(QComboBox *cmbNazione, const QString &sezione) {
    const QString chiave = ChiaveNazioneRicordata(sezione);
    if (chiave.isEmpty())
        return;
    // Keys are compared as text, so an entry keyed by the number 39 matches a remembered "39". The
    // first match wins.
    for (int i = 0; i < cmbNazione->count(); ++i)
        if (cmbNazione->itemData(i).toString() == chiave) {
            cmbNazione->setCurrentIndex(i);
            return;
        }
}

void FormattaCasellaContatto(QLineEdit *box, Formattazione f) {
    const QString testo = Formatta(f, box->text());
    // Calling setText with an equal text would still throw the caret to the end and drop the
    // selection.
    if (testo == box->text())
        return;
    // Read before setText, which moves the caret to the end. If the text shrinks from 7 characters
    // to 5, a caret at 7 lands at 5.
    const int caret = box->cursorPosition();
    box->setText(testo);
    box->setCursorPosition(qMin(caret, int(testo.size())));
}

SelettoreComune::SelettoreComune(vlt::db::Connection &conn, QLineEdit *txtComune, QLineEdit *txtCap,
                                 QLineEdit *txtProvincia, const QString &chiaveNonTrovato, QWidget *parent)
    : QStackedWidget(parent), m_conn(conn), m_comune(txtComune), m_cap(txtCap), m_provincia(txtProvincia),
      m_miravex(new vlt::miravex::Miravex8_ML(this)), m_chiaveNonTrovato(chiaveNonTrovato) {
    m_miravex->setObjectName(QStringLiteral("miravexComuni"));
    // Adding the box reparents it to the stack, and as the first page it is the one shown until
    // MostraSelettore switches.
    addWidget(m_comune);
    addWidget(m_miravex);
    // One box high: the picker drops its list down over the window.
    setFixedHeight(m_comune->sizeHint().height());
    const StatoProgramma &s = Stato();
    m_miravex->setCasellaAttivaBackColor(s.ColoreCampoAttivo);
    m_miravex->setCasellaInattivaBackColor(s.ColoreCampoModificabile);
    m_miravex->setConnection(conn);
    m_miravex->Init_class(QStringLiteral("IDPaese, Paese, CAP, Provincia"), QStringLiteral("Paesi"),
                          QStringLiteral("Paese"));
    m_miravex->CambiaLingua(CartellaProgramma());
    connect(m_miravex, &vlt::miravex::Miravex8_ML::SelectedElement, this,
            &SelettoreComune::miravexComuni_SelectedElement);
    connect(m_miravex, &vlt::miravex::Miravex8_ML::DeselectElement, this,
            &SelettoreComune::miravexComuni_DeselectElement);
    connect(m_miravex, &vlt::miravex::Miravex8_ML::NewElement, this,
            [this](const QString &testo) { ApriSuNuovoComune(m_conn, window(), testo); });
}

void SelettoreComune::MostraSelettore(bool selettore) {
    setCurrentWidget(selettore ? static_cast<QWidget *>(m_miravex) : m_comune);
    // Text is copied only on the way to the picker; going back leaves the town box as it was.
    if (selettore)
        m_miravex->InsertInTextbox(m_comune->text());
}

void SelettoreComune::Svuota() {
    m_miravex->InsertInTextbox(QString());
}

void SelettoreComune::miravexComuni_SelectedElement(const QString &IDPaese) {
    vlt::dialogs::ParentWindowScope finestra(window());
    Comune c;
    // A failed read leaves the three boxes untouched and ComuneScelto unsent.
    if (!LeggiComune(m_conn, IDPaese, &c)) {
        vlt::dialogs::MsgBox(LeggiStringaLingua(m_chiaveNonTrovato), vlt::dialogs::Critical,
                             LeggiStringaLingua(QStringLiteral("0014")));
        return;
    }
    m_cap->setText(c.CAP);
    m_comune->setText(c.Paese);
    m_provincia->setText(c.Provincia);
    // Sent once all three boxes are filled, so a directly connected slot reads the new values.
    emit ComuneScelto();
    m_provincia->setFocus();
}

void SelettoreComune::miravexComuni_DeselectElement() {
    m_comune->clear();
    m_cap->setFocus();
}
