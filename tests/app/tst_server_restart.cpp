// A database that stops answering while the program runs and answers again:
// the server stopped and started (through a port the test stops), or on a
// file another program holding it whole. A section opened meanwhile tells
// it once in the program's words and works once the database answers, with
// no restart: its record bar reads again when the section is shown or
// "Visualizza" pressed. A new record is not begun while it cannot be read.

#include "ControlByName.h"
#include "DatabaseDelProgramma.h"
#include "ForeignSession.h"
#include "ServerInterrotto.h"
#include "StatoRegistroDiProva.h"
#include "app/cases/frmPratiche.h"
#include "app/main-window/mdiFrmPrincipale.h"
#include "app/register/frmProtocollo.h"
#include "controls/list-view/Sorvane8_ML.h"
#include "controls/record-bar/Rekalon8_ML.h"
#include "core/archives/ArchiviDiBase.h"
#include "core/register/NumerazioneProtocolli.h"
#include "core/shell/SezioniMenu.h"
#include "core/startup/RunState.h"
#include "core/text/Language.h"
#include "platform/db/PagedQueryModel.h"
#include "platform/dialogs/Dialogs.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

#include <memory>
#include <optional>

namespace dlg = vlt::dialogs;
using vlt::db::Connection;
using vlt::rekalon::Rekalon8_ML;

namespace {

// How the database stops answering.
enum class Guasto {
    ServerFermo,    // the server stopped (every session cut, nothing answers)
    DatabaseTenuto, // another program holds the whole database
};

// Entries 1-3 and cases 1-2 of this year; the windows' connection reaches
// the database through `server` on PostgreSQL.
struct Ufficio : DatabaseDelProgramma {
    Connection finestre;
    std::optional<ServerInterrotto> server;
    std::optional<ForeignSession> altro;
    std::unique_ptr<mdiFrmPrincipale> principale;
    dlg::Script script;

    Ufficio() {
        ok = ok && PreparaStatoRegistro(w, c);
        const int anno = QDate::currentDate().year();
        for (int i = 1; ok && i <= 3; ++i)
            ok = c.exec("INSERT INTO Protocolli (IDProtocollo, NumProtocollo, DataProtocollo, EntrataUscita, "
                        "IDSettore, IDTipoCorrispondenza, IDTipoDocumento, IDUtente, Oggetto) "
                        "VALUES (?, ?, ?, 1, 1, 1, 1, 1, ?)",
                        {i, i, QStringLiteral("%1-0%2-01 00:00:00").arg(anno).arg(i),
                         QStringLiteral("voce %1").arg(i)});
        for (int i = 1; ok && i <= 2; ++i)
            ok = c.exec("INSERT INTO Pratiche (IDPratica, Titolo, DataApertura, Chiusa, IDUtente) "
                        "VALUES (?, ?, ?, 0, 1)",
                        {i, QStringLiteral("pratica %1").arg(i),
                         QStringLiteral("%1-01-0%2 00:00:00").arg(anno).arg(i)});
        ok = ok && AllineaNumerazione(c);
        if (c.dialect() == vlt::db::Dialect::PostgreSQL) {
            server.emplace();
            ok = ok && server->inAscolto() &&
                 finestre.openPostgres(server->indirizzo(c.fileName().section(QLatin1Char('/'), -1)), 300);
        } else {
            ok = ok && finestre.openSqlite(c.fileName(), false, 300);
        }
        finestre.setWriteWaitMs(300);
        Stato() = StatoProgramma();
        Stato().IDUtenteCorrente = 1;
        Stato().UserIDCorrente = QStringLiteral("admin");
        Stato().CartellaDocumenti = w.file(QStringLiteral("documenti"));
        ok = ok && archivi::LeggiPermessi(c, 1, Stato().PermessiUtente, nullptr);
        // Every question is answered Yes; every other box is what the test counts.
        script.handler = [](const dlg::ShownBox &b, int *risposta, QString *) {
            if (b.buttons != dlg::YesNo && b.icon != dlg::Question)
                return false;
            *risposta = dlg::Yes;
            return true;
        };
    }
    // The main window signed in, on the register.
    void apri() {
        principale = std::make_unique<mdiFrmPrincipale>(finestre);
        principale->EseguiBackup = [](const QString &) {};
    }
    ~Ufficio() {
        principale.reset();
        Stato() = StatoProgramma();
    }
    // The database stops answering the windows.
    bool ferma(Guasto g) {
        if (g == Guasto::ServerFermo) {
            server->ferma();
            return true;
        }
        altro.emplace(c);
        return altro->exec(QStringLiteral("BEGIN EXCLUSIVE"));
    }
    void riprendi(Guasto g) {
        if (g == Guasto::ServerFermo)
            QVERIFY(server->riprendi());
        else
            QVERIFY(altro->exec(QStringLiteral("ROLLBACK")));
    }
    // The words the boxes shown since the last clear() held.
    // The boxes shown since the last clear() but the questions: their words
    // and details.
    QStringList avvisi() const {
        QStringList out;
        for (const dlg::ShownBox &b : script.shown())
            if (b.buttons != dlg::YesNo && b.icon != dlg::Question)
                out << b.text;
        return out;
    }
    QString parole() const {
        QStringList out;
        for (const dlg::ShownBox &b : script.shown())
            if (b.buttons != dlg::YesNo && b.icon != dlg::Question)
                out << b.text + QStringLiteral(" [") + b.detail + QLatin1Char(']');
        return out.join(QStringLiteral(" | "));
    }
};

// The rows the record bar counts (its box: position, a word, count).
int contati(Rekalon8_ML *bar) {
    const QStringList parti = bar->recordBox()->text().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    return parti.isEmpty() ? 0 : parti.last().toInt();
}

// The key of the words a failure of g is told in.
QString paroleDi(Guasto g) {
    return LeggiStringaLingua(g == Guasto::ServerFermo ? "DE05" : "DE04");
}

// Why g cannot be tried on this backend, or nullptr.
const char *nonProvabile(Guasto g, const Ufficio &u) {
    if (g == Guasto::ServerFermo && !u.server)
        return "a server of one's own only";
    if (g == Guasto::DatabaseTenuto && u.server)
        return "the file's lock of another program (the server's is in tst_held_records)";
    return nullptr;
}

} // namespace

class TestServerRestart : public QObject {
    Q_OBJECT
private slots:
    void sectionOpenedWhileDown_data();
    void sectionOpenedWhileDown();
    void newRecordWhileDown_data();
    void newRecordWhileDown();
    void listNotReadBarAgrees_data();
    void listNotReadBarAgrees();
};

void TestServerRestart::sectionOpenedWhileDown_data() {
    QTest::addColumn<int>("guasto");
    QTest::addColumn<QString>("sezione");
    QTest::addColumn<int>("righe");
    QTest::newRow("register, server stopped") << int(Guasto::ServerFermo) << kSezioneProtocollo << 3;
    QTest::newRow("cases, server stopped") << int(Guasto::ServerFermo) << kSezionePratiche << 2;
    QTest::newRow("register, database held") << int(Guasto::DatabaseTenuto) << kSezioneProtocollo << 3;
    QTest::newRow("cases, database held") << int(Guasto::DatabaseTenuto) << kSezionePratiche << 2;
}

// The section is opened while nothing answers: one box in the program's
// words, the bar empty with its commands off. Once the database answers, the
// section shown again reads it all, with no further box, and a new record
// can be begun.
void TestServerRestart::sectionOpenedWhileDown() {
    QFETCH(int, guasto);
    QFETCH(QString, sezione);
    QFETCH(int, righe);
    const Guasto g = Guasto(guasto);
    Ufficio u;
    QVERIFY(u.ok);
    if (g == Guasto::ServerFermo && !u.server)
        QSKIP("a server of one's own only");
    if (g == Guasto::DatabaseTenuto && u.server)
        QSKIP("the file's lock of another program (the server's is in tst_held_records)");
    // The register is the page the program opens on: it opens while the
    // database does not answer. Another section is opened after the program
    // ran on the register.
    if (sezione == kSezioneProtocollo) {
        QVERIFY(u.ferma(g));
        u.apri();
    } else {
        u.apri();
        u.principale->ClickSuMenuAnagrafica();
        QVERIFY2(u.avvisi().isEmpty(), qPrintable(u.parole()));
        QVERIFY(u.ferma(g));
        u.principale->VaiASezione(sezione);
    }
    auto *f = u.principale->Sezione(sezione);
    QVERIFY(f);
    Rekalon8_ML *bar = sezione == kSezioneProtocollo
                           ? dynamic_cast<frmProtocollo *>(f)->BarraNavigazioneRecord()
                           : ctl<Rekalon8_ML>(*f, "BarraNavigazionePratiche");
    QVERIFY(bar);
    QCOMPARE(u.avvisi(), QStringList{paroleDi(g)});
    QCOMPARE(contati(bar), 0);

    // Started again: the section shown again works, nothing more is told.
    u.riprendi(g);
    u.script.clear();
    u.principale->ClickSuMenuAnagrafica();
    u.principale->VaiASezione(sezione);
    QVERIFY2(u.avvisi().isEmpty(), qPrintable(u.parole()));
    QCOMPARE(contati(bar), righe);
    QVERIFY(bar->FonteDati() && !bar->FonteDati()->PrimaryTableName().isEmpty());
    QVERIFY(bar->button(vlt::rekalon::Pulsante::Nuovo)->isEnabled());
    bar->button(vlt::rekalon::Pulsante::Nuovo)->trigger();
    QCOMPARE(bar->State(), int(vlt::rekalon::Inserimento));
    QVERIFY2(u.avvisi().isEmpty(), qPrintable(u.parole()));
    bar->Annulla();
    QCOMPARE(u.script.unexpected(), 0);
}

void TestServerRestart::newRecordWhileDown_data() {
    QTest::addColumn<int>("guasto");
    QTest::addColumn<QString>("sezione");
    QTest::newRow("register, server stopped") << int(Guasto::ServerFermo) << kSezioneProtocollo;
    QTest::newRow("cases, server stopped") << int(Guasto::ServerFermo) << kSezionePratiche;
}

// "Nuovo record" while the server is stopped: one box, no form begun, and
// the section works once the server is back, at its next "Visualizza" or
// showing.
void TestServerRestart::newRecordWhileDown() {
    QFETCH(int, guasto);
    QFETCH(QString, sezione);
    const Guasto g = Guasto(guasto);
    Ufficio u;
    QVERIFY(u.ok);
    if (!u.server)
        QSKIP("a server of one's own only");
    u.apri();
    u.principale->VaiASezione(sezione);
    auto *f = u.principale->Sezione(sezione);
    Rekalon8_ML *bar = sezione == kSezioneProtocollo
                           ? dynamic_cast<frmProtocollo *>(f)->BarraNavigazioneRecord()
                           : ctl<Rekalon8_ML>(*f, "BarraNavigazionePratiche");
    QVERIFY2(u.avvisi().isEmpty(), qPrintable(u.parole()));
    QVERIFY(u.ferma(g));
    bar->button(vlt::rekalon::Pulsante::Nuovo)->trigger();
    QCOMPARE(u.avvisi(), QStringList{paroleDi(g)});
    QVERIFY(bar->State() != vlt::rekalon::Inserimento);
    QVERIFY(!bar->button(vlt::rekalon::Pulsante::Salva)->isEnabled());

    u.riprendi(g);
    u.script.clear();
    u.principale->ClickSuMenuAnagrafica();
    u.principale->VaiASezione(sezione);
    QVERIFY2(u.avvisi().isEmpty(), qPrintable(u.parole()));
    bar->button(vlt::rekalon::Pulsante::Nuovo)->trigger();
    QCOMPARE(bar->State(), int(vlt::rekalon::Inserimento));
    bar->Annulla();
    QCOMPARE(u.script.unexpected(), 0);
}

void TestServerRestart::listNotReadBarAgrees_data() {
    QTest::addColumn<int>("guasto");
    QTest::addColumn<QString>("sezione");
    for (const Guasto g : {Guasto::ServerFermo, Guasto::DatabaseTenuto}) {
        const char *come = g == Guasto::ServerFermo ? "server stopped" : "database held";
        QTest::addRow("register, %s", come) << int(g) << kSezioneProtocollo;
        QTest::addRow("cases, %s", come) << int(g) << kSezionePratiche;
    }
}

// The section's list read again ("Visualizza") while nothing answers: the
// list says it was not read, and its bar claims no record the list does not
// show: no count above the rows listed, no move to a record not listed.
void TestServerRestart::listNotReadBarAgrees() {
    QFETCH(int, guasto);
    QFETCH(QString, sezione);
    const Guasto g = Guasto(guasto);
    Ufficio u;
    QVERIFY(u.ok);
    if (const char *perche = nonProvabile(g, u))
        QSKIP(perche);
    u.apri();
    u.principale->VaiASezione(sezione);
    auto *f = u.principale->Sezione(sezione);
    QVERIFY(f);
    const bool registro = sezione == kSezioneProtocollo;
    Rekalon8_ML *bar = registro ? dynamic_cast<frmProtocollo *>(f)->BarraNavigazioneRecord()
                                : ctl<Rekalon8_ML>(*f, "BarraNavigazionePratiche");
    auto *lista = ctl<vlt::sorvane::Sorvane8_ML>(*f, registro ? "sorvaneProtocolli" : "sorvanePratiche");
    QVERIFY2(u.avvisi().isEmpty(), qPrintable(u.parole()));
    QVERIFY(contati(bar) > 1);

    QVERIFY(u.ferma(g));
    ctl<QPushButton>(*f, registro ? "cmdFiltraProtocollo" : "cmdVisualizzaPratiche")->click();
    QTest::qWait(200);
    // Told at most once (a failure told already in this run is not again).
    QVERIFY2(u.avvisi().size() <= 1, qPrintable(u.parole()));
    const QString conto = ctl<QLabel>(lista, "lblNumRecord")->text();
    if (conto == LeggiStringaLingua("LE30") || conto == LeggiStringaLingua("LE31")) {
        const int mostrate = lista->righe()->rowCount();
        QVERIFY2(contati(bar) <= mostrate,
                 qPrintable(bar->recordBox()->text() + QStringLiteral(" / ") + conto));
        if (mostrate == 0) {
            for (const auto p : {vlt::rekalon::Pulsante::Primo, vlt::rekalon::Pulsante::Precedente,
                                 vlt::rekalon::Pulsante::Successivo, vlt::rekalon::Pulsante::Ultimo,
                                 vlt::rekalon::Pulsante::Modifica, vlt::rekalon::Pulsante::Elimina})
                QVERIFY2(!bar->button(p)->isEnabled(), qPrintable(QString::number(int(p))));
        }
    } else {
        // Read all the same (rows kept from before): the bar counts them.
        QCOMPARE(contati(bar), lista->RecordCount());
    }

    // Back again: the list and the bar read it all, with no further box.
    u.riprendi(g);
    u.script.clear();
    ctl<QPushButton>(*f, registro ? "cmdFiltraProtocollo" : "cmdVisualizzaPratiche")->click();
    QTest::qWait(200);
    QVERIFY2(u.avvisi().isEmpty(), qPrintable(u.parole()));
    QCOMPARE(contati(bar), lista->RecordCount());
    QVERIFY(contati(bar) > 1);
    QCOMPARE(u.script.unexpected(), 0);
}

QTEST_MAIN(TestServerRestart)
#include "tst_server_restart.moc"
