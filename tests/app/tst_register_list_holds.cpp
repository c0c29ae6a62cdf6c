// Whether the register's new list holds the entry on show, as the record bar
// asks after every search: a row read already answers at once, any other
// entry is read at its key alone, never through every match of the text,
// for every way a clerk sees entries.

#include "RegistroDiProva.h"
#include "StatoRegistroDiProva.h"
#include "app/register/PannelloFiltro.h"
#include "app/register/frmProtocollo.h"
#include "controls/list-view/Sorvane8_ML.h"
#include "core/text/Language.h"
#include "platform/dialogs/Dialogs.h"

#include <QApplication>
#include <QLineEdit>
#include <QRegularExpression>
#include <QtTest>

#include <memory>

namespace {

constexpr int kPrima = 1001, kUltima = 13000;

// The five entries of RegistroDiProva, then 12,000 of this year: "Richiesta"
// in one subject in five, a further recipient of every third entry,
// "Ufficio richieste" for one in seven of them; sector 1 holds 16 %, sector 4 one in 500, sectors
// 2 and 3 the rest. Registered by users 1 to 4 in turn; luisa (3) sees her
// own entries of sectors 2 and 3 and those notified to her, "pochi" (4)
// sector 4 and two notified entries.
struct Cresciuto : Registro {
    Cresciuto() {
        const QString data = QDate::currentDate().toString(QStringLiteral("yyyy-01-01 10:00:00"));
        ok = ok && PreparaStatoRegistro(w, c) &&
             c.exec("INSERT INTO Settori (IDSettore, Settore, GestitoDaTuttiGliUtenti) VALUES (4, "
                    "'Archivio', 0)") &&
             c.exec("INSERT INTO Utenti (IDUtente, UserID) VALUES (4, 'pochi')") &&
             c.exec("INSERT INTO DettaglioSettoriUtenti (IDSettore, IDUtente) VALUES (4, 4)") &&
             c.exec("UPDATE Utenti SET VisualizzaSoloPropri = 1 WHERE IDUtente = 3") &&
             c.exec(QStringLiteral(
                        "WITH RECURSIVE n(i) AS (SELECT %1 UNION ALL SELECT i + 1 FROM n WHERE i < %2) "
                        "INSERT INTO Protocolli (IDProtocollo, NumProtocollo, DataProtocollo, EntrataUscita, "
                        "IDSettore, IDTipoCorrispondenza, IDTipoDocumento, IDUtente, Oggetto) "
                        "SELECT i, i, ?, 1, CASE WHEN i % 500 = 0 THEN 4 WHEN (i * 37) % 100 < 16 THEN 1 "
                        "ELSE 2 + i % 2 END, 1, 1, 1 + i % 4, CASE WHEN i % 5 = 0 THEN 'Richiesta n. ' "
                        "ELSE 'Altro n. ' END || i FROM n")
                        .arg(kPrima)
                        .arg(kUltima),
                    {data}) &&
             c.exec(QStringLiteral(
                        "WITH RECURSIVE n(i) AS (SELECT %1 UNION ALL SELECT i + 3 FROM n WHERE i < %2) "
                        "INSERT INTO DettaglioProtocolliClienti (IDProtocollo, MittenteDestinatario) "
                        "SELECT i, CASE WHEN i % 7 = 0 THEN 'Ufficio richieste' ELSE 'Ufficio tecnico' "
                        "END FROM n")
                        .arg(kPrima + 2)
                        .arg(kUltima - 3)) &&
             c.exec("INSERT INTO DettaglioProtocolliUtenti (IDProtocollo, IDUtente) VALUES "
                    "(1010, 3), (2020, 3), (3031, 3), (1001, 4), (4001, 4)") &&
             c.exec("ANALYZE");
    }
    static bool settoreDi(int i, int settore) {
        const int s = i % 500 == 0 ? 4 : (i * 37) % 100 < 16 ? 1 : 2 + i % 2;
        return s == settore;
    }
    static bool conParola(int i) { return i % 5 == 0 || i % 21 == 0; }
    // Whom the grown entry is shown to, as the visibility reads it.
    static bool vista(int utente, int i) {
        const int autore = 1 + i % 4;
        switch (utente) {
        case 1:
            return true;
        case 2:
            return settoreDi(i, 1);
        case 3:
            return ((settoreDi(i, 2) || settoreDi(i, 3)) && autore == 3) || i == 1010 || i == 2020 ||
                   i == 3031;
        default:
            return settoreDi(i, 4) || i == 1001 || i == 4001;
        }
    }
};

} // namespace

class TstRegisterListHolds : public QObject {
    Q_OBJECT
    std::unique_ptr<Cresciuto> m_registro;
private slots:
    void initTestCase() {
        QLocale::setDefault(QLocale(QLocale::Italian, QLocale::Italy));
        ImpostaCartellaProgramma(QStringLiteral(VELTRONA_SOURCE_DIR "/share"));
    }
    void cleanup() {
        Stato().IDUtenteCorrente = 0;
        Stato().PermessiUtente = PermessiUtenteT();
    }
    void cleanupTestCase() { m_registro.reset(); }
    void entrataLettaALaSuaChiave_data();
    void entrataLettaALaSuaChiave();
};

void TstRegisterListHolds::entrataLettaALaSuaChiave_data() {
    QTest::addColumn<int>("utente");
    QTest::addColumn<bool>("questAnno");
    const char *const chi[] = {"", "administrator", "one sector", "own entries and notified", "few entries"};
    for (int utente = 1; utente <= 4; ++utente)
        for (bool anno : {false, true})
            QTest::newRow(qPrintable(QStringLiteral("%1, %2").arg(QLatin1String(chi[utente]),
                                                                  anno ? QStringLiteral("this year")
                                                                       : QStringLiteral("every year"))))
                << utente << anno;
}

// After a search for a common word: the list's first row is held without a
// statement; an older match, an entry without the word and one the clerk
// does not see are each told right, the text index read at the entry's key
// (SQLite: fewer engine steps than the word has matches, where every match
// was first collected; the server reads the register by its key, nothing
// sorted).
void TstRegisterListHolds::entrataLettaALaSuaChiave() {
    QFETCH(int, utente);
    QFETCH(bool, questAnno);
    if (!m_registro)
        m_registro = std::make_unique<Cresciuto>();
    QVERIFY(m_registro->ok);
    vlt::db::Connection &c = m_registro->c;
    Stato().IDUtenteCorrente = utente;
    Stato().PermessiUtente.VisualizzaSoloPropri = utente == 3;
    vlt::dialogs::Script script;
    frmProtocollo w(c, utente);
    w.resize(1280, 900);
    w.show();
    QApplication::processEvents();
    PannelloFiltro *p = w.filtro();
    p->txtTesto->setText(QStringLiteral("richiesta"));
    if (questAnno) {
        p->ImpostaDatePredefinite(false);
    } else {
        p->txtDataProtDa->clear();
        p->txtDataProtA->clear();
    }
    w.cmdFiltraProtocollo_Click();
    QApplication::processEvents();
    vlt::db::PagedQueryModel *m = w.lista()->rst();
    QVERIFY(m && m->isValid());
    if (utente == 3) {
        // Once the window answers nothing more is read on its connection.
        const qint64 letture = c.statementsRun();
        QTest::qWait(600);
        QCOMPARE(c.statementsRun(), letture);
    }

    // The plain scan, newest first.
    QList<int> trovate;
    int parola = 0;
    for (int i = kUltima; i >= kPrima; --i) {
        parola += Cresciuto::conParola(i);
        if (Cresciuto::conParola(i) && Cresciuto::vista(utente, i))
            trovate << i;
    }
    QVERIFY(!trovate.isEmpty());
    QCOMPARE(m->rowKey(0).toInt(), trovate.first());

    const qint64 prima = c.statementsRun();
    QVERIFY(m->holdsKey(m->rowKey(0)));
    QCOMPARE(c.statementsRun(), prima);

    struct Caso {
        int chiave;
        bool tenuta;
    };
    QList<Caso> casi;
    // The oldest match lies past the rows read when there are many.
    if (trovate.size() > 2 * m->blockSize())
        casi << Caso{trovate.last(), true};
    for (int i = kPrima; i <= kUltima; ++i)
        if (Cresciuto::vista(utente, i) && !Cresciuto::conParola(i)) {
            casi << Caso{i, false};
            break;
        }
    if (utente != 1)
        for (int i = kPrima; i <= kUltima; ++i)
            if (!Cresciuto::vista(utente, i) && Cresciuto::conParola(i)) {
                casi << Caso{i, false};
                break;
            }
    const bool server = c.dialect() == vlt::db::Dialect::PostgreSQL;
    for (const Caso &caso : std::as_const(casi)) {
        const QString nome = QString::number(caso.chiave);
        QList<vlt::db::SqlCondition> inviate;
        c.setStatementObserver([&](const QString &sql, const QVariantList &valori, qint64) {
            inviate << vlt::db::SqlCondition{sql, valori};
        });
        bool tenuta = !caso.tenuta;
        const qint64 passi = passiDi(c, [&] { tenuta = m->holdsKey(caso.chiave); });
        c.setStatementObserver({});
        QVERIFY2(tenuta == caso.tenuta, qPrintable(nome));
        QCOMPARE(inviate.size(), 1);
        if (!server) {
            QVERIFY2(passi < parola, qPrintable(QStringLiteral("%1: %2 steps").arg(nome).arg(passi)));
            continue;
        }
        // Dates written as the server reads them.
        vlt::db::SqlCondition scritta = inviate.first();
        for (QVariant &v : scritta.values)
            if (v.typeId() == QMetaType::QDateTime)
                v = v.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        const QString piano = pianoServer(c, scritta);
        QVERIFY2(!piano.isEmpty(), qPrintable(c.lastError()));
        QVERIFY2(!piano.contains(QLatin1String("sort")) &&
                     !QRegularExpression(
                          QStringLiteral(
                              "(seq|bitmap heap) scan on (protocolli|dettaglioprotocolliclienti)(\\s|$)"),
                          QRegularExpression::MultilineOption)
                          .match(piano)
                          .hasMatch(),
                 qPrintable(nome + QLatin1Char('\n') + piano));
    }
    QCOMPARE(script.unexpected(), 0);
}

QTEST_MAIN(TstRegisterListHolds)
#include "tst_register_list_holds.moc"
