// Certified-mail receipts against a large register: 1,000 receipts read from
// their message text and written into the entry that carries their message
// (VELTRONA_BENCH_ENTRIES entries, 1,000,000 by default; every fourth one
// sent by certified mail), each timed beside the raw lookup by IDSpedizione
// and the raw update on the same connection, in one loop (import, raw,
// import, raw...). One receipt in ten refers to no entry. Then the same with
// an index on IDSpedizione made by the benchmark itself (the schema has none).

#include "core/database/DatabaseSchema.h"
#include "core/database/SchemaUpgrade.h"
#include "core/documents/ImportaEmail.h"
#include "platform/db/Connection.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

QByteArray ricevuta(int n) {
    return "Return-Path: <posta-certificata@pec.provider.it>\r\nReceived: from pec.provider.it\r\n"
           "Message-ID: <opec.r" +
           QByteArray::number(n) +
           "@pec.provider.it>\r\nX-Ricevuta: avvenuta-consegna\r\nX-Riferimento-Message-ID: <msg-" +
           QByteArray::number(n) +
           "@pec.comune.it>\r\nDate: Tue, 5 Mar 2024 10:00:01 +0100\r\nSubject: CONSEGNA: Oggetto\r\n"
           "From: posta-certificata@pec.provider.it\r\nTo: protocollo@pec.comune.it\r\n\r\nRicevuta.\r\n";
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

void run(vlt::db::Connection &c, const std::vector<int> &refs, const char *label) {
    QSqlQuery trova(c.database()), scrivi(c.database());
    trova.prepare("SELECT IDProtocollo FROM Protocolli WHERE IDSpedizione = ? ORDER BY IDProtocollo");
    scrivi.prepare("UPDATE Protocolli SET IDStatoProtocollo = ? WHERE IDProtocollo = ?");
    std::vector<double> imp, raw;
    int aggiornate = 0;
    QElapsedTimer tot;
    double totImp = 0, totRaw = 0;
    for (int n : refs) {
        const QByteArray testo = ricevuta(n);
        QElapsedTimer t;
        t.start();
        const RisultatoRicevuta r = AggiornaStatoDaRicevuta(c, LeggiRicevutaPEC(TestoMessaggio(testo)));
        imp.push_back(t.nsecsElapsed() / 1e6);
        aggiornate += r.esito == EsitoRicevuta::Aggiornata;
        t.restart();
        trova.addBindValue(QStringLiteral("msg-%1@pec.comune.it").arg(n));
        trova.exec();
        if (trova.next()) {
            scrivi.addBindValue(2);
            scrivi.addBindValue(trova.value(0));
            scrivi.exec();
        }
        trova.finish();
        raw.push_back(t.nsecsElapsed() / 1e6);
    }
    for (double d : imp)
        totImp += d;
    for (double d : raw)
        totRaw += d;
    std::printf(
        "%-34s receipts %zu (written %d)  import: median %.3f ms, total %.2f s  |  raw lookup+update: "
        "median %.3f ms, total %.2f s  |  ratio %.2f\n",
        label, refs.size(), aggiornate, median(imp), totImp / 1000, median(raw), totRaw / 1000,
        median(raw) > 0 ? median(imp) / median(raw) : 0.0);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    const int voci = qEnvironmentVariableIsSet("VELTRONA_BENCH_ENTRIES")
                         ? qEnvironmentVariableIntValue("VELTRONA_BENCH_ENTRIES")
                         : 1000000;
    QTemporaryDir dir;
    vlt::db::Connection c;
    QElapsedTimer t;
    t.start();
    if (!c.openSqlite(dir.filePath("register.sqlite"), true) || !CreaDatabaseBase(c) ||
        !EseguiPassiAggiornamento(c).completato ||
        !c.exec(
            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ?) "
            "INSERT INTO Protocolli (IDProtocollo, NumProtocollo, DataProtocollo, EntrataUscita, Oggetto, "
            "IDSpedizione, IDStatoProtocollo) SELECT i, i, datetime('2000-01-01', '+' || (i * 600) || "
            "' seconds'), i % 2 + 1, 'Oggetto ' || i, CASE WHEN i % 4 = 0 THEN 'msg-' || i || "
            "'@pec.comune.it' END, 1 FROM n",
            {voci})) {
        std::fprintf(stderr, "register: %s\n", qPrintable(c.lastError()));
        return 1;
    }
    std::printf("register of %d entries made in %.1f s\n", voci, t.elapsed() / 1000.0);
    // 1,000 receipts, spread over the register; one in ten refers to a
    // message no entry carries.
    std::vector<int> refs;
    for (int i = 0; i < 1000; ++i)
        refs.push_back(i % 10 == 9 ? voci + 1 + i : (((i * 7919) % (voci / 4)) + 1) * 4);
    run(c, refs, "schema as it is (no index)");
    c.exec("CREATE INDEX IX_Bench_IDSpedizione ON Protocolli (IDSpedizione)");
    run(c, refs, "with an index on IDSpedizione");
    return 0;
}
