/*
 * Puts a register entry's files on the notice board service and later takes them down again.
 * ApriAlboPretorio shows a publishing or a managing dialog, and each dialog on closing names the
 * one to follow, so control passes between them until none is named. Both dialogs make their calls
 * to the service through attendi; a wish to close during a wait is only noted, and the code that
 * waited acts on it when it resumes. In the publishing dialog an opening check must supply the
 * type's number before anything can be sent, and a publication left half sent is withdrawn on the
 * way out.
 */
#include "app/noticeboard/DialoghiAlbo.h"

#include "app/common/DatePopup.h"
#include "app/common/FinestraModale.h"
#include "app/common/FormLayer.h"
#include "core/files/RawFileNames.h"
#include "core/files/ShellOpen.h"
#include "core/startup/RunState.h"
#include "core/text/Language.h"
#include "platform/dialogs/Dialogs.h"
#include "platform/dialogs/FailureBox.h"
#include "platform/shell/Shell.h"

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPainter>
#include <QPushButton>
#include <QTextLayout>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <memory>

using namespace vlt;

namespace {
const QString kCR = QStringLiteral("\n");

// A plain function of one argument, so that its address can be handed to FailureBox for looking up
// texts.
QString parola(const QString &chiave) {
    return LeggiStringaLingua(chiave);
}

// A failure on the service's road in the program's words: its own texts
// join them, a network library's or the service's stand behind the details.
void direAlbo(dialogs::Failure tipo, QString parole, const QString &errore, const QString &coda = {}) {
    // Stays empty when the error is in the program's own words: the error is then part of the
    // message, and nothing stands behind the details.
    QString dettaglio;
    if (ErroreAlboInParoleProprie(errore))
        parole += errore.isEmpty() ? QString() : kCR + errore;
    else
        dettaglio = errore;
    // The tail goes on after the error, so it closes the message whichever of the two ways the
    // error is shown.
    dialogs::FailureBox(tipo, parole + coda, &parola, dettaglio);
}

// A value of the entry, wrapped at its spaces and, where a word is wider than
// the line, inside the word: a subject of one long word would otherwise
// widen the dialog past the screen and its commands with it.
class EtichettaACapo : public QLabel {
public:
    explicit EtichettaACapo(QWidget *parent) : QLabel(parent) {
        // Plain text, so that a value with angle brackets shows them instead of being taken for
        // markup.
        setTextFormat(Qt::PlainText);
        setWordWrap(true);
        QSizePolicy p(QSizePolicy::Preferred, QSizePolicy::Preferred);
        p.setHeightForWidth(true);
        setSizePolicy(p);
    }
    bool hasHeightForWidth() const override { return true; }
    // Measures with the same line breaking that paintEvent draws with. If the two broke lines
    // differently, the layout would reserve the wrong height and the last lines would be cut.
    int heightForWidth(int w) const override {
        const QMargins m = contentsMargins();
        QTextLayout l;
        return righe(w - m.left() - m.right(), l) + m.top() + m.bottom();
    }
    QSize sizeHint() const override {
        // As wide as the text, up to 60 letters; as high as that width wants.
        const QFontMetrics fm(font());
        const QMargins m = contentsMargins();
        // With an average letter of 7 pixels the limit is 420: a text 300 wide asks for 301 plus
        // the margins, one of 900 asks for 420 plus the margins and gets its height from the lines
        // it then needs.
        const int w =
            std::min(fm.horizontalAdvance(testo()) + 1, fm.averageCharWidth() * 60) + m.left() + m.right();
        return {w, heightForWidth(w)};
    }
    // Ten average letters by one line. Without so small a minimum a long value would keep the
    // dialog from being narrowed.
    QSize minimumSizeHint() const override {
        const QFontMetrics fm(font());
        const QMargins m = contentsMargins();
        return {fm.averageCharWidth() * 10 + m.left() + m.right(), fm.height() + m.top() + m.bottom()};
    }

protected:
    // Draws the text itself instead of leaving it to QLabel, whose word wrap does not break inside
    // a word. Drawing starts at the top of the contents, whatever vertical alignment the label
    // has.
    void paintEvent(QPaintEvent *) override {
        QPainter p(this);
        p.setPen(palette().color(foregroundRole()));
        QTextLayout l;
        righe(contentsRect().width(), l);
        l.draw(&p, contentsRect().topLeft());
    }

private:
    // QTextLayout takes its text as one paragraph and breaks lines at the Unicode line separator,
    // not at a newline, hence the exchange before measuring or drawing.
    QString testo() const { return text().replace(QLatin1Char('\n'), QChar::LineSeparator); }
    // Lays the text out in lines of the width given; returns their height.
    int righe(int larghezza, QTextLayout &l) const {
        l.setText(testo());
        l.setFont(font());
        QTextOption o(alignment());
        o.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        l.setTextOption(o);
        qreal y = 0;
        l.beginLayout();
        // Each line takes as much text as fits the width and is placed below the one before;
        // createLine returns an invalid line when the text is used up, which ends the loop.
        for (QTextLine r = l.createLine(); r.isValid(); r = l.createLine()) {
            // A label narrower than its margins would give a negative width; one pixel is the
            // least a line gets.
            r.setLineWidth(std::max(1, larghezza));
            r.setPosition(QPointF(0, y));
            y += r.height();
        }
        l.endLayout();
        // Rounded up so that the last line keeps its lowest pixels: three lines of 15.2 make 45.6
        // and are reported as 46.
        return int(std::ceil(y));
    }
};

// A value of the entry as a wrapped label; an empty name leaves it unnamed.
QLabel *etichetta(QWidget *parent, const QString &nome, const QString &testo) {
    auto *l = form::make<EtichettaACapo>(parent, nome);
    l->setText(testo);
    return l;
}
} // namespace

// --- shared ---

DialogoAlbo::DialogoAlbo(db::Connection &conn, const ContestoAlbo &contesto, QWidget *parent)
    : QDialog(parent), m_conn(conn), m_c(contesto), m_servizio(m_rete, contesto.imp.AttesaMassimaMs) {
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    lblTitolo = form::make<QLabel>(this, QStringLiteral("lblTitolo"));
    QFont f = lblTitolo->font();
    f.setBold(true);
    lblTitolo->setFont(f);
    lblMessaggio = form::make<QLabel>(this, QStringLiteral("lblMessaggio"));
    cmdEsci = form::make<QPushButton>(this, QStringLiteral("cmdEsci"));
    form::setCaptions(this, {{"cmdEsci", "1833"}});
    connect(cmdEsci, &QPushButton::clicked, this, &DialogoAlbo::cmdEsci_Click);
    // The dots are added to the stored text, not to what the label shows, so they do not pile up.
    // They run from none to three and start over: second 3 shows three, second 4 none, second 5
    // one.
    connect(&m_servizio, &ServizioAlbo::SecondoDiAttesa, this, [this](int secondi) {
        lblMessaggio->setText(m_testoAttesa + QString(secondi % 4, QLatin1Char('.')));
    });
}

// While the exit button is disabled, Escape and the close box do nothing at all. That is how a
// step that must not be interrupted keeps the window open by disabling one button.
void DialogoAlbo::reject() {
    // The window's close and Escape go the exit button's way, when it may be used.
    if (m_chiuso)
        QDialog::reject();
    else if (cmdEsci->isEnabled())
        cmdEsci_Click();
}

void DialogoAlbo::cmdEsci_Click() {
    // During a wait the window must not close under the code that is waiting. The wish is recorded
    // and the call cancelled; that code then finds m_chiusura set and does the closing.
    if (m_servizio.InAttesa()) {
        m_chiusura = true;
        m_servizio.Annulla();
        return;
    }
    // Comes before chiudi because the withdrawal it may have to do still needs the service, which
    // chiudi cancels.
    uscita();
    chiudi();
}

// Closes once: a later call returns at the top, so it cannot replace the next step chosen by the
// first. That makes it harmless to call from several places on the way out.
void DialogoAlbo::chiudi(PassoAlbo prossimo) {
    if (m_chiuso)
        return;
    m_chiuso = true;
    // Set together with m_chiuso, so that code coming back from a wait after this sees that the
    // dialog is closing and stops.
    m_chiusura = true;
    m_servizio.Annulla();
    m_prossimo = prossimo;
    QDialog::reject();
}

void DialogoAlbo::inizioAttesa(const QString &testo) {
    // Qt keeps override cursors on a stack. The flag allows one push until fineAttesa takes it
    // off, so a second start without an end between them does not leave the wait cursor behind.
    if (!m_cursore)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    m_cursore = true;
    m_testoAttesa = testo;
    // The title gives its place to the waiting text; fineAttesa swaps them back.
    lblTitolo->hide();
    lblMessaggio->setText(testo);
}

// May be called without a wait having begun: the cursor is restored only if inizioAttesa had set
// it.
void DialogoAlbo::fineAttesa() {
    if (m_cursore)
        QApplication::restoreOverrideCursor();
    m_cursore = false;
    lblMessaggio->clear();
    lblTitolo->show();
}

// Asked right after a wait. True means that the dialog has just been closed, and the caller must
// return without using the result, which may come from a cancelled call.
bool DialogoAlbo::chiusoNellAttesa() {
    if (!m_chiusura)
        return false;
    chiudi();
    return true;
}

void DialogoAlbo::mostraErrore(const QString &errore) {
    dialogs::ParentWindowScope finestra(this);
    direAlbo(dialogs::Failure::Refused, LeggiStringaLingua("AB03"), errore);
}

// --- publish ---

frmPubblicaSuAlboPretorio::frmPubblicaSuAlboPretorio(db::Connection &conn, const ContestoAlbo &contesto,
                                                     QWidget *parent)
    : DialogoAlbo(conn, contesto, parent) {
    setObjectName(QStringLiteral("frmPubblicaSuAlboPretorio"));
    setWindowTitle(LeggiStringaLingua("AP01"));
    lblTitolo->setText(LeggiStringaLingua("AP02"));
    // The order counts: disponi places controls that creaControlli has made, and collega comes
    // last, so that filling in the first dates does not set off the handlers and count as the
    // clerk's choice.
    creaControlli();
    disponi();
    resize(640, 520);
    // Each control is named for assistive tools by its label or caption.
    form::setAccessibleNames({{dptDataInizio, LeggiStringaLingua("AP10")},
                              {dptDataFine, LeggiStringaLingua("AP09")},
                              {cmbNumGiorni, LeggiStringaLingua("AP08")},
                              {listViewFiles, LeggiStringaLingua("AP03")},
                              {cmdPubblica, cmdPubblica->text()},
                              {cmdEsci, cmdEsci->text()}});
    ListFiles();
    collega();
    // Lets the window appear before the check starts. The timer is bound to this dialog, so it
    // does not fire if the dialog is destroyed first.
    QTimer::singleShot(200, this, &frmPubblicaSuAlboPretorio::tmrVerificaTipologia_Timer);
}

void frmPubblicaSuAlboPretorio::creaControlli() {
    using form::make;
    lblMittente = etichetta(this, QStringLiteral("lblMittente"), m_c.voce.MittenteDestinatario);
    lblDescrizione = etichetta(this, QStringLiteral("lblDescrizione"), m_c.voce.Oggetto);
    lblTipologia = etichetta(this, QStringLiteral("lblTipologia"), m_c.voce.Tipologia);
    dptDataInizio = make<QDateEdit>(this, QStringLiteral("dptDataInizio"));
    dptDataFine = make<QDateEdit>(this, QStringLiteral("dptDataFine"));
    for (QDateEdit *d : {dptDataInizio, dptDataFine})
        d->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    // The program's calendar, heard as full dates, and each date one Tab
    // stop; a day picked for the end counts at once, as a typed one on leaving.
    DatePopup::forDateEdit(dptDataInizio, dptDataInizio);
    DatePopup::forDateEdit(dptDataFine, dptDataFine, [this](const QDate &) { dptDataFine_Change(); });
    dptDataInizio->setDate(QDate::currentDate());
    // A starting value only: the end date that counts is the text in txtDataFine, still empty
    // here. The clerk has to confirm an end date or choose a number of days before publishing.
    dptDataFine->setDate(QDate::currentDate().addDays(1));
    txtDataFine = make<QLineEdit>(this, QStringLiteral("txtDataFine"));
    txtDataFine->setReadOnly(true);
    txtDataFine->setFocusPolicy(Qt::NoFocus);
    cmbNumGiorni = make<QComboBox>(this, QStringLiteral("cmbNumGiorni"));
    // The list offers 1 to 365, but a larger number can be typed; cmbNumGiorni_Change decides what
    // it accepts.
    cmbNumGiorni->setEditable(true);
    cmbNumGiorni->setMinimumContentsLength(5);
    for (int i = 1; i <= 365; ++i)
        cmbNumGiorni->addItem(QString::number(i));
    // Filling the list must not leave a number showing, since no duration has been chosen yet.
    cmbNumGiorni->setCurrentIndex(-1);
    cmbNumGiorni->setEditText({});
    listViewFiles = make<QTreeWidget>(this, QStringLiteral("listViewFiles"));
    listViewFiles->setRootIsDecorated(false);
    listViewFiles->setHeaderLabels({LeggiStringaLingua("0630"), QString(), QString()});
    listViewFiles->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    listViewFiles->setHeaderHidden(true);
    lblUploadCompletati = make<QLabel>(this, QStringLiteral("lblUploadCompletati"));
    cmdPubblica = make<QPushButton>(this, QStringLiteral("cmdPubblica"));
    form::setCaptions(this, {{"cmdPubblica", "AP01"}});
    // Enabled by the opening check once the type's number is known; a publication could not be
    // filled in without it.
    cmdPubblica->setEnabled(false);
    // Enter ends typing in the boxes; it never presses a button for the clerk.
    for (QPushButton *b : {cmdPubblica, cmdEsci}) {
        b->setAutoDefault(false);
        b->setDefault(false);
    }
}

void frmPubblicaSuAlboPretorio::disponi() {
    using form::cell;
    auto *dati = new QFormLayout;
    dati->addRow(LeggiStringaLingua("0331") + QLatin1Char(':'), lblMittente);
    dati->addRow(LeggiStringaLingua("0630") + QLatin1Char(':'), lblDescrizione);
    dati->addRow(LeggiStringaLingua("AP04") + QLatin1Char(':'), lblTipologia);
    auto *date = new QGridLayout;
    auto testo = [this](const char *chiave) { return new QLabel(LeggiStringaLingua(chiave), this); };
    // Each entry gives a widget, its row and column and, where needed, the rows and columns it
    // spans. The last one puts the number box, its word and a stretch in one cell two columns
    // wide, so the box stays narrow.
    form::place(date, {{testo("AP10"), 0, 0},
                       {dptDataInizio, 0, 1},
                       {testo("AP09"), 1, 0},
                       {dptDataFine, 1, 1},
                       {txtDataFine, 1, 2},
                       {testo("AP08"), 2, 0},
                       {cell({{cmbNumGiorni}, {testo("AP07")}, {nullptr, 1}}), 2, 1, 1, 2}});
    auto *l = new QVBoxLayout(this);
    l->addWidget(lblTitolo);
    l->addWidget(lblMessaggio);
    l->addLayout(dati);
    l->addLayout(date);
    l->addWidget(new QLabel(LeggiStringaLingua("AP03") + QLatin1Char(':'), this));
    // The list alone has a stretch factor among the rows, so it takes the height gained when the
    // window is enlarged.
    l->addWidget(listViewFiles, 1);
    l->addLayout(cell({{lblUploadCompletati, 1}, {cmdPubblica}, {cmdEsci}}));
}

void frmPubblicaSuAlboPretorio::collega() {
    connect(dptDataInizio, &QDateEdit::dateChanged, this, &frmPubblicaSuAlboPretorio::dptDataInizio_Change);
    connect(dptDataFine, &QDateEdit::editingFinished, this, &frmPubblicaSuAlboPretorio::dptDataFine_Change);
    connect(dptDataFine, &QDateEdit::dateChanged, this, [this] {
        // A date picked from the calendar counts at once; a typed one when typing ends.
        if (!dptDataFine->hasFocus())
            dptDataFine_Change();
    });
    // Fires for a number picked from the list and for each change while typing: typing 15 sets the
    // end date for 1 day first and then for 15.
    connect(cmbNumGiorni, &QComboBox::currentTextChanged, this,
            &frmPubblicaSuAlboPretorio::cmbNumGiorni_Change);
    connect(listViewFiles, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem *i) {
        const QString percorso = i->data(0, Qt::UserRole).toString();
        // The opener's end counts, not only its start.
        const auto aperto = [this](bool ok) {
            if (!ok)
                AvvisaFileNonAperto(this);
        };
        // QFileInfo cannot find a file whose name is not valid UTF-8, so such a path is tested and
        // opened by its bytes in the branches below.
        if (!hasRawBytes(percorso)) {
            if (!ApriConShell(this, percorso, aperto) && !QFileInfo::exists(percorso))
                AvvisaFileNonAperto(this);
        } else if (rawExists(percorso)) {
            // Qt cannot name such a file; its URL keeps the bytes.
            vlt::shell::openUrlReported(rawFileUrl(percorso), this, aperto);
        } else {
            AvvisaFileNonAperto(this);
        }
    });
    connect(cmdPubblica, &QPushButton::clicked, this, &frmPubblicaSuAlboPretorio::cmdPubblica_Click);
}

// The confirmed end date as text, empty until there is one; it can differ from what dptDataFine
// shows.
QString frmPubblicaSuAlboPretorio::DataFine() const {
    return txtDataFine->text();
}

// Returns the paths stored by ListFiles, not the names shown, because a shown name may hold
// replacement characters and would not lead back to the file.
QStringList frmPubblicaSuAlboPretorio::FileScelti() const {
    QStringList file;
    for (int i = 0; i < listViewFiles->topLevelItemCount(); ++i)
        if (listViewFiles->topLevelItem(i)->checkState(0) == Qt::Checked)
            file << listViewFiles->topLevelItem(i)->data(0, Qt::UserRole).toString();
    return file;
}

void frmPubblicaSuAlboPretorio::ListFiles() {
    listViewFiles->clear();
    QFileIconProvider icone;
    const QLocale locale;
    // A name that is not UTF-8 is shown with replacement characters and sent by its bytes.
    for (const RawDirEntry &e : VociPubblicabili(m_c.cartella)) {
        auto *i = new QTreeWidgetItem(listViewFiles, {shownFileName(e.name), locale.formattedDataSize(e.size),
                                                      locale.toString(e.modified, QLocale::ShortFormat)});
        // An icon chosen from the file needs a QFileInfo, which cannot name a file with raw bytes;
        // such a file gets the general icon.
        i->setIcon(0,
                   hasRawBytes(e.name) ? icone.icon(QFileIconProvider::File) : icone.icon(QFileInfo(e.path)));
        // The path travels with the row: the double click and FileScelti both read it from here.
        i->setData(0, Qt::UserRole, e.path);
        // Everything is chosen at first, so the clerk takes out what should not be published.
        i->setCheckState(0, Qt::Checked);
    }
    for (int c = 1; c < 3; ++c)
        listViewFiles->resizeColumnToContents(c);
}

// Checks the entry at the service, offers to add its type if the service does not know it, and
// then acts on the last result. Only a known type leads to the publish button; every other outcome
// closes the dialog or leaves it with nothing to publish.
void frmPubblicaSuAlboPretorio::tmrVerificaTipologia_Timer() {
    const QString attesa = LeggiStringaLingua("1717") + kCR + LeggiStringaLingua("1727");
    VerificaApertura v =
        attendi(attesa, [this] { return VerificaAperturaPubblica(m_conn, m_servizio, m_c.imp, m_c.voce); });
    if (chiusoNellAttesa())
        return;
    dialogs::ParentWindowScope finestra(this);
    if (v.esito == VerificaApertura::TipologiaSconosciuta) {
        QString domanda =
            LeggiStringaLingua("1712") + LeggiStringaLingua("1713") + kCR + LeggiStringaLingua("1714");
        domanda.replace(QLatin1String("[T]"), m_c.voce.Tipologia);
        if (dialogs::MsgBox(domanda, dialogs::YesNo | dialogs::Exclamation, LeggiStringaLingua("0014")) !=
            dialogs::Yes) {
            chiudi();
            return;
        }
        // The result replaces the first one, so a type just added goes through the same switch as
        // one that was known from the start.
        v = attendi(attesa, [this] { return AggiungiTipologia(m_servizio, m_c.imp, m_c.voce); });
        if (chiusoNellAttesa())
            return;
    }
    switch (v.esito) {
    case VerificaApertura::GiaPubblicata:
        // Hidden before the message, so that the clerk does not see a publishing form for an entry
        // already published; the managing dialog follows.
        hide();
        dialogs::MsgBox(LeggiStringaLingua("1707") + kCR + LeggiStringaLingua("1708"), dialogs::Exclamation,
                        LeggiStringaLingua("0014"));
        chiudi(PassoAlbo::Gestisci);
        return;
    case VerificaApertura::IndirizzoNonValido:
        dialogs::MsgBox(LeggiStringaLingua("1710"), dialogs::Critical, LeggiStringaLingua("0014"));
        chiudi();
        return;
    case VerificaApertura::TipologiaNota:
        m_IDTipologia = v.IDTipologia;
        cmdPubblica->setEnabled(true);
        return;
    // Reached with an unknown type only when adding it did not help. The dialog stays open with
    // the error told and the publish button still disabled.
    case VerificaApertura::TipologiaSconosciuta:
    case VerificaApertura::Fallita:
        mostraErrore(v.errore);
        return;
    }
}

// Shows a number of days without letting cmbNumGiorni_Change take it for the clerk's input and
// move the end date in turn.
void frmPubblicaSuAlboPretorio::mostraGiorni(int giorni) {
    m_aggiorna = true;
    const QString testo = QString::number(giorni);
    // Dates can be further apart than the list reaches: 400 days is not among 1 to 365, so it is
    // added and can then be selected.
    if (cmbNumGiorni->findText(testo) < 0)
        cmbNumGiorni->addItem(testo);
    cmbNumGiorni->setCurrentIndex(cmbNumGiorni->findText(testo));
    m_aggiorna = false;
}

void frmPubblicaSuAlboPretorio::dptDataInizio_Change() {
    // Until an end date is confirmed there is no duration to show. After that a new start date
    // leaves the end where it is and changes the number of days.
    if (m_aggiorna || txtDataFine->text().isEmpty())
        return;
    mostraGiorni(GiorniPubblicazione(dptDataInizio->date(), dptDataFine->date()));
}

// Confirms the end date in the date box: puts it right if it does not lie after the start, writes
// it to txtDataFine and shows the matching number of days.
void frmPubblicaSuAlboPretorio::dptDataFine_Change() {
    if (m_aggiorna)
        return;
    int giorni = GiorniPubblicazione(dptDataInizio->date(), dptDataFine->date());
    if (giorni < 1) {
        {
            dialogs::ParentWindowScope finestra(this);
            dialogs::MsgBox(LeggiStringaLingua("1703"), dialogs::Exclamation, LeggiStringaLingua("0539"));
        }
        // The end becomes the day after the start: with a start of 10 March it is set to 11 March
        // and the duration to 1.
        giorni = 1;
        // Without the flag, setDate would bring control back into this method through dateChanged.
        m_aggiorna = true;
        dptDataFine->setDate(dptDataInizio->date().addDays(1));
        m_aggiorna = false;
    }
    txtDataFine->setText(TestoDataAlbo(dptDataFine->date()));
    mostraGiorni(giorni);
}

void frmPubblicaSuAlboPretorio::cmbNumGiorni_Change() {
    if (m_aggiorna)
        return;
    bool ok = false;
    const int giorni = cmbNumGiorni->currentText().trimmed().toInt(&ok);
    // Half-typed, empty or out-of-range input is passed over without a message, since this runs at
    // every keystroke; the end date stays as it was.
    if (!ok || giorni < 1 || giorni > 36500)
        return;
    // The start day is not counted: from 1 March, 30 days end on 31 March.
    const QDate fine = dptDataInizio->date().addDays(giorni);
    m_aggiorna = true;
    dptDataFine->setDate(fine);
    m_aggiorna = false;
    txtDataFine->setText(TestoDataAlbo(fine));
}

// Tests the start, the end and the files in that order and stops at the first one missing, with a
// message. The data are filled in only when all three are there; on false the caller must not use
// them.
bool frmPubblicaSuAlboPretorio::datiPubblicazione(DatiPubblicazione &dati, QStringList &file) {
    if (!dptDataInizio->date().isValid()) {
        dialogs::MsgBox(LeggiStringaLingua("1694"), dialogs::Exclamation, LeggiStringaLingua("0014"));
        dptDataInizio->setFocus();
        return false;
    }
    // The date box always shows some date, so the empty text is what tells that no end was
    // confirmed. The focus goes to the number of days, from which the end follows.
    if (txtDataFine->text().isEmpty()) {
        dialogs::MsgBox(LeggiStringaLingua("1696"), dialogs::Exclamation, LeggiStringaLingua("0014"));
        cmbNumGiorni->setFocus();
        return false;
    }
    file = FileScelti();
    if (file.isEmpty()) {
        dialogs::MsgBox(LeggiStringaLingua("1698"), dialogs::Exclamation, LeggiStringaLingua("0014"));
        return false;
    }
    dati.DataInizio = TestoDataAlbo(dptDataInizio->date());
    dati.DataFine = txtDataFine->text();
    dati.IDTipologia = m_IDTipologia;
    // Taken from the same list that is handed on for sending, so the number announced and the
    // files sent agree.
    dati.NumFile = int(file.size());
    return true;
}

void frmPubblicaSuAlboPretorio::cmdPubblica_Click() {
    dialogs::ParentWindowScope finestra(this);
    DatiPubblicazione dati;
    QStringList file;
    if (!datiPubblicazione(dati, file))
        return;
    // The data request cannot be abandoned halfway: the service may have made
    // the publication without our knowing its number.
    cmdEsci->setEnabled(false);
    // Prevents a second click from starting another publication during the wait. It is given back
    // only when the data were refused.
    cmdPubblica->setEnabled(false);
    // The files sent are the ones checked now.
    listViewFiles->setEnabled(false);
    lblUploadCompletati->setText(LeggiStringaLingua("1700"));
    const EsitoPubblicazione e = attendi(LeggiStringaLingua("1717") + kCR + LeggiStringaLingua("1727"), [&] {
        return PubblicaDocumento(
            m_conn, m_servizio, m_c.imp, m_c.voce, dati, file,
            [this](int inviati) {
                // A count of 0 comes once the request that must not be interrupted is over: the
                // exit works again while the files are sent. Higher counts go into the text in
                // place of [X].
                if (inviati == 0) {
                    cmdEsci->setEnabled(true);
                    return;
                }
                lblUploadCompletati->setText(
                    LeggiStringaLingua("1754").replace(QLatin1String("[X]"), QString::number(inviati)));
            },
            Stato().IDUtenteCorrente);
    });
    // Needed for the outcomes in which the count of 0 never came and the exit is still disabled.
    cmdEsci->setEnabled(true);
    // A refusal comes with its own text and ends the dialog before any publication number is kept,
    // so there is nothing for the exit to withdraw.
    if (!e.rifiuto.isEmpty()) {
        hide();
        dialogs::MsgBox(e.rifiuto, dialogs::OKOnly | dialogs::Exclamation, kTitoloProgramma);
        chiudi();
        return;
    }
    // A number here tells uscita that something must be withdrawn. It is kept only for an
    // interrupted sending, and has to be set before esitoPubblicazione, which may call uscita at
    // once.
    m_IDPubblicazione = e.esito == EsitoPubblicazione::InvioInterrotto ? e.IDPubblicazione : QString();
    esitoPubblicazione(e);
}

// Decides what the clerk can still do after a sending. Where the exit was pressed during the wait,
// the outcomes that would leave the dialog open close it instead, without their message.
void frmPubblicaSuAlboPretorio::esitoPubblicazione(const EsitoPubblicazione &e) {
    switch (e.esito) {
    case EsitoPubblicazione::Online:
        hide();
        chiudi(PassoAlbo::Gestisci);
        return;
    case EsitoPubblicazione::DatiRifiutati:
        if (chiusuraRichiesta()) {
            chiudi();
            return;
        }
        // Not published does not say that nothing was made: the service
        // may keep a part it never put online.
        direAlbo(dialogs::Failure::Refused, LeggiStringaLingua("TR04") + kCR + LeggiStringaLingua("1701"),
                 e.errore, e.statoChiesto ? kCR + LeggiStringaLingua("TR01") : QString());
        // Refused data may be corrected and sent again, so the button and the list come back; the
        // type's number is still the one from the opening check.
        cmdPubblica->setEnabled(true);
        listViewFiles->setEnabled(true);
        lblUploadCompletati->clear();
        return;
    case EsitoPubblicazione::InvioInterrotto:
        if (chiusuraRichiesta()) {
            // The exit click during the wait only cancelled the sending, so the withdrawal is done
            // here, before the dialog closes.
            uscita();
            chiudi();
            return;
        }
        // Half-made at the service: the exit withdraws it.
        direAlbo(dialogs::Failure::Routine, LeggiStringaLingua("TR04"), e.errore);
        return;
    case EsitoPubblicazione::StatoIgnoto:
        if (chiusuraRichiesta()) {
            chiudi();
            return;
        }
        // Publishing again could make a second publication: only the exit is left.
        direAlbo(dialogs::Failure::Refused, LeggiStringaLingua("AB14"), e.errore);
        return;
    case EsitoPubblicazione::OnlineRifiutato:
        hide();
        // The three texts are joined first, so [T] is replaced by the button's caption in
        // whichever of them it stands.
        dialogs::MsgBox(QString(LeggiStringaLingua("1760") + kCR + LeggiStringaLingua("1761") + kCR +
                                LeggiStringaLingua("1762"))
                            .replace(QLatin1String("[T]"), m_c.didascaliaPulsante),
                        dialogs::Exclamation, LeggiStringaLingua("0014"));
        chiudi();
        return;
    }
}

// Withdraws a publication whose files were not all sent. With no number kept it does nothing,
// which is the case on an ordinary exit.
void frmPubblicaSuAlboPretorio::uscita() {
    if (m_IDPubblicazione.isEmpty())
        return;
    const QString id = m_IDPubblicazione;
    // Cleared before the withdrawal, so that it is tried once: a further call finds no number and
    // returns.
    m_IDPubblicazione.clear();
    // Keeps a click, Escape or the close box from cancelling the withdrawal itself.
    cmdEsci->setEnabled(false);
    // The interruption may have come from Annulla, so the service is set going again before it is
    // asked for anything more.
    m_servizio.Riprendi();
    const EsitoRitiro r = attendi(LeggiStringaLingua("1717") + kCR + LeggiStringaLingua("1727"), [&] {
        return RitiraPubblicazione(m_conn, m_servizio, m_c.imp, m_c.voce, id, false);
    });
    if (r.esito == EsitoRitiro::Eliminata)
        return;
    // What stays at the service is said, so that someone can remove it.
    dialogs::ParentWindowScope finestra(this);
    // The number is in the message because it is cleared here and the dialog is about to close.
    dialogs::MsgBox(LeggiStringaLingua("TR02").replace(QLatin1String("[N]"), id) +
                        (r.errore.isEmpty() ? QString() : kCR + r.errore),
                    dialogs::Exclamation, LeggiStringaLingua("0014"));
}

// --- manage ---

frmGestisciPubblicazioneAlboPretorio::frmGestisciPubblicazioneAlboPretorio(db::Connection &conn,
                                                                           const ContestoAlbo &contesto,
                                                                           QWidget *parent)
    : DialogoAlbo(conn, contesto, parent) {
    setObjectName(QStringLiteral("frmGestisciPubblicazioneAlboPretorio"));
    setWindowTitle(LeggiStringaLingua("AP02"));
    lblTitolo->setText(LeggiStringaLingua("AP02"));
    lblIndirizzo = form::make<QLabel>(this, QStringLiteral("lblIndirizzo"));
    // Lets the clerk select the address and copy it.
    lblIndirizzo->setTextInteractionFlags(Qt::TextSelectableByMouse);
    lblIndirizzo->setWordWrap(true);
    cmdApriPagina = form::make<QPushButton>(this, QStringLiteral("cmdApriPagina"));
    cmdElimina = form::make<QPushButton>(this, QStringLiteral("cmdElimina"));
    form::setCaptions(this, {{"cmdApriPagina", "AB04"}, {"cmdElimina", "AP12"}});
    // Both commands need the publication's number, which the opening check supplies.
    cmdApriPagina->setEnabled(false);
    cmdElimina->setEnabled(false);
    form::setAccessibleNames({{cmdApriPagina, cmdApriPagina->text()},
                              {cmdElimina, cmdElimina->text()},
                              {cmdEsci, cmdEsci->text()},
                              // the publication's address, under the window's title
                              {lblIndirizzo, LeggiStringaLingua("AP02")}});

    auto *dati = new QFormLayout;
    dati->addRow(LeggiStringaLingua("0331") + QLatin1Char(':'),
                 etichetta(this, {}, m_c.voce.MittenteDestinatario));
    dati->addRow(LeggiStringaLingua("0630") + QLatin1Char(':'), etichetta(this, {}, m_c.voce.Oggetto));
    auto *l = new QVBoxLayout(this);
    l->addWidget(lblTitolo);
    l->addWidget(lblMessaggio);
    l->addLayout(dati);
    l->addWidget(lblIndirizzo);
    l->addStretch();
    l->addLayout(form::cell({{cmdApriPagina}, {nullptr, 1}, {cmdElimina}, {cmdEsci}}));
    resize(560, 260);

    connect(cmdElimina, &QPushButton::clicked, this, &frmGestisciPubblicazioneAlboPretorio::cmdElimina_Click);
    connect(cmdApriPagina, &QPushButton::clicked, this,
            &frmGestisciPubblicazioneAlboPretorio::cmdApriPagina_Click);
    QTimer::singleShot(200, this, &frmGestisciPubblicazioneAlboPretorio::tmrVerificaTipologia_Timer);
}

// Empty until the opening check has found the publication.
QString frmGestisciPubblicazioneAlboPretorio::IndirizzoPubblicazione() const {
    return lblIndirizzo->text();
}

void frmGestisciPubblicazioneAlboPretorio::tmrVerificaTipologia_Timer() {
    const VerificaGestione v = attendi(LeggiStringaLingua("AP13"), [this] {
        return VerificaPubblicazione(m_conn, m_servizio, m_c.imp, m_c.voce);
    });
    if (chiusoNellAttesa())
        return;
    dialogs::ParentWindowScope finestra(this);
    switch (v.esito) {
    case VerificaGestione::Pubblicata:
        m_IDPubblicazione = v.IDPubblicazione;
        lblIndirizzo->setText(IndirizzoDettaglioPubblicazione(m_c.imp, m_IDPubblicazione));
        cmdApriPagina->setEnabled(true);
        cmdElimina->setEnabled(true);
        return;
    case VerificaGestione::NonPubblicata:
        hide();
        // The counterpart of the publishing dialog's move to this one: an entry that is not
        // published is offered for publishing.
        chiudi(PassoAlbo::Pubblica);
        return;
    case VerificaGestione::IndirizzoNonValido:
        dialogs::MsgBox(LeggiStringaLingua("1710"), dialogs::Critical, LeggiStringaLingua("0014"));
        chiudi();
        return;
    // No message for this outcome: the two commands stay disabled and the exit is what remains.
    case VerificaGestione::Altro:
        return;
    case VerificaGestione::Fallita:
        mostraErrore(v.errore);
        return;
    }
}

void frmGestisciPubblicazioneAlboPretorio::cmdApriPagina_Click() {
    // The button is enabled only after the number is stored, so the address built here is the one
    // the label shows.
    ApriConShell(this, IndirizzoDettaglioPubblicazione(m_c.imp, m_IDPubblicazione));
}

void frmGestisciPubblicazioneAlboPretorio::cmdElimina_Click() {
    dialogs::ParentWindowScope finestra(this);
    if (dialogs::MsgBox(LeggiStringaLingua("1816"), dialogs::YesNo | dialogs::Exclamation,
                        kTitoloProgramma) != dialogs::Yes)
        return;
    // The exit is disabled too: cancelling halfway would leave it unknown whether the publication
    // is still there.
    for (QPushButton *b : {cmdElimina, cmdEsci, cmdApriPagina})
        b->setEnabled(false);
    const EsitoRitiro r = attendi(LeggiStringaLingua("1831"), [this] {
        return RitiraPubblicazione(m_conn, m_servizio, m_c.imp, m_c.voce, m_IDPubblicazione, true,
                                   Stato().IDUtenteCorrente);
    });
    if (r.esito == EsitoRitiro::Eliminata)
        dialogs::MsgBox(LeggiStringaLingua("1822"), dialogs::Information, LeggiStringaLingua("1823"));
    else if (r.esito == EsitoRitiro::Rifiutata)
        dialogs::MsgBox(LeggiStringaLingua("1824"), dialogs::Exclamation, LeggiStringaLingua("0539"));
    else
        mostraErrore(r.errore);
    // Closes after success, refusal and failure alike; the buttons are not enabled again, so a new
    // attempt starts by opening the dialog afresh, with a new check.
    chiudi();
}

void ApriAlboPretorio(db::Connection &conn, const VoceAlbo &voce, const QString &cartella,
                      const QString &didascaliaPulsante, bool gestione, QWidget *parent) {
    ContestoAlbo c;
    // Read once, so every dialog of this run works with the same settings.
    c.imp = LeggiImpostazioniAlbo(conn);
    c.voce = voce;
    c.cartella = cartella;
    c.didascaliaPulsante = didascaliaPulsante;
    // Tested before any dialog is made, since neither can do anything without an address for the
    // service.
    if (!IndirizzoBaseValido(c.imp.IndirizzoBase)) {
        dialogs::ParentWindowScope finestra(parent);
        dialogs::MsgBox(LeggiStringaLingua("AB05"), dialogs::Exclamation, LeggiStringaLingua("0014"));
        return;
    }
    PassoAlbo passo = gestione ? PassoAlbo::Gestisci : PassoAlbo::Pubblica;
    // A service that keeps contradicting itself does not keep the dialogs coming.
    for (int giri = 0; passo != PassoAlbo::Nessuno && giri < 4; ++giri) {
        // Made anew in each round and destroyed at its end, so one dialog is gone before the next
        // is built. With the two checks contradicting each other from a managing start, the rounds
        // are manage, publish, manage, publish, and then it stops.
        std::unique_ptr<DialogoAlbo> d;
        if (passo == PassoAlbo::Pubblica)
            d = std::make_unique<frmPubblicaSuAlboPretorio>(conn, c, parent);
        else
            d = std::make_unique<frmGestisciPubblicazioneAlboPretorio>(conn, c, parent);
        // Must return only after the dialog has closed: the next step is read from it right
        // afterwards.
        MostraFinestraModale(*d);
        passo = d->Prossimo();
    }
}
