/*
 * Builds the panel for one user's options, fills it from the stored row and writes changes back.
 * Tick boxes and radio buttons are written by their click handlers, while the two margins and the
 * label printer wait until eventFilter sees the focus leave, or until MemorizzaAllaChiusura.
 * Loading sets m_caricamento, so the handlers set off by filling the controls store nothing;
 * before a user is loaded m_idUtente is 0 and nothing is stored either. A tick or choice whose
 * write fails goes back to its former state.
 */
#include "app/options/PannelloOpzioniUtente.h"

#include "app/common/FormLayer.h"
#include "app/common/NomiPulsanti.h"
#include "core/options/OpzioniInstallazione.h"
#include "core/print/FontCodiceABarre.h"
#include "core/startup/ErrorReport.h"
#include "core/startup/RunState.h"
#include "core/text/Language.h"
#include "platform/dialogs/Dialogs.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPrinterInfo>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

using namespace vlt;

// Asked at each load and at each tick of the barcode box; the answer is not kept here.
std::function<bool()> PannelloOpzioniUtente::FontCodiceABarrePresente = [] {
    return FontInstallato(kFontCodiceABarre);
};
// Asked once, by the constructor: a printer added later does not appear in a panel already open.
std::function<QStringList()> PannelloOpzioniUtente::ElencoStampanti = [] {
    return QPrinterInfo::availablePrinterNames();
};

// testo is called at the click, not here, so the box shows the language in force at that moment.
// The window is looked up at the click too, because the panel may be placed in its dialog only
// after this has run.
QToolButton *IconaInformazioni(QWidget *parent, const std::function<QString()> &testo) {
    auto *b = new QToolButton(parent);
    b->setIcon(parent->style()->standardIcon(QStyle::SP_MessageBoxInformation));
    b->setAutoRaise(true);
    b->setCursor(Qt::PointingHandCursor);
    QObject::connect(b, &QToolButton::clicked, parent, [parent, testo] {
        dialogs::ParentWindowScope finestra(parent->window());
        dialogs::MsgBox(testo(), dialogs::Information | dialogs::OKOnly, kTitoloProgramma);
    });
    // The tooltip is still empty here; SpiegaInformazioni fills it once the captions are known.
    NominaPulsanteDaSuggerimento(b);
    return b;
}

// The caption loses its closing colons and the blanks around them before it replaces the [F] mark
// in the text: "Margini : :" becomes "Margini". A caption made of colons alone ends up empty,
// which also ends the loop.
void SpiegaInformazioni(QToolButton *icona, const QString &argomento) {
    QString a = argomento.trimmed();
    while (a.endsWith(QLatin1Char(':')))
        a = a.chopped(1).trimmed();
    icona->setToolTip(LeggiStringaLingua("OU06").replace(QStringLiteral("[F]"), a));
}

// No user is set yet, so nothing done here reaches the database. The Tab order and CambiaLingua
// come last because they need the controls, labels and icons created before them.
PannelloOpzioniUtente::PannelloOpzioniUtente(db::Connection &conn, OpzioniUtenteCorrente &opzioni,
                                             QWidget *parent)
    : QWidget(parent), m_conn(conn), m_opzioni(opzioni) {
    chkOrdinamentoProtocolliCrescente = new QCheckBox(this);
    chkOrdinamentoPraticheCrescente = new QCheckBox(this);
    chkMostraNoteProtocollo = new QCheckBox(this);
    chkEstraiAllegatiDaEmail = new QCheckBox(this);
    auto *generale = new QVBoxLayout;
    generale->addWidget(chkOrdinamentoProtocolliCrescente);
    generale->addWidget(chkOrdinamentoPraticheCrescente);
    generale->addWidget(chkMostraNoteProtocollo);
    auto *riga = new QHBoxLayout;
    riga->addWidget(chkEstraiAllegatiDaEmail);
    m_informazioni[0] = IconaInformazioni(this, [] {
        return LeggiStringaLingua("0944") + QStringLiteral("\r\n\r\n") + LeggiStringaLingua("0014") +
               QStringLiteral("\r\n") + LeggiStringaLingua("0946");
    });
    riga->addWidget(m_informazioni[0]);
    riga->addStretch();
    generale->addLayout(riga);

    fraAssociazione = new QGroupBox(this);
    auto *la = new QGridLayout(fraAssociazione);
    auto *gruppoA = new QButtonGroup(this);
    // The button id is the array index, which is also the number stored in DopoAssociazioneFile.
    for (int i = 0; i < 3; ++i) {
        optAssociazioneFile[i] = new QRadioButton(fraAssociazione);
        gruppoA->addButton(optAssociazioneFile[i], i);
        la->addWidget(optAssociazioneFile[i], i, 0);
    }
    m_informazioni[1] = IconaInformazioni(this, [] { return LeggiStringaLingua("0942"); });
    la->addWidget(m_informazioni[1], 0, 1);

    fraInvioEmail = new QGroupBox(this);
    chkNumProtocolloInEmail = new QCheckBox(fraInvioEmail);
    auto *le = new QGridLayout(fraInvioEmail);
    le->addWidget(chkNumProtocolloInEmail, 0, 0, 1, 2);
    auto *gruppoE = new QButtonGroup(this);
    // Shown as designed: client, Outlook, then direct SMTP.
    const int ordine[3] = {0, 2, 1};
    // r is the place on screen, i the number stored and used as button id: r = 1 gives i = 2, so
    // the Outlook button sits in grid row 2 under id 2. Row 0 holds the tick box, hence r + 1.
    for (int r = 0; r < 3; ++r) {
        const int i = ordine[r];
        optInvioEmail[i] = new QRadioButton(fraInvioEmail);
        gruppoE->addButton(optInvioEmail[i], i);
        le->addWidget(optInvioEmail[i], r + 1, 0);
    }
    m_informazioni[2] = IconaInformazioni(this, [] {
        return LeggiStringaLingua("0950") + QStringLiteral("\r\n") + LeggiStringaLingua("0951") +
               QStringLiteral("\r\n") + LeggiStringaLingua("0952") + QStringLiteral("\r\n") +
               LeggiStringaLingua("0953");
    });
    le->addWidget(m_informazioni[2], 1, 1);

    fraEtichette = new QGroupBox(this);
    chkCodBarre = new QCheckBox(fraEtichette);
    fraMargini = new QGroupBox(fraEtichette);
    txtMargineEtichettaSinistro = new QLineEdit(fraMargini);
    txtMargineEtichettaSuperiore = new QLineEdit(fraMargini);
    // Leaving one of these boxes is noticed by eventFilter, which starts the write.
    for (QLineEdit *t : {txtMargineEtichettaSinistro, txtMargineEtichettaSuperiore}) {
        t->setMaxLength(20);
        t->installEventFilter(this);
    }
    auto *lm = new QGridLayout(fraMargini);
    auto *lbl1 = new QLabel(fraMargini), *lbl2 = new QLabel(fraMargini);
    lm->addWidget(lbl1, 0, 0);
    lm->addWidget(lbl2, 0, 1);
    lm->addWidget(txtMargineEtichettaSinistro, 1, 0);
    lm->addWidget(txtMargineEtichettaSuperiore, 1, 1);
    cmbStampanti = new QComboBox(fraEtichette);
    cmbStampanti->installEventFilter(this);
    auto *lbl50 = new QLabel(fraEtichette);
    lbl50->setBuddy(cmbStampanti); // a combo box is heard by its label alone
    auto *lt = new QVBoxLayout(fraEtichette);
    lt->addWidget(chkCodBarre);
    lt->addWidget(fraMargini);
    lt->addWidget(lbl50);
    lt->addWidget(cmbStampanti);
    // CambiaLingua finds these labels by position: left margin, top margin, printer.
    m_etichette = {lbl1, lbl2, lbl50};
    // A text refused over another computer's is offered again once retyped.
    connect(txtMargineEtichettaSinistro, &QLineEdit::textEdited, this,
            [this] { m_mostrati.riscritto(QStringLiteral("MargineSinistroEtichetta")); });
    connect(txtMargineEtichettaSuperiore, &QLineEdit::textEdited, this,
            [this] { m_mostrati.riscritto(QStringLiteral("MargineSuperioreEtichetta")); });
    // activated comes only from a choice by the user, even of the same printer again, so setting
    // the index in code does not lift a refusal.
    connect(cmbStampanti, &QComboBox::activated, this,
            [this] { m_mostrati.riscritto(QStringLiteral("StampanteEtichette")); });

    auto *l = new QGridLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    l->addLayout(generale, 0, 0);
    l->addWidget(fraAssociazione, 0, 1);
    l->addWidget(fraEtichette, 1, 0);
    l->addWidget(fraInvioEmail, 1, 1);

    for (const QString &p : ElencoStampanti())
        cmbStampanti->addItem(p);
    // The first item added to an empty combo box becomes current; without this line a printer
    // would look chosen before any row is loaded.
    cmbStampanti->setCurrentIndex(-1);

    // These options need no more than the write and the in-memory copy, so they share one handler.
    // The string is the column name and serves for both.
    const std::pair<QCheckBox *, const char *> flag[] = {
        {chkOrdinamentoProtocolliCrescente, "OrdinamentoProtocolliCrescente"},
        {chkOrdinamentoPraticheCrescente, "OrdinamentoPraticheCrescente"},
        {chkEstraiAllegatiDaEmail, "EstraiAllegatiDaEmail"},
        {chkNumProtocolloInEmail, "NumProtocolloInEmail"}};
    for (const auto &[box, colonna] : flag) {
        const QString c = QLatin1String(colonna);
        // The named capture is needed because a structured binding cannot be captured directly
        // before C++20.
        connect(box, &QCheckBox::toggled, this, [this, box = box, c] { chkFlag_Click(box, c); });
    }
    connect(chkMostraNoteProtocollo, &QCheckBox::toggled, this,
            &PannelloOpzioniUtente::chkMostraNoteProtocollo_Click);
    connect(chkCodBarre, &QCheckBox::toggled, this, &PannelloOpzioniUtente::chkCodBarre_Click);
    // idClicked is not raised by setChecked, so loading and rimettiScelta do not run these two
    // handlers.
    connect(gruppoE, &QButtonGroup::idClicked, this, &PannelloOpzioniUtente::optInvioEmail_Click);
    connect(gruppoA, &QButtonGroup::idClicked, this, &PannelloOpzioniUtente::optAssociazioneFile_Click);
    vlt::form::tabOrder(OrdineDiLettura());
    CambiaLingua();
}

// The e-mail buttons are listed as 0, 2, 1 because that is their order on screen; a change to
// ordine in the constructor must be repeated here.
QList<QWidget *> PannelloOpzioniUtente::OrdineDiLettura() const {
    // The left column top to bottom, then the right one.
    return {chkOrdinamentoProtocolliCrescente,
            chkOrdinamentoPraticheCrescente,
            chkMostraNoteProtocollo,
            chkEstraiAllegatiDaEmail,
            m_informazioni[0],
            chkCodBarre,
            txtMargineEtichettaSinistro,
            txtMargineEtichettaSuperiore,
            cmbStampanti,
            optAssociazioneFile[0],
            optAssociazioneFile[1],
            optAssociazioneFile[2],
            m_informazioni[1],
            chkNumProtocolloInEmail,
            optInvioEmail[0],
            optInvioEmail[2],
            optInvioEmail[1],
            m_informazioni[2]};
}

// The text keys do not follow the array index (association button 1 takes FO31, button 2 takes
// FO30), so a pair must not be reordered by its number.
void PannelloOpzioniUtente::CambiaLingua() {
    chkOrdinamentoProtocolliCrescente->setText(LeggiStringaLingua("FO16"));
    chkOrdinamentoPraticheCrescente->setText(LeggiStringaLingua("1939"));
    chkMostraNoteProtocollo->setText(LeggiStringaLingua("FO33"));
    chkEstraiAllegatiDaEmail->setText(LeggiStringaLingua("FO34"));
    fraAssociazione->setTitle(LeggiStringaLingua("FO28"));
    optAssociazioneFile[0]->setText(LeggiStringaLingua("FO29"));
    optAssociazioneFile[1]->setText(LeggiStringaLingua("FO31"));
    optAssociazioneFile[2]->setText(LeggiStringaLingua("FO30"));
    fraInvioEmail->setTitle(LeggiStringaLingua("FO18"));
    chkNumProtocolloInEmail->setText(LeggiStringaLingua("FO20"));
    optInvioEmail[0]->setText(LeggiStringaLingua("FO22"));
    optInvioEmail[1]->setText(LeggiStringaLingua("FO21"));
    optInvioEmail[2]->setText(LeggiStringaLingua("FO23"));
    fraEtichette->setTitle(LeggiStringaLingua("FO04"));
    chkCodBarre->setText(LeggiStringaLingua("FO08"));
    fraMargini->setTitle(LeggiStringaLingua("FO05"));
    static_cast<QLabel *>(m_etichette[0])->setText(LeggiStringaLingua("FO07"));
    static_cast<QLabel *>(m_etichette[1])->setText(LeggiStringaLingua("FO06"));
    static_cast<QLabel *>(m_etichette[2])->setText(LeggiStringaLingua("FO09"));
    // ScriviSeCambiato uses these names to tell the user which margin was refused.
    vlt::form::setAccessibleNames({{txtMargineEtichettaSinistro, LeggiStringaLingua("FO07")},
                                   {txtMargineEtichettaSuperiore, LeggiStringaLingua("FO06")}});
    // The tooltips are built from the captions set above, so these calls must follow them.
    SpiegaInformazioni(m_informazioni[0], chkEstraiAllegatiDaEmail->text());
    SpiegaInformazioni(m_informazioni[1], fraAssociazione->title());
    SpiegaInformazioni(m_informazioni[2], fraInvioEmail->title());
}

// The result is the stored number, not the place on screen: the second button shown gives 2. With
// no button checked, as before the first load, it is the default client route.
int PannelloOpzioniUtente::ModoInvio() const {
    for (int i = 0; i < 3; ++i)
        if (optInvioEmail[i]->isChecked())
            return i;
    return InvioClientPredefinito;
}

// First brings the row into its normal form, then reads it, then shows it and copies it into
// m_opzioni. On failure the controls keep what they showed, and RouteCambiata still gets the
// default route so that the dialog is left in a defined state.
bool PannelloOpzioniUtente::CaricaImpostazioniUtente(int IDUtente) {
    m_idUtente = IDUtente;
    {
        // The row is stored as it is shown, so the send command takes the
        // route shown here.
        dialogs::ParentWindowScope finestra(window());
        NormalizzaOpzioniUtente(m_conn, IDUtente);
    }
    // v is empty both when the row is gone and when the read failed; letto tells the two apart.
    bool letto = false;
    const std::optional<ValoriOpzioniUtente> v = LeggiOpzioniUtente(m_conn, IDUtente, &letto);
    if (!v) {
        dialogs::ParentWindowScope finestra(window());
        // A row another program deleted meanwhile, or a read that failed.
        if (letto)
            MostraAvviso(QStringLiteral("TS04"));
        else
            MostraErroreDatabase(QStringLiteral("CaricaImpostazioniUtente "), m_conn, true);
        if (RouteCambiata)
            RouteCambiata(InvioClientPredefinito);
        return false;
    }
    // The stored values are shown, not stored again.
    m_caricamento = true;
    optInvioEmail[v->ModoInvio]->setChecked(true);
    m_modoInvio = v->ModoInvio;
    // Without the barcode font here the box shows clear for this computer;
    // the user's row keeps the option for the others.
    const bool codBarre = v->StampaCodBarre && FontCodiceABarrePresente();
    chkCodBarre->setChecked(codBarre);
    // The click handler returned at once because of m_caricamento, so the in-memory copy is set by
    // hand, as for the other options below. With the option stored on and no font, box and copy
    // are off while the row stays on.
    m_opzioni.StampaCodBarre = codBarre;
    txtMargineEtichettaSinistro->setText(v->MargineSinistroEtichetta);
    txtMargineEtichettaSuperiore->setText(v->MargineSuperioreEtichetta);
    chkEstraiAllegatiDaEmail->setChecked(v->EstraiAllegatiDaEmail);
    m_stampanteMemorizzata = v->StampanteEtichette;
    cmbStampanti->setCurrentIndex(
        cmbStampanti->findText(v->StampanteEtichette, Qt::MatchExactly | Qt::MatchCaseSensitive));
    // What is shown now is what a close compares with: a value another
    // computer stores meanwhile stays unless this user changes it here.
    m_mostrati = {};
    // The text is taken back from the box, not from v: the box cuts a stored text longer than 20
    // characters, and the cut must not count as a change by the user.
    m_mostrati.mostra(QStringLiteral("MargineSinistroEtichetta"), txtMargineEtichettaSinistro->text());
    m_mostrati.mostra(QStringLiteral("MargineSuperioreEtichetta"), txtMargineEtichettaSuperiore->text());
    // A printer not installed here shows none, but is the one stored.
    m_mostrati.mostra(QStringLiteral("StampanteEtichette"), v->StampanteEtichette);
    // A stored number outside the three choices is brought to the nearest one, 7 to 2 and -1 to 0,
    // before it is used as an index.
    m_associazione = qBound(0, v->DopoAssociazioneFile, 2);
    optAssociazioneFile[m_associazione]->setChecked(true);
    chkMostraNoteProtocollo->setChecked(v->NoteInListaProtocolli);
    chkOrdinamentoProtocolliCrescente->setChecked(v->OrdinamentoProtocolliCrescente);
    chkOrdinamentoPraticheCrescente->setChecked(v->OrdinamentoPraticheCrescente);
    chkNumProtocolloInEmail->setChecked(v->NumProtocolloInEmail);
    m_opzioni.EstraiAllegatiDaEmail = v->EstraiAllegatiDaEmail;
    m_opzioni.NoteInListaProtocolli = v->NoteInListaProtocolli;
    m_opzioni.OrdinamentoProtocolliCrescente = v->OrdinamentoProtocolliCrescente;
    m_opzioni.OrdinamentoPraticheCrescente = v->OrdinamentoPraticheCrescente;
    m_opzioni.NumProtocolloInEmail = v->NumProtocolloInEmail;
    // Cleared only after the last setChecked; any earlier, the remaining boxes would write back
    // the values just read.
    m_caricamento = false;
    // The radio button was checked in code, which runs no click handler, so the route is announced
    // here.
    if (RouteCambiata)
        RouteCambiata(v->ModoInvio);
    return true;
}

// True means that there is nothing to put back, not that a write took place: during loading, or
// without a user, it stores nothing and still returns true.
bool PannelloOpzioniUtente::Scrivi(const QString &colonna, const QVariant &valore) {
    if (m_caricamento || m_idUtente == 0)
        return true;
    dialogs::ParentWindowScope finestra(window());
    return ScriviOpzioneUtente(m_conn, m_idUtente, colonna, valore);
}

// A tick the database did not take (the failure already told) is put back:
// the box shows what is stored.
bool PannelloOpzioniUtente::ScriviSpunta(QCheckBox *box, const QString &colonna) {
    if (Scrivi(colonna, box->isChecked()))
        return true;
    // Without the blocker the reversal would raise toggled again and the handler would start a
    // second write.
    const QSignalBlocker fermo(box);
    box->setChecked(!box->isChecked());
    return false;
}

// Hands the text to m_mostrati, which decides whether a write is due. The caption is worked out
// first because a refusal names the box: the margins have an accessible name, the printer list is
// found through the label whose buddy it is.
bool PannelloOpzioniUtente::ScriviSeCambiato(const QString &colonna, const QString &testo, QWidget *box) {
    if (m_caricamento || m_idUtente == 0)
        return true;
    // Named as the clerk hears the box (a combo box by its label).
    QString didascalia = box->accessibleName();
    for (const QLabel *l : findChildren<QLabel *>())
        if (didascalia.isEmpty() && l->buddy() == box)
            didascalia = l->text();
    // The text is passed twice, once for the comparison and once as the value to store.
    return m_mostrati.scrivi(m_conn, QStringLiteral("Utenti"), QStringLiteral("IDUtente = ?"), {m_idUtente},
                             colonna, testo, testo, didascalia, window());
}

// The in-memory copy follows only after the write has succeeded, so after a failure box, row and
// copy still agree.
void PannelloOpzioniUtente::chkFlag_Click(QCheckBox *box, const QString &colonna) {
    if (m_caricamento)
        return;
    if (ScriviSpunta(box, colonna))
        AggiornaOpzioneUtenteInMemoria(m_opzioni, colonna, box->isChecked());
}

void PannelloOpzioniUtente::chkMostraNoteProtocollo_Click() {
    if (m_caricamento)
        return;
    // Stored first: the register reads the column when it rebuilds its list.
    if (!ScriviSpunta(chkMostraNoteProtocollo, QStringLiteral("NoteInListaProtocolli")))
        return;
    const bool v = chkMostraNoteProtocollo->isChecked();
    m_opzioni.NoteInListaProtocolli = v;
    // Reached only once the column is stored; after a failed write neither the layout nor the open
    // sections are touched.
    MemorizzaLayoutOpzione(QStringLiteral("NoteInListaProtocolli"), v);
    if (ApplicaAlleSezioni)
        ApplicaAlleSezioni(QStringLiteral("NoteInListaProtocolli"), v);
}

void PannelloOpzioniUtente::chkCodBarre_Click() {
    if (m_caricamento)
        return;
    // A tick without the font is taken back. The signal is left unblocked on purpose of the store:
    // setChecked(false) enters this handler again, where the box is now clear, the font is not
    // asked for, and the branch below writes the option off.
    if (chkCodBarre->isChecked() && !FontCodiceABarrePresente()) {
        chkCodBarre->setChecked(false); // stores the option off
        m_opzioni.StampaCodBarre = false;
        emit FontMancante();
        return;
    }
    if (ScriviSpunta(chkCodBarre, QStringLiteral("StampaCodBarre")))
        m_opzioni.StampaCodBarre = chkCodBarre->isChecked();
}

// Without a user, or while loading, the choice is accepted without a write. If the write fails,
// m_modoInvio still holds the earlier route: with 0 stored and 1 clicked, button 0 is checked
// again and RouteCambiata is not called.
void PannelloOpzioniUtente::optInvioEmail_Click(int indice) {
    if (!m_caricamento && m_idUtente != 0 && !ScriviModoInvioEmail(m_conn, m_idUtente, indice)) {
        dialogs::ParentWindowScope finestra(window());
        MostraErroreDatabase(QStringLiteral("ScriviModoInvioEmail "), m_conn, false, {},
                             LeggiStringaLingua("OU07"));
        rimettiScelta(optInvioEmail, m_modoInvio);
        return;
    }
    m_modoInvio = indice;
    if (RouteCambiata)
        RouteCambiata(indice);
}

// m_associazione changes only after Scrivi succeeds, so it is the choice to go back to when the
// write fails.
void PannelloOpzioniUtente::optAssociazioneFile_Click(int indice) {
    if (Scrivi(QStringLiteral("DopoAssociazioneFile"), indice))
        m_associazione = indice;
    else
        rimettiScelta(optAssociazioneFile, m_associazione);
}

// Checking the stored button is enough, as the exclusive group clears the refused one. memorizzata
// must lie between 0 and 2, and the buttons must already belong to a group.
void PannelloOpzioniUtente::rimettiScelta(QRadioButton *const (&scelte)[3], int memorizzata) {
    const QSignalBlocker fermo(scelte[memorizzata]->group());
    scelte[memorizzata]->setChecked(true);
}

bool PannelloOpzioniUtente::eventFilter(QObject *o, QEvent *e) {
    // With no printer selected the combo text is empty; the index test keeps that empty text from
    // replacing a stored printer that is not installed here.
    if (e->type() == QEvent::FocusOut) {
        if (o == txtMargineEtichettaSinistro)
            ScriviSeCambiato(QStringLiteral("MargineSinistroEtichetta"), txtMargineEtichettaSinistro->text(),
                             txtMargineEtichettaSinistro);
        else if (o == txtMargineEtichettaSuperiore)
            ScriviSeCambiato(QStringLiteral("MargineSuperioreEtichetta"),
                             txtMargineEtichettaSuperiore->text(), txtMargineEtichettaSuperiore);
        else if (o == cmbStampanti && cmbStampanti->currentIndex() >= 0)
            ScriviSeCambiato(QStringLiteral("StampanteEtichette"), cmbStampanti->currentText(), cmbStampanti);
    }
    // The event is passed on, so the box still does its own work on losing the focus.
    return QWidget::eventFilter(o, e);
}

// Uses &= and not &&, so a refusal of the first text does not keep the others from being tried. A
// second close with the same refused text returns true, because TestiMostrati does not offer that
// text again.
bool PannelloOpzioniUtente::MemorizzaAllaChiusura() {
    bool scritti = true;
    // A label printer not installed here stays stored for the user's other
    // computers.
    if (cmbStampanti->currentIndex() >= 0)
        scritti &=
            ScriviSeCambiato(QStringLiteral("StampanteEtichette"), cmbStampanti->currentText(), cmbStampanti);
    scritti &= ScriviSeCambiato(QStringLiteral("MargineSinistroEtichetta"),
                                txtMargineEtichettaSinistro->text(), txtMargineEtichettaSinistro);
    scritti &= ScriviSeCambiato(QStringLiteral("MargineSuperioreEtichetta"),
                                txtMargineEtichettaSuperiore->text(), txtMargineEtichettaSuperiore);
    return scritti;
}
