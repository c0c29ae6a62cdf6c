/*
 * Checks which register entries and case files a user may see, by running the SQL conditions built
 * for him against a small office database and comparing the keys that come back. Ufficio fills the
 * tables and runs a condition; condizioni() takes one row of condizioni_data(), stores its
 * sectors, flags and notifications, and puts the same question to the bar conditions, the
 * single-record checks and the one-statement read. The other two slots cover lookups that fail,
 * and the sector and notification checks taken alone. User and permissions sit in the global
 * Stato(), so Ufficio has to exist before a test sets them.
 */
#include "DatabaseDelProgramma.h"
#include "core/register/CondizioniVisibilita.h"
#include "core/startup/RunState.h"
#include "core/text/Language.h"
#include "platform/db/Recordset.h"
#include "platform/dialogs/Dialogs.h"

#include <QtTest>

#include <algorithm>

namespace {

using Chiavi = QList<int>;

// Sectors 1 (seeded), 2 and 3; user 2 "mario" and user 3 "luisa".
// Entries: 1 in sector 1 by mario, 2 in sector 2 by luisa, 3 in sector 3 by
// mario, 4 without a sector by mario, 5 in sector 2 by mario.
// Case files: 1 in sector 1, 2 in sector 2, 3 without a sector.
struct Ufficio : DatabaseDelProgramma {
    // The statements are chained with &&, so the first failure skips the rest and leaves ok false,
    // which the tests check before anything else. The UPDATE runs after the new sectors are in and
    // clears the flag on the seeded one too, so a sector is open to everybody only where a test
    // says so.
    Ufficio() {
        ok = ok &&
             c.exec("INSERT INTO Settori (IDSettore, Settore) VALUES (2, 'Ragioneria'), (3, 'Tecnico')") &&
             c.exec("UPDATE Settori SET GestitoDaTuttiGliUtenti = 0") &&
             c.exec("INSERT INTO Utenti (IDUtente, UserID) VALUES (2, 'mario'), (3, 'luisa')") &&
             c.exec("INSERT INTO Protocolli (IDProtocollo, NumProtocollo, DataProtocollo, EntrataUscita, "
                    "IDSettore, "
                    "IDUtente) VALUES (1, 1, '2024-01-02 00:00:00', 1, 1, 2), (2, 2, '2024-01-03 00:00:00', "
                    "1, 2, 3), "
                    "(3, 3, '2024-01-04 00:00:00', 2, 3, 2), (4, 4, '2024-01-05 00:00:00', 2, NULL, 2), "
                    "(5, 5, '2024-01-06 00:00:00', 1, 2, 2)") &&
             c.exec("INSERT INTO Pratiche (IDPratica, Titolo, IDSettore) VALUES (1, 'a', 1), (2, 'b', 2), "
                    "(3, 'c', NULL)");
        Stato().PermessiUtente = PermessiUtenteT();
    }
    // Stato() outlives the fixture, so a user or permission left in it would carry over into the
    // next data row.
    ~Ufficio() {
        Stato().IDUtenteCorrente = 0;
        Stato().PermessiUtente = PermessiUtenteT();
    }
    // Returns the keys the condition lets through, in ascending order. A query that fails yields
    // -1, a key no row here has, so a broken condition cannot pass for one that matches nothing.
    Chiavi righe(const QString &tabella, const QString &chiave, const CondizioneSQL &k) {
        QString sql = "SELECT " + tabella + "." + chiave + " FROM " + tabella;
        // An empty condition means no restriction: without a WHERE every row of the table comes
        // back.
        if (!k.isEmpty())
            sql += " WHERE " + k.sql;
        // The condition's values are bound in the order of its placeholders, so sql and values
        // must stay together. The sort lets the result be compared directly with the ascending
        // lists in the data rows.
        vlt::db::Recordset rs = c.query(sql + " ORDER BY 1", k.values);
        Chiavi out;
        if (!rs.isOpen())
            out << -1;
        for (rs.MoveFirst(); rs.hasCurrent(); rs.MoveNext())
            out << rs.value(0).toInt();
        return out;
    }
};

} // namespace

class TstVisibilita : public QObject {
    Q_OBJECT
private slots:
    void condizioni_data();
    void condizioni();
    void guastoNonMostraNulla();
    void settoreEProtocolloNotificato();
};

// The columns up to praticheNotificate are what condizioni() stores before asking; the last three
// are the expected answers. An entry is expected when its sector is visible to the user (and, with
// soloPropri, he registered it) or when it was notified to him. A case file is expected when its
// sector is visible, when it has no sector, or when it was notified.
void TstVisibilita::condizioni_data() {
    QTest::addColumn<int>("utente");
    QTest::addColumn<Chiavi>("settori");  // sectors the user works in
    QTest::addColumn<Chiavi>("perTutti"); // sectors managed by all users
    QTest::addColumn<bool>("soloPropri");
    QTest::addColumn<bool>("nuovoDisabilitato");
    QTest::addColumn<Chiavi>("notificati"); // entries notified to him
    QTest::addColumn<Chiavi>("praticheNotificate");
    QTest::addColumn<Chiavi>("protocolli"); // what he sees
    QTest::addColumn<Chiavi>("pratiche");
    QTest::addColumn<int>("nuovo"); // -1 bar left as it is, else 0/1

    // Both restricting flags are set here to show that they do not touch user 1.
    QTest::newRow("administrator") << 1 << Chiavi{} << Chiavi{} << true << true << Chiavi{} << Chiavi{}
                                   << Chiavi{1, 2, 3, 4, 5} << Chiavi{1, 2, 3} << -1;
    // Entry 3 is seen through sector 3. Case file 3 is seen because it has no sector, not because
    // of that number.
    QTest::newRow("sector of all users") << 2 << Chiavi{} << Chiavi{3} << false << false << Chiavi{}
                                         << Chiavi{} << Chiavi{3} << Chiavi{3} << 1;
    // Case file 2 qualifies twice, by sector and by notification, and must still be listed once.
    QTest::newRow("own sector") << 2 << Chiavi{2} << Chiavi{} << false << false << Chiavi{} << Chiavi{2}
                                << Chiavi{2, 5} << Chiavi{2, 3} << 1;
    // The permission changes only the last column; the lists are those of an own sector without
    // it.
    QTest::newRow("own sector, new disabled") << 2 << Chiavi{2} << Chiavi{} << false << true << Chiavi{}
                                              << Chiavi{} << Chiavi{2, 5} << Chiavi{2, 3} << 0;
    // Sector 2 holds entries 2 and 5, and only 5 is by user 2. His entries 1, 3 and 4 stay hidden
    // because their sectors are not visible to him. The flag does not narrow the case files.
    QTest::newRow("only his own") << 2 << Chiavi{2} << Chiavi{} << true << false << Chiavi{} << Chiavi{}
                                  << Chiavi{5} << Chiavi{2, 3} << 1;
    // Entry 1 lies in a sector he does not work in, so only the notification brings it in beside
    // 5.
    QTest::newRow("only his own, notified entry") << 2 << Chiavi{2} << Chiavi{} << true << false << Chiavi{1}
                                                  << Chiavi{} << Chiavi{1, 5} << Chiavi{2, 3} << 1;
    // NuovoDisabilitato is false, yet 0 is expected: having no visible sector is enough to turn it
    // off.
    QTest::newRow("no sector, notified") << 3 << Chiavi{} << Chiavi{} << false << false << Chiavi{3}
                                         << Chiavi{1} << Chiavi{3} << Chiavi{1, 3} << 0;
    // Entry 2 was registered by user 3 herself, but that gives no access without its sector.
    QTest::newRow("no sector, nothing notified")
        << 3 << Chiavi{} << Chiavi{} << false << false << Chiavi{} << Chiavi{} << Chiavi{} << Chiavi{3} << 0;
    QTest::newRow("no sector, only his own")
        << 3 << Chiavi{} << Chiavi{} << true << false << Chiavi{} << Chiavi{} << Chiavi{} << Chiavi{3} << 0;
    // Every sector visible: every case file, but entries without a sector stay hidden.
    QTest::newRow("every sector") << 2 << Chiavi{1, 2} << Chiavi{3} << false << false << Chiavi{4}
                                  << Chiavi{2} << Chiavi{1, 2, 3, 4, 5} << Chiavi{1, 2, 3} << 1;
    // The same user without the notification loses entry 4, which has no sector, and keeps all
    // three case files.
    QTest::newRow("every sector, none notified")
        << 2 << Chiavi{1, 2} << Chiavi{3} << false << false << Chiavi{} << Chiavi{} << Chiavi{1, 2, 3, 5}
        << Chiavi{1, 2, 3} << 1;
}

// Stores one data row, builds both conditions and then compares every other way of asking with
// them. The rows must be written before the conditions are built, since these depend on the user's
// sectors.
void TstVisibilita::condizioni() {
    QFETCH(int, utente);
    QFETCH(Chiavi, settori);
    QFETCH(Chiavi, perTutti);
    QFETCH(bool, soloPropri);
    QFETCH(bool, nuovoDisabilitato);
    QFETCH(Chiavi, notificati);
    QFETCH(Chiavi, praticheNotificate);
    QFETCH(Chiavi, protocolli);
    QFETCH(Chiavi, pratiche);
    QFETCH(int, nuovo);

    Ufficio u;
    QVERIFY(u.ok);
    for (int s : settori)
        QVERIFY(
            u.c.exec("INSERT INTO DettaglioSettoriUtenti (IDSettore, IDUtente) VALUES (?, ?)", {s, utente}));
    // Another user's membership must not count.
    if (utente != 3)
        QVERIFY(u.c.exec("INSERT INTO DettaglioSettoriUtenti (IDSettore, IDUtente) VALUES (1, 3)"));
    for (int s : perTutti)
        QVERIFY(u.c.exec("UPDATE Settori SET GestitoDaTuttiGliUtenti = 1 WHERE IDSettore = ?", {s}));
    // The right to see only his own entries is stored with the user, while NuovoDisabilitato is a
    // permission of the running session and is set in Stato() below.
    QVERIFY(u.c.exec("UPDATE Utenti SET VisualizzaSoloPropri = ? WHERE IDUtente = ?",
                     {soloPropri ? 1 : 0, utente}));
    for (int p : notificati)
        QVERIFY(u.c.exec("INSERT INTO DettaglioProtocolliUtenti (IDProtocollo, IDUtente) VALUES (?, ?)",
                         {p, utente}));
    for (int p : praticheNotificate)
        QVERIFY(
            u.c.exec("INSERT INTO DettaglioPraticheUtenti (IDPratica, IDUtente) VALUES (?, ?)", {p, utente}));
    // Notifications to somebody else change nothing.
    QVERIFY(u.c.exec("INSERT INTO DettaglioProtocolliUtenti (IDProtocollo, IDUtente) VALUES (2, ?)",
                     {utente == 1 ? 2 : 1}));
    Stato().IDUtenteCorrente = utente;
    Stato().PermessiUtente.NuovoDisabilitato = nuovoDisabilitato;

    // Script records the boxes that would be shown, so a size of 0 proves that no lookup reported
    // an error along the way.
    vlt::dialogs::Script script;
    CondizioneProtocolli kp = CondizioneBarraProtocolli(u.c, utente);
    CondizioneSQL kr = CondizioneBarraPratiche(u.c, utente);
    QCOMPARE(script.shown().size(), 0);
    QCOMPARE(u.righe("Protocolli", "IDProtocollo", kp), protocolli);
    QCOMPARE(u.righe("Pratiche", "IDPratica", kr), pratiche);
    // One entry or case judged alone agrees with the conditions; a key that
    // names none is not visible.
    for (int k : {1, 2, 3, 4, 5, 99}) {
        // Key 99 must be refused for the administrator too. His condition is empty, so the check
        // has to find the record and cannot stop at the missing restriction.
        QVERIFY2(ProtocolloVisibile(u.c, utente, k) == protocolli.contains(k),
                 qPrintable(QString::number(k)));
        // Read in one statement, as a save checks it under its turn.
        ProtocolloPerUtente p;
        GuastoDB g;
        // The return value tells whether the read worked, not whether the entry was found: for 99
        // it is still true, with esiste and visibile both false. A hidden entry has esiste true
        // and visibile false.
        QVERIFY(LeggiProtocolloPerUtente(u.c, utente, k, &p, &g));
        QVERIFY2(p.visibile == protocolli.contains(k), qPrintable(QString::number(k)));
        QCOMPARE(p.esiste, k != 99);
    }
    for (int k : {1, 2, 3, 99}) {
        QVERIFY2(PraticaVisibile(u.c, utente, k) == pratiche.contains(k), qPrintable(QString::number(k)));
        // Gives the key back when the case file may be shown and a null value otherwise, so a
        // hidden case file and a missing one look the same to the caller.
        QCOMPARE(PraticaMostrabile(u.c, utente, k), pratiche.contains(k) ? QVariant(k) : QVariant());
    }
    QVERIFY(PraticaMostrabile(u.c, utente, QVariant()).isNull());
    QCOMPARE(script.shown().size(), 0);
    // An optional without a value becomes -1, which keeps "leave the bar alone" apart from
    // "disable" (0).
    QCOMPARE(kp.NuovoEnabled.has_value() ? int(*kp.NuovoEnabled) : -1, nuovo);
    // Only the administrator goes unrestricted on the register.
    QCOMPARE(kp.isEmpty(), utente == 1);

    // Both read in one statement, as the register opens with them: the same.
    CondizioneProtocolli insiemeP;
    CondizioneSQL insiemeR;
    GuastoDB g;
    // The counter belongs to the connection and keeps running, so only the difference around the
    // call counts. The administrator's conditions need no lookup at all, hence 0 statements for
    // him.
    const qint64 prima = u.c.statementsRun();
    QVERIFY(ReadBothConditions(u.c, utente, &insiemeP, &insiemeR, &g));
    QCOMPARE(u.c.statementsRun() - prima, utente == 1 ? 0 : 1);
    // Text and bound values are compared besides the rows, so both ways have to build the same
    // condition and not merely one with the same result on this data.
    QCOMPARE(insiemeP.sql, kp.sql);
    QCOMPARE(insiemeP.values, kp.values);
    QCOMPARE(insiemeP.NuovoEnabled, kp.NuovoEnabled);
    QCOMPARE(insiemeR.sql, kr.sql);
    QCOMPARE(insiemeR.values, kr.values);
    QCOMPARE(u.righe("Protocolli", "IDProtocollo", insiemeP), protocolli);
    QCOMPARE(u.righe("Pratiche", "IDPratica", insiemeR), pratiche);

    // What the conditions rest on, as one text read in one statement: his
    // right, then the sectors he sees in order.
    Chiavi suoi = settori + perTutti;
    // std::unique drops only neighbouring duplicates, so the list has to be sorted first. Sectors
    // 1 and 2 of his own plus 3 open to all, without the right restricted, give "0:1,2,3,"; sector
    // 2 with soloPropri gives "1:2,".
    std::sort(suoi.begin(), suoi.end());
    suoi.erase(std::unique(suoi.begin(), suoi.end()), suoi.end());
    QString impronta = soloPropri ? QStringLiteral("1:") : QStringLiteral("0:");
    for (int k : std::as_const(suoi))
        impronta += QString::number(k) + QLatin1Char(',');
    const qint64 primaImpronta = u.c.statementsRun();
    QCOMPARE(ImprontaVisibilita(u.c, utente), impronta);
    // One statement for the administrator as well, unlike the conditions above.
    QCOMPARE(u.c.statementsRun() - primaImpronta, 1);
}

// Dropping the notification tables makes the lookups behind the conditions fail while the entries
// and case files stay readable.
void TstVisibilita::guastoNonMostraNulla() {
    Ufficio u;
    QVERIFY(u.ok);
    Stato().IDUtenteCorrente = 2;
    QVERIFY(u.c.exec("DROP TABLE DettaglioProtocolliUtenti"));
    QVERIFY(u.c.exec("DROP TABLE DettaglioPraticheUtenti"));
    vlt::dialogs::Script script;
    CondizioneProtocolli kp = CondizioneBarraProtocolli(u.c, 2);
    CondizioneSQL kr = CondizioneBarraPratiche(u.c, 2);
    // A condition that could not be built shows nothing, never everything.
    QCOMPARE(u.righe("Protocolli", "IDProtocollo", kp), Chiavi{});
    // Case file 3 has no sector and would normally be seen by everyone, so its absence shows that
    // the failure hides it. An empty list rather than -1 also means that the fallback condition is
    // itself valid SQL.
    QCOMPARE(u.righe("Pratiche", "IDPratica", kr), Chiavi{});
    QVERIFY(!kp.NuovoEnabled.has_value());
    // One box for each failed condition, in the order of the two calls above, which is why index 0
    // is the register's.
    QCOMPARE(script.shown().size(), 2);
    QVERIFY(script.shown()[0].detail.startsWith("CondizioneBarraProtocolli \rErr = "));
    QCOMPARE(script.shown()[0].text, LeggiStringaLingua(QStringLiteral("AG44")));
    QVERIFY(script.shown()[1].detail.startsWith("CondizioneBarraPratiche \rErr = "));
    QCOMPARE(script.shown()[1].text, LeggiStringaLingua(QStringLiteral("AG44")));
    QCOMPARE(script.shown()[0].title, LeggiStringaLingua("0024"));
    QCOMPARE(script.shown()[0].icon, int(vlt::dialogs::Critical));

    // Read in one statement: the same, and the failure is told to the caller.
    CondizioneProtocolli insiemeP;
    CondizioneSQL insiemeR;
    GuastoDB g;
    QVERIFY(!ReadBothConditions(u.c, 2, &insiemeP, &insiemeR, &g));
    QVERIFY(!g.descrizione.isEmpty());
    QCOMPARE(u.righe("Protocolli", "IDProtocollo", insiemeP), Chiavi{});
    QCOMPARE(u.righe("Pratiche", "IDPratica", insiemeR), Chiavi{});
    QVERIFY(!insiemeP.NuovoEnabled.has_value());
    // Still the two boxes from before: this way reports through its return value and g, and leaves
    // showing anything to the caller.
    QCOMPARE(script.shown().size(), 2);
}

// Takes the two building blocks alone: whether a user may see a sector, and whether an entry was
// notified to him.
void TstVisibilita::settoreEProtocolloNotificato() {
    Ufficio u;
    QVERIFY(u.ok);
    QVERIFY(u.c.exec("UPDATE Settori SET GestitoDaTuttiGliUtenti = 1 WHERE IDSettore = 3"));
    QVERIFY(u.c.exec("INSERT INTO DettaglioSettoriUtenti (IDSettore, IDUtente) VALUES (2, 2)"));
    QVERIFY(u.c.exec("INSERT INTO DettaglioProtocolliUtenti (IDProtocollo, IDUtente) VALUES (1, 3)"));
    struct Caso {
        int utente, settore;
        bool visibile;
    };
    // User 1 passes even for sector 99, which does not exist. Sector 3 is open to all, sector 2
    // only to its member, user 2, so user 3 is refused there.
    const Caso casi[] = {{1, 2, true}, {1, 99, true}, {2, 3, true},  {3, 3, true},
                         {2, 2, true}, {3, 2, false}, {2, 99, false}};
    for (const Caso &k : casi)
        QVERIFY2(VerificaSettoreUtente(u.c, k.utente, k.settore) == k.visibile,
                 qPrintable(QString("user %1, sector %2").arg(k.utente).arg(k.settore)));
    // The entry comes first and the user second; both are plain numbers, so a swapped call would
    // still compile.
    QVERIFY(VerificaProtocolloNotificato(u.c, 1, 3));
    QVERIFY(!VerificaProtocolloNotificato(u.c, 1, 2)); // notified to another user only
    QVERIFY(!VerificaProtocolloNotificato(u.c, 2, 3));

    // Failed lookups count as hidden and not notified, and show nothing.
    vlt::dialogs::Script script;
    // With the connection closed each further statement fails. The administrator still passes
    // below, because his answer needs no lookup.
    u.c.close();
    QVERIFY(!VerificaSettoreUtente(u.c, 2, 2));
    QVERIFY(!VerificaProtocolloNotificato(u.c, 1, 3));
    QVERIFY(VerificaSettoreUtente(u.c, 1, 2));
    QCOMPARE(script.shown().size(), 0);
}

QTEST_GUILESS_MAIN(TstVisibilita)
#include "tst_visibilita.moc"
