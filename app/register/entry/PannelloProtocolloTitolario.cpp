// The entry panel's filing-scheme tree and classified number, and the sector
// a new entry takes.
#include "app/common/TitolarioAlbero.h"
#include "app/register/entry/PannelloProtocollo.h"
#include "app/register/entry/frmSelezionaSettore.h"
#include "controls/record-bar/Rekalon8_ML.h"
#include "core/database/DataAccess.h"
#include "core/register/CampiProtocollo.h"
#include "core/register/ClassificazioneProtocollo.h"
#include "core/register/NumerazioneProtocolli.h"
#include "core/register/SceltaSettore.h"
#include "core/startup/RunState.h"
#include "core/text/Language.h"
#include "platform/dialogs/Dialogs.h"
#include "platform/settings/Settings.h"

#include <QComboBox>
#include <QEvent>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace dlg = vlt::dialogs;

namespace {

const QString kOpzioni = QStringLiteral("Opzioni");
// The value stored under this key is a position in cmbSettori written as text ("0" is the first
// sector), not a sector's ID, so it is meaningful only while the combo keeps the same order.
const QString kUltimoSettore = QStringLiteral("UltimoSettore");

// Texts in combo order, so that a position found in this list can be used directly as an index of
// the same combo.
QStringList testiCombo(const QComboBox *c) {
    QStringList r;
    for (int i = 0; i < c->count(); ++i)
        r << c->itemText(i);
    return r;
}

// Runs f on a double click of the watched widget.
class DoppioClic : public QObject {
public:
    // The parent owns the filter. collegaGestoriCampi passes the watched label itself, so label
    // and filter are destroyed together.
    DoppioClic(QObject *parent, std::function<void()> f) : QObject(parent), m_f(std::move(f)) {}
    bool eventFilter(QObject *o, QEvent *e) override {
        if (e->type() == QEvent::MouseButtonDblClick)
            m_f();
        // The base class returns false, so the double click is observed, not consumed, and still
        // reaches the widget.
        return QObject::eventFilter(o, e);
    }

private:
    std::function<void()> m_f;
};

} // namespace

// The frame is built hidden and mostraTitolario decides later whether it is seen. The tree has to
// be filled by CaricaTitolarioProtocollo before that, because an empty tree keeps the frame
// hidden.
void PannelloProtocollo::creaTitolario(QGridLayout *griglia, int righe) {
    fraTitolario = new QFrame(this);
    fraTitolario->setObjectName(QStringLiteral("fraTitolario"));
    auto *l = new QVBoxLayout(fraTitolario);
    l->setContentsMargins(0, 0, 0, 0);
    tvTitolario = new QTreeWidget(fraTitolario);
    tvTitolario->setObjectName(QStringLiteral("tvTitolario"));
    tvTitolario->setHeaderHidden(true);
    lblClassificazioneSelezionata = new QLabel(fraTitolario);
    lblClassificazioneSelezionata->setObjectName(QStringLiteral("lblClassificazioneSelezionata"));
    lblClassificazioneSelezionata->setWordWrap(true);
    lblAnnullaSelezioneTitolario = new QLabel(fraTitolario);
    lblAnnullaSelezioneTitolario->setObjectName(QStringLiteral("lblAnnullaSelezioneTitolario"));
    l->addWidget(tvTitolario, 1);
    l->addWidget(lblClassificazioneSelezionata);
    l->addWidget(lblAnnullaSelezioneTitolario);
    fraTitolario->setMinimumWidth(220);
    fraTitolario->hide();
    // columnCount() is read before the frame is added, so it names the first free column: with
    // columns 0 to 3 in use the frame goes in column 4. The row span is kept at 1 or more even
    // when righe is 0.
    griglia->addWidget(fraTitolario, 0, griglia->columnCount(), qMax(1, righe), 1);
    connect(tvTitolario, &QTreeWidget::itemClicked, this,
            [this](QTreeWidgetItem *i) { tvTitolario_NodeClick(i); });
    // The label emits this signal only once its text holds a link, which mostraTitolario sets.
    connect(lblAnnullaSelezioneTitolario, &QLabel::linkActivated, this,
            [this] { lblAnnullaSelezioneTitolario_Click(); });
}

// Fills the tree from a single read of the nodes and hands that same list to a caller that passes
// a pointer; null means the caller doesn't need it.
void PannelloProtocollo::CaricaTitolarioProtocollo(QList<NodoTitolario> *nodi) {
    const QList<NodoTitolario> letti = NodiTitolario(m_conn);
    CaricaTitolario(letti, tvTitolario);
    if (nodi)
        *nodi = letti;
    // Records that the scheme has nodes at all, which is not the same as the frame being on
    // screen: mostraTitolario can hide the frame while this stays true.
    m_titolarioVisibile = tvTitolario->topLevelItemCount() > 0;
}

void PannelloProtocollo::mostraTitolario(bool modifica) {
    if (!modifica) {
        fraTitolario->hide();
        return;
    }
    // The text is set at each showing, so it follows the language in use. Escaping keeps a
    // translated text with "<" or "&" from being read as markup inside the link.
    lblAnnullaSelezioneTitolario->setText(
        QStringLiteral("<a href=\"#\">%1</a>")
            .arg(LeggiStringaLingua(QStringLiteral("PF01")).toHtmlEscaped()));
    fraTitolario->setVisible(tvTitolario->topLevelItemCount() > 0);
    // An existing classification shows its node.
    const QString chiave =
        !testoCasella(CasellaIDSottoClasse).isEmpty()
            ? QStringLiteral("s") + testoCasella(CasellaIDSottoClasse)
        : !testoCasella(CasellaIDClasse).isEmpty() ? QStringLiteral("c") + testoCasella(CasellaIDClasse)
        : !testoCasella(CasellaIDTitolo).isEmpty() ? QStringLiteral("_") + testoCasella(CasellaIDTitolo)
                                                   : QString();
    // The key takes the deepest level filled in: sub-class 12 of class 5 gives "s12", class 5
    // alone "c5", title 3 alone "_3". If there is no key or its node can't be selected, the tree
    // is cleared so that the node of the entry shown before does not stay marked.
    if (chiave.isEmpty() || !SelezionaNodoTitolario(tvTitolario, chiave)) {
        tvTitolario->clearSelection();
        // Qt keeps the current item apart from the selection, so clearing the selection alone
        // would leave the old node current.
        tvTitolario->setCurrentItem(nullptr);
    }
    lblClassificazioneSelezionata->setText(testoCasella(CasellaCollocazione));
}

// Turns the clicked node into the entry's classification: the IDs of its levels go into the boxes,
// its subject may go into the subject box, and the number is then composed from what the boxes
// hold.
void PannelloProtocollo::tvTitolario_NodeClick(QTreeWidgetItem *node) {
    const auto *sotto = qobject_cast<QLineEdit *>(m_caselle.value(CasellaIDSottoClasse));
    // The sub-class box being read-only is the sign that the entry is not being edited; a click on
    // the tree then changes nothing.
    if (!node || !sotto || sotto->isReadOnly())
        return;
    for (int i : {60, 61, 62, 63})
        impostaCasella(i, QString());
    txtProtTitolario->clear();
    const QTreeWidgetItem *padre = node->parent();
    const QTreeWidgetItem *nonno = padre ? padre->parent() : nullptr;
    // The node's key goes with those of its parent and grandparent, so the choice can carry the
    // levels above the one clicked. For a node at the top both pointers are null.
    const SceltaTitolario s = SceltaDaNodoTitolario(ChiaveNodo(node), ChiaveNodo(padre), ChiaveNodo(nonno));
    impostaCasella(CasellaIDSottoClasse, s.IDSottoClasse);
    impostaCasella(CasellaIDClasse, s.IDClasse);
    impostaCasella(CasellaIDTitolo, s.IDTitolo);
    const QString oggettoLivello = OggettoLivelloTitolario(m_conn, s);
    const QString oggetto = testoCasella(CasellaOggetto);
    // The subject is replaced without a question only for Copia. For Chiedi it changes on an
    // explicit Yes, and any other answer keeps what was typed.
    switch (OggettoDaTitolario(oggetto, oggettoLivello)) {
    case AzioneOggettoTitolario::Copia:
        impostaCasella(CasellaOggetto, oggettoLivello);
        break;
    case AzioneOggettoTitolario::Chiedi: {
        dlg::ParentWindowScope finestra(window());
        if (dlg::MsgBox(DomandaOggettoTitolario(oggetto, oggettoLivello), dlg::YesNo | dlg::Question,
                        LeggiStringaLingua(QStringLiteral("0014"))) == dlg::Yes)
            impostaCasella(CasellaOggetto, oggettoLivello);
        break;
    }
    case AzioneOggettoTitolario::Lascia:
        break;
    }
    // This must come last, because ComponiNumeroTitolario takes the title, class and sub-class
    // from the boxes written above.
    ComponiNumeroTitolario();
}

void PannelloProtocollo::lblAnnullaSelezioneTitolario_Click() {
    for (int i : {60, 61, 62, 63})
        impostaCasella(i, QString());
    txtProtTitolario->clear();
    lblClassificazioneSelezionata->clear();
    txtProtTitolario->hide();
    tvTitolario->clearSelection();
    tvTitolario->setCurrentItem(nullptr);
}

// Composes the classified number and the classification from the IDs in the boxes. The old result
// is hidden and cleared first, so an entry without a numbering model does not show the one
// composed before.
void PannelloProtocollo::ComponiNumeroTitolario() {
    txtProtTitolario->hide();
    lblClassificazioneSelezionata->clear();
    const auto *collocazione = qobject_cast<QLineEdit *>(m_caselle.value(CasellaCollocazione));
    const bool modificabile = collocazione && !collocazione->isReadOnly();
    // The leading :: selects the free function; without it the name would resolve to this method,
    // which takes no arguments.
    const NumeroTitolarioComposto n =
        ::ComponiNumeroTitolario(m_conn, testoCasella(CasellaIDTitolo), testoCasella(CasellaIDClasse),
                                 testoCasella(CasellaIDSottoClasse), testoCasella(CasellaNumProtocollo),
                                 testoCasella(CasellaIDProtocollo).trimmed(), modificabile);
    if (n.modello.isEmpty())
        return;
    if (n.mostraNumero) {
        txtProtTitolario->setText(n.numero);
        txtProtTitolario->show();
    }
    // The classified number covers the plain one.
    m_caselle.value(CasellaNumProtocollo)->setVisible(!n.mostraNumero);
    // When the box is read-only the composed classification goes only to the label, and the box
    // keeps the value it was loaded with.
    if (modificabile)
        impostaCasella(CasellaCollocazione, n.classificazione);
    lblClassificazioneSelezionata->setText(n.classificazione);
}

// What ComponiNumeroTitolario shows, from the classification the save has
// just read: the entry's number as it stands (a new entry's as given).
void PannelloProtocollo::mostraNumeroTitolario() {
    txtProtTitolario->hide();
    lblClassificazioneSelezionata->clear();
    // Relies on m_titolarioDaSalvare being already filled for this entry; nothing is read from the
    // database here.
    const TitolarioDaSalvare &t = m_titolarioDaSalvare;
    if (t.modello.isEmpty())
        return;
    const QString numero = testoCasella(CasellaNumProtocollo);
    // Only one of the two number boxes is shown: with a number present the classified one replaces
    // the plain one, and with none the plain box stays in view, empty.
    const bool mostra = !numero.isEmpty();
    if (mostra) {
        txtProtTitolario->setText(
            CompilaNumeroTitolario(t.modello, {{QStringLiteral("NumProtocollo"), numero}}));
        txtProtTitolario->show();
    }
    m_caselle.value(CasellaNumProtocollo)->setVisible(!mostra);
    const auto *collocazione = qobject_cast<QLineEdit *>(m_caselle.value(CasellaCollocazione));
    if (collocazione && !collocazione->isReadOnly())
        impostaCasella(CasellaCollocazione, t.classificazione);
    lblClassificazioneSelezionata->setText(t.classificazione);
}

// The rule weighs the sectors in the combo, the position last used and the user's own sectors. It
// answers with a position to preselect, whether to ask, and whether to show the name.
void PannelloProtocollo::ScegliSettoreNuovoProtocollo() {
    lblSettore->clear();
    const RegolaSettore r = RegolaSettoreNuovoProtocollo(
        testiCombo(cmbSettori), vlt::settings::GetSetting(kTitoloProgramma, kOpzioni, kUltimoSettore),
        SettoriUtente(m_conn, Stato().IDUtenteCorrente));
    // Set before the picker opens, since the picker works on this same combo. A negative position
    // leaves the combo as it is.
    if (r.posizione >= 0)
        cmbSettori->setCurrentIndex(r.posizione);
    if (r.apriSelettore)
        apriSelettoreSettore();
    // Saved after the picker has closed, so the final choice is remembered. With nothing selected
    // currentIndex() is -1 and "-1" is stored, so a reader must check the range.
    vlt::settings::SaveSetting(kTitoloProgramma, kOpzioni, kUltimoSettore,
                               QString::number(cmbSettori->currentIndex()));
    if (r.mostraSettore)
        lblSettore->setText(cmbSettori->currentText());
}

// A function set in m_selettoreSettore takes the place of the dialog. Either way the callers read
// the outcome from cmbSettori as soon as this returns, so the choice must be finished by then.
void PannelloProtocollo::apriSelettoreSettore() {
    if (m_selettoreSettore) {
        m_selettoreSettore(cmbSettori);
        return;
    }
    frmSelezionaSettore picker(m_conn, Stato().IDUtenteCorrente, cmbSettori, window());
    picker.exec();
}

// Qt runs slots in the order they were connected, so this has to be called after the direction's
// own handler is connected; otherwise StatoDopoDirezione would be given the previous direction.
void PannelloProtocollo::collegaGestoriCampi() {
    connect(cmbTipoCorrispondenza, &QComboBox::currentTextChanged, this,
            [this] { cmbTipoCorrispondenza_Click(); });
    // After the direction's own handler has written box 17.
    for (QRadioButton *o : optEntrataUscita)
        connect(o, &QRadioButton::clicked, this, [this] {
            // The clicked signal comes from the user's action and not from setChecked, so loading
            // an entry does not alter its status; this test also excludes clicks outside editing.
            if (!InModifica())
                return;
            const QString stato = StatoDopoDirezione(testoCasella(CasellaEntrataUscita).trimmed(),
                                                     cmbStatiProtocollo->currentText());
            if (!stato.isEmpty())
                SelezionaStatoProtocollo(stato);
        });
    lblSettore->installEventFilter(new DoppioClic(lblSettore, [this] { lblSettore_DblClick(); }));
}

// E-mail and fax boxes alternate under one caption. The handler is tied to currentTextChanged, so
// it also runs when code changes the type, for instance while an entry is loaded.
void PannelloProtocollo::cmbTipoCorrispondenza_Click() {
    const bool fax = TipoCorrispondenzaFax(cmbTipoCorrispondenza->currentText());
    m_caselle.value(CasellaEmail)->setVisible(!fax);
    m_caselle.value(CasellaFax)->setVisible(fax);
    if (auto *l = findChild<QLabel *>(QStringLiteral("lblEmail")))
        l->setText(LeggiStringaLingua(fax ? QStringLiteral("1277") : QStringLiteral("1278")));
}

// The match is on the whole text and on case; a status missing from the combo leaves the current
// one selected.
void PannelloProtocollo::SelezionaStatoProtocollo(const QString &stato) {
    const int p = cmbStatiProtocollo->findText(stato, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (p >= 0)
        cmbStatiProtocollo->setCurrentIndex(p);
}

void PannelloProtocollo::lblSettore_DblClick() {
    if (!m_bar)
        return;
    const int stato = m_bar->State();
    // A new entry can always change sector, an existing one only if numbering is not separate by
    // sector. The numbering options are read only in the second case, as the first test
    // short-circuits.
    if (!(stato == vlt::rekalon::Inserimento ||
          (stato == vlt::rekalon::Modifica && !LeggiOpzioniNumerazione(m_conn).SeparataPerSettori)))
        return;
    // With a single sector there is nothing to choose, so it is taken and remembered without
    // opening the picker.
    if (cmbSettori->count() == 1) {
        cmbSettori->setCurrentIndex(0);
        vlt::settings::SaveSetting(kTitoloProgramma, kOpzioni, kUltimoSettore, QStringLiteral("0"));
        return;
    }
    // The stored position is checked against the present number of sectors, and a negative result
    // leaves the combo alone.
    const int p = PosizioneUltimoSettore(
        vlt::settings::GetSetting(kTitoloProgramma, kOpzioni, kUltimoSettore), cmbSettori->count());
    if (p >= 0)
        cmbSettori->setCurrentIndex(p);
    apriSelettoreSettore();
    vlt::settings::SaveSetting(kTitoloProgramma, kOpzioni, kUltimoSettore,
                               QString::number(cmbSettori->currentIndex()));
    lblSettore->setText(cmbSettori->currentText());
}
