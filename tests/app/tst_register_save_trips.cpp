// Salva in the register window, as a server meets it: every statement on
// the window's connection is a round trip. A new entry with a main contact
// and two further recipients, and an edit of it, each take a handful of
// statements from the press to the list shown again, and store the entry
// whole.

#include "PannelloDiProva.h"
#include "app/register/frmProtocollo.h"
#include "controls/list-view/Sorvane8_ML.h"
#include "controls/record-bar/Rekalon8_ML.h"
#include "core/register/collDestinatari.h"
#include "core/startup/RunState.h"
#include "core/text/Language.h"
#include "platform/dialogs/Dialogs.h"

#include <QApplication>
#include <QComboBox>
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

} // namespace

class TstRegisterSaveTrips : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        QLocale::setDefault(QLocale(QLocale::Italian, QLocale::Italy));
        ImpostaCartellaProgramma(QStringLiteral(VELTRONA_SOURCE_DIR "/share"));
    }
    void salvaInPocheIstruzioni();
};

void TstRegisterSaveTrips::salvaInPocheIstruzioni() {
    // On a server: a new entry 41 statements (46 before), an edit 38 (42):
    // the checks before the turn (duplicates, the filing scheme's template),
    // the turn, the ledger's lock, the reads under
    // it, the row, its number, its recipients in one statement, the ledger's
    // line, what the user may see of it, the commit, then the list's page
    // and the bar's row. SQLite sends fewer.
    constexpr int kMassimoNuovo = 41, kMassimoModifica = 38;
    Registro r;
    QVERIFY(r.ok);
    vlt::dialogs::Script script;
    frmProtocollo w(r.c, 1);
    w.resize(1280, 900);
    w.show();
    QApplication::processEvents();
    vlt::rekalon::Rekalon8_ML *bar = w.BarraNavigazioneRecord();
    PannelloProtocollo *p = w.fraProtocolloCont();
    bar->setMessaggioConfermaNuovoDisabilitato(true);
    p->ImpostaDialogoDuplicato([](int) { return true; });
    QStringList inviate;
    auto salva = [&] {
        // What typing left to the event loop is not the save's.
        QApplication::processEvents();
        inviate.clear();
        r.c.setStatementObserver(
            [&](const QString &sql, const QVariantList &, qint64) { inviate << sql.simplified(); });
        bar->Update();
        QApplication::processEvents();
        r.c.setStatementObserver({});
        return !p->InModifica();
    };

    CompilaProtocollo(*p, *bar, QStringLiteral("Convocazione"), ContattoDiProva("C0000001", "Rossi Mario"));
    r.destinatario("C0000002", "Bianchi Anna", "Cesena");
    r.destinatario("C0000003", "Neri Ugo", "Lugo");
    QVERIFY(salva());
    QCOMPARE(script.unexpected(), 0);
    const int id = p->IDProtocolloCorrente();
    QCOMPARE(id, 4);
    QCOMPARE(p->testoCasella(PannelloProtocollo::CasellaNumProtocollo), QStringLiteral("4"));
    QCOMPARE(r.conta("SELECT COUNT(*) FROM DettaglioProtocolliClienti WHERE IDProtocollo = ?", {id}), 2);
    QCOMPARE(r.conta("SELECT COUNT(*) FROM IssuedNumbers WHERE IDProtocollo = ? AND Number = 4", {id}), 1);
    QCOMPARE(w.lista()->RecordCount(), 4);
    const QStringList diNuovo = inviate;

    bar->Edit();
    p->impostaCasella(PannelloProtocollo::CasellaOggetto, QStringLiteral("Convocazione urgente"));
    QVERIFY(salva());
    QCOMPARE(script.unexpected(), 0);
    QCOMPARE(r.c.scalar("SELECT Oggetto FROM Protocolli WHERE IDProtocollo = ?", {id}).toString(),
             QStringLiteral("Convocazione urgente"));
    QCOMPARE(r.conta("SELECT COUNT(*) FROM DettaglioProtocolliClienti WHERE IDProtocollo = ?", {id}), 2);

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
}

QTEST_MAIN(TstRegisterSaveTrips)
#include "tst_register_save_trips.moc"
