// Cases, sectors, contact groups and users saved and deleted through their
// windows while another program holds the database so that reads wait too
// (SQLite: an exclusive transaction; the server: the record's table locked).
// Held for less than the bound, the record is stored or deleted once with
// what goes with it; held past it, one message and nothing changed. On the
// server also: the session killed while it waits, and the table locked so
// that only writes wait. Never a half-deleted record. Every record window
// also: "Modifica record" on a record deleted meanwhile, and "Duplica" under
// a lock let go within the bound.

#include "DatabaseDelProgramma.h"
#include "ForeignSession.h"
#include "PannelloPraticaDiProva.h"
#include "TestDatabase.h"
#include "app/archives/frmArchiviDiBase.h"
#include "app/archives/frmComuni.h"
#include "app/archives/frmGestioneSettori.h"
#include "app/archives/frmTitolario.h"
#include "app/common/TitolarioAlbero.h"
#include "app/contacts/dialogs/frmGruppiContatti.h"
#include "app/contacts/frmAnagrafica.h"
#include "controls/record-bar/Rekalon8_ML.h"
#include "core/archives/ArchiviDiBase.h"
#include "core/startup/RunState.h"
#include "core/text/Language.h"
#include "platform/dialogs/Dialogs.h"
#include <QComboBox>

#include <QCheckBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThread>
#include <QTreeWidget>
#include <QtTest>

#include <atomic>
#include <memory>
#include <optional>
#include <thread>

namespace dlg = vlt::dialogs;
using vlt::db::Connection;
using vlt::db::Dialect;

namespace {

// How long a save or delete waits for its turn, and a read for a lock.
constexpr int kLimite = 500;

enum class Tenuta {
    Breve,     // released well within the bound
    Lunga,     // held past it
    Uccisa,    // the server ends the waiting session meanwhile
    Condivisa, // the server's table held IN SHARE MODE: reads pass, writes wait
    Controllo, // past the bound of the checks read before the save, not of its write
};

// Another program holding the database for a while, from a thread with a
// connection of its own; killing ends the session of pid meanwhile.
class AltroProgramma {
public:
    AltroProgramma(const QString &indirizzo, const QString &tabella, Tenuta t, int tenutaMs, qint64 pid = 0)
        : m_thread([this, indirizzo, tabella, t, tenutaMs, pid] {
              Connection altro;
              bool preso = ApriDatabaseDiProva(altro, indirizzo);
              std::optional<ForeignSession> fuori;
              if (preso)
                  fuori.emplace(altro);
              if (preso && altro.dialect() == Dialect::PostgreSQL)
                  preso = fuori->exec("BEGIN") &&
                          fuori->exec(QStringLiteral("LOCK TABLE %1 IN %2 MODE")
                                          .arg(tabella, t == Tenuta::Condivisa
                                                            ? QStringLiteral("SHARE")
                                                            : QStringLiteral("ACCESS EXCLUSIVE")));
              else if (preso)
                  preso = fuori->exec("BEGIN EXCLUSIVE"); // the whole file, reads included
              m_stato = preso ? 1 : -1;
              if (!preso)
                  return;
              if (t == Tenuta::Uccisa) {
                  // Ended once it waits for this lock, at the latest after 300 ms.
                  QElapsedTimer attesa;
                  attesa.start();
                  while (attesa.elapsed() < 300 &&
                         altro.scalar(QStringLiteral("SELECT cardinality(pg_blocking_pids(?))"), {pid})
                                 .toInt() == 0)
                      QThread::msleep(5);
                  ForeignSession terzo(altro);
                  terzo.exec(QStringLiteral("SELECT pg_terminate_backend(%1)").arg(pid));
              }
              QElapsedTimer tempo;
              tempo.start();
              while (!m_lascia && tempo.elapsed() < tenutaMs)
                  QThread::msleep(5);
              fuori->exec("ROLLBACK");
          }) {
        while (m_stato == 0)
            QThread::msleep(5);
    }
    ~AltroProgramma() {
        lascia();
        m_thread.join();
    }
    bool tiene() const { return m_stato == 1; }
    // Lets go before the time is up.
    void lascia() { m_lascia = true; }

private:
    std::atomic<int> m_stato{0};
    std::atomic<bool> m_lascia{false};
    std::thread m_thread;
};

// The program's own database and a second connection for the windows, with
// the short waits of the test.
struct Ufficio : DatabaseDelProgramma {
    Connection finestre;
    dlg::Script script;
    Ufficio() {
        Stato() = StatoProgramma();
        Stato().IDUtenteCorrente = 1;
        Stato().UserIDCorrente = QStringLiteral("admin");
        Stato().LogOperazioniAttivo = true;
        ok = ok && c.exec("INSERT INTO Utenti (IDUtente, UserID, Nome, Cognome) VALUES (2, 'mario', 'Mario', "
                          "'Rossi'), (3, 'anna', 'Anna', 'Bianchi')");
        ok = ok && ApriDatabaseDiProva(finestre, IndirizzoDatabaseDiProva(c), kLimite);
        finestre.setWriteWaitMs(kLimite);
        ok = ok && archivi::LeggiPermessi(c, 1, Stato().PermessiUtente, nullptr);
        // Every question is answered Yes; every other box is what the test counts.
        script.handler = [](const dlg::ShownBox &b, int *risposta, QString *) {
            if (b.buttons != dlg::YesNo && b.icon != dlg::Question)
                return false;
            *risposta = dlg::Yes;
            return true;
        };
    }
    ~Ufficio() { Stato() = StatoProgramma(); }
    int conta(const QString &sql, const QVariantList &v = {}) { return c.scalar(sql, v).toInt(); }
    QList<dlg::ShownBox> riquadri() const {
        QList<dlg::ShownBox> out;
        for (const dlg::ShownBox &b : script.shown())
            if (b.buttons != dlg::YesNo && b.icon != dlg::Question)
                out << b;
        return out;
    }
    QStringList avvisi() const {
        QStringList out;
        for (const dlg::ShownBox &b : riquadri())
            out << (b.text.isEmpty() ? b.title + QStringLiteral(": ") + b.detail : b.text);
        return out;
    }
    qint64 pid() {
        return finestre.dialect() == Dialect::PostgreSQL
                   ? finestre.scalar("SELECT pg_backend_pid()").toLongLong()
                   : 0;
    }
};

// Runs the user's action while another program holds tabella, and says
// whether it went through: then with no message; else with exactly one and
// nothing changed (the caller checks the rows). Held briefly, it goes
// through; held until it gives up, it is refused.
void agisci(Ufficio &u, const QString &tabella, Tenuta t, const std::function<void()> &azione, bool *fatto,
            const std::function<bool()> &riuscito, bool eliminazione = false) {
    {
        AltroProgramma altro(IndirizzoDatabaseDiProva(u.c), tabella, t,
                             t == Tenuta::Breve       ? 200
                             : t == Tenuta::Controllo ? kLimite * 3 / 2
                                                      : 20000,
                             u.pid());
        QVERIFY(altro.tiene());
        QElapsedTimer tempo;
        tempo.start();
        azione();
        // Held past the bound, the answer comes at the bound: no read after
        // it waits for the lock again.
        if (t == Tenuta::Lunga)
            QVERIFY2(tempo.elapsed() < kLimite * 7 / 4, qPrintable(QString::number(tempo.elapsed())));
    }
    *fatto = riuscito();
    const QStringList avvisi = u.avvisi();
    if (*fatto)
        QVERIFY2(avvisi.isEmpty(), qPrintable(avvisi.join(" | ")));
    else
        QVERIFY2(avvisi.size() == 1, qPrintable(avvisi.join(" | ")));
    if (t == Tenuta::Breve)
        QVERIFY2(*fatto, qPrintable(avvisi.join(" | ")));
    if (t == Tenuta::Lunga)
        QVERIFY(!*fatto);
    // Refused, the one box is in the program's words: the bound ran out, or
    // the server ended the session; the driver's text only in its details.
    if (!*fatto) {
        bool parole = false;
        for (const char *k : {"DB07", "CZ07", "CZ08", "DE04", "DE05"})
            parole = parole || avvisi.value(0).contains(LeggiStringaLingua(k));
        QVERIFY2(parole, qPrintable(avvisi.join(" | ")));
    }
    // A check that could not be read stops the save with the bound's message,
    // though the write alone would have had its turn; a delete says the
    // record was not deleted.
    if (t == Tenuta::Controllo) {
        QVERIFY(!*fatto);
        QCOMPARE(avvisi.value(0), LeggiStringaLingua(eliminazione ? "CZ07" : "DB07"));
    }
    // Held past the bound, every window says it in the same words under the
    // same title: a delete that it deleted nothing, a save that it saved
    // nothing; never the lock's own words (DE04).
    if (t == Tenuta::Lunga || t == Tenuta::Controllo) {
        QCOMPARE(avvisi.value(0), LeggiStringaLingua(eliminazione ? "CZ07" : "DB07"));
        QCOMPARE(u.riquadri().value(0).title, LeggiStringaLingua("CZ11"));
        QCOMPARE(u.riquadri().value(0).icon, int(dlg::Exclamation));
    }
}

// A bar with the test's short wait, asking nothing, on the record of key.
void preparaBarra(vlt::rekalon::Rekalon8_ML *bar, const char *key) {
    bar->setSaveWaitMs(kLimite);
    bar->setMessaggioConfermaNuovoDisabilitato(true);
    bar->setMessaggioConfermaEliminaDisabilitato(true);
    bar->MoveTo(QString::fromLatin1(key));
}

// One archive's record through its bar: deleted, or given a new name as a new
// record or an edit, while another program holds its table.
struct Archivio {
    const char *tabella, *chiave, *nome, *valoreChiave;
};
void archivio(Ufficio &u, vlt::rekalon::Rekalon8_ML *bar, const Archivio &a, QLineEdit *casellaNome,
              const QString &azione, Tenuta tenuta) {
    const QString tabella = QString::fromLatin1(a.tabella);
    preparaBarra(bar, a.valoreChiave);
    const QString conta = QStringLiteral("SELECT COUNT(*) FROM %1").arg(tabella);
    const int righe = u.conta(conta);
    bool fatto = false;
    if (azione == "delete") {
        agisci(
            u, tabella, tenuta, [&] { bar->Delete(); }, &fatto,
            [&] {
                return u.conta(conta + QStringLiteral(" WHERE %1 = ?").arg(QLatin1String(a.chiave)),
                               {QString::fromLatin1(a.valoreChiave).toInt()}) == 0;
            },
            true);
        QCOMPARE(u.conta(conta), righe - (fatto ? 1 : 0));
        return;
    }
    azione == "new" ? bar->Addnew() : bar->Edit();
    casellaNome->setText(QStringLiteral("Nome nuovo"));
    agisci(
        u, tabella, tenuta, [&] { bar->Update(); }, &fatto,
        [&] {
            return u.conta(conta + QStringLiteral(" WHERE %1 = 'Nome nuovo'").arg(QLatin1String(a.nome))) ==
                   1;
        });
    QCOMPARE(u.conta(conta), righe + (fatto && azione == "new" ? 1 : 0));
}

// One record window over the test's database, its bar on a record of its
// table (the rows it needs added first).
struct Finestra {
    std::unique_ptr<QWidget> proprietaria;
    vlt::rekalon::Rekalon8_ML *bar = nullptr;
    QString tabella, colonna, chiave;
};

Finestra apri(Ufficio &u, const QString &quale) {
    const bool righe =
        u.c.exec("INSERT INTO Pratiche (IDPratica, Titolo) VALUES (3, 'Lavori')") &&
        u.c.exec(
            "INSERT INTO Settori (IDSettore, Settore, GestitoDaTuttiGliUtenti) VALUES (7, 'Tributi', 0)") &&
        u.c.exec("INSERT INTO Contatti (IDContatto, IDStatoGiuridico, RagioneSociale, IDCountry) VALUES "
                 "('C0000001', 3, 'Verdi', 1), ('C0000002', 3, 'Neri', 1)") &&
        u.c.exec("INSERT INTO GruppiContatti (IDGruppo, Gruppo) VALUES (4, 'Fornitori')") &&
        u.c.exec("INSERT INTO TipiDocumento (IDTipoDocumento, Descrizione) VALUES (90, 'Circolare')") &&
        u.c.exec("INSERT INTO Paesi (IDPaese, Paese, CAP, Provincia) VALUES (900, 'Borgo', '40100', 'BO')");
    Finestra f;
    if (!righe)
        return f;
    if (quale == "case") {
        auto w = std::make_unique<QWidget>();
        PannelloPratica *p = PannelloPraticaSuBarra(u.finestre, *w, u.w.file("doc"), f.bar);
        if (!p->CollegaBarra())
            return {};
        f = {std::move(w), f.bar, "Pratiche", "IDPratica", "3"};
    } else if (quale == "sector") {
        auto w = std::make_unique<frmGestioneSettori>(u.finestre);
        w->Form_Activate();
        f.bar = w->BarraNavigazioneSettori;
        f = {std::move(w), f.bar, "Settori", "IDSettore", "7"};
    } else if (quale == "contact") {
        auto w = std::make_unique<frmAnagrafica>(u.finestre);
        w->frmActivate();
        f.bar = w->BarraNavigazioneAnagrafica;
        f = {std::move(w), f.bar, "Contatti", "IDContatto", "C0000002"};
    } else if (quale == "contact group") {
        auto w = std::make_unique<frmGruppiContatti>(u.finestre);
        f.bar = w->bnrGruppiContatti;
        f = {std::move(w), f.bar, "GruppiContatti", "IDGruppo", "4"};
    } else if (quale == "user" || quale == "document type") {
        auto w = std::make_unique<frmArchiviDiBase>(u.finestre);
        w->Form_Activate();
        if (quale == "user")
            f = {nullptr, w->BarraNavigazioneUtenti, "Utenti", "IDUtente", "3"};
        else
            f = {nullptr, w->BarraNavigazioneDocumenti, "TipiDocumento", "IDTipoDocumento", "90"};
        f.proprietaria = std::move(w);
    } else if (quale == "municipality") {
        auto w = std::make_unique<frmComuni>(u.finestre);
        f.bar = w->BarraNavigazioneComuni;
        f = {std::move(w), f.bar, "Paesi", "IDPaese", "900"};
    }
    if (f.bar) {
        f.bar->CambiaLingua(QStringLiteral(VELTRONA_SOURCE_DIR "/share"));
        f.bar->setMessaggioConfermaNuovoDisabilitato(true);
        f.bar->setMessaggioConfermaClonaDisabilitato(true);
        preparaBarra(f.bar, qPrintable(f.chiave));
    }
    return f;
}

void finestre() {
    QTest::addColumn<QString>("finestra");
    for (const char *f :
         {"case", "sector", "contact", "contact group", "user", "document type", "municipality"})
        QTest::newRow(f) << QString::fromLatin1(f);
}

} // namespace

class TstHeldRecords : public QObject {
    Q_OBJECT

    // checked: the actions that read a check first (a name in use, what still
    // uses the record).
    static void righe(const QStringList &checked = {}) {
        QTest::addColumn<QString>("azione");
        QTest::addColumn<int>("tenuta");
        QList<QPair<const char *, Tenuta>> tenute = {{"released", Tenuta::Breve},
                                                     {"held past", Tenuta::Lunga}};
        if (DatabaseDiProvaSuServer())
            tenute << QPair<const char *, Tenuta>{"session killed", Tenuta::Uccisa}
                   << QPair<const char *, Tenuta>{"writes held", Tenuta::Condivisa};
        for (const char *azione : {"new", "edit", "delete"})
            for (const auto &t : tenute)
                QTest::newRow(qPrintable(QStringLiteral("%1, %2").arg(azione, t.first)))
                    << QString(azione) << int(t.second);
        for (const QString &azione : checked)
            QTest::newRow(qPrintable(azione + QStringLiteral(", held past the check")))
                << azione << int(Tenuta::Controllo);
    }

private slots:
    void pratica_data() { righe(); }
    void pratica() {
        QFETCH(QString, azione);
        QFETCH(int, tenuta);
        Ufficio u;
        QVERIFY(u.ok);
        QVERIFY(u.c.exec("INSERT INTO Pratiche (IDPratica, Titolo) VALUES (3, 'Lavori')"));
        QVERIFY(u.c.exec(
            "INSERT INTO Protocolli (IDProtocollo, NumProtocollo, DataProtocollo, EntrataUscita, IDUtente, "
            "IDPratica) VALUES (1, 1, '2026-01-02 00:00:00', 1, 1, 3), (2, 2, '2026-01-03 00:00:00', 1, 1, "
            "3)"));
        QVERIFY(u.c.exec("INSERT INTO DettaglioPraticheUtenti (IDDettaglio, IDPratica, IDUtente, Letto) "
                         "VALUES (1, 3, 2, 0)"));
        QWidget finestra;
        vlt::rekalon::Rekalon8_ML *bar = nullptr;
        PannelloPratica *p = PannelloPraticaSuBarra(u.finestre, finestra, u.w.file("doc"), bar);
        QVERIFY(p->CollegaBarra());
        bar->CambiaLingua(QStringLiteral(VELTRONA_SOURCE_DIR "/share"));
        bar->setSaveWaitMs(kLimite);
        bar->setMessaggioConfermaEliminaDisabilitato(true);
        bar->MoveTo("3");
        const int pratiche = u.conta("SELECT COUNT(*) FROM Pratiche");
        bool fatto = false;
        if (azione == "new") {
            bar->Addnew();
            p->casella(PannelloPratica::CasellaTitolo)->setText("Nuova");
            agisci(
                u, "Pratiche", Tenuta(tenuta), [&] { bar->Update(); }, &fatto,
                [&] { return u.conta("SELECT COUNT(*) FROM Pratiche WHERE Titolo = 'Nuova'") == 1; });
            QCOMPARE(u.conta("SELECT COUNT(*) FROM Pratiche"), pratiche + (fatto ? 1 : 0));
        } else if (azione == "edit") {
            bar->Edit();
            p->casella(PannelloPratica::CasellaTitolo)->setText("Lavori nuovi");
            agisci(
                u, "Pratiche", Tenuta(tenuta), [&] { bar->Update(); }, &fatto,
                [&] { return u.conta("SELECT COUNT(*) FROM Pratiche WHERE Titolo = 'Lavori nuovi'") == 1; });
            QCOMPARE(u.conta("SELECT COUNT(*) FROM Pratiche"), pratiche);
        } else {
            agisci(
                u, "Pratiche", Tenuta(tenuta), [&] { bar->Delete(); }, &fatto,
                [&] { return u.conta("SELECT COUNT(*) FROM Pratiche WHERE IDPratica = 3") == 0; }, true);
            // Refused in the words of a delete that waited past the bound, or
            // of a server that ended the session: never the driver's text.
            if (Tenuta(tenuta) == Tenuta::Lunga || Tenuta(tenuta) == Tenuta::Uccisa)
                QCOMPARE(u.avvisi(),
                         QStringList{LeggiStringaLingua(Tenuta(tenuta) == Tenuta::Lunga ? "CZ07" : "DE05")});
            // Gone with its links, or still there with them.
            QCOMPARE(u.conta("SELECT COUNT(*) FROM Protocolli WHERE IDPratica = 3"), fatto ? 0 : 2);
            QCOMPARE(u.conta("SELECT COUNT(*) FROM DettaglioPraticheUtenti WHERE IDPratica = 3"),
                     fatto ? 0 : 1);
            QCOMPARE(u.conta("SELECT COUNT(*) FROM Protocolli"), 2);
        }
        // Refused: the typed values stay for another try.
        if (!fatto && azione != "delete")
            QCOMPARE(bar->State(), int(azione == "new" ? vlt::rekalon::Inserimento : vlt::rekalon::Modifica));
    }

    void settore_data() { righe({"new", "edit", "delete"}); }
    void settore() {
        QFETCH(QString, azione);
        QFETCH(int, tenuta);
        Ufficio u;
        QVERIFY(u.ok);
        QVERIFY(u.c.exec(
            "INSERT INTO Settori (IDSettore, Settore, GestitoDaTuttiGliUtenti) VALUES (7, 'Tributi', "
            "0)"));
        QVERIFY(u.c.exec("INSERT INTO DettaglioSettoriUtenti (IDSettore, IDUtente) VALUES (7, 1), (7, 2)"));
        frmGestioneSettori w(u.finestre);
        w.Form_Activate();
        auto *bar = w.BarraNavigazioneSettori;
        bar->setSaveWaitMs(kLimite);
        bar->setMessaggioConfermaEliminaDisabilitato(true);
        bar->MoveTo("7");
        const int settori = u.conta("SELECT COUNT(*) FROM Settori");
        const auto membri = [&] {
            return u.c
                .scalar(
                    "SELECT COUNT(*) * 10 + SUM(IDUtente) FROM DettaglioSettoriUtenti WHERE IDSettore = 7")
                .toInt();
        };
        bool fatto = false;
        if (azione == "new") {
            bar->Addnew();
            w.txtSettore->setText("Ragioneria");
            agisci(
                u, "Settori", Tenuta(tenuta), [&] { bar->Update(); }, &fatto,
                [&] { return u.conta("SELECT COUNT(*) FROM Settori WHERE Settore = 'Ragioneria'") == 1; });
            QCOMPARE(u.conta("SELECT COUNT(*) FROM Settori"), settori + (fatto ? 1 : 0));
        } else if (azione == "edit") {
            bar->Edit();
            w.txtSettore->setText("Tributi locali");
            for (int i = 0; i < w.lstvUtentiSettori->topLevelItemCount(); ++i) {
                QTreeWidgetItem *it = w.lstvUtentiSettori->topLevelItem(i);
                if (it->data(0, Qt::UserRole).toInt() == 3)
                    it->setCheckState(0, Qt::Checked);
            }
            agisci(
                u, "Settori", Tenuta(tenuta), [&] { bar->Update(); }, &fatto,
                [&] {
                    return u.conta("SELECT COUNT(*) FROM Settori WHERE Settore = 'Tributi locali'") == 1;
                });
            // The members with the sector's row: the new tick, or as they were.
            QCOMPARE(membri(), fatto ? 36 : 23);
        } else {
            agisci(
                u, "Settori", Tenuta(tenuta), [&] { bar->Delete(); }, &fatto,
                [&] { return u.conta("SELECT COUNT(*) FROM Settori WHERE IDSettore = 7") == 0; }, true);
            QCOMPARE(membri(), fatto ? 0 : 23);
            QCOMPARE(u.conta("SELECT COUNT(*) FROM Settori"), settori - (fatto ? 1 : 0));
        }
    }

    // A member that cannot be written (the user deleted meanwhile on another
    // computer) fails the sector's save: one message after the rollback,
    // the sector and its members as they were, the edit still open.
    void membroNonScrittoRifiutaIlSettore() {
        Ufficio u;
        QVERIFY(u.ok);
        QVERIFY(u.c.exec(
            "INSERT INTO Settori (IDSettore, Settore, GestitoDaTuttiGliUtenti) VALUES (7, 'Tributi', "
            "0)"));
        QVERIFY(u.c.exec("INSERT INTO DettaglioSettoriUtenti (IDSettore, IDUtente) VALUES (7, 1), (7, 2)"));
        frmGestioneSettori w(u.finestre);
        w.Form_Activate();
        auto *bar = w.BarraNavigazioneSettori;
        bar->MoveTo("7");
        bar->Edit();
        w.txtSettore->setText("Tributi locali");
        for (int i = 0; i < w.lstvUtentiSettori->topLevelItemCount(); ++i) {
            QTreeWidgetItem *it = w.lstvUtentiSettori->topLevelItem(i);
            if (it->data(0, Qt::UserRole).toInt() == 3)
                it->setCheckState(0, Qt::Checked);
        }
        QVERIFY(u.c.exec("DELETE FROM Utenti WHERE IDUtente = 3"));
        bar->Update();
        QVERIFY2(u.avvisi().size() == 1, qPrintable(u.avvisi().join(" | ")));
        QVERIFY2(u.avvisi().at(0).startsWith(LeggiStringaLingua("AG43")), qPrintable(u.avvisi().at(0)));
        QCOMPARE(u.conta("SELECT COUNT(*) FROM Settori WHERE Settore = 'Tributi'"), 1);
        QCOMPARE(
            u.conta("SELECT COUNT(*) * 10 + SUM(IDUtente) FROM DettaglioSettoriUtenti WHERE IDSettore = 7"),
            23);
        QCOMPARE(bar->State(), int(vlt::rekalon::Modifica));
    }

    void gruppo_data() { righe({"new"}); }
    void gruppo() {
        QFETCH(QString, azione);
        QFETCH(int, tenuta);
        Ufficio u;
        QVERIFY(u.ok);
        QVERIFY(u.c.exec("INSERT INTO GruppiContatti (IDGruppo, Gruppo) VALUES (4, 'Fornitori')"));
        QVERIFY2(u.c.exec("INSERT INTO Contatti (IDContatto, RagioneSociale) VALUES ('C0000001', 'Verdi'), "
                          "('C0000002', 'Neri')"),
                 qPrintable(u.c.lastError()));
        QVERIFY(u.c.exec("INSERT INTO DettaglioGruppiContatti (IDGruppo, IDContatto) VALUES (4, 'C0000001'), "
                         "(4, 'C0000002')"));
        frmGruppiContatti f(u.finestre);
        auto *bar = f.bnrGruppiContatti;
        preparaBarra(bar, "4");
        const int gruppi = u.conta("SELECT COUNT(*) FROM GruppiContatti");
        bool fatto = false;
        if (azione == "new") {
            bar->Addnew();
            f.txtGruppo->setText("Enti");
            agisci(
                u, "GruppiContatti", Tenuta(tenuta), [&] { bar->Update(); }, &fatto,
                [&] { return u.conta("SELECT COUNT(*) FROM GruppiContatti WHERE Gruppo = 'Enti'") == 1; });
            QCOMPARE(u.conta("SELECT COUNT(*) FROM GruppiContatti"), gruppi + (fatto ? 1 : 0));
        } else if (azione == "edit") {
            bar->Edit();
            f.txtGruppo->setText("Fornitori locali");
            agisci(
                u, "GruppiContatti", Tenuta(tenuta), [&] { bar->Update(); }, &fatto,
                [&] {
                    return u.conta("SELECT COUNT(*) FROM GruppiContatti WHERE Gruppo = 'Fornitori locali'") ==
                           1;
                });
        } else {
            agisci(
                u, "GruppiContatti", Tenuta(tenuta), [&] { bar->Delete(); }, &fatto,
                [&] { return u.conta("SELECT COUNT(*) FROM GruppiContatti WHERE IDGruppo = 4") == 0; }, true);
            // Its members go with it (a later group may take its key), or both stay.
            QCOMPARE(u.conta("SELECT COUNT(*) FROM DettaglioGruppiContatti WHERE IDGruppo = 4"),
                     fatto ? 0 : 2);
            QCOMPARE(u.conta("SELECT COUNT(*) FROM Contatti"), 2);
        }
        QCOMPARE(u.conta("SELECT COUNT(*) FROM DettaglioGruppiContatti"),
                 azione == "delete" && fatto ? 0 : 2);
    }

    // A new contact's key is taken under the save's lock: the key read that
    // used to come first, outside the bound, can no longer fail on its own.
    void contatto_data() { righe(); }
    void contatto() {
        QFETCH(QString, azione);
        QFETCH(int, tenuta);
        Ufficio u;
        QVERIFY(u.ok);
        QVERIFY(
            u.c.exec("INSERT INTO Contatti (IDContatto, IDStatoGiuridico, RagioneSociale, IDCountry) VALUES "
                     "('C0000001', 3, 'Verdi', 1), ('C0000002', 3, 'Neri', 1)"));
        frmAnagrafica f(u.finestre);
        f.frmActivate();
        auto *bar = f.BarraNavigazioneAnagrafica;
        bar->setSaveWaitMs(kLimite);
        bar->setMessaggioConfermaNuovoDisabilitato(true);
        bar->setMessaggioConfermaEliminaDisabilitato(true);
        bar->MoveTo("C0000001");
        bool fatto = false;
        if (azione == "new") {
            bar->Addnew();
            f.cmbStatoGiuridico->setCurrentIndex(f.cmbStatoGiuridico->findText("Persona fisica"));
            f.ImpostaTesto(frmAnagrafica::CasellaRagioneSociale, "Gialli");
            f.cmbNazione->setCurrentIndex(0);
            // As the clerk saves: "Salva" pressed with the typing box left
            // for it, every read of the road within the save's bound.
            f.show();
            f.txtCasellaInserimento(frmAnagrafica::CasellaRagioneSociale)->setFocus();
            agisci(
                u, "Contatti", Tenuta(tenuta), [&] { bar->button(vlt::rekalon::Pulsante::Salva)->trigger(); },
                &fatto,
                [&] {
                    return u.conta("SELECT COUNT(*) FROM Contatti WHERE RagioneSociale = 'Gialli'") == 1;
                });
            QCOMPARE(u.conta("SELECT COUNT(*) FROM Contatti"), fatto ? 3 : 2);
            QCOMPARE(u.conta("SELECT COUNT(*) FROM Contatti WHERE IDContatto IS NULL OR IDContatto = ''"), 0);
        } else if (azione == "edit") {
            bar->Edit();
            f.ImpostaTesto(frmAnagrafica::CasellaTelefono, "051 1");
            agisci(
                u, "Contatti", Tenuta(tenuta), [&] { bar->Update(); }, &fatto,
                [&] { return u.conta("SELECT COUNT(*) FROM Contatti WHERE Telefono = '051 1'") == 1; });
        } else {
            bar->MoveTo("C0000002");
            agisci(
                u, "Contatti", Tenuta(tenuta), [&] { bar->Delete(); }, &fatto,
                [&] { return u.conta("SELECT COUNT(*) FROM Contatti WHERE IDContatto = 'C0000002'") == 0; },
                true);
            QCOMPARE(u.conta("SELECT COUNT(*) FROM Contatti"), fatto ? 1 : 2);
            return;
        }
        if (!fatto)
            QCOMPARE(bar->State(), int(azione == "new" ? vlt::rekalon::Inserimento : vlt::rekalon::Modifica));
    }

    void utente_data() { righe({"new", "edit", "delete"}); }
    void utente() {
        QFETCH(QString, azione);
        QFETCH(int, tenuta);
        CostoHashMinimo costo;
        Ufficio u;
        QVERIFY(u.ok);
        frmArchiviDiBase w(u.finestre);
        w.Form_Activate();
        auto *bar = w.BarraNavigazioneUtenti;
        preparaBarra(bar, "3");
        const int utenti = u.conta("SELECT COUNT(*) FROM Utenti");
        bool fatto = false;
        if (azione == "new") {
            bar->Addnew();
            w.txtNome->setText("Carlo");
            w.txtCognome->setText("Neri");
            w.txtUserID->setText("carlo");
            w.txtPassword->setText("Nuova.1");
            agisci(
                u, "Utenti", Tenuta(tenuta), [&] { bar->Update(); }, &fatto,
                [&] { return u.conta("SELECT COUNT(*) FROM Utenti WHERE UserID = 'carlo'") == 1; });
            QCOMPARE(u.conta("SELECT COUNT(*) FROM Utenti"), utenti + (fatto ? 1 : 0));
        } else if (azione == "edit") {
            bar->Edit();
            w.txtCognome->setText("Bianchi Neri");
            agisci(
                u, "Utenti", Tenuta(tenuta), [&] { bar->Update(); }, &fatto,
                [&] { return u.conta("SELECT COUNT(*) FROM Utenti WHERE Cognome = 'Bianchi Neri'") == 1; });
        } else {
            agisci(
                u, "Utenti", Tenuta(tenuta), [&] { bar->Delete(); }, &fatto,
                [&] { return u.conta("SELECT COUNT(*) FROM Utenti WHERE IDUtente = 3") == 0; }, true);
            QCOMPARE(u.conta("SELECT COUNT(*) FROM Utenti"), utenti - (fatto ? 1 : 0));
        }
    }

    // A document type and a municipality go through the record bar too.
    void tipoDocumento_data() { righe(); }
    void tipoDocumento() {
        QFETCH(QString, azione);
        QFETCH(int, tenuta);
        Ufficio u;
        QVERIFY(u.ok);
        QVERIFY(
            u.c.exec("INSERT INTO TipiDocumento (IDTipoDocumento, Descrizione) VALUES (90, 'Circolare')"));
        frmArchiviDiBase w(u.finestre);
        w.Form_Activate();
        archivio(u, w.BarraNavigazioneDocumenti, {"TipiDocumento", "IDTipoDocumento", "Descrizione", "90"},
                 w.txtDescrizioneDocumento, azione, Tenuta(tenuta));
    }

    void comune_data() { righe(); }
    void comune() {
        QFETCH(QString, azione);
        QFETCH(int, tenuta);
        Ufficio u;
        QVERIFY(u.ok);
        QVERIFY(u.c.exec(
            "INSERT INTO Paesi (IDPaese, Paese, CAP, Provincia) VALUES (900, 'Borgo', '40100', 'BO')"));
        frmComuni w(u.finestre);
        archivio(u, w.BarraNavigazioneComuni, {"Paesi", "IDPaese", "Paese", "900"},
                 w.txtCasellaInserimento[1], azione, Tenuta(tenuta));
    }

    // A contact's referent and a filing-scheme title, written by their own routines.
    void referente_data() { righe(); }
    void referente() {
        QFETCH(QString, azione);
        QFETCH(int, tenuta);
        Ufficio u;
        QVERIFY(u.ok);
        QVERIFY(
            u.c.exec("INSERT INTO Contatti (IDContatto, IDStatoGiuridico, RagioneSociale, IDCountry) VALUES "
                     "('C0000001', 3, 'Acme', 1)"));
        QVERIFY(
            u.c.exec("INSERT INTO Referenti (IDContatto, Cognome, Nome) VALUES ('C0000001', 'Neri', 'Ugo')"));
        const QString id = u.c.scalar("SELECT MAX(IDReferente) FROM Referenti").toString();
        frmAnagrafica f(u.finestre);
        f.frmActivate();
        f.BarraNavigazioneAnagrafica->MoveTo("C0000001");
        f.VisualizzaReferente(id);
        bool fatto = false;
        if (azione == "delete") {
            agisci(
                u, "Referenti", Tenuta(tenuta), [&] { f.cmd_Click(3); }, &fatto,
                [&] { return u.conta("SELECT COUNT(*) FROM Referenti") == 0; }, true);
            return;
        }
        f.cmd_Click(azione == "new" ? 0 : 1);
        f.ImpostaTesto(frmAnagrafica::CasellaCognomeReferente, "Rossi");
        agisci(
            u, "Referenti", Tenuta(tenuta), [&] { f.cmd_Click(2); }, &fatto,
            [&] { return u.conta("SELECT COUNT(*) FROM Referenti WHERE Cognome = 'Rossi'") == 1; });
        QCOMPARE(u.conta("SELECT COUNT(*) FROM Referenti"), azione == "new" && fatto ? 2 : 1);
        if (!fatto) // the typed name stays for another try
            QCOMPARE(f.Testo(frmAnagrafica::CasellaCognomeReferente), QString("Rossi"));
    }

    void titolo_data() { righe(); }
    void titolo() {
        QFETCH(QString, azione);
        QFETCH(int, tenuta);
        Ufficio u;
        QVERIFY(u.ok);
        QVERIFY(u.c.exec("INSERT INTO Titoli (IDTitolo, Titolo, Descrizione) VALUES (1, 1, 'Affari')"));
        frmTitolario f(u.finestre);
        f.tvTitolario_NodeClick(NodoDaChiave(f.findChild<QTreeWidget *>("tvTitolario"), "_1"));
        bool fatto = false;
        if (azione == "delete") {
            agisci(
                u, "Titoli", Tenuta(tenuta), [&] { f.ToolbarTitolo_ButtonClick("Elimina"); }, &fatto,
                [&] { return u.conta("SELECT COUNT(*) FROM Titoli") == 0; }, true);
            return;
        }
        f.ToolbarTitolo_ButtonClick(azione == "new" ? "Nuovo" : "Modifica");
        f.findChild<QLineEdit *>("txtTitolo")->setText("Personale");
        agisci(
            u, "Titoli", Tenuta(tenuta), [&] { f.ToolbarTitolo_ButtonClick("Salva"); }, &fatto,
            [&] { return u.conta("SELECT COUNT(*) FROM Titoli WHERE Descrizione = 'Personale'") == 1; });
        QCOMPARE(u.conta("SELECT COUNT(*) FROM Titoli"), azione == "new" && fatto ? 2 : 1);
        QCOMPARE(f.StatoModifica().isEmpty(), fatto);
    }

    // "Modifica record" on a record another computer deleted meanwhile says
    // so (TS04) and opens no edit.
    void modificaDiUnRecordEliminato_data() { finestre(); }
    void modificaDiUnRecordEliminato() {
        QFETCH(QString, finestra);
        CostoHashMinimo costo;
        Ufficio u;
        QVERIFY(u.ok);
        ImpostaCartellaProgramma(QStringLiteral(VELTRONA_SOURCE_DIR "/share"));
        Finestra f = apri(u, finestra);
        QVERIFY(f.bar);
        QCOMPARE(f.bar->FonteDati()->currentKey().toString(), f.chiave);
        QVERIFY(u.c.exec("DELETE FROM DettaglioSettoriUtenti"));
        QVERIFY2(u.c.exec(QStringLiteral("DELETE FROM %1 WHERE %2 = ?").arg(f.tabella, f.colonna),
                          {f.colonna == "IDContatto" ? QVariant(f.chiave) : QVariant(f.chiave.toInt())}),
                 qPrintable(u.c.lastError()));
        f.bar->button(vlt::rekalon::Pulsante::Modifica)->trigger();
        QCOMPARE(u.avvisi(), QStringList{LeggiStringaLingua("TS04")});
        QCOMPARE(u.riquadri().value(0).title, LeggiStringaLingua("CZ10"));
        QVERIFY(f.bar->State() != vlt::rekalon::Modifica);
    }

    // A new record while another program holds the database past the bound:
    // the answer comes within the bound, though each of the connection's own
    // waits for a lock is most of it.
    void nuovoEntroIlLimite_data() {
        QTest::addColumn<QString>("finestra");
        QTest::newRow("case") << "case";
        QTest::newRow("contact") << "contact";
    }
    void nuovoEntroIlLimite() {
        QFETCH(QString, finestra);
        constexpr int attesaLock = 1000, limite = 1200;
        Ufficio u;
        QVERIFY(u.ok);
        QVERIFY(ApriDatabaseDiProva(u.finestre, IndirizzoDatabaseDiProva(u.c), attesaLock));
        u.finestre.setWriteWaitMs(limite);
        Finestra f = apri(u, finestra);
        QVERIFY(f.bar);
        f.bar->setSaveWaitMs(limite);
        const int prima = u.conta("SELECT COUNT(*) FROM " + f.tabella);
        f.bar->Addnew();
        QCOMPARE(f.bar->State(), int(vlt::rekalon::Inserimento));
        if (finestra == "case") {
            auto *p = f.proprietaria->findChild<PannelloPratica *>();
            QVERIFY(p);
            p->casella(PannelloPratica::CasellaTitolo)->setText("Nuova");
        } else {
            auto *a = static_cast<frmAnagrafica *>(f.proprietaria.get());
            a->cmbStatoGiuridico->setCurrentIndex(a->cmbStatoGiuridico->findText("Persona fisica"));
            a->ImpostaTesto(frmAnagrafica::CasellaRagioneSociale, "Gialli");
            a->cmbNazione->setCurrentIndex(0);
        }
        qint64 risposta = 0;
        {
            AltroProgramma altro(IndirizzoDatabaseDiProva(u.c), f.tabella, Tenuta::Lunga, 20000, u.pid());
            QVERIFY(altro.tiene());
            QElapsedTimer tempo;
            tempo.start();
            f.bar->Update();
            risposta = tempo.elapsed();
        }
        QCOMPARE(u.avvisi(), QStringList{LeggiStringaLingua("DB07")});
        QCOMPARE(u.conta("SELECT COUNT(*) FROM " + f.tabella), prima);
        QCOMPARE(f.bar->State(), int(vlt::rekalon::Inserimento));
        QVERIFY2(risposta < limite + attesaLock / 3, qPrintable(QString::number(risposta)));
    }

    // "Duplica" while another program holds the record's table for less
    // than the bound: no box, and the window's copy handler runs once,
    // after the wait.
    void duplicaSottoUnBloccoBreve_data() { finestre(); }
    void duplicaSottoUnBloccoBreve() {
        QFETCH(QString, finestra);
        CostoHashMinimo costo;
        Ufficio u;
        QVERIFY(u.ok);
        Finestra f = apri(u, finestra);
        QVERIFY(f.bar);
        QVERIFY(f.bar->button(vlt::rekalon::Pulsante::Duplica)->isEnabled());
        QSignalSpy copie(f.bar, &vlt::rekalon::Rekalon8_ML::Clone);
        bool fatto = false;
        agisci(
            u, f.tabella, Tenuta::Breve, [&] { f.bar->button(vlt::rekalon::Pulsante::Duplica)->trigger(); },
            &fatto, [&] { return f.bar->State() == vlt::rekalon::Inserimento; });
        QCOMPARE(copie.count(), 1);
        f.bar->Annulla();
    }
};

QTEST_MAIN(TstHeldRecords)
#include "tst_held_records.moc"
