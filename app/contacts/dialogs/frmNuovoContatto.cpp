/*
 * Takes the data of a new contact, stores it and hands it to the window that asked for it. The
 * country and the legal status reshape one grid of boxes, and Dati() gathers those boxes for both
 * the similar-contact check and the save. Saving runs in a fixed order: pending tax code warnings,
 * similar contact, data check, storing, remembering the country, handing over, closing. From the
 * similar-contact check up to storing, a step that fails leaves the entry on screen. Focus
 * handling and saving share m_avvisoInAttesa and m_avvisiDelSalvataggio, so that a warning is not
 * shown twice.
 */
#include "app/contacts/dialogs/frmNuovoContatto.h"
#include "app/common/FormLayer.h"

#include "app/common/AspettoFinestre.h"
#include "app/common/CampiNuovoContatto.h"
#include "app/common/ControlRoutines.h"
#include "app/common/FinestreCondivise.h"
#include "controls/type-ahead/Miravex8_ML.h"
#include "core/contacts/NazioneRicordata.h"
#include "core/database/TestiColonne.h"
#include "core/startup/RunState.h"
#include "core/text/Language.h"
#include "platform/db/Connection.h"
#include "platform/dialogs/Dialogs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace {
QLabel *didascalia(QWidget *parent) {
    return new QLabel(parent);
}
} // namespace

// Builds and connects the widgets, then leaves the filling to Form_Load. The caller may be null,
// in which case Chiamante() gives an empty name. sezioneNazione is the section under which the
// country is proposed on opening and remembered after a save.
frmNuovoContatto::frmNuovoContatto(vlt::db::Connection &conn, ChiamanteContatto *chiamante, QWidget *parent,
                                   const QString &sezioneNazione)
    : QDialog(parent), m_conn(conn), m_chiamante(chiamante), m_sezioneNazione(sezioneNazione) {
    setObjectName(QStringLiteral("frmNuovoContatto"));
    Frame1 = new QGroupBox(this);
    cmbStatoGiuridico = new QComboBox(Frame1);
    cmbNazione = new QComboBox(Frame1);
    auto riga = [this] { return new QLineEdit(Frame1); };
    txtCognome = riga();
    txtNome = riga();
    txtIndirizzo = riga();
    txtComune = riga();
    txtCap = riga();
    txtProvincia = riga();
    txtFrazione = riga();
    txtTelefono = riga();
    txtFax = riga();
    txtEmail = riga();
    txtPEC = riga();
    txtCodFiscale = riga();
    txtPartitaIVA = riga();
    // A first limit for both code boxes; Form_Load replaces it when the database reports a length
    // for the column.
    txtCodFiscale->setMaxLength(25);
    txtPartitaIVA->setMaxLength(25);
    txtNote = new QPlainTextEdit(Frame1);
    txtNote->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    txtNote->setTabChangesFocus(true);
    txtNote->setFixedHeight(60);
    // One object serves under two types: stkComune keeps it as a plain widget, and
    // AggiornaLayoutPerNazione casts it back without a check. Nothing but a SelettoreComune may be
    // put there.
    auto *selettore =
        new SelettoreComune(m_conn, txtComune, txtCap, txtProvincia, QStringLiteral("1306"), Frame1);
    stkComune = selettore;
    miravexComuni = selettore->miravexComuni();
    chkFormattazioneCampi = new QCheckBox(this);
    chkFormattazioneCampi->setChecked(true);
    cmdSalva = new QPushButton(this);
    cmdAnnulla = new QPushButton(this);
    Timer1 = new QTimer(this);
    Timer1->setInterval(200);

    lblCognome = didascalia(Frame1);
    lblNome = didascalia(Frame1);
    lblProvincia = didascalia(Frame1);
    lblFrazione = didascalia(Frame1);
    lblCodFiscale = didascalia(Frame1);
    auto *griglia = new QGridLayout(Frame1);
    griglia->setColumnStretch(0, 3);
    griglia->setColumnStretch(1, 3);
    griglia->setColumnStretch(2, 2);
    griglia->setColumnStretch(3, 3);
    // Each row of the form takes two grid rows, caption above box: r = 3 puts the caption on grid
    // row 6 and the box on row 7. The text key becomes the caption's object name and "segno" its
    // suffix, both read by CambiaLingua. The buddy link is also how AggiornaLayoutPerNazione finds
    // the caption of a box it moves.
    auto metti = [&](QLabel *l, QWidget *w, int r, int c, const char *chiave, const QString &segno = {}) {
        if (!l)
            l = didascalia(Frame1);
        if (chiave)
            l->setObjectName(QLatin1String(chiave));
        l->setProperty("segno", segno);
        griglia->addWidget(l, r * 2, c);
        griglia->addWidget(w, r * 2 + 1, c);
        l->setBuddy(w);
    };
    metti(nullptr, cmbStatoGiuridico, 0, 0, "FA27", QStringLiteral("*"));
    metti(lblCognome, txtCognome, 0, 1, "FA14", QStringLiteral("*"));
    metti(lblNome, txtNome, 0, 2, "FA13");
    metti(nullptr, cmbNazione, 0, 3, "0343", QStringLiteral("*"));
    metti(nullptr, txtIndirizzo, 1, 0, "0333");
    metti(nullptr, stkComune, 1, 1, "0335");
    metti(nullptr, txtCap, 1, 2, "0337");
    metti(lblProvincia, txtProvincia, 1, 3, "0339");
    metti(lblFrazione, txtFrazione, 2, 0, "0341");
    metti(nullptr, txtTelefono, 2, 1, "FA12");
    metti(nullptr, txtFax, 2, 2, "1277");
    metti(nullptr, txtEmail, 2, 3, "0345");
    metti(nullptr, txtPEC, 3, 0, "FA34");
    metti(lblCodFiscale, txtCodFiscale, 3, 1, "FA32");
    auto *lblIVA = didascalia(Frame1);
    metti(lblIVA, txtPartitaIVA, 3, 2, "FA33");
    // Adding a widget that is already in the grid moves it. Row 7 is 3 * 2 + 1, the same cell as
    // before but two columns wide.
    griglia->addWidget(txtPartitaIVA, 7, 2, 1, 2);
    auto *lblNote = didascalia(Frame1);
    metti(lblNote, txtNote, 4, 0, "0283");
    // Row 9 is 4 * 2 + 1; the notes now span the four columns.
    griglia->addWidget(txtNote, 9, 0, 1, 4);

    auto *nota = new QLabel(this);
    nota->setObjectName(QStringLiteral("lbl2"));
    auto *sotto = new QHBoxLayout;
    sotto->addWidget(chkFormattazioneCampi);
    sotto->addWidget(nota, 1);
    sotto->addWidget(cmdSalva);
    sotto->addWidget(cmdAnnulla);
    auto *l = new QVBoxLayout(this);
    l->addWidget(Frame1);
    l->addLayout(sotto);

    connect(cmdSalva, &QPushButton::clicked, this, &frmNuovoContatto::cmdSalva_Click);
    connect(cmdAnnulla, &QPushButton::clicked, this, &frmNuovoContatto::cmdAnnulla_Click);
    connect(Timer1, &QTimer::timeout, this, &frmNuovoContatto::Timer1_Timer);
    // clicked comes from the user and not from setChecked, so setting the box in code does not run
    // the slot.
    connect(chkFormattazioneCampi, &QCheckBox::clicked, this, &frmNuovoContatto::chkFormattazioneCampi_Click);
    connect(cmbStatoGiuridico, &QComboBox::currentIndexChanged, this,
            &frmNuovoContatto::cmbStatoGiuridico_Click);
    connect(cmbNazione, &QComboBox::currentIndexChanged, this, &frmNuovoContatto::AggiornaLayoutPerNazione);
    const std::pair<QLineEdit *, CampoContatto> formattate[] = {
        {txtCognome, CampoContatto::Cognome},       {txtNome, CampoContatto::Nome},
        {txtIndirizzo, CampoContatto::Indirizzo},   {txtComune, CampoContatto::Comune},
        {txtFrazione, CampoContatto::Frazione},     {txtProvincia, CampoContatto::Provincia},
        {txtEmail, CampoContatto::Email},           {txtPEC, CampoContatto::PEC},
        {txtCodFiscale, CampoContatto::CodFiscale}, {txtPartitaIVA, CampoContatto::PartitaIVA}};
    // The box and its field are copied into the lambda, because the array ends with the
    // constructor. textEdited is raised by typing and not by setText, so text set in code does not
    // start the formatting again.
    for (const auto &[box, campo] : formattate) {
        QLineEdit *b = box;
        const CampoContatto c = campo;
        connect(b, &QLineEdit::textEdited, this, [this, b, c] { FormattaCasella(b, c); });
    }
    // A town picked from the selector is not typed, so no textEdited comes and the two boxes are
    // formatted here.
    connect(selettore, &SelettoreComune::ComuneScelto, this, [this] {
        FormattaCasella(txtComune, CampoContatto::Comune);
        FormattaCasella(txtProvincia, CampoContatto::Provincia);
    });
    // The search goes through nested children too, so a line edit inside the town selector is also
    // watched. The notes box is left out and keeps Enter for new lines.
    for (QWidget *w : findChildren<QWidget *>())
        if (qobject_cast<QLineEdit *>(w) || qobject_cast<QComboBox *>(w) || qobject_cast<QCheckBox *>(w))
            w->installEventFilter(this);
    Form_Load();
}

void frmNuovoContatto::Form_Load() {
    CambiaLingua();
    m_avvisoDuplicatoMostrato = false;
    AggiornaLayoutPerNazione(); // no nation yet: the foreign layout
    const StatoProgramma &s = Stato();
    // Leaves both combos with nothing selected, so it has to come before the country and the
    // status are proposed.
    CaricaNazioniEStatiGiuridici();
    ProponiNazioneRicordata(cmbNazione, m_sezioneNazione);
    // Index 2 is the third entry, so the list must hold at least three.
    if (cmbStatoGiuridico->count() > 2)
        cmbStatoGiuridico->setCurrentIndex(2);
    // Called directly because a shorter list leaves the index at -1 and raises no signal. It also
    // has to follow CambiaLingua, which gives the surname box its caption for a person whatever
    // the status.
    cmbStatoGiuridico_Click();
    // setChecked does not raise clicked, hence the direct call to the slot.
    if (!FormattazioneAutomatica(m_conn, s.IDUtenteCorrente)) {
        chkFormattazioneCampi->setChecked(false);
        chkFormattazioneCampi_Click();
    }
    // The boxes take no more than their columns hold.
    const QHash<QString, int> lunghezze = LunghezzeColonne(m_conn, QStringLiteral("Contatti"));
    const std::pair<QLineEdit *, const char *> colonne[] = {{txtCognome, "ragionesociale"},
                                                            {txtNome, "nome"},
                                                            {txtIndirizzo, "indirizzo"},
                                                            {txtComune, "comune"},
                                                            {txtCap, "cap"},
                                                            {txtProvincia, "provincia"},
                                                            {txtFrazione, "frazione"},
                                                            {txtTelefono, "telefono"},
                                                            {txtFax, "numerofax"},
                                                            {txtEmail, "email"},
                                                            {txtPEC, "pec"},
                                                            {txtCodFiscale, "codfiscale"},
                                                            {txtPartitaIVA, "partiva"}};
    // A column that is not found reads as 0 and leaves the box as it was, so txtCodFiscale would
    // stay at 25 characters. QHash matches case exactly, which is why the spelling of the names
    // above matters.
    for (const auto &[casella, colonna] : colonne)
        if (casella && lunghezze.value(QLatin1String(colonna)) > 0)
            casella->setMaxLength(lunghezze.value(QLatin1String(colonna)));
    ApplicaColoreSfondo(this);
    for (QWidget *w : Frame1->findChildren<QWidget *>()) {
        if (qobject_cast<QLineEdit *>(w) || qobject_cast<QPlainTextEdit *>(w) || qobject_cast<QComboBox *>(w))
            vlt::form::paintField(w, vlt::form::FieldState::Editable);
    }
    // setTabOrder places its second widget right after its first, so the chain must be built from
    // front to back: 18 widgets make 17 pairs. Enter follows the same order, since eventFilter
    // moves on with focusNextChild.
    setTabOrder(cmbStatoGiuridico, txtCognome);
    QWidget *ordine[] = {txtCognome,    txtNome,       cmbNazione,   txtIndirizzo,
                         stkComune,     txtCap,        txtProvincia, txtFrazione,
                         txtTelefono,   txtFax,        txtEmail,     txtPEC,
                         txtCodFiscale, txtPartitaIVA, txtNote,      chkFormattazioneCampi,
                         cmdSalva,      cmdAnnulla};
    for (size_t i = 0; i + 1 < std::size(ordine); ++i)
        setTabOrder(ordine[i], ordine[i + 1]);
    CentraSulloSchermo(this);
    cmbStatoGiuridico->setFocus();
}

void frmNuovoContatto::CambiaLingua() {
    setWindowTitle(kTitoloProgramma + QStringLiteral(" - ") + LeggiStringaLingua(QStringLiteral("CL01")));
    cmdSalva->setText(LeggiStringaLingua(QStringLiteral("CL02")));
    cmdAnnulla->setText(LeggiStringaLingua(QStringLiteral("0472")));
    chkFormattazioneCampi->setText(LeggiStringaLingua(QStringLiteral("FA39")));
    // The town's caption names the stack: both of its boxes are heard by it.
    const QString comune = LeggiStringaLingua(QStringLiteral("0335"));
    txtComune->setAccessibleName(comune);
    if (QLineEdit *t = miravexComuni ? miravexComuni->TextBox() : nullptr)
        t->setAccessibleName(comune);
    // Captions made by metti are known by their "segno" property. An empty suffix still counts as
    // valid, so captions without an asterisk are translated too. The footnote has no such property
    // and is found by its name.
    for (QLabel *l : findChildren<QLabel *>()) {
        if (l->objectName() == QLatin1String("lbl2"))
            l->setText(QStringLiteral("* ") + LeggiStringaLingua(QStringLiteral("1909")));
        else if (l->property("segno").isValid())
            l->setText(LeggiStringaLingua(l->objectName()) + l->property("segno").toString());
    }
}

// A list that fails to open leaves its combo unfilled. Both selections are cleared at the end,
// because filling a combo may select an entry by itself.
void frmNuovoContatto::CaricaNazioniEStatiGiuridici() {
    vlt::db::Recordset stati = ElencoStatiGiuridici(m_conn);
    if (stati.isOpen())
        FillComboWhitRecordset(cmbStatoGiuridico, stati, QString(), 0);
    vlt::db::Recordset nazioni = ElencoNazioni(m_conn);
    if (nazioni.isOpen())
        FillComboWhitRecordset(cmbNazione, nazioni, QString(), 0);
    cmbStatoGiuridico->setCurrentIndex(-1);
    cmbNazione->setCurrentIndex(-1);
}

QString frmNuovoContatto::Chiamante() const {
    return m_chiamante ? m_chiamante->Chiamante() : QString();
}

// Reads the boxes as they stand, untrimmed and hidden ones included, so text typed before a change
// of layout is still part of the contact. A combo without a selection gives an empty variant as
// its ID.
DatiNuovoContatto frmNuovoContatto::Dati() const {
    DatiNuovoContatto d;
    d.StatoGiuridico = cmbStatoGiuridico->currentText();
    d.IDStatoGiuridico =
        cmbStatoGiuridico->currentIndex() >= 0 ? cmbStatoGiuridico->currentData() : QVariant();
    d.RagioneSociale = txtCognome->text();
    d.Nome = txtNome->text();
    d.Nazione = cmbNazione->currentText();
    d.IDCountry = cmbNazione->currentIndex() >= 0 ? cmbNazione->currentData() : QVariant();
    d.Indirizzo = txtIndirizzo->text();
    d.Comune = txtComune->text();
    d.CAP = txtCap->text();
    d.Provincia = txtProvincia->text();
    d.Frazione = txtFrazione->text();
    d.Telefono = txtTelefono->text();
    d.Fax = txtFax->text();
    d.Email = txtEmail->text();
    d.PEC = txtPEC->text();
    d.CodFiscale = txtCodFiscale->text();
    d.PartitaIVA = txtPartitaIVA->text();
    d.Note = txtNote->toPlainText();
    return d;
}

// Runs on loading and whenever the country changes. CampiVisibili decides which boxes show, while
// the positions below depend on the layout being Italy or not. The two must agree: a hamlet box
// shown abroad would share column 0 with the telephone.
void frmNuovoContatto::AggiornaLayoutPerNazione() {
    const DisposizioneIndirizzo d = DisposizionePerNazione(cmbNazione->currentText());
    const CampiIndirizzoVisibili v = CampiVisibili(PannelloContatto::NuovoContatto, d);
    auto *g = static_cast<QGridLayout *>(Frame1->layout());
    txtFrazione->setVisible(v.frazione);
    lblFrazione->setVisible(v.frazione);
    txtCodFiscale->setVisible(v.codiceFiscale);
    lblCodFiscale->setVisible(v.codiceFiscale);
    txtProvincia->setVisible(v.provincia);
    lblProvincia->setVisible(v.provincia);
    static_cast<SelettoreComune *>(stkComune)->MostraSelettore(v.selettoreComune);
    // The boxes left on a row take the room of the hidden ones.
    auto sposta = [g](QWidget *w, int riga, int col, int span) {
        QWidget *l = nullptr;
        for (QLabel *x : w->parentWidget()->findChildren<QLabel *>())
            if (x->buddy() == w)
                l = x;
        if (l)
            g->addWidget(l, riga * 2, col, 1, span);
        g->addWidget(w, riga * 2 + 1, col, 1, span);
    };
    const bool italia = d == DisposizioneIndirizzo::Italia;
    // The four columns stay filled either way. On row 2 Italy has hamlet, telephone, fax and email
    // in one column each; elsewhere telephone and fax start at column 0 and email takes two. On
    // row 3 the VAT box goes from two columns to three.
    sposta(txtCap, 1, 2, italia ? 1 : 2);
    sposta(txtTelefono, 2, italia ? 1 : 0, 1);
    sposta(txtFax, 2, italia ? 2 : 1, 1);
    sposta(txtEmail, 2, italia ? 3 : 2, italia ? 1 : 2);
    sposta(txtPartitaIVA, 3, italia ? 2 : 1, italia ? 2 : 3);
}

// Whatever is not recognised as a person gets the organisation form, with one wide name box. The
// caption of the surname box changes with it, but the same box feeds RagioneSociale in both cases.
void frmNuovoContatto::cmbStatoGiuridico_Click() {
    const bool persona =
        FormaStatoGiuridico(m_conn, cmbStatoGiuridico->currentText()) == FormaGiuridica::Persona;
    auto *g = static_cast<QGridLayout *>(Frame1->layout());
    if (persona) {
        lblNome->setText(LeggiStringaLingua(QStringLiteral("FA13")));
        lblCognome->setText(LeggiStringaLingua(QStringLiteral("FA14")) + QStringLiteral("*"));
        g->addWidget(txtCognome, 1, 1, 1, 1);
    } else {
        lblNome->clear();
        lblCognome->setText(LeggiStringaLingua(QStringLiteral("0462")) + QStringLiteral("*"));
        // Two columns wide, so the box also covers the place of the hidden first name.
        g->addWidget(txtCognome, 1, 1, 1, 2);
    }
    // An organisation's first-name box keeps its text, and it is stored.
    txtNome->setEnabled(persona);
    txtNome->setVisible(persona);
}

void frmNuovoContatto::chkFormattazioneCampi_Click() {
    ImpostaFormattazioneAutomatica(m_conn, Stato().IDUtenteCorrente, chkFormattazioneCampi->isChecked());
}

// Does nothing while the formatting box is unticked. The country is read at each call, since the
// format of a field can depend on it.
void frmNuovoContatto::FormattaCasella(QLineEdit *box, CampoContatto campo) {
    if (chkFormattazioneCampi->isChecked())
        FormattaCasellaContatto(
            box, FormattazioneCampo(PannelloContatto::NuovoContatto, campo, cmbNazione->currentText()));
}

// True means that a warning was shown, and cmdSalva_Click then stops without storing: going on
// takes another press of Save. The window passes itself both as parent and as the one whose entry
// may be given up.
bool frmNuovoContatto::AvvisaContattoSimile() {
    const QString esistente = ContattoSimileDaAvvisare(m_conn, Dati(), m_avvisoDuplicatoMostrato);
    if (esistente.isEmpty())
        return false;
    MostraAvvisoContattoSimile(m_conn, this, this, esistente);
    return true;
}

// Closes nothing itself. The timer rejects the dialog 200 ms later, after this call has returned
// to the warning that made it.
void frmNuovoContatto::AnnullaInserimentoContatto(const QString &) {
    Timer1->start();
}

void frmNuovoContatto::Timer1_Timer() {
    // A QTimer repeats until stopped, and this one must fire once.
    Timer1->stop();
    reject();
}

void frmNuovoContatto::AvvisaCodice(QLineEdit *box) {
    vlt::dialogs::ParentWindowScope finestra(this);
    MostraAvvisoCodiceFiscale(box == txtCodFiscale ? CampoContatto::CodFiscale : CampoContatto::PartitaIVA,
                              box->text(), cmbNazione->currentText());
}

void frmNuovoContatto::cmdSalva_Click() {
    vlt::dialogs::ParentWindowScope finestra(this);
    // Saved straight from a box (by a click or a shortcut), its warning has
    // not come yet: it comes before the contact is stored, and only once.
    m_avvisiDelSalvataggio = true;
    // Removing the box from the waiting set makes the call queued by eventFilter find nothing, so
    // the warning is not repeated. The focus test covers a save by shortcut, where the cursor is
    // still in the box and no FocusOut has come.
    for (QLineEdit *box : {txtCodFiscale, txtPartitaIVA})
        if (m_avvisoInAttesa.remove(box) || box->hasFocus())
            AvvisaCodice(box);
    // Held true through the loop because the message box takes the focus from the code box, and
    // that FocusOut would queue a second warning.
    m_avvisiDelSalvataggio = false;
    if (AvvisaContattoSimile())
        return;
    // Read after the warnings, and the same copy is checked, stored and handed over.
    const DatiNuovoContatto d = Dati();
    if (!ControllaDatiNuovoContatto(m_conn, d))
        return;
    // A contact that could not be stored is neither remembered nor handed
    // over: the entry stays on screen.
    const QString id = SalvaNuovoContatto(m_conn, d);
    if (id.isEmpty())
        return;
    m_salvato = id;
    // Placed after the store, so an abandoned or failed entry does not change the country proposed
    // next time.
    RicordaNazione(cmbNazione, m_sezioneNazione);
    // The caller gets trimmed text, while the boxes went to the store as typed.
    ContattoConsegnato c;
    c.IDContatto = id;
    c.Nome = NomeContattoNuovo(d.RagioneSociale, d.Nome);
    c.Indirizzo = d.Indirizzo.trimmed();
    c.Nazione = d.Nazione.trimmed();
    c.Comune = d.Comune.trimmed();
    c.CAP = d.CAP.trimmed();
    c.Provincia = d.Provincia.trimmed();
    c.Frazione = d.Frazione.trimmed();
    c.Email = d.Email.trimmed();
    // The caller's name selects the way of handing over. It is done before accept(), while this
    // window is still open.
    ConsegnaContatto(m_chiamante, ModoNuovoContatto(Chiamante()), c);
    accept();
}

void frmNuovoContatto::cmdAnnulla_Click() {
    reject();
}

bool frmNuovoContatto::eventFilter(QObject *watched, QEvent *event) {
    if (event->type() == QEvent::KeyPress) {
        auto *k = static_cast<QKeyEvent *>(event);
        // Enter moves on as Tab does in single-line boxes, check boxes and combos.
        if ((k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) && watched != miravexComuni &&
            !(miravexComuni->TextBox() && watched == miravexComuni->TextBox())) {
            // The town's type-ahead control and its text box are excluded above, so Enter stays
            // with them. Elsewhere the key is consumed here and does not reach the dialog, where
            // it could press a default button.
            focusNextChild();
            return true;
        }
    } else if (event->type() == QEvent::FocusOut) {
        if ((watched == txtCodFiscale || watched == txtPartitaIVA) && !m_avvisiDelSalvataggio) {
            auto *box = static_cast<QLineEdit *>(watched);
            // Noted before the call is queued, so that a save coming first can take the warning
            // over.
            m_avvisoInAttesa.insert(box);
            // Once the focus has settled, so the box opens over the next field.
            QTimer::singleShot(0, this, [this, box] {
                // Shows nothing if the save has already dealt with this box or if the window has
                // closed in the meantime.
                if (m_avvisoInAttesa.remove(box) && isVisible())
                    AvvisaCodice(box);
            });
        }
    } else if (event->type() == QEvent::FocusIn && watched == txtFrazione) {
        // The hamlet box follows the main address boxes in tab order, so by then there is data to
        // compare. Where the layout hides it, it gets no focus and the check runs on saving. The
        // delay keeps the warning from opening in the middle of the focus change.
        QTimer::singleShot(0, this, [this] {
            if (isVisible())
                AvvisaContattoSimile();
        });
    }
    return QDialog::eventFilter(watched, event);
}
