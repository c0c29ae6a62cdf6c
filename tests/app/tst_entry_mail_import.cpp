/*
 * Drops raw message bytes on a new, unsaved entry through the documents panel's RiceviTrascinati()
 * and checks what the entry makes of them. A certified message fills subject, contact, address and
 * shipping key; a delivery receipt changes the state of the earlier entry it refers to; bytes
 * without a usable header leave the typed values alone. Each test builds its own PannelloDiProva,
 * inserts its rows, calls monta() and collega(), and opens the entry with Addnew() before the
 * drop. The first test also saves, to see the message land in the entry's folder.
 */
#include "PannelloDiProva.h"
#include "TestData.h"
#include "app/common/PannelloDocumenti.h"
#include "core/startup/RunState.h"
#include "core/text/Language.h"
#include "platform/db/Recordset.h"
#include "platform/dialogs/Dialogs.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QtTest>

namespace dlg = vlt::dialogs;

class TstEntryMailImport : public QObject {
    Q_OBJECT
private slots:
    // QtTest runs the _data slot first and then the test of the same name once per row, so the
    // column names must match the QFETCH names.
    void droppedMessages_data();
    void droppedMessages();
    void notAMessage_data();
    void notAMessage();
};

void TstEntryMailImport::droppedMessages_data() {
    QTest::addColumn<QByteArray>("message");
    QTest::addColumn<QString>("subject");
    QTest::addColumn<QString>("contact");
    QTest::addColumn<int>("state1");     // entry 1's delivery state afterwards
    QTest::addColumn<bool>("unmatched"); // the user is told a receipt matched nothing
    QTest::newRow("certified message")
        << testData("messages/certified_envelope_headers_only.eml") << "Domanda"
        << "C1" << 1 << false;
    // An empty contact makes the test skip the sender checks. Entry 1 starts in state 1 and the
    // receipt must bring it to 2.
    QTest::newRow("delivery receipt")
        << testData("receipts/delivery_headers_only_msg-1.eml") << "CONSEGNA: Offerta"
        << "" << 2 << false;
    QTest::newRow("receipt of no entry")
        << testData("receipts/delivery_headers_only_unknown_reference.eml") << "CONSEGNA: Offerta"
        << "" << 1 << true;
}

// A message dropped on a new entry fills it, a receipt sets the state of the
// entry it acknowledges, and the message goes with the entry when saved.
void TstEntryMailImport::droppedMessages() {
    QFETCH(QByteArray, message);
    QFETCH(QString, subject);
    QFETCH(QString, contact);
    QFETCH(int, state1);
    QFETCH(bool, unmatched);
    PannelloDiProva f;
    QVERIFY(f.ok);
    // These rows, like the contact and entry 1 below, go in before monta() and collega(), so
    // whatever the panel reads there already finds them.
    QVERIFY(
        f.c.exec("INSERT INTO TipiCorrispondenza (IDTipoCorrispondenza, Descrizione) VALUES (301, 'PEC'), "
                 "(302, 'E-mail')"));
    QVERIFY(f.c.exec("INSERT INTO Contatti (IDContatto, RagioneSociale, Nome, IDCountry, PEC) VALUES "
                     "('C1', 'Rossi', 'Mario', 1, 'mario@pec.rossi.it')"));
    QVERIFY(f.c.exec("INSERT INTO Protocolli (IDProtocollo, NumProtocollo, DataProtocollo, EntrataUscita, "
                     "IDSpedizione, IDStatoProtocollo) VALUES (1, 1, '2024-03-01 00:00:00', 2, "
                     "'msg-1@pec.comune.it', 1)"));
    f.monta();
    f.collega();
    QVERIFY(f.ok);
    f.bar->Addnew();
    dlg::Script s;
    f.pannello->Documenti()->RiceviTrascinati({}, {message});
    QCOMPARE(f.casella(PannelloProtocollo::CasellaOggetto), subject);
    QCOMPARE(f.casella(PannelloProtocollo::CasellaIDContatto), contact);
    QCOMPARE(f.c.scalar("SELECT IDStatoProtocollo FROM Protocolli WHERE IDProtocollo = 1").toInt(), state1);
    // Only the text before the first "[" is compared, since what follows may be filled in at run
    // time: "abc [A] d" would give "abc ".
    QCOMPARE(s.anyTextContains(LeggiStringaLingua("DC05").section('[', 0, 0)), unmatched);
    if (!contact.isEmpty()) {
        QCOMPARE(f.casella(PannelloProtocollo::CasellaEmail), QString("MARIO@pec.rossi.it"));
        QCOMPARE(f.casella(PannelloProtocollo::CasellaIDSpedizione), QString("orig-77@pec.rossi.it"));
        QCOMPARE(f.pannello->cmbTipoCorrispondenza->currentText(), QString("PEC"));
        QVERIFY(f.pannello->optEntrataUscita[0]->isChecked());
        QVERIFY(f.pannello->EmailDaMessaggio);
    }
    QCOMPARE(f.pannello->Documenti()->NomiElencati(), QStringList({"Messaggio.eml"}));

    // Saved: the message moves into the entry's own folder.
    f.pannello->cmbTipiDocumento->setCurrentIndex(0);
    // A message that leaves the sender empty would have its save refused, so a contact with a name
    // and no key is supplied.
    if (f.casella(PannelloProtocollo::CasellaMittenteDestinatario).isEmpty())
        f.pannello->ImpostaContattoPrincipale(ContattoDiProva("", "Provider"));
    s.handler = [](const dlg::ShownBox &, int *a, QString *) {
        *a = dlg::Yes;
        return true;
    };
    f.bar->Update();
    // The key names the folder, so it is read after the save.
    const QString id = f.casella(PannelloProtocollo::CasellaIDProtocollo).trimmed();
    QVERIFY2(QFile::exists(Stato().CartellaDocumenti + "/" + id + "/Messaggio.eml"),
             qPrintable(s.texts().join('\n')));
}

void TstEntryMailImport::notAMessage_data() {
    QTest::addColumn<QByteArray>("file");
    QTest::newRow("empty") << QByteArray();
    // The length is given because the array holds zero bytes: without it QByteArray would stop at
    // the first one and keep 8 bytes of the 18.
    QTest::newRow("binary") << QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR\xff\xfe", 18);
    QTest::newRow("broken") << QByteArray("not a message at all\nSubject without colon\n");
}

// A dropped file that yields no header keeps what the clerk typed: the
// subject, the shipping code and the correspondence type.
void TstEntryMailImport::notAMessage() {
    QFETCH(QByteArray, file);
    PannelloDiProva f;
    QVERIFY(f.ok);
    QVERIFY(f.c.exec(
        "INSERT INTO TipiCorrispondenza (IDTipoCorrispondenza, Descrizione) VALUES (301, 'Consegna a "
        "mano'), (302, 'E-mail')"));
    f.monta();
    f.collega();
    QVERIFY(f.ok);
    f.bar->Addnew();
    QComboBox *tipo = f.pannello->cmbTipoCorrispondenza;
    // findText() gives -1 when the type is not listed, and the check below then stops the test
    // before it compares an empty choice.
    tipo->setCurrentIndex(tipo->findText("Consegna a mano"));
    QVERIFY(tipo->currentIndex() >= 0);
    f.pannello->impostaCasella(PannelloProtocollo::CasellaCodiceSpedizione, "RACC-123");
    f.pannello->impostaCasella(PannelloProtocollo::CasellaOggetto, "Scritto a mano");
    dlg::Script s;
    f.pannello->Documenti()->RiceviTrascinati({}, {file});
    QCOMPARE(f.casella(PannelloProtocollo::CasellaCodiceSpedizione), QString("RACC-123"));
    QCOMPARE(tipo->currentText(), QString("Consegna a mano"));
    QCOMPARE(f.casella(PannelloProtocollo::CasellaOggetto), QString("Scritto a mano"));
    QCOMPARE(s.unexpected(), 0);
}

QTEST_MAIN(TstEntryMailImport)
#include "tst_entry_mail_import.moc"
