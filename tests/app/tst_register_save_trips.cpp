// Salva in the register window, as a server meets it: every statement on
// the window's connection is a round trip. A new entry with a main contact
// and two further recipients, and an edit of it, each take a handful of
// statements from the press to the list shown again, and store the entry
// whole.

#include "PannelloDiProva.h"
#include "TestServer.h"
#include "app/register/PannelloFiltro.h"
#include "app/register/frmProtocollo.h"
#include "controls/list-view/Sorvane8_ML.h"
#include "controls/record-bar/Rekalon8_ML.h"
#include "core/register/collDestinatari.h"
#include "core/startup/RunState.h"
#include "core/text/Language.h"
#include "platform/dialogs/Dialogs.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPointer>
#include <QtTest>

namespace {

// The office's register of this year, three contacts in the registry.
struct Registro : DatabaseDelProgramma {
    Registro() {
        ok = ok && PreparaStatoRegistro(w, c) &&
             c.exec("INSERT INTO Contatti (IDContatto, RagioneSociale, Comune) VALUES "
                    "('C0000001', 'Rossi Mario', 'Forlì'), ('C0000002', 'Bianchi Anna', 'Cesena'), "
                    "('C0000003', 'Neri Ugo', 'Lugo')");
        const QString oggi = QDate::currentDate().toString(QStringLiteral("yyyy-01-01 00:00:00"));
        for (int i = 1; ok && i <= 3; ++i)
            ok = c.exec("INSERT INTO Protocolli (IDProtocollo, NumProtocollo, DataProtocollo, EntrataUscita, "
                        "IDSettore, IDTipoCorrispondenza, IDTipoDocumento, IDUtente, Oggetto) "
                        "VALUES (?, ?, ?, 1, 1, 1, 1, 1, 'Altro')",
                        {i, i, oggi});
        ok = ok && c.exec("INSERT INTO IssuedNumbers (IssueYear, Series, Number, IDProtocollo) "
                          "SELECT ?, 'N', IDProtocollo, IDProtocollo FROM Protocolli",
                          {QDate::currentDate().year()});
    }
    void destinatario(const QString &id, const QString &nome, const QString &comune) {
        Stato().DestinatariProtocollo->Add(id, nome, {}, comune, {}, {}, {}, {}, {}, {}, {});
    }
    int conta(const QString &sql, const QVariantList &valori) { return c.scalar(sql, valori).toInt(); }
};

// The register window of the administrator, its new entries saved without
// questions.
struct Finestra {
    frmProtocollo w;
    vlt::rekalon::Rekalon8_ML *bar;
    PannelloProtocollo *p;
    explicit Finestra(vlt::db::Connection &c)
        : w(c, 1), bar(w.BarraNavigazioneRecord()), p(w.fraProtocolloCont()) {
        w.resize(1280, 900);
        w.show();
        QApplication::processEvents();
        bar->setMessaggioConfermaNuovoDisabilitato(true);
        p->ImpostaDialogoDuplicato([](int) { return true; });
    }
};

// The register's list: the model it reads through and the statements it has
// run, to tell whether a save read it again.
struct StatoLista {
    QPointer<const vlt::db::PagedQueryModel> modello;
    qint64 letture = 0;
    explicit StatoLista(frmProtocollo &w)
        : modello(w.lista()->rst()), letture(modello ? modello->queriesRun() : 0) {}
    // The list took the new entry with its first two rows alone.
    bool senzaRileggere(frmProtocollo &w) const {
        return modello && w.lista()->rst() == modello && modello->queriesRun() - letture <= 2;
    }
};

// A server tells of every transaction ended on it, in other databases too:
// while another program's work there keeps the list from being taken as it
// is, or has the bar look again, the save is tried again with another entry.
// A save on a server that stayed quiet is held to the rule.
constexpr int kTentativiSuServer = 20;

} // namespace

class TstRegisterSaveTrips : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        QLocale::setDefault(QLocale(QLocale::Italian, QLocale::Italy));
        ImpostaCartellaProgramma(QStringLiteral(VELTRONA_SOURCE_DIR "/share"));
    }
    void salvaInPocheIstruzioni();
    void nuovoPrimoSenzaRileggere_data();
    void nuovoPrimoSenzaRileggere();
    void modificaSenzaRileggere_data();
    void modificaSenzaRileggere();
};

void TstRegisterSaveTrips::salvaInPocheIstruzioni() {
    // On a server: a new entry 25 statements (24 and some ten unseen
    // settings of the turn's lock wait; 28, 37, 46, then 41 before), an edit
    // 22 (21 and the settings; 24, 30 before): the checks before the turn
    // (duplicates, the filing scheme's template), the turn and its lock wait
    // given again once the writers' lock is taken, the ledger's lock, the
    // options, the number, the last key and the keys the row names in one
    // read under it, the row with its number, its recipients in one
    // statement, the ledger's line, what the user may see of it in one read,
    // the commit, then the list's new row by its key (no page; an edit's row
    // by its key), one probe of the connection, the bar's row and the
    // entry's recipients once (its registering user's name known already).
    // SQLite sends 21 and 19 (25 and 22, 34 and 28 before).
    Registro r;
    QVERIFY(r.ok);
    const bool suServer = r.c.dialect() == vlt::db::Dialect::PostgreSQL;
    const int kMassimoNuovo = suServer ? 25 : 21, kMassimoModifica = suServer ? 22 : 19;
    vlt::dialogs::Script script;
    Finestra f(r.c);
    frmProtocollo &w = f.w;
    vlt::rekalon::Rekalon8_ML *bar = f.bar;
    PannelloProtocollo *p = f.p;
    QStringList inviate;
    QString quiete; // the server's snapshot before the list was read
    bool quieto = true;
    // The list read afresh: what the save finds was read after the snapshot.
    auto rileggi = [&] {
        quiete = IstantaneaDiProva(r.c);
        w.VisualizzaProtocolli();
        QApplication::processEvents();
    };
    qint64 durata = 0; // ms, of the last save
    auto salva = [&] {
        // What typing left to the event loop is not the save's.
        QApplication::processEvents();
        inviate.clear();
        r.c.setStatementObserver(
            [&](const QString &sql, const QVariantList &, qint64) { inviate << sql.simplified(); });
        QElapsedTimer orologio;
        orologio.start();
        bar->Update();
        durata = orologio.elapsed();
        QApplication::processEvents();
        r.c.setStatementObserver({});
        quieto = SoloTransazioniConcluse(quiete, IstantaneaDiProva(r.c), 1);
        return !p->InModifica();
    };
    int id = 0;
    for (int tentativo = 1;; ++tentativo) {
        rileggi();
        CompilaProtocollo(*p, *bar, QStringLiteral("Convocazione"),
                          ContattoDiProva("C0000001", "Rossi Mario"));
        r.destinatario("C0000002", "Bianchi Anna", "Cesena");
        r.destinatario("C0000003", "Neri Ugo", "Lugo");
        const StatoLista prima(w);
        QVERIFY(salva());
        QCOMPARE(script.unexpected(), 0);
        id = p->IDProtocolloCorrente();
        QCOMPARE(id, 3 + tentativo);
        QCOMPARE(p->testoCasella(PannelloProtocollo::CasellaNumProtocollo), QString::number(id));
        QCOMPARE(r.conta("SELECT COUNT(*) FROM DettaglioProtocolliClienti WHERE IDProtocollo = ?", {id}), 2);
        QCOMPARE(
            r.conta("SELECT COUNT(*) FROM IssuedNumbers WHERE IDProtocollo = ? AND Number = ?", {id, id}), 1);
        QCOMPARE(w.lista()->RecordCount(), id);
        if (quieto)
            break;
        if (tentativo >= kTentativiSuServer)
            QSKIP("the shared server was never quiet");
    }
    const QStringList diNuovo = inviate;
    const qint64 durataNuovo = durata;

    for (int tentativo = 1;; ++tentativo) {
        rileggi();
        const QString oggetto = QStringLiteral("Convocazione urgente %1").arg(tentativo);
        bar->Edit();
        p->impostaCasella(PannelloProtocollo::CasellaOggetto, oggetto);
        QVERIFY(salva());
        QCOMPARE(script.unexpected(), 0);
        QCOMPARE(r.c.scalar("SELECT Oggetto FROM Protocolli WHERE IDProtocollo = ?", {id}).toString(),
                 oggetto);
        QCOMPARE(r.conta("SELECT COUNT(*) FROM DettaglioProtocolliClienti WHERE IDProtocollo = ?", {id}), 2);
        if (quieto)
            break;
        if (tentativo >= kTentativiSuServer)
            QSKIP("the shared server was never quiet");
    }

    const qint64 durataModifica = durata;
    const std::pair<const QStringList *, int> casi[] = {{&diNuovo, kMassimoNuovo},
                                                        {&inviate, kMassimoModifica}};
    for (const auto &[l, massimo] : casi)
        if (l->size() > massimo)
            for (const QString &sql : *l)
                qWarning("%s", qPrintable(sql.left(200)));
    QVERIFY2(diNuovo.size() <= kMassimoNuovo, qPrintable(QString::number(diNuovo.size())));
    QVERIFY2(inviate.size() <= kMassimoModifica, qPrintable(QString::number(inviate.size())));
    // The list shown again knows its statement's column names: no read of
    // them, which on a server costs as much as the page.
    for (const QStringList &l : {diNuovo, inviate})
        for (const QString &sql : l)
            QVERIFY2(!sql.endsWith(QLatin1String(" LIMIT 0")), qPrintable(sql.left(200)));
    // The turn's bound is given to the server once (again only past a save
    // of some 50 ms), not before each of its statements: each was a round
    // trip while the turn was held.
    for (const auto &[l, durata] : {std::pair{diNuovo, durataNuovo}, std::pair{inviate, durataModifica}}) {
        const qsizetype attese = l.filter(QLatin1String("lock_timeout")).size();
        QVERIFY2(attese <= (durata < 100 ? 2 : 4), qPrintable(l.join(QLatin1String("\n"))));
    }
}

void TstRegisterSaveTrips::nuovoPrimoSenzaRileggere_data() {
    QTest::addColumn<bool>("altroProgramma");
    QTest::newRow("nothing else stored") << false;
    QTest::newRow("another program stored an entry meanwhile") << true;
}

// A new entry goes first in the list already read when nothing else changed
// (its first two rows read, no page); an entry another program stored
// meanwhile has the list read again, and shows under the new one.
void TstRegisterSaveTrips::nuovoPrimoSenzaRileggere() {
    QFETCH(bool, altroProgramma);
    Registro r;
    QVERIFY(r.ok);
    vlt::db::Connection altro;
    QVERIFY(ApriDatabaseDiProva(altro, IndirizzoDatabaseDiProva(r.c)));
    vlt::dialogs::Script script;
    Finestra f(r.c);
    frmProtocollo &w = f.w;
    vlt::rekalon::Rekalon8_ML *bar = f.bar;
    PannelloProtocollo *p = f.p;
    for (int tentativo = 1;; ++tentativo) {
        // The list read afresh: what the save finds was read after the snapshot.
        const QString quiete = IstantaneaDiProva(r.c);
        w.VisualizzaProtocolli();
        QApplication::processEvents();
        const int righe = w.lista()->RecordCount();
        CompilaProtocollo(*p, *bar, QStringLiteral("Convocazione %1").arg(tentativo),
                          ContattoDiProva("C0000001", "Rossi Mario"));
        QApplication::processEvents();
        int suo = 0;
        if (altroProgramma) {
            suo = r.conta("SELECT MAX(IDProtocollo) + 1 FROM Protocolli", {});
            QVERIFY(altro.exec(
                "INSERT INTO Protocolli (IDProtocollo, NumProtocollo, DataProtocollo, EntrataUscita, "
                "IDSettore, IDTipoCorrispondenza, IDTipoDocumento, IDUtente, Oggetto) "
                "VALUES (?, ?, ?, 1, 1, 1, 1, 1, 'Altro programma')",
                {suo, 1000 + suo, QDate::currentDate().toString("yyyy-MM-dd 00:00:00")}));
        }
        const StatoLista prima(w);
        bar->Update();
        QApplication::processEvents();
        QVERIFY(!p->InModifica());
        QCOMPARE(script.unexpected(), 0);
        const int id = p->IDProtocolloCorrente();
        QVERIFY(id > suo);
        vlt::db::PagedQueryModel *m = w.lista()->rst();
        QVERIFY(m);
        QCOMPARE(w.lista()->RecordCount(), righe + (altroProgramma ? 2 : 1));
        QCOMPARE(m->rowKey(0).toInt(), id);
        if (altroProgramma) {
            QCOMPARE(m->rowKey(1).toInt(), suo);
            QVERIFY(!prima.senzaRileggere(w));
            return;
        }
        if (SoloTransazioniConcluse(quiete, IstantaneaDiProva(r.c), 1)) {
            QVERIFY2(prima.senzaRileggere(w), "the list was read again");
            return;
        }
        if (tentativo >= kTentativiSuServer)
            QSKIP("the shared server was never quiet");
    }
}

void TstRegisterSaveTrips::modificaSenzaRileggere_data() {
    QTest::addColumn<QString>("testo");          // the filter's text
    QTest::addColumn<QString>("altroProgramma"); // what another program stores meanwhile
    QTest::addColumn<bool>("restaNellaLista");
    const QString nessuno;
    const QString altraVoce =
        QStringLiteral("UPDATE Protocolli SET Oggetto = 'Cambiato altrove' WHERE IDProtocollo = 1");
    const QString nuovaVoce = QStringLiteral(
        "INSERT INTO Protocolli (IDProtocollo, NumProtocollo, DataProtocollo, EntrataUscita, "
        "IDSettore, IDTipoCorrispondenza, IDTipoDocumento, IDUtente, Oggetto) "
        "SELECT MAX(IDProtocollo) + 1, 1000, MAX(DataProtocollo), 1, 1, 1, 1, 1, 'Cambiato altrove' "
        "FROM Protocolli");
    QTest::newRow("nothing else stored") << nessuno << nessuno << true;
    QTest::newRow("another program changed another entry") << nessuno << altraVoce << true;
    QTest::newRow("another program stored an entry") << nessuno << nuovaVoce << true;
    QTest::newRow("a text search, still found") << QStringLiteral("Rossi") << nessuno << true;
    QTest::newRow("a text search, no longer found") << QStringLiteral("Altro") << nessuno << false;
}

// A changed entry that stays where it is in the list is read again by its
// key alone when nothing else changed (no page); whatever another program
// stored meanwhile has the list read again and shows, and so does an entry
// the change took out of the list.
void TstRegisterSaveTrips::modificaSenzaRileggere() {
    QFETCH(QString, testo);
    QFETCH(QString, altroProgramma);
    QFETCH(bool, restaNellaLista);
    Registro r;
    QVERIFY(r.ok);
    // The middle entry of three, neither the list's first nor its last.
    const int id = 2;
    QVERIFY(r.c.exec("UPDATE Protocolli SET IDContatto = 'C0000001', MittenteDestinatario = 'Rossi Mario' "
                     "WHERE IDProtocollo = ?",
                     {id}));
    vlt::db::Connection altro;
    QVERIFY(ApriDatabaseDiProva(altro, IndirizzoDatabaseDiProva(r.c)));
    vlt::dialogs::Script script;
    Finestra f(r.c);
    frmProtocollo &w = f.w;
    vlt::rekalon::Rekalon8_ML *bar = f.bar;
    PannelloProtocollo *p = f.p;
    w.filtro()->txtTesto->setText(testo);
    auto oggettoInLista = [&](int chiave) {
        const vlt::db::PagedQueryModel *m = w.lista()->rst();
        for (int i = 0; m && i < m->rowCount(); ++i)
            if (m->rowKey(i).toInt() == chiave)
                return m->value(i, m->fieldIndex(QStringLiteral("Oggetto"))).toString();
        return QStringLiteral("(not listed)");
    };
    for (int tentativo = 1;; ++tentativo) {
        const QString quiete = IstantaneaDiProva(r.c);
        w.VisualizzaProtocolli();
        QApplication::processEvents();
        const int righe = w.lista()->RecordCount();
        QVERIFY(oggettoInLista(id) != QStringLiteral("(not listed)"));
        bar->MoveTo(QString::number(id));
        QApplication::processEvents();
        QCOMPARE(p->IDProtocolloCorrente(), id);
        const QString oggetto = QStringLiteral("Riunione rinviata %1").arg(tentativo);
        bar->Edit();
        p->impostaCasella(PannelloProtocollo::CasellaOggetto, oggetto);
        QApplication::processEvents();
        if (!altroProgramma.isEmpty())
            QVERIFY(altro.exec(altroProgramma));
        const StatoLista prima(w);
        bar->Update();
        QApplication::processEvents();
        QVERIFY(!p->InModifica());
        QCOMPARE(script.unexpected(), 0);
        QCOMPARE(p->IDProtocolloCorrente(), id);
        QCOMPARE(r.c.scalar("SELECT Oggetto FROM Protocolli WHERE IDProtocollo = ?", {id}).toString(),
                 oggetto);
        if (!restaNellaLista) {
            QCOMPARE(oggettoInLista(id), QStringLiteral("(not listed)"));
            QCOMPARE(w.lista()->RecordCount(), righe - 1);
            QVERIFY(!prima.senzaRileggere(w));
            return;
        }
        QCOMPARE(oggettoInLista(id), oggetto);
        if (!altroProgramma.isEmpty()) {
            QCOMPARE(w.lista()->RecordCount(), righe + (altroProgramma.startsWith("INSERT") ? 1 : 0));
            const int suo = altroProgramma.startsWith("INSERT") ? righe + 1 : 1;
            QCOMPARE(oggettoInLista(suo), QStringLiteral("Cambiato altrove"));
            QVERIFY(!prima.senzaRileggere(w));
            return;
        }
        QCOMPARE(w.lista()->RecordCount(), righe);
        if (SoloTransazioniConcluse(quiete, IstantaneaDiProva(r.c), 1)) {
            QVERIFY2(prima.senzaRileggere(w), "the list was read again");
            return;
        }
        if (tentativo >= kTentativiSuServer)
            QSKIP("the shared server was never quiet");
    }
}

QTEST_MAIN(TstRegisterSaveTrips)
#include "tst_register_save_trips.moc"
