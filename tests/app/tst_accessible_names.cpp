// A screen reader tells every control a user can reach apart: each window of
// the program, built as the program builds it (the sections on the real main
// window with its options, the dialogs over a real database), in the
// program's own language, as the office's administrator meets it: every
// right, a register with entries, contacts with and without a list, a
// referent, a case; each window in every state it has (browsing, editing a
// record, a new one, each tab).

#include "AccessibleNames.h"
#include "DatabaseDelProgramma.h"
#include "OspiteDiProva.h"
#include "StatoRegistroDiProva.h"
#include "app/archives/frmComuni.h"
#include "app/archives/frmPasswordUtente.h"
#include "app/archives/frmTitolario.h"
#include "app/cases/DialoghiPratica.h"
#include "app/cases/frmOpzioniStampaPratica.h"
#include "app/common/NomiPulsanti.h"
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
#include "app/notifications/frmSegnalaAdUtente.h"
#include "app/options/frmBackUpInCorso.h"
#include "app/options/frmNumerazioneProtocollo.h"
#include "app/options/frmOpzioni.h"
#include "app/options/frmVisualizzaLog.h"
#include "app/print/SequenzaReport.h"
#include "app/print/StampantePredefinita.h"
#include "app/print/frmFontNonIstallato.h"
#include "app/print/frmStampaModulo.h"
#include "app/print/frmStampaReport.h"
#include "app/register/dialogs/frmAnnullaProtocollo.h"
#include "app/register/dialogs/frmDettagliProtocollo.h"
#include "app/register/entry/frmSelezionaSettore.h"
#include "app/register/frmOpzioniStampaProtocollo.h"
#include "app/register/frmProtocollo.h"
#include "app/register/recipients/frmAggiungiDestinatari.h"
#include "app/register/recipients/frmDettaglioDestinatario.h"
#include "app/scanning/frmVBScan.h"
#include "app/settings/PannelloServerDatabase.h"
#include "app/settings/frmImpostazioni.h"
#include "app/settings/frmImpostazioniDataBase.h"
#include "app/settings/frmImpostazioniDocumenti.h"
#include "app/settings/frmTrasferimentoRegistro.h"
#include "controls/record-bar/Rekalon8_ML.h"
#include "controls/record-bar/clsADONavigator.h"
#include "core/notifications/ImpostazioniUtente.h"
#include "core/options/OpzioniInstallazione.h"
#include "core/shell/SezioniMenu.h"
#include "core/startup/RunState.h"
#include "core/text/Language.h"
#include "platform/dialogs/Dialogs.h"

#include <QComboBox>
#include <QGroupBox>
#include <QRadioButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QToolButton>
#include <QtTest>

#include <functional>
#include <memory>

namespace {

// One database serves every row: a row builds windows and reads, and a new
// database each row would make the PostgreSQL run slow.
DatabaseDelProgramma *database = nullptr;

// The office as its administrator finds it after some work: every right,
// three entries from a contact, contacts with and without a list (one with a
// referent), a case and a second user.
bool RiempiUfficio(vlt::db::Connection &c) {
    const QString oggi =
        QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(" 09:30:00");
    bool ok =
        c.exec(
            "UPDATE Utenti SET Nome = 'Anna', Cognome = 'Amministratrice', GestioneTipiCorrispondenza = 1, "
            "GestioneTipiDocumenti = 1, GestioneUtenti = 1, GestioneSettori = 1, GestionePratiche = 1, "
            "GestioneTitolario = 1, GestioneOpzioniUtility = 1 WHERE IDUtente = 1") &&
        c.exec("INSERT INTO Utenti (IDUtente, UserID, Nome, Cognome, IDGruppo) VALUES "
               "(2, 'mario', 'Mario', 'Neri', 2)") &&
        c.exec("UPDATE TipiDocumento SET Modello = 'lettera.docx' WHERE IDTipoDocumento = 1") &&
        c.exec("INSERT INTO Contatti (IDContatto, RagioneSociale, Nome, Comune) VALUES "
               "('C0000001', 'Rossi', 'Ada', 'Forlì'), ('C0000002', 'Bianchi', 'Bruno', 'Cesena')") &&
        c.exec("INSERT INTO GruppiContatti (IDGruppo, Gruppo) VALUES (1, 'Fornitori')") &&
        c.exec("INSERT INTO DettaglioGruppiContatti (IDGruppo, IDContatto) VALUES (1, 'C0000001')") &&
        c.exec("INSERT INTO Referenti (IDContatto, Cognome, Nome, Email) VALUES "
               "('C0000001', 'Verdi', 'Luca', 'luca@example.org')") &&
        c.exec("INSERT INTO Pratiche (IDPratica, Titolo, DataApertura, Chiusa, IDUtente, IDContatto) "
               "VALUES (1, 'Lavori della sede', ?, 0, 1, 'C0000001')",
               {oggi});
    for (int i = 1; ok && i <= 3; ++i)
        ok = c.exec("INSERT INTO Protocolli (IDProtocollo, NumProtocollo, DataProtocollo, EntrataUscita, "
                    "DataDocumento, Oggetto, IDContatto, MittenteDestinatario, Comune, IDTipoCorrispondenza, "
                    "IDTipoDocumento, IDUtente, IDSettore, IDPratica) VALUES (?, ?, ?, ?, ?, ?, 'C0000001', "
                    "'Rossi Ada', 'Forlì', 2, 1, 1, 1, ?)",
                    {i, i, oggi, i % 2 ? 1 : 2, oggi,
                     QStringLiteral("Richiesta di accesso agli atti %1").arg(i),
                     i == 1 ? QVariant(1) : QVariant()});
    return ok;
}

// The office with no contact list at all, as a new one starts; put back
// when the row ends.
struct SenzaListe {
    vlt::db::Connection &c;
    explicit SenzaListe(vlt::db::Connection &conn) : c(conn) {
        c.exec("DELETE FROM DettaglioGruppiContatti");
        c.exec("DELETE FROM GruppiContatti");
    }
    ~SenzaListe() {
        c.exec("INSERT INTO GruppiContatti (IDGruppo, Gruppo) VALUES (1, 'Fornitori')");
        c.exec("INSERT INTO DettaglioGruppiContatti (IDGruppo, IDContatto) VALUES (1, 'C0000001')");
    }
};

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
        PermessiUtenteT tutti;
        tutti.GestioneUtenti = tutti.GestioneTipiDocumenti = tutti.GestioneTipiCorrispondenza = true;
        tutti.GestioneSettori = tutti.GestionePratiche = tutti.GestioneOpzioniUtility = true;
        Stato().PermessiUtente = tutti;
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
    std::shared_ptr<void> dopo; // undone when the row ends
    QStringList raggiungibili;  // commands that must be reached by keyboard
};
template <class W> Costruita propria(W *w) {
    Costruita c;
    c.finestra = w;
    c.propria.reset(w);
    return c;
}
Costruita sezione(Programma &p, const QString &chiave) {
    Costruita c;
    c.finestra = p.sezione(chiave);
    return c;
}

using Costruttore = std::function<Costruita(Programma &)>;

// One row a window.
const QList<std::pair<const char *, Costruttore>> &finestre() {
    static const QList<std::pair<const char *, Costruttore>> righe = {
        {"main window",
         [](Programma &p) {
             Costruita c;
             c.finestra = p.principale.get();
             return c;
         }},
        {"register", [](Programma &p) { return sezione(p, kSezioneProtocollo); }},
        {"register with a filing scheme",
         [](Programma &p) {
             p.c.exec("INSERT INTO Titoli (IDTitolo, Titolo, Descrizione) VALUES (1, 1, 'Amministrazione')");
             Costruita c = sezione(p, kSezioneProtocollo);
             if (auto *r = qobject_cast<frmProtocollo *>(c.finestra))
                 r->AggiornaAlberiTitolario();
             c.dopo =
                 std::shared_ptr<void>(nullptr, [&conn = p.c](void *) { conn.exec("DELETE FROM Titoli"); });
             c.raggiungibili = {"tvTitolarioFiltro"};
             return c;
         }},
        {"contacts", [](Programma &p) { return sezione(p, kSezioneAnagrafica); }},
        {"contacts of an office without lists",
         [](Programma &p) {
             auto senza = std::make_shared<SenzaListe>(p.c);
             Costruita c = sezione(p, kSezioneAnagrafica);
             c.dopo = senza;
             return c;
         }},
        {"reference archives", [](Programma &p) { return sezione(p, kSezioneArchiviDiBase); }},
        {"sectors", [](Programma &p) { return sezione(p, kSezioneAziendeSettori); }},
        {"options and utilities", [](Programma &p) { return sezione(p, kSezioneOpzioniEUtility); }},
        {"case files", [](Programma &p) { return sezione(p, kSezionePratiche); }},
        {"notifications", [](Programma &p) { return sezione(p, kSezioneNotifiche); }},
        {"about", [](Programma &) { return propria(new frmInformazioni); }},
        {"splash", [](Programma &) { return propria(new frmSplash); }},
        {"splash with progress",
         [](Programma &) {
             auto *s = new frmSplash;
             s->MostraAvanzamento(QStringLiteral("Aggiornamento del database: passo 2 di 7"), 2, 7);
             return propria(s);
         }},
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
        {"operations log with a row of an entry",
         [](Programma &p) {
             p.c.exec("INSERT INTO LogOperazioni (IDUtente, DataOra, Operazione, IDProtocollo, MACaddress) "
                      "VALUES (1, ?, 'Inserimento protocollo', 1, '')",
                      {QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))});
             auto *l = new frmVisualizzaLog(p.c);
             l->ImpostaApriProtocollo([](int) {});
             l->VisualizzaLogOperazioni();
             Costruita c = propria(l);
             c.dopo = std::shared_ptr<void>(
                 nullptr, [&conn = p.c](void *) { conn.exec("DELETE FROM LogOperazioni"); });
             c.raggiungibili = {"cmdProtocollo"};
             return c;
         }},
        {"case search with results",
         [](Programma &p) {
             auto *d = new frmCercaPratica(p.c);
             d->CercaPratica();
             return propria(d);
         }},
        {"new case",
         [](Programma &p) { return propria(new frmNuovaPratica(p.c, QStringLiteral("Richiesta"))); }},
        {"backup", [](Programma &p) { return propria(new frmBackUpInCorso(p.c)); }},
        {"numbering", [](Programma &p) { return propria(new frmNumerazioneProtocollo(p.c)); }},
        {"annulment", [](Programma &p) { return propria(new frmAnnullaProtocollo(p.c)); }},
        {"possible duplicate",
         [](Programma &p) {
             auto *d = new frmDettagliProtocollo(p.c, nullptr);
             d->VisualizzaDettagliProtocollo(2);
             Costruita c = propria(d);
             c.raggiungibili = {"pctProseguiInserimento", "pctAnnullaInserimento"};
             return c;
         }},
        {"notify the entry",
         [](Programma &p) {
             static SegnalazioniInSospeso inSospeso;
             return propria(
                 new frmSegnalaAdUtente(p.c, {TipoNotifica::Protocollo, 1, true, true, 1}, inSospeso));
         }},
        {"notify the case",
         [](Programma &p) {
             static SegnalazioniInSospeso inSospeso;
             return propria(
                 new frmSegnalaAdUtente(p.c, {TipoNotifica::Pratica, 1, true, true, 1}, inSospeso));
         }},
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
        {"database from the options",
         [](Programma &p) {
             auto *f = new frmImpostazioniDataBase(p.c, [] { return false; });
             f->pannelloServer->optServer->setChecked(true);
             return propria(f);
         }},
        {"register moving to the server",
         [](Programma &p) { return propria(new frmTrasferimentoRegistro(p.c.fileName(), {}, 1)); }},
    };
    return righe;
}

// Each tab of the window shown in turn.
void OgniScheda(QWidget *finestra, const QString &stato, QStringList *errori) {
    auto controlla = [&](const QString &scheda) {
        for (const QString &e : accessible_names::problems(finestra))
            *errori << stato + scheda + QStringLiteral(": ") + e;
    };
    controlla(QString());
    // A tab widget and a tab bar of its own are turned alike.
    auto ogniTab = [&](auto *t) {
        const int prima = t->currentIndex();
        for (int i = 0; i < t->count(); ++i)
            if (i != prima && t->isTabEnabled(i)) {
                t->setCurrentIndex(i);
                controlla(QStringLiteral(", tab ") + t->tabText(i));
            }
        t->setCurrentIndex(prima);
    };
    for (QTabWidget *t : finestra->findChildren<QTabWidget *>())
        if (t->isVisibleTo(finestra))
            ogniTab(t);
    for (QTabBar *t : finestra->findChildren<QTabBar *>())
        if (t->isVisibleTo(finestra) && !qobject_cast<QTabWidget *>(t->parentWidget()))
            ogniTab(t);
}

// The window browsing, then with each of its record bars editing the current
// record and inserting a new one.
QStringList OgniStato(QWidget *finestra) {
    QStringList errori;
    OgniScheda(finestra, QStringLiteral("browsing"), &errori);
    for (auto *barra : finestra->findChildren<vlt::rekalon::Rekalon8_ML *>()) {
        const int stato = barra->State();
        if (!barra->isVisibleTo(finestra) || stato == 0 || stato == vlt::rekalon::Inserimento ||
            stato == vlt::rekalon::Modifica)
            continue;
        const QString nome = barra->objectName();
        if (barra->ModificaEnabled() && stato != vlt::rekalon::NessunRecord) {
            barra->Edit();
            OgniScheda(finestra, nome + QStringLiteral(" editing"), &errori);
            barra->Annulla();
        }
        if (barra->NuovoEnabled()) {
            barra->Addnew();
            OgniScheda(finestra, nome + QStringLiteral(" new"), &errori);
            barra->Annulla();
        }
    }
    return errori;
}

// A command the keyboard reaches: a stop of the tab chain, with a name.
QStringList Raggiunti(QWidget *finestra, const QStringList &nomi) {
    QStringList errori;
    for (const QString &n : nomi) {
        auto *w = finestra->findChild<QWidget *>(n);
        if (!w)
            errori << n + QStringLiteral(": missing");
        else if (!accessible_names::reachable(w, finestra))
            errori << n + QStringLiteral(": not reached by the keyboard");
        else if (accessible_names::nameOf(w).isEmpty() || accessible_names::nameOf(w) == n)
            errori << n + QStringLiteral(": no name of its own");
    }
    return errori;
}

} // namespace

class TstAccessibleNames : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        ImpostaCartellaProgramma(QStringLiteral(VELTRONA_SOURCE_DIR "/share"));
        database = new DatabaseDelProgramma;
        database->ok = database->ok && RiempiUfficio(database->c);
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
        // Questions a window asks on the way (a new record, leaving an edit)
        // are answered yes.
        s.handler = [](const vlt::dialogs::ShownBox &, int *risposta, QString *) {
            *risposta = vlt::dialogs::Yes;
            return true;
        };
        const QStringList errori = OgniStato(c.finestra) + Raggiunti(c.finestra, c.raggiungibili);
        QVERIFY2(errori.isEmpty(), qPrintable(QStringLiteral("\n") + errori.join(QLatin1Char('\n'))));
    }

    // A screen reader keeps the window's name it has heard until it is told
    // the name changed: every section switch announces the new title.
    void sectionSwitchAnnouncesTheTitle() {
        vlt::dialogs::Script s;
        Programma p;
        QVERIFY(p.ok);
        QStringList annunciati;
        p.principale->AnnunciaNome = [&annunciati, &p](QObject *o) {
            if (o == p.principale.get())
                annunciati << p.principale->windowTitle();
        };
        p.principale->show();
        QVERIFY(p.sezione(kSezioneProtocollo));
        for (const QString &chiave : {kSezioneAnagrafica, kSezionePratiche, kSezioneProtocollo}) {
            annunciati.clear();
            QVERIFY(p.sezione(chiave));
            QCOMPARE(annunciati, QStringList{p.principale->windowTitle()});
        }
    }

    // Not only the main window: the report window, reused by each report
    // under the report's own title, is heard by its new title each time.
    void reportWindowAnnouncesItsTitle() {
        vlt::dialogs::Script s;
        Programma p;
        QVERIFY(p.ok);
        vlt::print::frmStampaReport report(p.stampanti);
        QStringList annunciati;
        p.principale->AnnunciaNome = [&annunciati, &report](QObject *o) {
            if (o == &report)
                annunciati << report.windowTitle();
        };
        for (const char *chiave : {"0745", "0746"}) {
            annunciati.clear();
            vlt::print::RichiestaReport r;
            r.chiaveTitolo = QLatin1String(chiave);
            r.prossimaUnita = [n = 0](QString *u) mutable {
                *u = QStringLiteral("<p>Posta ordinaria</p>");
                return n++ < 2;
            };
            QCOMPARE(vlt::print::EseguiReport(report, r), vlt::print::EsitoReport::Mostrato);
            QCOMPARE(annunciati, QStringList{LeggiStringaLingua(QLatin1String(chiave))});
        }
        report.close();
    }

    // A button whose caption follows the record's state is heard by the
    // caption it shows, not by the one it had when the window was named.
    void buttonHeardByTheCaptionItShows() {
        vlt::dialogs::Script s;
        s.handler = [](const vlt::dialogs::ShownBox &, int *risposta, QString *) {
            *risposta = vlt::dialogs::Yes;
            return true;
        };
        Programma p;
        QVERIFY(p.ok);
        QWidget *pratiche = p.sezione(kSezionePratiche);
        QVERIFY(pratiche);
        auto *pulsante = pratiche->findChild<QAbstractButton *>(QStringLiteral("cmdSegnalaPratica"));
        auto *barra =
            pratiche->findChild<vlt::rekalon::Rekalon8_ML *>(QStringLiteral("BarraNavigazionePratiche"));
        QVERIFY(pulsante && barra);
        const auto sentito = [pulsante] {
            return QAccessible::queryAccessibleInterface(pulsante)->text(QAccessible::Name);
        };
        QCOMPARE(sentito(), LeggiStringaLingua("1898"));
        barra->Edit();
        QCOMPARE(barra->State(), int(vlt::rekalon::Modifica));
        QCOMPARE(sentito(), LeggiStringaLingua("1899"));
        barra->Annulla();
        QCOMPARE(sentito(), LeggiStringaLingua("1898"));
        QCOMPARE(s.unexpected(), 0);
    }

    void combosHeardByTheirCaptionThroughRecords_data() {
        QTest::addColumn<QString>("finestra");
        QTest::addColumn<QString>("barra");
        QTest::newRow("entry") << "register"
                               << "BarraNavigazioneRecord";
        QTest::newRow("contact card") << "contacts"
                                      << "BarraNavigazioneAnagrafica";
        QTest::newRow("municipalities") << "municipalities"
                                        << "BarraNavigazioneComuni";
    }
    // A reader that stays on the bus keeps each name it heard: every combo box
    // of the window is named by its caption through three records and a new
    // one, whatever value each record gives it, and tells that value as its
    // value (its description).
    void combosHeardByTheirCaptionThroughRecords() {
        QFETCH(QString, finestra);
        QFETCH(QString, barra);
        vlt::dialogs::Script s;
        s.handler = [](const vlt::dialogs::ShownBox &, int *risposta, QString *) {
            *risposta = vlt::dialogs::Yes;
            return true;
        };
        Programma p;
        QVERIFY(p.ok);
        // Records whose combo boxes differ: a type of its own for the second
        // entry, a legal status and a country for the first contact only.
        QVERIFY(p.c.exec("UPDATE Protocolli SET IDTipoCorrispondenza = 3 WHERE IDProtocollo = 2"));
        QVERIFY(p.c.exec("UPDATE Contatti SET IDStatoGiuridico = 1, IDCountry = (SELECT MIN(IDCountry) FROM "
                         "Country) WHERE IDContatto = 'C0000001'"));
        const std::shared_ptr<void> rimetti(nullptr, [&c = p.c](void *) {
            c.exec("UPDATE Protocolli SET IDTipoCorrispondenza = 2 WHERE IDProtocollo = 2");
            c.exec("UPDATE Contatti SET IDStatoGiuridico = NULL, IDCountry = NULL WHERE IDContatto = "
                   "'C0000001'");
        });
        int riga = 0;
        while (QLatin1String(finestre().at(riga).first) != finestra)
            ++riga;
        Costruita c = finestre().at(riga).second(p);
        QVERIFY(c.finestra);
        auto *b = c.finestra->findChild<vlt::rekalon::Rekalon8_ML *>(barra);
        QVERIFY(b);
        QList<QComboBox *> combo;
        for (QComboBox *k : c.finestra->findChildren<QComboBox *>())
            if (accessible_names::reachable(k, c.finestra))
                combo << k;
        QVERIFY(!combo.isEmpty());
        QHash<QComboBox *, QString> nomi, valori;
        QSet<QComboBox *> cambiati;
        using vlt::rekalon::Pulsante;
        int passo = 0;
        for (Pulsante mossa :
             {Pulsante::Primo, Pulsante::Successivo, Pulsante::Successivo, Pulsante::Nuovo}) {
            b->button(mossa)->trigger();
            for (QComboBox *k : std::as_const(combo)) {
                QAccessibleInterface *i = QAccessible::queryAccessibleInterface(k);
                const QString dove = QStringLiteral("%1, step %2").arg(k->objectName()).arg(passo);
                if (passo == 0)
                    nomi.insert(k, i->text(QAccessible::Name));
                else if (valori.value(k) != k->currentText())
                    cambiati.insert(k);
                valori.insert(k, k->currentText());
                QVERIFY2(!nomi.value(k).isEmpty(), qPrintable(dove));
                QVERIFY2(nomi.value(k) != k->currentText() || k->currentText().isEmpty(), qPrintable(dove));
                QCOMPARE(i->text(QAccessible::Name), nomi.value(k));
                QCOMPARE(i->text(QAccessible::Description), k->currentText());
            }
            ++passo;
        }
        QCOMPARE(b->State(), int(vlt::rekalon::Inserimento));
        b->Annulla();
        // The records gave some box another value on the way.
        QVERIFY(finestra == QLatin1String("municipalities") || !cambiati.isEmpty());
    }

    // Windows built hidden tell no focus: a calendar's day set while it is
    // closed, a list's row set while the user is elsewhere; the program's
    // own focus in the window in front, and a list the user is in, are told.
    void focusToldOnlyWhereTheUserIs() {
        vlt::dialogs::Script s;
        Programma p;
        QVERIFY(p.ok);
        p.principale->show();
        p.principale->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(p.principale.get()));
        QWidget *pratiche = p.sezione(kSezionePratiche);
        QVERIFY(pratiche);
        const auto taciuto = [](QObject *o, int figlio) {
            QAccessibleEvent e(o, QAccessible::Focus);
            e.setChild(figlio);
            return FuocoDaTacere(&e);
        };
        // Every calendar the sections built, closed: its day is no focus.
        const QList<QTableView *> giorni =
            p.principale->findChildren<QTableView *>(QStringLiteral("tblGiorni"));
        QVERIFY(!giorni.isEmpty());
        for (QTableView *g : giorni)
            QVERIFY2(taciuto(g, 10), qPrintable(g->window()->objectName()));
        // The case list on screen, its row set while the focus is in a box.
        auto *lista = pratiche->findChild<QTableView *>(QStringLiteral("lstv"));
        QVERIFY(lista && lista->isVisible());
        auto *casella = pratiche->findChild<QLineEdit *>(QStringLiteral("txtIDPratica"));
        QVERIFY(casella);
        casella->setFocus();
        QTRY_VERIFY(casella->hasFocus());
        QVERIFY(taciuto(lista, 1));
        QVERIFY(!taciuto(casella, -1));
        // In the list, its rows are told; a section behind the one shown tells nothing.
        lista->setFocus();
        QTRY_VERIFY(lista->hasFocus());
        QVERIFY(!taciuto(lista, 1));
        QWidget *registro = p.sezione(kSezioneProtocollo);
        QVERIFY(registro && !pratiche->isVisible());
        QVERIFY(taciuto(lista, 1));
        QVERIFY(taciuto(casella, -1));
    }

    // Controls whose caption alone says nothing read aloud (the second date
    // of a range, a preview whose tip is the report window's title) are
    // heard as what they are.
    void heardAsWhatTheyAre_data() {
        QTest::addColumn<QString>("finestra");
        QTest::addColumn<QString>("controllo");
        QTest::addColumn<QString>("nome");
        QTest::newRow("cases' second date") << "case files"
                                            << "txtDataAperturaA"
                                            << "Aperta entro il";
        QTest::newRow("cases' first calendar") << "case files"
                                               << "cmdDataAperturaDa"
                                               << "Aperta tra il - Calendario";
        QTest::newRow("cases' second calendar") << "case files"
                                                << "cmdDataAperturaA"
                                                << "Aperta entro il - Calendario";
        QTest::newRow("notifications' first calendar") << "notifications"
                                                       << "cmdDataSegnalazioneDa"
                                                       << "Data avviso dal - Calendario";
        QTest::newRow("notifications' second calendar") << "notifications"
                                                        << "cmdDataSegnalazione"
                                                        << "Data avviso fino al - Calendario";
        QTest::newRow("new case's calendar") << "new case"
                                             << "cmdDataAperturaPratica"
                                             << "Data apertura - Calendario";
        QTest::newRow("case's opening calendar") << "case files"
                                                 << "cmdDataAperturaPratica"
                                                 << "Data apertura - Calendario";
        QTest::newRow("case's closing calendar") << "case files"
                                                 << "cmdDataChiusuraPratica"
                                                 << "Data chiusura - Calendario";
        QTest::newRow("notifications' second date") << "notifications"
                                                    << "txtDataSegnalazione"
                                                    << "Data avviso fino al";
        QTest::newRow("backup folder") << "options and utilities"
                                       << "txtPercorsoBackup"
                                       << "Cartella di backup";
        QTest::newRow("contact search's results") << "contact search"
                                                  << "lstvRisultati"
                                                  << "Risultati della ricerca";
        QTest::newRow("entry's sector") << "register"
                                        << "cmbSettori"
                                        << "Azienda/Settore";
        QTest::newRow("notifications' view") << "notifications"
                                             << "cmbNotifiche"
                                             << "Notifiche ricevute / Notifiche inviate";
        QTest::newRow("notifications' preview") << "register print"
                                                << "pctAnteprimaNotifiche"
                                                << "Stato notifiche senza note - Anteprima";
        QTest::newRow("notifications' preview with notes") << "register print"
                                                           << "pctAnteprimaNotificheConNote"
                                                           << "Stato notifiche con note - Anteprima";
    }
    // The reference archives' record bars are alike: each command and the
    // record box are heard with their archive, so no two sound the same.
    void barreDegliArchiviDistinte() {
        vlt::dialogs::Script s;
        Programma p;
        QVERIFY(p.ok);
        const auto riga = std::find_if(finestre().cbegin(), finestre().cend(), [](const auto &r) {
            return QLatin1String("reference archives") == QLatin1String(r.first);
        });
        QVERIFY(riga != finestre().cend());
        Costruita c = riga->second(p);
        QVERIFY(c.finestra);
        // A toolbar lays its buttons out once shown.
        c.finestra->window()->show();
        QVERIFY(QTest::qWaitForWindowExposed(c.finestra->window()));
        QHash<QString, QString> uditi;
        QStringList errori;
        for (auto *barra : c.finestra->findChildren<vlt::rekalon::Rekalon8_ML *>()) {
            auto *archivio = qobject_cast<QGroupBox *>(barra->parentWidget());
            QVERIFY(archivio);
            for (QWidget *w : barra->findChildren<QWidget *>()) {
                if (!accessible_names::reachable(w, c.finestra))
                    continue;
                const QString nome = accessible_names::nameOf(w);
                if (!nome.endsWith(QStringLiteral(" - ") + archivio->title()))
                    errori << nome + QStringLiteral(": not heard with ") + archivio->title();
                if (uditi.contains(nome))
                    errori << nome + QStringLiteral(": heard twice");
                uditi.insert(nome, archivio->title());
            }
        }
        QVERIFY(uditi.contains(QStringLiteral("Nuovo record - Utenti")));
        // Each archive's list print: heard with what it prints, and drawn as
        // a button with its caption, not as a label.
        int stampe = 0;
        for (auto *b : c.finestra->findChildren<QToolButton *>()) {
            auto *archivio = qobject_cast<QGroupBox *>(b->parentWidget());
            if (!archivio || !b->objectName().startsWith(QStringLiteral("pctStampa")))
                continue;
            ++stampe;
            const QString nome = accessible_names::nameOf(b);
            if (nome != LeggiStringaLingua("RA16") + QStringLiteral(" - ") + archivio->title())
                errori << nome + QStringLiteral(": not heard as the list it prints, ") + archivio->title();
            if (b->autoRaise() || b->text().isEmpty() || b->toolButtonStyle() == Qt::ToolButtonIconOnly)
                errori << nome + QStringLiteral(": not drawn as a button with its caption");
        }
        QCOMPARE(stampe, 3);
        QVERIFY2(errori.isEmpty(), qPrintable(errori.join(QLatin1Char('\n'))));
    }
    void heardAsWhatTheyAre() {
        QFETCH(QString, finestra);
        QFETCH(QString, controllo);
        QFETCH(QString, nome);
        vlt::dialogs::Script s;
        Programma p;
        QVERIFY(p.ok);
        const auto riga = std::find_if(finestre().cbegin(), finestre().cend(),
                                       [&](const auto &r) { return finestra == QLatin1String(r.first); });
        QVERIFY(riga != finestre().cend());
        Costruita c = riga->second(p);
        QVERIFY(c.finestra);
        auto *w = c.finestra->findChild<QWidget *>(controllo);
        QVERIFY(w);
        QCOMPARE(accessible_names::nameOf(w), nome);
        // On Linux a combo box is heard by its label alone.
        if (qobject_cast<QComboBox *>(w)) {
            const auto etichette = QAccessible::queryAccessibleInterface(w)->relations(QAccessible::Label);
            QVERIFY(!etichette.isEmpty());
            QCOMPARE(etichette.first().first->text(QAccessible::Name), nome);
        }
    }
};

QTEST_MAIN(TstAccessibleNames)
#include "tst_accessible_names.moc"
