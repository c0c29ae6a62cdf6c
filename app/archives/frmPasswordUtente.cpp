/*
 * Builds the dialog in which a user changes their own password and hands the three typed texts to
 * archivi::CambiaPasswordPropria, which does the checking and the writing. The constructor creates
 * the boxes first and sets the captions afterwards, since ImpostaCaption writes into widgets that
 * must already exist. The outcome of the core call decides what follows: a saved password closes
 * the dialog as accepted, while the other outcomes show a message and leave it open with the typed
 * texts in place.
 */
#include "app/archives/frmPasswordUtente.h"

#include "app/archives/ArchiviComune.h"
#include "core/archives/ArchiviDiBase.h"
#include "core/startup/RunState.h"
#include "core/text/Language.h"
#include "platform/dialogs/Dialogs.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

using namespace vlt;

frmPasswordUtente::frmPasswordUtente(db::Connection &conn, int idUtente, QWidget *parent)
    : QDialog(parent), m_conn(conn), m_idUtente(idUtente) {
    setObjectName(QStringLiteral("frmPasswordUtente"));
    fraPassword = new QGroupBox(this);
    auto *l = new QVBoxLayout(fraPassword);
    // The label and the box are taken as references to the member pointers, so the widgets made
    // here end up in the fields that ImpostaCaption and cmdSalva_Click use.
    auto casella = [&](QLabel *&etichetta, QLineEdit *&box, const char *nome) {
        etichetta = new QLabel(fraPassword);
        box = new QLineEdit(fraPassword);
        box->setObjectName(QString::fromLatin1(nome));
        box->setEchoMode(QLineEdit::Password);
        etichetta->setBuddy(box);
        l->addWidget(etichetta);
        l->addWidget(box);
    };
    casella(lblPassAttuale, txtPassAttuale, "txtPassAttuale");
    casella(lblPass, txtPass, "txtPass");
    casella(lblPass2, txtPass2, "txtPass2");
    cmdSalva = new QPushButton(this);
    cmdSalva->setObjectName(QStringLiteral("cmdSalva"));
    // Push buttons in a QDialog are auto-default, so Enter in a password box would press this one;
    // with that off, Enter does not start a save.
    cmdSalva->setAutoDefault(false);
    auto *v = new QVBoxLayout(this);
    v->addWidget(fraPassword);
    v->addWidget(cmdSalva, 0, Qt::AlignRight);
    setFixedWidth(320);
    connect(cmdSalva, &QPushButton::clicked, this, &frmPasswordUtente::cmdSalva_Click);
    (new InvioComeTab(this))->Installa();
    ImpostaCaption();
    txtPassAttuale->setFocus();
}

void frmPasswordUtente::ImpostaCaption() {
    setWindowTitle(LeggiStringaLingua(QStringLiteral("PU01")));
    fraPassword->setTitle(LeggiStringaLingua(QStringLiteral("PU02")));
    lblPassAttuale->setText(LeggiStringaLingua(QStringLiteral("RA08")));
    lblPass->setText(LeggiStringaLingua(QStringLiteral("FB26")) + QStringLiteral(":"));
    lblPass2->setText(LeggiStringaLingua(QStringLiteral("PU03")));
    cmdSalva->setText(LeggiStringaLingua(QStringLiteral("PU05")));
}

void frmPasswordUtente::cmdSalva_Click() {
    dialogs::ParentWindowScope scope(this);
    const QString titolo = LeggiStringaLingua(QStringLiteral("0014"));
    // The texts go in as typed, without trimming, so a leading or trailing space counts as part of
    // the password.
    switch (archivi::CambiaPasswordPropria(m_conn, m_idUtente, txtPassAttuale->text(), txtPass->text(),
                                           txtPass2->text())) {
    case archivi::EsitoPassword::Salvata:
        accept();
        return;
    case archivi::EsitoPassword::AttualeErrata:
        dialogs::MsgBox(LeggiStringaLingua(QStringLiteral("RA14")), dialogs::Exclamation, titolo);
        // The wrong text is selected as well as focused, so typing replaces it at once.
        txtPassAttuale->setFocus();
        txtPassAttuale->selectAll();
        return;
    case archivi::EsitoPassword::Vuota:
        dialogs::MsgBox(LeggiStringaLingua(QStringLiteral("0776")), dialogs::Exclamation, titolo);
        txtPass->setFocus();
        return;
    case archivi::EsitoPassword::Diverse:
        dialogs::MsgBox(LeggiStringaLingua(QStringLiteral("0778")), dialogs::Exclamation, kTitoloProgramma);
        return;
    case archivi::EsitoPassword::NonSalvata:
        dialogs::MsgBox(LeggiStringaLingua(QStringLiteral("RA12")), dialogs::Critical,
                        LeggiStringaLingua(QStringLiteral("0024")));
        return;
    }
}
