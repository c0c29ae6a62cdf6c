/*
 * Runs the sign-in dialog from filling the user list to handing over a signed-in user. The
 * constructor builds and connects the controls, then Form_Load fills them from the database and
 * the settings. Enter in the password box and the OK button both end in cmdOK_Click, which checks
 * that something was entered and leaves the decision to verifica. An accepted sign-in stores the
 * list position, fills the run state, is logged and closes the dialog; any other outcome leaves
 * the window open. The user box holds a prompt text while nobody is chosen, and cmdOK_Click and
 * verifica recognise that state by comparing the texts.
 */
#include "app/login/frmLogin.h"

#include "app/common/ControlRoutines.h"
#include "core/database/DataAccess.h"
#include "core/register/CampiInserimento.h"
#include "core/register/QueryRegistro.h"
#include "core/signin/LogOperazioni.h"
#include "core/signin/PasswordHash.h"
#include "core/startup/ErrorReport.h"
#include "core/startup/RunState.h"
#include "core/startup/Startup.h"
#include "core/text/Language.h"
#include "platform/db/Recordset.h"
#include "platform/dialogs/Dialogs.h"
#include "platform/settings/Settings.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>

namespace {
// Settings section, paired with the key below: Form_Load reads the value that verifica writes, so
// both must go on using the same two names. The database table of the same name is spelled out
// separately in Form_Load.
const QString kSezioneOpzioni = QStringLiteral("Opzioni");
const QString kUltimoAccesso = QStringLiteral("UltimoAccesso");

// A function rather than a constant, so the text is looked up at each call and not during static
// initialisation, before a language could have been loaded.
QString titoloAvviso() {
    return LeggiStringaLingua("0014");
}
} // namespace

frmLogin::frmLogin(vlt::db::Connection &conn, QWidget *parent) : QDialog(parent), m_conn(conn) {
    // Not "stay on top": its own boxes must come in front of it.
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);

    Image1 = new QLabel(this);
    QIcon icon =
        QIcon::fromTheme(QStringLiteral("dialog-password"), style()->standardIcon(QStyle::SP_ComputerIcon));
    Image1->setPixmap(icon.pixmap(48, 48));
    lblSelezionaUtente = new QLabel(this);
    cmbUtente = new QComboBox(this);
    cmbUtente->setEditable(true);
    // A typed name must never become a list entry.
    cmbUtente->setInsertPolicy(QComboBox::NoInsert);
    // Typing goes through AutoFind alone.
    cmbUtente->setCompleter(nullptr);
    // A key press can reach the combo or the line edit inside it, so eventFilter is installed on
    // both and accepts either as its source.
    cmbUtente->installEventFilter(this);
    cmbUtente->lineEdit()->installEventFilter(this);
    lblPassword = new QLabel(this);
    lblAdmin = new QLabel(this);
    QFont bold = lblAdmin->font();
    bold.setBold(true);
    lblAdmin->setFont(bold);
    txtPassword = new QLineEdit(this);
    txtPassword->setEchoMode(QLineEdit::Password);
    cmdOK = new QPushButton(QStringLiteral("OK"), this);
    cmdAnnulla = new QPushButton(QStringLiteral("Annulla"), this);
    // Neither button is the default: Enter signs in only from the password box.
    cmdOK->setAutoDefault(false);
    cmdAnnulla->setAutoDefault(false);
    lblSelezionaUtente->setBuddy(cmbUtente); // screen readers hear the boxes by their captions
    lblPassword->setBuddy(txtPassword);

    QPalette lp = lblSelezionaUtente->palette();
    lp.setColor(QPalette::WindowText, QColor(0, 78, 152));
    for (QLabel *l : {lblSelezionaUtente, lblPassword, lblAdmin})
        l->setPalette(lp);

    auto *grid = new QGridLayout;
    grid->addWidget(Image1, 0, 0, 4, 1, Qt::AlignTop);
    grid->addWidget(lblSelezionaUtente, 0, 1);
    grid->addWidget(cmbUtente, 1, 1);
    auto *pwdRow = new QHBoxLayout;
    pwdRow->setSpacing(0);
    pwdRow->addWidget(lblPassword);
    pwdRow->addWidget(lblAdmin);
    pwdRow->addStretch();
    grid->addLayout(pwdRow, 2, 1);
    grid->addWidget(txtPassword, 3, 1);
    grid->setColumnMinimumWidth(1, 320);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cmdOK);
    buttons->addWidget(cmdAnnulla);
    auto *outer = new QVBoxLayout(this);
    outer->addLayout(grid);
    outer->addSpacing(8);
    outer->addLayout(buttons);
    // The window is held at the layout's size hint, so it follows its contents, also when
    // Form_Load shows lblAdmin after its adjustSize call.
    outer->setSizeConstraint(QLayout::SetFixedSize);
    setTabOrder(cmbUtente, txtPassword);
    setTabOrder(txtPassword, cmdOK);
    setTabOrder(cmdOK, cmdAnnulla);

    connect(cmdOK, &QPushButton::clicked, this, &frmLogin::cmdOK_Click);
    connect(cmdAnnulla, &QPushButton::clicked, this, &frmLogin::cmdAnnulla_Click);
    connect(txtPassword, &QLineEdit::returnPressed, this, &frmLogin::txtPassword_KeyPress);

    // Comes last because it writes into the controls and measures the finished layout.
    Form_Load();
}

// Replaces the captions set while building. The text 0039 is both the caption above the user box
// and the prompt inside it.
void frmLogin::CambiaLingua() {
    setWindowTitle(kTitoloProgramma + QStringLiteral(" - ") + LeggiStringaLingua("FL01"));
    cmdAnnulla->setText(LeggiStringaLingua("0472"));
    cmdOK->setText(LeggiStringaLingua("FL03"));
    lblPassword->setText(LeggiStringaLingua("FL04"));
    lblSelezionaUtente->setText(LeggiStringaLingua("0039"));
}

// Fills the window in steps that can fail separately. A closed connection or a failed user query
// ends the load early, while a failed case count is only reported and the rest goes on.
void frmLogin::Form_Load() {
    vlt::dialogs::ParentWindowScope boxes(this);
    lblPassword->setText(QStringLiteral("-"));
    CambiaLingua();
    lblAdmin->clear();
    lblAdmin->hide();
    // This exact text means "no user chosen": cmdOK_Click and verifica compare the box with it, so
    // the prompt and both tests must use the same key.
    cmbUtente->setEditText(LeggiStringaLingua("0039"));

    const QString ricordata =
        vlt::settings::GetSetting(kTitoloProgramma, kSezioneOpzioni, kUltimoAccesso, {});

    vlt::db::Connection *c = &m_conn;
    // With no connection the list stays empty, and verifica refuses a sign-in for the same reason.
    if (!c->isOpen()) {
        MostraErrore(QStringLiteral("FormLogin_Load "), 0, QStringLiteral("connection closed"));
        return;
    }
    // The password column stays out of the list's query.
    vlt::db::Recordset rs = c->query(QStringLiteral("SELECT UserID AS Utente, IDUtente FROM Utenti WHERE "
                                                    "Disabilitato = ? ORDER BY vlt_fold(UserID), UserID"),
                                     {false});
    if (!rs.isOpen()) {
        MostraErrore(QStringLiteral("FormLogin_Load "), *c, c->lastNativeError(), c->lastError());
        return;
    }
    {
        // Filling and preselecting would otherwise send index changes for choices nobody made. The
        // inner braces end the blocking as soon as the list is ready.
        QSignalBlocker block(cmbUtente);
        FillComboWhitRecordset(cmbUtente, rs, QStringLiteral("Utente"), 0);
        // The remembered value is checked against the number of rows just loaded. A negative
        // answer means that no row is preselected, and the prompt is put back because filling the
        // list may have replaced it.
        int pos = PosizioneUltimoAccesso(ricordata, cmbUtente->count());
        if (pos >= 0)
            cmbUtente->setCurrentIndex(pos);
        else
            cmbUtente->setEditText(LeggiStringaLingua("0039"));
    }

    // Counted only as far as the case field's choice needs (a combo, or a
    // type-ahead past its bound): a count of every case file reads them all
    // before the first page.
    bool ok = false;
    // The LIMIT stops one row past the bound, which is enough to tell "more than the bound" from
    // "at most the bound". NumeroPratiche is therefore a capped figure and not the real number of
    // cases in a large archive.
    const int pratiche =
        c->scalar(QStringLiteral("SELECT COUNT(*) FROM (SELECT 1 FROM Pratiche LIMIT ?) AS p"),
                  {kMassimoPraticheInCombo + 1}, &ok)
            .toInt();
    // Told through the connection, so that a damaged database is told once;
    // the window is still placed and the delivery password still shown.
    if (ok)
        Stato().NumeroPratiche = pratiche;
    else
        MostraErrore(QStringLiteral("FormLogin_Load "), *c, c->lastNativeError(), c->lastError());

    adjustSize();
    if (QScreen *s = screen()) {
        // The screen's own origin is added so that the centring works on a second monitor too: on
        // a screen starting at x = 1920 and 1920 wide, a window 420 wide goes to 1920 + (1920 -
        // 420) / 2 = 2670. The size must be settled by adjustSize first.
        QRect r = s->geometry();
        move(r.x() + (r.width() - width()) / 2, r.y() + (r.height() - height()) / 2);
    }

    Stato().LogOperazioniAttivo =
        Nz(DLookup(m_conn, QStringLiteral("LogOperazioniAbilitato"), QStringLiteral("Opzioni")), false)
            .toBool();

    // The delivery password is shown only while it still opens the account,
    // so that the first user can sign in.
    if (AmministratoreConPasswordConsegna(*c)) {
        lblAdmin->setText(QLatin1Char(' ') + PasswordConsegnaAmministratore());
        lblAdmin->show();
    }
}

// Runs at each show and each activation, so coming back from another program puts the focus in the
// password box again.
void frmLogin::Form_Activate() {
    raise();
    activateWindow();
    txtPassword->setFocus(Qt::ActiveWindowFocusReason);
}

// The same event type also arrives when the window loses activation; isActiveWindow filters that
// case out, or the window would pull itself back to the front.
void frmLogin::changeEvent(QEvent *e) {
    QDialog::changeEvent(e);
    if (e->type() == QEvent::ActivationChange && isActiveWindow())
        Form_Activate();
}

void frmLogin::showEvent(QShowEvent *e) {
    QDialog::showEvent(e);
    Form_Activate();
    // Once the box is painted: the user types meanwhile.
    if (!std::exchange(m_schemaAhead, true))
        QTimer::singleShot(0, this, [this] { readRegisterSchemaAhead(m_conn); });
}

// Turns a key press into a character code for AutoFind: "a" gives 97 and Backspace gives 8. Tab is
// excluded by key because its text is a character too. Returning true swallows the key, so the
// combo does not insert the character a second time. Texts longer than one UTF-16 unit pass on
// untouched.
bool frmLogin::eventFilter(QObject *watched, QEvent *e) {
    if (e->type() == QEvent::KeyPress && (watched == cmbUtente || watched == cmbUtente->lineEdit())) {
        auto *k = static_cast<QKeyEvent *>(e);
        int code = 0;
        if (k->key() == Qt::Key_Backspace)
            code = 8;
        else if (k->key() != Qt::Key_Tab && k->key() != Qt::Key_Backtab && k->text().size() == 1)
            code = k->text().at(0).unicode();
        // Keys that type no character (arrows, Delete) and Tab pass on untouched.
        if (code != 0 && cmbUtente_KeyPress(code) == 0)
            return true;
    }
    return QDialog::eventFilter(watched, e);
}

// A result of 0 tells eventFilter that the key has been dealt with; another value lets the combo
// handle it as usual.
int frmLogin::cmbUtente_KeyPress(int keyAscii) {
    return AutoFind(cmbUtente, keyAscii, true);
}

void frmLogin::keyPressEvent(QKeyEvent *e) {
    // Esc does not close the window: leaving is Cancel's question.
    if (e->key() == Qt::Key_Escape) {
        e->accept();
        return;
    }
    QDialog::keyPressEvent(e);
}

// Reached from returnPressed, so Enter follows the same checks as a click on OK.
void frmLogin::txtPassword_KeyPress() {
    cmdOK_Click();
}

void frmLogin::cmdOK_Click() {
    // A named local, so it lasts until the method returns and also covers the boxes
    // CambiaPasswordConsegna opens through verifica, which sets up no scope of its own.
    vlt::dialogs::ParentWindowScope boxes(this);
    if (cmbUtente->currentText() == LeggiStringaLingua("0039")) {
        vlt::dialogs::MsgBox(LeggiStringaLingua("0395"), vlt::dialogs::Exclamation, titoloAvviso());
        cmbUtente->setFocus();
        return;
    }
    // Trimming serves this test alone: a password of blanks counts as empty, but verifica compares
    // the text exactly as typed, blanks included.
    if (txtPassword->text().trimmed().isEmpty()) {
        vlt::dialogs::MsgBox(LeggiStringaLingua("0397"), vlt::dialogs::Exclamation, titoloAvviso());
        txtPassword->setFocus();
        return;
    }
    // By the time Accettato comes back, verifica has already filled the run state, so the access
    // is logged after the user is known and before the dialog closes.
    switch (verifica()) {
    case Esito::Accettato:
        MemorizzaOperazione(m_conn, LeggiStringaLingua("0399"), 0, 0);
        accept();
        return;
    case Esito::CambioAnnullato:
        // The user gave up choosing a new password: still not signed in.
        txtPassword->selectAll();
        txtPassword->setFocus();
        return;
    case Esito::Rifiutato:
        vlt::dialogs::MsgBox(LeggiStringaLingua("0400"), vlt::dialogs::Exclamation, titoloAvviso());
        // Selecting the whole text lets the next typed character replace the refused password.
        txtPassword->setSelection(0, int(txtPassword->text().size()));
        txtPassword->setFocus();
        return;
    }
}

// Gives a yes or no answer but does all of verifica's work: it can ask for a new password, and on
// success it stores the list position and fills the run state.
bool frmLogin::VerificaLogin() {
    return verifica() == Esito::Accettato;
}

// Nothing is remembered or loaded until all the checks have passed, so a refusal leaves the
// settings and the run state as they were.
frmLogin::Esito frmLogin::verifica() {
    if (cmbUtente->currentText() == LeggiStringaLingua("0039"))
        return Esito::Rifiutato;
    vlt::db::Connection *c = &m_conn;
    if (!c->isOpen())
        return Esito::Rifiutato;
    const QString name = cmbUtente->currentText();
    const QString password = txtPassword->text();
    UtenteLogin u;
    // The password is checked only after the lookup has filled u. An unknown name and a wrong
    // password give the same result, and so the same message.
    if (!CercaUtenteLogin(*c, name, &u) || !VerificaPassword(*c, u, password))
        return Esito::Rifiutato;

    // The tests run from left to right, so the change is asked for only when user 1 signs in with
    // the delivery password. A failed save ends here as well, and the user is not signed in.
    if (u.IDUtente == 1 && password == PasswordConsegnaAmministratore() &&
        !CambiaPasswordConsegna(u.IDUtente))
        return Esito::CambioAnnullato;

    // MatchFixedString ignores case, so a typed "ROSSI" finds "Rossi". The position is what gets
    // stored, and it is -1 when the typed name is not in the list.
    int index = cmbUtente->findText(name, Qt::MatchFixedString);
    vlt::settings::SaveSetting(kTitoloProgramma, kSezioneOpzioni, kUltimoAccesso, QString::number(index));
    CaricaUtenteCorrente(u, name);
    return Esito::Accettato;
}

// Asks until the new password is valid or the user cancels. True means that it has been saved;
// cancelling either box or a failed save gives false.
bool frmLogin::CambiaPasswordConsegna(int IDUtente) {
    const QString titolo = windowTitle();
    for (;;) {
        bool annullato = false;
        QString nuova = vlt::dialogs::PasswordBox(LeggiStringaLingua("FL05"), titolo, &annullato);
        if (annullato)
            return false;
        // Passing the same text twice cannot fail for a mismatch, so an empty password or the
        // delivery one is refused before the user is asked to repeat it.
        EsitoNuovaPassword esito = ControllaNuovaPassword(nuova, nuova);
        if (esito == EsitoNuovaPassword::Valida) {
            QString conferma = vlt::dialogs::PasswordBox(LeggiStringaLingua("FL06"), titolo, &annullato);
            if (annullato)
                return false;
            esito = ControllaNuovaPassword(nuova, conferma);
        }
        // Inside this switch, continue restarts the loop from the first box, while break leaves
        // just the switch and goes on to the save.
        switch (esito) {
        case EsitoNuovaPassword::Vuota:
            vlt::dialogs::MsgBox(LeggiStringaLingua("FL07"), vlt::dialogs::Exclamation, titoloAvviso());
            continue;
        case EsitoNuovaPassword::UgualeConsegna:
            vlt::dialogs::MsgBox(LeggiStringaLingua("FL08"), vlt::dialogs::Exclamation, titoloAvviso());
            continue;
        case EsitoNuovaPassword::NonCoincide:
            vlt::dialogs::MsgBox(LeggiStringaLingua("FL09"), vlt::dialogs::Exclamation, titoloAvviso());
            continue;
        case EsitoNuovaPassword::Valida:
            break;
        }
        vlt::db::Connection &c = m_conn;
        if (!SalvaPassword(c, IDUtente, nuova)) {
            MostraErrore(QStringLiteral("CambiaPasswordConsegna "), c.lastNativeError(), c.lastError());
            return false;
        }
        return true;
    }
}

void frmLogin::cmdAnnulla_Click() {
    vlt::dialogs::ParentWindowScope boxes(this);
    // Answering No returns before anything is closed, so the user can still sign in.
    if (vlt::dialogs::MsgBox(LeggiStringaLingua("0392"), vlt::dialogs::YesNo | vlt::dialogs::Question,
                             kTitoloProgramma) == vlt::dialogs::No)
        return;
    // The process ends without the shutdown routine; only the database is let go.
    if (m_conn.isOpen())
        m_conn.close();
    reject();
}
