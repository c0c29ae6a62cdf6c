// A screen reader tells every control a user can reach apart: each window of
// the program, built as the program builds it (the sections on the real main
// window with its options, the dialogs over a real database), in the
// program's own language.

#include "AccessibleNames.h"
#include "DatabaseDelProgramma.h"
#include "OspiteDiProva.h"
#include "StatoRegistroDiProva.h"
#include "app/archives/frmComuni.h"
#include "app/archives/frmPasswordUtente.h"
#include "app/archives/frmTitolario.h"
#include "app/cases/frmOpzioniStampaPratica.h"
#include "app/common/PannelloDocumenti.h"
#include "app/common/frmDettagliTrattativa.h"
#include "app/contacts/dialogs/frmCercaContatto.h"
#include "app/contacts/dialogs/frmDettagliContatto.h"
#include "app/contacts/dialogs/frmGruppiContatti.h"
#include "app/contacts/dialogs/frmNuovoContatto.h"
#include "app/contacts/frmOpzioniStampa.h"
#include "app/login/frmLogin.h"
#include "app/main-window/frmCopiaSposta.h"
#include "app/main-window/frmEsecuzioneAutomatica.h"
#include "app/main-window/frmInformazioni.h"
#include "app/main-window/frmSplash.h"
#include "app/main-window/mdiFrmPrincipale.h"
#include "app/options/frmBackUpInCorso.h"
#include "app/options/frmNumerazioneProtocollo.h"
#include "app/options/frmOpzioni.h"
#include "app/options/frmVisualizzaLog.h"
#include "app/print/StampantePredefinita.h"
#include "app/print/frmFontNonIstallato.h"
#include "app/print/frmStampaModulo.h"
#include "app/print/frmStampaReport.h"
#include "app/register/dialogs/frmAnnullaProtocollo.h"
#include "app/register/dialogs/frmDettagliProtocollo.h"
#include "app/register/entry/frmSelezionaSettore.h"
#include "app/register/frmOpzioniStampaProtocollo.h"
#include "app/register/recipients/frmAggiungiDestinatari.h"
#include "app/register/recipients/frmDettaglioDestinatario.h"
#include "app/scanning/frmVBScan.h"
#include "app/settings/frmImpostazioni.h"
#include "app/settings/frmImpostazioniDataBase.h"
#include "app/settings/frmImpostazioniDocumenti.h"
#include "core/notifications/ImpostazioniUtente.h"
#include "core/options/OpzioniInstallazione.h"
#include "core/shell/SezioniMenu.h"
#include "core/startup/RunState.h"
#include "core/text/Language.h"
#include "platform/dialogs/Dialogs.h"

#include <QComboBox>
#include <QtTest>

#include <functional>
#include <memory>

namespace {

// One database serves every row: a row builds windows and reads, and a new
// database each row would make the PostgreSQL run slow.
DatabaseDelProgramma *database = nullptr;

// The register's state over the program's database, signed in as the
// administrator, and the main window with the program's sections.
struct Programma {
    TestWorld &w = database->w;
    vlt::db::Connection &c = database->c;
    bool ok = database->ok;
    std::unique_ptr<mdiFrmPrincipale> principale;
    vlt::print::StampantePredefinita stampanti{{}, QString()};
    QComboBox settori;
    collDestinatari inSospeso;
    OpzioniProgramma opzioni;
    OpzioniUtenteCorrente opzioniUtente;
    Programma() {
        ok = ok && PreparaStatoRegistro(w, c);
        Stato().IDUtenteCorrente = 1;
        Stato().UserIDCorrente = QStringLiteral("admin");
        Stato().PermessiUtente = PermessiUtenteT();
        principale = std::make_unique<mdiFrmPrincipale>(c);
        principale->EseguiBackup = [](const QString &) {};
    }
    ~Programma() {
        principale.reset();
        Stato() = StatoProgramma();
    }
    // A section as its menu opens it, owned by the main window.
    QWidget *sezione(const QString &chiave) { return principale->VaiASezione(chiave); }
};

// What a row builds: the window, and who owns it (none for a section).
struct Costruita {
    QWidget *finestra = nullptr;
    std::unique_ptr<QWidget> propria;
};
template <class W> Costruita propria(W *w) {
    Costruita c;
    c.finestra = w;
    c.propria.reset(w);
    return c;
}
Costruita sezione(Programma &p, const QString &chiave) {
    return {p.sezione(chiave), nullptr};
}

using Costruttore = std::function<Costruita(Programma &)>;

// One row a window.
const QList<std::pair<const char *, Costruttore>> &finestre() {
    static const QList<std::pair<const char *, Costruttore>> righe = {
        {"main window",
         [](Programma &p) {
             return Costruita{p.principale.get(), nullptr};
         }},
        {"register", [](Programma &p) { return sezione(p, kSezioneProtocollo); }},
        {"contacts", [](Programma &p) { return sezione(p, kSezioneAnagrafica); }},
        {"reference archives", [](Programma &p) { return sezione(p, kSezioneArchiviDiBase); }},
        {"sectors", [](Programma &p) { return sezione(p, kSezioneAziendeSettori); }},
        {"options and utilities", [](Programma &p) { return sezione(p, kSezioneOpzioniEUtility); }},
        {"case files", [](Programma &p) { return sezione(p, kSezionePratiche); }},
        {"notifications", [](Programma &p) { return sezione(p, kSezioneNotifiche); }},
        {"about", [](Programma &) { return propria(new frmInformazioni); }},
        {"splash", [](Programma &) { return propria(new frmSplash); }},
        {"login", [](Programma &p) { return propria(new frmLogin(p.c)); }},
        {"user password", [](Programma &p) { return propria(new frmPasswordUtente(p.c, 1)); }},
        {"municipalities", [](Programma &p) { return propria(new frmComuni(p.c)); }},
        {"filing scheme", [](Programma &p) { return propria(new frmTitolario(p.c)); }},
        {"contact search", [](Programma &p) { return propria(new frmCercaContatto(p.c, nullptr)); }},
        {"similar contact", [](Programma &p) { return propria(new frmDettagliContatto(p.c)); }},
        {"contact groups", [](Programma &p) { return propria(new frmGruppiContatti(p.c)); }},
        {"new contact", [](Programma &p) { return propria(new frmNuovoContatto(p.c, nullptr)); }},
        {"contacts print", [](Programma &p) { return propria(new frmOpzioniStampa(p.stampanti)); }},
        {"register print",
         [](Programma &p) { return propria(new frmOpzioniStampaProtocollo(&p.stampanti)); }},
        {"case print", [](Programma &p) { return propria(new frmOpzioniStampaPratica(&p.stampanti)); }},
        {"report", [](Programma &p) { return propria(new vlt::print::frmStampaReport(p.stampanti)); }},
        {"print preview",
         [](Programma &) {
             return propria(new vlt::print::frmStampaModulo(
                 vlt::print::Modulo(vlt::print::TipoModulo::Scheda, {"a", "b", "c", "d", "e"})));
         }},
        {"missing font", [](Programma &) { return propria(new vlt::print::frmFontNonIstallato); }},
        {"negotiation details",
         [](Programma &) { return propria(new frmDettagliTrattativa("frmProtocollo", {})); }},
        {"copy or move", [](Programma &) { return propria(new frmCopiaSposta); }},
        {"automatic run", [](Programma &) { return propria(new frmEsecuzioneAutomatica); }},
        {"options", [](Programma &p) { return propria(new frmOpzioni(p.c, p.opzioni, p.opzioniUtente)); }},
        {"user options", [](Programma &p) { return propria(new frmOpzioniUtente(p.c, p.opzioniUtente)); }},
        {"operations log", [](Programma &p) { return propria(new frmVisualizzaLog(p.c)); }},
        {"backup", [](Programma &p) { return propria(new frmBackUpInCorso(p.c)); }},
        {"numbering", [](Programma &p) { return propria(new frmNumerazioneProtocollo(p.c)); }},
        {"annulment", [](Programma &p) { return propria(new frmAnnullaProtocollo(p.c)); }},
        {"entry details", [](Programma &p) { return propria(new frmDettagliProtocollo(p.c, nullptr)); }},
        {"sector choice", [](Programma &p) { return propria(new frmSelezionaSettore(p.c, 1, &p.settori)); }},
        {"recipients",
         [](Programma &p) {
             return propria(new frmAggiungiDestinatari(
                 p.c, ProtocolloDestinatari{0, {}, {}, QStringLiteral("1")}, clsDestinatari(), p.inSospeso));
         }},
        {"recipient detail",
         [](Programma &) { return propria(new frmDettaglioDestinatario({}, true, false, {})); }},
        {"scanning",
         [](Programma &p) {
             ContestoScansione c; // no scanner: the window as it opens before the devices are listed
             c.conn = &p.c;
             c.cartellaPagine = p.w.file(QStringLiteral("pages"));
             c.cartellaLavoro = p.w.file(QStringLiteral("work"));
             c.cartellaProgramma = QStringLiteral(VELTRONA_BIN_DIR);
             return propria(new frmVBScan(c));
         }},
        {"first documents folder", [](Programma &) { return propria(new frmImpostazioni); }},
        {"documents folder", [](Programma &) { return propria(new frmImpostazioniDocumenti); }},
        {"database folder", [](Programma &) { return propria(new frmImpostazioniDataBase); }},
    };
    return righe;
}

} // namespace

class TstAccessibleNames : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        ImpostaCartellaProgramma(QStringLiteral(VELTRONA_SOURCE_DIR "/share"));
        database = new DatabaseDelProgramma;
    }
    void cleanupTestCase() {
        delete database;
        database = nullptr;
    }

    void ogniControlloHaUnNome_data() {
        QTest::addColumn<int>("riga");
        for (int i = 0; i < finestre().size(); ++i)
            QTest::newRow(finestre().at(i).first) << i;
    }
    // Every control a user can reach has a name of its own.
    void ogniControlloHaUnNome() {
        QFETCH(int, riga);
        vlt::dialogs::Script s;
        Programma p;
        QVERIFY(p.ok);
        Costruita c = finestre().at(riga).second(p);
        QVERIFY(c.finestra);
        const QStringList errori = accessible_names::problems(c.finestra);
        QVERIFY2(errori.isEmpty(), qPrintable(QStringLiteral("\n") + errori.join(QLatin1Char('\n'))));
    }
};

QTEST_MAIN(TstAccessibleNames)
#include "tst_accessible_names.moc"
