#pragma once
// The register's text search read window by window, checked against a plain
// scan of its entries: the rows, the register they read and the check.

#include "RegistroDiProva.h"
#include "platform/db/QueuedWriteTransaction.h"

#include <QtTest>
#include <initializer_list>
#include <memory>

// Every year's text search read window by window, each window's matches
// either found first through the text indexes (fewer than the limit) or by
// its keys walked, and a date range's on the server through the text
// indexes or its keys: page after page the same rows as a plain scan of the
// entries, each once, whichever way each is read.
inline void RigheFinestreDiRicerca(std::initializer_list<int> utenti) {
    QTest::addColumn<int>("utente");
    QTest::addColumn<QString>("testo");
    QTest::addColumn<int>("limite"); // matches a window may hold to be read through them
    QTest::addColumn<QDate>("da");   // the protocol-date range, if any
    QTest::addColumn<QDate>("a");
    const struct {
        const char *nome;
        const char *testo;
    } testi[] = {{"subject and recipient", "sopralluogo"},
                 {"recipient only", "ravenna"},
                 {"accented, other case", "attività"},
                 {"secondary number", "SEC-12"},
                 {"no entry", "inesistente"},
                 {"common word", "istanza"}};
    const struct {
        const char *nome;
        int limite;
    } limiti[] = {{"matches first", kLimiteCandidatiTesto}, {"keys walked", 0}, {"mixed", 3}};
    // Entries of 2026 and of December 2025 interleaved in key order.
    const struct {
        const char *nome;
        QDate da, a;
    } intervalli[] = {{"every year", {}, {}},
                      {"2026", d("2026-01-01"), d("2026-12-31")},
                      {"December 2025", d("2025-12-01"), d("2025-12-31")},
                      {"from 2026-01-10", d("2026-01-10"), {}},
                      {"a year of no entry", d("2020-01-01"), d("2020-12-31")}};
    const char *const chi[] = {"", "administrator", "one sector", "own entries"};
    for (int utente : utenti)
        for (const auto &t : testi)
            for (const auto &l : limiti)
                for (const auto &i : intervalli)
                    if (qstrcmp(t.nome, "common word") != 0 || l.limite != 3)
                        QTest::newRow(qPrintable(QStringLiteral("%1, %2, %3, %4")
                                                     .arg(QLatin1String(chi[utente]), QLatin1String(t.nome),
                                                          QLatin1String(l.nome), QLatin1String(i.nome))))
                            << utente << QString::fromUtf8(t.testo) << l.limite << i.da << i.a;
}

// Keys on both sides of every window's edge; the word in the subject, in a
// further recipient or both, one secondary number. Among the newest keys a
// block of 600 where a word is common (in seven subjects of eight): mario
// (one sector) sees seven in eight of them, luisa (her own entries of
// sectors 2 and 3, and those notified to her) few, so that her visible
// entries drive the windows.
struct FinestreDiRicerca {
    struct Voce {
        QString oggetto, destinatario, secondario;
        int settore;
        QDate data;
        int utente = 2;
        bool notificata = false;
    };
    Registro r;
    QMap<int, Voce> voci;
    bool ok = r.ok;
    // Whom the entry is shown to, as the visibility reads it.
    bool vista(int utente, const Voce &v) const {
        return utente == 1 || (utente == 2 && v.settore == 1) ||
               (utente == 3 && ((v.settore != 1 && v.utente == 3) || v.notificata));
    }
    FinestreDiRicerca() {
        ok = ok && r.c.exec("UPDATE Utenti SET VisualizzaSoloPropri = 1 WHERE IDUtente = 3");
        vlt::db::QueuedWriteTransaction tx(r.c);
        for (int j = 0; ok && j < 600; ++j) {
            const int i = 990001 + j;
            Voce v;
            v.data = QDate(2026, 1, 1);
            v.settore = j % 8 == 7 ? 2 + j % 16 / 8 : 1;
            v.utente = 2 + j % 2;
            v.notificata = j % 50 == 8;
            v.oggetto =
                j % 8 == 0 ? QStringLiteral("Altro %1").arg(i) : QStringLiteral("Istanza n. %1").arg(i);
            ok = r.inserisci(i, "2026-01-01 10:00:00", 1, v.settore, 1, 1, v.utente, {}, "Nome", "Comune",
                             v.oggetto, {}) &&
                 (!v.notificata ||
                  r.c.exec("INSERT INTO DettaglioProtocolliUtenti (IDProtocollo, IDUtente) VALUES (?, 3)",
                           {i}));
            voci.insert(i, v);
        }
        ok = ok && tx.commit();
        const Chiavi chiavi{6,      7,      100000, 199999, 200000, 200001, 200002, 500000, 799999, 800000,
                            800001, 800002, 900000, 949999, 950000, 950001, 950002, 999998, 999999, 1000000};
        for (int j = 0; ok && j < chiavi.size(); ++j) {
            const int i = chiavi.at(j);
            Voce v;
            v.settore = 1 + j % 3;
            v.oggetto = j % 3 == 0   ? QStringLiteral("Sopralluogo n. %1").arg(i)
                        : j % 3 == 1 ? QStringLiteral("ATTIVITÀ produttiva %1").arg(i)
                                     : QStringLiteral("Altro");
            if (j % 4 == 0)
                v.destinatario = QStringLiteral("Ufficio sopralluogo, Ravenna");
            if (j == 12)
                v.secondario = QStringLiteral("SEC-12");
            v.data = QDate(2026, 1, 1).addDays(j % 2 == 0 ? j : -j);
            v.utente = 2 + j % 2;
            v.notificata = j % 5 == 2;
            ok = r.inserisci(i, qPrintable(v.data.toString("yyyy-MM-dd 10:00:00")), 1, v.settore, 1, 1,
                             v.utente, {}, "Nome", "Comune", v.oggetto, {}) &&
                 (!v.notificata ||
                  r.c.exec("INSERT INTO DettaglioProtocolliUtenti (IDProtocollo, IDUtente) VALUES (?, 3)",
                           {i})) &&
                 (v.destinatario.isEmpty() ||
                  r.c.exec("INSERT INTO DettaglioProtocolliClienti (IDProtocollo, MittenteDestinatario) "
                           "VALUES (?, ?)",
                           {i, v.destinatario})) &&
                 (v.secondario.isEmpty() ||
                  r.c.exec("UPDATE Protocolli SET NumProtocolloSecondario = ? WHERE IDProtocollo = ?",
                           {v.secondario, i}));
            voci.insert(i, v);
        }
    }
};

// One row of RigheFinestreDiRicerca on the windows made at the first.
inline void ProvaFinestreDiRicerca(std::shared_ptr<FinestreDiRicerca> &finestre) {
    QFETCH(int, utente);
    QFETCH(QString, testo);
    QFETCH(int, limite);
    QFETCH(QDate, da);
    QFETCH(QDate, a);
    if (!finestre)
        finestre = std::make_shared<FinestreDiRicerca>();
    QVERIFY(finestre->ok);
    Registro &r = finestre->r;
    const auto &voci = finestre->voci;
    // The plain scan: every entry tested on its own fields, newest first.
    Chiavi attese;
    for (auto it = voci.cend(); it != voci.cbegin();) {
        --it;
        const FinestreDiRicerca::Voce &v = it.value();
        const bool trovata = v.oggetto.contains(testo, Qt::CaseInsensitive) ||
                             v.destinatario.contains(testo, Qt::CaseInsensitive) ||
                             (!v.secondario.isEmpty() && v.secondario == testo);
        const bool nelleDate = (!da.isValid() || v.data >= da) && (!a.isValid() || v.data <= a);
        if (trovata && nelleDate && finestre->vista(utente, v))
            attese << it.key();
    }
    FiltroProtocolli f;
    f.Testo = testo;
    f.DataProtDa = da;
    f.DataProtA = a;
    UtenteRegistro u = r.utente(utente);
    u.soloPropri = utente == 3; // as the window tells it from his rights
    vlt::db::PagedQueryModel m(r.c);
    QCOMPARE(r.letteDelFiltro(m, f, u), attese);
    const auto parti = PartiRicercaRegistro(r.c, f, u, 1000000, false, limite);
    // Over every year the own-entries user's matches of a word not common
    // among the newest entries are kept to his keys first: one part.
    if (u.soloPropri && !da.isValid() && testo.size() >= kMinimoIndiceTesto &&
        testo != QLatin1String("istanza"))
        QCOMPARE(parti.size(), 1);
    // On the server a range's text of few matches is read through them; of
    // more, the range's keys in windows (none here, without them), but for
    // a user who sees few of the newest entries (own entries, here): his
    // keys of the range tested, one part.
    if (r.c.dialect() == vlt::db::Dialect::PostgreSQL && da.isValid() && testo.size() >= kMinimoIndiceTesto)
        if (limite == 0 || limite == kLimiteCandidatiTesto)
            QCOMPARE(parti.size(), limite == 0 && !u.soloPropri ? 0 : 1);
    // SQLite: over every year one part; matches never few (no limit) are
    // read from the newest, each place the text may be on its own (the
    // own-entries user's only for the common word).
    if (r.c.dialect() == vlt::db::Dialect::SQLite && !da.isValid() && testo.size() >= kMinimoIndiceTesto) {
        QCOMPARE(parti.size(), 1);
        if (limite == 0 && (!u.soloPropri || testo == QLatin1String("istanza")))
            QCOMPARE(parti.last().select.count(QLatin1String(" UNION ALL ")), 2);
    }
    if (!parti.isEmpty()) {
        QCOMPARE(Registro::aPezzi(m, parti), attese);
        QVERIFY(!m.hadError());
    }
    // Each window alone holds its own matches.
    for (const auto &parte : parti) {
        const auto p = parte.made();
        const vlt::db::Recordset rs =
            r.c.query("SELECT IDProtocollo FROM (" + p.select + ") AS p ORDER BY 1 DESC", p.values);
        QVERIFY2(rs.isOpen(), qPrintable(r.c.lastError()));
        Chiavi nella;
        for (int i = 0; i < rs.RecordCount(); ++i)
            nella << rs.row(i).value(0).toInt();
        Chiavi attesaNella;
        for (int k : attese)
            if ((p.keys.from.isNull() || k >= p.keys.from.toInt()) &&
                (p.keys.to.isNull() || k < p.keys.to.toInt()))
                attesaNella << k;
        QCOMPARE(nella, attesaNella);
    }
}
