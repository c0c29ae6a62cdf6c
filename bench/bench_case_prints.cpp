// A case with 10,000 linked entries among 10,000 cases: the linked list's
// first page as the case window fills it (with the cost column and its
// total), and the case list print of the 10,000 cases composed into pages
// (read through the paged model, one unit per case). Medians of a few rounds.

#include "controls/html-report/ReportComposer.h"
#include "controls/list-view/Sorvane8_ML.h"
#include "core/cases/Pratiche.h"
#include "core/cases/StampePratica.h"
#include "core/database/DatabaseSchema.h"
#include "core/database/SchemaUpgrade.h"
#include "core/startup/RunState.h"
#include "platform/db/Connection.h"
#include "platform/db/PagedQueryModel.h"
#include "platform/dialogs/Dialogs.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr int kCases = 10000;
constexpr int kEntries = 10000;

// Sorts its own copy and takes the middle element, which is the true median only for an odd count:
// index 4 of the 9 list rounds, 1 of the 3 print rounds. The vector must not be empty.
double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

bool fill(vlt::db::Connection &c) {
    QString err;
    if (!CreaDatabaseBase(c, &err) || !EseguiPassiAggiornamento(c).completato) {
        std::fprintf(stderr, "fill: %s\n", qPrintable(err));
        return false;
    }
    // One contact is shared by all the cases, so it goes in first. Every entry is linked to case
    // 1, which gives the list its 10,000 rows while the other cases have none. Costs run from 0 to
    // 6 with i % 7, and add up to 29,998.
    return c.exec("INSERT INTO Contatti (IDContatto, RagioneSociale, Nome) VALUES ('C1', 'Ditta', 'Uno')") &&
           c.exec(QStringLiteral(
                      "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
                      "INSERT INTO Pratiche (IDPratica, Titolo, DataApertura, Descrizione, IDUtente, "
                      "IDContatto) SELECT i, 'Pratica ' || i, datetime('2024-01-01', '+' || i || ' hours'), "
                      "'01/01/2024 10:00 - admin' || char(13, 10) || 'nota ' || i, 1, 'C1' FROM n")
                      .arg(kCases)) &&
           c.exec(QStringLiteral(
                      "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
                      "INSERT INTO Protocolli (IDProtocollo, NumProtocollo, DataProtocollo, EntrataUscita, "
                      "IDSettore, IDUtente, IDTipoDocumento, IDTipoCorrispondenza, Oggetto, IDPratica, "
                      "Costo) SELECT i, i, datetime('2024-01-01', '+' || i || ' minutes'), 1 + i % 2, 1, "
                      "1, 1, 1, 'Richiesta n. ' || i, 1, i % 7 FROM n")
                      .arg(kEntries));
}

} // namespace

int main(int argc, char **argv) {
    // Set before QApplication, which chooses its platform plugin when it is constructed. A
    // platform named by the caller is kept.
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    vlt::dialogs::Script script;
    QTemporaryDir dir;
    vlt::db::Connection c;
    if (!c.openSqlite(dir.filePath("cases.sqlite"), true) || !fill(c)) {
        std::fprintf(stderr, "cannot make the database: %s\n", qPrintable(c.lastError()));
        return 1;
    }
    // The same user number that the filled cases and entries carry.
    Stato().IDUtenteCorrente = 1;

    std::vector<double> lista;
    for (int i = 0; i < 9; ++i) {
        // A new list each round, so no round finds rows loaded by the one before; making and
        // sizing it stay outside the timer.
        vlt::sorvane::Sorvane8_ML list;
        list.resize(1000, 400);
        list.setCountLaterFrom(1000);
        QElapsedTimer t;
        t.start();
        const vlt::db::SqlCondition s = SelectProtocolliPratica(1, true, {});
        list.setRst(c, s.sql, s.values);
        list.rst()->setSort(-1, Qt::DescendingOrder);
        list.Init_class(kTitoloProgramma, true);
        list.PopulateList();
        double totale = 0;
        // The sum is not used further; the call is here for its time, which belongs to the
        // measured figure together with building the statement and filling the list.
        CostoProtocolliPratica(c, 1, {}, &totale);
        lista.push_back(t.nsecsElapsed() / 1e6);
    }
    std::printf("linked list of a case with %d entries, first page and total: %8.2f ms (median of 9)\n",
                kEntries, median(lista));

    std::vector<double> stampa;
    int pagine = 0;
    for (int i = 0; i < 3; ++i) {
        QElapsedTimer t;
        t.start();
        // Made and opened anew inside the timer, so every round pays for the query and the reading
        // as well as for the composition.
        SorgenteStampaPratiche sorgente(c, SelectListaPratiche(c.dialect(), {}, {}, true), true, false, true);
        if (!sorgente.apri()) {
            std::fprintf(stderr, "%s\n", qPrintable(sorgente.errore()));
            return 1;
        }
        vlt::quorvel::ReportComposer composer;
        const StileReport stile = StileStampaPratiche(QStringLiteral("Ufficio"), true);
        composer.intestazione = stile.intestazione;
        composer.intestazionePagina = stile.intestazionePagina;
        composer.intestazionePaginaInf = stile.intestazionePaginaInf;
        composer.intestazioneInf = stile.intestazioneInf;
        composer.separatorePagina = stile.separatorePagina;
        QString unita;
        int n = 0;
        // Units are pulled one at a time and handed to the composer; assemble() must follow the
        // last one, and the page count is read after it.
        while (sorgente.prossimaUnita(&unita)) {
            composer.add(unita);
            ++n;
        }
        composer.assemble();
        pagine = composer.pages();
        stampa.push_back(t.nsecsElapsed() / 1e6);
        // Checked once the time is taken, so it costs the figure nothing. A source that stopped
        // early would otherwise pass for a fast print; the run ends with 1 instead.
        if (n != kCases) {
            std::fprintf(stderr, "%d units of %d cases\n", n, kCases);
            return 1;
        }
    }
    std::printf("case list print of %d cases with history composed (%d pages): %8.0f ms (median of 3)\n",
                kCases, pagine, median(stampa));
    return 0;
}
