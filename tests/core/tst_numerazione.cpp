#include "DatabaseDelProgramma.h"
#include "core/register/NumerazioneProtocolli.h"
#include "core/startup/RunState.h"
#include "platform/db/Recordset.h"
#include "platform/dialogs/Dialogs.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QtTest>

namespace {

// Sectors 1 (seeded), 2 and 3; the numbering switches off.
struct Registro : DatabaseDelProgramma {
    Registro() {
        ok = ok && c.exec("INSERT INTO Settori (IDSettore, Settore) VALUES (2, 'Ragioneria'), (3, 'Ufficio "
                          "d''igiene')");
        NumerazioneSeparataEntrataUscita = false;
        NumerazioneSeparataPerSettori = false;
    }
    bool voce(int id, int num, const QString &data, int verso, int settore) {
        return c.exec(
            "INSERT INTO Protocolli (IDProtocollo, NumProtocollo, DataProtocollo, EntrataUscita, IDSettore) "
            "VALUES (?, ?, ?, ?, ?)",
            {id, num, data, verso, settore ? QVariant(settore) : QVariant()});
    }
    // Entries in the shape of separate sequences by direction and sector.
    bool anni() {
        return voce(1, 40, "2023-12-31 23:59:59", 1, 1) && voce(2, 1, "2024-01-01 00:00:00", 1, 1) &&
               voce(3, 2, "2024-02-10 09:00:00", 1, 1) && voce(4, 1, "2024-03-05 10:00:00", 2, 1) &&
               voce(5, 1, "2024-04-01 08:00:00", 1, 2) && voce(6, 3, "2024-12-31 23:59:59", 2, 2);
    }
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

class TstNumerazione : public QObject {
    Q_OBJECT
private slots:
    // Dates are shown in the office's short form (day first).
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::Italian, QLocale::Italy)); }
    void prossimoNumero_data();
    void prossimoNumero();
    void dataUltimo_data();
    void dataUltimo();
    void dateVicine_data();
    void dateVicine();
    void ultimoDellAnnoIgnoraLeSerie();
    void contiEPratiche();
    void switchDaOpzioni();
    void guastoNonSpegneLaSeriePerSettore();
    void registraInOgniSerie();
    void registraControlloEFallimenti();
    void indiceUnico();
    void dueProcessiNonCondividonoNumeri_data();
    void dueProcessiNonCondividonoNumeri();
};

void TstNumerazione::prossimoNumero_data() {
    QTest::addColumn<bool>("perVerso");
    QTest::addColumn<bool>("perSettore");
    QTest::addColumn<int>("anno");
    QTest::addColumn<int>("verso");
    QTest::addColumn<int>("settore");
    QTest::addColumn<int>("atteso");
    // 31 December 23:59:59 of 2023 is no part of 2024, the same time of 2024 is.
    QTest::newRow("one sequence") << false << false << 2024 << 1 << 1 << 4;
    QTest::newRow("first of a year") << false << false << 2025 << 1 << 1 << 1;
    QTest::newRow("year before") << false << false << 2023 << 2 << 0 << 41;
    QTest::newRow("incoming") << true << false << 2024 << 1 << 1 << 3;
    QTest::newRow("outgoing") << true << false << 2024 << 2 << 1 << 4;
    QTest::newRow("sector 1") << false << true << 2024 << 1 << 1 << 3;
    QTest::newRow("sector 2") << false << true << 2024 << 2 << 2 << 4;
    QTest::newRow("first of a sector") << false << true << 2024 << 1 << 3 << 1;
    QTest::newRow("no sector: whole year") << false << true << 2024 << 1 << 0 << 4;
    QTest::newRow("no sector: direction") << true << true << 2024 << 1 << 0 << 3;
    QTest::newRow("in, sector 1") << true << true << 2024 << 1 << 1 << 3;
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
    Registro r;
    QVERIFY(r.ok && r.anni() && r.opzioni(perVerso, perSettore));
    NumerazioneSeparataEntrataUscita = perVerso;
    NumerazioneSeparataPerSettori = perSettore;
    vlt::dialogs::Script script;
    QCOMPARE(GeneraProgressivoProtocollo(r.c, QDateTime(QDate(anno, 7, 1), QTime(12, 0)), {verso, settore}),
             atteso);
    QCOMPARE(script.shown().size(), 0);
    // The switch is on again after a count without a sector.
    QCOMPARE(NumerazioneSeparataPerSettori, perSettore);
}

void TstNumerazione::dataUltimo_data() {
    QTest::addColumn<bool>("perVerso");
    QTest::addColumn<bool>("perSettore");
    QTest::addColumn<int>("anno");
    QTest::addColumn<int>("settore");
    QTest::addColumn<QString>("attesa");
    QTest::newRow("one sequence") << false << false << 2024 << 1 << "2024-12-31 23:59:59";
    QTest::newRow("incoming") << true << false << 2024 << 1 << "2024-04-01 08:00:00";
    QTest::newRow("sector 1") << false << true << 2024 << 1 << "2024-03-05 10:00:00";
    QTest::newRow("in, sector 1") << true << true << 2024 << 1 << "2024-02-10 09:00:00";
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
    Registro r;
    QVERIFY(r.ok && r.anni());
    NumerazioneSeparataEntrataUscita = perVerso;
    NumerazioneSeparataPerSettori = perSettore;
    QCOMPARE(DataUltimoProtocolloDellAnno(r.c, giorno(anno, 6, 1), {1, settore}),
             QDateTime::fromString(attesa, "yyyy-MM-dd HH:mm:ss"));
}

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
    QTest::newRow("highest") << false << false << 3 << 1 << "01/04/2024"
                             << "31/12/2024";
    QTest::newRow("in, sector 1, 1") << true << true << 1 << 1 << "01/01/2024"
                                     << "10/02/2024";
    QTest::newRow("in, sector 1, 2") << true << true << 2 << 1 << "01/01/2024"
                                     << "31/12/2024";
    QTest::newRow("sector 2, 2") << false << true << 2 << 2 << "01/04/2024"
                                 << "31/12/2024";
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
    Registro r;
    QVERIFY(r.ok && r.anni());
    NumerazioneSeparataEntrataUscita = perVerso;
    NumerazioneSeparataPerSettori = perSettore;
    DataProtocolloPrecedente = "x";
    DataProtocolloSuccessivo = "x";
    DataProtocolliPrecedenteESuccessivo(r.c, numero, "15/05/2024", {1, settore});
    QCOMPARE(DataProtocolloPrecedente, precedente);
    QCOMPARE(DataProtocolloSuccessivo, successivo);
}

void TstNumerazione::ultimoDellAnnoIgnoraLeSerie() {
    Registro r;
    QVERIFY(r.ok && r.anni());
    NumerazioneSeparataEntrataUscita = true;
    NumerazioneSeparataPerSettori = true;
    QCOMPARE(UltimoProtocolloDellAnno(r.c, giorno(2024, 3, 1)), 6);
    QCOMPARE(UltimoProtocolloDellAnno(r.c, giorno(2023, 3, 1)), 1);
    QCOMPARE(UltimoProtocolloDellAnno(r.c, giorno(2022, 3, 1)), 0);
}

void TstNumerazione::contiEPratiche() {
    Registro r;
    QVERIFY(r.ok);
    QCOMPARE(NumSettoriProtocollo(r.c), 0);
    QCOMPARE(GeneraProgressivoPratica(r.c), 1);
    QVERIFY(r.c.exec("INSERT INTO Pratiche (IDPratica, Titolo) VALUES (1, 'a'), (7, 'b')"));
    QCOMPARE(GeneraProgressivoPratica(r.c), 8);
    QVERIFY(r.c.exec("DELETE FROM Pratiche WHERE IDPratica = 7"));
    QCOMPARE(GeneraProgressivoPratica(r.c), 2); // the number of a deleted last case comes back

    QVERIFY(r.anni() && r.voce(7, 5, "2024-05-05 00:00:00", 1, 0));
    QCOMPARE(NumSettoriProtocollo(r.c), 3); // sectors 1 and 2, and no sector
    QCOMPARE(NumSettori(r.c), 3);

    QVERIFY(
        r.c.exec("INSERT INTO TipiDocumento (IDTipoDocumento, Descrizione) VALUES (901, 'Atto d''ufficio'), "
                 "(902, 'Lettera')"));
    QVERIFY(r.c.exec("UPDATE Protocolli SET IDTipoDocumento = 901 WHERE IDProtocollo IN (1, 2, 4, 6)"));
    QVERIFY(r.c.exec("UPDATE Protocolli SET IDTipoDocumento = 902 WHERE IDProtocollo IN (3, 5)"));
    // Same type and year with a lower key: entry 1 is of 2023.
    QCOMPARE(ContaProtocolliTipoDocumento(r.c, 6, giorno(2024, 1, 1), "Atto d'ufficio"), 2);
    QCOMPARE(ContaProtocolliTipoDocumento(r.c, 2, giorno(2024, 1, 1), "Atto d'ufficio"), 0);
    QCOMPARE(ContaProtocolliTipoDocumento(r.c, 6, giorno(2024, 1, 1), "Lettera"), 2);
}

void TstNumerazione::switchDaOpzioni() {
    Registro r;
    QVERIFY(r.ok && r.opzioni(true, false));
    ImpostaVariabiliProtocolliSeparati(r.c);
    QVERIFY(NumerazioneSeparataEntrataUscita);
    QVERIFY(!NumerazioneSeparataPerSettori);
    QVERIFY(r.opzioni(false, true));
    ImpostaVariabiliProtocolliSeparati(r.c);
    QVERIFY(!NumerazioneSeparataEntrataUscita);
    QVERIFY(NumerazioneSeparataPerSettori);

    // A missing Opzioni row is reported, the switches stay.
    QVERIFY(r.c.exec("DELETE FROM Opzioni"));
    vlt::dialogs::Script script;
    ImpostaVariabiliProtocolliSeparati(r.c);
    QCOMPARE(script.shown().size(), 1);
    QVERIFY(script.shown()[0].text.startsWith("ImpostaVariabiliProtocolliSeparati \rErr = "));
    QVERIFY(NumerazioneSeparataPerSettori);
}

void TstNumerazione::guastoNonSpegneLaSeriePerSettore() {
    Registro r;
    QVERIFY(r.ok && r.anni() && r.opzioni(false, true));
    NumerazioneSeparataPerSettori = true;
    r.c.close();
    vlt::dialogs::Script script;
    QCOMPARE(GeneraProgressivoProtocollo(r.c, giorno(2024, 5, 1), {1, 0}), 0);
    QCOMPARE(script.shown().size(), 1);
    QVERIFY(script.shown()[0].text.startsWith("GeneraProgressivoProtocollo "));
    // A failed count without a sector leaves per-sector numbering on.
    QVERIFY(NumerazioneSeparataPerSettori);

    // Split by direction without a direction is refused with a message.
    Registro r2;
    QVERIFY(r2.ok);
    NumerazioneSeparataEntrataUscita = true;
    script.clear();
    QCOMPARE(GeneraProgressivoProtocollo(r2.c, giorno(2024, 5, 1), {0, 0}), 0);
    QCOMPARE(script.shown().size(), 1);
    QVERIFY(script.shown()[0].text.contains("EntrataUscita"));
}

void TstNumerazione::registraInOgniSerie() {
    Registro r;
    QVERIFY(r.ok && r.voce(1, 9, "2023-06-01 00:00:00", 1, 1));
    QVERIFY(r.opzioni(true, true) && AssicuraIndiceNumerazione(r.c));
    NumerazioneSeparataEntrataUscita = true;
    NumerazioneSeparataPerSettori = true;
    struct Caso {
        int verso, settore, numero;
    };
    const Caso casi[] = {{1, 1, 1}, {1, 1, 2}, {2, 1, 1}, {1, 2, 1}, {2, 1, 2}, {1, 0, 3}};
    int chiave = 1;
    for (const Caso &k : casi) {
        QVariantMap v{{"DataProtocollo", QDate(2024, 3, 4)},
                      {"EntrataUscita", k.verso},
                      {"IDSettore", k.settore ? QVariant(k.settore) : QVariant()},
                      {"Oggetto", "Richiesta"}};
        EsitoRegistrazione e = RegistraProtocollo(r.c, v);
        QVERIFY2(e.ok, qPrintable(e.errore));
        QCOMPARE(e.IDProtocollo, ++chiave);
        QCOMPARE(e.NumProtocollo, k.numero);
    }
    QCOMPARE(r.c.scalar("SELECT DataProtocollo FROM Protocolli WHERE IDProtocollo = 2").toString(),
             QString("2024-03-04 00:00:00"));
    QCOMPARE(r.c.scalar("SELECT NumProtocollo FROM Protocolli WHERE IDProtocollo = 7").toInt(), 3);

    NumerazioneSeparataEntrataUscita = false;
    NumerazioneSeparataPerSettori = false;
    EsitoRegistrazione e =
        RegistraProtocollo(r.c, {{"DataProtocollo", QDateTime(QDate(2024, 12, 31), QTime(23, 0))},
                            {"EntrataUscita", 2},
                            {"IDProtocollo", 1}}); // a given key is replaced
    QVERIFY(e.ok);
    QCOMPARE(e.IDProtocollo, 8);
    QCOMPARE(e.NumProtocollo, 4);
}

void TstNumerazione::registraControlloEFallimenti() {
    Registro r;
    QVERIFY(r.ok);
    vlt::dialogs::Script script;
    // The check sees the key and the number and may set further columns.
    int visto = 0;
    EsitoRegistrazione e = RegistraProtocollo(r.c, 
        {{"DataProtocollo", "2024-02-01 10:00:00"}, {"EntrataUscita", 1}}, [&](QVariantMap &v) {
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
    e = RegistraProtocollo(r.c, {{"DataProtocollo", "2024-02-01 10:00:00"}}, [](QVariantMap &) { return false; });
    QVERIFY(!e.ok);
    QVERIFY(e.errore.isEmpty());
    QCOMPARE(script.shown().size(), 0);

    // Failures: an unknown sector, no date, a bad column name. Each is shown
    // and leaves no row.
    const QList<QVariantMap> guasti = {
        {{"DataProtocollo", "2024-02-01 10:00:00"}, {"IDSettore", 99}},
        {{"DataProtocollo", "31/02/2024"}},
        {{"DataProtocollo", "2024-02-01 10:00:00"}, {"Oggetto) VALUES (1); --", "x"}},
    };
    for (const QVariantMap &v : guasti) {
        script.clear();
        e = RegistraProtocollo(r.c, v);
        QVERIFY(!e.ok);
        QVERIFY(!e.errore.isEmpty());
        QCOMPARE(script.shown().size(), 1);
        QVERIFY(script.shown()[0].text.startsWith("RegistraProtocollo "));
    }
    QCOMPARE(r.c.scalar("SELECT COUNT(*) FROM Protocolli").toInt(), 1);
    QVERIFY(!r.c.inTransaction());
}

void TstNumerazione::indiceUnico() {
    Registro r;
    QVERIFY(r.ok && r.voce(1, 1, "2024-01-10 00:00:00", 1, 1));
    QString errore;
    QVERIFY(AssicuraIndiceNumerazione(r.c, &errore));
    QVERIFY(AssicuraIndiceNumerazione(r.c)); // again: nothing to do
    // One sequence: the same number twice in a year is refused, another year takes it.
    QVERIFY(!r.voce(2, 1, "2024-05-10 00:00:00", 2, 2));
    QVERIFY(r.voce(2, 1, "2025-05-10 00:00:00", 2, 2));

    // Split by direction: the index follows the option.
    QVERIFY(r.opzioni(true, false) && AssicuraIndiceNumerazione(r.c));
    QVERIFY(r.voce(3, 1, "2024-05-10 00:00:00", 2, 1));
    QVERIFY(!r.voce(4, 1, "2024-06-10 00:00:00", 2, 2));
    QCOMPARE(r.c.scalar("SELECT COUNT(*) FROM sqlite_master WHERE type = 'index' AND name LIKE "
                        "'UX_Protocolli_Numero%'")
                 .toInt(),
             1);

    // Both: an entry without a sector still shares its number with nobody.
    QVERIFY(r.opzioni(true, true) && AssicuraIndiceNumerazione(r.c));
    QVERIFY(r.voce(4, 1, "2024-06-10 00:00:00", 2, 2));
    QVERIFY(r.voce(5, 2, "2024-06-10 00:00:00", 2, 0));
    QVERIFY(!r.voce(6, 2, "2024-07-10 00:00:00", 2, 0));

    // Back to one sequence: the stored numbers clash, so the index cannot be
    // made; the reason is given and the stale index is gone.
    QVERIFY(r.opzioni(false, false));
    QVERIFY(!AssicuraIndiceNumerazione(r.c, &errore));
    QVERIFY(!errore.isEmpty());
    QCOMPARE(r.c.scalar("SELECT COUNT(*) FROM sqlite_master WHERE type = 'index' AND name LIKE "
                        "'UX_Protocolli_Numero%'")
                 .toInt(),
             0);
}

void TstNumerazione::dueProcessiNonCondividonoNumeri_data() {
    QTest::addColumn<bool>("perVerso");
    QTest::newRow("one sequence") << false;
    QTest::newRow("by direction") << true;
}

void TstNumerazione::dueProcessiNonCondividonoNumeri() {
    QFETCH(bool, perVerso);
    const int perProcesso = 120;
    Registro r;
    QVERIFY(r.ok && r.opzioni(perVerso, false) && AssicuraIndiceNumerazione(r.c));
    const QString db = r.c.fileName();
    const QString via = r.w.file("via");
    const QString worker = QStringLiteral(VELTRONA_BIN_DIR) + "/numbering_worker";
    QVERIFY2(QFile::exists(worker), qPrintable(worker));

    QProcess a, b;
    for (QProcess *p : {&a, &b}) {
        p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        p->start(worker, {db, QString::number(perProcesso), via});
        QVERIFY(p->waitForStarted());
    }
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
    QCOMPARE(rs.RecordCount(), perVerso ? 2 : 1);
    for (rs.MoveFirst(); !rs.isEOF(); rs.MoveNext()) {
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
