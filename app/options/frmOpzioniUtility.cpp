/*
 * Runs the page for backups, the operations log, automatic start and the options and database
 * dialogs. Form_Load fills it from the registry and the Opzioni row while pctUtility is hidden;
 * frmActivate, run at each showEvent, sets paths and rights and reveals it. Some handlers read
 * that hidden state to tell a change made before the page is shown from a click. Backup settings
 * are kept in the registry of the computer, while the log switch is a column of the shared
 * database. Manual backups go through BackupAMano, and DopoBackup brings the dates on the page up
 * to date.
 */
#include "app/options/frmOpzioniUtility.h"

#include "app/common/FinestraModale.h"
#include "app/common/FinestreCondivise.h"
#include "app/common/FormLayer.h"
#include "app/common/InterfacceSezioni.h"
#include "app/common/NomiPulsanti.h"
#include "app/options/frmBackUpInCorso.h"
#include "app/options/frmOpzioni.h"
#include "app/options/frmVisualizzaLog.h"
#include "core/database/DataAccess.h"
#include "core/database/DatabaseServer.h"
#include "core/shell/SezioniMenu.h"
#include "core/signin/LogOperazioni.h"
#include "core/startup/RegistrySettings.h"
#include "core/startup/RunState.h"
#include "core/startup/Startup.h"
#include "core/text/Language.h"
#include "platform/dialogs/Dialogs.h"
#include "platform/shell/Shell.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

using namespace vlt;

namespace {
const QString kSezione = QStringLiteral("Settings");
// Reads a setting from the same program name and section that scrivi writes to, so the two must
// change together.
QString leggi(const QString &n) {
    return GetSettingReg(kTitoloProgramma, kSezione, n);
}
void scrivi(const QString &n, const QString &v) {
    SaveSettingReg(kTitoloProgramma, kSezione, n, v);
}
const QColor kBlu(0, 78, 152);
} // namespace

// Builds the controls, loads them, and connects the ticks last. The buttons can be connected
// before the load because nothing there clicks them.
frmOpzioniUtility::frmOpzioniUtility(OspiteSezioni &principale, QWidget *parent)
    : FinestraSezione(kSezioneOpzioniEUtility, parent), m_principale(principale),
      m_conn(principale.connessione()) {
    setObjectName(QStringLiteral("frmOpzioniUtility"));
    // The dialogs of this page are shown through this member, so replacing it changes how all of
    // them run. They are locals of the methods that open them, so a replacement must not return
    // while the dialog is still in use.
    MostraModale = [](QDialog &d) { return MostraFinestraModale(d); };
    pctUtility = new QWidget(this);
    pctUtility->setObjectName(QStringLiteral("pctUtility"));
    auto *pagina = new QVBoxLayout(this);
    pagina->setContentsMargins(4, 0, 0, 0);
    pagina->addWidget(pctUtility);

    fraBackup = new QGroupBox(pctUtility);
    lbl = new QLabel(fraBackup);
    txtPercorsoBackup = new QLineEdit(fraBackup);
    txtPercorsoBackup->setObjectName(QStringLiteral("txtPercorsoBackup"));
    // The folder changes through cmdSfoglia_Click, which stores it at once, so the text shown and
    // the registry value stay the same.
    txtPercorsoBackup->setReadOnly(true);
    cmdSfoglia = new QToolButton(fraBackup);
    cmdSfoglia->setIcon(style()->standardIcon(QStyle::SP_DirOpenIcon));
    chkBackupAutomatico = new QCheckBox(fraBackup);
    cmdBackup = new QPushButton(fraBackup);
    lblUltimoBackup = new QLabel(fraBackup);
    cmdBackupFile = new QPushButton(fraBackup);
    lblUltimoBackupFile = new QLabel(fraBackup);
    auto *gb = new QGridLayout(fraBackup);
    gb->addWidget(lbl, 0, 0, 1, 2);
    gb->addWidget(txtPercorsoBackup, 1, 0);
    gb->addWidget(cmdSfoglia, 1, 1);
    gb->addWidget(chkBackupAutomatico, 2, 0, 1, 2);
    gb->addWidget(cmdBackup, 3, 0, 1, 2);
    gb->addWidget(lblUltimoBackup, 4, 0, 1, 2);
    gb->addWidget(cmdBackupFile, 5, 0, 1, 2);
    gb->addWidget(lblUltimoBackupFile, 6, 0, 1, 2);

    fraLogOperazioni = new QGroupBox(pctUtility);
    chkLogOperazioni = new QCheckBox(fraLogOperazioni);
    cmdVisualizzaLog = new QPushButton(fraLogOperazioni);
    auto *gl = new QVBoxLayout(fraLogOperazioni);
    gl->addWidget(chkLogOperazioni);
    gl->addWidget(cmdVisualizzaLog);

    cmdOpzioni = new QPushButton(pctUtility);
    cmdDatabase = new QPushButton(pctUtility);
    cmdDatabase->setObjectName(QStringLiteral("cmdDatabase"));
    chkEsecuzioneAutomatica = new QCheckBox(pctUtility);
    lblDatabasePath = new QLabel(pctUtility);
    lblDocumentiPath = new QLabel(pctUtility);
    // A QLabel has no double-click signal, so the page filters the events of both labels and opens
    // the folder in eventFilter.
    for (QLabel *l : {lblDatabasePath, lblDocumentiPath}) {
        l->setCursor(Qt::PointingHandCursor);
        l->installEventFilter(this);
    }

    auto *griglia = new QGridLayout(pctUtility);
    griglia->setContentsMargins(6, 20, 6, 6);
    griglia->setHorizontalSpacing(24);
    griglia->addWidget(fraBackup, 0, 0, Qt::AlignTop);
    griglia->addWidget(fraLogOperazioni, 0, 1, Qt::AlignTop);
    griglia->addWidget(cmdOpzioni, 1, 0);
    griglia->addWidget(cmdDatabase, 1, 1);
    griglia->addWidget(chkEsecuzioneAutomatica, 2, 0, 1, 2);
    // The empty row 3 takes the spare height and pushes the two paths to the bottom; further down,
    // the empty column 2 takes the spare width, so the frames do not stretch.
    griglia->setRowStretch(3, 1);
    griglia->addWidget(lblDatabasePath, 4, 0, 1, 2);
    griglia->addWidget(lblDocumentiPath, 5, 0, 1, 2);
    griglia->setColumnMinimumWidth(0, 320);
    griglia->setColumnMinimumWidth(1, 320);
    griglia->setColumnStretch(2, 1);
    fraBackup->setMinimumWidth(320);
    fraLogOperazioni->setMinimumWidth(320);

    connect(cmdBackup, &QPushButton::clicked, this, &frmOpzioniUtility::cmdBackup_Click);
    connect(cmdBackupFile, &QPushButton::clicked, this, &frmOpzioniUtility::cmdBackupFile_Click);
    connect(cmdSfoglia, &QToolButton::clicked, this, &frmOpzioniUtility::cmdSfoglia_Click);
    connect(cmdOpzioni, &QPushButton::clicked, this, &frmOpzioniUtility::cmdOpzioni_Click);
    connect(cmdDatabase, &QPushButton::clicked, this, &frmOpzioniUtility::cmdDatabase_Click);
    connect(cmdVisualizzaLog, &QPushButton::clicked, this, &frmOpzioniUtility::cmdVisualizzaLog_Click);
    Form_Load();
    // A change of tick, by the user or by the page, runs its handler.
    connect(chkBackupAutomatico, &QCheckBox::toggled, this, &frmOpzioniUtility::chkBackupAutomatico_Click);
    connect(chkEsecuzioneAutomatica, &QCheckBox::toggled, this,
            &frmOpzioniUtility::chkEsecuzioneAutomatica_Click);
    connect(chkLogOperazioni, &QCheckBox::toggled, this, &frmOpzioniUtility::chkLogOperazioni_Click);
    NominaPulsantiDaSuggerimento(this);
}

// Sets bare captions. Form_Load adds the backup dates and frmActivate the folders, so both have to
// come after it; lblDatabasePath gets its whole text from frmActivate.
void frmOpzioniUtility::CambiaLingua() {
    setWindowTitle(LeggiStringaLingua("FU01"));
    cmdOpzioni->setText(LeggiStringaLingua("FU02"));
    cmdDatabase->setText(LeggiStringaLingua("SV01"));
    fraBackup->setTitle(LeggiStringaLingua("FU03"));
    cmdSfoglia->setToolTip(LeggiStringaLingua("FB05"));
    cmdBackup->setText(LeggiStringaLingua("FU05"));
    cmdBackupFile->setText(LeggiStringaLingua("FU06"));
    chkBackupAutomatico->setText(LeggiStringaLingua("FU07"));
    lbl->setText(LeggiStringaLingua("FU08"));
    // Else heard by its frame's title alone.
    lbl->setBuddy(txtPercorsoBackup);
    vlt::form::setAccessibleNames({{txtPercorsoBackup, lbl->text()}});
    lblUltimoBackupFile->setText(LeggiStringaLingua("0821"));
    lblUltimoBackup->setText(LeggiStringaLingua("0820"));
    fraLogOperazioni->setTitle(LeggiStringaLingua("FU14"));
    chkLogOperazioni->setText(LeggiStringaLingua("FU15"));
    cmdVisualizzaLog->setText(LeggiStringaLingua("FU16"));
    lblDocumentiPath->setText(LeggiStringaLingua("0819"));
    chkEsecuzioneAutomatica->setText(LeggiStringaLingua("1947"));
}

void frmOpzioniUtility::Form_Load() {
    CambiaLingua();
    // Hidden until frmActivate has applied the user's rights, so the frames are not seen before it
    // is known who may use them.
    pctUtility->setVisible(false);
    txtPercorsoBackup->setText(leggi(QStringLiteral("PercorsoBackup")));
    lblUltimoBackup->setText(LeggiStringaLingua("0820") + leggi(QStringLiteral("DataUltimoBackup")));
    lblUltimoBackupFile->setText(LeggiStringaLingua("0821") + leggi(QStringLiteral("DataUltimoBackupFile")));
    // Set before the handlers are connected: the load stores nothing again.
    const bool automatico = leggi(QStringLiteral("BackupAutomatico")) == QLatin1String("True");
    // Automatic backup without a folder cannot run: the user is told, the setting is turned off in
    // the registry, and the box keeps its initial unticked state.
    if (automatico && leggi(QStringLiteral("PercorsoBackup")).isEmpty()) {
        dialogs::ParentWindowScope finestra(this);
        dialogs::MsgBox(LeggiStringaLingua("0784"), dialogs::Exclamation, kTitoloProgramma);
        scrivi(QStringLiteral("BackupAutomatico"), QStringLiteral("False"));
    } else {
        chkBackupAutomatico->setChecked(automatico);
    }
    // A NULL in the column becomes 0, so the log shows as off until it has been switched on.
    chkLogOperazioni->setChecked(
        Nz(DLookup(m_conn, QStringLiteral("LogOperazioniAbilitato"), QStringLiteral("Opzioni")), 0).toInt() !=
        0);
    // Reaches the labels at every depth of the page, but just those that exist now; a label added
    // later would keep the default colour. The log tick is not a QLabel and is coloured on its
    // own.
    for (QLabel *l : findChildren<QLabel *>()) {
        QPalette p = l->palette();
        p.setColor(QPalette::WindowText, kBlu);
        l->setPalette(p);
    }
    QPalette p = chkLogOperazioni->palette();
    p.setColor(QPalette::WindowText, kBlu);
    chkLogOperazioni->setPalette(p);
    setAutoFillBackground(true);
    QPalette sfondo = palette();
    sfondo.setColor(QPalette::Window, Stato().ColoreSfondoForm);
    setPalette(sfondo);
}

// Runs at each showing, so paths and rights follow the present state of the program rather than
// the one found when the page was built.
void frmOpzioniUtility::frmActivate() {
    lblDocumentiPath->setText(LeggiStringaLingua("0819") + Stato().CartellaDocumenti);
    // On the server the database is no folder of this computer.
    lblDatabasePath->setText(m_conn.dialect() == db::Dialect::PostgreSQL
                                 ? LeggiStringaLingua("SV32") + DescrizioneServer(LeggiImpostazioniDataBase())
                                 : LeggiStringaLingua("IM02") + Stato().CartellaDatabase);
    // Without the right, the backup, database and log controls vanish rather than turn grey.
    // cmdOpzioni stays for everybody and chooses its dialog by the same right.
    const bool gestione = Stato().PermessiUtente.GestioneOpzioniUtility;
    fraBackup->setVisible(gestione);
    // Where the database is, for the whole installation: the same right.
    cmdDatabase->setVisible(gestione);
    // The installation-wide log is switched and read by the same right.
    fraLogOperazioni->setVisible(gestione);
    pctUtility->setVisible(true);
    // The mere presence of the registry value means on; its content is not examined. If the tick
    // changes here, toggled runs chkEsecuzioneAutomatica_Click with the state just read.
    chkEsecuzioneAutomatica->setChecked(
        !LeggiValoreRegistro(RadiceRegistro::CurrentUser, kChiaveEsecuzioneAutomatica, kTitoloProgramma)
             .isEmpty());
}

void frmOpzioniUtility::showEvent(QShowEvent *e) {
    FinestraSezione::showEvent(e);
    frmActivate();
}

void frmOpzioniUtility::FuocoSuPercorsoBackup() {
    // isHidden() tells whether the page itself was hidden, whatever its parents do, so this works
    // as soon as frmActivate has run.
    if (!pctUtility->isHidden())
        txtPercorsoBackup->setFocus();
}

bool frmOpzioniUtility::eventFilter(QObject *o, QEvent *e) {
    // Other events, and double clicks elsewhere, go on to the base class. Returning true for the
    // handled one keeps the label from seeing it as well.
    if (e->type() == QEvent::MouseButtonDblClick && (o == lblDatabasePath || o == lblDocumentiPath)) {
        const QString cartella = o == lblDatabasePath ? Stato().CartellaDatabase : Stato().CartellaDocumenti;
        shell::openUrl(QUrl::fromLocalFile(cartella));
        return true;
    }
    return FinestraSezione::eventFilter(o, e);
}

// Shared path of both manual backups. The folder is checked before the question is asked, so the
// user does not confirm a backup that has nowhere to go, and each early return leaves the button
// enabled.
void frmOpzioniUtility::BackupAMano(QPushButton *pulsante, const QString &chiaveDomanda,
                                    const QString &tipo) {
    dialogs::ParentWindowScope finestra(this);
    const QString cartella = txtPercorsoBackup->text();
    if (cartella.trimmed().isEmpty()) {
        dialogs::MsgBox(LeggiStringaLingua("0806"), dialogs::Exclamation, kTitoloProgramma);
        return;
    }
    // A stored folder can disappear later, for example with an unplugged drive, so it is checked
    // at each backup. The [C] in the message is replaced by the folder.
    if (!QFileInfo(cartella).isDir()) {
        QString testo = LeggiStringaLingua("0802") + QLatin1Char(' ') + LeggiStringaLingua("0803");
        testo.replace(QStringLiteral("[C]"), cartella);
        dialogs::MsgBox(testo + QStringLiteral("\r\n") + LeggiStringaLingua("0804"), dialogs::Exclamation,
                        kTitoloProgramma);
        return;
    }
    if (dialogs::MsgBox(LeggiStringaLingua(chiaveDomanda), dialogs::YesNo | dialogs::Question,
                        kTitoloProgramma) != dialogs::Yes)
        return;
    // Disabled while the backup dialog runs, so the same backup cannot be started twice, and
    // enabled again whatever the outcome.
    pulsante->setEnabled(false);
    frmBackUpInCorso runner(m_conn, this);
    runner.TipoBackup = tipo;
    runner.CartellaBackup = cartella;
    // Set before the dialog is shown, so it is in place when the backup ends. Capturing this is
    // enough, as the runner does not outlive this method.
    runner.DopoBackup = [this](const QString &t, const EsitoBackup &e) { DopoBackup(t, e); };
    MostraModale(runner);
    pulsante->setEnabled(true);
}

// Refreshes the date labels according to the type. A failed DataBase or FileAssociati backup
// leaves them alone, while a failed Tutto goes on: if it brings a stamp, the database label takes
// it and the file label keeps its old date.
void frmOpzioniUtility::DopoBackup(const QString &tipo, const EsitoBackup &esito) {
    if (esito.esito == EsitoCopia::Fallita && tipo != QLatin1String("Tutto"))
        return;
    // The file date is read back from the registry instead of taken from the outcome, and an
    // outcome other than Riuscita leaves the label as it was. The return keeps a file backup from
    // touching the database label.
    if (tipo == QLatin1String("FileAssociati")) {
        if (esito.esito == EsitoCopia::Riuscita)
            lblUltimoBackupFile->setText(LeggiStringaLingua("0821") + QLatin1Char(' ') +
                                         leggi(QStringLiteral("DataUltimoBackupFile")));
        return;
    }
    // An empty stamp means there is no new date to show, so the old one stays.
    if (!esito.stamp.isEmpty())
        lblUltimoBackup->setText(LeggiStringaLingua("0820") + QLatin1Char(' ') + esito.stamp);
    if (tipo == QLatin1String("Tutto") && esito.esito == EsitoCopia::Riuscita)
        lblUltimoBackupFile->setText(LeggiStringaLingua("0821") + QLatin1Char(' ') +
                                     leggi(QStringLiteral("DataUltimoBackupFile")));
}

void frmOpzioniUtility::cmdBackup_Click() {
    BackupAMano(cmdBackup, QStringLiteral("0801"), QStringLiteral("DataBase"));
}

void frmOpzioniUtility::cmdBackupFile_Click() {
    BackupAMano(cmdBackupFile, QStringLiteral("0809"), QStringLiteral("FileAssociati"));
}

void frmOpzioniUtility::cmdSfoglia_Click() {
    dialogs::ParentWindowScope finestra(this);
    const QString scelta = dialogs::browseFolder(LeggiStringaLingua("0817"), txtPercorsoBackup->text());
    // A cancelled dialog keeps the folder stored before.
    if (scelta.isEmpty())
        return;
    // cleanPath removes doubled separators and dot segments before the folder is shown and stored:
    // C:/Copie/../Backup/ becomes C:/Backup.
    txtPercorsoBackup->setText(QDir::cleanPath(scelta));
    scrivi(QStringLiteral("PercorsoBackup"), txtPercorsoBackup->text());
}

void frmOpzioniUtility::chkBackupAutomatico_Click() {
    dialogs::ParentWindowScope finestra(this);
    if (!chkBackupAutomatico->isChecked()) {
        scrivi(QStringLiteral("BackupAutomatico"), QStringLiteral("False"));
        return;
    }
    // Looks at the stored folder, not at the text box, since that is the value kept between runs.
    if (leggi(QStringLiteral("PercorsoBackup")).isEmpty()) {
        dialogs::MsgBox(LeggiStringaLingua("0784"), dialogs::Exclamation, kTitoloProgramma);
        // Taking the tick off fires toggled again, and that inner call writes False, so there is
        // nothing left to store here.
        chkBackupAutomatico->setChecked(false);
        return;
    }
    scrivi(QStringLiteral("BackupAutomatico"), QStringLiteral("True"));
    // The confirmation is for a user who sees the page; a tick set while it is hidden is stored
    // without a message.
    if (!pctUtility->isHidden())
        dialogs::MsgBox(LeggiStringaLingua("0781") + QStringLiteral("\r\n") + LeggiStringaLingua("0782"),
                        dialogs::Exclamation, LeggiStringaLingua("0014"));
}

// Has no check for a hidden page, so it also runs when frmActivate changes the tick. In that case
// it repeats the state just found in the registry.
void frmOpzioniUtility::chkEsecuzioneAutomatica_Click() {
    if (chkEsecuzioneAutomatica->isChecked())
        AttivaEsecuzioneAutomatica();
    else
        DisattivaEsecuzioneAutomatica();
}

void frmOpzioniUtility::chkLogOperazioni_Click() {
    // A change made while the page is hidden comes from the program and must neither rewrite the
    // column nor add an entry to the log.
    if (pctUtility->isHidden())
        return;
    StatoProgramma &s = Stato();
    // The order differs between the branches on purpose: the flag goes up before the first entry
    // and down after the last, so both entries are made while LogOperazioniAttivo is true.
    if (chkLogOperazioni->isChecked()) {
        s.LogOperazioniAttivo = true;
        UpdateField(m_conn, QStringLiteral("Opzioni"), QStringLiteral("LogOperazioniAbilitato"), 1,
                    QStringLiteral("1 = 1"), {});
        MemorizzaOperazione(m_conn, LeggiStringaLingua("0787"), 0, 0);
    } else {
        UpdateField(m_conn, QStringLiteral("Opzioni"), QStringLiteral("LogOperazioniAbilitato"), 0,
                    QStringLiteral("1 = 1"), {});
        MemorizzaOperazione(m_conn, LeggiStringaLingua("0788"), 0, 0);
        s.LogOperazioniAttivo = false;
    }
}

void frmOpzioniUtility::cmdOpzioni_Click() {
    // Both dialogs get this callback, which passes a changed option on to the sections through the
    // main window. Capturing this is enough, because each dialog is a local of this method.
    const ApplicaOpzione applica = [this](const QString &c, bool v) {
        m_principale.ApplicaOpzioneAlleSezioni(c, v);
    };
    if (Stato().PermessiUtente.GestioneOpzioniUtility) {
        frmOpzioni f(m_conn, m_principale.OpzioniInstallazione(), m_principale.OpzioniUtente(), this,
                     applica);
        // A user deleted meanwhile (told) has no options to show.
        if (f.Caricata())
            MostraModale(f);
    } else {
        // Without the right, the user gets the dialog for personal options, and the installation's
        // options are not even passed to it.
        frmOpzioniUtente f(m_conn, m_principale.OpzioniUtente(), this, applica);
        if (f.Caricata())
            MostraModale(f);
    }
    // Runs whether or not a dialog was shown, so that the main window lays itself out again after
    // options that change its contents.
    m_principale.MDIForm_Resize();
}

void frmOpzioniUtility::cmdDatabase_Click() {
    // The button is hidden without this right, and the right is checked again here because the
    // slot can also be called directly.
    if (!Stato().PermessiUtente.GestioneOpzioniUtility)
        return;
    // Tells whether a section has a record being edited. Positions count from 1 to kNumeroSezioni
    // inclusive, and a position without a window is skipped. It is passed as a function, so the
    // answer is that of the moment it is asked.
    const auto recordInModifica = [this] {
        for (int p = 1; p <= kNumeroSezioni; ++p)
            if (FinestraSezione *s = m_principale.Sezione(NomeSezioneDaPosizione(p));
                s && s->RecordInModifica())
                return true;
        return false;
    };
    // The register is on the server now: nothing more is stored in the file.
    if (ApriImpostazioniDatabase(m_conn, recordInModifica, this, MostraModale))
        QMetaObject::invokeMethod(
            qApp, [] { ChiudiProgramma(); }, Qt::QueuedConnection);
}

void frmOpzioniUtility::cmdVisualizzaLog_Click() {
    frmVisualizzaLog f(m_conn, this);
    // Given before the window is shown, so that an entry can be opened in the register from the
    // log as soon as it appears.
    f.ImpostaApriProtocollo(ProtocolloNelRegistroDa(m_principale));
    MostraModale(f);
}
