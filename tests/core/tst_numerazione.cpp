/*
 * Checks how register entries get their yearly numbers: one sequence for the year, or separate
 * ones by direction, by sector or by both, as two switches in the Opzioni table say. The tests lay
 * down rows with plain SQL or through RegistraProtocollo, then compare previews, saved numbers and
 * the IssuedNumbers ledger with values worked out by hand. Tests that only read entries share one
 * filled database and set its switches before reading; tests that write build their own. A
 * dialogs::Script records message boxes so that they can be counted and read. Other tests close
 * the connection, hold the database busy, upgrade an old file or let two worker processes register
 * at once.
 */
#include "DatabaseDelProgramma.h"
#include "ForeignSession.h"
#include "TestDatabase.h"
#include "TestWorld.h"
#include "core/cases/Pratiche.h"
#include "core/database/DatabaseSchema.h"
#include "core/database/SchemaUpgrade.h"
#include "core/register/NumerazioneProtocolli.h"
#include "core/register/SalvataggioProtocollo.h"
#include "core/startup/RunState.h"
#include "core/text/Language.h"
#include "platform/db/QueuedWriteTransaction.h"
#include "platform/db/Recordset.h"
#include "platform/dialogs/Dialogs.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QtTest>
#include <memory>
#include <optional>

namespace {

// Sectors 1 (seeded), 2 and 3; the numbering switches off.
struct Registro : DatabaseDelProgramma {
    // A QVERIFY here would only leave the constructor, so a failed insert is kept in ok and the
    // tests check that before relying on the data. The && keeps an earlier failure from being
    // overwritten.
    Registro() {
        ok = ok && c.exec("INSERT INTO Settori (IDSettore, Settore) VALUES (2, 'Ragioneria'), (3, 'Ufficio "
                          "d''igiene')");
    }
    // Stores a row with the key and number the caller picks, going past RegistraProtocollo, so a
    // test can lay down whatever starting state it needs. Sector 0 means none and is bound as
    // NULL, not as a sector with key 0.
    bool voce(int id, int num, const QString &data, int verso, int settore) {
        return c.exec(
            "INSERT INTO Protocolli (IDProtocollo, NumProtocollo, DataProtocollo, EntrataUscita, IDSettore) "
            "VALUES (?, ?, ?, ?, ?)",
            {id, num, data, verso, settore ? QVariant(settore) : QVariant()});
    }
    // Entries in the shape of separate sequences by direction and sector.
    bool anni() {
        // Number 40 sits one second before 2024 and number 3 in the last second of 2024, so a slip
        // at either year boundary changes the expected results. In 2024 incoming sector 1 holds 1
        // and 2, outgoing sector 1 holds 1, incoming sector 2 holds 1 and outgoing sector 2 holds
        // 3.
        return voce(1, 40, "2023-12-31 23:59:59", 1, 1) && voce(2, 1, "2024-01-01 00:00:00", 1, 1) &&
               voce(3, 2, "2024-02-10 09:00:00", 1, 1) && voce(4, 1, "2024-03-05 10:00:00", 2, 1) &&
               voce(5, 1, "2024-04-01 08:00:00", 1, 2) && voce(6, 3, "2024-12-31 23:59:59", 2, 2);
    }
    // Changes the switches without calling AllineaNumerazione; a test that wants the ledger
    // brought into line with them calls that itself afterwards.
    bool opzioni(bool verso, bool settori) {
        return c.exec(
            "UPDATE Opzioni SET ProtocolloSeparatoEntrataUscita = ?, ProtocolloSeparatoPerSettori = ?",
            {verso ? 1 : 0, settori ? 1 : 0});
    }
};

QDateTime giorno(int y, int m, int d) {
    return QDateTime(QDate(y, m, d), QTime(0, 0));
}

} // namespace

// Qt Test runs the private slots in the order declared here, and a slot ending in _data supplies
// the rows for the slot it is named after. The names given to addColumn must match those in
// QFETCH, with the same types, or the row fails when it runs.
class TstNumerazione : public QObject {
    Q_OBJECT
private slots:
    // Dates are shown in the office's short form (day first).
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::Italian, QLocale::Italy)); }
    // Lets go of the shared database while the test run is still going on, rather than when the
    // test object is destroyed.
    void cleanupTestCase() { m_anni.reset(); }
    void prossimoNumero_data();
    void prossimoNumero();
    void dataUltimo_data();
    void dataUltimo();
    void dateVicine_data();
    void dateVicine();
    void ultimoDellAnnoIgnoraLeSerie();
    void contiEPratiche();
    void switchDaOpzioni();
    void opzioniDiUnAltroComputer();
    void prossimoNumeroGuasti();
    void registraInOgniSerie();
    void registraControlloEFallimenti();
    void registraInPocheIstruzioni_data();
    void registraInPocheIstruzioni();
    void correzioniMantengonoIlNumero();
    void cambioDelleOpzioniConDati();
    void aggiornamentoRiempieIlRegistro();
    void connessioneChiusa();
    void databaseOccupato();
    void dueProcessiNonCondividonoNumeri_data();
    void dueProcessiNonCondividonoNumeri();

private:
    // The entries of Registro::anni(), shared by the tests that only read them.
    Registro &anni() {
        // Built at the first call and then kept, so the many data rows of the reading tests do not
        // each pay for a new database. A failure to fill it stays in ok and is met by the QVERIFY
        // of each test that asks for it.
        if (!m_anni) {
            m_anni = std::make_unique<Registro>();
            m_anni->ok = m_anni->ok && m_anni->anni();
        }
        return *m_anni;
    }
    // The entries must stay as anni() wrote them, since later tests count on them. The switches do
    // not: they keep what the last data row set, so a test calls opzioni() before it reads.
    std::unique_ptr<Registro> m_anni;
};

// The rows ask for the next number under each setting of the two switches. The expected value is
// the highest number among the entries that share the year and the parts the switches split by,
// plus one.
void TstNumerazione::prossimoNumero_data() {
    QTest::addColumn<bool>("perVerso");
    QTest::addColumn<bool>("perSettore");
    QTest::addColumn<int>("anno");
    QTest::addColumn<int>("verso");
    QTest::addColumn<int>("settore");
    QTest::addColumn<int>("atteso");
    // 31 December 23:59:59 of 2023 is no part of 2024, the same time of 2024 is.
    QTest::newRow("one sequence") << false << false << 2024 << 1 << 1 << 4;
    // No entry is dated 2025, so the sequence starts again at 1 and does not go on from 2024.
    QTest::newRow("first of a year") << false << false << 2025 << 1 << 1 << 1;
    // The only entry of 2023 is incoming, in sector 1, with number 40. Asking for outgoing and no
    // sector still gives 41, because with both switches off neither value narrows the search.
    QTest::newRow("year before") << false << false << 2023 << 2 << 0 << 41;
    // Incoming entries of 2024 carry 1, 2 and 1 across two sectors, so the next is 3; outgoing
    // number 3 does not count.
    QTest::newRow("incoming") << true << false << 2024 << 1 << 1 << 3;
    QTest::newRow("outgoing") << true << false << 2024 << 2 << 1 << 4;
    QTest::newRow("sector 1") << false << true << 2024 << 1 << 1 << 3;
    // Sector 2 holds 1 and 3 in 2024. The answer is 4 and not 2: the next number follows the
    // highest one and does not fill a gap.
    QTest::newRow("sector 2") << false << true << 2024 << 2 << 2 << 4;
    // Sector 3 exists but has no entries, so its sequence begins at 1.
    QTest::newRow("first of a sector") << false << true << 2024 << 1 << 3 << 1;
    // Without a sector there is no sector sequence to follow, so the highest number of the whole
    // year, 3, is used and gives 4. In the next row the direction still applies, and the incoming
    // maximum of 2 gives 3.
    QTest::newRow("no sector: whole year") << false << true << 2024 << 1 << 0 << 4;
    QTest::newRow("no sector: direction") << true << true << 2024 << 1 << 0 << 3;
    QTest::newRow("in, sector 1") << true << true << 2024 << 1 << 1 << 3;
    // Only entry 4, with number 1, is both outgoing and in sector 1, hence 2. The next two rows
    // rest on one entry each as well: entry 5 with number 1 and entry 6 with number 3.
    QTest::newRow("out, sector 1") << true << true << 2024 << 2 << 1 << 2;
    QTest::newRow("in, sector 2") << true << true << 2024 << 1 << 2 << 2;
    QTest::newRow("out, sector 2") << true << true << 2024 << 2 << 2 << 4;
}

void TstNumerazione::prossimoNumero() {
    QFETCH(bool, perVerso);
    QFETCH(bool, perSettore);
    QFETCH(int, anno);
    QFETCH(int, verso);
    QFETCH(int, settore);
    QFETCH(int, atteso);
    Registro &r = anni();
    QVERIFY(r.ok && r.opzioni(perVerso, perSettore));
    vlt::dialogs::Script script;
    // Noon on 1 July lies away from both ends of the year, so the year alone decides which entries
    // are counted.
    QCOMPARE(GeneraProgressivoProtocollo(r.c, QDateTime(QDate(anno, 7, 1), QTime(12, 0)), {verso, settore}),
             atteso);
    // A normal preview must not show a message; a failed one would report itself here even if it
    // happened to return the right number.
    QCOMPARE(script.shown().size(), 0);
}

// The test asks for the date of the latest entry in a sequence, with incoming as the direction.
// The direction matters only in the rows where perVerso is true.
void TstNumerazione::dataUltimo_data() {
    QTest::addColumn<bool>("perVerso");
    QTest::addColumn<bool>("perSettore");
    QTest::addColumn<int>("anno");
    QTest::addColumn<int>("settore");
    QTest::addColumn<QString>("attesa");
    QTest::newRow("one sequence") << false << false << 2024 << 1 << "2024-12-31 23:59:59";
    QTest::newRow("incoming") << true << false << 2024 << 1 << "2024-04-01 08:00:00";
    // The latest entry of sector 1 is number 4 by key, an outgoing one. It counts here because
    // this row splits by sector alone; the next row adds the direction and falls back to 10
    // February.
    QTest::newRow("sector 1") << false << true << 2024 << 1 << "2024-03-05 10:00:00";
    QTest::newRow("in, sector 1") << true << true << 2024 << 1 << "2024-02-10 09:00:00";
    // With no entry in 2025 the result is the day before the year begins, at midnight. It is not
    // the time of entry 6, which was stored on that same day at 23:59:59.
    QTest::newRow("none: 31 December before") << false << false << 2025 << 1 << "2024-12-31 00:00:00";
    // Split by sector with no sector chosen matches no entry.
    QTest::newRow("no sector") << false << true << 2024 << 0 << "2023-12-31 00:00:00";
}

void TstNumerazione::dataUltimo() {
    QFETCH(bool, perVerso);
    QFETCH(bool, perSettore);
    QFETCH(int, anno);
    QFETCH(int, settore);
    QFETCH(QString, attesa);
    Registro &r = anni();
    QVERIFY(r.ok && r.opzioni(perVerso, perSettore));
    // The day passed in is 1 June, yet the first row expects 31 December: the search covers the
    // whole year and does not stop at the given day.
    QCOMPARE(DataUltimoProtocolloDellAnno(r.c, giorno(anno, 6, 1), {1, settore}),
             QDateTime::fromString(attesa, "yyyy-MM-dd HH:mm:ss"));
}

// For a given number the test expects the dates between which its own date may lie. Where there is
// no lower number the bound is 1 January, and where there is no higher one it is 31 December.
void TstNumerazione::dateVicine_data() {
    QTest::addColumn<bool>("perVerso");
    QTest::addColumn<bool>("perSettore");
    QTest::addColumn<int>("numero");
    QTest::addColumn<int>("settore");
    QTest::addColumn<QString>("precedente");
    QTest::addColumn<QString>("successivo");
    // The latest date of all lower numbers, the earliest of all higher ones.
    QTest::newRow("number 2") << false << false << 2 << 1 << "01/04/2024"
                              << "31/12/2024";
    QTest::newRow("number 1") << false << false << 1 << 1 << "01/01/2024"
                              << "10/02/2024";
    // The lower numbers are 1, 1, 1 and 2. The latest of their dates is 1 April, which belongs to
    // a number 1, and not 10 February, the date of number 2. Nothing is above 3, so the upper
    // bound is the end of the year.
    QTest::newRow("highest") << false << false << 3 << 1 << "01/04/2024"
                             << "31/12/2024";
    QTest::newRow("in, sector 1, 1") << true << true << 1 << 1 << "01/01/2024"
                                     << "10/02/2024";
    QTest::newRow("in, sector 1, 2") << true << true << 2 << 1 << "01/01/2024"
                                     << "31/12/2024";
    // Sector 2 has no number 2, only 1 and 3, so the number asked for need not be stored. Its
    // neighbours give 1 April and 31 December.
    QTest::newRow("sector 2, 2") << false << true << 2 << 2 << "01/04/2024"
                                 << "31/12/2024";
    // Splitting by sector with none chosen finds no entries, so both bounds are the ends of the
    // year.
    QTest::newRow("no sector") << false << true << 2 << 0 << "01/01/2024"
                               << "31/12/2024";
}

void TstNumerazione::dateVicine() {
    QFETCH(bool, perVerso);
    QFETCH(bool, perSettore);
    QFETCH(int, numero);
    QFETCH(int, settore);
    QFETCH(QString, precedente);
    QFETCH(QString, successivo);
    Registro &r = anni();
    QVERIFY(r.ok && r.opzioni(perVerso, perSettore));
    // The results come back in two global variables. Filling them with a value no row expects
    // keeps the result of an earlier row from passing for this one.
    DataProtocolloPrecedente = "x";
    DataProtocolloSuccessivo = "x";
    // The date is text in day-first form, which relies on the Italian locale set in initTestCase.
    DataProtocolliPrecedenteESuccessivo(r.c, numero, "15/05/2024", {1, settore});
    QCOMPARE(DataProtocolloPrecedente, precedente);
    QCOMPARE(DataProtocolloSuccessivo, successivo);
}

void TstNumerazione::ultimoDellAnnoIgnoraLeSerie() {
    Registro &r = anni();
    QVERIFY(r.ok && r.opzioni(true, true));
    // The result is a key and not a number: entry 6 is the last of 2024 though its number is 3,
    // and entry 1 the last of 2023 though its number is 40. Both switches are on and make no
    // difference. A year without entries gives 0.
    QCOMPARE(UltimoProtocolloDellAnno(r.c, giorno(2024, 3, 1)), 6);
    QCOMPARE(UltimoProtocolloDellAnno(r.c, giorno(2023, 3, 1)), 1);
    QCOMPARE(UltimoProtocolloDellAnno(r.c, giorno(2022, 3, 1)), 0);
}

void TstNumerazione::contiEPratiche() {
    Registro r;
    QVERIFY(r.ok);
    // Counts the sectors used by entries, so it is 0 while Protocolli is empty, although Settori
    // already holds three rows.
    QCOMPARE(NumSettoriProtocollo(r.c), 0);
    QCOMPARE(GeneraProgressivoPratica(r.c), 1);
    QVERIFY(r.c.exec("INSERT INTO Pratiche (IDPratica, Titolo) VALUES (1, 'a'), (7, 'b')"));
    // Follows the highest key, 7, and gives 8; the gap between 1 and 7 is not used.
    QCOMPARE(GeneraProgressivoPratica(r.c), 8);
    QVERIFY(r.c.exec("DELETE FROM Pratiche WHERE IDPratica = 7"));
    // A deleted case's number never comes back: a new case shows the number
    // its save will store.
    QCOMPARE(GeneraProgressivoPratica(r.c), 8);
    QCOMPARE(GeneraProgressivoPratica(r.c), ProssimoNumeroPratica(r.c));

    // Entry 7 has no sector, which adds a third distinct value to the sectors 1 and 2 used by
    // anni().
    QVERIFY(r.anni() && r.voce(7, 5, "2024-05-05 00:00:00", 1, 0));
    QCOMPARE(NumSettoriProtocollo(r.c), 3); // sectors 1 and 2, and no sector
    // This one counts the rows of Settori: the seeded sector and the two that Registro adds.
    // Sector 3 counts though no entry uses it, so the two functions reach 3 by different ways.
    QCOMPARE(NumSettori(r.c), 3);

    QVERIFY(
        r.c.exec("INSERT INTO TipiDocumento (IDTipoDocumento, Descrizione) VALUES (901, 'Atto d''ufficio'), "
                 "(902, 'Lettera')"));
    // Entries 1, 2, 4 and 6 get the first type. For key 6 in 2024 that leaves 2 and 4, because 1
    // is of another year and 6 itself is not below 6. The apostrophe in the description checks
    // that it reaches the query intact.
    QVERIFY(r.c.exec("UPDATE Protocolli SET IDTipoDocumento = 901 WHERE IDProtocollo IN (1, 2, 4, 6)"));
    QVERIFY(r.c.exec("UPDATE Protocolli SET IDTipoDocumento = 902 WHERE IDProtocollo IN (3, 5)"));
    // Same type and year with a lower key: entry 1 is of 2023.
    QCOMPARE(ContaProtocolliTipoDocumento(r.c, 6, giorno(2024, 1, 1), "Atto d'ufficio"), 2);
    // The only lower key of this type is entry 1, dated 2023, so nothing is left to count.
    QCOMPARE(ContaProtocolliTipoDocumento(r.c, 2, giorno(2024, 1, 1), "Atto d'ufficio"), 0);
    QCOMPARE(ContaProtocolliTipoDocumento(r.c, 6, giorno(2024, 1, 1), "Lettera"), 2);
}

void TstNumerazione::switchDaOpzioni() {
    Registro r;
    bool ok = false;
    QVERIFY(r.ok && r.opzioni(true, false));
    OpzioniNumerazione o = LeggiOpzioniNumerazione(r.c, &ok);
    QVERIFY(ok && o.SeparataEntrataUscita && !o.SeparataPerSettori);
    QVERIFY(r.opzioni(false, true));
    o = LeggiOpzioniNumerazione(r.c, &ok);
    QVERIFY(ok && !o.SeparataEntrataUscita && o.SeparataPerSettori);

    // A missing Opzioni row is reported: one sequence.
    QVERIFY(r.c.exec("DELETE FROM Opzioni"));
    vlt::dialogs::Script script;
    o = LeggiOpzioniNumerazione(r.c, &ok);
    // On failure both switches come back off along with ok = false, so a caller that passes no
    // flag still gets a defined setting. The values read just before must not linger in o.
    QVERIFY(!ok && !o.SeparataEntrataUscita && !o.SeparataPerSettori);
    QCOMPARE(script.shown().size(), 1);
    // The name of the function and the raw error belong in the detail of the box; the text the
    // user reads is the program's own wording.
    QVERIFY(script.shown()[0].detail.startsWith("LeggiOpzioniNumerazione \rErr = "));
    QCOMPARE(script.shown()[0].text, LeggiStringaLingua(QStringLiteral("AG44")));
}

void TstNumerazione::prossimoNumeroGuasti() {
    Registro r;
    QVERIFY(r.ok && r.anni() && r.opzioni(false, true));
    r.c.close();
    vlt::dialogs::Script script;
    // Zero is the sign of failure, since real numbers start at 1. The closed connection must lead
    // to one message, not to one for each step that could not run.
    QCOMPARE(GeneraProgressivoProtocollo(r.c, giorno(2024, 5, 1), {1, 0}), 0);
    QCOMPARE(script.shown().size(), 1);
    QVERIFY(script.shown()[0].detail.startsWith("GeneraProgressivoProtocollo "));
    QVERIFY(!script.shown()[0].text.contains("GeneraProgressivoProtocollo"));

    // Split by direction without a direction is refused with a message.
    Registro r2;
    // The connection works here, so the refusal comes from the missing direction alone: with
    // separate sequences by direction, 0 names neither of them.
    QVERIFY(r2.ok && r2.opzioni(true, false));
    script.clear();
    QCOMPARE(GeneraProgressivoProtocollo(r2.c, giorno(2024, 5, 1), {0, 0}), 0);
    QCOMPARE(script.shown().size(), 1);
    QVERIFY(script.shown()[0].detail.contains("EntrataUscita"));
}

void TstNumerazione::registraInOgniSerie() {
    Registro r;
    // A number 9 in 2023 must not affect the 2024 sequences, but its key 1 is taken, so the first
    // registration gets key 2.
    QVERIFY(r.ok && r.voce(1, 9, "2023-06-01 00:00:00", 1, 1));
    QVERIFY(r.opzioni(true, true) && AllineaNumerazione(r.c));
    struct Caso {
        int verso, settore, numero;
    };
    // Direction, sector and expected number, with both switches on. The first five count within
    // their own pair of direction and sector. The last has no sector, so it follows the highest
    // incoming number of the year, 2, and gets 3.
    const Caso casi[] = {{1, 1, 1}, {1, 1, 2}, {2, 1, 1}, {1, 2, 1}, {2, 1, 2}, {1, 0, 3}};
    int chiave = 1;
    for (const Caso &k : casi) {
        QVariantMap v{{"DataProtocollo", QDate(2024, 3, 4)},
                      {"EntrataUscita", k.verso},
                      {"IDSettore", k.settore ? QVariant(k.settore) : QVariant()},
                      {"Oggetto", "Richiesta"}};
        EsitoRegistrazione e = RegistraProtocollo(r.c, v);
        QVERIFY2(e.ok, qPrintable(e.errore));
        // Keys run on through the whole register, from 2 to 7, whichever sequence the number comes
        // from.
        QCOMPARE(e.IDProtocollo, ++chiave);
        QCOMPARE(e.NumProtocollo, k.numero);
    }
    // A date without a time is stored as midnight in the text form that the year comparisons use.
    QCOMPARE(r.c.scalar("SELECT DataProtocollo FROM Protocolli WHERE IDProtocollo = 2").toString(),
             QString("2024-03-04 00:00:00"));
    QCOMPARE(r.c.scalar("SELECT NumProtocollo FROM Protocolli WHERE IDProtocollo = 7").toInt(), 3);

    // With the switches off again the next number follows the highest of all 2024 entries. That is
    // the 3 given to the entry without a sector, so this one becomes 4.
    QVERIFY(r.opzioni(false, false));
    EsitoRegistrazione e =
        RegistraProtocollo(r.c, {{"DataProtocollo", QDateTime(QDate(2024, 12, 31), QTime(23, 0))},
                                 {"EntrataUscita", 2},
                                 {"IDProtocollo", 1}}); // a given key is replaced
    QVERIFY(e.ok);
    QCOMPARE(e.IDProtocollo, 8);
    QCOMPARE(e.NumProtocollo, 4);
}

void TstNumerazione::registraInPocheIstruzioni_data() {
    QTest::addColumn<QVariantMap>("valori");
    QTest::addColumn<QString>("rifiuto"); // the field the refusal names; empty: stored
    // A base row whose references all exist; the cases below copy it and spoil single keys, so the
    // refusal can come only from those.
    const QVariantMap tutte{{"DataProtocollo", "2024-02-01 10:00:00"},
                            {"EntrataUscita", 1},
                            {"IDSettore", 2},
                            {"IDTipoDocumento", 1},
                            {"IDTipoCorrispondenza", 1},
                            {"IDUtente", 1}};
    QTest::newRow("every key there") << tutte << QString();
    QVariantMap due = tutte;
    // Two keys are missing at once. The map sorts IDSettore before IDTipoDocumento, yet the
    // refusal must name IDTipoDocumento, so the order of checking does not follow the order of the
    // map.
    due["IDTipoDocumento"] = 98;
    due["IDSettore"] = 99;
    QTest::newRow("two keys gone: the first named") << due << "IDTipoDocumento";
    QVariantMap utente = tutte;
    utente["IDUtente"] = 97;
    QTest::newRow("the last key gone") << utente << "IDUtente";
}

// A new entry's save on a server is a round trip per statement: the keys it
// names are checked in the read that gives its number, and the row is
// written with its number and classified number. The refusal still names the
// first key gone, and nothing is stored.
void TstNumerazione::registraInPocheIstruzioni() {
    QFETCH(QVariantMap, valori);
    QFETCH(QString, rifiuto);
    Registro r;
    QVERIFY(r.ok);
    vlt::dialogs::Script script;
    VoceProtocollo voce;
    voce.valori = valori;
    voce.controllaOrdineDate = false;
    // The field name in the template is taken from the language table, as the save looks for it in
    // the program's current language. For number 1 the template gives 1/A.
    voce.modelloTitolario = "[[" + LeggiStringaLingua("T003") + "]]/A";
    const qint64 prima = r.c.statementsRun();
    const EsitoRegistrazione e = RegistraProtocollo(r.c, voce, 30000);
    // The difference is taken before the checks below, whose queries run on the same connection
    // and would be counted too.
    const qint64 istruzioni = r.c.statementsRun() - prima;
    if (!rifiuto.isEmpty()) {
        QVERIFY(!e.ok);
        QCOMPARE(e.rifiuto, LeggiStringaLingua("AG43") + QLatin1Char('\n') +
                                LeggiStringaLingua("CZ04").replace("[F]", rifiuto));
        // A refused save must leave neither an entry nor a ledger line; a line left alone would
        // use up a number that no entry carries.
        QCOMPARE(r.c.scalar("SELECT COUNT(*) FROM Protocolli").toInt(), 0);
        QCOMPARE(r.c.scalar("SELECT COUNT(*) FROM IssuedNumbers").toInt(), 0);
        return;
    }
    QVERIFY2(e.ok, qPrintable(e.errore + e.rifiuto));
    const vlt::db::Recordset rs = r.c.query(
        "SELECT NumProtocollo, NumProtocolloTitolario, IDSettore FROM Protocolli WHERE IDProtocollo = ?",
        {e.IDProtocollo});
    QVERIFY(rs.hasCurrent());
    QCOMPARE(rs.value(0).toInt(), e.NumProtocollo);
    QCOMPARE(rs.value(1).toString(), QString("%1/A").arg(e.NumProtocollo));
    QCOMPARE(rs.value(2).toInt(), 2);
    QCOMPARE(r.c.scalar("SELECT COUNT(*) FROM IssuedNumbers WHERE IDProtocollo = ? AND Number = ? AND "
                        "IssueYear = 2024",
                        {e.IDProtocollo, e.NumProtocollo})
                 .toInt(),
             1);
    // Its turn, then in one read the options, its number, the keys it names
    // and its key; the row with its number and classified number, the
    // ledger's line, the commit (10 on SQLite and 13 on a server before;
    // 16 and 20 before those).
    const int massimo = r.c.dialect() == vlt::db::Dialect::SQLite ? 5 : 8;
    QVERIFY2(istruzioni <= massimo, qPrintable(QString::number(istruzioni)));
}

void TstNumerazione::registraControlloEFallimenti() {
    Registro r;
    QVERIFY(r.ok);
    vlt::dialogs::Script script;
    // The check sees the key and the number and may set further columns.
    int visto = 0;
    // The callback runs after the key and number are known and before the row is written. It may
    // add columns, as FileAssociato here, but the 99 it puts in NumProtocollo is not kept: the row
    // is found below under number 1.
    EsitoRegistrazione e = RegistraProtocollo(
        r.c, {{"DataProtocollo", "2024-02-01 10:00:00"}, {"EntrataUscita", 1}}, [&](QVariantMap &v) {
            visto = v.value("NumProtocollo").toInt();
            v["FileAssociato"] = v.value("IDProtocollo").toString();
            v["NumProtocollo"] = 99;
            return true;
        });
    QVERIFY(e.ok);
    QCOMPARE(visto, 1);
    QCOMPARE(r.c.scalar("SELECT FileAssociato FROM Protocolli WHERE NumProtocollo = 1").toString(),
             QString("1"));

    // Refused by the check: nothing written, nothing shown.
    e = RegistraProtocollo(r.c, {{"DataProtocollo", "2024-02-01 10:00:00"}},
                           [](QVariantMap &) { return false; });
    QVERIFY(!e.ok);
    // A refusal by the callback is told apart from a failure by the empty errore, and the caller
    // is left to say why.
    QVERIFY(e.errore.isEmpty());
    QCOMPARE(script.shown().size(), 0);

    // An unknown sector is refused by name, in the program's words.
    script.clear();
    e = RegistraProtocollo(r.c, {{"DataProtocollo", "2024-02-01 10:00:00"}, {"IDSettore", 99}});
    QVERIFY(!e.ok);
    // A missing reference is a refusal too, so errore stays empty, but here the save itself shows
    // the message.
    QVERIFY(e.errore.isEmpty());
    // Told as every refused save: nothing stored, then why, titled alike.
    QCOMPARE(script.texts(), QStringList{LeggiStringaLingua("AG43") + QLatin1Char('\n') +
                                         LeggiStringaLingua("CZ04").replace("[F]", "IDSettore")});
    QCOMPARE(script.shown().value(0).title, LeggiStringaLingua("CZ10"));
    // So is a filing-scheme level no longer there.
    for (const char *colonna : {"IDTitolo", "IDClasse", "IDSottoClasse"}) {
        script.clear();
        e = RegistraProtocollo(r.c, {{"DataProtocollo", "2024-02-01 10:00:00"}, {colonna, 99}});
        QVERIFY(!e.ok);
        QCOMPARE(script.texts(), QStringList{LeggiStringaLingua("AG43") + QLatin1Char('\n') +
                                             LeggiStringaLingua("CZ04").replace("[F]", colonna)});
    }

    // Failures: no date, a bad column name. Each is shown and leaves no row.
    const QList<QVariantMap> guasti = {
        {{"DataProtocollo", "31/02/2024"}},
        {{"DataProtocollo", "2024-02-01 10:00:00"}, {"Oggetto) VALUES (1); --", "x"}},
    };
    // An impossible date and a key that is no column name must both be stopped before a row is
    // written. Here errore is filled, unlike in the refusals above, and the box carries the
    // function name in its detail only.
    for (const QVariantMap &v : guasti) {
        script.clear();
        e = RegistraProtocollo(r.c, v);
        QVERIFY(!e.ok);
        QVERIFY(!e.errore.isEmpty());
        QCOMPARE(script.shown().size(), 1);
        QVERIFY2(script.shown()[0].detail.startsWith("RegistraProtocollo "),
                 qPrintable(script.shown()[0].detail));
        QVERIFY(!script.shown()[0].text.contains("RegistraProtocollo"));
    }
    // Of all the attempts only the first stored a row. The open transaction check matters because
    // a failed save that kept its transaction would block the next writer.
    QCOMPARE(r.c.scalar("SELECT COUNT(*) FROM Protocolli").toInt(), 1);
    QVERIFY(!r.c.inTransaction());
}

// Numbers registered as (direction, sector): one per case.
QList<int> registra(Registro &r, const QList<QPair<int, int>> &casi) {
    QList<int> numeri;
    for (const auto &k : casi) {
        EsitoRegistrazione e =
            RegistraProtocollo(r.c, {{"DataProtocollo", QDate(2024, 3, 4)},
                                     {"EntrataUscita", k.first},
                                     {"IDSettore", k.second ? QVariant(k.second) : QVariant()}});
        // A failed save is listed as -1, which matches no expected number, so the comparison in
        // the calling test fails and shows at which place in the list it happened.
        numeri << (e.ok ? e.NumProtocollo : -1);
    }
    return numeri;
}

// Options changed on another computer count for this one's next number at
// once, in the preview and in the save, with nothing read again by hand.
void TstNumerazione::opzioniDiUnAltroComputer() {
    Registro r;
    QVERIFY(r.ok && AllineaNumerazione(r.c));
    QCOMPARE(registra(r, {{1, 1}, {1, 1}}), QList<int>({1, 2}));
    // A second connection to the same database plays the other computer. It changes the switch and
    // aligns the ledger, while r.c is told nothing.
    vlt::db::Connection altro;
    QVERIFY(ApriDatabaseDiProva(altro, IndirizzoDatabaseDiProva(r.c)));
    QVERIFY(altro.exec("UPDATE Opzioni SET ProtocolloSeparatoEntrataUscita = 1") &&
            AllineaNumerazione(altro));
    altro.close();
    // Both stored entries are incoming, so once the directions are separate the first outgoing
    // number is 1. The save below agrees, and incoming goes on from 2 to 3.
    QCOMPARE(GeneraProgressivoProtocollo(r.c, giorno(2024, 5, 1), {2, 1}), 1);
    QCOMPARE(registra(r, {{2, 1}, {1, 1}}), QList<int>({1, 3}));
    // The record bar's save numbers the row it has written the same way.
    QVERIFY(r.voce(5, 0, "2024-06-01 00:00:00", 2, 1));
    int numero = 0;
    QString errore;
    // NumeraProtocolloRegistrato works on a row already stored, here with number 0, inside a
    // transaction that the caller opens and commits. Outgoing has reached 1, so entry 5 gets 2.
    vlt::db::QueuedWriteTransaction tx(r.c);
    QVERIFY(tx.active());
    QVERIFY2(NumeraProtocolloRegistrato(r.c, 5, &numero, &errore), qPrintable(errore));
    QVERIFY(tx.commit());
    QCOMPARE(numero, 2);
}

void TstNumerazione::correzioniMantengonoIlNumero() {
    Registro r;
    QVERIFY(r.ok && r.opzioni(true, true) && AllineaNumerazione(r.c));
    QCOMPARE(registra(r, {{1, 1}, {1, 1}, {1, 1}}), QList<int>({1, 2, 3}));
    // Entry 3 moves to outgoing, sector 2; entry 2 to sector 3. Both keep their
    // numbers and the sequence they came from does not give them again.
    QVERIFY(r.c.exec("UPDATE Protocolli SET EntrataUscita = 2, IDSettore = 2 WHERE IDProtocollo = 3"));
    QVERIFY(r.c.exec("UPDATE Protocolli SET IDSettore = 3 WHERE IDProtocollo = 2"));
    // Only entry 1 is still incoming in sector 1, so the stored entries alone would give 2. The
    // ledger remembers that 2 and 3 were issued there, hence 4.
    QCOMPARE(GeneraProgressivoProtocollo(r.c, giorno(2024, 5, 1), {1, 1}), 4);
    // Sequences new this year go on from the stored entries that fall in them.
    QCOMPARE(registra(r, {{1, 1}, {2, 2}, {1, 3}, {1, 3}}), QList<int>({4, 4, 3, 4}));
    // Three numbers from the first call and four from the second. Moving entries 2 and 3 added no
    // lines and removed none.
    QCOMPARE(r.c.scalar("SELECT COUNT(*) FROM IssuedNumbers").toInt(), 7);

    // Deleting the last entry gives its number back, as the stored entries say.
    QVERIFY(r.c.exec("DELETE FROM Protocolli WHERE IDProtocollo = 7"));
    // The ledger line goes with its entry. Entry 7 held number 4 in incoming sector 3, so that
    // number is free and the next save there gets it again.
    QCOMPARE(r.c.scalar("SELECT COUNT(*) FROM IssuedNumbers").toInt(), 6);
    QCOMPARE(registra(r, {{1, 3}}), QList<int>({4}));

    // The ledger refuses a number twice in a sequence, whatever writes it.
    QVERIFY(!r.c.exec("INSERT INTO IssuedNumbers (IssueYear, Series, Number, IDProtocollo) "
                      "VALUES (2024, 'E1S1', 2, 1)"));
}

void TstNumerazione::cambioDelleOpzioniConDati() {
    Registro r;
    QVERIFY(r.ok && AllineaNumerazione(r.c));
    // One yearly sequence across both directions; the three entries belong to sector 1, which
    // matters for the switch to sectors below.
    QCOMPARE(registra(r, {{1, 1}, {2, 1}, {1, 1}}), QList<int>({1, 2, 3}));

    // Per sector: sector 1 goes on, sector 2 starts.
    QVERIFY(r.opzioni(false, true));
    QString nota;
    QVERIFY(AllineaNumerazione(r.c, &nota));
    QVERIFY(nota.isEmpty());
    // Sector 1 already holds 1 to 3 and goes on with 4, and sector 2 has nothing and begins at 1.
    // The entry without a sector follows the highest number of the year, 4, and gets 5.
    QCOMPARE(registra(r, {{1, 1}, {1, 2}, {2, 0}}), QList<int>({4, 1, 5}));

    // Back to one yearly sequence: the entries numbered per sector are filed
    // where their number is free; sector 2's number 1 is not and stays.
    QVERIFY(r.opzioni(false, false));
    QVERIFY(AllineaNumerazione(r.c, &nota));
    // The note begins with the count of entries left out. Numbers 4 and 5 are free in the yearly
    // sequence, but 1 is held by the first entry, so one entry is reported. The next number is
    // then 6.
    QVERIFY2(nota.startsWith("1 "), qPrintable(nota));
    QCOMPARE(registra(r, {{2, 2}}), QList<int>({6}));

    // Options already known: nothing to do, one read.
    const qint64 prima = r.c.statementsRun();
    QVERIFY(AllineaNumerazione(r.c, &nota));
    QVERIFY(nota.isEmpty());
    QCOMPARE(r.c.statementsRun() - prima, qint64(2));
    // PostgreSQL folds unquoted names to lower case and its LIKE is case sensitive, so the pattern
    // is written in small letters there. One index must be left, however often the options
    // changed.
    const QString indici =
        r.c.dialect() == vlt::db::Dialect::PostgreSQL
            ? "SELECT COUNT(*) FROM pg_indexes WHERE indexname LIKE 'ix_protocolli_datanumero%'"
            : "SELECT COUNT(*) FROM sqlite_master WHERE type = 'index' AND name LIKE "
              "'IX_Protocolli_DataNumero%'";
    QCOMPARE(r.c.scalar(indici).toInt(), 1);
}

void TstNumerazione::aggiornamentoRiempieIlRegistro() {
    TestWorld w;
    vlt::db::Connection c;
    vlt::dialogs::Script script;
    QVERIFY(c.openSqlite(w.file("vecchio.sqlite"), true) && CreaDatabaseBase(c));
    // Stops one step short of the one that fills the ledger, so that the rows below are in place,
    // as in an old file, when that step runs.
    QVERIFY(EseguiPassiAggiornamento(c, kPassoNumeriEmessi - 1).completato);
    // An old file per direction whose entries 2 and 3 share incoming number 2.
    QVERIFY(c.exec("UPDATE Opzioni SET ProtocolloSeparatoEntrataUscita = 1"));
    QVERIFY(
        c.exec("INSERT INTO Protocolli (IDProtocollo, NumProtocollo, DataProtocollo, EntrataUscita) VALUES "
               "(1, 1, '2024-01-02 00:00:00', 1), (2, 2, '2024-01-03 00:00:00', 1), "
               "(3, 2, '2024-01-04 00:00:00', 1), (4, 1, '2024-01-05 00:00:00', 2), "
               "(5, 1, '2023-01-05 00:00:00', 1), (6, NULL, '2024-01-05 00:00:00', 1)"));
    const EsitoAggiornamento e = EseguiPassiAggiornamento(c);
    QVERIFY(e.completato && e.modificato);
    // Entry 3 repeats incoming number 2 and is the one warned about. The ledger gets four lines,
    // for entries 1, 2, 4 and 5; entry 6 has no number to file. Entry 5 may share number 1 with
    // entry 1 because its year differs.
    QCOMPARE(e.avvisi.size(), 1);
    QVERIFY2(e.avvisi[0].startsWith("1 "), qPrintable(e.avvisi[0]));
    QCOMPARE(c.scalar("SELECT COUNT(*) FROM IssuedNumbers").toInt(), 4);
    QCOMPARE(c.scalar("SELECT IDProtocollo FROM IssuedNumbers WHERE Series = 'E1' AND Number = 2").toInt(),
             2);
    // Known options: start-up has nothing to file.
    const qint64 prima = c.statementsRun();
    QVERIFY(AllineaNumerazione(c));
    QCOMPARE(c.statementsRun() - prima, qint64(2));
    EsitoRegistrazione r =
        RegistraProtocollo(c, {{"DataProtocollo", QDate(2024, 2, 1)}, {"EntrataUscita", 1}});
    QVERIFY(r.ok);
    // Incoming numbers of 2024 reach 2, so the first entry after the upgrade gets 3, and the
    // shared number does no harm to the sequence.
    QCOMPARE(r.NumProtocollo, 3);
    QCOMPARE(script.shown().size(), 0);
}

void TstNumerazione::connessioneChiusa() {
    Registro r;
    QVERIFY(r.ok);
    r.c.close();
    vlt::dialogs::Script script;
    QCOMPARE(GeneraProgressivoProtocollo(r.c, giorno(2024, 5, 1), {1, 1}), 0);
    QVERIFY(!DataUltimoProtocolloDellAnno(r.c, giorno(2024, 5, 1), {1, 1}).isValid());
    QCOMPARE(UltimoProtocolloDellAnno(r.c, giorno(2024, 5, 1)), 0);
    DataProtocolliPrecedenteESuccessivo(r.c, 1, "01/05/2024", {1, 1});
    QCOMPARE(GeneraProgressivoPratica(r.c), 0);
    QCOMPARE(NumSettori(r.c), 0);
    QCOMPARE(NumSettoriProtocollo(r.c), 0);
    LeggiOpzioniNumerazione(r.c);
    EsitoRegistrazione e = RegistraProtocollo(r.c, {{"DataProtocollo", QDate(2024, 5, 1)}});
    // A closed connection is a failure and not a busy database, so the caller must not be led to
    // wait and try again.
    QVERIFY(!e.ok && !e.occupato);
    // One box for each of the nine calls above. A call that stayed silent, or reported its error
    // twice, would change the count.
    QCOMPARE(script.shown().size(), 9);
    // The long report behind the details of the program's words, the short
    // one as it always read.
    for (const auto &box : script.shown())
        QVERIFY2(box.icon == 0 ? box.text.contains("connection closed")
                               : box.detail.contains("connection closed") &&
                                     box.text == LeggiStringaLingua(QStringLiteral("AG44")),
                 qPrintable(box.text + " | " + box.detail));
    QCOMPARE(ContaProtocolliTipoDocumento(r.c, 1, giorno(2024, 5, 1), "x"), 0); // silent
    QVERIFY(!AllineaNumerazione(r.c));
}

void TstNumerazione::databaseOccupato() {
    Registro r;
    QVERIFY(r.ok && AllineaNumerazione(r.c));
    // Keeps SQLite's own wait for a lock to 50 ms, well below the 300 ms limit passed to the save.
    if (r.c.dialect() == vlt::db::Dialect::SQLite)
        QVERIFY(r.c.exec("PRAGMA busy_timeout = 50"));
    // A writer outside the queue holds the database, then one inside it.
    vlt::db::Connection altro;
    QVERIFY(ApriDatabaseDiProva(altro, IndirizzoDatabaseDiProva(r.c)));
    for (int caso = 0; caso < 2; ++caso) {
        // Declared outside the branches so that the turn, once taken in the second case, is still
        // held while the registration tries. In the first case it stays empty.
        std::optional<vlt::db::QueuedWriteTransaction> turno;
        ForeignSession fuori(altro); // a writer outside the queue
        if (caso == 0 && altro.dialect() == vlt::db::Dialect::SQLite)
            QVERIFY(fuori.exec("BEGIN IMMEDIATE"));
        else if (caso == 0)
            QVERIFY(fuori.exec("BEGIN") && fuori.exec("LOCK TABLE Protocolli IN EXCLUSIVE MODE"));
        else
            QVERIFY(turno.emplace(altro).active());
        vlt::dialogs::Script script;
        // The limit of 300 ms ends the wait. Without one that runs out, the test would hang,
        // because the lock is released further down by this same thread.
        EsitoRegistrazione e = RegistraProtocollo(r.c, {{"DataProtocollo", QDate(2024, 5, 1)}}, {}, 300);
        QVERIFY(!e.ok && e.occupato);
        // The save must have waited for its full limit before giving up, and not have failed at
        // the first refused lock.
        QVERIFY(e.attesaMs >= 300);
        QCOMPARE(e.errore, LeggiStringaLingua("DB07"));
        QCOMPARE(script.shown().size(), 1);
        QCOMPARE(script.shown()[0].text, LeggiStringaLingua("DB07"));
        QVERIFY(!r.c.inTransaction());
        if (caso == 0)
            QVERIFY(fuori.exec("ROLLBACK"));
        else
            turno->rollback();
    }
    // Neither attempt left a row behind, and the same connection can register again as soon as the
    // other writer is gone.
    QCOMPARE(r.c.scalar("SELECT COUNT(*) FROM Protocolli").toInt(), 0);
    QVERIFY(RegistraProtocollo(r.c, {{"DataProtocollo", QDate(2024, 5, 1)}}).ok);
}

void TstNumerazione::dueProcessiNonCondividonoNumeri_data() {
    QTest::addColumn<bool>("perVerso");
    QTest::newRow("one sequence") << false;
    QTest::newRow("by direction") << true;
}

void TstNumerazione::dueProcessiNonCondividonoNumeri() {
    QFETCH(bool, perVerso);
    const int perProcesso = 60;
    Registro r;
    QVERIFY(r.ok && r.opzioni(perVerso, false) && AllineaNumerazione(r.c));
    // The workers open the database by its address, on connections of their own, so they compete
    // as separate programs would.
    const QString db = IndirizzoDatabaseDiProva(r.c);
    const QString via = r.w.file("via");
    const QString worker = QStringLiteral(VELTRONA_BIN_DIR) + "/numbering_worker";
    QVERIFY2(QFile::exists(worker), qPrintable(worker));

    QProcess a, b;
    for (QProcess *p : {&a, &b}) {
        p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        p->start(worker, {db, QString::number(perProcesso), via});
        QVERIFY(p->waitForStarted());
    }
    // Gives both workers time to open the database and reach their wait for the file via, so that
    // creating it sets them off together. If one is late the checks still hold, only with less
    // competition.
    QTest::qWait(200);
    QFile go(via);
    QVERIFY(go.open(QIODevice::WriteOnly)); // both start registering now
    go.close();
    for (QProcess *p : {&a, &b}) {
        QVERIFY(p->waitForFinished(120000));
        QCOMPARE(p->exitStatus(), QProcess::NormalExit);
        QCOMPARE(p->exitCode(), 0);
    }

    // Every key and, within each sequence, every number once and without gaps.
    QCOMPARE(r.c.scalar("SELECT COUNT(*) FROM Protocolli").toInt(), 2 * perProcesso);
    QCOMPARE(r.c.scalar("SELECT COUNT(DISTINCT IDProtocollo) FROM Protocolli").toInt(), 2 * perProcesso);
    QCOMPARE(r.c.scalar("SELECT MAX(IDProtocollo) FROM Protocolli").toInt(), 2 * perProcesso);
    vlt::db::Recordset rs =
        r.c.query(QString("SELECT COUNT(*), COUNT(DISTINCT NumProtocollo), MIN(NumProtocollo), "
                          "MAX(NumProtocollo) FROM Protocolli") +
                  (perVerso ? " GROUP BY EntrataUscita" : ""));
    QVERIFY(rs.isOpen());
    // Grouping by direction must give two rows, which also shows that the workers registered in
    // both directions.
    QCOMPARE(rs.RecordCount(), perVerso ? 2 : 1);
    for (rs.MoveFirst(); !rs.isEOF(); rs.MoveNext()) {
        // Each sequence is measured against its own size, so the test needs no fixed split between
        // directions. With n rows, n distinct numbers, a lowest of 1 and a highest of n, the
        // numbers are exactly 1 to n.
        const int n = rs.value(0).toInt();
        QCOMPARE(rs.value(1).toInt(), n);
        QCOMPARE(rs.value(2).toInt(), 1);
        QCOMPARE(rs.value(3).toInt(), n);
    }
    // Both processes took part.
    QCOMPARE(r.c.scalar("SELECT COUNT(DISTINCT Oggetto) FROM Protocolli").toInt(), 2);
}

QTEST_GUILESS_MAIN(TstNumerazione)
#include "tst_numerazione.moc"
