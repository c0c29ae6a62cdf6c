// The register window as it opens at sign-in, as a server meets it: every
// statement is a round trip and the planner's guess. A clerk of one sector
// is read with his sectors bound as values, by the list and the record bar
// alike, and sees his sector's entries only.

#include "DatabaseDelProgramma.h"
#include "StatoRegistroDiProva.h"
#include "app/main-window/mdiFrmPrincipale.h"
#include "app/register/entry/PannelloProtocollo.h"
#include "app/register/frmProtocollo.h"
#include "controls/list-view/Sorvane8_ML.h"
#include "controls/record-bar/Rekalon8_ML.h"
#include "controls/record-bar/clsADONavigator.h"
#include "core/shell/SezioniMenu.h"
#include "core/startup/RunState.h"
#include "core/text/Language.h"
#include "platform/dialogs/Dialogs.h"

#include <QApplication>
#include <QTreeWidget>
#include <QtTest>

#include <algorithm>
#include <memory>

namespace {

// This year's register: entries 1 and 2 of sector 1, 3 and 4 of sector 2;
// "mario" (user 2) belongs to sector 1 alone, "luca" (user 3) to both and
// sees only his own entries (entry 3).
struct Registro : DatabaseDelProgramma {
    Registro() {
        ok = ok && PreparaStatoRegistro(w, c) &&
             c.exec("INSERT INTO Settori (IDSettore, Settore) VALUES (2, 'Ragioneria')") &&
             c.exec("UPDATE Settori SET GestitoDaTuttiGliUtenti = 0") &&
             c.exec("INSERT INTO Utenti (IDUtente, UserID) VALUES (2, 'mario')") &&
             c.exec("INSERT INTO DettaglioSettoriUtenti (IDSettore, IDUtente) VALUES (1, 2)") &&
             c.exec("INSERT INTO Utenti (IDUtente, UserID, VisualizzaSoloPropri) VALUES (3, 'luca', 1)") &&
             c.exec("INSERT INTO DettaglioSettoriUtenti (IDSettore, IDUtente) VALUES (1, 3), (2, 3)");
        const QString inizio = QDate::currentDate().toString(QStringLiteral("yyyy-01-01 08:00:00"));
        for (int i = 1; ok && i <= 4; ++i)
            ok = c.exec("INSERT INTO Protocolli (IDProtocollo, NumProtocollo, DataProtocollo, EntrataUscita, "
                        "IDSettore, IDTipoCorrispondenza, IDTipoDocumento, IDUtente, Oggetto) "
                        "VALUES (?, ?, ?, 1, ?, 1, 1, ?, 'Lettera')",
                        {i, i, inizio, i <= 2 ? 1 : 2, i == 3 ? 3 : 1});
    }
};

// A statement with its values as one text: the same text twice is the same read.
QString withValues(const QString &sql, const QVariantList &valori) {
    QStringList v;
    for (const QVariant &x : valori)
        v << x.toString();
    return sql.simplified() + QStringLiteral(" | ") + v.join(QLatin1Char(','));
}

// The user of a row as the sign-in leaves him in the run state.
void signIn(Registro &r, int utente) {
    Stato().IDUtenteCorrente = utente;
    Stato().UserIDCorrente = r.c.scalar("SELECT UserID FROM Utenti WHERE IDUtente = ?", {utente}).toString();
    Stato().PermessiUtente.VisualizzaSoloPropri = utente == 3;
}

// The main window shown and active as at sign-in, with the register on
// show; null when it is not.
frmProtocollo *registerShown(mdiFrmPrincipale &m) {
    m.EseguiBackup = [](const QString &) {};
    m.show();
    if (!QTest::qWaitForWindowActive(&m))
        return nullptr;
    QApplication::processEvents();
    return qobject_cast<frmProtocollo *>(m.Sezione(kSezioneProtocollo));
}

// The entries each user of Registro sees.
int entriesSeen(int utente) {
    return utente == 2 ? 2 : utente == 3 ? 1 : 4;
}

} // namespace

class TstRegisterOpening : public QObject {
    Q_OBJECT
    // Rows that only read share one register, made at the first.
    std::unique_ptr<Registro> m_letto;
private slots:
    void initTestCase() {
        QLocale::setDefault(QLocale(QLocale::Italian, QLocale::Italy));
        ImpostaCartellaProgramma(QStringLiteral(VELTRONA_SOURCE_DIR "/share"));
    }
    void cleanupTestCase() { m_letto.reset(); }
    void cleanup() {
        vlt::rekalon::clsADONavigator::setKeysetFrom(100000);
        Stato().IDUtenteCorrente = 0;
        Stato().PermessiUtente = PermessiUtenteT();
    }
    void barraConISettoriComeValori();
    void primaPaginaSenzaLettureRipetute_data();
    void primaPaginaSenzaLettureRipetute();
    void openingReadsEachOnce_data();
    void openingReadsEachOnce();
    void settoreToltoPrimaDellAttivazione();
    void sectionFirstOpening_data();
    void sectionFirstOpening();
};

// On a server a subquery of his sectors gives the planner no figure, and it
// reads the whole register: the bar's reads, as the list's pages, bind them.
void TstRegisterOpening::barraConISettoriComeValori() {
    Registro r;
    QVERIFY(r.ok);
    // The bar walks the keys in SQL, as it does a grown register.
    vlt::rekalon::clsADONavigator::setKeysetFrom(0);
    Stato().IDUtenteCorrente = 2;
    vlt::dialogs::Script script;
    QStringList inviate;
    r.c.setStatementObserver(
        [&](const QString &sql, const QVariantList &, qint64) { inviate << sql.simplified(); });
    {
        frmProtocollo w(r.c, 2);
        w.resize(1280, 900);
        w.show();
        QApplication::processEvents();
        QCOMPARE(w.lista()->RecordCount(), 2);
        vlt::rekalon::Rekalon8_ML *bar = w.BarraNavigazioneRecord();
        auto premi = [&](vlt::rekalon::Pulsante p) {
            bar->button(p)->trigger();
            QApplication::processEvents();
            return w.fraProtocolloCont()->IDProtocolloCorrente();
        };
        QList<int> viste{premi(vlt::rekalon::Pulsante::Ultimo), premi(vlt::rekalon::Pulsante::Primo)};
        std::sort(viste.begin(), viste.end());
        QCOMPARE(viste, QList<int>({1, 2}));
    }
    r.c.setStatementObserver({});
    QCOMPARE(script.unexpected(), 0);
    if (r.c.dialect() != vlt::db::Dialect::PostgreSQL)
        return;
    QVERIFY(!inviate.isEmpty());
    for (const QString &sql : std::as_const(inviate))
        QVERIFY2(!sql.contains(QLatin1String("Protocolli.IDSettore IN (SELECT Settori.IDSettore")),
                 qPrintable(sql));
}

void TstRegisterOpening::primaPaginaSenzaLettureRipetute_data() {
    QTest::addColumn<int>("utente");
    QTest::newRow("administrator") << 1;
    QTest::newRow("one sector") << 2;
    QTest::newRow("own entries") << 3;
}

// From OK at sign-in to the first page, as the program opens it: the main
// window with the program's sections makes the register, shows it and is
// activated. Each read is a round trip on a server: what the register's
// making has just read is not read again as the section and the window are
// shown.
void TstRegisterOpening::primaPaginaSenzaLettureRipetute() {
    QFETCH(int, utente);
    if (!m_letto)
        m_letto = std::make_unique<Registro>();
    Registro &r = *m_letto;
    QVERIFY(r.ok);
    signIn(r, utente);
    vlt::dialogs::Script script;
    QSet<QString> nelFarla, poi;
    bool fatta = false;
    r.c.setStatementObserver([&](const QString &sql, const QVariantList &valori, qint64) {
        (fatta ? poi : nelFarla) << withValues(sql, valori);
    });
    RegistroSezioni sezioni = SezioniProgramma();
    const RegistroSezioni::Fabbrica fabbrica = sezioni.fabbrica(kSezioneProtocollo);
    sezioni.Registra(kSezioneProtocollo, [&](OspiteSezioni &o) {
        FinestraSezione *f = fabbrica(o);
        fatta = true;
        return f;
    });
    {
        mdiFrmPrincipale m(r.c, sezioni);
        QVERIFY(fatta);
        frmProtocollo *w = registerShown(m);
        QVERIFY(w);
        QCOMPARE(w->lista()->RecordCount(), entriesSeen(utente));
        r.c.setStatementObserver({});
    }
    QCOMPARE(script.unexpected(), 0);
    QVERIFY(!nelFarla.isEmpty());
    const QSet<QString> ripetute = poi & nelFarla;
    QVERIFY2(ripetute.isEmpty(), qPrintable(QStringList(ripetute.cbegin(), ripetute.cend()).join('\n')));
}

void TstRegisterOpening::openingReadsEachOnce_data() {
    primaPaginaSenzaLettureRipetute_data();
}

// From OK at sign-in to the register answering, on a connection that has
// read nothing yet: the same statement with the same values is sent once,
// as nothing is written in between. The filing scheme's tree (for the
// entry and for the filter), his visibility (for the bar and the window) and
// a table's schema (its name, statement, columns, keys) are read once each.
// Only the checks for another program's change are asked again.
void TstRegisterOpening::openingReadsEachOnce() {
    QFETCH(int, utente);
    Registro r;
    QVERIFY(r.ok);
    QVERIFY(r.c.exec("INSERT INTO Titoli (IDTitolo, Titolo, Descrizione) VALUES (1, 1, 'Affari')"));
    QVERIFY(
        r.c.exec("INSERT INTO Classi (IDClasse, IDTitolo, Classe, Descrizione) VALUES (1, 1, 2, 'Nomine')"));
    QVERIFY(r.c.reopen());
    signIn(r, utente);
    vlt::dialogs::Script script;
    QHash<QString, int> inviate;
    r.c.setStatementObserver(
        [&](const QString &sql, const QVariantList &valori, qint64) { ++inviate[withValues(sql, valori)]; });
    {
        mdiFrmPrincipale m(r.c);
        frmProtocollo *w = registerShown(m);
        QVERIFY(w);
        QCOMPARE(w->lista()->RecordCount(), entriesSeen(utente));
        QCOMPARE(w->fraProtocolloCont()->tvTitolario->topLevelItemCount(), 1);
        QCOMPARE(w->findChild<QTreeWidget *>(QStringLiteral("tvTitolarioFiltro"))->topLevelItemCount(), 1);
        r.c.setStatementObserver({});
    }
    QCOMPARE(script.unexpected(), 0);
    // Another program's change of the schema or of the rows; the sectors as
    // values, read by the list's own statement as by the bar's.
    const QStringList ogniVolta{QStringLiteral("PRAGMA schema_version"), QStringLiteral("data_version"),
                                QStringLiteral("txid_current_snapshot"), QStringLiteral("AS vlt_k(k)")};
    QStringList ripetute;
    for (auto it = inviate.cbegin(); it != inviate.cend(); ++it)
        if (it.value() > 1 && std::none_of(ogniVolta.cbegin(), ogniVolta.cend(),
                                           [&](const QString &s) { return it.key().contains(s); }))
            ripetute << QString::number(it.value()) + QStringLiteral("x ") + it.key();
    QVERIFY2(ripetute.isEmpty(), qPrintable(ripetute.join('\n')));
}

// His sectors changed by another program after the register read them and
// before the window was first active: the window's next activation follows
// what the register shows, not what was stored when it became active.
void TstRegisterOpening::settoreToltoPrimaDellAttivazione() {
    Registro r;
    QVERIFY(r.ok);
    QVERIFY(r.c.exec("INSERT INTO DettaglioSettoriUtenti (IDSettore, IDUtente) VALUES (2, 2)"));
    Stato().IDUtenteCorrente = 2;
    Stato().UserIDCorrente = QStringLiteral("mario");
    vlt::dialogs::Script script;
    auto chiavi = [](frmProtocollo *w) {
        QList<int> k;
        for (int i = 0; i < w->lista()->RecordCount(); ++i)
            k << w->lista()->rst()->rowKey(i).toInt();
        std::sort(k.begin(), k.end());
        return k;
    };
    mdiFrmPrincipale m(r.c);
    m.EseguiBackup = [](const QString &) {};
    auto *w = qobject_cast<frmProtocollo *>(m.Sezione(kSezioneProtocollo));
    QVERIFY(w);
    QCOMPARE(chiavi(w), QList<int>({1, 2, 3, 4}));
    QVERIFY(r.c.exec("DELETE FROM DettaglioSettoriUtenti WHERE IDSettore = 2 AND IDUtente = 2"));
    m.show();
    QVERIFY(QTest::qWaitForWindowActive(&m));
    // Back from another program's window.
    QWidget altra;
    altra.show();
    altra.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&altra));
    m.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&m));
    QTRY_COMPARE(chiavi(w), QList<int>({1, 2}));
    QCOMPARE(script.unexpected(), 0);
}

void TstRegisterOpening::sectionFirstOpening_data() {
    QTest::addColumn<QString>("sezione");
    QTest::addColumn<int>("utente");
    QTest::newRow("cases, administrator") << kSezionePratiche << 1;
    QTest::newRow("cases, one sector") << kSezionePratiche << 2;
    QTest::newRow("contacts, one sector") << kSezioneAnagrafica << 2;
}

// A section opened for the first time from the register, on a server a
// round trip each: what it read as it was made (the visibility its bar was
// bound with, the cost option and the entries of the case shown, the
// contact groups) is not read again as it is first activated, and leaving
// the register's empty contact filter does not read the register again.
void TstRegisterOpening::sectionFirstOpening() {
    QFETCH(QString, sezione);
    QFETCH(int, utente);
    Registro r;
    QVERIFY(r.ok);
    QVERIFY(r.c.exec("INSERT INTO Pratiche (IDPratica, Titolo, IDSettore) VALUES (1, 'Appalto', 1)"));
    QVERIFY(r.c.exec("UPDATE Protocolli SET IDPratica = 1 WHERE IDProtocollo = 1"));
    QVERIFY(r.c.exec("INSERT INTO Contatti (IDContatto, RagioneSociale) VALUES ('C0000001', 'Rossi')"));
    QVERIFY(r.c.exec("INSERT INTO GruppiContatti (IDGruppo, Gruppo) VALUES (1, 'Fornitori')"));
    signIn(r, utente);
    vlt::dialogs::Script script;
    QHash<QString, int> inviate;
    {
        mdiFrmPrincipale m(r.c);
        QVERIFY(registerShown(m));
        r.c.setStatementObserver(
            [&](const QString &sql, const QVariantList &, qint64) { ++inviate[sql.simplified()]; });
        QVERIFY(m.VaiASezione(sezione));
        QApplication::processEvents();
        r.c.setStatementObserver({});
    }
    QCOMPARE(script.unexpected(), 0);
    QVERIFY(!inviate.isEmpty());
    auto volte = [&](const QString &parte) {
        int n = 0;
        for (auto it = inviate.cbegin(); it != inviate.cend(); ++it)
            if (it.key().contains(parte))
                n += it.value();
        return n;
    };
    const struct {
        const char *parte;
        int massimo;
    } letture[] = {
        {"FROM DettaglioPraticheUtenti WHERE IDUtente", 1},   // the cases' condition
        {"FROM DettaglioProtocolliUtenti WHERE IDUtente", 1}, // the entries' condition
        {"AttivaCostoProtocollo FROM Opzioni", 1},
        {"FROM GruppiContatti", 1},
        {"AS NumeroProtocollo", 0}, // the register's list
    };
    for (const auto &l : letture)
        QVERIFY2(
            volte(QLatin1String(l.parte)) <= l.massimo,
            qPrintable(
                QStringLiteral("%1: %2").arg(QLatin1String(l.parte)).arg(volte(QLatin1String(l.parte)))));
}

QTEST_MAIN(TstRegisterOpening)
#include "tst_register_opening.moc"
