/*
 * Shows one notification about a register entry or a case, and lets the user move its reminder,
 * mark it read or unread, or jump to the record. The base dialog builds the shared controls and
 * does the writing; the two derived dialogs add their rows in the constructor and fill them in
 * their Visualizza method. Vai has to be set before that method runs, because it decides there
 * whether the jump button is enabled. m_avvisoMostrato and m_avvisoRifiutato remember which
 * reminder texts need no writing when the dialog closes.
 */
#include "app/notifications/frmDettagliNotifica.h"

#include "app/common/FormLayer.h"
#include "app/notifications/CalendarioAvviso.h"
#include "app/notifications/frmSegnalaAdUtente.h"
#include "core/register/CondizioniVisibilita.h"
#include "core/startup/ErrorReport.h"
#include "core/startup/RunState.h"
#include "core/text/DateText.h"
#include "core/text/Language.h"
#include "platform/db/RowMerge.h"
#include "platform/dialogs/Dialogs.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

using namespace vlt;

namespace {
QString cartella(const QString &parte) {
    return Stato().CartellaDocumenti + QStringLiteral("/") + parte;
}

// A stored text as a tooltip: shown as typed, never as markup.
QString suggerimentoPiano(const QString &testo) {
    // An empty text stays empty, so that no blank tooltip paragraph is made.
    if (testo.isEmpty())
        return {};
    // Qt guesses from the content whether a tooltip is markup. The paragraph tag settles that
    // guess, the escaping turns a typed "<b>" into visible characters, and pre-wrap keeps the line
    // breaks.
    return QStringLiteral("<p style='white-space:pre-wrap'>") + testo.toHtmlEscaped() +
           QStringLiteral("</p>");
}

QString conteggioFile(const QString &sottocartella) {
    // Without this check a blank name would count the files of the documents folder itself.
    if (sottocartella.trimmed().isEmpty())
        return {};
    const int n = ContaFileCartella(cartella(sottocartella));
    // A negative count leaves the field blank, while an existing count of 0 is shown as "0".
    return n < 0 ? QString() : QString::number(n);
}
} // namespace

// Hands ok back unchanged, so a caller can return the result of a write directly and have a
// failure told on the way. The text for chiave is used only on failure.
bool ScritturaNotificaRiuscita(QWidget *finestra, db::Connection &c, bool ok, const char *chiave) {
    if (!ok) {
        vlt::dialogs::ParentWindowScope scope(finestra);
        MostraErroreDatabase(QStringLiteral("ScritturaNotifica "), c, false, {}, LeggiStringaLingua(chiave));
    }
    return ok;
}

frmDettagliNotifica::frmDettagliNotifica(db::Connection &conn, TipoNotifica tipo, int IDDettaglio,
                                         QWidget *parent)
    : QDialog(parent), m_conn(conn), m_tipo(tipo), m_id(IDDettaglio) {
    // The controls come first: the lines below use the buttons and their captions, and collega()
    // connects them.
    creaControlli();
    // Only the recipient marks it; the sender and others see neither button.
    const DettaglioNotifica d = LeggiNotifica(conn, tipo, IDDettaglio);
    // A notification that was not found hides both buttons. Otherwise the recipient sees exactly
    // one of them, chosen by d.Letto.
    const bool destinatario = d.trovata && d.IDUtente == Stato().IDUtenteCorrente;
    cmdLetto->setVisible(destinatario && !d.Letto);
    cmdDaLeggere->setVisible(destinatario && d.Letto);
    // The jump stays off until a Visualizza method has set m_IDRecord.
    cmdVai->setEnabled(false);
    collega();
    m_avviso.nomina(LeggiStringaLingua("1205"));
    vlt::form::setAccessibleNames({{cmdLetto, cmdLetto->text()},
                                   {cmdDaLeggere, cmdDaLeggere->text()},
                                   {cmdVai, cmdVai->text()},
                                   {cmdOK, cmdOK->text()}});
}

// The fields of the record kind above, the reminder's row and the commands.
void frmDettagliNotifica::creaControlli() {
    using vlt::form::make;
    auto *v = new QVBoxLayout(this);
    // This form is still empty here but already holds its place at the top, so the rows the
    // derived constructors add later appear above the reminder and the commands.
    m_campi = new QFormLayout;
    v->addLayout(m_campi);
    auto *avviso = new QHBoxLayout;
    auto *etichetta = make<QLabel>(this, QStringLiteral("lblDataAvviso"));
    etichetta->setText(LeggiStringaLingua("1205") + QStringLiteral(":"));
    avviso->addWidget(etichetta);
    m_avviso = ControlliAvviso::crea(this);
    // A second pointer to the same box, not another control: what sposta() writes is what
    // ScriviAvviso() reads.
    txtDataAvviso = m_avviso.txtDataAvviso;
    // A small button: the box keeps the room for a date with its time.
    m_avviso.cmdDataAvviso->setFixedWidth(m_avviso.cmdDataAvviso->fontMetrics().height() * 2);
    avviso->addLayout(m_avviso.riga(), 1);
    v->addLayout(avviso);
    cmdLetto = make<QPushButton>(this, QStringLiteral("cmdLetto"));
    cmdDaLeggere = make<QPushButton>(this, QStringLiteral("cmdDaLeggere"));
    cmdVai = make<QPushButton>(this, QStringLiteral("cmdVai"));
    cmdOK = make<QPushButton>(this, QStringLiteral("cmdOK"));
    // The jump's caption depends on m_tipo, which the constructor's initialiser list has set
    // before this runs.
    vlt::form::setCaptions(this, {{"cmdLetto", "PN04"},
                                  {"cmdDaLeggere", "FN03"},
                                  {"cmdVai", m_tipo == TipoNotifica::Protocollo ? "PN02" : "FP20"},
                                  {"cmdOK", "1833"}});
    // The entry without a widget takes the free width and pushes OK to the far end.
    v->addLayout(vlt::form::cell({{cmdLetto}, {cmdDaLeggere}, {cmdVai}, {nullptr, 1}, {cmdOK}}));
}

// Qt runs the slots of a signal in the order they were connected. crea() has already connected the
// shifts, so by the time ScriviAvviso() runs the box holds the moved time. Connecting these
// earlier would write the old one.
void frmDettagliNotifica::collega() {
    // Each shift is written at once.
    for (QPushButton *b : {m_avviso.cmdTogli1Ora, m_avviso.cmdAumenta1Ora, m_avviso.cmdAumenta30Minuti})
        connect(b, &QPushButton::clicked, this, &frmDettagliNotifica::ScriviAvviso);
    // The calendar has its own handler because a pick that was cancelled must write nothing.
    connect(m_avviso.cmdDataAvviso, &QPushButton::clicked, this, &frmDettagliNotifica::cmdDataAvviso_Click);
    connect(cmdLetto, &QPushButton::clicked, this, &frmDettagliNotifica::cmdLetto_Click);
    connect(cmdDaLeggere, &QPushButton::clicked, this, &frmDettagliNotifica::cmdDaLeggere_Click);
    connect(cmdOK, &QPushButton::clicked, this, &frmDettagliNotifica::cmdOK_Click);
    connect(cmdVai, &QPushButton::clicked, this, &frmDettagliNotifica::cmdVai_Click);
}

// Hiding lasts: the Visualizza methods change only whether the button is enabled, not whether it
// is shown.
void frmDettagliNotifica::NascondiVai() {
    cmdVai->hide();
}

// Adds a row at the end of m_campi, so the order of the calls is the order on screen. The returned
// label stays empty until a Visualizza method fills it.
QLabel *frmDettagliNotifica::riga(const QString &nome, const char *chiave, bool duePunti) {
    auto *valore = vlt::form::make<QLabel>(this, nome);
    // What the sender typed is shown as typed: no markup, no pictures.
    valore->setTextFormat(Qt::PlainText);
    valore->setTextInteractionFlags(Qt::TextSelectableByMouse);
    valore->setWordWrap(true);
    m_campi->addRow(LeggiStringaLingua(chiave) + (duePunti ? QStringLiteral(":") : QString()), valore);
    return valore;
}

// Does what a click on a shift button does, for any number of seconds. The result of the write is
// not passed on.
void frmDettagliNotifica::SpostaAvviso(int secondi) {
    m_avviso.sposta(secondi);
    ScriviAvviso();
}

// A day picked becomes the reminder (no time) and is written at once.
void frmDettagliNotifica::cmdDataAvviso_Click() {
    if (m_avviso.scegliGiorno())
        ScriviAvviso();
}

// An empty or unreadable box clears the reminder.
// One another computer set meanwhile is named in one box and stays.
bool frmDettagliNotifica::ScriviAvviso() {
    // m_avvisoMostrato goes along as the reminder this user last saw, and ora receives the stored
    // one when that has changed elsewhere. A true result means written; false means the user has
    // been told and the dialog should stay open.
    const QString testo = txtDataAvviso->text();
    QDateTime ora;
    switch (
        ImpostaDataAvvisoMostrata(m_conn, m_tipo, m_id, m_avvisoMostrato, LeggiDataOraTesto(testo), &ora)) {
    case EsitoAvviso::Scritto:
        // The text is now the known one, so closing afterwards does not write it again.
        m_avvisoMostrato = testo;
        // Without the reset, typing a formerly refused text again after another one was written
        // would pass for unchanged and be skipped on closing.
        m_avvisoRifiutato.reset();
        break;
    case EsitoAvviso::CambiatoAltrove: {
        vlt::dialogs::ParentWindowScope finestra(this);
        // An empty result means that the reminder was cleared elsewhere; the box then names it
        // with the CZ02 text instead of a blank.
        const QString memorizzato = TestoAvviso(ora);
        MostraAvviso(QStringLiteral("CZ01"),
                     vlt::db::conflictText(
                         LeggiStringaLingua(QStringLiteral("CZ01")),
                         {{LeggiStringaLingua(QStringLiteral("1205")),
                           memorizzato.isEmpty() ? LeggiStringaLingua(QStringLiteral("CZ02")) : memorizzato}},
                         LeggiStringaLingua(QStringLiteral("CZ09"))));
        // Now seen: a change made after this box is his over it.
        m_avvisoMostrato = memorizzato;
        // Say "A" was shown, "B" typed and "C" stored meanwhile. Now "C" counts as shown and "B"
        // as refused, with "B" still in the box. Pressing OK again closes and leaves "C"; typing
        // "D" first writes "D" over it.
        m_avvisoRifiutato = testo;
        return false;
    }
    // Neither remembered text changes here, so the next attempt to close tries the write again.
    case EsitoAvviso::NonScritto:
        // The date typed stays in its box and the dialog open.
        return ScritturaNotificaRiuscita(this, m_conn, false, "NT10");
    }
    return true;
}

// m_id is the notification's own id, not that of the record, and m_tipo chooses which pair of
// functions it belongs to. A failure is told here, so callers only have to stay open on false.
bool frmDettagliNotifica::SegnaLetta(bool letta) {
    bool ok = true;
    if (m_tipo == TipoNotifica::Protocollo)
        ok = letta ? SegnaProtocolloComeLetto(m_conn, m_id) : SegnaProtocolloComeNonLetto(m_conn, m_id);
    else
        ok = letta ? SegnaPraticaComeLetta(m_conn, m_id) : SegnaPraticaComeNonLetta(m_conn, m_id);
    return ScritturaNotificaRiuscita(this, m_conn, ok, "NT09");
}

// Closing writes the reminder only when this user changed it: one another
// computer set meanwhile stays.
bool frmDettagliNotifica::ScriviAvvisoSeCambiato() {
    // True means the dialog may close: the text is the one shown, the one already refused, or has
    // just been written. The texts themselves are compared, so the same moment typed in another
    // form counts as a change.
    const QString testo = txtDataAvviso->text();
    return testo == m_avvisoMostrato || testo == m_avvisoRifiutato || ScriviAvviso();
}

// A refused reminder keeps the dialog open with the text typed, beside the
// box that names the stored one.
void frmDettagliNotifica::cmdLetto_Click() {
    // The order matters: a reminder that is not stored stops the chain before the notification is
    // marked. If the marking fails instead, the reminder is already stored and a second click does
    // not write it again.
    if (ScriviAvvisoSeCambiato() && SegnaLetta(true))
        accept();
}

void frmDettagliNotifica::cmdDaLeggere_Click() {
    if (SegnaLetta(false))
        accept();
}

void frmDettagliNotifica::cmdOK_Click() {
    // Closes without touching the read mark.
    if (ScriviAvvisoSeCambiato())
        accept();
}

void frmDettagliNotifica::cmdVai_Click() {
    // Calling an empty std::function would throw, so without a jump the click does nothing.
    if (!Vai)
        return;
    if (m_nonDisponibile) {
        vlt::dialogs::ParentWindowScope finestra(this);
        vlt::dialogs::MsgBox(LeggiStringaLingua(QStringLiteral("VZ05")), vlt::dialogs::Exclamation,
                             kTitoloProgramma);
        return;
    }
    // The reminder first, while its box is on screen: a refused one keeps
    // the dialog open with what was typed, as "OK" does.
    if (!ScriviAvvisoSeCambiato())
        return;
    // A record being typed stays: the jump only shows its section, unread.
    const bool inModifica = RecordInModifica && RecordInModifica();
    // The mark is written only when DaRicevute is set and no record is being edited. If that write
    // fails, the dialog stays open and no jump happens.
    if (!inModifica && DaRicevute && !SegnaLetta(true))
        return;
    // The dialog leaves the screen before the jump so that it does not cover the section shown;
    // accept() then sets the result.
    hide();
    Vai(m_IDRecord);
    accept();
}

frmDettagliProtocolloNotificato::frmDettagliProtocolloNotificato(db::Connection &conn, int IDDettaglio,
                                                                 QWidget *parent)
    : frmDettagliNotifica(conn, TipoNotifica::Protocollo, IDDettaglio, parent) {
    setObjectName(QStringLiteral("frmDettagliProtocolloNotificato"));
    setWindowTitle(LeggiStringaLingua("PN03"));
    lblNumProtocollo = riga(QStringLiteral("lblNumProtocollo"), "0635");
    lblDataProtocollo = riga(QStringLiteral("lblDataProtocollo"), "0636");
    lblTipoCorrispondenza = riga(QStringLiteral("lblTipoCorrispondenza"), "0637");
    lblTipiDocumento = riga(QStringLiteral("lblTipiDocumento"), "0326");
    lblDataDocumento = riga(QStringLiteral("lblDataDocumento"), "0188");
    lblOggetto = riga(QStringLiteral("lblOggetto"), "0327", false);
    txtContatto = new QPlainTextEdit(this);
    txtContatto->setReadOnly(true);
    txtContatto->setMaximumHeight(70);
    // Kept as a member because the caption changes with the entry's direction once the entry is
    // read.
    lblContattoIntestazione = new QLabel(LeggiStringaLingua("0332") + QStringLiteral(":"), this);
    m_campi->addRow(lblContattoIntestazione, txtContatto);
    lblPratica = riga(QStringLiteral("lblPratica"), "0364");
    lblUtente = riga(QStringLiteral("lblUtente"), "1538", false);
    lblSettore = riga(QStringLiteral("lblSettore"), "PN07", false);
    txtNote = new QPlainTextEdit(this);
    txtNote->setReadOnly(true);
    txtNote->setMaximumHeight(70);
    m_campi->addRow(LeggiStringaLingua("0283") + QStringLiteral(":"), txtNote);
    lblNumFile = riga(QStringLiteral("lblNumFile"), "PN06", false);
    vlt::form::setAccessibleNames(
        {{txtContatto, lblContattoIntestazione->text()}, {txtNote, LeggiStringaLingua("0283")}});
    resize(560, 520);
}

void frmDettagliProtocolloNotificato::VisualizzaDettagliProtocollo(int IDProtocollo,
                                                                   const QString &DataAvviso) {
    m_IDRecord = IDProtocollo;
    txtDataAvviso->setText(DataAvviso);
    // Read back from the box rather than taken from DataAvviso: had the box altered the text, the
    // difference would look like a change by the user and be written on closing.
    m_avvisoMostrato = txtDataAvviso->text();
    cmdVai->setEnabled(bool(Vai));
    // An entry deleted meanwhile fills nothing; one he may no longer see
    // (his sent notification about an entry moved out of his sectors) shows
    // only that it is not available.
    m_nonDisponibile = !ProtocolloVisibile(m_conn, Stato().IDUtenteCorrente, IDProtocollo);
    if (m_nonDisponibile) {
        lblOggetto->setText(LeggiStringaLingua(QStringLiteral("VZ05")));
        return;
    }
    const RiepilogoProtocolloNotificato p =
        LeggiRiepilogoProtocollo(m_conn, IDProtocollo, Stato().IDUtenteCorrente);
    if (!p.trovato)
        return;
    // The direction follows the number after a space, with p.Entrata choosing between the two
    // texts.
    lblNumProtocollo->setText(p.NumProtocollo + QStringLiteral(" ") +
                              LeggiStringaLingua(p.Entrata ? "0103" : "0104"));
    lblDataProtocollo->setText(TestoDataBreve(p.DataProtocollo));
    lblTipoCorrispondenza->setText(p.TipoCorrispondenza);
    lblTipiDocumento->setText(p.TipoDocumento);
    lblDataDocumento->setText(TestoDataBreve(p.DataDocumento));
    lblOggetto->setText(p.Oggetto);
    lblOggetto->setToolTip(suggerimentoPiano(p.Oggetto));
    lblContattoIntestazione->setText(LeggiStringaLingua(p.Entrata ? "0331" : "0332") + QStringLiteral(":"));
    // The constructor named the box after the first caption, so the screen reader's name has to
    // follow the new one.
    vlt::form::setAccessibleNames({{txtContatto, lblContattoIntestazione->text()}});
    txtContatto->setPlainText(p.Contatto);
    lblPratica->setText(p.Pratica);
    lblUtente->setText(p.UserID);
    lblSettore->setText(p.Settore);
    txtNote->setPlainText(p.Note);
    lblNumFile->setText(conteggioFile(p.FileAssociato));
}

frmDettagliPraticaNotificata::frmDettagliPraticaNotificata(db::Connection &conn, int IDDettaglio,
                                                           QWidget *parent)
    : frmDettagliNotifica(conn, TipoNotifica::Pratica, IDDettaglio, parent) {
    setObjectName(QStringLiteral("frmDettagliPraticaNotificata"));
    setWindowTitle(LeggiStringaLingua("PN10"));
    lblNumPratica = riga(QStringLiteral("lblNumPratica"), "0629");
    lblTitolo = riga(QStringLiteral("lblTitolo"), "0630");
    lblDataApertura = riga(QStringLiteral("lblDataApertura"), "0631", false);
    txtNoteTrattativa = new QPlainTextEdit(this);
    txtNoteTrattativa->setReadOnly(true);
    txtNoteTrattativa->setMaximumHeight(90);
    m_campi->addRow(LeggiStringaLingua("FR05") + QStringLiteral(":"), txtNoteTrattativa);
    lblSettorePratica = riga(QStringLiteral("lblSettorePratica"), "PN07", false);
    lblProtocolliPratica = riga(QStringLiteral("lblProtocolliPratica"), "PN08", false);
    lblNumFile = riga(QStringLiteral("lblNumFile"), "PN06", false);
    imgcomboPriorita = new QComboBox(this);
    imgcomboPriorita->setObjectName(QStringLiteral("imgcomboPriorita"));
    RiempiPriorita(imgcomboPriorita);
    // The list must be filled first, as an index cannot be set on an empty one. The stored
    // priority is used as the index and held within 0 to 4, so 7 selects 4 and -1 selects 0.
    imgcomboPriorita->setCurrentIndex(
        qBound(0, LeggiNotifica(conn, TipoNotifica::Pratica, IDDettaglio).Priorita, 4));
    m_campi->addRow(LeggiStringaLingua("1929"), imgcomboPriorita);
    vlt::form::setAccessibleNames(
        {{txtNoteTrattativa, LeggiStringaLingua("FR05")}, {imgcomboPriorita, LeggiStringaLingua("1929")}});
    // A choice is stored at once, without waiting for OK. activated fires only when the user
    // chooses, so putting the stored priority back after a failure does not start another write.
    // What is written is the item's data, while the reset selects by index, so the two must agree
    // in RiempiPriorita().
    connect(imgcomboPriorita, &QComboBox::activated, this, [this] {
        // A priority not stored is not shown as stored.
        if (!ScritturaNotificaRiuscita(
                this, m_conn, ImpostaPriorita(m_conn, m_id, imgcomboPriorita->currentData().toInt()), "NT11"))
            imgcomboPriorita->setCurrentIndex(
                qBound(0, LeggiNotifica(m_conn, TipoNotifica::Pratica, m_id).Priorita, 4));
    });
    resize(520, 440);
}

void frmDettagliPraticaNotificata::VisualizzaDettagliPratica(int IDPratica, const QString &DataAvviso) {
    m_IDRecord = IDPratica;
    txtDataAvviso->setText(DataAvviso);
    m_avvisoMostrato = txtDataAvviso->text();
    cmdVai->setEnabled(bool(Vai)); // the case section's jump, where one is given
    m_nonDisponibile = !PraticaVisibile(m_conn, Stato().IDUtenteCorrente, IDPratica);
    if (m_nonDisponibile) {
        // The number comes from the argument, so it can be shown even when the case itself may not
        // be.
        lblNumPratica->setText(QString::number(IDPratica));
        lblTitolo->setText(LeggiStringaLingua(QStringLiteral("VZ05")));
        return;
    }
    const RiepilogoPraticaNotificata p = LeggiRiepilogoPratica(m_conn, IDPratica, Stato().IDUtenteCorrente);
    // Set before the check for a missing case, so this row does not depend on p.trovata. A count
    // of 0 is left blank.
    lblProtocolliPratica->setText(p.ProtocolliCollegati > 0 ? QString::number(p.ProtocolliCollegati)
                                                            : QString());
    if (!p.trovata)
        return;
    lblNumPratica->setText(QString::number(IDPratica));
    lblTitolo->setText(p.Titolo);
    lblTitolo->setToolTip(suggerimentoPiano(p.Titolo));
    lblDataApertura->setText(TestoDataBreve(p.DataApertura));
    txtNoteTrattativa->setPlainText(p.Descrizione);
    lblSettorePratica->setText(p.Settore);
    // The blank name is caught before the prefix is added: "Dossiers/" alone would pass the check
    // in conteggioFile() and count the files of the common folder.
    if (!p.CartellaFile.trimmed().isEmpty())
        lblNumFile->setText(conteggioFile(QStringLiteral("Dossiers/") + p.CartellaFile));
}
