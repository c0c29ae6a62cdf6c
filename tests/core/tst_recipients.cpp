/*
 * Checks the recipients list of a register entry, which joins the main contact, the stored
 * recipients and those still pending, and the routines that read contacts, word a change and save
 * pending rows. Changes to stored rows go to the database and the log at once, while the main
 * contact and the pending rows stay in memory until the entry is saved. MemorizzaAltriDestinatari
 * then writes the pending collection inside the caller's transaction. The list shares that
 * collection with its caller, so tests can look at both. Carica has to run first; after that a row
 * is addressed by its index in righe(), with the main contact, if any, at 0.
 */
#include "DatabaseDelProgramma.h"
#include "core/register/RigheDestinatari.h"
#include "core/startup/RunState.h"
#include "core/text/Language.h"
#include "platform/db/QueuedWriteTransaction.h"
#include "platform/db/Recordset.h"
#include "platform/dialogs/Dialogs.h"

#include <QtTest>

namespace {

// Entry 1 is stored: main contact C1, stored rows C2 and C3. C6 has no nation.
struct Archivio : DatabaseDelProgramma {
    // The base class sets ok first, and nothing is inserted if it failed. The contacts differ on
    // purpose: C4 has no Nome and only a certified address, C5 has an apostrophe and C6 no nation.
    // Group 4 holds C2, C5 and C6, and its own name has an apostrophe too.
    Archivio() {
        ok = ok &&
             c.exec("INSERT INTO Contatti (IDContatto, RagioneSociale, Nome, Comune, Provincia, IDCountry, "
                    "Email, "
                    "PEC) VALUES "
                    "('C0000001', 'Rossi', 'Mario', 'Forlì', 'FC', 1, 'm@r.it', NULL), "
                    "('C0000002', 'Bianchi', 'Anna', 'Cesena', 'FC', 1, NULL, NULL), "
                    "('C0000003', 'Verdi', 'Luca', 'Rimini', 'RN', 1, NULL, NULL), "
                    "('C0000004', 'Acme S.r.l.', NULL, 'Parigi', NULL, 3, NULL, 'acme@pec.it'), "
                    "('C0000005', 'O''Brien', 'Sean', 'Dublino', NULL, 8, NULL, NULL), "
                    "('C0000006', 'Neri', 'Ugo', 'Ravenna', 'RA', NULL, NULL, NULL)") &&
             c.exec("INSERT INTO Protocolli (IDProtocollo, NumProtocollo, DataProtocollo, EntrataUscita, "
                    "IDContatto, MittenteDestinatario) VALUES (1, 7, '2024-03-06 00:00:00', 2, 'C0000001', "
                    "'Rossi Mario')") &&
             c.exec("INSERT INTO DettaglioProtocolliClienti (IDProtocollo, IDContatto, MittenteDestinatario, "
                    "Comune) VALUES (1, 'C0000002', 'Bianchi Anna', 'Cesena'), (1, 'C0000003', 'Verdi Luca', "
                    "'Rimini')") &&
             c.exec("INSERT INTO GruppiContatti (IDGruppo, Gruppo) VALUES (4, 'Amici d''ufficio')") &&
             c.exec("INSERT INTO DettaglioGruppiContatti (IDGruppo, IDContatto) VALUES (4, 'C0000002'), "
                    "(4, 'C0000005'), (4, 'C0000006')");
    }
    // Sorted by contact key and not by the order of writing: after C2 is replaced by C5 the result
    // is C3, C5.
    QStringList memorizzate(int id) {
        QStringList out;
        vlt::db::Recordset rs = c.query(
            "SELECT IDContatto FROM DettaglioProtocolliClienti WHERE IDProtocollo = ? ORDER BY IDContatto",
            {id});
        for (rs.MoveFirst(); rs.hasCurrent(); rs.MoveNext())
            out << rs.value(0).toString();
        return out;
    }
    // Oldest first, so last() is the row written by the latest operation.
    QStringList log() {
        QStringList out;
        vlt::db::Recordset rs = c.query("SELECT Operazione FROM LogOperazioni ORDER BY IDOperazione");
        for (rs.MoveFirst(); rs.hasCurrent(); rs.MoveNext())
            out << rs.value(0).toString();
        return out;
    }
    // The result of the lookup is not passed on, so callers have to use keys that the constructor
    // has stored.
    clsDestinatari contatto(const QString &id) {
        clsDestinatari d;
        LeggiContattoDestinatario(c, id, &d);
        return d;
    }
};

// Agrees with what entry 1 has stored. The list does not read the main contact from the database;
// it is handed in, for new entries too.
clsDestinatari principale() {
    clsDestinatari p;
    p.IDContatto = "C0000001";
    p.MittenteDestinatario = "Rossi Mario";
    p.Comune = "Forlì";
    return p;
}

// Key, date, number and direction, here outgoing. Key 0 stands for an entry not stored yet, for
// which the list has no stored rows to read.
ProtocolloDestinatari protocollo(int id) {
    return {id, "06/03/2024", "7", "2"};
}

// M main contact, S stored, P pending; then the contact keys.
QString tipi(const QList<RigaElencoDestinatari> &righe) {
    // Turns the list into one short text: main contact C1, stored C2 and C3 and pending C4 read
    // "MSSP 1 2 3 4".
    QString t, k;
    for (const RigaElencoDestinatari &r : righe) {
        t += r.tipo == TipoRigaDestinatario::ContattoPrincipale ? 'M'
             : r.tipo == TipoRigaDestinatario::Memorizzata      ? 'S'
                                                                : 'P';
        // The last character is enough, because the fixture's keys differ only there.
        k += ' ' + r.dati.IDContatto.right(1);
    }
    return t + k;
}

} // namespace

// The _data slots supply the rows for the tests of the same name, and each row starts from a new
// database and a new pending collection.
class TstRecipients : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls this before each test and each data row. The log must be on, or the counts of
    // log rows would stay at 0.
    void init() { Stato().LogOperazioniAttivo = true; }
    void tipiRighe_data();
    void tipiRighe();
    void testoModifica_data();
    void testoModifica();
    void salvataggioInsieme_data();
    void salvataggioInsieme();
    void letturaContatti();
    void consegnaPrincipale();
    void righeSenzaContatto_data();
    void righeSenzaContatto();
};

void TstRecipients::tipiRighe_data() {
    // entry is 1 for the stored entry and 0 for a new one. riga is the index before the operation,
    // with -1 where a row is added. logRows counts just the rows written by the operation, and
    // rifiutato tells whether it must be refused with a message.
    QTest::addColumn<int>("entry");
    QTest::addColumn<QString>("op");
    QTest::addColumn<int>("riga");
    QTest::addColumn<QString>("contatto");
    QTest::addColumn<QString>("righe");
    QTest::addColumn<QString>("memorizzate");
    QTest::addColumn<int>("logRows");
    QTest::addColumn<bool>("rifiutato");
    QTest::addColumn<QString>("chiavePrincipale");
    // A stored entry starts as M1 S2 S3 P4 (C4 added in this edit); a new one as M1 P4.
    QTest::newRow("stored: add") << 1 << "add" << -1 << "C0000005"
                                 << "MSSPP 1 2 3 4 5"
                                 << "C0000002 C0000003" << 0 << false << "C0000001";
    QTest::newRow("stored: add listed") << 1 << "add" << -1 << "C0000003"
                                        << "MSSP 1 2 3 4"
                                        << "C0000002 C0000003" << 0 << true << "C0000001";
    // The main contact counts as listed, so it cannot be a further recipient as well.
    QTest::newRow("stored: add main contact") << 1 << "add" << -1 << "C0000001"
                                              << "MSSP 1 2 3 4"
                                              << "C0000002 C0000003" << 0 << true << "C0000001";
    // The new main contact is kept in memory only; no stored row changes and nothing is logged.
    QTest::newRow("stored: change main") << 1 << "change" << 0 << "C0000005"
                                         << "MSSP 5 2 3 4"
                                         << "C0000002 C0000003" << 0 << false << "C0000005";
    QTest::newRow("stored: change main to listed") << 1 << "change" << 0 << "C0000002"
                                                   << "MSSP 1 2 3 4"
                                                   << "C0000002 C0000003" << 0 << true << "C0000001";
    // A stored row is rewritten at once and gives one log row. It keeps its place in the list,
    // although its new key sorts last in the table.
    QTest::newRow("stored: change stored") << 1 << "change" << 1 << "C0000005"
                                           << "MSSP 1 5 3 4"
                                           << "C0000003 C0000005" << 1 << false << "C0000001";
    QTest::newRow("stored: change stored to main") << 1 << "change" << 1 << "C0000001"
                                                   << "MSSP 1 2 3 4"
                                                   << "C0000002 C0000003" << 0 << true << "C0000001";
    // The check for duplicates also covers rows not yet saved: C4 is only pending here.
    QTest::newRow("stored: change stored to listed") << 1 << "change" << 1 << "C0000004"
                                                     << "MSSP 1 2 3 4"
                                                     << "C0000002 C0000003" << 0 << true << "C0000001";
    QTest::newRow("stored: change pending") << 1 << "change" << 3 << "C0000005"
                                            << "MSSP 1 2 3 5"
                                            << "C0000002 C0000003" << 0 << false << "C0000001";
    QTest::newRow("stored: change pending to listed") << 1 << "change" << 3 << "C0000002"
                                                      << "MSSP 1 2 3 4"
                                                      << "C0000002 C0000003" << 0 << true << "C0000001";
    // No other row moves up: the list then begins with a stored row and the main contact's key is
    // blank.
    QTest::newRow("stored: remove main") << 1 << "remove" << 0 << ""
                                         << "SSP 2 3 4"
                                         << "C0000002 C0000003" << 0 << false << "";
    // Index 2 is C3, which is deleted from the table at once, with one log row.
    QTest::newRow("stored: remove stored") << 1 << "remove" << 2 << ""
                                           << "MSP 1 2 4"
                                           << "C0000002" << 1 << false << "C0000001";
    QTest::newRow("stored: remove pending") << 1 << "remove" << 3 << ""
                                            << "MSS 1 2 3"
                                            << "C0000002 C0000003" << 0 << false << "C0000001";
    // For a new entry nothing reaches the table, whatever the operation. C6 also shows that a
    // contact without a nation can be added.
    QTest::newRow("new: add") << 0 << "add" << -1 << "C0000006"
                              << "MPP 1 4 6"
                              << "" << 0 << false << "C0000001";
    QTest::newRow("new: change main") << 0 << "change" << 0 << "C0000006"
                                      << "MP 6 4"
                                      << "" << 0 << false << "C0000006";
    QTest::newRow("new: change pending") << 0 << "change" << 1 << "C0000006"
                                         << "MP 1 6"
                                         << "" << 0 << false << "C0000001";
    // As with a stored entry, the pending row stays pending and does not take the empty place.
    QTest::newRow("new: remove main") << 0 << "remove" << 0 << ""
                                      << "P 4"
                                      << "" << 0 << false << "";
    QTest::newRow("new: remove pending") << 0 << "remove" << 1 << ""
                                         << "M 1"
                                         << "" << 0 << false << "C0000001";
}

void TstRecipients::tipiRighe() {
    QFETCH(int, entry);
    QFETCH(QString, op);
    QFETCH(int, riga);
    QFETCH(QString, contatto);
    Archivio a;
    QVERIFY(a.ok);
    vlt::dialogs::Script script;
    collDestinatari inSospeso;
    ElencoDestinatari e(a.c, protocollo(entry), principale(), inSospeso);
    e.Carica();
    // C4 is added before each operation, so the list always has a pending row next to the others.
    QCOMPARE(e.AggiungiRigaDestinatario(a.contatto("C0000004")), ElencoDestinatari::Esito::Fatto);
    // Taken after the preparation, so that only the operation's own log rows are counted.
    const QStringList logPrima = a.log();

    if (op == "add")
        e.AggiungiRigaDestinatario(a.contatto(contatto));
    else if (op == "change")
        e.ModificaDestinatario(riga, a.contatto(contatto));
    else
        e.EliminaDestinatario(riga);

    // QTEST compares with the data column named in its second argument.
    QTEST(tipi(e.righe()), "righe");
    QTEST(a.memorizzate(entry).join(' '), "memorizzate");
    QTEST(int(a.log().size() - logPrima.size()), "logRows");
    // 1035 is the message for a contact that is already listed; a refused operation must also
    // leave rows, table and log as they were.
    QTEST(script.anyTextContains(LeggiStringaLingua("1035")), "rifiutato");
    QTEST(e.principale().IDContatto, "chiavePrincipale");
    // The pending collection holds exactly the pending rows.
    QStringList pendenti, attesi;
    for (const auto &d : inSospeso.NewEnum())
        pendenti << d->IDContatto;
    for (const RigaElencoDestinatari &r : e.righe())
        if (r.tipo == TipoRigaDestinatario::InSospeso)
            attesi << r.dati.IDContatto;
    QCOMPARE(pendenti, attesi);
    // Reading the rows again gives the same rows (stored ones in the
    // database's order).
    ElencoDestinatari riletto(a.c, protocollo(entry), e.principale(), inSospeso);
    riletto.Carica();
    // Sorts the key digits but leaves the row types in front. After C2 is replaced by C5 the
    // edited list reads 1 5 3 4 and a fresh one may read 1 3 5 4; both become 1 3 4 5.
    auto ordinate = [](QString t) {
        QStringList p = t.split(' ');
        std::sort(p.begin() + 1, p.end());
        return p.join(' ');
    };
    QCOMPARE(ordinate(tipi(riletto.righe())), ordinate(tipi(e.righe())));
}

void TstRecipients::testoModifica_data() {
    QTest::addColumn<QStringList>("prima"); // id, name, town, province, e-mail
    QTest::addColumn<QStringList>("dopo");
    QTest::addColumn<QStringList>("pezzi"); // title keys of the pieces, in order
    QTest::addColumn<QString>("contiene");
    // Outer blanks are no change, so the text must be empty.
    QTest::newRow("nothing") << QStringList{"C1", "Rossi", "Forlì", "FC", "a@b"}
                             << QStringList{"C1", " Rossi ", "Forlì ", "FC", "a@b"} << QStringList{} << "";
    // A new e-mail address alone is not reported.
    QTest::newRow("e-mail only") << QStringList{"C1", "Rossi", "Forlì", "FC", "a@b"}
                                 << QStringList{"C1", "Rossi", "Forlì", "FC", "x@y"} << QStringList{} << "";
    // The comparison respects letter case: the same town in capitals is a change.
    QTest::newRow("letter case") << QStringList{"C1", "Rossi", "Forlì", "FC", ""}
                                 << QStringList{"C1", "Rossi", "FORLÌ", "FC", ""} << QStringList{"1099"}
                                 << "FORLÌ";
    // Two changed fields give two pieces, joined by a line break and a dash.
    QTest::newRow("name and town") << QStringList{"C1", "Rossi", "Forlì", "FC", ""}
                                   << QStringList{"C1", "Rossi M.", "Cesena", "FC", ""}
                                   << QStringList{"1090", "1099"} << "\r\n - ";
    // A value that starts with 0 is taken as a language key; 0235 is the text for a missing
    // province.
    QTest::newRow("province emptied")
        << QStringList{"C1", "Rossi", "Forlì", "FC", ""} << QStringList{"C1", "Rossi", "Forlì", "", ""}
        << QStringList{"1109"} << "0235";
    // Once the contact itself is another one, a single piece names it; the new town and province
    // are not listed separately.
    QTest::newRow("other contact") << QStringList{"C1", "Rossi", "Forlì", "FC", ""}
                                   << QStringList{"C2", "Bianchi", "Cesena", "", ""} << QStringList{"1090"}
                                   << "Bianchi";
}

void TstRecipients::testoModifica() {
    QFETCH(QStringList, prima);
    QFETCH(QStringList, dopo);
    QFETCH(QStringList, pezzi);
    QFETCH(QString, contiene);
    TestWorld w;
    // Fills the fields in the order of the data columns; the fields not listed stay blank on both
    // sides and cannot differ.
    auto riga = [](const QStringList &v) {
        clsDestinatari d;
        d.IDContatto = v[0];
        d.MittenteDestinatario = v[1];
        d.Comune = v[2];
        d.Provincia = v[3];
        d.Email = v[4];
        return d;
    };
    const QString t = TestoModificaDestinatario(riga(prima), riga(dopo));
    QString atteso;
    for (const QString &k : pezzi) {
        // Address titles name the row with its new name.
        QString titolo = LeggiStringaLingua(k).replace("[D]", dopo[1]);
        QVERIFY2(t.contains(titolo), qPrintable(t));
        atteso += titolo;
    }
    // No expected piece means an empty text, and the other way round.
    QCOMPARE(t.isEmpty(), pezzi.isEmpty());
    // The leading 0 separates language keys from plain text, so plain text in this column must not
    // begin with one.
    if (!contiene.isEmpty())
        QVERIFY2(t.contains(contiene.startsWith("0") ? LeggiStringaLingua(contiene) : contiene),
                 qPrintable(t));
    // The dash stands only between pieces: two pieces have one, one piece has none. Without qMax,
    // no pieces would ask for -1. Sample values must not contain the dash with blanks themselves.
    QCOMPARE(t.count(" - "), qMax(0, int(pezzi.size()) - 1));
}

void TstRecipients::salvataggioInsieme_data() {
    // guasto adds a recipient that cannot be stored; aggiornamento tells the save that the entry
    // existed before, which decides whether the additions are logged.
    QTest::addColumn<bool>("guasto");
    QTest::addColumn<bool>("aggiornamento");
    QTest::newRow("new entry") << false << false;
    QTest::newRow("changed entry") << false << true;
    QTest::newRow("recipient breaks a constraint") << true << false;
}

// The entry's save: its row and its recipients in one write transaction.
void TstRecipients::salvataggioInsieme() {
    QFETCH(bool, guasto);
    QFETCH(bool, aggiornamento);
    Archivio a;
    QVERIFY(a.ok);
    vlt::dialogs::Script script;
    collDestinatari inSospeso;
    clsDestinatari nessuno;
    // Entry 2 is not in the table yet, so the list starts empty and both the main contact and the
    // recipients are set by hand.
    ElencoDestinatari e(a.c, protocollo(2), nessuno, inSospeso);
    e.Carica();
    e.ImpostaPrincipale(a.contatto("C0000001"));
    e.AggiungiRigaDestinatario(a.contatto("C0000005"));
    e.AggiungiRigaDestinatario(a.contatto("C0000002"));
    // This key has no row in Contatti, so storing the recipient fails after the entry's own row
    // has been inserted.
    if (guasto) // a contact deleted meanwhile
        e.AggiungiRigaDestinatario(clsDestinatari{"C9999999", "Sparito", {}, {}, {}, {}, {}, {}, {}, {}, {}});
    const int logPrima = a.log().size();
    bool ok;
    QString motivo;
    {
        // The inner block ends the transaction before the checks. If commit was not reached,
        // leaving the block undoes what was written.
        vlt::db::QueuedWriteTransaction tx(a.c);
        // The entry goes first because the recipients refer to it. The chain stops at the first
        // failure, so commit runs only when both writes have worked.
        ok = a.c.exec("INSERT INTO Protocolli (IDProtocollo, NumProtocollo, IDContatto) VALUES (2, 8, ?)",
                      {e.principale().IDContatto}) &&
             MemorizzaAltriDestinatari(a.c, protocollo(2), inSospeso, aggiornamento, &motivo) && tx.commit();
    }
    QCOMPARE(ok, !guasto);
    // After a failed recipient the entry's row must be gone as well, although its own insert had
    // succeeded.
    QCOMPARE(a.c.scalar("SELECT COUNT(*) FROM Protocolli WHERE IDProtocollo = 2").toInt(), guasto ? 0 : 1);
    QCOMPARE(a.memorizzate(2), guasto ? QStringList() : (QStringList{"C0000002", "C0000005"}));
    // Additions are logged only for an entry that existed before, and in a single row for all of
    // them.
    QCOMPARE(a.log().size() - logPrima, aggiornamento ? 1 : 0);
    // That row names both recipients in the order they were added, C5 before C2, not in key order.
    if (aggiornamento)
        QVERIFY(a.log().last().endsWith(" - " + LeggiStringaLingua("0111") + "\r\nO'Brien Sean\r\n" +
                                        LeggiStringaLingua("0111") + "\r\nBianchi Anna\r\n"));
    if (guasto) {
        QVERIFY(!motivo.isEmpty());
        // Nothing stored: the editor still shows every pending row.
        QCOMPARE(inSospeso.Count(), 3);
        // Key 0 leaves the table out, so the three P rows can only come from the pending
        // collection, still in their order of adding.
        ElencoDestinatari dopo(a.c, protocollo(0), e.principale(), inSospeso);
        dopo.Carica();
        QCOMPARE(tipi(dopo.righe()), QString("MPPP 1 5 2 9"));
    }
}

void TstRecipients::letturaContatti() {
    Archivio a;
    QVERIFY(a.ok);
    // A contact saved without a nation is found by key, by group and by search.
    clsDestinatari d;
    QVERIFY(LeggiContattoDestinatario(a.c, "C0000006", &d));
    // The name is RagioneSociale and Nome with a blank between them.
    QCOMPARE(d.MittenteDestinatario, QString("Neri Ugo"));
    QVERIFY(d.Nazione.isEmpty());
    QVERIFY(LeggiContattoDestinatario(a.c, "C0000004", &d));
    QCOMPARE(d.MittenteDestinatario, QString("Acme S.r.l.")); // no trailing blank
    // The nation comes as its name, looked up from the contact's IDCountry.
    QCOMPARE(d.Nazione, QString("FRANCE"));
    // An unknown key is told apart by the result, since a found contact may have blank fields too.
    QVERIFY(!LeggiContattoDestinatario(a.c, "C0000099", &d));
    // The group is taken by its key: an apostrophe in its name plays no part.
    QStringList membri;
    for (const clsDestinatari &m : ContattiDelGruppo(a.c, 4))
        membri << m.IDContatto;
    // No order is promised for the members, so they are sorted before the comparison.
    membri.sort();
    QCOMPARE(membri, (QStringList{"C0000002", "C0000005", "C0000006"}));
    auto cerca = [&](const QString &t) {
        // The query comes as SQL text with its values apart, and an ORDER BY has to fit after the
        // text. Its first column is the contact key.
        const vlt::db::SqlCondition q = SelectCercaContatti(t);
        QStringList out;
        vlt::db::Recordset rs = a.c.query(q.sql + " ORDER BY 1", q.values);
        for (rs.MoveFirst(); rs.hasCurrent(); rs.MoveNext())
            out << rs.value(0).toString();
        return out.join(' ');
    };
    // Part of a name is enough, in either letter case, and the apostrophe is an ordinary
    // character.
    QCOMPARE(cerca("o'b"), QString("C0000005"));
    // The town is searched too, again without regard to letter case; the next check shows the same
    // for part of a key.
    QCOMPARE(cerca("RAVENNA"), QString("C0000006"));
    QCOMPARE(cerca("0000003"), QString("C0000003"));
    QCOMPARE(cerca("pec.it"), QString()); // certified addresses are not searched
    // % and _ are looked for as typed, never as wildcards.
    QCOMPARE(cerca("%"), QString());
    QCOMPARE(cerca("_"), QString());
    QCOMPARE(cerca("o_b"), QString());
    // A backslash is also taken as typed and finds nothing.
    QCOMPARE(cerca("\\"), QString());
}

void TstRecipients::consegnaPrincipale() {
    Archivio a;
    QVERIFY(a.ok);
    vlt::dialogs::Script script;
    collDestinatari inSospeso;
    // A main contact without a key: its e-mail is filled, but it must not count as a row.
    clsDestinatari nessuno;
    nessuno.Email = "prima@x.it";
    ElencoDestinatari e(a.c, protocollo(0), nessuno, inSospeso);
    e.Carica();
    QVERIFY(e.righe().isEmpty());
    e.AggiungiRigaDestinatario(a.contatto("C0000005"));
    e.AggiungiRigaDestinatario(a.contatto("C0000002"));
    // The first pending row, C5, becomes the main contact and leaves the pending collection, where
    // only C2 remains.
    QVERIFY(e.ConsegnaContattoPrincipale());
    QCOMPARE(e.principale().IDContatto, QString("C0000005"));
    QCOMPARE(e.principale().Email, QString("prima@x.it")); // the e-mail box is not touched
    QCOMPARE(inSospeso.Count(), 1);
    QCOMPARE(tipi(e.righe()), QString("MP 5 2"));
    // C2 is still pending, but the main contact's place is now taken, so nothing is handed over.
    QVERIFY(!e.ConsegnaContattoPrincipale());
}

void TstRecipients::righeSenzaContatto_data() {
    // The expected rows are written as key/town, with a dash for a row without a contact, sorted
    // as text.
    QTest::addColumn<QString>("op");
    QTest::addColumn<bool>("sparita"); // removed by another computer first
    QTest::addColumn<QString>("memorizzate");
    QTest::addColumn<int>("logRows");
    // The Cesena row takes the chosen contact's key and town, while its twin in Forlì stays as it
    // was.
    QTest::newRow("a contact chosen")
        << "change" << false << "-/Forlì C0000002/Cesena C0000003/Rimini C0000005/Dublino" << 1;
    QTest::newRow("removed") << "remove" << false << "-/Forlì C0000002/Cesena C0000003/Rimini" << 1;
    // When the row has vanished from the table, the chosen contact must not be inserted in its
    // place and nothing is logged.
    QTest::newRow("changed when gone") << "change" << true << "-/Forlì C0000002/Cesena C0000003/Rimini" << 0;
    QTest::newRow("removed when gone") << "remove" << true << "-/Forlì C0000002/Cesena C0000003/Rimini" << 0;
}

// Stored rows typed without a contact, alike but for the town: the one the
// user picked is the one changed or removed, and only a real change is logged.
void TstRecipients::righeSenzaContatto() {
    QFETCH(QString, op);
    QFETCH(bool, sparita);
    Archivio a;
    QVERIFY(a.ok);
    QVERIFY(
        a.c.exec("INSERT INTO DettaglioProtocolliClienti (IDProtocollo, MittenteDestinatario, Comune) VALUES "
                 "(1, 'Ufficio Tributi', 'Forlì'), (1, 'Ufficio Tributi', 'Cesena')"));
    vlt::dialogs::Script script;
    collDestinatari inSospeso;
    ElencoDestinatari e(a.c, protocollo(1), principale(), inSospeso);
    e.Carica();
    int riga = -1;
    // These rows have no contact key and their place in the list is not fixed, so the right one is
    // found by its town.
    for (int i = 0; i < e.righe().size(); ++i)
        if (e.righe().at(i).tipo == TipoRigaDestinatario::Memorizzata &&
            e.righe().at(i).dati.IDContatto.isEmpty() && e.righe().at(i).dati.Comune == "Cesena")
            riga = i;
    QVERIFY(riga >= 0);
    // Deleted after Carica, so the list still offers a row that the table no longer has.
    if (sparita)
        QVERIFY(a.c.exec(
            "DELETE FROM DettaglioProtocolliClienti WHERE IDContatto IS NULL AND Comune = 'Cesena'"));
    const int logPrima = a.log().size();

    const ElencoDestinatari::Esito esito =
        op == "change" ? e.ModificaDestinatario(riga, a.contatto("C0000005")) : e.EliminaDestinatario(riga);

    // A change that touched no stored row counts as failed and is told to the user in one box.
    QCOMPARE(esito, sparita ? ElencoDestinatari::Esito::Fallito : ElencoDestinatari::Esito::Fatto);
    QCOMPARE(script.shown().size(), sparita ? 1 : 0);
    QStringList righe;
    vlt::db::Recordset rs = a.c.query("SELECT COALESCE(IDContatto, '-') || '/' || Comune FROM "
                                      "DettaglioProtocolliClienti WHERE IDProtocollo = 1");
    for (rs.MoveFirst(); rs.hasCurrent(); rs.MoveNext())
        righe << rs.value(0).toString();
    // The query sets no order, so the rows are sorted to match the expected text.
    righe.sort();
    QTEST(righe.join(' '), "memorizzate");
    QTEST(int(a.log().size() - logPrima), "logRows");
    // With no contact key to go by, the log row identifies the removed recipient by the typed
    // name.
    if (!sparita && op == "remove")
        QVERIFY(a.log().last().endsWith(LeggiStringaLingua("1081") + " Ufficio Tributi"));
}

// No display is needed here either, and the moc file belongs to the test class defined above.
QTEST_GUILESS_MAIN(TstRecipients)
#include "tst_recipients.moc"
