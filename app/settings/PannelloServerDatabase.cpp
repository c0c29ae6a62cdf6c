/*
 * Adds the choice between local file and shared server to a window's column and keeps the two sets
 * of fields enabled in turn. The boxes are filled once from the stored settings; from then on
 * impostazioni() reads the current choice straight from them. The test button only reports a
 * result, while conferma(), called by the window's OK, tests again and is the one place here that
 * stores anything. The transfer button is only created here: the window shows it and connects it.
 */
#include "app/settings/PannelloServerDatabase.h"

#include "core/startup/RunState.h"
#include "core/text/Language.h"
#include "platform/dialogs/Dialogs.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>

using namespace vlt;

namespace {
// A box owned by the window, so it opens in front of it (the window stays on top).
int avviso(QWidget *finestra, const QString &testo, int stile) {
    // The former owner is put back after the box closes, so later boxes do not open over this
    // window by mistake.
    QObject *prima = dialogs::parentWindow();
    dialogs::setParentWindow(finestra);
    const int risposta = dialogs::MsgBox(testo, stile, kTitoloProgramma);
    dialogs::setParentWindow(prima);
    return risposta;
}
} // namespace

// The column must already be set on its window, contain primaDellaCartella and end with the
// buttons' row. The panel is a child of the layout and goes away with it; the group boxes belong
// to the window.
PannelloServerDatabase::PannelloServerDatabase(QVBoxLayout *colonna, QWidget *primaDellaCartella,
                                               const QList<QWidget *> &cartella)
    : QObject(colonna), m_cartella(cartella) {
    QWidget *finestra = colonna->parentWidget();
    fraPosizione = new QGroupBox(LeggiStringaLingua("PG11"), finestra);
    optLocale = new QRadioButton(LeggiStringaLingua("PG12"), fraPosizione);
    optServer = new QRadioButton(LeggiStringaLingua("PG13"), fraPosizione);
    auto *scelta = new QVBoxLayout(fraPosizione);
    scelta->addWidget(optLocale);
    scelta->addWidget(optServer);

    fraServer = new QGroupBox(LeggiStringaLingua("PG13"), finestra);
    txtHost = new QLineEdit(fraServer);
    txtPorta = new QSpinBox(fraServer);
    // The spin box clamps what it is given, so a stored port of 0 would show, and be read back, as
    // 1.
    txtPorta->setRange(1, 65535);
    txtNomeDataBase = new QLineEdit(fraServer);
    txtUtente = new QLineEdit(fraServer);
    txtFilePassword = new QLineEdit(fraServer);
    cmdSfogliaPassword = new QToolButton(fraServer);
    cmdSfogliaPassword->setText(QStringLiteral("..."));
    cmdSfogliaPassword->setToolTip(LeggiStringaLingua("SV33"));           // not the folder's "Sfoglia" again
    cmdSfogliaPassword->setAccessibleName(cmdSfogliaPassword->toolTip()); // "..." is no word read aloud
    cmdProva = new QPushButton(LeggiStringaLingua("PG19"), fraServer);
    cmdTrasferisci = new QPushButton(LeggiStringaLingua("SV03"), fraServer);
    cmdTrasferisci->setObjectName(QStringLiteral("cmdTrasferisci"));
    cmdTrasferisci->setVisible(false);
    lblEsito = new QLabel(fraServer);
    lblEsito->setWordWrap(true);
    auto *file = new QHBoxLayout;
    file->addWidget(txtFilePassword, 1);
    file->addWidget(cmdSfogliaPassword);
    auto *campi = new QFormLayout(fraServer);
    campi->addRow(LeggiStringaLingua("PG14"), txtHost);
    campi->addRow(LeggiStringaLingua("PG15"), txtPorta);
    campi->addRow(LeggiStringaLingua("PG16"), txtNomeDataBase);
    campi->addRow(LeggiStringaLingua("PG17"), txtUtente);
    campi->addRow(LeggiStringaLingua("PG18"), file);
    auto *comandi = new QHBoxLayout;
    comandi->addWidget(cmdProva);
    comandi->addWidget(cmdTrasferisci);
    comandi->addStretch(1);
    campi->addRow(comandi);
    campi->addRow(lblEsito);
    // The labels name their boxes for screen readers too.
    for (QWidget *w : {static_cast<QWidget *>(txtHost), static_cast<QWidget *>(txtPorta),
                       static_cast<QWidget *>(txtNomeDataBase), static_cast<QWidget *>(txtUtente)})
        if (auto *l = qobject_cast<QLabel *>(campi->labelForField(w)))
            l->setBuddy(w);
    // This row's field is a layout holding two widgets, so the label has to be tied to the text
    // box by hand.
    if (auto *l = qobject_cast<QLabel *>(campi->labelForField(file)))
        l->setBuddy(txtFilePassword);

    // The choice above the folder prompt; the server's fields above the
    // window's buttons, the last row of the column.
    colonna->insertWidget(colonna->indexOf(primaDellaCartella), fraPosizione);
    // Inserting at count() - 1 pushes the last row down. In the folder window the column has 4
    // rows, 5 with fraPosizione, so fraServer goes in at index 4 and the buttons move to 5.
    colonna->insertWidget(colonna->count() - 1, fraServer);

    const ImpostazioniDataBase i = LeggiImpostazioniDataBase();
    (i.server ? optServer : optLocale)->setChecked(true);
    txtHost->setText(i.host);
    txtPorta->setValue(i.porta);
    txtNomeDataBase->setText(i.database);
    txtUtente->setText(i.utente);
    txtFilePassword->setText(i.filePassword);
    // Called by hand because the signal is connected only below, and a choice of optLocale would
    // not toggle optServer anyway.
    aggiornaAbilitazione();

    // One button's signal is enough: the two exclude each other within fraPosizione, so every
    // change of choice toggles optServer.
    connect(optServer, &QRadioButton::toggled, this, &PannelloServerDatabase::aggiornaAbilitazione);
    connect(cmdProva, &QPushButton::clicked, this, &PannelloServerDatabase::cmdProva_Click);
    connect(cmdSfogliaPassword, &QToolButton::clicked, this,
            &PannelloServerDatabase::cmdSfogliaPassword_Click);
}

bool PannelloServerDatabase::server() const {
    return optServer->isChecked();
}

// The server's fields are read even when the local choice is set, so whoever saves the result
// passes them along too.
ImpostazioniDataBase PannelloServerDatabase::impostazioni() const {
    ImpostazioniDataBase i;
    i.server = server();
    i.host = txtHost->text().trimmed();
    i.porta = txtPorta->value();
    i.database = txtNomeDataBase->text().trimmed();
    i.utente = txtUtente->text().trimmed();
    i.filePassword = txtFilePassword->text().trimmed();
    return i;
}

// Also wipes the last test result when the choice changes, as it was obtained under the other one.
void PannelloServerDatabase::aggiornaAbilitazione() {
    for (QWidget *w : m_cartella)
        w->setEnabled(!server());
    fraServer->setEnabled(server());
    lblEsito->clear();
}

void PannelloServerDatabase::cmdSfogliaPassword_Click() {
    QObject *prima = dialogs::parentWindow();
    dialogs::setParentWindow(fraServer->window());
    const QString file = dialogs::openFile(LeggiStringaLingua("PG18"), txtFilePassword->text());
    dialogs::setParentWindow(prima);
    if (!file.isEmpty())
        txtFilePassword->setText(file);
}

void PannelloServerDatabase::cmdProva_Click() {
    QString messaggio;
    // Anything but Errore counts as success here, including Vuoto, a server whose database is
    // still empty.
    const bool riuscita = ProvaConnessioneServer(impostazioni(), &messaggio) != EsitoProvaServer::Errore;
    lblEsito->setText(messaggio);
    avviso(fraServer->window(), messaggio, riuscita ? dialogs::Information : dialogs::Exclamation);
}

bool PannelloServerDatabase::conferma(const std::function<bool(EsitoProvaServer)> &accetta) {
    const ImpostazioniDataBase i = impostazioni();
    if (!i.server) {
        // Written only when the stored choice was the server; confirming an unchanged local choice
        // leaves the settings untouched.
        if (LeggiImpostazioniDataBase().server)
            SalvaImpostazioniDataBase(i);
        return true;
    }
    QString messaggio;
    const EsitoProvaServer prova = ProvaConnessioneServer(i, &messaggio);
    if (prova == EsitoProvaServer::Errore) {
        lblEsito->setText(messaggio);
        avviso(fraServer->window(), messaggio, dialogs::Exclamation);
        return false;
    }
    // accetta is asked only after a successful test and sees its outcome, so it can refuse an
    // empty database, for example. A refusal stores nothing and shows no message here.
    if (accetta && !accetta(prova))
        return false;
    // Stores the same values that were tested, read once at the top, not a fresh reading of the
    // boxes.
    SalvaImpostazioniDataBase(i);
    return true;
}
