// The case window's ways into the register, through the real sections of
// the main window: a new entry carrying the case and its contact, when the
// command shows, and the notice every way gives while the register holds an
// entry being typed.

#include "ControlByName.h"
#include "DatabaseDelProgramma.h"
#include "PrincipaleDiProva.h"
#include "app/cases/PannelloPratica.h"
#include "app/cases/frmPratiche.h"
#include "app/register/PannelloFiltro.h"
#include "app/register/entry/PannelloProtocollo.h"
#include "app/register/frmProtocollo.h"
#include "controls/list-view/Sorvane8_ML.h"
#include "controls/record-bar/Rekalon8_ML.h"
#include "controls/record-bar/clsADONavigator.h"
#include "controls/type-ahead/Miravex8_ML.h"
#include "core/shell/SezioniMenu.h"
#include "core/startup/RunState.h"
#include "core/text/Language.h"
#include "platform/db/PagedQueryModel.h"
#include "platform/dialogs/Dialogs.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QtTest>

namespace dlg = vlt::dialogs;

namespace {

// Case 7 "Lavori" of user 1 with contact C1, case 8 without a contact, case
// 9 without a user in charge; entry 1 linked to case 7; sector 1 managed by
// everyone. Beyond a hundred case files the register picks a case by
// type-ahead.
struct Mondo : DatabaseDelProgramma {
    std::unique_ptr<PrincipaleDiProva> programma;
    mdiFrmPrincipale *principale = nullptr;

    explicit Mondo(int numeroPratiche = 3) {
        ok =
            ok && c.exec("UPDATE Settori SET GestitoDaTuttiGliUtenti = ? WHERE IDSettore = 1", {true}) &&
            c.exec("INSERT INTO Country (IDCountry, Name) VALUES (77, 'Italia')") &&
            c.exec(
                "INSERT INTO Contatti (IDContatto, RagioneSociale, Nome, Indirizzo, CAP, Comune, Frazione, "
                "Provincia, IDCountry, Email, NumeroFax) VALUES ('C1', 'Rossi', 'Anna', 'Via Po 1', '10100', "
                "'Torino', 'Borgo', 'TO', 77, 'anna@esempio.it', '011 55')") &&
            c.exec("INSERT INTO Pratiche (IDPratica, Titolo, DataApertura, IDUtente, IDContatto) VALUES "
                   "(7, 'Lavori', '2026-03-01 00:00:00', 1, 'C1'), (8, 'Acquisti', '2026-03-02 00:00:00', 1, "
                   "NULL), (9, 'Orfana', '2026-03-03 00:00:00', NULL, NULL)") &&
            c.exec("INSERT INTO Protocolli (IDProtocollo, NumProtocollo, DataProtocollo, EntrataUscita, "
                   "IDSettore, IDTipoCorrispondenza, IDTipoDocumento, IDUtente, Oggetto, IDPratica) VALUES "
                   "(1, 1, ?, 1, 1, 1, 1, 1, 'prima', 7)",
                   {QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd 00:00:00"))});
        RegistroSezioni r;
        r.Registra(kSezioneProtocollo, [](OspiteSezioni &m) { return new frmProtocollo(m); });
        r.Registra(kSezionePratiche, [](OspiteSezioni &m) { return new frmPratiche(m); });
        programma = std::make_unique<PrincipaleDiProva>(c, r, w.file(QStringLiteral("docs")), numeroPratiche);
        principale = programma->principale.get();
    }

    frmProtocollo *registro() { return programma->registro(); }
    // The case window showing case n.
    frmPratiche *pratiche(int n) {
        principale->ClickSuMenuPratiche();
        auto *p = dynamic_cast<frmPratiche *>(principale->Sezione(kSezionePratiche));
        p->VaiAPratica(QString::number(n));
        return p;
    }
    int protocolli() { return c.scalar("SELECT COUNT(*) FROM Protocolli").toInt(); }
};

} // namespace

class TstCaseRegister : public QObject {
    Q_OBJECT
private slots:
    void init() { ImpostaCartellaProgramma(QStringLiteral(VELTRONA_SOURCE_DIR "/share")); }

    void nuovoProtocollo_data() {
        QTest::addColumn<int>("pratica");
        QTest::addColumn<bool>("ricerca"); // many cases: the register picks the case by type-ahead
        QTest::newRow("case with contact, case combo") << 7 << false;
        QTest::newRow("case with contact, case type-ahead") << 7 << true;
        QTest::newRow("case without contact") << 8 << false;
    }
    // The register lists the case's entries and types a new entry of the
    // case with the case's contact; nothing is stored until the user saves.
    void nuovoProtocollo() {
        QFETCH(int, pratica);
        QFETCH(bool, ricerca);
        Mondo m(ricerca ? 150 : 3);
        QVERIFY(m.ok);
        dlg::Script s;
        frmProtocollo *r = m.registro();
        PannelloProtocollo *p = r->fraProtocolloCont();
        QCOMPARE(p->PraticaConRicercaAttiva(), ricerca);
        frmPratiche *w = m.pratiche(pratica);
        QCOMPARE(ctl<PannelloPratica>(w, "fraPratica")->IDPraticaCorrente(), pratica);
        QVERIFY(ctl<QPushButton>(w, "cmdNuovoProtocollo")->isVisibleTo(w));
        if (pratica == 7) {
            // The linked entry's number shows whole beside its direction icon.
            const QModelIndex numero = ctl<vlt::sorvane::Sorvane8_ML>(w, "sorvaneProtocolliPratica")
                                           ->ListView()
                                           ->model()
                                           ->index(0, 0);
            QCOMPARE(numero.data().toString(), QStringLiteral("1"));
        }
        // The card shows the case's contact.
        QCOMPARE(ctl<QLabel>(w, "lblCliente")->text(),
                 pratica == 7 ? QStringLiteral("Rossi Anna") : LeggiStringaLingua("1948"));
        const int prima = m.protocolli();
        s.answer(dlg::Yes); // the bar's "add a new record?"
        ctl<QPushButton>(w, "cmdNuovoProtocollo")->click();
        QCOMPARE(m.principale->SezioneCorrente(), kSezioneProtocollo);
        QCOMPARE(r->BarraNavigazioneRecord()->State(), vlt::rekalon::Inserimento);
        QCOMPARE(p->IDPraticaCorrente(), QString::number(pratica));
        const QString titolo = pratica == 7 ? QStringLiteral("Lavori") : QStringLiteral("Acquisti");
        QCOMPARE(ricerca ? p->testoCasella(PannelloProtocollo::CasellaTitoloPratica) : p->PraticaMostrata(),
                 titolo + QStringLiteral(" - ") + QString::number(pratica));
        QCOMPARE(r->filtro()->cmbFiltroPratica->currentText(), titolo);
        using C = PannelloProtocollo;
        const QStringList contatto = {
            p->testoCasella(C::CasellaIDContatto), p->testoCasella(C::CasellaMittenteDestinatario),
            p->testoCasella(C::CasellaIndirizzo),  p->testoCasella(C::CasellaCAP),
            p->testoCasella(C::CasellaComune),     p->testoCasella(C::CasellaFrazione),
            p->testoCasella(C::CasellaProvincia),  p->testoCasella(C::CasellaNazione),
            p->testoCasella(C::CasellaEmail),      p->testoCasella(C::CasellaFax)};
        if (pratica == 7) {
            QCOMPARE(contatto, (QStringList{"C1", "Rossi Anna", "Via Po 1", "10100", "Torino", "Borgo", "TO",
                                            "Italia", "anna@esempio.it", "011 55"}));
            QCOMPARE(p->miravexContatti->GetText(), QStringLiteral("Rossi Anna"));
        } else {
            QCOMPARE(contatto, QStringList(10));
        }
        QCOMPARE(m.protocolli(), prima);
        QCOMPARE(s.unexpected(), 0);
    }

    void comandoVisibile_data() {
        QTest::addColumn<int>("pratica");
        QTest::addColumn<bool>("nuovoDisabilitato");
        QTest::addColumn<bool>("visibile");
        QTest::newRow("case with a user") << 7 << false << true;
        QTest::newRow("user who may not add") << 7 << true << false;
        QTest::newRow("case without a user") << 9 << false << false;
    }
    // The command shows for a case with a user in charge, to a user who may
    // add, and never while the case is typed.
    void comandoVisibile() {
        QFETCH(int, pratica);
        QFETCH(bool, nuovoDisabilitato);
        QFETCH(bool, visibile);
        Mondo m;
        QVERIFY(m.ok);
        dlg::Script s;
        Stato().PermessiUtente.NuovoDisabilitato = nuovoDisabilitato;
        frmPratiche *w = m.pratiche(pratica);
        QCOMPARE(ctl<PannelloPratica>(w, "fraPratica")->IDPraticaCorrente(), pratica);
        QCOMPARE(ctl<QPushButton>(w, "cmdNuovoProtocollo")->isVisibleTo(w), visibile);
        QVERIFY(ctl<vlt::sorvane::Sorvane8_ML>(w, "sorvaneProtocolliPratica")->isVisibleTo(w));
        ctl<vlt::rekalon::Rekalon8_ML>(w, "BarraNavigazionePratiche")->Edit();
        QVERIFY(ctl<PannelloPratica>(w, "fraPratica")->InModifica());
        QVERIFY(!ctl<QPushButton>(w, "cmdNuovoProtocollo")->isVisibleTo(w));
        QVERIFY(!ctl<vlt::sorvane::Sorvane8_ML>(w, "sorvaneProtocolliPratica")->isVisibleTo(w));
        // Asked all the same while the case is typed, it does nothing.
        w->cmdNuovoProtocollo_Click();
        QCOMPARE(m.principale->SezioneCorrente(), kSezionePratiche);
        QVERIFY(!m.registro()->RecordInModifica());
        ctl<vlt::rekalon::Rekalon8_ML>(w, "BarraNavigazionePratiche")->Annulla();
        QVERIFY(!ctl<PannelloPratica>(w, "fraPratica")->InModifica());
        QCOMPARE(ctl<QPushButton>(w, "cmdNuovoProtocollo")->isVisibleTo(w), visibile);
        QVERIFY(ctl<vlt::sorvane::Sorvane8_ML>(w, "sorvaneProtocolliPratica")->isVisibleTo(w));
        QCOMPARE(s.unexpected(), 0);
    }

    void registroOccupato_data() {
        QTest::addColumn<QString>("via");
        QTest::newRow("new entry") << "nuovo";
        QTest::newRow("linked entry") << "voce";
        QTest::newRow("linked entries heading") << "intestazione";
    }
    // While the register edits an entry, every way from the case window says
    // so and only shows the register, its entry and filter untouched.
    void registroOccupato() {
        QFETCH(QString, via);
        Mondo m;
        QVERIFY(m.ok);
        dlg::Script s;
        frmProtocollo *r = m.registro();
        r->BarraNavigazioneRecord()->MoveTo(QStringLiteral("1"));
        r->BarraNavigazioneRecord()->Edit();
        QVERIFY(r->RecordInModifica());
        r->fraProtocolloCont()->impostaCasella(PannelloProtocollo::CasellaOggetto,
                                               QStringLiteral("in corso"));
        const QString filtro = r->filtro()->cmbFiltroPratica->currentText();
        frmPratiche *w = m.pratiche(7);
        QCOMPARE(m.principale->SezioneCorrente(), kSezionePratiche);
        s.clear();
        if (via == "nuovo")
            w->cmdNuovoProtocollo_Click();
        else if (via == "voce")
            w->sorvaneProtocolliPratica_DoubleClick(1);
        else
            w->lblProtocolliPratica_DblClick();
        QCOMPARE(s.texts(), QStringList{LeggiStringaLingua("0835") + "\r\n" + LeggiStringaLingua("0836")});
        QCOMPARE(m.principale->SezioneCorrente(), kSezioneProtocollo);
        QCOMPARE(r->BarraNavigazioneRecord()->State(), vlt::rekalon::Modifica);
        QCOMPARE(r->fraProtocolloCont()->IDProtocolloCorrente(), 1);
        QCOMPARE(r->fraProtocolloCont()->testoCasella(PannelloProtocollo::CasellaOggetto),
                 QStringLiteral("in corso"));
        QCOMPARE(r->filtro()->cmbFiltroPratica->currentText(), filtro);
    }

    // The register filtered to one contact; a linked entry of another
    // contact opened from the case: the register shows it (its filter
    // widened), never the bar's "no record has the key".
    void voceFuoriDalFiltro() {
        Mondo m;
        QVERIFY(m.ok);
        QVERIFY(m.c.exec("INSERT INTO Contatti (IDContatto, RagioneSociale) VALUES ('C2', 'Verdi')"));
        QVERIFY(m.c.exec("UPDATE Protocolli SET IDContatto = 'C1', MittenteDestinatario = 'Rossi Anna'"));
        QVERIFY(
            m.c.exec("INSERT INTO Protocolli (IDProtocollo, NumProtocollo, DataProtocollo, EntrataUscita, "
                     "IDSettore, IDTipoCorrispondenza, IDTipoDocumento, IDUtente, Oggetto, IDPratica, "
                     "IDContatto, MittenteDestinatario) VALUES (10, 2, ?, 1, 1, 1, 1, 1, 'altra', 8, 'C2', "
                     "'Verdi')",
                     {QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd 00:00:00"))}));
        dlg::Script s;
        frmProtocollo *r = m.registro();
        r->FiltraPerContatto(QStringLiteral("Rossi Anna"), QStringLiteral("C1"));
        QCOMPARE(r->fraProtocolloCont()->IDProtocolloCorrente(), 1);
        frmPratiche *w = m.pratiche(8);
        s.clear();
        w->sorvaneProtocolliPratica_DoubleClick(10);
        QVERIFY2(s.texts().isEmpty(), qPrintable(s.texts().join(" | ")));
        QCOMPARE(m.principale->SezioneCorrente(), kSezioneProtocollo);
        QCOMPARE(r->fraProtocolloCont()->IDProtocolloCorrente(), 10);
        QCOMPARE(r->BarraNavigazioneRecord()->FonteDati()->currentKey().toInt(), 10);
        QCOMPARE(r->BarraNavigazioneRecord()->recordBox()->text(),
                 QStringLiteral("1 ") + LeggiStringaLingua("AG30") + QStringLiteral(" 1"));
        // The same by the log viewer's way, back under the contact's filter.
        r->FiltraPerContatto(QStringLiteral("Rossi Anna"), QStringLiteral("C1"));
        QCOMPARE(r->fraProtocolloCont()->IDProtocolloCorrente(), 1);
        s.clear();
        r->VaiAProtocollo(10);
        QVERIFY2(s.texts().isEmpty(), qPrintable(s.texts().join(" | ")));
        QCOMPARE(r->fraProtocolloCont()->IDProtocolloCorrente(), 10);
        QCOMPARE(r->BarraNavigazioneRecord()->FonteDati()->currentKey().toInt(), 10);
    }

    void collegatiSvuotati_data() {
        QTest::addColumn<QString>("come");
        QTest::newRow("closed cases") << "chiuse";
        QTest::newRow("cases of a contact with none") << "contatto";
    }
    // A filter that leaves no case empties the case's linked entries too.
    void collegatiSvuotati() {
        QFETCH(QString, come);
        Mondo m;
        QVERIFY(m.ok);
        QVERIFY(m.c.exec("INSERT INTO Contatti (IDContatto, RagioneSociale) VALUES ('C2', 'Verdi')"));
        dlg::Script s;
        frmPratiche *w = m.pratiche(7);
        auto *collegati = ctl<vlt::sorvane::Sorvane8_ML>(w, "sorvaneProtocolliPratica");
        QCOMPARE(collegati->rst()->rowCount(), 1);
        if (come == "chiuse")
            ctl<QRadioButton>(w, "optApertaChiusa2")->click();
        else
            w->FiltraPerContatto(QStringLiteral("Verdi"), QStringLiteral("C2"));
        QTest::qWait(20);
        QCOMPARE(ctl<vlt::sorvane::Sorvane8_ML>(w, "sorvanePratiche")->rst()->rowCount(), 0);
        QCOMPARE(ctl<PannelloPratica>(w, "fraPratica")->IDPraticaCorrente(), 0);
        QVERIFY(collegati->rst());
        QCOMPARE(collegati->rst()->rowCount(), 0);
        QCOMPARE(s.unexpected(), 0);
    }
};

QTEST_MAIN(TstCaseRegister)
#include "tst_case_register.moc"
