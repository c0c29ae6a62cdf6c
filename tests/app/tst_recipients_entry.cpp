#include "PannelloDiProva.h"
#include "app/contacts/frmAnagrafica.h"
#include "app/register/entry/PannelloProtocollo.h"
#include "app/register/recipients/CollegamentoDestinatari.h"
#include "app/register/recipients/ListaDestinatari.h"
#include "controls/record-bar/Rekalon8_ML.h"
#include "core/register/NumerazioneProtocolli.h"
#include "core/register/collUtenti.h"
#include "core/startup/RunState.h"
#include "core/text/Language.h"
#include "platform/db/Recordset.h"
#include "platform/dialogs/Dialogs.h"

#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QtTest>

using vlt::rekalon::Rekalon8_ML;

namespace {

// The entry panel on a bar of its own, its recipients tied in.
struct Finestra : PannelloDiProva {
    Finestra() {
        Stato().LogOperazioniAttivo = true;
        ok = ok &&
             c.exec(
                 "INSERT INTO Contatti (IDContatto, RagioneSociale, Nome, Comune, IDCountry) VALUES "
                 "('C0000001', 'Rossi', 'Mario', 'Forlì', 1), ('C0000002', 'Bianchi', 'Anna', 'Cesena', 1), "
                 "('C0000003', 'Neri', 'Ugo', 'Lugo', NULL), ('C0000004', 'Gialli', 'Eva', 'Faenza', 1)");
        monta();
        collega();
        CollegaDestinatari(c, *pannello, bar);
        finestra.resize(1000, 700);
    }
    void nuovo() { PannelloDiProva::nuovo("Convocazione", ContattoDiProva("C0000001", "Rossi Mario"), 2); }
    void aggiungi(const QString &id) {
        clsDestinatari d;
        if (!LeggiContattoDestinatario(c, id, &d))
            d = {id, "Sparito", {}, {}, {}, {}, {}, {}, {}, {}, {}};
        Stato().DestinatariProtocollo->Add(d.IDContatto, d.MittenteDestinatario, d.Indirizzo, d.Comune, d.Cap,
                                           d.Provincia, d.Frazione, d.Nazione, d.Email, d.PEC, d.Fax);
    }
    int conta(const char *sql) { return c.scalar(sql).toInt(); }
};

} // namespace

class TstRecipientsEntry : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        QLocale::setDefault(QLocale(QLocale::Italian, QLocale::Italy));
        ImpostaCartellaProgramma(QStringLiteral(VELTRONA_SOURCE_DIR "/share"));
    }
    void salvaConDestinatari_data();
    void salvaConDestinatari();
    void elencoNelPannello_data();
    void elencoNelPannello();
    void schedaContatto_data();
    void schedaContatto();
    void altriDestinatariInModifica_data();
    void altriDestinatariInModifica();
};

void TstRecipientsEntry::altriDestinatariInModifica_data() {
    QTest::addColumn<int>("verso");
    QTest::addColumn<bool>("separata"); // entries numbered by direction
    QTest::newRow("incoming, one numbering") << 1 << false;
    QTest::newRow("outgoing, one numbering") << 2 << false;
    QTest::newRow("incoming, numbered by direction") << 1 << true;
    QTest::newRow("outgoing, numbered by direction") << 2 << true;
}

// A stored entry's further recipients can be changed in its edit however
// entries are numbered; numbered by direction, its direction stays.
void TstRecipientsEntry::altriDestinatariInModifica() {
    QFETCH(int, verso);
    QFETCH(bool, separata);
    vlt::dialogs::Script script;
    Finestra f;
    QVERIFY(f.ok);
    f.finestra.show();
    PannelloDiProva &d = f;
    d.nuovo("Convocazione", ContattoDiProva("C0000001", "Rossi Mario"), verso);
    f.bar->Update();
    QVERIFY2(!f.pannello->InModifica(), qPrintable(script.texts().join(" | ")));
    QVERIFY(f.c.exec("UPDATE Opzioni SET ProtocolloSeparatoEntrataUscita = ?", {separata ? 1 : 0}));
    QVERIFY(!f.pannello->cmdAggiungiDestinatari->isVisibleTo(&f.finestra));

    f.bar->Edit();
    QVERIFY(f.pannello->InModifica());
    QVERIFY(f.pannello->cmdAggiungiDestinatari->isVisibleTo(&f.finestra));
    QVERIFY(f.pannello->cmdAggiungiDestinatari->isEnabled());
    QVERIFY(f.pannello->optEntrataUscita[verso - 1]->isChecked());
    QCOMPARE(f.pannello->optEntrataUscita[verso == 1 ? 1 : 0]->isEnabled(), !separata);
    f.aggiungi("C0000002"); // as the editor the button opens adds it
    f.bar->Update();
    QVERIFY2(!f.pannello->InModifica(), qPrintable(script.texts().join(" | ")));
    QCOMPARE(f.conta("SELECT COUNT(*) FROM DettaglioProtocolliClienti WHERE IDContatto = 'C0000002'"), 1);
    QCOMPARE(f.conta("SELECT EntrataUscita FROM Protocolli"), verso);
    QVERIFY(!f.pannello->cmdAggiungiDestinatari->isVisibleTo(&f.finestra));
    QCOMPARE(script.unexpected(), 0);
}

void TstRecipientsEntry::salvaConDestinatari_data() {
    QTest::addColumn<bool>("guasto");
    QTest::newRow("stored together") << false;
    QTest::newRow("a recipient breaks a constraint") << true;
}

// The entry and its pending recipients are stored by one save, or neither is.
void TstRecipientsEntry::salvaConDestinatari() {
    QFETCH(bool, guasto);
    vlt::dialogs::Script script;
    script.handler = [](const vlt::dialogs::ShownBox &, int *a, QString *) {
        *a = vlt::dialogs::OK;
        return true;
    };
    Finestra f;
    QVERIFY(f.ok);
    f.nuovo();
    f.aggiungi("C0000002");
    f.aggiungi("C0000003");
    if (guasto)
        f.aggiungi("C9999999");
    f.bar->Update();
    QVERIFY2(script.shown().size() == (guasto ? 1 : 0), qPrintable(script.texts().join(" | ")));
    QCOMPARE(f.conta("SELECT COUNT(*) FROM Protocolli"), guasto ? 0 : 1);
    QCOMPARE(f.conta("SELECT COUNT(*) FROM DettaglioProtocolliClienti"), guasto ? 0 : 2);
    QCOMPARE(Stato().DestinatariProtocollo->Count(), guasto ? 3 : 0);
    QCOMPARE(f.pannello->InModifica(), guasto);
    // The editor opened again lists the main contact and every pending row.
    ElencoDestinatari e(f.c, ProtocolloDelPannello(*f.pannello), ContattoPrincipaleDelPannello(*f.pannello),
                        *Stato().DestinatariProtocollo);
    e.Carica();
    QStringList tipi;
    for (const RigaElencoDestinatari &r : e.righe())
        tipi << QString::number(int(r.tipo));
    QCOMPARE(tipi.join(' '), guasto ? QString("0 1 1 1") : QString("0 2 2"));
    if (guasto)
        return;

    // Rows added to the stored entry are stored by its next save, with their log row.
    const int log = f.conta("SELECT COUNT(*) FROM LogOperazioni");
    f.bar->Edit();
    f.aggiungi("C0000004");
    f.bar->Update();
    QCOMPARE(f.conta("SELECT COUNT(*) FROM DettaglioProtocolliClienti"), 3);
    QVERIFY(f.conta("SELECT COUNT(*) FROM LogOperazioni WHERE Operazione LIKE '%Gialli Eva%'") >= 1);
    QVERIFY(f.conta("SELECT COUNT(*) FROM LogOperazioni") > log);
    QCOMPARE(Stato().DestinatariProtocollo->Count(), 0);
}

void TstRecipientsEntry::elencoNelPannello_data() {
    QTest::addColumn<QStringList>("altri");
    QTest::addColumn<QString>("righe"); // the list's names after the save
    QTest::newRow("main contact only") << QStringList{} << "Rossi Mario";
    QTest::newRow("two further recipients")
        << QStringList{"C0000002", "C0000004"} << "Rossi Mario|Bianchi Anna|Gialli Eva";
}

// The panel's list follows the entry: pending rows while typing, stored rows
// after the save, the shown entry's rows after a move; it shows only with more
// than one contact, and then the direction is kept.
void TstRecipientsEntry::elencoNelPannello() {
    QFETCH(QStringList, altri);
    QFETCH(QString, righe);
    vlt::dialogs::Script script;
    Finestra f;
    QVERIFY(f.ok);
    f.finestra.show();
    ListaDestinatari *lista = ListaDestinatariDelPannello(*f.pannello);
    QVERIFY(lista);
    auto nomi = [&] {
        QStringList n;
        for (const RigaElencoDestinatari &r : lista->righe())
            n << r.dati.MittenteDestinatario;
        return n.join('|');
    };
    const bool piu = !altri.isEmpty();

    f.nuovo();
    for (const QString &id : altri)
        f.aggiungi(id);
    AggiornaListaDestinatari(f.c, *f.pannello); // as the editor's closing does
    QCOMPARE(nomi(), righe);
    QCOMPARE(lista->isVisible(), piu);
    QCOMPARE(f.pannello->optEntrataUscita[0]->isEnabled(), !piu);

    f.bar->Update();
    QVERIFY2(!f.pannello->InModifica(), qPrintable(script.texts().join(" | ")));
    const int primo = f.pannello->IDProtocolloCorrente();
    QCOMPARE(nomi(), righe);
    QCOMPARE(lista->isVisible(), piu);
    for (const RigaElencoDestinatari &r : lista->righe().mid(1))
        QCOMPARE(int(r.tipo), int(TipoRigaDestinatario::Memorizzata));

    // A second entry with the main contact only, then back to the first.
    f.nuovo();
    f.bar->Update();
    QCOMPARE(nomi(), QString("Rossi Mario"));
    QVERIFY(!lista->isVisible());
    f.bar->MoveTo(QString::number(primo));
    QCOMPARE(f.pannello->IDProtocolloCorrente(), primo);
    QCOMPARE(nomi(), righe);
    QCOMPARE(lista->isVisible(), piu);

    // Rows added during an abandoned edit leave the list with the edit.
    f.bar->Edit();
    f.aggiungi("C0000003");
    AggiornaListaDestinatari(f.c, *f.pannello);
    QCOMPARE(nomi(), righe + "|Neri Ugo");
    QVERIFY(lista->isVisible());
    f.bar->Annulla();
    QCOMPARE(Stato().DestinatariProtocollo->Count(), 0);
    QCOMPARE(nomi(), righe);
}

void TstRecipientsEntry::schedaContatto_data() {
    QTest::addColumn<bool>("inserimento");
    QTest::newRow("card browsing") << false;
    QTest::newRow("card typing a new contact") << true;
}

// The jump from a recipient filters the contacts and moves the card to the
// contact, unless the card holds a contact being typed.
void TstRecipientsEntry::schedaContatto() {
    QFETCH(bool, inserimento);
    vlt::dialogs::Script script;
    Finestra f;
    QVERIFY(f.ok);
    frmAnagrafica a(f.c);
    a.BarraNavigazioneAnagrafica->setMessaggioConfermaNuovoDisabilitato(true);
    a.resize(1000, 700);
    a.show();
    a.frmActivate();
    if (inserimento)
        a.BarraNavigazioneAnagrafica->Addnew();
    const QString chiave = a.Testo(0);
    a.MostraContattoInScheda("C0000004", "Gialli Eva");
    QCOMPARE(a.txtAnagraficaTesto->text(), inserimento ? QString() : QString("Gialli Eva"));
    QCOMPARE(a.Testo(0), inserimento ? chiave : QString("C0000004"));
    QCOMPARE(a.SchedaInModifica(), inserimento);
}

QTEST_MAIN(TstRecipientsEntry)
#include "tst_recipients_entry.moc"
