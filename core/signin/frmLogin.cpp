/*
 * Signs a user in against the Utenti table and copies that user's key, typed name and rights into
 * the run state. Free functions hold the rules for finding the user, checking, judging and storing
 * passwords, and the window calls them. Its constructor loads the user list through Form_Load. OK
 * or Enter in the password box then leads to verifica, which looks up the name, checks the
 * password, makes the administrator replace a delivery password, and fills the run state last.
 * Both sides share the connection held by Stato(), which must be open before the window is built
 * for the list to appear.
 */
#include "core/signin/frmLogin.h"

#include "core/database/DataAccess.h"
#include "core/startup/ErrorReport.h"
#include "core/text/Language.h"
#include "core/signin/LogOperazioni.h"
#include "core/signin/PasswordHash.h"
#include "core/startup/RunState.h"
#include "core/startup/Startup.h"
#include "platform/db/Recordset.h"
#include "platform/dialogs/Dialogs.h"
#include "platform/settings/Settings.h"

#include <QComboBox>
#include <QCryptographicHash>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QVBoxLayout>

#include <sodium.h>

namespace {
const QString kSezioneOpzioni = QStringLiteral("Opzioni");
// The remembered value is a position in the user list written as text, not a name or key: verifica
// saves it and Form_Load reads it back.
const QString kUltimoAccesso = QStringLiteral("UltimoAccesso");

// Order of PermessiUtenteT.
const char *const kColonnePermessi[] = {
    "NuovoDisabilitato", "ModificaDisabilitato",  "EliminaDisabilitato",        "VisualizzaSoloPropri",
    "GestioneUtenti",    "GestioneTipiDocumenti", "GestioneTipiCorrispondenza", "GestioneSettori",
    "GestionePratiche",  "GestioneOpzioniUtility"};

// Comparing digests keeps the time independent of where the texts differ
// and of their lengths.
bool ugualiTempoCostante(const QString &a, const QString &b) {
    // Both digests are 32 bytes long whatever the texts, so the size of one serves for both in the
    // comparison.
    QByteArray da = QCryptographicHash::hash(a.toUtf8(), QCryptographicHash::Sha256);
    QByteArray db = QCryptographicHash::hash(b.toUtf8(), QCryptographicHash::Sha256);
    return sodium_memcmp(da.constData(), db.constData(), size_t(da.size())) == 0;
}

// Hashed or, from an older database, still in clear.
bool passwordCorrisponde(const QString &stored, const QString &password) {
    // An empty stored password matches nothing, so an account without a password cannot be entered
    // by leaving the box empty.
    if (stored.isEmpty() || password.isEmpty())
        return false;
    if (IsPasswordHash(stored))
        return VerificaHashPassword(password, stored);
    return ugualiTempoCostante(stored, password);
}

QString titoloAvviso() {
    return LeggiStringaLingua("0014");
}
} // namespace

// ---- Rules ----

bool CercaUtenteLogin(vlt::db::Connection &c, const QString &name, UtenteLogin *out) {
    if (name.isEmpty())
        return false;
    // The column order fixes the indexes read below: 0 key, 1 name, 2 password, and the rights
    // from 3 on. The column names are constants of this file; the typed name is only ever bound as
    // a parameter.
    QString sql = QStringLiteral("SELECT IDUtente, UserID, Password");
    for (const char *col : kColonnePermessi)
        sql += QStringLiteral(", ") + QLatin1String(col);
    // Disabled users are refused here too: the name can be typed.
    sql += QStringLiteral(" FROM Utenti WHERE vlt_fold(UserID) = vlt_fold(?) AND Disabilitato = ?");
    vlt::db::Recordset rs = c.query(sql, {name, false});
    if (!rs.isOpen() || rs.RecordCount() == 0)
        return false;
    // Names that differ only in case may coexist. With Rossi and ROSSI stored, typing ROSSI picks
    // the second, while rossi matches neither exactly and is refused. Two rows that both match
    // exactly are refused as well, since nothing tells them apart.
    int pick = -1;
    // A single row is accepted in whatever case the name was typed.
    if (rs.RecordCount() == 1) {
        pick = 0;
    } else {
        for (int i = 0; i < rs.RecordCount(); ++i) {
            if (rs.row(i).value(1).toString() == name) {
                if (pick >= 0)
                    return false;
                pick = i;
            }
        }
        if (pick < 0)
            return false;
    }
    const QVariantList &row = rs.row(pick);
    // The result is built in a local and copied out only on success, so a refused name leaves the
    // caller's structure as it was. A null out just asks whether the user can be found.
    UtenteLogin u;
    u.IDUtente = row.value(0).toInt();
    u.UserID = row.value(1).toString();
    // A null password becomes an empty one, which passwordCorrisponde refuses.
    u.Password = row.value(2).isNull() ? QString() : row.value(2).toString();
    // The ten rights sit in columns 3 to 12, in the order of kColonnePermessi. Nulls are kept as
    // null, because CaricaUtenteCorrente treats them differently from false.
    for (int i = 0; i < 10; ++i)
        u.permessi << row.value(3 + i);
    if (out)
        *out = u;
    return true;
}

// The password is compared with the copy in u, read earlier by CercaUtenteLogin. That copy is not
// refreshed when the row is rewritten, so u.Password may still hold the old text afterwards.
bool VerificaPassword(vlt::db::Connection &c, const UtenteLogin &u, const QString &password) {
    if (!passwordCorrisponde(u.Password, password))
        return false;
    if (!IsPasswordHash(u.Password)) {
        // Accepted once as typed; from now on only its hash is kept. Should the
        // write fail, the next sign-in simply tries again.
        SalvaPassword(c, u.IDUtente, password);
    }
    return true;
}

// The built-in administrator is the user with key 1, the same key verifica tests. The stored value
// may be a hash or clear text, as passwordCorrisponde handles both.
bool AmministratoreConPasswordConsegna(vlt::db::Connection &c) {
    const QString consegna = PasswordConsegnaAmministratore();
    if (consegna.isEmpty())
        return false;
    QVariant stored = c.scalar(QStringLiteral("SELECT Password FROM Utenti WHERE IDUtente = ?"), {1});
    return !stored.isNull() && passwordCorrisponde(stored.toString(), consegna);
}

// The order of the tests matters: blank, then delivery password, then mismatch.
// CambiaPasswordConsegna relies on it by passing the same text twice, which can never give
// NonCoincide. Blanks are trimmed only for the first test; a password with blanks around it is
// otherwise compared and kept as typed.
EsitoNuovaPassword ControllaNuovaPassword(const QString &nuova, const QString &conferma) {
    // A password of blanks could never be typed at sign-in (it counts as none).
    if (nuova.trimmed().isEmpty())
        return EsitoNuovaPassword::Vuota;
    if (nuova == PasswordConsegnaAmministratore())
        return EsitoNuovaPassword::UgualeConsegna;
    if (nuova != conferma)
        return EsitoNuovaPassword::NonCoincide;
    return EsitoNuovaPassword::Valida;
}

// If hashing fails nothing is written and the old password stays. Exactly one row must change, so
// a key that matches no user counts as a failure even though the statement ran.
bool SalvaPassword(vlt::db::Connection &c, int IDUtente, const QString &password) {
    QString hash = HashPassword(password);
    if (hash.isEmpty())
        return false;
    return c.exec(QStringLiteral("UPDATE Utenti SET Password = ? WHERE IDUtente = ?"), {hash, IDUtente}) &&
           c.rowsAffected() == 1;
}

void CaricaUtenteCorrente(const UtenteLogin &u, const QString &nomeDigitato) {
    StatoProgramma &st = Stato();
    st.UserIDCorrente = nomeDigitato;
    st.IDUtenteCorrente = u.IDUtente;
    // These pointers must keep the order of kColonnePermessi, since flag i receives column i. A
    // new right needs an entry in both arrays and a higher bound in both loops that count to ten.
    bool *flags[] = {&st.PermessiUtente.NuovoDisabilitato,
                     &st.PermessiUtente.ModificaDisabilitato,
                     &st.PermessiUtente.EliminaDisabilitato,
                     &st.PermessiUtente.VisualizzaSoloPropri,
                     &st.PermessiUtente.GestioneUtenti,
                     &st.PermessiUtente.GestioneTipiDocumenti,
                     &st.PermessiUtente.GestioneTipiCorrispondenza,
                     &st.PermessiUtente.GestioneSettori,
                     &st.PermessiUtente.GestionePratiche,
                     &st.PermessiUtente.GestioneOpzioniUtility};
    // A null right leaves the flag at whatever value the run state already had, and a shorter list
    // leaves the remaining flags alone.
    for (int i = 0; i < 10 && i < u.permessi.size(); ++i)
        if (!u.permessi.at(i).isNull())
            *flags[i] = u.permessi.at(i).toBool();
}

// With five users, a remembered "3" gives 3, while "7", "-1" or an empty text gives 0, the first
// user. With no users the answer is -1 and the caller shows the prompt instead.
int PosizioneUltimoAccesso(const QString &ricordata, int elementi) {
    if (elementi <= 0)
        return -1;
    bool ok = false;
    int pos = ricordata.trimmed().toInt(&ok);
    // Users disabled since may have shortened the list.
    if (!ok || pos < 0 || pos >= elementi)
        return 0;
    return pos;
}

// ---- The window ----

frmLogin::frmLogin(QWidget *parent) : QDialog(parent) {
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint | Qt::WindowStaysOnTopHint);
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
    // The combo has no line edit until it is editable, so this must come before the completer is
    // removed and the filter is installed on lineEdit().
    cmbUtente->setEditable(true);
    // A typed name must never become a list entry.
    cmbUtente->setInsertPolicy(QComboBox::NoInsert);
    // Typing goes through AutoFind alone.
    cmbUtente->setCompleter(nullptr);
    // The filter watches both the combo and its inner edit, so a key press is caught whichever of
    // the two receives it.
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
    // The window stays at the size its layout asks for, so it cannot be resized by hand and adapts
    // when lblAdmin is shown.
    outer->setSizeConstraint(QLayout::SetFixedSize);
    setTabOrder(cmbUtente, txtPassword);
    setTabOrder(txtPassword, cmdOK);
    setTabOrder(cmdOK, cmdAnnulla);

    connect(cmdOK, &QPushButton::clicked, this, &frmLogin::cmdOK_Click);
    connect(cmdAnnulla, &QPushButton::clicked, this, &frmLogin::cmdAnnulla_Click);
    connect(txtPassword, &QLineEdit::returnPressed, this, &frmLogin::txtPassword_KeyPress);

    // Comes last because it writes to the controls made above. It runs during construction, so its
    // error boxes appear before the window does.
    Form_Load();
}

void frmLogin::CambiaLingua() {
    setWindowTitle(kTitoloProgramma + QStringLiteral(" - ") + LeggiStringaLingua("FL01"));
    cmdAnnulla->setText(LeggiStringaLingua("0472"));
    cmdOK->setText(LeggiStringaLingua("FL03"));
    lblPassword->setText(LeggiStringaLingua("FL04"));
    lblSelezionaUtente->setText(LeggiStringaLingua("0039"));
}

// Each failure reports and returns, leaving the later steps undone: the window can still open, but
// without the case count, the log switch or the delivery password. With a closed connection
// verifica refuses every sign-in.
void frmLogin::Form_Load() {
    lblPassword->setText(QStringLiteral("-"));
    CambiaLingua();
    lblAdmin->clear();
    lblAdmin->hide();
    // The prompt text doubles as the mark for no user chosen: cmdOK_Click and verifica both
    // compare the combo's text with it.
    cmbUtente->setEditText(LeggiStringaLingua("0039"));

    const QString ricordata =
        vlt::settings::GetSetting(kTitoloProgramma, kSezioneOpzioni, kUltimoAccesso, {});

    vlt::db::Connection *c = Stato().ConnessioneDB;
    if (!c || !c->isOpen()) {
        MostraErrore(QStringLiteral("FormLogin_Load "), 0, QStringLiteral("connection closed"));
        return;
    }
    // The password column stays out of the list's query.
    vlt::db::Recordset rs =
        c->query(QStringLiteral(
                     "SELECT UserID AS Utente, IDUtente FROM Utenti WHERE Disabilitato = ? ORDER BY vlt_fold(UserID), UserID"),
                 {false});
    if (!rs.isOpen()) {
        MostraErrore(QStringLiteral("FormLogin_Load "), c->lastNativeError(), c->lastError());
        return;
    }
    {
        // Signals are held back while the list is filled and positioned, so these changes do not
        // look like a choice made by the user.
        QSignalBlocker block(cmbUtente);
        FillComboWhitRecordset(cmbUtente, rs, QStringLiteral("Utente"), 0);
        int pos = PosizioneUltimoAccesso(ricordata, cmbUtente->count());
        if (pos >= 0)
            cmbUtente->setCurrentIndex(pos);
        else
            cmbUtente->setEditText(LeggiStringaLingua("0039"));
    }

    bool ok = false;
    int pratiche = ContaPratiche(&ok);
    if (!ok) {
        MostraErrore(QStringLiteral("FormLogin_Load "), c->lastNativeError(), c->lastError());
        return;
    }
    // Stored only after a successful count; a failed one leaves the previous number in the run
    // state.
    Stato().NumeroPratiche = pratiche;

    // The size must be settled before centring, which uses width() and height(). On a screen 1920
    // wide starting at 0, a window 400 wide is placed at x = 760.
    adjustSize();
    if (QScreen *s = screen()) {
        QRect r = s->geometry();
        move(r.x() + (r.width() - width()) / 2, r.y() + (r.height() - height()) / 2);
    }

    // Set before anyone can sign in, because cmdOK_Click records the access as soon as verifica
    // accepts it.
    Stato().LogOperazioniAttivo =
        Nz(DLookup(QStringLiteral("LogOperazioniAbilitato"), QStringLiteral("Opzioni")), false).toBool();

    // The delivery password is shown only while it still opens the account,
    // so that the first user can sign in.
    if (AmministratoreConPasswordConsegna(*c)) {
        // The label follows lblPassword in a row with no spacing, so the leading blank is what
        // separates the two.
        lblAdmin->setText(QLatin1Char(' ') + PasswordConsegnaAmministratore());
        lblAdmin->show();
    }
}

void frmLogin::Form_Activate() {
    txtPassword->setFocus(Qt::ActiveWindowFocusReason);
}

void frmLogin::changeEvent(QEvent *e) {
    QDialog::changeEvent(e);
    // ActivationChange also arrives when the window loses activation, hence the second test.
    // Coming back to the window puts the cursor in the password box again.
    if (e->type() == QEvent::ActivationChange && isActiveWindow())
        Form_Activate();
}

void frmLogin::showEvent(QShowEvent *e) {
    QDialog::showEvent(e);
    Form_Activate();
}

// Turns a key press into a character code for AutoFind: Backspace gives 8, the letter a gives 97.
// When the answer is 0 the key is swallowed, so the edit does not insert the character a second
// time; any other answer lets normal handling go on. Tab is left out by key because its text is
// also one character long, and intercepting it could stop the focus from moving.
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

int frmLogin::cmbUtente_KeyPress(int keyAscii) {
    return AutoFind(cmbUtente, keyAscii, true);
}

void frmLogin::keyPressEvent(QKeyEvent *e) {
    // Esc does not close the window: leaving is Cancel's question.
    if (e->key() == Qt::Key_Escape) {
        // The base class would answer Esc with reject(), which the caller takes as giving up.
        e->accept();
        return;
    }
    QDialog::keyPressEvent(e);
}

void frmLogin::txtPassword_KeyPress() {
    cmdOK_Click();
}

void frmLogin::cmdOK_Click() {
    if (cmbUtente->currentText() == LeggiStringaLingua("0039")) {
        vlt::dialogs::MsgBox(LeggiStringaLingua("0395"), vlt::dialogs::Exclamation, titoloAvviso());
        cmbUtente->setFocus();
        return;
    }
    // Only the test is trimmed; verifica receives the password exactly as typed, blanks included.
    if (txtPassword->text().trimmed().isEmpty()) {
        vlt::dialogs::MsgBox(LeggiStringaLingua("0397"), vlt::dialogs::Exclamation, titoloAvviso());
        txtPassword->setFocus();
        return;
    }
    switch (verifica()) {
    case Esito::Accettato:
        // Logged only after verifica has put the user into the run state, and before accept() ends
        // the dialog.
        MemorizzaOperazione(LeggiStringaLingua("0399"), 0, 0);
        accept();
        return;
    case Esito::CambioAnnullato:
        // The user gave up choosing a new password: still not signed in.
        txtPassword->selectAll();
        txtPassword->setFocus();
        return;
    case Esito::Rifiutato:
        vlt::dialogs::MsgBox(LeggiStringaLingua("0400"), vlt::dialogs::Exclamation, titoloAvviso());
        txtPassword->setSelection(0, int(txtPassword->text().size()));
        txtPassword->setFocus();
        return;
    }
}

// More than a test: it runs the whole sign-in, so it may ask for a new password, save the list
// position and fill the run state. Unlike cmdOK_Click it neither logs the access nor closes the
// window.
bool frmLogin::VerificaLogin() {
    return verifica() == Esito::Accettato;
}

frmLogin::Esito frmLogin::verifica() {
    if (cmbUtente->currentText() == LeggiStringaLingua("0039"))
        return Esito::Rifiutato;
    vlt::db::Connection *c = Stato().ConnessioneDB;
    if (!c || !c->isOpen())
        return Esito::Rifiutato;
    const QString name = cmbUtente->currentText();
    const QString password = txtPassword->text();
    UtenteLogin u;
    // An unknown name and a wrong password give the same result, so the message does not tell
    // which one failed. The lookup must come first, since it fills u for the password check.
    if (!CercaUtenteLogin(*c, name, &u) || !VerificaPassword(*c, u, password))
        return Esito::Rifiutato;

    // The password has just been verified, so equality with the delivery one means the account
    // still uses it. The run state is not yet filled here, so giving up the change leaves nobody
    // signed in.
    if (u.IDUtente == 1 && password == PasswordConsegnaAmministratore() &&
        !CambiaPasswordConsegna(u.IDUtente))
        return Esito::CambioAnnullato;

    // The search ignores case, as the sign-in does. A name missing from the list gives -1, which
    // PosizioneUltimoAccesso later turns into the first entry.
    int index = cmbUtente->findText(name, Qt::MatchFixedString);
    vlt::settings::SaveSetting(kTitoloProgramma, kSezioneOpzioni, kUltimoAccesso, QString::number(index));
    CaricaUtenteCorrente(u, name);
    return Esito::Accettato;
}

// Asks until a valid password is stored or the user cancels either box. The caller gets false both
// for a cancel and for a failed write, and in both cases the stored password is not replaced. The
// connection must be open, which verifica checks beforehand.
bool frmLogin::CambiaPasswordConsegna(int IDUtente) {
    const QString titolo = windowTitle();
    for (;;) {
        bool annullato = false;
        QString nuova = vlt::dialogs::PasswordBox(LeggiStringaLingua("FL05"), titolo, &annullato);
        if (annullato)
            return false;
        // Passing the same text as its own confirmation tests only for blank and delivery
        // passwords, so a refused choice is reported before the user has to type it twice.
        EsitoNuovaPassword esito = ControllaNuovaPassword(nuova, nuova);
        if (esito == EsitoNuovaPassword::Valida) {
            QString conferma = vlt::dialogs::PasswordBox(LeggiStringaLingua("FL06"), titolo, &annullato);
            if (annullato)
                return false;
            esito = ControllaNuovaPassword(nuova, conferma);
        }
        // Inside this switch, continue restarts the outer loop from the first box, while break
        // leaves only the switch and goes on to the save.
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
        vlt::db::Connection &c = *Stato().ConnessioneDB;
        if (!SalvaPassword(c, IDUtente, nuova)) {
            MostraErrore(QStringLiteral("CambiaPasswordConsegna "), c.lastNativeError(), c.lastError());
            return false;
        }
        return true;
    }
}

// Any answer but No goes on to leave. The connection is closed before reject(), so the caller gets
// control back with the database already released.
void frmLogin::cmdAnnulla_Click() {
    if (vlt::dialogs::MsgBox(LeggiStringaLingua("0392"), vlt::dialogs::YesNo | vlt::dialogs::Question,
                             kTitoloProgramma) == vlt::dialogs::No)
        return;
    // The process ends without the shutdown routine; only the database is let go.
    if (Stato().ConnessioneDB && Stato().ConnessioneDB->isOpen())
        Stato().ConnessioneDB->close();
    reject();
}
