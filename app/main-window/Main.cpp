#include "app/main-window/Main.h"

#include "app/common/CachedIconStyle.h"
#include "app/login/frmLogin.h"
#include "app/main-window/frmEsecuzioneAutomatica.h"
#include "app/main-window/frmSplash.h"
#include "app/main-window/mdiFrmPrincipale.h"
#include "app/settings/frmImpostazioni.h"
#include "app/settings/frmImpostazioniDataBase.h"
#include "core/database/DataAccess.h"
#include "core/database/SchemaUpgrade.h"
#include "core/register/NumerazioneProtocolli.h"
#include "core/startup/RegistrySettings.h"
#include "core/startup/RunState.h"
#include "core/startup/Startup.h"
#include "platform/dialogs/Dialogs.h"
#include "platform/settings/Settings.h"

#include <QApplication>
#include <QFileInfo>
#include <QLabel>
#include <QPointer>
#include <QTimer>
#include <memory>

using namespace vlt;

std::function<int(db::Connection &)> ApriLogin = [](db::Connection &conn) {
    frmLogin f(conn);
    return MostraFinestraModale(f);
};

namespace {
const QString kOpzioni = QStringLiteral("Opzioni");
// Late enough for the sign-in box to be painted first.
constexpr int kInizioLavoroInAttesaMs = 150;
constexpr int kIconePerPasso = 8;

bool fileDatabasePresente(const QString &folder) {
    return QFileInfo(folder + QLatin1Char('/') + kNomeFileDatabase).isFile();
}

// Shows the database folder window with the given information text, then
// stores the folder it leaves.
void chiediCartellaDatabase(const QString &info) {
    frmImpostazioniDataBase f;
    f.lblInfo->setText(info);
    MostraFinestraModale(f);
    if (!ProgrammaTerminato())
        SaveSettingReg(kTitoloProgramma, kOpzioni, QStringLiteral("DataBase"), Stato().CartellaDatabase);
}
} // namespace

void ChiudiFinestreDelProgramma() {
    // Closing one window may delete others (its own top-level children).
    QList<QPointer<QWidget>> windows;
    for (QWidget *w : QApplication::topLevelWidgets())
        windows << w;
    for (const QPointer<QWidget> &w : windows)
        if (w && w->isVisible())
            w->close();
}

void Main(db::Connection &conn) {
    ImpostaChiusuraFinestre(ChiudiFinestreDelProgramma);
    StatoProgramma &s = Stato();
    QCoreApplication::setApplicationName(kTitoloProgramma);
    dialogs::setDefaultTitle(kTitoloProgramma);

    s.ColoreCampoModificabile = QColor(255, 255, 255);
    s.ColoreCampoAttivo = QColor(192, 255, 255);
    s.ColoreCampoConsultazione = QColor(248, 248, 248);
    s.ColoreSfondoForm = QColor(248, 248, 248);

    auto splash = std::make_unique<frmSplash>();
    splash->show();
    settings::removeUnfinishedWrites();

    // Documents folder; the first run proposes the default and asks.
    s.CartellaDocumenti = GetSettingReg(kTitoloProgramma, kOpzioni, QStringLiteral("Documenti")).trimmed();
    if (s.CartellaDocumenti.isEmpty()) {
        s.CartellaDocumenti = CartellaDocumentiPredefinita();
        PreparaCartellaDocumenti(s.CartellaDocumenti);
        frmImpostazioni f;
        f.lblInfo->setText(TestoInfoDocumenti());
        MostraFinestraModale(f);
        if (ProgrammaTerminato())
            return;
        PreparaCartellaDocumenti(s.CartellaDocumenti + QLatin1Char('/') + kNomeCartellaPratiche);
    } else if (EsisteFile(s.CartellaDocumenti)) {
        // A first start cut short after the folder was stored; a folder not
        // there (a drive not mounted) is not made here.
        const QString pratiche = s.CartellaDocumenti + QLatin1Char('/') + kNomeCartellaPratiche;
        if (!EsisteFile(pratiche))
            PreparaCartellaDocumenti(pratiche);
    }
    s.CartellaDocumenti = TogliSeparatoreFinale(s.CartellaDocumenti);
    s.CartellaTemp.clear();

    // Database folder; the first run makes a new database in the default
    // folder (unless one is there already) and asks, offering the office's
    // shared server too.
    s.CartellaDatabase = GetSettingReg(kTitoloProgramma, kOpzioni, QStringLiteral("DataBase"));
    if (s.CartellaDatabase.isEmpty() && !LeggiImpostazioniDataBase().server) {
        s.CartellaDatabase = CartellaDatabasePredefinita();
        if (!fileDatabasePresente(s.CartellaDatabase))
            CreaDatabaseIniziale(s.CartellaDatabase);
        chiediCartellaDatabase(TestoInfoDatabase());
        if (ProgrammaTerminato())
            return;
    }
    s.CartellaDatabase = NormalizzaCartellaDatabase(s.CartellaDatabase);
    RimuoviResiduiCreazione(s.CartellaDatabase);
    ImpostaConnessioneDaChiudere(&conn);
    // The office's shared server when the settings name it (its window may
    // be asked for again), else the database file in the folder.
    for (;;) {
        if (LeggiImpostazioniDataBase().server) {
            const EsitoConnessioneServer e = CreaConnessioneServer(conn);
            if (e == EsitoConnessioneServer::Terminato)
                return;
            if (e == EsitoConnessioneServer::Aperta)
                break;
            chiediCartellaDatabase(TestoInfoDatabase());
            if (ProgrammaTerminato())
                return;
            continue;
        }
        if (!fileDatabasePresente(s.CartellaDatabase)) {
            chiediCartellaDatabase(TestoInfoDatabaseMancante());
            if (ProgrammaTerminato())
                return;
            if (LeggiImpostazioniDataBase().server)
                continue;
        }
        // Still no database: nothing to work on.
        if (!fileDatabasePresente(s.CartellaDatabase)) {
            TerminaProgramma(0);
            return;
        }
        if (!CreaConnessione(s.CartellaDatabase, kNomeFileDatabase, conn, kOpzioni,
                             QStringLiteral("DataBase")))
            return;
        break;
    }
    // Tells "0011" itself when it changed anything.
    AggiornaDBAVersioneCorrente(conn, [&splash](const AvanzamentoAggiornamento &a) {
        splash->MostraAvanzamento(TestoAvanzamento(a), a.fatti, a.altroComputer ? 0 : a.totale);
    });
    // Numbering options new to the ledger of issued numbers (changed on
    // another computer) are filed here; entries that share a number keep it.
    QString notaNumerazione;
    if (!AllineaNumerazione(conn, &notaNumerazione) || !notaNumerazione.isEmpty())
        qWarning("numbering: %s", qPrintable(notaNumerazione));
    // The register is not counted here: its window asks for one row when it
    // needs to know whether there is any, and a count reads every entry.
    s.LogOperazioniAttivo =
        Nz(DLookup(conn, QStringLiteral("LogOperazioniAbilitato"), QStringLiteral("Opzioni")), false)
            .toBool();

    if (ChiedereEsecuzioneAutomatica(GetSettingReg(kTitoloProgramma, QStringLiteral("Settings"),
                                                   QStringLiteral("EsecuzioneAutomatica")))) {
        frmEsecuzioneAutomatica f;
        MostraFinestraModale(f);
    }

    splash.reset();
    // While the sign-in box waits for the password: the main window's frame,
    // its native window and store, the standard icons; a step per turn of
    // the event loop, from a moment after the box is up. Nothing of a user's:
    // his options, rights, texts and sections come after the sign-in.
    std::unique_ptr<mdiFrmPrincipale> principale;
    QList<std::function<void()>> passi{
        [&] { principale = std::make_unique<mdiFrmPrincipale>(conn, mdiFrmPrincipale::SoloCornice{}); },
        [&] { principale->PreparaSchermo(); }};
    for (int i = 0; i < CachedIconStyle::kStandardIcons; i += kIconePerPasso)
        passi << [i] { CachedIconStyle::prepare(i, i + kIconePerPasso); };
    QTimer attesa;
    QObject::connect(&attesa, &QTimer::timeout, [&] {
        attesa.setInterval(0);
        if (passi.isEmpty())
            attesa.stop();
        else
            passi.takeFirst()();
    });
    attesa.start(kInizioLavoroInAttesaMs);
    const int login = ApriLogin(conn);
    attesa.stop();
    if (ProgrammaTerminato())
        return;
    if (login != QDialog::Accepted) {
        principale.reset();
        ChiudiProgramma();
        return;
    }
    if (!principale)
        principale = std::make_unique<mdiFrmPrincipale>(conn, mdiFrmPrincipale::SoloCornice{});
    principale->Accedi();
    principale->setAttribute(Qt::WA_DeleteOnClose);
    principale.release()->show();
}
