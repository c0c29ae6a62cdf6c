/*
 * Checks the rules that pick the recipients, the sending route and the subject of an e-mail
 * written from a protocol entry. Nearly every test that reads data builds its own Archivio, a
 * program database with a few known contacts and users, changes the rows it needs and calls the
 * rules on that connection, so no test sees the changes of another. Recipients are followed both
 * as strings joined by semicolons and as the rows of a chooser, and the route is read both
 * directly and through the user's options, which must agree.
 */
#include "DatabaseDelProgramma.h"
#include "core/mail/DestinatariEmail.h"
#include "core/mail/InvioSMTP.h"
#include "core/mail/RegoleEmail.h"
#include "core/options/OpzioniUtente.h"
#include "core/text/Language.h"
#include "platform/db/Recordset.h"

#include <QtTest>

namespace {

// M main contact; A and B further recipients; N without any address; P with
// both addresses.
struct Archivio : DatabaseDelProgramma {
    Archivio() {
        // Each step runs only if the one before succeeded, and ok keeps the outcome for the tests
        // to check first. The blanks around M's address are there to be trimmed, and N's address
        // has no "@", so it counts as none. Users 20, 21 and 22 have both sending flags, the
        // second only, and neither.
        ok = ok &&
             c.exec("INSERT INTO Contatti (IDContatto, RagioneSociale, IDCountry, Email, PEC) VALUES "
                    "('C0000001', 'M', 1, ' m@r.it ', NULL), ('C0000002', 'A', 1, 'a@x.it', NULL), "
                    "('C0000003', 'B', 1, NULL, 'b@pec.it'), ('C0000004', 'N', 1, 'senza-chiocciola', NULL), "
                    "('C0000005', 'P', 1, 'p@x.it', 'p@pec.it')") &&
             c.exec("INSERT INTO Utenti (IDUtente, UserID, InvioEmailTramiteCDO, InvioEmailTramiteOutlook) "
                    "VALUES "
                    "(20, 'a', 1, 1), (21, 'b', 0, 1), (22, 'c', 0, 0)");
    }
};

// An entry with EntrataUscita "2", for which the recipients are gathered without asking; with "1"
// the caller is told to ask for them. The name is what the list of contacts without an address
// shows for the main contact.
DatiProtocolloEmail uscita(const QString &principale, const QString &nome) {
    DatiProtocolloEmail d;
    d.EntrataUscita = QStringLiteral("2");
    d.IDContatto = principale;
    d.MittenteDestinatario = nome;
    return d;
}

} // namespace

class TestMailRules : public QObject {
    Q_OBJECT
private slots:
    // A database that cannot be built stops here with its error text; when initTestCase fails,
    // QtTest runs none of the other tests.
    void initTestCase() {
        Archivio a;
        QVERIFY2(a.ok, qPrintable(a.c.lastError()));
    }
    void recipients_data() {
        QTest::addColumn<QString>("principale");
        QTest::addColumn<QString>("tipo");
        QTest::addColumn<QStringList>("altri"); // keys; shown list when not empty
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("indirizzi");
        QTest::addColumn<QString>("senza");
        // Each further recipient is put in front of those already there, so A and then B before M
        // gives "b;a;m". B has only a certified address, which is used although the type is an
        // ordinary letter.
        QTest::newRow("further ones in front, reversed")
            << "C0000001"
            << "Lettera" << QStringList{"C0000002", "C0000003"} << ""
            << "b@pec.it;a@x.it;m@r.it"
            << "";
        // N adds no address and is named instead, with a line break after the name. The semicolon
        // after A's address stays, with nothing behind it.
        QTest::newRow("main without address") << "C0000004"
                                              << "" << QStringList{"C0000002"} << ""
                                              << "a@x.it;"
                                              << "N\r\n";
        QTest::newRow("certified type takes PEC") << "C0000005"
                                                  << "Posta Certificata" << QStringList{} << ""
                                                  << "p@pec.it"
                                                  << "";
        // The type is compared whole: the blank at the end makes "pec " an ordinary type, so P's
        // ordinary address is taken.
        QTest::newRow("pec with a blank is not certified") << "C0000005"
                                                           << "pec " << QStringList{} << ""
                                                           << "p@x.it"
                                                           << "";
        // The address written in the entry takes the place of the contact's, so N is not reported
        // as lacking one.
        QTest::newRow("entry's own address wins") << "C0000004"
                                                  << "PEC" << QStringList{} << "e@entry.it"
                                                  << "e@entry.it"
                                                  << "";
        // With the last argument true, a missing main contact gives nothing at all, not even A's
        // address. dialogRunsWithoutMainContact shows the other case.
        QTest::newRow("no main contact") << ""
                                         << "" << QStringList{"C0000002"} << ""
                                         << ""
                                         << "";
    }
    void recipients() {
        QFETCH(QString, principale);
        QFETCH(QString, tipo);
        QFETCH(QStringList, altri);
        QFETCH(QString, email);
        QFETCH(QString, indirizzi);
        QFETCH(QString, senza);
        Archivio a;
        QVERIFY(a.ok);
        // The name matters only for N, the one main contact here that ends up in the list of those
        // without an address.
        DatiProtocolloEmail d = uscita(principale, principale == "C0000004" ? "N" : "M");
        d.TipoCorrispondenza = tipo;
        d.Email = email;
        d.ListaDestinatariVisibile = !altri.isEmpty();
        // The key serves as the shown name too, which is enough because the further recipients in
        // these rows all have an address.
        for (const QString &k : altri)
            d.AltriDestinatari.append({k, k});
        const IndirizziDestinatari r = RaccogliIndirizziDestinatari(a.c, d, true);
        QCOMPARE(r.IndirizziDestinatari, indirizzi);
        QCOMPARE(r.ContattiSenzaIndirizzo, senza);
        QVERIFY(!r.ChiediDestinatari);
    }

    // With the last argument false the gathering goes on without a main contact: A's address is
    // taken, and the entry's own name is listed as having none.
    void dialogRunsWithoutMainContact() {
        Archivio a;
        QVERIFY(a.ok);
        DatiProtocolloEmail d = uscita(QString(), QStringLiteral("Nessuno"));
        d.ListaDestinatariVisibile = true;
        d.AltriDestinatari = {{QStringLiteral("C0000002"), QStringLiteral("A")}};
        const IndirizziDestinatari r = RaccogliIndirizziDestinatari(a.c, d, false);
        QCOMPARE(r.IndirizziDestinatari, QStringLiteral("a@x.it;"));
        QCOMPARE(r.ContattiSenzaIndirizzo, QStringLiteral("Nessuno\r\n"));
        // The same data with "1" instead of "2" only raises the request to ask for the recipients.
        d.EntrataUscita = QStringLiteral("1");
        QVERIFY(RaccogliIndirizziDestinatari(a.c, d, false).ChiediDestinatari);
    }

    void routeAndServer() {
        Archivio a;
        QVERIFY(a.ok);
        // Both flags on: the route the options show.
        QCOMPARE(LeggiPercorsoEmail(a.c, 20), PercorsoEmail::ProgrammaPosta);
        QCOMPARE(LeggiPercorsoEmail(a.c, 21), PercorsoEmail::ProgrammaPosta);
        QCOMPARE(LeggiPercorsoEmail(a.c, 22), PercorsoEmail::ClientPredefinito);
        // There is no user 99: a missing row reads like one with neither flag set.
        QCOMPARE(LeggiPercorsoEmail(a.c, 99), PercorsoEmail::ClientPredefinito);
        // The server is two blanks, which must count as no server although the port and the login
        // are filled in.
        QVERIFY(a.c.exec(
            "UPDATE Opzioni SET SMTP = ?, PortaSMTP = ?, UserNameSMTP = ?, PasswordSMTP = ?, SSL = ?",
            {QStringLiteral("  "), QStringLiteral("587"), QStringLiteral("u"), QStringLiteral("pw"), 1}));
        QCOMPARE(ServerSMTP(a.c), QString());
        // Only the server changes, so the port, the login and SSL read below are those stored by
        // the update before.
        QVERIFY(a.c.exec("UPDATE Opzioni SET SMTP = ?", {QStringLiteral(" mail.ente.it ")}));
        const ImpostazioniSMTP s = LeggiImpostazioniSMTP(a.c);
        QCOMPARE(s.Server, QStringLiteral("mail.ente.it"));
        QCOMPARE(s.Password, QStringLiteral("pw"));
        QVERIFY(s.SSL);
        // SSL is on, yet the scheme stays smtp: smtps is kept for the port where encryption starts
        // with the connection, and 587 is not that port.
        QCOMPARE(UrlSMTP(s), QStringLiteral("smtp://mail.ente.it:587"));
    }

    // The send command and the options read the stored pair alike, before
    // and after the options store it back; a Null after-attach choice is
    // stored as copy, a stored choice stays.
    void routeAsTheOptionsShow_data() {
        // The first three columns are what is stored, modo is the sending mode expected from the
        // two flags, and dopoLetto is the after-attach choice expected once the options have
        // stored the row back.
        QTest::addColumn<QVariant>("cdo");
        QTest::addColumn<QVariant>("outlook");
        QTest::addColumn<QVariant>("dopo");
        QTest::addColumn<int>("modo");
        QTest::addColumn<int>("dopoLetto");
        QTest::newRow("neither") << QVariant(0) << QVariant(0) << QVariant(1) << int(InvioClientPredefinito)
                                 << 1;
        QTest::newRow("SMTP") << QVariant(1) << QVariant(0) << QVariant(2) << int(InvioSMTP) << 2;
        QTest::newRow("Outlook") << QVariant(0) << QVariant(1) << QVariant(0) << int(InvioOutlook) << 0;
        // With both flags on, Outlook wins, and storing the row back clears the other flag.
        QTest::newRow("both") << QVariant(1) << QVariant(1) << QVariant(1) << int(InvioOutlook) << 1;
        QTest::newRow("Null choice") << QVariant(0) << QVariant(0) << QVariant()
                                     << int(InvioClientPredefinito) << 0;
    }
    void routeAsTheOptionsShow() {
        QFETCH(QVariant, cdo);
        QFETCH(QVariant, outlook);
        QFETCH(QVariant, dopo);
        QFETCH(int, modo);
        QFETCH(int, dopoLetto);
        Archivio a;
        QVERIFY(a.ok);
        // User 22 starts with neither flag, so the route depends on the row's values alone.
        QVERIFY(a.c.exec("UPDATE Utenti SET InvioEmailTramiteCDO = ?, InvioEmailTramiteOutlook = ?, "
                         "DopoAssociazioneFile = ? WHERE IDUtente = 22",
                         {cdo, outlook, dopo}));
        // Translates the mode the options use into the route the send command uses, so that both
        // readings can be checked against the one expected value.
        const auto percorso = [](int m) {
            return m == InvioSMTP      ? PercorsoEmail::SMTP
                   : m == InvioOutlook ? PercorsoEmail::ProgrammaPosta
                                       : PercorsoEmail::ClientPredefinito;
        };
        QCOMPARE(LeggiPercorsoEmail(a.c, 22), percorso(modo));
        QCOMPARE(LeggiOpzioniUtente(a.c, 22)->ModoInvio, modo);
        // Stores the row back in its settled form. The two readings are then repeated, since
        // storing must not change the route the user had.
        QVERIFY(NormalizzaOpzioniUtente(a.c, 22));
        QCOMPARE(LeggiPercorsoEmail(a.c, 22), percorso(modo));
        QCOMPARE(LeggiOpzioniUtente(a.c, 22)->ModoInvio, modo);
        // Reads the columns themselves: after the rewrite at most one flag may be set, which the
        // two readings above could not show.
        vlt::db::Recordset riga = a.c.query("SELECT InvioEmailTramiteCDO, InvioEmailTramiteOutlook, "
                                            "DopoAssociazioneFile FROM Utenti WHERE IDUtente = 22");
        QVERIFY(riga.hasCurrent());
        QCOMPARE(riga.value(0).toInt() != 0, modo == InvioSMTP);
        QCOMPARE(riga.value(1).toInt() != 0, modo == InvioOutlook);
        // Checked apart because toInt() turns a Null into 0, which is just the value expected in
        // the "Null choice" row.
        QVERIFY(!riga.value(2).isNull());
        QCOMPARE(riga.value(2).toInt(), dopoLetto);
    }

    // Rows typed by hand have no key and are not duplicates of each other; a
    // refused change leaves the row where it was; a row without a usable
    // address is not stored.
    void chooserRows() {
        QList<RigaDestinatarioEmail> righe;
        RigaDestinatarioEmail a{QString(), "Anna", "anna@x.it", {}, {}, {}, {}, {}, {}, {}};
        RigaDestinatarioEmail b{QString(), "Bruno", {}, "bruno@pec.it", {}, {}, {}, {}, {}, {}};
        RigaDestinatarioEmail c{"C0000001", "Carlo", "carlo@x.it", {}, {}, {}, {}, {}, {}, {}};
        QCOMPARE(ImpostaRigaDestinatario(righe, a), EsitoRiga::Aggiunta);
        // The rows of Anna and Bruno both have an empty key, and the second is still added: only a
        // key that is filled in can make a duplicate.
        QCOMPARE(ImpostaRigaDestinatario(righe, b), EsitoRiga::Aggiunta);
        QCOMPARE(ImpostaRigaDestinatario(righe, c), EsitoRiga::Aggiunta);
        QCOMPARE(ImpostaRigaDestinatario(righe, c), EsitoRiga::Duplicato);
        RigaDestinatarioEmail cambiata = c;
        cambiata.Nome = "Anna bis";
        // Row 0 would take the key that Carlo's row already has, so the change is refused and
        // Anna's row stays.
        QCOMPARE(ImpostaRigaDestinatario(righe, cambiata, 0), EsitoRiga::Duplicato);
        QCOMPARE(righe.value(0).Nome, QStringLiteral("Anna"));
        // "senza" has no "@" and the certified address is empty, so no usable address is left.
        RigaDestinatarioEmail vuota{QString(), "Nessuno", "senza", "", {}, {}, {}, {}, {}, {}};
        QCOMPARE(ImpostaRigaDestinatario(righe, vuota), EsitoRiga::SenzaIndirizzo);
        cambiata = righe.at(1);
        cambiata.Email = "bruno@x.it";
        // A position given replaces that row: the answer is Aggiunta here too, but the list still
        // has three rows.
        QCOMPARE(ImpostaRigaDestinatario(righe, cambiata, 1), EsitoRiga::Aggiunta);
        QCOMPARE(righe.size(), 3);
        // Bruno now has both addresses, and the ordinary one is taken. Every address is followed
        // by a semicolon, the last one too.
        QCOMPARE(IndirizziDaRighe(righe), QStringLiteral("anna@x.it;bruno@x.it;carlo@x.it;"));
    }

    // A group adds its members with both addresses after the rows already
    // chosen, which stay whatever their addresses; members already listed are
    // not added twice, members without an address are named and left out.
    void groupAdd_data() {
        QTest::addColumn<int>("gruppo");
        QTest::addColumn<QStringList>("nomi");
        QTest::addColumn<QStringList>("senzaIndirizzo");
        QTest::addColumn<QString>("indirizzi");
        // Group 1 holds A, B, N and P. A is already listed and N has no address, so only B and P
        // are added, behind the two rows present before.
        QTest::newRow("members, one already listed, one without address")
            << 1 << QStringList{"hand", "A", "B", "P"} << QStringList{"N"}
            << "hand@pec.it;a@x.it;b@pec.it;p@x.it;";
        // Group 2 holds only A, already listed, so nothing is added.
        QTest::newRow("a quote in the name is only a name")
            << 2 << QStringList{"hand", "A"} << QStringList{} << "hand@pec.it;a@x.it;";
        // An unknown group is not an error: the rows stay as they were, and nobody is reported.
        QTest::newRow("no such group")
            << 99 << QStringList{"hand", "A"} << QStringList{} << "hand@pec.it;a@x.it;";
    }
    void groupAdd() {
        QFETCH(int, gruppo);
        QFETCH(QStringList, nomi);
        QFETCH(QStringList, senzaIndirizzo);
        QFETCH(QString, indirizzi);
        Archivio a;
        QVERIFY(
            a.c.exec("INSERT INTO GruppiContatti (IDGruppo, Gruppo) VALUES (1, 'Uffici'), (2, 'L''ente')") &&
            a.c.exec("INSERT INTO DettaglioGruppiContatti (IDGruppo, IDContatto) VALUES (1, 'C0000002'), "
                     "(1, 'C0000003'), (1, 'C0000004'), (1, 'C0000005'), (2, 'C0000002')"));
        // The first row has no key and its ordinary address "no" is not usable, so the certified
        // one goes into the address list. The second has the key of a member of both groups.
        QList<RigaDestinatarioEmail> righe{{QString(), "hand", "no", "hand@pec.it", {}, {}, {}, {}, {}, {}},
                                           {"C0000002", "A", "a@x.it", {}, {}, {}, {}, {}, {}, {}}};
        const EsitoGruppo e = AggiungiContattiDaGruppo(a.c, righe, gruppo);
        QStringList visti;
        for (const RigaDestinatarioEmail &r : righe)
            visti << r.Nome;
        QCOMPARE(visti, nomi);
        QCOMPARE(e.SenzaIndirizzo, senzaIndirizzo);
        // Two rows were there before, so group 1 reports 4 - 2 = 2 added and the other rows 0.
        QCOMPARE(e.Aggiunti, int(nomi.size()) - 2);
        QCOMPARE(IndirizziDaRighe(righe), indirizzi);
        // The address list shows only P's ordinary address; the row must carry the certified one
        // as well.
        if (gruppo == 1)
            QCOMPARE(righe.last().PEC, QStringLiteral("p@pec.it"));
        const auto gruppi = ElencoGruppiEmail(a.c);
        QCOMPARE(gruppi.size(), 2);
        // The groups come sorted by name: "L'ente" has the higher number but stands before
        // "Uffici".
        QCOMPARE(gruppi.first().second, QStringLiteral("L'ente"));
    }

    // The search takes the text literally and binds it: quotes, "%" and "_"
    // find only themselves.
    void contactSearch_data() {
        QTest::addColumn<QString>("testo");
        QTest::addColumn<QStringList>("chiavi");
        QTest::newRow("name, any case") << "m" << QStringList{"C0000001"};
        // B and P have this text only in their certified address, so that column is searched as
        // well.
        QTest::newRow("certified mail") << "pec.it" << QStringList{"C0000003", "C0000005"};
        QTest::newRow("quote") << "o'b" << QStringList{"C0000006"};
        // Taken as a wildcard, "%" would find every contact; taken literally it finds just "100%
        // Srl".
        QTest::newRow("percent is literal") << "%" << QStringList{"C0000007"};
        QTest::newRow("injection is text") << "' OR 1=1 --" << QStringList{};
    }
    void contactSearch() {
        QFETCH(QString, testo);
        QFETCH(QStringList, chiavi);
        Archivio a;
        // These two contacts exist for this test only. The second has no country and must be found
        // all the same.
        QVERIFY(a.c.exec("INSERT INTO Contatti (IDContatto, RagioneSociale, IDCountry) VALUES "
                         "('C0000006', 'O''Brien', 1), ('C0000007', '100% Srl', NULL)"));
        const vlt::db::SqlCondition q = SelectCercaContattiEmail(testo);
        // The order is added here, by the first column, which is the key compared below; the
        // values are bound in the query and not written into its text.
        vlt::db::Recordset rs = a.c.query(q.sql + " ORDER BY 1", q.values);
        QStringList visti;
        for (rs.MoveFirst(); rs.hasCurrent(); rs.MoveNext())
            visti << rs.value(0).toString();
        QCOMPARE(visti, chiavi);
    }

    void subject_data() {
        QTest::addColumn<bool>("numero");
        QTest::addColumn<bool>("titolarioVisibile");
        QTest::addColumn<bool>("ovunque");
        QTest::addColumn<QString>("atteso");
        // The expected texts are built from the language table, so a change of wording there does
        // not break the test. "[P]" stands for the number and "[D]" for the date.
        const QString p = LeggiStringaLingua("0545").replace("[P]", "12");
        const QString data = LeggiStringaLingua("0108").replace("[P]", "12").replace("[D]", "06/03/2024");
        const QString dataT =
            LeggiStringaLingua("0108").replace("[P]", "IV.2/12").replace("[D]", "06/03/2024");
        const QString pT = LeggiStringaLingua("0545").replace("[P]", "IV.2/12");
        // The "[D]" was typed by the user as part of the subject. With no number added, it stays
        // as it is.
        QTest::newRow("without number") << false << true << false << "Atti [D]";
        // The number text and the date text follow the subject after " - ". The date is filled in
        // only in the added part, so the typed "[D]" is still there.
        QTest::newRow("classified number hidden") << true << false << false << "Atti [D] - " + p + ' ' + data;
        // ProtTitolarioVisibile decides which number is shown: "IV.2/12" when it is on, "12" when
        // it is off.
        QTest::newRow("classified number shown") << true << true << false << "Atti [D] - " + pT + ' ' + dataT;
        // With ovunque on, the date also replaces the "[D]" the user typed.
        QTest::newRow("date over the whole subject")
            << true << false << true << "Atti 06/03/2024 - " + p + ' ' + data;
    }
    void subject() {
        QFETCH(bool, numero);
        QFETCH(bool, titolarioVisibile);
        QFETCH(bool, ovunque);
        QFETCH(QString, atteso);
        DatiProtocolloEmail d;
        d.Oggetto = QStringLiteral("Atti [D]");
        d.NumProtocollo = QStringLiteral("12");
        d.ProtTitolario = QStringLiteral("IV.2/12");
        d.ProtTitolarioVisibile = titolarioVisibile;
        d.DataProtocollo = QStringLiteral("06/03/2024");
        QCOMPARE(ComponiOggettoEmail(d, numero, ovunque), atteso);
    }
};

QTEST_GUILESS_MAIN(TestMailRules)
#include "tst_mail_rules.moc"
