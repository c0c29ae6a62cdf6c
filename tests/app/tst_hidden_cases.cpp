// What a user may not see, through the real main window with its register,
// case and notifications sections: a user outside the sector "Riservato",
// never notified about its case, finds an entry of that sector nowhere (the
// possible-duplicate warning, the lists, counts, totals and prints of a case
// everyone sees), and an entry he may see that is linked to its case shows
// no title in the case field (combo or type-ahead), the filter, the receipt,
// the notification detail or the entry's log; his edit keeps the link and
// may not replace it, his copy does not take it. A member taken out of the
// sector meanwhile saves nothing of it.

#include "ControlByName.h"
#include "DatabaseDelProgramma.h"
#include "PannelloDiProva.h"
#include "PrincipaleDiProva.h"
#include "UfficioRiservato.h"
#include "app/cases/PannelloPratica.h"
#include "app/cases/frmPratiche.h"
#include "app/notifications/frmDettagliNotifica.h"
#include "app/notifications/frmNotifiche.h"
#include "app/print/StampantePredefinita.h"
#include "app/print/frmStampaReport.h"
#include "app/register/PannelloFiltro.h"
#include "app/register/dialogs/frmDettagliProtocollo.h"
#include "app/register/entry/PannelloProtocollo.h"
#include "app/register/frmProtocollo.h"
#include "controls/html-report/Quorvel_ML.h"
#include "controls/html-report/ReportComposer.h"
#include "controls/list-view/Sorvane8_ML.h"
#include "controls/record-bar/Rekalon8_ML.h"
#include "controls/type-ahead/Miravex8_ML.h"
#include "core/cases/Pratiche.h"
#include "core/cases/StampePratica.h"
#include "core/notifications/NotificheUtenti.h"
#include "core/options/FiltroLogOperazioni.h"
#include "core/register/CondizioniVisibilita.h"
#include "core/register/ModelliProtocollo.h"
#include "core/shell/SezioniMenu.h"
#include "core/startup/RunState.h"
#include "core/text/Language.h"
#include "core/text/TextRoutines.h"
#include "platform/dialogs/Dialogs.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QToolButton>
#include <QTreeWidget>
#include <QtTest>

using namespace ufficio_riservato;

class TstHiddenCases : public QObject {
    Q_OBJECT
private slots:
    void init() {
        QLocale::setDefault(QLocale(QLocale::Italian, QLocale::Italy));
        ImpostaCartellaProgramma(QStringLiteral(VELTRONA_SOURCE_DIR "/share"));
    }
    void duplicateOnlyAmongVisible_data();
    void duplicateOnlyAmongVisible();
    void hiddenCaseShownNowhere_data();
    void hiddenCaseShownNowhere();
    void editKeepsTheHiddenLink_data() { hiddenCaseShownNowhere_data(); }
    void editKeepsTheHiddenLink();
    void caseListsOnlyVisibleEntries_data();
    void caseListsOnlyVisibleEntries();
    void filterByTitleAmongVisibleCases();
    void duplicateTakesNoHiddenCase_data() { hiddenCaseShownNowhere_data(); }
    void duplicateTakesNoHiddenCase();
    void entryLogLeavesOutHiddenCase_data();
    void entryLogLeavesOutHiddenCase();
    void sentNotificationsOfHiddenRecords();
    void removedMemberSavesNothing();
    void removedMemberSavesNoCase();
    void removedMemberStoresNoNewEntry_data();
    void removedMemberStoresNoNewEntry();
    void removedMemberStoresNoNewCase();
};

void TstHiddenCases::duplicateOnlyAmongVisible_data() {
    QTest::addColumn<int>("utente");
    QTest::addColumn<bool>("avvisato");
    QTest::newRow("outside the sector") << 4 << false;
    QTest::newRow("member of the sector") << 2 << true;
}

// A new letter from the same contact with the same subject (other capitals)
// and no document date: the warning names the stored entry only to a user
// who may see it; either way the new entry is saved.
void TstHiddenCases::duplicateOnlyAmongVisible() {
    QFETCH(int, utente);
    QFETCH(bool, avvisato);
    Ufficio u(utente, 3);
    QVERIFY(u.ok);
    dlg::Script s;
    frmProtocollo *r = u.registro();
    QVERIFY(r);
    PannelloProtocollo *p = r->fraProtocolloCont();
    // A member sees two sectors: the picker takes the one the letter is in.
    p->ImpostaSelettoreSettore(
        [](QComboBox *settori) { settori->setCurrentIndex(settori->findText(QStringLiteral("Riservato"))); });
    QList<int> mostrati;
    p->ImpostaDialogoDuplicato([&](int id) {
        mostrati << id;
        return true;
    });
    s.answer(dlg::Yes); // a new record
    CompilaProtocollo(*p, *r->BarraNavigazioneRecord(), kOggettoRiservato.toUpper(),
                      ContattoDiProva(kContatto, QStringLiteral("Rossi")));
    // The same document type as the stored letter.
    p->cmbTipiDocumento->setCurrentIndex(p->cmbTipiDocumento->findText(
        u.c.scalar("SELECT Descrizione FROM TipiDocumento WHERE IDTipoDocumento = 1").toString()));
    r->BarraNavigazioneRecord()->Update();
    QVERIFY2(!p->InModifica(), qPrintable(s.texts().join(QLatin1Char('\n'))));
    QCOMPARE(s.texts().size(), 1);
    QCOMPARE(mostrati, avvisato ? QList<int>{11} : QList<int>{});
    QCOMPARE(u.c.scalar("SELECT COUNT(*) FROM Protocolli WHERE vlt_fold(Oggetto) = vlt_fold(?)",
                        {kOggettoRiservato})
                 .toInt(),
             2);
    QCOMPARE(s.unexpected(), 0);
}

void TstHiddenCases::hiddenCaseShownNowhere_data() {
    QTest::addColumn<int>("pratiche");
    QTest::newRow("combo, 100 cases or fewer") << 3;
    QTest::newRow("type-ahead, more than 100 cases") << 150;
}

void TstHiddenCases::hiddenCaseShownNowhere() {
    QFETCH(int, pratiche);
    Ufficio u(4, pratiche);
    QVERIFY(u.ok);
    dlg::Script s;
    QVERIFY(u.suProtocollo10());
    frmProtocollo *r = u.r;
    PannelloProtocollo *p = u.p;
    QCOMPARE(p->PraticaConRicercaAttiva(), pratiche > 100);

    // Browsing: the case field is empty, with no jump to the case.
    QVERIFY2(!testiMostrati(p).contains(kTitolo), qPrintable(testiMostrati(p)));
    QCOMPARE(p->PraticaMostrata(), QString());

    // The register filter and the type-ahead offer only everyone's case.
    r->filtro()->CaricaComboPratiche();
    QVERIFY(!testiMostrati(r->filtro()).contains(kTitolo));
    QVERIFY(testiMostrati(r->filtro()).contains(QStringLiteral("Lavori")));

    // The entry's summary, as the possible-duplicate warning shows it.
    {
        frmDettagliProtocollo d(u.c, nullptr);
        d.VisualizzaDettagliProtocollo(10);
        QVERIFY(testiMostrati(&d).contains(QStringLiteral("Visibile a tutti")));
        QVERIFY2(!testiMostrati(&d).contains(kTitolo), qPrintable(testiMostrati(&d)));
    }

    // The receipt.
    vlt::print::StampantePredefinita stampanti([] { return QStringList{QStringLiteral("Ufficio")}; },
                                               QStringLiteral("Ufficio"));
    vlt::print::frmStampaReport report(stampanti);
    r->FinestraReport = [&]() -> vlt::print::frmStampaReport & { return report; };
    QVERIFY(r->PassaHTMLRicevutaAStampa(true));
    const QString ricevuta = report.Quorvel1->Composizione().reportText();
    QVERIFY2(ricevuta.contains(QStringLiteral("Visibile a tutti")), qPrintable(ricevuta));
    QVERIFY2(!ricevuta.contains(kTitolo), qPrintable(ricevuta));

    // The detail of a notification about the entry.
    QVERIFY(u.c.exec("INSERT INTO DettaglioProtocolliUtenti (IDDettaglio, IDProtocollo, IDUtente, "
                     "IDUtenteSegnalante, Letto, DataOraSegnalazione) VALUES (1, 10, 4, 1, 0, ?)",
                     {QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))}));
    frmNotifiche *n = u.notifiche();
    QVERIFY(n);
    QString dettaglio;
    n->MostraDettaglio = [&](QDialog &d) {
        dettaglio = testiMostrati(&d);
        return 1;
    };
    n->ApriDettaglio(TipoNotifica::Protocollo, 1, 10, QString());
    QVERIFY(dettaglio.contains(QStringLiteral("Visibile a tutti")));
    QVERIFY2(!dettaglio.contains(kTitolo), qPrintable(dettaglio));

    QCOMPARE(s.unexpected(), 0);
}

// Edited and saved by the user outside the sector: the field stays empty and
// the link stays; everyone's case is still his to set or drop.
void TstHiddenCases::editKeepsTheHiddenLink() {
    QFETCH(int, pratiche);
    Ufficio u(4, pratiche);
    QVERIFY(u.ok);
    dlg::Script s;
    QVERIFY(u.suProtocollo10());
    PannelloProtocollo *p = u.p;
    vlt::rekalon::Rekalon8_ML *bar = u.bar;
    bar->Edit();
    QVERIFY(p->InModifica());
    QVERIFY(!testiMostrati(p).contains(kTitolo));
    if (pratiche > 100)
        QCOMPARE(p->miravexPratica->GetText(), QString());
    p->impostaCasella(PannelloProtocollo::CasellaNote, QStringLiteral("una nota"));
    Stato().LogOperazioniAttivo = true;
    bar->Update();
    QVERIFY2(!p->InModifica(), qPrintable(s.texts().join(QLatin1Char('\n'))));
    QCOMPARE(u.c.scalar("SELECT Note FROM Protocolli WHERE IDProtocollo = 10").toString(),
             QStringLiteral("una nota"));
    QCOMPARE(u.pratica(10).toInt(), 3);
    // The log tells of the note, not of a case taken away.
    const QString log = u.c.scalar("SELECT Operazione FROM LogOperazioni WHERE IDProtocollo = 10").toString();
    QVERIFY2(log.contains(QStringLiteral("una nota")) && !log.contains(LeggiStringaLingua("0294")),
             qPrintable(log));
    QVERIFY(!testiMostrati(p).contains(kTitolo));
    QCOMPARE(s.unexpected(), 0);

    // Another case chosen over the hidden link: refused, the hidden case unnamed.
    auto scegliLavori = [&] {
        if (pratiche > 100)
            p->ImpostaPratica(QStringLiteral("7"), QStringLiteral("Lavori"));
        else
            p->cmbPratica->setCurrentIndex(p->cmbPratica->findText(QStringLiteral("Lavori - 7")));
    };
    bar->Edit();
    scegliLavori();
    s.answer(dlg::OK);
    bar->Update();
    QVERIFY(p->InModifica());
    QCOMPARE(ultimoTesto(s), LeggiStringaLingua("VZ02"));
    QVERIFY(!ultimoTesto(s).contains(kTitolo));
    QCOMPARE(u.pratica(10).toInt(), 3);
    bar->Annulla();
    QVERIFY(!p->InModifica());

    // Everyone's case is still his to drop and to set.
    QVERIFY(u.c.exec("UPDATE Protocolli SET IDPratica = 7 WHERE IDProtocollo = 10"));
    u.r->VisualizzaProtocolli();
    bar->MoveTo(QStringLiteral("10"));
    QCOMPARE(p->IDPraticaCorrente(), QStringLiteral("7"));
    bar->Edit();
    if (pratiche > 100)
        emit p->miravexPratica->DeselectElement();
    else
        p->cmbPratica->setCurrentIndex(-1);
    bar->Update();
    QVERIFY2(!p->InModifica(), qPrintable(s.texts().join(QLatin1Char('\n'))));
    QVERIFY(u.pratica(10).isNull());
    bar->Edit();
    scegliLavori();
    bar->Update();
    QCOMPARE(u.pratica(10).toInt(), 7);
    QVERIFY2(s.unexpected() == 0, qPrintable(s.texts().join(QLatin1Char('\n'))));
}

void TstHiddenCases::caseListsOnlyVisibleEntries_data() {
    QTest::addColumn<int>("utente");
    QTest::addColumn<QList<int>>("voci");
    QTest::addColumn<double>("totale");
    QTest::addColumn<bool>("soloPropri");
    QTest::newRow("outside the sector") << 4 << QList<int>{12} << 2.5 << false;
    QTest::newRow("member of the sector") << 2 << QList<int>{11, 12} << 102.5 << false;
    QTest::newRow("member who sees only his own") << 2 << QList<int>{} << 0.0 << true;
}

// Everyone's case 7 holds a "Riservato" entry: its list, count, cost total,
// detail print, notification count and delete know only what the reader may
// see.
void TstHiddenCases::caseListsOnlyVisibleEntries() {
    QFETCH(int, utente);
    QFETCH(QList<int>, voci);
    QFETCH(double, totale);
    QFETCH(bool, soloPropri);
    Ufficio u(utente, 3);
    QVERIFY(u.ok && u.casoCondiviso());
    QVERIFY(u.c.exec("UPDATE Utenti SET VisualizzaSoloPropri = ? WHERE IDUtente = ?",
                     {soloPropri ? 1 : 0, utente}));
    dlg::Script s;
    frmPratiche *f = u.pratiche(7);
    QVERIFY(f);
    auto *lista = ctl<vlt::sorvane::Sorvane8_ML>(f, "sorvaneProtocolliPratica");
    QCOMPARE(lista->RecordCount(), voci.size());
    QList<int> chiavi;
    for (int i = 0; i < lista->RecordCount(); ++i)
        chiavi << lista->rst()->rowKey(i).toInt();
    std::sort(chiavi.begin(), chiavi.end());
    QCOMPARE(chiavi, voci);
    QVERIFY2(ctl<QLabel>(f, "lblCosto")->text().contains(FormattaValuta(totale)),
             qPrintable(ctl<QLabel>(f, "lblCosto")->text()));

    const CondizioneSQL visibili = CondizioneBarraProtocolli(u.c, utente);
    SorgenteDettaglioPratica dettaglio(u.c, 7, SegnapostoModello(QStringLiteral("T050")), {}, visibili);
    QVERIFY2(dettaglio.apri(), qPrintable(dettaglio.errore()));
    QCOMPARE(dettaglio.totale(), voci.size());
    QString stampa, unita;
    while (dettaglio.prossimaUnita(&unita))
        stampa += unita;
    QCOMPARE(stampa.contains(kOggettoRiservato.toHtmlEscaped()), voci.contains(11));
    QCOMPARE(LeggiRiepilogoPratica(u.c, 7, utente).ProtocolliCollegati, voci.size());

    // The delete: refused outright while he may not see every entry.
    auto *pannello = ctl<PannelloPratica>(f, "fraPratica");
    QCOMPARE(pannello->IDPraticaCorrente(), 7);
    s.answer(voci.contains(11) ? dlg::No : dlg::OK);
    QVERIFY(!pannello->PrimaDiEliminare());
    QCOMPARE(ultimoTesto(s).contains(LeggiStringaLingua("VZ04")), !voci.contains(11));
    QCOMPARE(u.pratica(11).toInt(), 7);
    QCOMPARE(s.unexpected(), 0);
}

// A title typed in the filter finds only cases the user may see: the hidden
// case's own title lists nothing of it, and a case he sees renamed to it (as
// its heading's double click filters by it) lists only its own entries.
void TstHiddenCases::filterByTitleAmongVisibleCases() {
    Ufficio u(4, 3);
    QVERIFY(u.ok && u.casoCondiviso());
    dlg::Script s;
    frmProtocollo *r = u.registro();
    QVERIFY(r);
    auto righe = [&] {
        QList<int> k;
        for (int i = 0; i < r->lista()->RecordCount(); ++i)
            k << r->lista()->rst()->rowKey(i).toInt();
        std::sort(k.begin(), k.end());
        return k;
    };
    r->FiltraPerPratica(kTitolo);
    r->VisualizzaProtocolli();
    QCOMPARE(righe(), QList<int>{});
    QVERIFY(u.c.exec("UPDATE Pratiche SET Titolo = ? WHERE IDPratica = 7", {kTitolo}));
    frmPratiche *f = u.pratiche(7);
    QVERIFY(f);
    QCOMPARE(ctl<PannelloPratica>(f, "fraPratica")->IDPraticaCorrente(), 7);
    f->lblProtocolliPratica_DblClick();
    QCOMPARE(u.principale->SezioneCorrente(), kSezioneProtocollo);
    r->VisualizzaProtocolli();
    QCOMPARE(r->filtro()->cmbFiltroPratica->currentText(), kTitolo);
    QCOMPARE(righe(), QList<int>{12});
    QCOMPARE(s.unexpected(), 0);
}

// Duplica of an entry linked to a case the user may not see: the copy is
// stored with no case, in either mode of the case field.
void TstHiddenCases::duplicateTakesNoHiddenCase() {
    QFETCH(int, pratiche);
    Ufficio u(4, pratiche);
    QVERIFY(u.ok);
    dlg::Script s;
    QVERIFY(u.suProtocollo10());
    u.p->ImpostaDialogoDuplicato([](int) { return true; });
    s.answer(dlg::Yes); // duplicate the record?
    u.bar->button(vlt::rekalon::Pulsante::Duplica)->trigger();
    QVERIFY(u.p->InModifica());
    QCOMPARE(u.p->IDPraticaCorrente(), QString());
    u.bar->Update();
    QVERIFY2(!u.p->InModifica(), qPrintable(s.texts().join(QLatin1Char('\n'))));
    const int copia = u.c.scalar("SELECT MAX(IDProtocollo) FROM Protocolli").toInt();
    QVERIFY(copia > 11);
    QVERIFY(u.pratica(copia).isNull());
    QCOMPARE(u.pratica(10).toInt(), 3);
    QCOMPARE(s.unexpected(), 0);
}

void TstHiddenCases::entryLogLeavesOutHiddenCase_data() {
    QTest::addColumn<int>("utente");
    QTest::addColumn<int>("righe");
    QTest::newRow("outside the sector") << 4 << 2;
    QTest::newRow("member of the sector") << 2 << 7;
}

// The entry's own log leaves out the rows naming a case the reader may not
// see, in either form the log writes it, also by a title it had before a
// rename; a title's % stays text.
void TstHiddenCases::entryLogLeavesOutHiddenCase() {
    QFETCH(int, utente);
    QFETCH(int, righe);
    Ufficio u(utente, 3);
    QVERIFY(u.ok);
    QVERIFY(u.c.exec("UPDATE Pratiche SET Titolo = 'Lavori 100%' WHERE IDPratica = 7"));
    const QStringList testi = {LeggiStringaLingua("0293") + QStringLiteral(" Lavori 100% - 7 ") +
                                   LeggiStringaLingua("0294") + QLatin1Char(' ') + kTitolo +
                                   QStringLiteral(" - 3"),
                               QStringLiteral("3 (3 - ") + kTitolo + QStringLiteral(")"),
                               QStringLiteral("Nota: una nota"),
                               LeggiStringaLingua("0294") + QStringLiteral(" Lavori 100% - 7"),
                               LeggiStringaLingua("0297") + QStringLiteral("\r\nVecchio titolo - 3\r\n"),
                               LeggiStringaLingua("0293") + QStringLiteral(" Vecchio titolo - 3 ") +
                                   LeggiStringaLingua("0294") + QStringLiteral(" Lavori 100% - 7"),
                               QStringLiteral("3 (3 - Vecchio titolo)")};
    for (int i = 0; i < testi.size(); ++i)
        QVERIFY(
            u.c.exec("INSERT INTO LogOperazioni (IDOperazione, DataOra, IDUtente, Operazione, IDProtocollo) "
                     "VALUES (?, ?, 1, ?, 10)",
                     {100 + i, QDateTime::currentDateTime(), testi.at(i)}));
    const QStringList letti = righeLogProtocollo10(u.c, utente);
    QCOMPARE(letti.size(), righe);
    QCOMPARE(letti.join(QLatin1Char('|')).contains(kTitolo), utente == 2);
    QCOMPARE(letti.join(QLatin1Char('|')).contains(QStringLiteral("Vecchio titolo")), utente == 2);
}

// An entry and a case he notified about, then moved to "Riservato": his sent
// lists show neither subject nor title, the details nothing of them, and the
// jumps say the record is not available.
void TstHiddenCases::sentNotificationsOfHiddenRecords() {
    Ufficio u(4, 3);
    QVERIFY(u.ok && u.casoCondiviso());
    const QString adesso = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    QVERIFY(u.c.exec("INSERT INTO DettaglioProtocolliUtenti (IDDettaglio, IDProtocollo, IDUtente, "
                     "IDUtenteSegnalante, Letto, DataOraSegnalazione) VALUES (1, 12, 2, 4, 0, ?), "
                     "(2, 10, 2, 4, 0, ?)",
                     {adesso, adesso}) &&
            u.c.exec("INSERT INTO DettaglioPraticheUtenti (IDDettaglio, IDPratica, IDUtente, "
                     "IDUtenteSegnalante, Letto, DataOraSegnalazione) VALUES (1, 7, 2, 4, 0, ?)",
                     {adesso}) &&
            u.c.exec("UPDATE Protocolli SET IDSettore = 2, Oggetto = 'Nuovo oggetto riservato', Note = "
                     "'nota nuova', MittenteDestinatario = 'Contatto riservato' WHERE IDProtocollo = 12") &&
            u.c.exec("UPDATE Pratiche SET IDSettore = 2, Titolo = 'Titolo nuovo riservato', Descrizione = "
                     "'storia riservata' WHERE IDPratica = 7"));
    dlg::Script s;
    for (TipoNotifica tipo : {TipoNotifica::Protocollo, TipoNotifica::Pratica}) {
        FiltroNotifiche f;
        f.vista = VistaNotifiche::Inviate;
        f.stato = StatoLettura::Tutte;
        f.visibili = tipo == TipoNotifica::Protocollo ? CondizioneSQL(CondizioneBarraProtocolli(u.c, 4))
                                                      : CondizioneBarraPratiche(u.c, 4);
        const QueryNotifiche q = ComponiQueryNotifiche(tipo, f, 4);
        vlt::db::Recordset rs = u.c.query(q.select, q.valori);
        QVERIFY2(rs.isOpen(), qPrintable(u.c.lastError()));
        QStringList testi;
        for (rs.MoveFirst(); rs.hasCurrent(); rs.MoveNext())
            for (int i = 0; i < rs.fieldCount(); ++i)
                testi << rs.value(i).toString();
        QCOMPARE(rs.RecordCount(), tipo == TipoNotifica::Protocollo ? 2 : 1);
        const QString tutti = testi.join(QLatin1Char('|'));
        // Neither its subject or title, nor its contact or its sector's name.
        QVERIFY2(!tutti.contains(QStringLiteral("riservato"), Qt::CaseInsensitive), qPrintable(tutti));
        if (tipo == TipoNotifica::Protocollo)
            QVERIFY2(tutti.contains(QStringLiteral("Visibile a tutti")), qPrintable(tutti));
    }

    int vai = 0;
    frmDettagliProtocolloNotificato p(u.c, 1, nullptr);
    p.Vai = [&](int) { ++vai; };
    p.VisualizzaDettagliProtocollo(12, QString());
    QVERIFY2(!testiMostrati(&p).contains(QStringLiteral("riservat")), qPrintable(testiMostrati(&p)));
    frmDettagliPraticaNotificata c(u.c, 1, nullptr);
    c.Vai = [&](int) { ++vai; };
    c.VisualizzaDettagliPratica(7, QString());
    QVERIFY2(!testiMostrati(&c).contains(QStringLiteral("riservat")), qPrintable(testiMostrati(&c)));
    for (QDialog *d : {static_cast<QDialog *>(&p), static_cast<QDialog *>(&c)}) {
        s.answer(dlg::OK);
        ctl<QPushButton>(d, "cmdVai")->click();
        QCOMPARE(ultimoTesto(s), LeggiStringaLingua("VZ05"));
    }
    QCOMPARE(vai, 0);
    // What he still sees opens as before.
    frmDettagliProtocolloNotificato visibile(u.c, 2, nullptr);
    visibile.Vai = [&](int) { ++vai; };
    visibile.VisualizzaDettagliProtocollo(10, QString());
    QVERIFY(testiMostrati(&visibile).contains(QStringLiteral("Visibile a tutti")));
    ctl<QPushButton>(&visibile, "cmdVai")->click();
    QCOMPARE(vai, 1);
    QCOMPARE(s.unexpected(), 0);
}

// A member taken out of "Riservato" while his program shows its entry: his
// save is refused with one message and stores nothing; once the edit ends the
// register's case combo and list leave the sector's case and entry out.
void TstHiddenCases::removedMemberSavesNothing() {
    Ufficio u(2, 3);
    QVERIFY(u.ok);
    dlg::Script s;
    frmProtocollo *r = u.registro();
    QVERIFY(r);
    PannelloProtocollo *p = r->fraProtocolloCont();
    vlt::rekalon::Rekalon8_ML *bar = r->BarraNavigazioneRecord();
    bar->MoveTo(QStringLiteral("11"));
    QCOMPARE(p->IDProtocolloCorrente(), 11);
    bar->Edit();
    QVERIFY(p->InModifica());
    QVERIFY(p->cmbPratica->findText(kTitolo + QStringLiteral(" - 3")) >= 0);
    p->impostaCasella(PannelloProtocollo::CasellaNote, QStringLiteral("scritta dopo"));
    QVERIFY(u.toltoDalSettoreSalva(s, bar));
    QVERIFY(p->InModifica());
    QCOMPARE(ultimoTesto(s), LeggiStringaLingua("VZ01"));
    QCOMPARE(u.c.scalar("SELECT Note FROM Protocolli WHERE IDProtocollo = 11").toString(),
             QStringLiteral("nota riservata"));
    // The refused edit's end shows what he may see now.
    bar->Annulla();
    QVERIFY(!p->InModifica());
    QTRY_VERIFY(p->cmbPratica->findText(kTitolo + QStringLiteral(" - 3")) < 0);
    QVERIFY(p->cmbPratica->findText(QStringLiteral("Lavori - 7")) >= 0);
    QList<int> righe;
    for (int i = 0; i < r->lista()->RecordCount(); ++i)
        righe << r->lista()->rst()->rowKey(i).toInt();
    QCOMPARE(righe, QList<int>{10});
    QCOMPARE(s.unexpected(), 0);
}

// The same for a case of "Riservato" open in the case window: the save is
// refused, and when the program's window is active again the case is gone
// from the list and the bar.
void TstHiddenCases::removedMemberSavesNoCase() {
    Ufficio u(2, 3);
    QVERIFY(u.ok);
    dlg::Script s;
    frmPratiche *f = u.pratiche(3);
    QVERIFY(f);
    u.principale->show();
    u.principale->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(u.principale));
    auto *pannello = ctl<PannelloPratica>(f, "fraPratica");
    QCOMPARE(pannello->IDPraticaCorrente(), 3);
    auto *bar = ctl<vlt::rekalon::Rekalon8_ML>(f, "BarraNavigazionePratiche");
    const QString storia =
        u.c.scalar("SELECT COALESCE(Descrizione, '') FROM Pratiche WHERE IDPratica = 3").toString();
    bar->Edit();
    QVERIFY(pannello->InModifica());
    ctl<QPlainTextEdit>(pannello, "txtNuovaNotaTrattativa")->setPlainText(QStringLiteral("scritta dopo"));
    QVERIFY(u.toltoDalSettoreSalva(s, bar));
    QVERIFY(pannello->InModifica());
    QVERIFY2(ultimoTesto(s).contains(LeggiStringaLingua("VZ01")),
             qPrintable(s.texts().join(QLatin1Char('\n'))));
    QCOMPARE(u.c.scalar("SELECT COALESCE(Descrizione, '') FROM Pratiche WHERE IDPratica = 3").toString(),
             storia);
    bar->Annulla();
    QVERIFY(!pannello->InModifica());

    // Back from another program's window.
    QWidget altra;
    altra.show();
    altra.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&altra));
    u.principale->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(u.principale));
    QVERIFY(pannello->IDPraticaCorrente() != 3);
    auto *lista = ctl<vlt::sorvane::Sorvane8_ML>(f, "sorvanePratiche");
    for (int i = 0; i < lista->RecordCount(); ++i)
        QVERIFY(lista->rst()->rowKey(i).toInt() != 3);
    QCOMPARE(s.unexpected(), 0);
}

void TstHiddenCases::removedMemberStoresNoNewEntry_data() {
    QTest::addColumn<QString>("via");
    QTest::addColumn<QString>("messaggio");
    QTest::newRow("new entry in the sector") << "settore"
                                             << "VY01";
    QTest::newRow("new entry linked to the sector's case") << "pratica"
                                                           << "VZ03";
    QTest::newRow("copy of the sector's entry") << "copia"
                                                << "VY01";
}

// A member taken out of "Riservato" while he types a new entry of it (its
// sector, its case or a copy of its entry, chosen from lists read before):
// one message, and nothing of the entry is stored.
void TstHiddenCases::removedMemberStoresNoNewEntry() {
    QFETCH(QString, via);
    QFETCH(QString, messaggio);
    Ufficio u(2, 3);
    QVERIFY(u.ok);
    Stato().LogOperazioniAttivo = true;
    dlg::Script s;
    frmProtocollo *r = u.registro();
    QVERIFY(r);
    PannelloProtocollo *p = r->fraProtocolloCont();
    vlt::rekalon::Rekalon8_ML *bar = r->BarraNavigazioneRecord();
    const QString settore = via == QLatin1String("pratica")
                                ? u.c.scalar("SELECT Settore FROM Settori WHERE IDSettore = 1").toString()
                                : QStringLiteral("Riservato");
    p->ImpostaSelettoreSettore(
        [settore](QComboBox *settori) { settori->setCurrentIndex(settori->findText(settore)); });
    p->ImpostaDialogoDuplicato([](int) { return true; });
    s.answer(dlg::Yes); // a new record? / duplicate the record?
    if (via == QLatin1String("copia")) {
        bar->MoveTo(QStringLiteral("11"));
        QCOMPARE(p->IDProtocolloCorrente(), 11);
        bar->button(vlt::rekalon::Pulsante::Duplica)->trigger();
    } else {
        CompilaProtocollo(*p, *bar, QStringLiteral("Scritto dopo"), ContattoDiProva(kContatto, "Rossi"));
    }
    QVERIFY(p->InModifica());
    if (via == QLatin1String("pratica")) {
        p->cmbPratica->setCurrentIndex(p->cmbPratica->findText(kTitolo + QStringLiteral(" - 3")));
        QCOMPARE(p->IDPraticaCorrente(), QStringLiteral("3"));
    }
    QVERIFY(u.toltoDalSettoreSalva(s, bar));
    QVERIFY(p->InModifica());
    QCOMPARE(ultimoTesto(s), LeggiStringaLingua(messaggio));
    QCOMPARE(u.c.scalar("SELECT COUNT(*) FROM Protocolli").toInt(), 2);
    QCOMPARE(u.c.scalar("SELECT COUNT(*) FROM LogOperazioni").toInt(), 0);
    bar->Annulla();
    QVERIFY(!p->InModifica());
    QCOMPARE(s.unexpected(), 0);
}

// The same for a new case of "Riservato" typed in the case window.
void TstHiddenCases::removedMemberStoresNoNewCase() {
    Ufficio u(2, 3);
    QVERIFY(u.ok);
    dlg::Script s;
    frmPratiche *f = u.pratiche(7);
    QVERIFY(f);
    auto *pannello = ctl<PannelloPratica>(f, "fraPratica");
    pannello->ImpostaSceltaSettore([](QWidget *, const QString &, QString *k, QString *n) {
        *k = QStringLiteral("2");
        *n = QStringLiteral("Riservato");
        return true;
    });
    auto *bar = ctl<vlt::rekalon::Rekalon8_ML>(f, "BarraNavigazionePratiche");
    const int pratiche = u.c.scalar("SELECT COUNT(*) FROM Pratiche").toInt();
    s.answer(dlg::Yes); // a new record?
    bar->Addnew();
    QVERIFY(pannello->InModifica());
    pannello->casella(PannelloPratica::CasellaTitolo)->setText(QStringLiteral("Aperta dopo"));
    ctl<QToolButton>(pannello, "cmdPraticaSettore")->click();
    QCOMPARE(pannello->casella(PannelloPratica::CasellaIDSettore)->text(), QStringLiteral("2"));
    QVERIFY(u.toltoDalSettoreSalva(s, bar));
    QVERIFY(pannello->InModifica());
    QVERIFY2(ultimoTesto(s).contains(LeggiStringaLingua("VY01")),
             qPrintable(s.texts().join(QLatin1Char('\n'))));
    QCOMPARE(u.c.scalar("SELECT COUNT(*) FROM Pratiche").toInt(), pratiche);
    bar->Annulla();
    QVERIFY(!pannello->InModifica());
    QCOMPARE(s.unexpected(), 0);
}

QTEST_MAIN(TstHiddenCases)
#include "tst_hidden_cases.moc"
