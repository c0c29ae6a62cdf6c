// What a user may not see, round three, through the real main window: the
// entry's log window shows no row of another entry; a member taken out of
// the sector "Riservato" writes nothing more of it (a tick or an untick in
// "Segnala ad utenti", its reminder and priority, a delete, a document's
// fingerprint and log row, a scanned page's, a receipt's delivery state, a
// notice-board publication); a deleted hidden case's title stays out of
// the log; a contact's delete refusal counts only what the reader may see;
// and a case box the clerk left as it showed is no choice.

#include "ServizioAlboDiProva.h"
#include "UfficioRiservato.h"
#include "app/cases/PannelloPratica.h"
#include "app/common/PannelloDocumenti.h"
#include "app/notifications/frmSegnalaAdUtente.h"
#include "app/options/frmVisualizzaLog.h"
#include "controls/list-view/Sorvane8_ML.h"
#include "core/contacts/EliminazioneContatto.h"
#include "core/documents/ImportaEmail.h"
#include "core/noticeboard/PubblicazioneAlbo.h"
#include "core/notifications/NotificheUtenti.h"
#include "core/scanning/AllegaPagine.h"
#include "core/text/Language.h"

#include <QComboBox>
#include <QNetworkAccessManager>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QtTest>

using namespace ufficio_riservato;

namespace {
// "Riservato" entry 11, or its case 3, as "Segnala ad utenti" is opened on it in an edit.
RecordDaSegnalare riservatoInModifica(bool pratica) {
    RecordDaSegnalare r;
    r.tipo = pratica ? TipoNotifica::Pratica : TipoNotifica::Protocollo;
    r.IDRecord = pratica ? 3 : 11;
    r.memorizzato = r.modifica = true;
    r.IDSettore = 2;
    return r;
}
} // namespace

class TstHiddenRecords : public QObject {
    Q_OBJECT
private slots:
    void init() {
        QLocale::setDefault(QLocale(QLocale::Italian, QLocale::Italy));
        ImpostaCartellaProgramma(QStringLiteral(VELTRONA_SOURCE_DIR "/share"));
    }
    void entryLogWindowShowsNoOtherRow_data();
    void entryLogWindowShowsNoOtherRow();
    void removedMemberNotifiesNoOne_data();
    void removedMemberNotifiesNoOne();
    void removedMemberDeletesNothing_data();
    void removedMemberDeletesNothing();
    void removedMemberWritesNothingAtOnce_data();
    void removedMemberWritesNothingAtOnce();
    void deletedHiddenCaseStaysHidden_data();
    void deletedHiddenCaseStaysHidden();
    void contactRefusalCountsOnlyVisible_data();
    void contactRefusalCountsOnlyVisible();
    void unchangedCaseBoxIsNoChoice_data();
    void unchangedCaseBoxIsNoChoice();
    void memberPutBackReachesTheEntry();
};

void TstHiddenRecords::entryLogWindowShowsNoOtherRow_data() {
    QTest::addColumn<QStringList>("righe");
    QTest::newRow("entry with no row") << QStringList{};
    QTest::newRow("rows naming only the hidden case")
        << QStringList{QStringLiteral("3 (3 - ") + kTitolo + QStringLiteral(")"),
                       LeggiStringaLingua("0294") + QLatin1Char(' ') + kTitolo + QStringLiteral(" - 3")};
}

// The "Log" of entry 10, opened by the user outside the sector after the
// member changed his hidden entry 11: the list is empty and so is the
// detail, never the log's newest row.
void TstHiddenRecords::entryLogWindowShowsNoOtherRow() {
    QFETCH(QStringList, righe);
    Ufficio u(4, 3);
    QVERIFY(u.ok);
    const QDateTime adesso = QDateTime::currentDateTime();
    for (int i = 0; i < righe.size(); ++i)
        QVERIFY(u.c.exec("INSERT INTO LogOperazioni (IDUtente, DataOra, Operazione, IDProtocollo) "
                         "VALUES (2, ?, ?, 10)",
                         {adesso.addSecs(-60 + i), QStringLiteral("mario:") + righe.at(i)}));
    QVERIFY(u.c.exec("INSERT INTO LogOperazioni (IDUtente, DataOra, Operazione, IDProtocollo) "
                     "VALUES (2, ?, ?, 11)",
                     {adesso, QStringLiteral("mario:Oggetto: ") + kOggettoRiservato}));
    dlg::Script s;
    QVERIFY(u.suProtocollo10());
    int aperte = 0, elencate = -1;
    QStringList dettaglio;
    u.r->MostraModale = [&](QDialog &d) {
        auto *v = qobject_cast<frmVisualizzaLog *>(&d);
        if (v) {
            ++aperte;
            elencate = v->sorvaneLogOperazioni->RecordCount();
            dettaglio << v->txtData->text() << v->txtUtente->text() << v->txtOperazione->toPlainText()
                      << v->txtProtocollo->text() << v->txtIDProtocollo->text();
        }
        return 0;
    };
    u.r->cmdVisualizzaLog->click();
    QCOMPARE(aperte, 1);
    QCOMPARE(elencate, 0);
    QCOMPARE(dettaglio.join(QString()), QString());
    QCOMPARE(s.unexpected(), 0);
}

void TstHiddenRecords::removedMemberNotifiesNoOne_data() {
    QTest::addColumn<bool>("pratica");
    QTest::addColumn<QString>("destinatario");
    QTest::addColumn<bool>("togli"); // he unticks a notification he made before
    QTest::newRow("entry, himself") << false << "mario" << false;
    QTest::newRow("entry, another user") << false << "anna" << false;
    QTest::newRow("entry, another user unticked") << false << "anna" << true;
    QTest::newRow("case, himself") << true << "mario" << false;
    QTest::newRow("case, another user") << true << "anna" << false;
    QTest::newRow("case, another user unticked") << true << "anna" << true;
}

// A member taken out of "Riservato" while he edits its entry 11 (or its
// case 3) ticks a user in "Segnala ad utenti" and answers Yes to the
// not-a-member question, or unticks one he notified before: one message,
// the notifications as they were, and his save is still refused.
void TstHiddenRecords::removedMemberNotifiesNoOne() {
    QFETCH(bool, pratica);
    QFETCH(QString, destinatario);
    QFETCH(bool, togli);
    Ufficio u(2, 3);
    QVERIFY(u.ok);
    if (togli)
        QVERIFY(
            u.c.exec(QStringLiteral("INSERT INTO %1 (IDDettaglio, %2, IDUtente, IDUtenteSegnalante, Letto, "
                                    "DataOraSegnalazione) VALUES (1, ?, 4, 2, 0, ?)")
                         .arg(pratica ? "DettaglioPraticheUtenti" : "DettaglioProtocolliUtenti",
                              pratica ? "IDPratica" : "IDProtocollo"),
                     {pratica ? 3 : 11,
                      QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))}));
    Stato().LogOperazioniAttivo = true;
    dlg::Script s;
    vlt::rekalon::Rekalon8_ML *bar = nullptr;
    std::function<void()> scriviNota;
    if (pratica) {
        frmPratiche *f = u.pratiche(3);
        QVERIFY(f);
        bar = ctl<vlt::rekalon::Rekalon8_ML>(f, "BarraNavigazionePratiche");
        auto *nota = ctl<QPlainTextEdit>(ctl<PannelloPratica>(f, "fraPratica"), "txtNuovaNotaTrattativa");
        scriviNota = [nota] { nota->setPlainText(QStringLiteral("scritta dopo")); };
    } else {
        frmProtocollo *r = u.registro();
        QVERIFY(r);
        bar = r->BarraNavigazioneRecord();
        bar->MoveTo(QStringLiteral("11"));
        PannelloProtocollo *p = r->fraProtocolloCont();
        QCOMPARE(p->IDProtocolloCorrente(), 11);
        scriviNota = [p] {
            p->impostaCasella(PannelloProtocollo::CasellaNote, QStringLiteral("scritta dopo"));
        };
    }
    bar->Edit();
    scriviNota();
    QVERIFY(u.c.exec("DELETE FROM DettaglioSettoriUtenti WHERE IDUtente = 2 AND IDSettore = 2"));
    SegnalazioniInSospeso sospese;
    frmSegnalaAdUtente d(u.c, riservatoInModifica(pratica), sospese);
    auto *utenti = ctl<QTreeWidget>(&d, "lstvUtenti");
    QTreeWidgetItem *riga = nullptr;
    for (int i = 0; i < utenti->topLevelItemCount(); ++i)
        if (utenti->topLevelItem(i)->text(2) == destinatario)
            riga = utenti->topLevelItem(i);
    QVERIFY(riga);
    QCOMPARE(riga->checkState(0), togli ? Qt::Checked : Qt::Unchecked);
    if (!togli)
        s.answer(dlg::Yes); // not a member of the sector: notify all the same?
    s.answer(dlg::OK);
    riga->setCheckState(0, togli ? Qt::Unchecked : Qt::Checked);
    QCOMPARE(ultimoTesto(s), LeggiStringaLingua("VZ01"));
    QCOMPARE(riga->checkState(0), togli ? Qt::Checked : Qt::Unchecked);
    QCOMPARE(u.c.scalar("SELECT COUNT(*) FROM DettaglioProtocolliUtenti").toInt(), togli && !pratica ? 1 : 0);
    QCOMPARE(u.c.scalar("SELECT COUNT(*) FROM DettaglioPraticheUtenti").toInt(), togli && pratica ? 1 : 0);
    QCOMPARE(u.c.scalar("SELECT COUNT(*) FROM LogOperazioni").toInt(), 0);
    s.answer(dlg::OK);
    bar->Update();
    QVERIFY2(ultimoTesto(s).contains(LeggiStringaLingua("VZ01")),
             qPrintable(s.texts().join(QLatin1Char('\n'))));
    bar->Annulla();
    QCOMPARE(s.unexpected(), 0);
}

void TstHiddenRecords::removedMemberDeletesNothing_data() {
    QTest::addColumn<bool>("pratica");
    QTest::newRow("the year's last entry") << false;
    QTest::newRow("an empty case") << true;
}

// A member taken out of "Riservato" while his program shows its year's last
// entry, or an empty case of it: "Elimina record", "Sì", one message, and
// nothing is deleted or logged.
void TstHiddenRecords::removedMemberDeletesNothing() {
    QFETCH(bool, pratica);
    Ufficio u(2, 3);
    QVERIFY(u.ok);
    Stato().LogOperazioniAttivo = true;
    dlg::Script s;
    vlt::rekalon::Rekalon8_ML *bar = nullptr;
    if (pratica) {
        QVERIFY(u.c.exec("UPDATE Protocolli SET IDPratica = NULL WHERE IDProtocollo = 10"));
        frmPratiche *f = u.pratiche(3);
        QVERIFY(f);
        QCOMPARE(ctl<PannelloPratica>(f, "fraPratica")->IDPraticaCorrente(), 3);
        bar = ctl<vlt::rekalon::Rekalon8_ML>(f, "BarraNavigazionePratiche");
    } else {
        frmProtocollo *r = u.registro();
        QVERIFY(r);
        bar = r->BarraNavigazioneRecord();
        bar->MoveTo(QStringLiteral("11"));
        QCOMPARE(r->fraProtocolloCont()->IDProtocolloCorrente(), 11);
        QVERIFY(bar->EliminaEnabled());
    }
    QVERIFY(u.c.exec("DELETE FROM DettaglioSettoriUtenti WHERE IDUtente = 2 AND IDSettore = 2"));
    s.answer(dlg::Yes); // delete the record?
    s.answer(dlg::OK);
    bar->Delete();
    QCOMPARE(s.texts().size(), 2);
    QVERIFY2(ultimoTesto(s).contains(LeggiStringaLingua("VZ01")),
             qPrintable(s.texts().join(QLatin1Char('\n'))));
    QCOMPARE(u.c.scalar(pratica ? "SELECT COUNT(*) FROM Pratiche WHERE IDPratica = 3"
                                : "SELECT COUNT(*) FROM Protocolli WHERE IDProtocollo = 11")
                 .toInt(),
             1);
    QCOMPARE(u.c.scalar("SELECT COUNT(*) FROM LogOperazioni").toInt(), 0);
    QCOMPARE(s.unexpected(), 0);
}

namespace {
// One write made at once on entry 11 or case 3 while the member edits it.
struct ScritturaImmediata {
    const char *nome;
    // Makes the write as mario, each volta (0, 1) with another value; the
    // message he was shown, if any.
    std::function<QString(Ufficio &u, dlg::Script &s, int volta)> scrivi;
    // What the write leaves in the database.
    std::function<QString(Ufficio &u)> lascia;
};

// The first row's columns, each Null as empty, joined by "/".
QString unaRiga(Ufficio &u, const char *sql) {
    vlt::db::Recordset rs = u.c.query(sql);
    if (!rs.isOpen() || rs.RecordCount() == 0)
        return QStringLiteral("failed: ") + u.c.lastError();
    QStringList colonne;
    for (const QVariant &v : rs.row(0))
        colonne << (v.isNull() ? QString() : v.toString());
    return colonne.join(QLatin1Char('/'));
}

// The OK of "Segnala ad utenti" on his open notification of the record,
// with a reminder (and, for a case, a priority).
QString okSegnalazione(Ufficio &u, dlg::Script &s, bool pratica, int volta) {
    SegnalazioniInSospeso sospese;
    frmSegnalaAdUtente d(u.c, riservatoInModifica(pratica), sospese);
    ctl<QLineEdit>(&d, "txtDataAvviso")
        ->setText(volta ? QStringLiteral("30/11/2031") : QStringLiteral("31/12/2030"));
    if (pratica)
        ctl<QComboBox>(&d, "cmbPriorita")->setCurrentIndex(2 + volta);
    s.answer(dlg::OK);
    ctl<QPushButton>(&d, "cmdOK")->click();
    return ultimoTesto(s);
}

// The notice board's stand-in; the message, then "|" and the number of
// requests it received.
struct Albo {
    ServizioDiProva servizio;
    QNetworkAccessManager rete;
    ServizioAlbo s{rete, 400};
    ImpostazioniAlbo imp;
    VoceAlbo voce;
    Albo() {
        servizio.risponde = [](const Ricevuta &) { return Risposta{Risposta::NonTrovata, {}}; };
        imp.IndirizzoBase = servizio.base(QStringLiteral("/albo"));
        imp.AttesaMassimaMs = 400;
        voce.IDProtocollo = 11;
        voce.NumProtocollo = QStringLiteral("2");
        voce.Tipologia = QStringLiteral("Delibere");
    }
    QString detto(const QString &messaggio) const {
        return messaggio + QStringLiteral("|") + QString::number(servizio.ricevute.size());
    }
};

QString logDel11(Ufficio &u) {
    return unaRiga(u, "SELECT COUNT(*) FROM LogOperazioni WHERE IDProtocollo = 11");
}

const QList<ScritturaImmediata> &scrittureImmediate() {
    static const QList<ScritturaImmediata> t = {
        {"reminder of Segnala ad utenti, entry",
         [](Ufficio &u, dlg::Script &s, int volta) { return okSegnalazione(u, s, false, volta); },
         [](Ufficio &u) { return unaRiga(u, "SELECT DataAvviso FROM DettaglioProtocolliUtenti"); }},
        {"reminder and priority of Segnala ad utenti, case",
         [](Ufficio &u, dlg::Script &s, int volta) { return okSegnalazione(u, s, true, volta); },
         [](Ufficio &u) { return unaRiga(u, "SELECT DataAvviso, Priorita FROM DettaglioPraticheUtenti"); }},
        {"fingerprint from the documents panel",
         [](Ufficio &u, dlg::Script &s, int volta) {
             s.answer(dlg::OK);
             u.r->fraProtocolloCont()->Documenti()->ospite().memorizzaImpronta(
                 volta ? QStringLiteral("cd34") : QStringLiteral("ab12"));
             return ultimoTesto(s);
         },
         [](Ufficio &u) {
             return unaRiga(u, "SELECT ImprontaSHA1 FROM Protocolli WHERE IDProtocollo = 11");
         }},
        {"log row from the documents panel",
         [](Ufficio &u, dlg::Script &s, int) {
             s.answer(dlg::OK);
             u.r->fraProtocolloCont()->Documenti()->ospite().registra(
                 QStringLiteral("0872"), QStringLiteral("0873"), QStringLiteral("lettera.pdf"), QString());
             return ultimoTesto(s);
         },
         logDel11},
        {"a scanned page's fingerprint and log row",
         [](Ufficio &u, dlg::Script &, int volta) {
             const QString file = u.w.write(QStringLiteral("pagina%1.pdf").arg(volta), "%PDF-1.4 pagina");
             vlt::scanning::VoceAllegato v{11, false, {}, {{}, QStringLiteral("2"), {}, {}, true, true}};
             return vlt::scanning::RegistraAllegato(u.c, v, file).rifiuto;
         },
         logDel11},
        {"a receipt's delivery state",
         [](Ufficio &u, dlg::Script &, int volta) {
             RicevutaPEC r;
             r.Ricevuta = volta ? QStringLiteral("accettazione") : QStringLiteral("avvenuta-consegna");
             r.RiferimentoMessageID = QStringLiteral("msg-11@pec.comune.it");
             return AggiornaStatoDaRicevuta(u.c, r, 2).errore;
         },
         [](Ufficio &u) {
             return unaRiga(u, "SELECT IDStatoProtocollo FROM Protocolli WHERE IDProtocollo = 11");
         }},
        {"notice-board publication",
         [](Ufficio &u, dlg::Script &, int) {
             Albo a;
             DatiPubblicazione d{QStringLiteral("14/12/2026"), QStringLiteral("29/12/2026"),
                                 QStringLiteral("3"), 1};
             return a.detto(PubblicaDocumento(u.c, a.s, a.imp, a.voce, d, {}, {}, 2).rifiuto);
         },
         [](Ufficio &u) { return unaRiga(u, "SELECT Pubblicato FROM Protocolli WHERE IDProtocollo = 11"); }},
        {"notice-board withdrawal",
         [](Ufficio &u, dlg::Script &, int) {
             Albo a;
             return a.detto(
                 RitiraPubblicazione(u.c, a.s, a.imp, a.voce, QStringLiteral("57"), true, 2).errore);
         },
         logDel11},
    };
    return t;
}
} // namespace

void TstHiddenRecords::removedMemberWritesNothingAtOnce_data() {
    QTest::addColumn<int>("scrittura");
    for (int i = 0; i < scrittureImmediate().size(); ++i)
        QTest::newRow(scrittureImmediate().at(i).nome) << i;
}

// While mario edits "Riservato" entry 11 (or its case 3), a write made at
// once on the stored record: as a member it is written (or sent); taken out
// of the sector, the same write with another value gives one message (VZ01),
// and nothing is written, logged or sent.
void TstHiddenRecords::removedMemberWritesNothingAtOnce() {
    QFETCH(int, scrittura);
    const ScritturaImmediata &t = scrittureImmediate().at(scrittura);
    Ufficio u(2, 3);
    QVERIFY(u.ok);
    const QString adesso = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    QVERIFY(u.c.exec("INSERT INTO DettaglioProtocolliUtenti (IDDettaglio, IDProtocollo, IDUtente, "
                     "IDUtenteSegnalante, Letto, DataOraSegnalazione) VALUES (1, 11, 4, 2, 0, ?)",
                     {adesso}) &&
            u.c.exec("INSERT INTO DettaglioPraticheUtenti (IDDettaglio, IDPratica, IDUtente, "
                     "IDUtenteSegnalante, Letto, DataOraSegnalazione) VALUES (1, 3, 4, 2, 0, ?)",
                     {adesso}) &&
            u.c.exec("UPDATE Protocolli SET IDSpedizione = 'msg-11@pec.comune.it', IDStatoProtocollo = 1, "
                     "Pubblicato = 0 WHERE IDProtocollo = 11"));
    Stato().LogOperazioniAttivo = true;
    dlg::Script s;
    u.r = u.registro();
    QVERIFY(u.r);
    u.r->BarraNavigazioneRecord()->MoveTo(QStringLiteral("11"));
    QCOMPARE(u.r->fraProtocolloCont()->IDProtocolloCorrente(), 11);
    u.r->BarraNavigazioneRecord()->Edit();
    QVERIFY(u.r->fraProtocolloCont()->InModifica());
    const QString prima = t.lascia(u);
    QString detto = t.scrivi(u, s, 0);
    QVERIFY2(!detto.contains(LeggiStringaLingua("VZ01")), qPrintable(detto));
    // The notice board's rows end with the number of requests it received.
    QVERIFY2(t.lascia(u) != prima || detto.section(QLatin1Char('|'), 1).toInt() > 0, qPrintable(t.lascia(u)));

    const QString scritto = t.lascia(u);
    const int righeLog = u.c.scalar("SELECT COUNT(*) FROM LogOperazioni").toInt();
    QVERIFY(u.c.exec("DELETE FROM DettaglioSettoriUtenti WHERE IDUtente = 2 AND IDSettore = 2"));
    detto = t.scrivi(u, s, 1);
    QVERIFY2(detto.section(QLatin1Char('|'), 0, 0) == LeggiStringaLingua("VZ01"), qPrintable(detto));
    QVERIFY(!detto.contains(QLatin1Char('|')) || detto.endsWith(QStringLiteral("|0")));
    QCOMPARE(t.lascia(u), scritto);
    QCOMPARE(u.c.scalar("SELECT COUNT(*) FROM LogOperazioni").toInt(), righeLog);
    u.r->BarraNavigazioneRecord()->Annulla();
    QCOMPARE(s.unexpected(), 0);
}

void TstHiddenRecords::deletedHiddenCaseStaysHidden_data() {
    QTest::addColumn<int>("lettore");
    QTest::addColumn<bool>("titolo");
    QTest::newRow("outside the sector") << 4 << false;
    QTest::newRow("member of the sector") << 2 << true;
}

// The member deletes case 3, which holds entry 10 of everyone's sector: the
// entry's log keeps the rows naming the case (its creation and the detach)
// from whoever could not see it.
void TstHiddenRecords::deletedHiddenCaseStaysHidden() {
    QFETCH(int, lettore);
    QFETCH(bool, titolo);
    Ufficio u(2, 3);
    QVERIFY(u.ok);
    Stato().LogOperazioniAttivo = true;
    const QDateTime prima = QDateTime::currentDateTime().addSecs(-60);
    QVERIFY(
        u.c.exec("INSERT INTO LogOperazioni (IDUtente, DataOra, Operazione, IDProtocollo) VALUES "
                 "(2, ?, ?, 10), (2, ?, 'mario:Nota: una nota', 10)",
                 {prima, QStringLiteral("mario:Nuova pratica: ") + kTitolo + QStringLiteral(" - 3"), prima}));
    dlg::Script s;
    frmPratiche *f = u.pratiche(3);
    QVERIFY(f);
    QCOMPARE(ctl<PannelloPratica>(f, "fraPratica")->IDPraticaCorrente(), 3);
    s.answer(dlg::Yes); // delete the record?
    s.answer(dlg::Yes); // its entries let go of it?
    ctl<vlt::rekalon::Rekalon8_ML>(f, "BarraNavigazionePratiche")->Delete();
    QVERIFY2(u.c.scalar("SELECT COUNT(*) FROM Pratiche WHERE IDPratica = 3").toInt() == 0,
             qPrintable(s.texts().join(QLatin1Char('\n'))));
    QVERIFY(u.pratica(10).isNull());
    QCOMPARE(u.c.scalar("SELECT COUNT(*) FROM LogOperazioni WHERE IDProtocollo = 10").toInt(), 3);
    QCOMPARE(s.unexpected(), 0);

    const QStringList letti = righeLogProtocollo10(u.c, lettore);
    QCOMPARE(letti.size(), titolo ? 3 : 1);
    QCOMPARE(letti.join(QLatin1Char('|')).contains(kTitolo), titolo);
    QVERIFY(letti.join(QLatin1Char('|')).contains(QStringLiteral("una nota")));
}

void TstHiddenRecords::contactRefusalCountsOnlyVisible_data() {
    QTest::addColumn<int>("utente");
    QTest::addColumn<QStringList>("righe");
    QTest::newRow("outside the sector") << 4 << QStringList{LeggiStringaLingua("CC06")};
    QTest::newRow("member of the sector") << 2
                                          << QStringList{LeggiStringaLingua("CC02").replace("[N]", "1"),
                                                         LeggiStringaLingua("CC03").replace("[N]", "1"),
                                                         LeggiStringaLingua("CC04").replace("[N]", "1")};
}

// A contact used only by "Riservato" (its entry, a further recipient of it,
// its case): the refusal counts only what the reader may see.
void TstHiddenRecords::contactRefusalCountsOnlyVisible() {
    QFETCH(int, utente);
    QFETCH(QStringList, righe);
    Ufficio u(utente, 3);
    QVERIFY(u.ok);
    QVERIFY(
        u.c.exec("INSERT INTO DettaglioProtocolliClienti (IDProtocollo, IDContatto, MittenteDestinatario) "
                 "VALUES (11, ?, 'Rossi')",
                 {kContatto}) &&
        u.c.exec("UPDATE Pratiche SET IDContatto = ? WHERE IDPratica = 3", {kContatto}));
    dlg::Script s;
    s.answer(dlg::OK);
    QCOMPARE(EliminaContatto(u.c, kContatto, utente), EsitoEliminazione::InUso);
    QCOMPARE(s.texts().size(), 1);
    QStringList mostrate = s.texts().constFirst().split(QLatin1Char('\n'));
    QCOMPARE(mostrate.takeFirst(), LeggiStringaLingua("CC01"));
    for (QString &r : mostrate)
        r.remove(0, 2); // "- "
    QCOMPARE(mostrate, righe);
    QCOMPARE(u.c.scalar("SELECT COUNT(*) FROM Contatti WHERE IDContatto = ?", {kContatto}).toInt(), 1);
    QCOMPARE(s.unexpected(), 0);
}

void TstHiddenRecords::unchangedCaseBoxIsNoChoice_data() {
    QTest::addColumn<int>("pratiche");
    QTest::addColumn<bool>("conPratica");
    QTest::newRow("combo, everyone's case shown") << 3 << true;
    QTest::newRow("combo, no case shown") << 3 << false;
    QTest::newRow("type-ahead, everyone's case shown") << 150 << true;
    QTest::newRow("type-ahead, no case shown") << 150 << false;
}

// The user outside the sector types a note in entry 12; meanwhile the
// member links it to the hidden case 3. He chose no case: his note is
// stored, the link kept, and the log names no case.
void TstHiddenRecords::unchangedCaseBoxIsNoChoice() {
    QFETCH(int, pratiche);
    QFETCH(bool, conPratica);
    Ufficio u(4, pratiche);
    QVERIFY(u.ok && u.casoCondiviso());
    if (!conPratica)
        QVERIFY(u.c.exec("UPDATE Protocolli SET IDPratica = NULL WHERE IDProtocollo = 12"));
    Stato().LogOperazioniAttivo = true;
    dlg::Script s;
    frmProtocollo *r = u.registro();
    QVERIFY(r);
    vlt::rekalon::Rekalon8_ML *bar = r->BarraNavigazioneRecord();
    PannelloProtocollo *p = r->fraProtocolloCont();
    bar->MoveTo(QStringLiteral("12"));
    QCOMPARE(p->IDProtocolloCorrente(), 12);
    bar->Edit();
    QVERIFY(p->InModifica());
    p->impostaCasella(PannelloProtocollo::CasellaNote, QStringLiteral("nota di anna"));
    QVERIFY(u.c.exec("UPDATE Protocolli SET IDPratica = 3 WHERE IDProtocollo = 12"));
    bar->Update();
    QVERIFY2(!p->InModifica(), qPrintable(s.texts().join(QLatin1Char('\n'))));
    QCOMPARE(u.c.scalar("SELECT Note FROM Protocolli WHERE IDProtocollo = 12").toString(),
             QStringLiteral("nota di anna"));
    QCOMPARE(u.pratica(12).toInt(), 3);
    const QString log = u.c.scalar("SELECT Operazione FROM LogOperazioni WHERE IDProtocollo = 12").toString();
    QVERIFY2(log.contains(QStringLiteral("nota di anna")) && !log.contains(kTitolo) &&
                 !log.contains(LeggiStringaLingua("0294")),
             qPrintable(log));
    QVERIFY(!testiMostrati(p).contains(kTitolo));
    QCOMPARE(s.unexpected(), 0);
}

// A member taken out of "Riservato" (his program follows as it is shown
// again) and put back: at "Visualizza" the register lists its entry, and the
// bar reaches it as the list does, with no "no record has the key".
void TstHiddenRecords::memberPutBackReachesTheEntry() {
    Ufficio u(2, 3);
    QVERIFY(u.ok);
    dlg::Script s;
    QVERIFY(u.suProtocollo10());
    QVERIFY(u.c.exec("DELETE FROM DettaglioSettoriUtenti WHERE IDUtente = 2 AND IDSettore = 2"));
    u.r->SeguiVisibilita(true);
    QVERIFY(u.c.exec("INSERT INTO DettaglioSettoriUtenti (IDSettore, IDUtente) VALUES (2, 2)"));
    u.r->VisualizzaProtocolli();
    s.clear();
    u.bar->MoveTo(QStringLiteral("11"));
    QVERIFY2(s.texts().isEmpty(), qPrintable(s.texts().join(QLatin1Char('\n'))));
    QCOMPARE(u.p->IDProtocolloCorrente(), 11);
}

QTEST_MAIN(TstHiddenRecords)
#include "tst_hidden_records.moc"
