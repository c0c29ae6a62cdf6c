/*
 * Builds two dialogs that store each option as it changes. A tick runs through chkFlag_Click to
 * the database, then to memory, the layout and the caller's applica; a text option runs through
 * scriviSeCambiato, where m_mostrati compares it with what was shown at load. Leaving a box
 * triggers its write, and done() repeats the writes before the dialog may end, staying open when
 * one it checks is refused. After that m_chiuso keeps late focus events from writing again. The
 * user's own options live in pannello, which both dialogs load on opening and save on closing.
 */
#include "app/options/frmOpzioni.h"
#include "app/common/FormLayer.h"
#include "app/common/NomiPulsanti.h"

#include "app/common/FinestraModale.h"
#include "app/options/PannelloOpzioniUtente.h"
#include "app/print/frmFontNonIstallato.h"
#include "core/database/DataAccess.h"
#include "core/startup/RunState.h"
#include "core/text/Language.h"
#include "platform/dialogs/Dialogs.h"

#include <QCheckBox>
#include <QEvent>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

using namespace vlt;

namespace {

// Caption key of each installation-wide flag, in the general column's order.
const std::pair<const char *, const char *> kFlag[] = {
    {"CreaCollegamentoVisibile", "FO14"},     {"DataProtocolloNonSequenziale", "FO15"},
    {"AbilitaPresenteCopiaCartacea", "FO10"}, {"AttivaNumProtocolloSecondario", "FO32"},
    {"AttivaNumPraticaSecondario", "FO12"},   {"VisualizzaUltimoMese", "FO13"},
    {"AttivaCostoProtocollo", "FO11"},        {"SettoreSuTimbro", "1912"},
    {"RegistrazioneImpronta", "1920"},        {"SSL", "FO19"}};

void coloraSfondo(QWidget *w) {
    w->setAutoFillBackground(true);
    QPalette p = w->palette();
    p.setColor(QPalette::Window, Stato().ColoreSfondoForm);
    w->setPalette(p);
}

void tintaCampo(QLineEdit *t, bool modificabile) {
    vlt::form::paintField(t, modificabile ? vlt::form::FieldState::Editable : vlt::form::FieldState::Browse);
}

// The missing barcode font: the dialog closes, then the notice is shown.
void chiudiPerFontMancante(QDialog *d) {
    // close() runs through done(), so the boxes are written first. The notice waits for the next
    // turn of the event loop, and its lambda captures nothing, because the dialog may be gone by
    // then.
    d->close();
    QTimer::singleShot(0, [] {
        vlt::print::frmFontNonIstallato avviso;
        MostraFinestraModale(avviso);
    });
}

// A note in an empty box, the box made wide enough to show it whole.
void MostraSegnaposto(QLineEdit *b, const QString &testo) {
    b->setPlaceholderText(testo);
    QStyleOptionFrame o;
    o.initFrom(b);
    // initFrom fills in the general widget state but not the frame width, which sizeFromContents
    // adds around the text.
    o.lineWidth = b->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &o, b);
    const QMargins m = b->textMargins();
    constexpr int kMargineInterno = 2; // the line edit's own space either side of its text
    // The width the text itself needs, before the style adds its frame. A note 120 pixels wide in
    // a box without text margins gives 120 + 2 * 2 = 124.
    const QSize contenuto(b->fontMetrics().horizontalAdvance(testo) + 2 * kMargineInterno + m.left() +
                              m.right(),
                          b->fontMetrics().height());
    // An empty note resets the minimum to 0, so the box goes back to the width its layout gives
    // it.
    b->setMinimumWidth(
        testo.isEmpty() ? 0 : b->style()->sizeFromContents(QStyle::CT_LineEdit, &o, contenuto, b).width());
}

} // namespace

// The order matters here: the controls are built, the captions set, the stored values loaded, and
// the ticks connected last. Connecting chkFlag_Click earlier would write each flag back to the
// database while it is being loaded.
frmOpzioni::frmOpzioni(db::Connection &conn, OpzioniProgramma &programma, OpzioniUtenteCorrente &utente,
                       QWidget *parent, const ApplicaOpzione &applica)
    : QDialog(parent), m_conn(conn), m_programma(programma), m_applica(applica) {
    setObjectName(QStringLiteral("frmOpzioni"));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    pannello = new PannelloOpzioniUtente(conn, utente, this);
    pannello->ApplicaAlleSezioni = applica;
    auto *generale = new QGroupBox(this);
    generale->setObjectName(QStringLiteral("fraImpostazioniCont"));
    auto *lg = new QGridLayout(generale);
    int riga = 0;
    QList<QWidget *> ordine; // the left column, in reading order
    // Every flag gets its box and its entry in chk, but SSL and RegistrazioneImpronta are placed
    // further down, in frames of their own. The row number grows for placed boxes alone, so the
    // ten flags fill rows 0 to 7 without gaps.
    for (const auto &[colonna, chiave] : kFlag) {
        const QString c = QLatin1String(colonna);
        auto *box = new QCheckBox(LeggiStringaLingua(QLatin1String(chiave)), this);
        box->setObjectName(QStringLiteral("chk") + c);
        chk.insert(c, box);
        if (c == QLatin1String("SSL") || c == QLatin1String("RegistrazioneImpronta"))
            continue;
        lg->addWidget(box, riga, 0);
        ordine << box;
        if (c == QLatin1String("CreaCollegamentoVisibile"))
            m_informazioni[c] = IconaInformazioni(this, [] {
                return LeggiStringaLingua("0938") + LeggiStringaLingua("0939") + QStringLiteral("\r\n") +
                       LeggiStringaLingua("0940");
            });
        if (c == QLatin1String("DataProtocolloNonSequenziale"))
            m_informazioni[c] = IconaInformazioni(this, [] {
                return LeggiStringaLingua("0955") + QStringLiteral("\r\n") + LeggiStringaLingua("0956") +
                       QStringLiteral("\r\n");
            });
        // A flag with an info icon takes both columns of its row, and the icon follows its box in
        // the tab order.
        if (m_informazioni.contains(c)) {
            lg->addWidget(m_informazioni.value(c), riga, 1);
            ordine << m_informazioni.value(c);
        }
        ++riga;
    }
    fraImpronta = new QGroupBox(this);
    (new QVBoxLayout(fraImpronta))->addWidget(chk.value(QStringLiteral("RegistrazioneImpronta")));

    // The SMTP server of the installation, under the user's e-mail routes.
    auto *smtp = new QWidget(pannello->fraInvioEmail);
    auto *ls = new QGridLayout(smtp);
    ls->setContentsMargins(0, 0, 0, 0);
    txtSMTP = new QLineEdit(smtp);
    txtSMTP->setMaxLength(100);
    txtPorta = new QLineEdit(smtp);
    txtPorta->setMaxLength(6);
    txtUsername = new QLineEdit(smtp);
    txtUsername->setMaxLength(100);
    txtPassword = new QLineEdit(smtp);
    txtPassword->setMaxLength(20);
    txtPassword->setEchoMode(QLineEdit::Password);
    ls->addWidget(new QLabel(LeggiStringaLingua("FO27"), smtp), 0, 0);
    ls->addWidget(new QLabel(LeggiStringaLingua("FO24"), smtp), 0, 1);
    ls->addWidget(txtSMTP, 1, 0);
    ls->addWidget(txtPorta, 1, 1);
    ls->addWidget(new QLabel(LeggiStringaLingua("FO26"), smtp), 2, 0);
    ls->addWidget(new QLabel(LeggiStringaLingua("FB26"), smtp), 2, 1);
    ls->addWidget(txtUsername, 3, 0);
    ls->addWidget(txtPassword, 3, 1);
    ls->addWidget(chk.value(QStringLiteral("SSL")), 4, 0, 1, 2);
    // Row 5 of the panel's e-mail grid is taken as free, and the cast is unchecked, so
    // fraInvioEmail must keep a QGridLayout whose own rows end above it. frmOpzioniUtente relies
    // on the same thing.
    static_cast<QGridLayout *>(pannello->fraInvioEmail->layout())->addWidget(smtp, 5, 0, 1, 2);
    // The filter catches the focus leaving these four boxes, which is when eventFilter stores
    // them.
    for (QLineEdit *t : {txtSMTP, txtPorta, txtUsername, txtPassword})
        t->installEventFilter(this);
    // These names serve more than screen readers: scriviSeCambiato uses them as the caption of the
    // box. The boxes sit in a plain grid, where no label can be looked up from its field.
    vlt::form::setAccessibleNames({{txtSMTP, LeggiStringaLingua("FO27")},
                                   {txtPorta, LeggiStringaLingua("FO24")},
                                   {txtUsername, LeggiStringaLingua("FO26")},
                                   {txtPassword, LeggiStringaLingua("FB26")}});

    cmdEsci = new QPushButton(this);
    // The close button ends in done() like Escape does, so the boxes are written on either way
    // out.
    connect(cmdEsci, &QPushButton::clicked, this, &QDialog::accept);
    auto *l = new QGridLayout(this);
    l->addWidget(generale, 0, 0);
    l->addWidget(fraImpronta, 1, 0);
    l->addWidget(pannello, 0, 1, 3, 1);
    l->addWidget(riquadroAlboPretorio(), 2, 0);
    // Columns top to bottom, left to right, the close button last.
    ordine << chk.value(QStringLiteral("RegistrazioneImpronta")) << txtURLAdminAlboPretorio
           << txtCodiceEnteAlboPretorio << pannello->OrdineDiLettura() << txtSMTP << txtPorta << txtUsername
           << txtPassword << chk.value(QStringLiteral("SSL")) << cmdEsci;
    vlt::form::tabOrder(ordine);
    auto *fondo = new QHBoxLayout;
    fondo->addStretch();
    fondo->addWidget(cmdEsci);
    l->addLayout(fondo, 3, 0, 1, 2);
    generale->setProperty("chiaveTitolo", QStringLiteral("FU01"));
    // Needs fraImpronta, cmdEsci, the info icons and the fraImpostazioniCont box, so it cannot run
    // before they are all created.
    CambiaLingua();
    coloraSfondo(this);

    // Loading shows the stored values; nothing is stored again.
    const ValoriOpzioni v = LeggiOpzioni(conn);
    for (auto it = chk.cbegin(); it != chk.cend(); ++it)
        it.value()->setChecked(v.flag.value(it.key()));
    txtSMTP->setText(v.SMTP);
    txtPorta->setText(v.PortaSMTP);
    txtUsername->setText(v.UserNameSMTP);
    // What a later write compares with: another computer's value stays
    // unless it is changed here.
    m_mostrati.mostra(QStringLiteral("SMTP"), txtSMTP->text());
    m_mostrati.mostra(QStringLiteral("PortaSMTP"), txtPorta->text());
    m_mostrati.mostra(QStringLiteral("UserNameSMTP"), txtUsername->text());
    // textEdited reports typing and not setText, so filling the boxes above does not mark them as
    // rewritten. The column name is copied into each lambda because the loop variable is gone when
    // the signal comes.
    for (const auto &[box, colonna] :
         {std::pair{txtSMTP, QStringLiteral("SMTP")}, std::pair{txtPorta, QStringLiteral("PortaSMTP")},
          std::pair{txtUsername, QStringLiteral("UserNameSMTP")}})
        connect(box, &QLineEdit::textEdited, this, [this, c = colonna] { m_mostrati.riscritto(c); });
    // The password is not brought back to the screen. The box starts empty, and a note in it tells
    // that one is stored.
    txtPassword->clear();
    MostraSegnaposto(txtPassword, v.PasswordSMTPPresente ? LeggiStringaLingua("OU02") : QString());
    // Set before the load, so that a route reported while the user's options are being read
    // already enables or disables the server boxes.
    pannello->RouteCambiata = [this](int modo) { AbilitaSMTP(modo); };
    m_caricata = pannello->CaricaImpostazioniUtente(Stato().IDUtenteCorrente);
    connect(pannello, &PannelloOpzioniUtente::FontMancante, this, [this] { chiudiPerFontMancante(this); });
    // Connected after the loading above, so that from here on a toggle means a change to be
    // stored.
    for (auto it = chk.cbegin(); it != chk.cend(); ++it)
        connect(it.value(), &QCheckBox::toggled, this, [this, c = it.key()] { chkFlag_Click(c); });
    NominaPulsantiDaSuggerimento(this);
}

void frmOpzioni::CambiaLingua() {
    setWindowTitle(LeggiStringaLingua("FU02"));
    // The box is a local of the constructor and is reached by its object name. The result is used
    // without a check, so that name has to stay the same in both places.
    findChild<QGroupBox *>(QStringLiteral("fraImpostazioniCont"))
        ->setTitle(LeggiStringaLingua("FU01") + QStringLiteral(": "));
    fraImpronta->setTitle(LeggiStringaLingua("1919"));
    for (auto it = m_informazioni.cbegin(); it != m_informazioni.cend(); ++it)
        SpiegaInformazioni(it.value(), chk.value(it.key())->text());
    cmdEsci->setText(LeggiStringaLingua("1833"));
}

// The server boxes and SSL can be used while the route is InvioSMTP; for another route they are
// disabled and painted as browse fields, keeping their text.
void frmOpzioni::AbilitaSMTP(int modo) {
    const bool smtp = modo == InvioSMTP;
    for (QLineEdit *t : {txtSMTP, txtPorta, txtUsername, txtPassword}) {
        t->setEnabled(smtp);
        tintaCampo(t, smtp);
    }
    chk.value(QStringLiteral("SSL"))->setEnabled(smtp);
}

// Runs after the box has changed, so isChecked() is the new value. The database comes first: when
// the write fails, memory, layout and open sections are left as they were.
void frmOpzioni::chkFlag_Click(const QString &colonna) {
    QCheckBox *box = chk.value(colonna);
    const bool v = box->isChecked();
    {
        dialogs::ParentWindowScope finestra(this);
        if (!ScriviFlagOpzione(m_conn, colonna, v)) {
            // Told already; the box shows what is stored.
            const QSignalBlocker fermo(box);
            box->setChecked(!v);
            return;
        }
    }
    AggiornaOpzioneInMemoria(m_programma, colonna, v);
    MemorizzaLayoutOpzione(colonna, v);
    if (m_applica)
        m_applica(colonna, v);
}

// Stores a server box when the focus leaves it. After done() has succeeded m_chiuso is set, and
// the focus lost by the closing window writes nothing. The event still goes on to the base class,
// so the box handles its own loss of focus.
bool frmOpzioni::eventFilter(QObject *o, QEvent *e) {
    if (e->type() == QEvent::FocusOut && !m_chiuso) {
        dialogs::ParentWindowScope finestra(this);
        if (o == txtSMTP)
            scriviSeCambiato(QStringLiteral("SMTP"), txtSMTP);
        else if (o == txtPorta)
            scriviSeCambiato(QStringLiteral("PortaSMTP"), txtPorta);
        else if (o == txtUsername)
            scriviSeCambiato(QStringLiteral("UserNameSMTP"), txtUsername);
        else if (o == txtPassword)
            scriviPassword();
    }
    return QDialog::eventFilter(o, e);
}

void frmOpzioni::scriviPassword() {
    if (txtPassword->text().isEmpty())
        return;
    // A password not stored stays typed.
    if (!ScriviPasswordSMTP(m_conn, txtPassword->text().trimmed()))
        return;
    // Emptied once stored, so the next loss of focus or done() finds no text and does not write
    // the same password again.
    txtPassword->clear();
    MostraSegnaposto(txtPassword, LeggiStringaLingua("OU02"));
}

void frmOpzioni::done(int r) {
    if (!m_chiuso) {
        // Every box is written however the dialog closes (Escape, or a
        // button pressed without the focus leaving a box); one another
        // program changed meanwhile keeps the dialog open with the text
        // typed, named in its box.
        dialogs::ParentWindowScope finestra(this);
        bool scritti = scriviSeCambiato(QStringLiteral("SMTP"), txtSMTP);
        // The operator &= does not stop at the first failure, unlike &&, so each box is still
        // tried. If SMTP is refused and the port is stored, the result is false & true = false and
        // the dialog stays open.
        scritti &= scriviSeCambiato(QStringLiteral("PortaSMTP"), txtPorta);
        scritti &= scriviSeCambiato(QStringLiteral("UserNameSMTP"), txtUsername);
        scriviPassword();
        scritti &= salvaAlboPretorio();
        scritti &= pannello->MemorizzaAllaChiusura();
        if (!scritti)
            return;
        // Set after all the checked writes have succeeded. A refused close leaves it false, so the
        // boxes go on storing when left and the next attempt writes again.
        m_chiuso = true;
    }
    QDialog::done(r);
}

// Unlike frmOpzioni, this dialog takes no OpzioniProgramma, since nothing here changes an
// installation-wide option. The panel and its callback are wired in the same way.
frmOpzioniUtente::frmOpzioniUtente(db::Connection &conn, OpzioniUtenteCorrente &utente, QWidget *parent,
                                   const ApplicaOpzione &applica)
    : QDialog(parent), m_conn(conn) {
    setObjectName(QStringLiteral("frmOpzioniUtente"));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    setWindowTitle(LeggiStringaLingua("FU02"));
    pannello = new PannelloOpzioniUtente(conn, utente, this);
    pannello->ApplicaAlleSezioni = applica;
    txtSMTP = new QLineEdit(pannello->fraInvioEmail);
    txtSMTP->setMaxLength(100);
    txtSMTP->setEnabled(false);
    txtSMTP->setFocusPolicy(Qt::NoFocus);
    // Rows 5 and 6 of the panel's grid hold the label and the server, in the place where
    // frmOpzioni puts its own SMTP block.
    auto *le = static_cast<QGridLayout *>(pannello->fraInvioEmail->layout());
    le->addWidget(new QLabel(LeggiStringaLingua("FO27"), pannello->fraInvioEmail), 5, 0, 1, 2);
    le->addWidget(txtSMTP, 6, 0, 1, 2);
    cmdEsci = new QPushButton(LeggiStringaLingua("1833"), this);
    connect(cmdEsci, &QPushButton::clicked, this, &QDialog::accept);
    auto *l = new QVBoxLayout(this);
    auto *cornice = new QGroupBox(LeggiStringaLingua("FU01") + QStringLiteral(": "), this);
    (new QVBoxLayout(cornice))->addWidget(pannello);
    l->addWidget(cornice);
    auto *fondo = new QHBoxLayout;
    fondo->addStretch();
    fondo->addWidget(cmdEsci);
    l->addLayout(fondo);
    coloraSfondo(this);
    txtSMTP->setText(
        Nz(DLookup(conn, QStringLiteral("SMTP"), QStringLiteral("Opzioni"))).toString().trimmed());
    tintaCampo(txtSMTP, false);
    m_caricata = pannello->CaricaImpostazioniUtente(Stato().IDUtenteCorrente);
    // Connected after the load, so a missing font closes the dialog when it is reported later, not
    // while the constructor is still running.
    connect(pannello, &PannelloOpzioniUtente::FontMancante, this, [this] { chiudiPerFontMancante(this); });
}

void frmOpzioniUtente::done(int r) {
    if (!m_chiuso) {
        // The server is shown, never changed here: nothing of it is stored.
        if (!pannello->MemorizzaAllaChiusura())
            return;
        m_chiuso = true;
    }
    QDialog::done(r);
}

// Builds the notice board frame and loads it at once, so m_conn must already be set. The
// constructor calls it while laying out the window and before it sets the tab order, which needs
// both boxes.
QGroupBox *frmOpzioni::riquadroAlboPretorio() {
    auto *g = new QGroupBox(LeggiStringaLingua("AP02"), this);
    g->setObjectName(QStringLiteral("fraAlboPretorio"));
    auto *l = new QFormLayout(g);
    l->setRowWrapPolicy(QFormLayout::WrapAllRows);
    txtURLAdminAlboPretorio = new QLineEdit(g);
    txtURLAdminAlboPretorio->setObjectName(QStringLiteral("txtURLAdminAlboPretorio"));
    txtURLAdminAlboPretorio->setMaxLength(255);
    txtURLAdminAlboPretorio->setText(
        Nz(DLookup(m_conn, QStringLiteral("URLAdminAlboPretorio"), QStringLiteral("Opzioni"))).toString());
    // Remembers the text as the box shows it, after setMaxLength has had its say, so that a box
    // left untouched compares as equal.
    m_mostrati.mostra(QStringLiteral("URLAdminAlboPretorio"), txtURLAdminAlboPretorio->text());
    connect(txtURLAdminAlboPretorio, &QLineEdit::textEdited, this,
            [this] { m_mostrati.riscritto(QStringLiteral("URLAdminAlboPretorio")); });
    txtCodiceEnteAlboPretorio = new QLineEdit(g);
    txtCodiceEnteAlboPretorio->setObjectName(QStringLiteral("txtCodiceEnteAlboPretorio"));
    txtCodiceEnteAlboPretorio->setMaxLength(50);
    txtCodiceEnteAlboPretorio->setEchoMode(QLineEdit::Password);
    // The stored code is looked at just to learn whether there is one. The box stays empty and a
    // placeholder says so.
    if (!Nz(DLookup(m_conn, QStringLiteral("CodiceEnteAlboPretorio"), QStringLiteral("Opzioni")))
             .toString()
             .isEmpty())
        txtCodiceEnteAlboPretorio->setPlaceholderText(LeggiStringaLingua("AB11"));
    // The row labels double as captions: scriviSeCambiato finds them through labelForField, since
    // these boxes get no accessible name here.
    l->addRow(LeggiStringaLingua("AB01"), txtURLAdminAlboPretorio);
    l->addRow(LeggiStringaLingua("AB02"), txtCodiceEnteAlboPretorio);
    // editingFinished comes on Enter as well as on leaving the box. Either box saves both, and
    // m_chiuso stops the signal sent while the window closes.
    for (QLineEdit *t : {txtURLAdminAlboPretorio, txtCodiceEnteAlboPretorio})
        connect(t, &QLineEdit::editingFinished, this, [this] {
            if (!m_chiuso)
                salvaAlboPretorio();
        });
    return g;
}

bool frmOpzioni::scriviSeCambiato(const QString &colonna, QLineEdit *box) {
    // Named as the clerk reads the box.
    QString didascalia = box->accessibleName();
    if (didascalia.isEmpty())
        if (auto *f = qobject_cast<QFormLayout *>(box->parentWidget()->layout()))
            if (auto *l = qobject_cast<QLabel *>(f->labelForField(box)))
                didascalia = l->text();
    // The condition 1 = 1 addresses the single Opzioni row. The text goes in twice: as typed, for
    // the comparison with what was shown, and trimmed, as the value to store.
    return m_mostrati.scrivi(m_conn, QStringLiteral("Opzioni"), QStringLiteral("1 = 1"), {}, colonna,
                             box->text(), VuotoANull(box->text().trimmed()), didascalia, this);
}

bool frmOpzioni::salvaAlboPretorio() {
    dialogs::ParentWindowScope finestra(this);
    const bool scritto = scriviSeCambiato(QStringLiteral("URLAdminAlboPretorio"), txtURLAdminAlboPretorio);
    // Blanks alone count as no code, so the stored one stays and the result is that of the
    // address.
    if (txtCodiceEnteAlboPretorio->text().trimmed().isEmpty())
        return scritto;
    ScriviTestoOpzione(m_conn, QStringLiteral("CodiceEnteAlboPretorio"), txtCodiceEnteAlboPretorio->text());
    // Once emptied, the box is skipped by the next call, such as the one from done() after the box
    // was left.
    txtCodiceEnteAlboPretorio->clear();
    txtCodiceEnteAlboPretorio->setPlaceholderText(LeggiStringaLingua("AB11"));
    return scritto;
}
