/*
 * Checks the rules for saving, numbering, changing and deleting register entries. Rules on plain
 * values are called directly with a draft or with dates. Rules that depend on stored rows get a
 * new RegistroDelleRegole per data row, fill it through salva and then query its connection to see
 * what was really written. Since a number or a deletion depends on the entries saved before, the
 * order of the salva calls is part of each case.
 */
#include "RegistroDelleRegole.h"
#include "core/register/RegoleProtocollo.h"
#include "core/text/Language.h"
#include "platform/dialogs/Dialogs.h"

#include <QtTest>

namespace {

// A draft that passes with no options on, so a test can spoil one field and know which one caused
// the refusal. The document date, the e-mail address and the document count are left unset, as
// they are not required by default.
BozzaProtocollo completa() {
    BozzaProtocollo b;
    b.DataProtocollo = "05/03/2024";
    b.TipoCorrispondenza = "Posta ordinaria";
    b.TipoDocumento = "Lettera";
    b.EntrataUscita = "1";
    b.Oggetto = "Richiesta";
    b.MittenteDestinatario = "Rossi Mario";
    return b;
}

} // namespace

class TstEntryRules : public QObject {
    Q_OBJECT
private slots:
    // The default locale is fixed so that results do not depend on the machine.
    // notaAnnullamentoDataFissa changes it for a moment and puts this one back.
    void initTestCase() {
        QLocale::setDefault(QLocale(QLocale::Italian, QLocale::Italy));
        ImpostaCartellaProgramma(QStringLiteral(VELTRONA_SOURCE_DIR "/share"));
    }

    // The first column names the field to spoil and the second its value. An empty key means that
    // the draft passes; otherwise it is the language key of the refusal, and the last column is
    // the field that should get the focus.
    void campiObbligatori_data() {
        QTest::addColumn<QString>("campo");
        QTest::addColumn<QString>("valore");
        QTest::addColumn<bool>("documenti");
        QTest::addColumn<bool>("titolario");
        QTest::addColumn<QString>("chiave");
        QTest::addColumn<int>("focus");
        using C = CampoProtocollo;
        QTest::newRow("complete") << ""
                                  << "" << false << false << "" << int(C::Nessuno);
        QTest::newRow("no protocol date") << "DataProtocollo"
                                          << "" << false << false << "1365" << int(C::DataProtocollo);
        // The text has the right form but names a day that does not exist, and it is refused with
        // the same key as an empty date.
        QTest::newRow("protocol date not a date")
            << "DataProtocollo"
            << "31/02/2024" << false << false << "1365" << int(C::DataProtocollo);
        QTest::newRow("blank correspondence type")
            << "TipoCorrispondenza"
            << "   " << false << false << "1367" << int(C::TipoCorrispondenza);
        QTest::newRow("no document type") << "TipoDocumento"
                                          << "" << false << false << "1369" << int(C::TipiDocumento);
        // The document date may be left out, but once filled in it must be a date, as the next row
        // shows.
        QTest::newRow("empty document date passes") << "DataDocumento"
                                                    << "" << false << false << "" << int(C::Nessuno);
        QTest::newRow("document date not a date")
            << "DataDocumento"
            << "ieri" << false << false << "1371" << int(C::DataDocumento);
        QTest::newRow("no direction") << "EntrataUscita"
                                      << " " << false << false << "1373" << int(C::EntrataUscita);
        QTest::newRow("blank subject") << "Oggetto"
                                       << "  " << false << false << "1375" << int(C::Oggetto);
        QTest::newRow("incoming without sender")
            << "MittenteDestinatario"
            << "" << false << false << "1377" << int(C::MittenteDestinatario);
        // "uscita" is no field but a signal to turn the draft into an outgoing one. Sender and
        // recipient share a field, so only the direction decides between keys 1377 and 1379.
        QTest::newRow("outgoing without recipient")
            << "uscita"
            << "" << false << false << "1379" << int(C::MittenteDestinatario);
        QTest::newRow("e-mail without dot") << "Email"
                                            << "a@b" << false << false << "1381" << int(C::Email);
        QTest::newRow("e-mail passes") << "Email"
                                       << "a@b.it" << false << false << "" << int(C::Nessuno);
        // Nothing is spoiled here: the complete draft has no documents, so the option alone causes
        // the refusal.
        QTest::newRow("document required") << ""
                                           << "" << true << false << "1383" << int(C::FileAssociati);
        QTest::newRow("classification required") << ""
                                                 << "" << false << true << "1385" << int(C::Titolario);
    }
    void campiObbligatori() {
        QFETCH(QString, campo);
        QFETCH(QString, valore);
        QFETCH(bool, documenti);
        QFETCH(bool, titolario);
        QFETCH(QString, chiave);
        QFETCH(int, focus);
        // Each row starts from a valid draft; an empty field name matches no branch and leaves it
        // whole.
        BozzaProtocollo b = completa();
        if (campo == "DataProtocollo")
            b.DataProtocollo = valore;
        else if (campo == "TipoCorrispondenza")
            b.TipoCorrispondenza = valore;
        else if (campo == "TipoDocumento")
            b.TipoDocumento = valore;
        else if (campo == "DataDocumento")
            b.DataDocumento = valore;
        else if (campo == "EntrataUscita")
            b.EntrataUscita = valore;
        else if (campo == "Oggetto")
            b.Oggetto = valore;
        else if (campo == "MittenteDestinatario")
            b.MittenteDestinatario = valore;
        else if (campo == "uscita") {
            b.EntrataUscita = "2";
            b.MittenteDestinatario = valore;
        } else if (campo == "Email")
            b.Email = valore;
        // The third option stays true because a required classification is enforced only while the
        // tree is shown; primoRifiutoDecide covers the other case.
        RegoleSalvataggio r{documenti, titolario, true};
        const RifiutoProtocollo esito = ControllaCampiObbligatori(b, r);
        QCOMPARE(esito.chiave, chiave);
        QCOMPARE(int(esito.campo), focus);
        // The key must also lead to a text, or the user would be refused with an empty message.
        if (!chiave.isEmpty())
            QVERIFY(!LeggiStringaLingua(chiave).isEmpty());
    }

    // The first failing row decides, and an option off lets its row pass.
    void primoRifiutoDecide() {
        // An empty draft breaks several rules at once, and the protocol date is the one reported
        // because it is checked first.
        BozzaProtocollo b;
        QCOMPARE(ControllaCampiObbligatori(b, {}).chiave, QString("1365"));
        b = completa();
        b.Oggetto.clear();
        b.MittenteDestinatario.clear();
        QCOMPARE(ControllaCampiObbligatori(b, {}).chiave, QString("1375"));
        // The tree hidden: an unclassified entry passes.
        QVERIFY(!ControllaCampiObbligatori(completa(), {false, true, false}).rifiutato());
        b = completa();
        // One document is enough to satisfy the option that requires documents.
        b.NumeroDocumenti = 1;
        QVERIFY(!ControllaCampiObbligatori(b, {true, false, false}).rifiutato());
    }

    void numerazione_data() {
        QTest::addColumn<bool>("perVerso");
        QTest::addColumn<bool>("perSettore");
        // Each entry: date, direction, sector; and the numbers expected.
        QTest::addColumn<QStringList>("voci");
        QTest::addColumn<QList<int>>("attesi");
        // The second and third entries lie one second apart on either side of New Year, so
        // numbering must start again at 1 between them.
        const QStringList anni = {"2024-12-31 10:00:00|1|1", "2024-12-31 23:59:59|2|1",
                                  "2025-01-01 00:00:00|1|1", "2025-01-02 09:00:00|2|2",
                                  "2025-01-03 09:00:00|1|2"};
        QTest::newRow("one sequence across a year") << false << false << anni << QList<int>{1, 2, 1, 2, 3};
        // Each direction counts on its own within a year. In 2025 the entries have directions 1, 2
        // and 1, which gives 1, 1 and 2.
        QTest::newRow("by direction") << true << false << anni << QList<int>{1, 1, 1, 1, 2};
        QTest::newRow("by sector") << false << true << anni << QList<int>{1, 2, 1, 1, 2};
        // Both settings together make a sequence per pair. No pair occurs twice in the same year,
        // so every number is 1.
        QTest::newRow("by direction and sector") << true << true << anni << QList<int>{1, 1, 1, 1, 1};
        // Sector 0 stands for no sector. The highest number over all sectors is 1, so the third
        // entry gets 2; going by the count of entries would give 3.
        QTest::newRow("entry with no sector counts over all")
            << false << true << QStringList{"2024-03-01|1|1", "2024-03-02|1|2", "2024-03-03|1|0"}
            << QList<int>{1, 1, 2};
    }
    void numerazione() {
        QFETCH(bool, perVerso);
        QFETCH(bool, perSettore);
        QFETCH(QStringList, voci);
        QFETCH(QList<int>, attesi);
        vlt::dialogs::Script script;
        RegistroDelleRegole r(perVerso, perSettore);
        QVERIFY(r.ok);
        QList<int> numeri;
        // The entries are saved one after the other in the order listed, because each number
        // follows from the rows already stored.
        for (const QString &v : voci) {
            const QStringList p = v.split('|');
            numeri << r.salva(p[0], p[1].toInt(), p[2].toInt());
        }
        QCOMPARE(numeri, attesi);
        QCOMPARE(script.shown().size(), 0);
        // Each number is filed once in the ledger.
        QCOMPARE(r.c.query("SELECT COUNT(*) FROM IssuedNumbers").row(0).value(0).toInt(), int(voci.size()));
    }

    // A failed write after the row rolls the whole save back.
    void destinatariFallitiAnnullanoTutto() {
        vlt::dialogs::Script script;
        RegistroDelleRegole r;
        QVERIFY(r.ok);
        ScrittureNuovoProtocollo s;
        clsDestinatari bianchi;
        bianchi.MittenteDestinatario = QStringLiteral("Bianchi");
        s.destinatari = {bianchi};
        // The recipients' table cannot take the row.
        QVERIFY(r.c.exec("ALTER TABLE DettaglioProtocolliClienti RENAME TO DettaglioAltrove"));
        // The recipient is written after the entry's row, so the renamed table makes the save fail
        // halfway, and salva reports that with 0.
        QCOMPARE(r.salva("2024-05-05", 1, 1, "x", s), 0);
        QCOMPARE(r.c.query("SELECT COUNT(*) FROM Protocolli").row(0).value(0).toInt(), 0);
        // The ledger must be empty as well; a number left there would count as issued although no
        // entry carries it.
        QCOMPARE(r.c.query("SELECT COUNT(*) FROM IssuedNumbers").row(0).value(0).toInt(), 0);
        // The table gets its name back so that the same save can now succeed.
        QVERIFY(r.c.exec("ALTER TABLE DettaglioAltrove RENAME TO DettaglioProtocolliClienti"));
        // Recipients and users to notify land with the row.
        s.utentiDaSegnalare = {{1, QDateTime()}};
        s.IDUtenteSegnalante = 1;
        // The number is 1 again, which shows that the failed attempt used none up.
        QCOMPARE(r.salva("2024-05-05", 1, 1, "x", s), 1);
        // Exactly one recipient row is expected: the one from the failed attempt must not have
        // stayed behind.
        QCOMPARE(r.c.query("SELECT COUNT(*) FROM DettaglioProtocolliClienti WHERE IDProtocollo = 1")
                     .row(0)
                     .value(0)
                     .toInt(),
                 1);
        // The notice for the user starts with Letto at 0, that is, not yet read.
        QCOMPARE(
            r.c.query("SELECT IDUtente, Letto FROM DettaglioProtocolliUtenti WHERE IDProtocollo = 1").row(0),
            (QVariantList{1, 0}));
    }

    // The texts hold characters that have a meaning in SQL strings, in LIKE patterns or as
    // escapes. In the second row the C++ escapes stand for a backslash followed by "n" and for two
    // backslashes, not for a line break.
    void testoOstileComeScritto_data() {
        QTest::addColumn<QString>("testo");
        QTest::newRow("quotes") << "l'ufficio \"tecnico\"; DROP TABLE Protocolli; --";
        QTest::newRow("wildcards") << "100% _a_ \\n \\\\ [x]";
        QTest::newRow("non-Latin") << "Ελληνικά русский 中文 عربى ✓";
        QTest::newRow("long") << QString(5000, QChar(0x00E8));
    }
    void testoOstileComeScritto() {
        QFETCH(QString, testo);
        vlt::dialogs::Script script;
        RegistroDelleRegole r;
        QVERIFY(r.ok);
        QCOMPARE(r.salva("2024-05-05", 1, 1, testo), 1);
        // Reading the subject back proves two things: the text came through character for
        // character, and the table named in the first row's text still exists.
        QCOMPARE(
            r.c.query("SELECT Oggetto FROM Protocolli WHERE IDProtocollo = 1").row(0).value(0).toString(),
            testo);
    }

    void ordineDelleDate() {
        vlt::dialogs::Script script;
        RegistroDelleRegole r;
        // This entry is the last one of 2024, against which the dates below are checked.
        QVERIFY(r.ok && r.salva("2024-05-10 12:00:00", 1, 1) == 1);
        // Same day passes, a day before does not; the message names the last date twice.
        QVERIFY(ControllaDataNuovoProtocollo(r.c, "10/05/2024", {1, 1}, false).isEmpty());
        // The rule compares days, not times: 10 May passes although the stored entry is from noon,
        // while 9 May is refused.
        const QString m = ControllaDataNuovoProtocollo(r.c, "09/05/2024", {1, 1}, false);
        QVERIFY(m.contains("09/05/2024"));
        QCOMPARE(m.count("10/05/2024"), 2);
        // The last argument marks a non-sequential entry, for which the same earlier date is
        // accepted.
        QVERIFY(ControllaDataNuovoProtocollo(r.c, "09/05/2024", {1, 1}, true).isEmpty());
        // Another year starts afresh.
        QVERIFY(ControllaDataNuovoProtocollo(r.c, "01/01/2025", {1, 1}, false).isEmpty());
    }

    void dateDiUnProtocolloModificato_data() {
        QTest::addColumn<QString>("data");
        QTest::addColumn<QString>("successivo");
        QTest::addColumn<bool>("nonSequenziale");
        QTest::addColumn<QString>("contiene"); // empty: passes
        QTest::addColumn<QString>("titolo");
        // The two titles tell the refusals apart: the program's name goes with a date out of
        // sequence, the language text 0014 with a change of year.
        const QString programma = "Veltrona", attenzione = LeggiStringaLingua("0014");
        QTest::newRow("between") << "10/05/2024"
                                 << "20/05/2024" << false << ""
                                 << "";
        // The bounds are included, so an entry may share the date of its neighbour.
        QTest::newRow("equal to previous") << "01/05/2024"
                                           << "20/05/2024" << false << ""
                                           << "";
        // The message must name the neighbour that stands in the way, here the previous entry; in
        // the next row it is the following one.
        QTest::newRow("before previous") << "30/04/2024"
                                         << "20/05/2024" << false << "01/05/2024" << programma;
        QTest::newRow("after next") << "21/05/2024"
                                    << "20/05/2024" << false << "20/05/2024" << programma;
        QTest::newRow("non-sequential passes") << "30/04/2024"
                                               << "20/05/2024" << true << ""
                                               << "";
        // The non-sequential flag lifts the order check but not the year check.
        QTest::newRow("other year refused always") << "02/01/2025"
                                                   << "" << true << "2024" << attenzione;
        // The year's last entry has the year's last day as its upper bound.
        QTest::newRow("last of the year into the next") << "02/01/2025"
                                                        << "31/12/2024" << false << "2024" << attenzione;
        // This date also lies before the previous entry, yet the year refusal is expected, so the
        // year is checked first.
        QTest::newRow("into the previous year") << "30/12/2023"
                                                << "20/05/2024" << false << "2024" << attenzione;
    }
    void dateDiUnProtocolloModificato() {
        QFETCH(QString, data);
        QFETCH(QString, successivo);
        QFETCH(bool, nonSequenziale);
        QFETCH(QString, contiene);
        QFETCH(QString, titolo);
        // The previous entry is fixed at 01/05/2024 and the entry's neighbour after it comes from
        // the row; an empty text stands for no following entry.
        const RifiutoData m =
            ControllaDataProtocolloModificato(data, "01/05/2024", successivo, "10/05/2024", nonSequenziale);
        QCOMPARE(m.titolo, titolo);
        if (contiene.isEmpty())
            QVERIFY2(!m.rifiutato(), qPrintable(m.testo));
        else
            QVERIFY2(m.testo.contains(contiene), qPrintable(m.testo));
        // The year message names no neighbour's date.
        if (titolo == LeggiStringaLingua("0014"))
            QVERIFY2(!m.testo.contains("31/12") && !m.testo.contains("01/05"), qPrintable(m.testo));
    }

    // Only the year's highest key may go; direction and sector play no part.
    // The entries are saved in key order, with the dates given.
    void eliminabile_data() {
        QTest::addColumn<QStringList>("date");
        QTest::addColumn<int>("id");
        QTest::addColumn<QString>("data");
        QTest::addColumn<bool>("atteso");
        // Keys are given in saving order from 1, so these entries have keys 1 and 2 in 2024 and
        // key 3 in 2025.
        const QStringList tre{"2024-03-01", "2024-03-02", "2025-01-02"};
        QTest::newRow("a later key of the year") << tre << 1 << "2024-03-01" << false;
        // Key 3 is higher but belongs to 2025, so key 2 is still the last of 2024. The date is
        // written day first here; the ISO form, with or without a time, must work as well.
        QTest::newRow("last of its year, a later key in another") << tre << 2 << "02/03/2024" << true;
        QTest::newRow("newest of all") << tre << 3 << "2025-01-02 00:00:00" << true;
        QTest::newRow("no date") << tre << 3 << "" << false;
        // The date has to agree with the stored entry's year: key 3 belongs to 2025, so asking
        // with a 2024 date is refused.
        QTest::newRow("the newest key, asked for another year") << tre << 3 << "2024-03-02" << false;
        QTest::newRow("no such key") << tre << 4 << "2025-01-02" << false;
        const QStringList rovesciate{"2024-05-10", "2024-03-01", "2023-12-31"};
        // Key 1 has the latest date of the year, but key 2 was saved after it in the same year.
        // The key decides, not the date.
        QTest::newRow("dates out of key order, the earlier key") << rovesciate << 1 << "10/05/2024" << false;
        QTest::newRow("dates out of key order, the later key") << rovesciate << 2 << "01/03/2024" << true;
        // More later keys of other years than are read at first.
        QStringList lunga{"2024-06-01"};
        // Adds 10 to 21 January 2025 as keys 2 to 13, which puts twelve entries of another year
        // between key 1 and any later one of 2024.
        for (int i = 0; i < 12; ++i)
            lunga << QStringLiteral("2025-01-%1").arg(i + 10);
        QTest::newRow("last of its year, many later keys") << lunga << 1 << "01/06/2024" << true;
        // The added entry gets key 14 and lies in 2024, so key 1 is no longer the last of its
        // year. A search that stopped among the 2025 entries would miss it.
        QTest::newRow("a key of the year after many others")
            << (QStringList(lunga) << "2024-07-01") << 1 << "01/06/2024" << false;
        QTest::newRow("the year's last after many others")
            << (QStringList(lunga) << "2024-07-01") << 14 << "01/07/2024" << true;
    }
    void eliminabile() {
        QFETCH(QStringList, date);
        QFETCH(int, id);
        QFETCH(QString, data);
        QFETCH(bool, atteso);
        vlt::dialogs::Script script;
        // Numbering by direction is switched on to show that it makes no difference to deletion.
        RegistroDelleRegole r(true, false);
        QVERIFY(r.ok);
        // Every save must succeed; a lost one would shift the keys that the rows refer to.
        for (const QString &d : date)
            QVERIFY(r.salva(d, 1, 1) > 0);
        QCOMPARE(ProtocolloEliminabile(r.c, id, data), atteso);
    }

    void testiComposti() {
        // The reason is trimmed, then follows a line with the date and the user put in place of
        // [D] and [U] in the language texts.
        QCOMPARE(NotaAnnullamento("  errore di battitura ", QDate(2024, 5, 6), "mrossi"),
                 QString("errore di battitura\r\n%1 %2")
                     .arg(LeggiStringaLingua("1414").replace("[D]", "06/05/2024"),
                          LeggiStringaLingua("1415").replace("[U]", "mrossi")));
        const QString riga = RigaLogNuovoProtocollo("1", "05/03/2024", "7", {"S", "A", "B"});
        QVERIFY(riga.contains("7"));
        // The names come out in reverse order, so the first one given, "S", ends the line.
        QVERIFY(riga.endsWith("B, A, S"));
        // Without names the log entry stays on a single line.
        QVERIFY(!RigaLogNuovoProtocollo("2", "05/03/2024", "7", {}).contains("\r\n"));
    }

    // The note is data: its date has one form whatever the desktop's locale.
    void notaAnnullamentoDataFissa_data() {
        QTest::addColumn<QString>("desktop");
        QTest::newRow("C") << "C";
        QTest::newRow("month first") << "en_US";
        QTest::newRow("dotted") << "de_DE";
    }
    void notaAnnullamentoDataFissa() {
        QFETCH(QString, desktop);
        QLocale::setDefault(QLocale(desktop));
        // In 4 December both day and month are at most 12, so a month-first form would give
        // 12/04/2026, also a valid date and easily overlooked.
        const QString nota = NotaAnnullamento("doppio", QDate(2026, 12, 4), "mrossi");
        // The Italian locale is restored before the check, because a failing QVERIFY2 leaves the
        // function at once and later tests would run with the foreign locale.
        QLocale::setDefault(QLocale(QLocale::Italian, QLocale::Italy));
        QVERIFY2(nota.contains(LeggiStringaLingua("1414").replace("[D]", "04/12/2026")), qPrintable(nota));
    }
};

QTEST_GUILESS_MAIN(TstEntryRules)
#include "tst_entry_rules.moc"
