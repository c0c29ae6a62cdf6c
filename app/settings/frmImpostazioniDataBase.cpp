#include "app/settings/frmImpostazioniDataBase.h"

#include "app/common/FinestraModale.h"
#include "app/common/FinestreCondivise.h"
#include "app/common/FormLayer.h"
#include "app/common/NomiPulsanti.h"
#include "app/settings/ControlliCartelle.h"
#include "app/settings/PannelloServerDatabase.h"
#include "app/settings/frmTrasferimentoRegistro.h"
#include "core/database/DatabaseServer.h"
#include "core/files/StagedDocuments.h"
#include "core/startup/RegistrySettings.h"
#include "core/startup/RunState.h"
#include "core/startup/Startup.h"
#include "core/text/Language.h"
#include "platform/db/Connection.h"
#include "platform/dialogs/Dialogs.h"

#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>

using namespace vlt;

namespace {

const QString kOpzioni = QStringLiteral("Opzioni");

// What the machine settings say of the database, to tell a new choice.
struct SceltaDatabase {
    ImpostazioniDataBase server;
    QString cartella;
    bool operator==(const SceltaDatabase &o) const {
        const ImpostazioniDataBase &a = server, &b = o.server;
        // Only what the next start reads: the server's fields mean nothing for the file.
        return a.server == b.server && cartella == o.cartella &&
               (!a.server || (a.host == b.host && a.porta == b.porta && a.database == b.database &&
                              a.utente == b.utente && a.filePassword == b.filePassword));
    }
};

SceltaDatabase sceltaMemorizzata() {
    return {LeggiImpostazioniDataBase(),
            GetSettingReg(kTitoloProgramma, kOpzioni, QStringLiteral("DataBase"))};
}

} // namespace

frmImpostazioniDataBase::frmImpostazioniDataBase(QWidget *parent)
    : FinestraCartella(LeggiStringaLingua("IM02"), LeggiStringaLingua("1009"), parent) {
    txtDatabase = casella();
    pannelloServer = new PannelloServerDatabase(qobject_cast<QVBoxLayout *>(layout()), lblSelezionaUtente,
                                                {lblSelezionaUtente, txtDatabase, cmdSfogliaDocumenti});
    Form_Load(Stato().CartellaDatabase);
    NominaPulsantiDaSuggerimento(this);
    PannelloServerDatabase &p = *pannelloServer;
    // Reading order: the choice, the folder, the server's fields, the buttons.
    form::tabOrder({p.optLocale, p.optServer, txtDatabase, cmdSfogliaDocumenti, p.txtHost, p.txtPorta,
                    p.txtNomeDataBase, p.txtUtente, p.txtFilePassword, p.cmdSfogliaPassword, p.cmdProva,
                    p.cmdTrasferisci, cmdOK, cmdAnnulla});
}

frmImpostazioniDataBase::frmImpostazioniDataBase(db::Connection &programma,
                                                 std::function<bool()> recordInModifica, QWidget *parent)
    : frmImpostazioniDataBase(parent) {
    m_programma = &programma;
    m_recordInModifica = std::move(recordInModifica);
    AnnullaSoloChiude();
    const bool suFile = programma.dialect() == db::Dialect::SQLite;
    const QString inUso = suFile ? QDir::toNativeSeparators(programma.fileName())
                                 : DescrizioneServer(LeggiImpostazioniDataBase());
    lblInfo->setText(LeggiStringaLingua("SV02").replace(QLatin1String("[F]"), inUso));
    // The register moves from this computer's file only.
    pannelloServer->cmdTrasferisci->setVisible(suFile);
    connect(pannelloServer->cmdTrasferisci, &QPushButton::clicked, this,
            &frmImpostazioniDataBase::cmdTrasferisci_Click);
}

// The server chosen from the options: an empty database would start a
// register of its own, without this computer's, unless it is moved there.
bool frmImpostazioniDataBase::confermaServer() {
    return pannelloServer->conferma([this](EsitoProvaServer prova) {
        if (!m_programma || m_programma->dialect() != db::Dialect::SQLite || prova != EsitoProvaServer::Vuoto)
            return true;
        const QString testo = LeggiStringaLingua("SV26").replace(
            QLatin1String("[F]"), DescrizioneServer(pannelloServer->impostazioni()));
        return dialogs::MsgBox(testo, dialogs::YesNo | dialogs::Question | dialogs::DefaultButton2,
                               kTitoloProgramma) == dialogs::Yes;
    });
}

void frmImpostazioniDataBase::cmdOK_Click() {
    dialogs::ParentWindowScope boxes(this);
    const SceltaDatabase prima = sceltaMemorizzata();
    // A new choice holds from the next start: the window says so.
    auto chiudi = [&] {
        if (m_programma && !(sceltaMemorizzata() == prima))
            dialogs::MsgBox(LeggiStringaLingua("SV04"), dialogs::Information, kTitoloProgramma);
        accept();
    };
    if (pannelloServer->server()) {
        if (confermaServer())
            chiudi();
        return;
    }
    const QString text = txtDatabase->text();
    switch (ControllaCartellaDatabase(text)) {
    case EsitoCartella::Vuota:
        dialogs::MsgBox(LeggiStringaLingua("1005"), dialogs::Exclamation, LeggiStringaLingua("0014"));
        txtDatabase->setFocus();
        return;
    case EsitoCartella::NonAssoluta:
        dialogs::MsgBox(LeggiStringaLingua("CF01"), dialogs::Exclamation, LeggiStringaLingua("0014"));
        txtDatabase->setFocus();
        return;
    case EsitoCartella::NonEsiste:
        dialogs::MsgBox(LeggiStringaLingua("1007"), dialogs::Exclamation, kTitoloProgramma);
        return;
    case EsitoCartella::SenzaDatabase:
        // A new office has no database yet: one can be made here, once asked.
        if (dialogs::MsgBox(
                LeggiStringaLingua("CF02").replace(QLatin1String("[F]"), QDir::toNativeSeparators(text)),
                dialogs::YesNo | dialogs::Question | dialogs::DefaultButton2,
                kTitoloProgramma) != dialogs::Yes ||
            !CreaDatabaseIniziale(text))
            return;
        break;
    case EsitoCartella::Valida:
        break;
    }
    if (m_programma) {
        // The running program keeps the database it opened: only the next start reads the choice.
        if (text != prima.cartella)
            SaveSettingReg(kTitoloProgramma, kOpzioni, QStringLiteral("DataBase"), text);
    } else if (text != Stato().CartellaDatabase) {
        // The same folder again is not written (letter case counts).
        SaveSettingReg(kTitoloProgramma, kOpzioni, QStringLiteral("DataBase"), text);
        Stato().CartellaDatabase = text;
    }
    pannelloServer->conferma();
    chiudi();
}

void frmImpostazioniDataBase::cmdTrasferisci_Click() {
    dialogs::ParentWindowScope boxes(this);
    if (!m_programma || m_programma->dialect() != db::Dialect::SQLite || !pannelloServer->server())
        return;
    // What is being typed would stay behind in the file.
    if (m_recordInModifica && m_recordInModifica()) {
        dialogs::MsgBox(LeggiStringaLingua("SV25"), dialogs::Exclamation, kTitoloProgramma);
        return;
    }
    // Documents still on their way to an entry's folder wait under the
    // file's name: on the server they would be offered no more.
    QStringList inAttesa;
    for (int k : PendingEntries(DefaultStagingRoot(), m_programma->fileName()))
        inAttesa << QString::number(k);
    if (!inAttesa.isEmpty()) {
        dialogs::MsgBox(
            LeggiStringaLingua("SV34").replace(QLatin1String("[N]"), inAttesa.join(QStringLiteral(", "))),
            dialogs::Exclamation, kTitoloProgramma);
        return;
    }
    const ImpostazioniDataBase i = pannelloServer->impostazioni();
    const QString dove = DescrizioneServer(i);
    QString messaggio;
    switch (ProvaConnessioneServer(i, &messaggio)) {
    case EsitoProvaServer::Errore:
        pannelloServer->lblEsito->setText(messaggio);
        dialogs::MsgBox(messaggio, dialogs::Exclamation, kTitoloProgramma);
        return;
    case EsitoProvaServer::Pronto:
        dialogs::MsgBox(LeggiStringaLingua("SV11").replace(QLatin1String("[F]"), dove), dialogs::Exclamation,
                        kTitoloProgramma);
        return;
    case EsitoProvaServer::Vuoto:
        break;
    }
    if (dialogs::MsgBox(LeggiStringaLingua("SV05").replace(QLatin1String("[F]"), dove),
                        dialogs::YesNo | dialogs::Question | dialogs::DefaultButton2,
                        kTitoloProgramma) != dialogs::Yes)
        return;
    frmTrasferimentoRegistro t(m_programma->fileName(), i, Stato().IDUtenteCorrente, this);
    // Stored at once: the next start opens the server, whatever happens to this run.
    t.DopoTrasferimento = [i](const EsitoTrasferimento &e) {
        if (e.riuscito())
            SalvaImpostazioniDataBase(i);
    };
    MostraFinestraModale(t);
    if (!t.Esito().riuscito())
        return;
    m_trasferito = true;
    dialogs::MsgBox(LeggiStringaLingua("SV06").replace(QLatin1String("[C]"),
                                                       QDir::toNativeSeparators(Stato().CartellaDocumenti)),
                    dialogs::Information, kTitoloProgramma);
    accept();
}

bool ApriImpostazioniDatabase(db::Connection &programma, const std::function<bool()> &recordInModifica,
                              QWidget *parent, const MostraModaleFn &mostra) {
    frmImpostazioniDataBase f(programma, recordInModifica, parent);
    mostra(f);
    return f.RegistroTrasferito();
}
