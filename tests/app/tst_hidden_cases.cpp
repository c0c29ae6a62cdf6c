// What a user may not see, through the real main window with its register
// and notifications sections: a user outside the sector "Riservato", never
// notified about its case, finds an entry of that sector nowhere (the
// possible-duplicate warning), and an entry he may see that is linked to its
// case shows no title in the case field (combo or type-ahead), the filter,
// the receipt or the notification detail; his edit keeps the link.

#include "ControlByName.h"
#include "DatabaseDelProgramma.h"
#include "PannelloDiProva.h"
#include "PrincipaleDiProva.h"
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
#include "controls/record-bar/Rekalon8_ML.h"
#include "controls/type-ahead/Miravex8_ML.h"
#include "core/shell/SezioniMenu.h"
#include "core/startup/RunState.h"
#include "core/text/Language.h"
#include "platform/dialogs/Dialogs.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTreeWidget>
#include <QtTest>

namespace dlg = vlt::dialogs;

namespace {

const QString kTitolo = QStringLiteral("Terza riservata");
const QString kOggettoRiservato = QStringLiteral("Riservato: esposto contro il sindaco");
const QString kContatto = QStringLiteral("C00000000001");

// Sector 1 managed by everyone, sector 2 "Riservato" by user 2 'mario' only;
// user 4 'anna' sees every entry of the sectors she may see, and is in none.
// Case 3 (sector 2) holds the title no one outside it may read; case 7 is
// everyone's. Entry 10 (sector 1) is linked to case 3; entry 11 (sector 2),
// a letter from the contact with no document date, is hidden from anna.
struct Ufficio : DatabaseDelProgramma {
    std::unique_ptr<PrincipaleDiProva> programma;
    mdiFrmPrincipale *principale = nullptr;

    Ufficio(int utente, int numeroPratiche) {
        const QString oggi = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd 00:00:00"));
        ok = ok && AllineaNumerazione(c) &&
             c.exec("INSERT INTO Utenti (IDUtente, UserID, VisualizzaSoloPropri) VALUES (2, 'mario', 0), "
                    "(4, 'anna', 0)") &&
             c.exec("UPDATE Settori SET GestitoDaTuttiGliUtenti = 1 WHERE IDSettore = 1") &&
             c.exec("INSERT INTO Settori (IDSettore, Settore, GestitoDaTuttiGliUtenti) VALUES (2, "
                    "'Riservato', 0)") &&
             c.exec("INSERT INTO DettaglioSettoriUtenti (IDSettore, IDUtente) VALUES (2, 2)") &&
             c.exec("INSERT INTO Pratiche (IDPratica, Titolo, DataApertura, Chiusa, IDUtente, IDSettore) "
                    "VALUES (3, ?, ?, 0, 2, 2), (7, 'Lavori', ?, 0, 1, 1)",
                    {kTitolo, oggi, oggi}) &&
             c.exec("INSERT INTO Protocolli (IDProtocollo, NumProtocollo, DataProtocollo, EntrataUscita, "
                    "IDSettore, IDTipoCorrispondenza, IDTipoDocumento, IDUtente, Oggetto, IDContatto, "
                    "MittenteDestinatario, Note, IDPratica) VALUES "
                    "(10, 1, ?, 1, 1, 1, 1, 1, 'Visibile a tutti', 'C00000000002', 'Bianchi', NULL, 3), "
                    "(11, 2, ?, 1, 2, 1, 1, 1, ?, ?, 'Rossi', 'nota riservata', NULL)",
                    {oggi, oggi, kOggettoRiservato, kContatto});
        RegistroSezioni r;
        r.Registra(kSezioneProtocollo, [](OspiteSezioni &m) { return new frmProtocollo(m); });
        r.Registra(kSezioneNotifiche, [](OspiteSezioni &m) { return new frmNotifiche(m); });
        programma = std::make_unique<PrincipaleDiProva>(
            c, r, w.file(QStringLiteral("docs")), numeroPratiche, utente,
            utente == 4 ? QStringLiteral("anna") : QStringLiteral("mario"));
        principale = programma->principale.get();
    }
    frmProtocollo *registro() {
        principale->ClickSuMenuProtocollo();
        return dynamic_cast<frmProtocollo *>(principale->Sezione(kSezioneProtocollo));
    }
    // The register showing entry 10, its panel and bar.
    frmProtocollo *r = nullptr;
    PannelloProtocollo *p = nullptr;
    vlt::rekalon::Rekalon8_ML *bar = nullptr;
    bool suProtocollo10() {
        r = registro();
        if (!r)
            return false;
        p = r->fraProtocolloCont();
        bar = r->BarraNavigazioneRecord();
        bar->MoveTo(QStringLiteral("10"));
        return p->IDProtocolloCorrente() == 10;
    }
    frmNotifiche *notifiche() {
        principale->ClickSuMenu(PosizioneDaNomeSezione(kSezioneNotifiche));
        return dynamic_cast<frmNotifiche *>(principale->Sezione(kSezioneNotifiche));
    }
    QVariant pratica(int id) {
        return c.scalar("SELECT IDPratica FROM Protocolli WHERE IDProtocollo = ?", {id});
    }
};

// Every text a window shows in its boxes, combos (and their lists) and labels.
QString testiMostrati(const QWidget *finestra) {
    QStringList t;
    for (const QLineEdit *e : finestra->findChildren<QLineEdit *>())
        t << e->text();
    for (const QComboBox *c : finestra->findChildren<QComboBox *>())
        for (int i = 0; i < c->count(); ++i)
            t << c->itemText(i);
    for (const QLabel *l : finestra->findChildren<QLabel *>())
        t << l->text() << l->toolTip();
    for (const QPlainTextEdit *e : finestra->findChildren<QPlainTextEdit *>())
        t << e->toPlainText();
    return t.join(QLatin1Char('|'));
}

} // namespace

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

    bar->Edit();
    if (pratiche > 100) {
        p->ImpostaPratica(QStringLiteral("7"), QStringLiteral("Lavori"));
    } else {
        p->cmbPratica->setCurrentIndex(p->cmbPratica->findText(QStringLiteral("Lavori - 7")));
    }
    bar->Update();
    QCOMPARE(u.pratica(10).toInt(), 7);
    bar->Edit();
    if (pratiche > 100)
        emit p->miravexPratica->DeselectElement();
    else
        p->cmbPratica->setCurrentIndex(-1);
    bar->Update();
    QVERIFY(u.pratica(10).isNull());
    QCOMPARE(s.unexpected(), 0);
}

QTEST_MAIN(TstHiddenCases)
#include "tst_hidden_cases.moc"
