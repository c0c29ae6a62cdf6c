// What a user may not see, round four: the refusals to delete a filing-scheme
// item, a document or correspondence type or a sector count only what the
// reader may see; a sender's "Notifiche inviate" shows nothing of a record
// he may no longer see; a case made from a reserved entry is the sector's,
// and goes when the entry's edit is cancelled.

#include "ModaleDiProva.h"
#include "UfficioRiservato.h"
#include "app/archives/frmTitolario.h"
#include "app/cases/DialoghiPratica.h"
#include "app/common/TitolarioAlbero.h"
#include "controls/list-view/Sorvane8_ML.h"
#include "core/archives/ArchiviDiBase.h"
#include "core/archives/TitolarioLivelli.h"
#include "core/notifications/NotificheUtenti.h"
#include "core/text/Language.h"

#include <QAction>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QToolButton>
#include <QTreeWidget>
#include <QtTest>

using namespace ufficio_riservato;

namespace {
QString L(const char *chiave) {
    return LeggiStringaLingua(QLatin1String(chiave));
}
QString conN(const char *chiave, int n) {
    return L(chiave).replace(QStringLiteral("[N]"), QString::number(n));
}

// Every row of a list as its cells read, pictures by their names.
QStringList righe(vlt::sorvane::Sorvane8_ML *s) {
    QStringList r;
    QAbstractItemModel *m = s->ListView() ? s->ListView()->model() : nullptr;
    for (int i = 0; m && i < m->rowCount(); ++i) {
        QStringList celle;
        for (int k = 0; k < m->columnCount(); ++k)
            celle << m->index(i, k).data().toString()
                  << m->index(i, k).data(Qt::AccessibleTextRole).toString();
        r << celle.join(QLatin1Char('|'));
    }
    return r;
}
} // namespace

class TstHiddenUses : public QObject {
    Q_OBJECT
private slots:
    void init() {
        QLocale::setDefault(QLocale(QLocale::Italian, QLocale::Italy));
        ImpostaCartellaProgramma(QStringLiteral(VELTRONA_SOURCE_DIR "/share"));
    }
    void refusalsCountOnlyVisible_data();
    void refusalsCountOnlyVisible();
    void sentListShowsNothingOfHiddenRecord();
    void caseFromReservedEntry_data();
    void caseFromReservedEntry();
};

void TstHiddenUses::refusalsCountOnlyVisible_data() {
    QTest::addColumn<int>("utente");
    // scheme, document type, correspondence type, sector, a user notified of a case
    QTest::addColumn<QStringList>("attesi");
    QTest::newRow("outside the sector")
        << 4
        << QStringList{L("TS02") + "\n" + L("TS10"), conN("RA02", 1) + "\n" + L("RA17"), L("RA18"), L("RA18"),
                       L("RA18")};
    QTest::newRow("member of the sector") << 2
                                          << QStringList{L("TS02") + "\n" + L("TS07"), conN("RA02", 2),
                                                         conN("RA01", 1), conN("RA05", 1), conN("RA04", 1)};
}

// Class "1 Esposti" under title "II Affari riservati" holds only the
// reserved entry 11; the document type "Perizia riservata" is given to
// everyone's entry 10 and to entry 11, the correspondence type "Riservata"
// to entry 11 alone; sector 3 holds only a case of its own members, of
// which user 5 was notified.
void TstHiddenUses::refusalsCountOnlyVisible() {
    QFETCH(int, utente);
    QFETCH(QStringList, attesi);
    Ufficio u(utente, 3);
    QVERIFY(u.ok);
    QVERIFY(
        u.c.exec("INSERT INTO Titoli (IDTitolo, Titolo, Descrizione) VALUES (1, 2, 'Affari riservati')") &&
        u.c.exec(
            "INSERT INTO Classi (IDClasse, IDTitolo, Classe, Descrizione) VALUES (5, 1, 1, 'Esposti')") &&
        u.c.exec(
            "INSERT INTO TipiDocumento (IDTipoDocumento, Descrizione) VALUES (7, 'Perizia riservata')") &&
        u.c.exec("INSERT INTO TipiCorrispondenza (IDTipoCorrispondenza, Descrizione) VALUES (8, "
                 "'Riservata')") &&
        u.c.exec(
            "INSERT INTO Settori (IDSettore, Settore, GestitoDaTuttiGliUtenti) VALUES (3, 'Ispezioni', 0)") &&
        u.c.exec("INSERT INTO DettaglioSettoriUtenti (IDSettore, IDUtente) VALUES (3, 2)") &&
        u.c.exec(
            "INSERT INTO Pratiche (IDPratica, Titolo, Chiusa, IDUtente, IDSettore) VALUES (8, 'Ispezione', "
            "0, 2, 3)") &&
        u.c.exec("INSERT INTO Utenti (IDUtente, UserID, VisualizzaSoloPropri) VALUES (5, 'lucia', 0)") &&
        u.c.exec("INSERT INTO DettaglioPraticheUtenti (IDDettaglio, IDPratica, IDUtente, IDUtenteSegnalante, "
                 "Letto) VALUES (1, 8, 5, 2, 0)") &&
        u.c.exec("UPDATE Protocolli SET IDTipoDocumento = 7 WHERE IDProtocollo IN (10, 11)") &&
        u.c.exec("UPDATE Protocolli SET IDTitolo = 1, IDClasse = 5, IDTipoCorrispondenza = 8 WHERE "
                 "IDProtocollo = 11"));
    dlg::Script s;
    // The class's delete is off, and its tooltip is what is heard.
    frmTitolario t(u.c);
    t.tvTitolario_NodeClick(NodoDaChiave(t.findChild<QTreeWidget *>("tvTitolario"), QStringLiteral("c5")));
    QAction *elimina = t.Pulsante(LivelloTitolario::Classe, QStringLiteral("Elimina"));
    QVERIFY(!elimina->isEnabled());
    QCOMPARE(elimina->toolTip(), attesi.at(0));
    QString motivo;
    QVERIFY(!EliminaLivelloTitolario(u.c, LivelloTitolario::Classe, 5, utente, &motivo));
    QCOMPARE(motivo, attesi.at(0));
    using namespace archivi;
    QCOMPARE(MotivoTipoNonEliminabile(u.c, Tipo::Documento, 7, utente), attesi.at(1));
    QCOMPARE(MotivoTipoNonEliminabile(u.c, Tipo::Corrispondenza, 8, utente), attesi.at(2));
    QCOMPARE(MotivoSettoreNonEliminabile(u.c, 3, 3, utente), attesi.at(3));
    QCOMPARE(MotivoUtenteNonEliminabile(u.c, 5, utente), attesi.at(4));
    // Nothing was deleted, and the sector of the reserved entry is still
    // refused without a number.
    QCOMPARE(MotivoSettoreNonEliminabile(u.c, 2, 3, utente), L("0695"));
    QCOMPARE(u.c.scalar("SELECT COUNT(*) FROM Classi").toInt(), 1);
    QCOMPARE(s.unexpected(), 0);
}

// Anna notified mario of her entry 10 and of case 7; both then went to
// "Riservato" and a member closed the case. Her "Notifiche inviate" still
// lists both by number, with their sent date, but neither the entry's date,
// types, direction nor the case's opening date or state.
void TstHiddenUses::sentListShowsNothingOfHiddenRecord() {
    Ufficio u(4, 3);
    QVERIFY(u.ok);
    const QString inviata = QStringLiteral("2024-05-06 10:20:00");
    QVERIFY(
        u.c.exec("UPDATE Protocolli SET DataProtocollo = '2021-03-04 00:00:00', DataDocumento = "
                 "'2021-03-02 00:00:00' WHERE IDProtocollo = 10") &&
        u.c.exec("UPDATE Pratiche SET DataApertura = '2019-11-12 00:00:00' WHERE IDPratica = 7") &&
        u.c.exec("INSERT INTO DettaglioProtocolliUtenti (IDDettaglio, IDProtocollo, IDUtente, "
                 "IDUtenteSegnalante, Letto, DataOraSegnalazione) VALUES (1, 10, 2, 4, 0, ?)",
                 {inviata}) &&
        u.c.exec("INSERT INTO DettaglioPraticheUtenti (IDDettaglio, IDPratica, IDUtente, IDUtenteSegnalante, "
                 "Letto, DataOraSegnalazione) VALUES (1, 7, 2, 4, 0, ?)",
                 {inviata}));
    dlg::Script s;
    frmNotifiche *n = u.notifiche();
    QVERIFY(n);
    ctl<QRadioButton>(n, "optProtocolliNotificati0")->setChecked(true);
    auto *protocolli = ctl<vlt::sorvane::Sorvane8_ML>(n, "sorvaneNotificheProtocollo");
    auto *pratiche = ctl<vlt::sorvane::Sorvane8_ML>(n, "sorvaneNotifichePratiche");
    auto leggi = [&] {
        n->VisualizzaNotificheProtocolli();
        n->VisualizzaNotifichePratiche();
        return righe(protocolli) + righe(pratiche);
    };
    const QStringList prima = leggi();
    QCOMPARE(prima.size(), 2);
    // While she sees them, their columns are there: the test reads them.
    for (const QString &t : {"04/03/2021", "02/03/2021", "Posta ordinaria", "Lettera", "12/11/2019"})
        QVERIFY2(prima.join(QLatin1Char('\n')).contains(t),
                 qPrintable(t + QLatin1Char('\n') + prima.join('\n')));
    QVERIFY(prima.at(0).contains(L("NT04")) && prima.at(1).contains(L("NT06")));

    QVERIFY(u.c.exec("UPDATE Protocolli SET IDSettore = 2 WHERE IDProtocollo = 10") &&
            u.c.exec("UPDATE Pratiche SET IDSettore = 2, Chiusa = 1 WHERE IDPratica = 7"));
    const QStringList dopo = leggi();
    QCOMPARE(dopo.size(), 2);
    const QString tutto = dopo.join(QLatin1Char('\n'));
    for (const QString &t : {"04/03/2021", "02/03/2021", "Posta ordinaria", "Lettera", "12/11/2019",
                             "Visibile a tutti", "Lavori"})
        QVERIFY2(!tutto.contains(t), qPrintable(t + QLatin1Char('\n') + tutto));
    for (const QString &t : {L("NT04"), L("NT05"), L("NT06"), L("FR21")})
        QVERIFY2(!tutto.contains(t), qPrintable(t + QLatin1Char('\n') + tutto));
    // Each by its number, its recipient, its sent time and its own picture.
    QVERIFY2(dopo.at(0).startsWith(QStringLiteral("1|")) && dopo.at(1).startsWith(QStringLiteral("7|")),
             qPrintable(tutto));
    for (const QString &r : dopo)
        QVERIFY2(r.contains(QStringLiteral("mario")) && r.contains(QStringLiteral("06/05/2024 10:20")) &&
                     r.contains(L("NT08")),
                 qPrintable(r));
    QCOMPARE(s.unexpected(), 0);
}

void TstHiddenUses::caseFromReservedEntry_data() {
    QTest::addColumn<QString>("fine"); // how the entry's edit ends
    QTest::addColumn<bool>("resta");
    QTest::newRow("cancelled") << "annulla" << false;
    QTest::newRow("cancelled after another entry took the case") << "collegata" << true;
    QTest::newRow("saved") << "salva" << true;
    QTest::newRow("taken out of the sector before the dialog's Salva") << "tolto" << false;
}

// Mario edits reserved entry 11 and makes a case of it with its subject
// ("Nuova pratica", "Oggetto protocollo in descrizione", "Salva"): the case
// is "Riservato"'s, which the dialog shows, and anna's cases leave it out.
// A cancel of the edit takes it back with its log row, unless another entry
// took it up meanwhile.
void TstHiddenUses::caseFromReservedEntry() {
    QFETCH(QString, fine);
    QFETCH(bool, resta);
    Ufficio u(2, 3, true);
    QVERIFY(u.ok);
    Stato().LogOperazioniAttivo = true;
    dlg::Script s;
    frmProtocollo *r = u.registro();
    QVERIFY(r);
    vlt::rekalon::Rekalon8_ML *bar = r->BarraNavigazioneRecord();
    bar->MoveTo(QStringLiteral("11"));
    QCOMPARE(r->fraProtocolloCont()->IDProtocolloCorrente(), 11);
    bar->Edit();
    QString settoreMostrato;
    int aperte = 0;
    ModaleDiProva m([&](QDialog &d) {
        auto *n = qobject_cast<frmNuovaPratica *>(&d);
        if (!n)
            return int(QDialog::Rejected);
        ++aperte;
        settoreMostrato = ctl<QLineEdit>(n, "txtSettore")->text();
        ctl<QPushButton>(n, "cmdOggettoInDescrizione")->click();
        ctl<QPushButton>(n, "cmdSalva")->click();
        return n->result();
    });
    auto *nuova = ctl<QToolButton>(r, "cmdCreaNuovaPratica");
    QVERIFY(!nuova->isHidden() && nuova->isEnabled());
    if (fine == "tolto") {
        // A case he could not see is refused, and nothing is stored.
        QVERIFY(u.c.exec("DELETE FROM DettaglioSettoriUtenti WHERE IDUtente = 2 AND IDSettore = 2"));
        s.answer(dlg::OK);
        nuova->click();
        QCOMPARE(ultimoTesto(s), L("VY01"));
        QCOMPARE(u.c.scalar("SELECT MAX(IDPratica) FROM Pratiche").toInt(), 7);
        QCOMPARE(u.c.scalar("SELECT COUNT(*) FROM LogOperazioni").toInt(), 0);
        bar->Annulla();
        QCOMPARE(s.unexpected(), 0);
        return;
    }
    nuova->click();
    QCOMPARE(aperte, 1);
    QCOMPARE(settoreMostrato, QStringLiteral("Riservato"));
    const int id = u.c.scalar("SELECT MAX(IDPratica) FROM Pratiche").toInt();
    QVERIFY(id > 7);
    QCOMPARE(u.c.scalar("SELECT Titolo FROM Pratiche WHERE IDPratica = ?", {id}).toString(),
             kOggettoRiservato);
    QCOMPARE(u.c.scalar("SELECT IDSettore FROM Pratiche WHERE IDPratica = ?", {id}).toInt(), 2);
    QCOMPARE(r->fraProtocolloCont()->NumeroPraticaMostrata().trimmed(), QString::number(id));
    // Anna's case list does not hold it.
    const CondizioneSQL sue = CondizioneBarraPratiche(u.c, 4);
    QVERIFY(!sue.isEmpty());
    QCOMPARE(u.c.scalar("SELECT COUNT(*) FROM Pratiche WHERE Pratiche.IDPratica = ? AND (" + sue.sql + ")",
                        QVariantList{id} + sue.values)
                 .toInt(),
             0);
    QCOMPARE(u.c.scalar("SELECT COUNT(*) FROM LogOperazioni WHERE IDPratica = ?", {id}).toInt(), 1);

    if (fine == "collegata")
        QVERIFY(u.c.exec("UPDATE Protocolli SET IDPratica = ? WHERE IDProtocollo = 10", {id}));
    if (fine == "salva")
        bar->Update();
    else
        bar->Annulla();
    QVERIFY2(bar->State() != vlt::rekalon::Modifica, qPrintable(s.texts().join('\n')));
    QCOMPARE(u.c.scalar("SELECT COUNT(*) FROM Pratiche WHERE IDPratica = ?", {id}).toInt(), resta ? 1 : 0);
    QCOMPARE(u.c.scalar("SELECT COUNT(*) FROM LogOperazioni WHERE IDPratica = ? AND Operazione LIKE ?",
                        {id, QStringLiteral("%") + conN("PR01", id)})
                 .toInt(),
             resta ? 1 : 0);
    QCOMPARE(u.pratica(11).toInt(), fine == "salva" ? id : 0);
    QCOMPARE(s.unexpected(), 0);
}

QTEST_MAIN(TstHiddenUses)
#include "tst_hidden_uses.moc"
