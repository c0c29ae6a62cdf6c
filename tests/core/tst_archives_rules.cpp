// Rules of the reference archives: unique names, what stops a deletion, the
// users' save check, the own-password change, the document templates and
// the list prints. Language texts show as their keys (no language files).

#include "TestDatabase.h"
#include "TestWorld.h"
#include "core/archives/ArchiviDiBase.h"
#include "core/signin/Login.h"
#include "core/signin/PasswordHash.h"
#include "core/text/Language.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using vlt::db::Connection;
using namespace archivi;

// QtTest calls init and cleanup around each data row, so a test may delete or change the base rows
// without affecting the next one.
class TstArchivesRules : public QObject {
    Q_OBJECT
    TestWorld *world = nullptr;
    Connection *db = nullptr;
    QTemporaryDir lingua;
    CostoHashMinimo costo;

    // A failed statement marks the test as failed and prints the database's message, but QVERIFY2
    // returns from this helper only, so the calling test goes on.
    void exec(const QString &sql, const QVariantList &v = {}) {
        QVERIFY2(db->exec(sql, v), qPrintable(db->lastError()));
    }
    void utente(int id, const QString &userID) {
        // The password is stored as a hash, and the tests that change it or sign in rely on the
        // clear text "segreta".
        exec("INSERT INTO Utenti (IDUtente, UserID, Nome, Cognome, Password) VALUES (?, ?, 'N', 'C', ?)",
             {id, userID, HashPassword("segreta")});
    }

private slots:
    void init() {
        ImpostaCartellaProgramma(lingua.path());
        // The world comes first because it supplies the path of the database file.
        world = new TestWorld;
        db = new Connection;
        QVERIFY(CreaDatabaseDiProva(*db, world->file("VeltronaDB.sqlite")));
        exec("DELETE FROM TipiCorrispondenza");
        // The keys leave a gap and end at 8, which tells the highest key apart from the number of
        // rows. The doubled quote is SQL for a single one.
        exec("INSERT INTO TipiCorrispondenza (IDTipoCorrispondenza, Descrizione) VALUES (1, 'Lettera'), "
             "(2, 'Raccomandata'), (7, 'L''Aquila Posta'), (8, 'Città')");
        utente(2, "anna");
        utente(3, "luca");
    }
    void cleanup() {
        // The connection goes before the world that holds its file.
        delete db;
        delete world;
    }

    void nuovaChiave() {
        // The highest key is 8, so the next is 9, although there are only four rows.
        QCOMPARE(NuovaChiave(*db, "TipiCorrispondenza", "IDTipoCorrispondenza"), 9);
        // Deleted keys are not handed out again.
        exec("DELETE FROM TipiCorrispondenza");
        // The table is empty now, so 9 cannot come from the remaining rows. Asking twice gives the
        // same number, so asking alone does not use it up.
        QCOMPARE(NuovaChiave(*db, "TipiCorrispondenza", "IDTipoCorrispondenza"), 9);
    }

    void nomeGiaUsato_data() {
        QTest::addColumn<QString>("nome");
        // A null value stands for a new row. Otherwise it is the key of the row being edited,
        // which is left out of the search.
        QTest::addColumn<QVariant>("escludi");
        QTest::addColumn<bool>("usato");
        QTest::newRow("same name, new row") << "Lettera" << QVariant() << true;
        QTest::newRow("other case") << "LETTERA" << QVariant() << true;
        // The stored name is "Città", so the comparison must fold letters beyond ASCII.
        QTest::newRow("accented capital") << "CITTÀ" << QVariant() << true;
        QTest::newRow("quote in the name") << "l'aquila posta" << QVariant() << true;
        // Row 1 is "Lettera" itself, so changing only the case of its own name is allowed.
        QTest::newRow("the row itself on edit") << "lettera" << QVariant(1) << false;
        QTest::newRow("renamed to another row's name") << "Raccomandata" << QVariant(1) << true;
        // Names are compared untrimmed, so a leading blank makes a different name.
        QTest::newRow("blanks count") << " Lettera" << QVariant() << false;
        QTest::newRow("free name") << "Fax" << QVariant() << false;
    }
    void nomeGiaUsato() {
        QFETCH(QString, nome);
        QFETCH(QVariant, escludi);
        QFETCH(bool, usato);
        LetturaNonRiuscita lettura;
        QCOMPARE(NomeGiaUsato(*db, "TipiCorrispondenza", "IDTipoCorrispondenza", "Descrizione", nome, escludi,
                              1000, &lettura),
                 usato ? EsitoNome::Usato : EsitoNome::Libero);
    }

    // An empty reason means that the user may be deleted. The person deleting is user 2 in each
    // row.
    void eliminazioneUtente_data() {
        QTest::addColumn<int>("id");
        QTest::addColumn<QString>("uso");
        QTest::addColumn<QString>("motivo");
        QTest::newRow("administrator") << 1 << ""
                                       << "0722";
        // Here the user to delete and the current user are both 2.
        QTest::newRow("oneself") << 2 << ""
                                 << "0724";
        // The message is made of two language texts on separate lines, and the second is shared
        // with the notified case.
        QTest::newRow("registered an entry") << 3 << "entry"
                                             << "0726\r\n0727";
        QTest::newRow("was notified of an entry") << 3 << "notified"
                                                  << "0729\r\n0727";
        QTest::newRow("member of a sector") << 3 << "sector"
                                            << "RA03";
        QTest::newRow("notified of a case file") << 3 << "case"
                                                 << "RA04";
        // Having sent a notification does not hold a user back; having received one does.
        QTest::newRow("only sent notifications") << 3 << "sent"
                                                 << "";
        QTest::newRow("unused") << 3 << ""
                                << "";
    }
    void eliminazioneUtente() {
        QFETCH(int, id);
        QFETCH(QString, uso);
        QFETCH(QString, motivo);
        if (uso == "entry")
            exec("INSERT INTO Protocolli (IDProtocollo, IDUtente) VALUES (1, 3)");
        // The entry carries no user, so that user 3 is not taken for the one who registered it and
        // the detail row alone decides.
        if (uso == "notified" || uso == "sent")
            exec("INSERT INTO Protocolli (IDProtocollo) VALUES (1)");
        if (uso == "case")
            exec("INSERT INTO Pratiche (IDPratica) VALUES (1)");
        if (uso == "notified")
            exec("INSERT INTO DettaglioProtocolliUtenti (IDUtente, IDProtocollo, IDDettaglio) VALUES (3, 1, "
                 "1)");
        if (uso == "sector")
            exec("INSERT INTO DettaglioSettoriUtenti (IDSettore, IDUtente) VALUES (1, 3)");
        if (uso == "case")
            exec("INSERT INTO DettaglioPraticheUtenti (IDUtente, IDPratica, IDDettaglio) VALUES (3, 1, 1)");
        // User 2 receives the notification here, and user 3 appears as its sender only.
        if (uso == "sent")
            exec("INSERT INTO DettaglioProtocolliUtenti (IDUtente, IDProtocollo, IDDettaglio, "
                 "IDUtenteSegnalante) "
                 "VALUES (2, 1, 1, 3)");
        QCOMPARE(MotivoUtenteNonEliminabile(*db, id, 2), motivo);
    }

    void eliminazioneTipiESettori() {
        exec("INSERT INTO Settori (IDSettore, Settore) VALUES (2, 'Tecnico'), (3, 'Ragioneria'), (4, "
             "'Libero')");
        // The entry uses type 2 and sector 2, the case file below uses sector 3, and sector 4
        // stays unused.
        exec("INSERT INTO Protocolli (IDProtocollo, IDTipoCorrispondenza, IDSettore) VALUES (1, 2, 2)");
        exec("INSERT INTO Pratiche (IDPratica, IDSettore) VALUES (1, 3)");
        QCOMPARE(MotivoTipoNonEliminabile(*db, Tipo::Corrispondenza, 2, 1), QString("RA01"));
        QCOMPARE(MotivoTipoNonEliminabile(*db, Tipo::Corrispondenza, 1, 1), QString());
        // The key 2 is in use as a correspondence type, which must not block the document type
        // with the same number.
        QCOMPARE(MotivoTipoNonEliminabile(*db, Tipo::Documento, 2, 1), QString());
        // Sector 4 is free, so this refusal comes from the third argument: with 1 the answer is
        // 0693, with 4 in the last check nothing stands in the way.
        QCOMPARE(MotivoSettoreNonEliminabile(*db, 4, 1, 1), QString("0693"));
        QCOMPARE(MotivoSettoreNonEliminabile(*db, 2, 4, 1), QString("0695"));
        QCOMPARE(MotivoSettoreNonEliminabile(*db, 3, 4, 1), QString("RA05"));
        QCOMPARE(MotivoSettoreNonEliminabile(*db, 4, 4, 1), QString());
    }

    // Each row gives the key of the edited user (null for a new one), the boxes, the
    // administration right set on the card, the current user, and the expected text with the field
    // it points to.
    void verificaUtente_data() {
        QTest::addColumn<QVariant>("chiave");
        QTest::addColumn<QStringList>("campi"); // first name, surname, user name, password
        QTest::addColumn<bool>("gestioneUtenti");
        QTest::addColumn<int>("corrente");
        QTest::addColumn<QString>("motivo");
        QTest::addColumn<int>("campo");
        const QVariant nuovo;
        // Four boxes are missing but one refusal comes back. The rows that follow fill them one by
        // one and show the order: first name, surname, user name, password.
        QTest::newRow("everything missing: first name first")
            << nuovo << QStringList{" ", "", "", ""} << false << 1 << "0732" << int(Campo::Nome);
        QTest::newRow("surname") << nuovo << QStringList{"A", " ", "x", "p"} << false << 1 << "0734"
                                 << int(Campo::Cognome);
        QTest::newRow("user name") << nuovo << QStringList{"A", "B", "", "p"} << false << 1 << "0736"
                                   << int(Campo::UserID);
        // A password of blanks counts as missing.
        QTest::newRow("new user needs a password")
            << nuovo << QStringList{"A", "B", "carlo", "  "} << false << 1 << "0738" << int(Campo::Password);
        // The name "luca" already belongs to row 3, the row being edited, so it is not a
        // duplicate, and the empty password is accepted because the user exists.
        QTest::newRow("edit keeps the stored password")
            << QVariant(3) << QStringList{"A", "B", "luca", ""} << false << 1 << "" << int(Campo::Nessuno);
        // "anna" is stored in small letters, so user names are compared without regard to case.
        // The reason joins two texts with a blank.
        QTest::newRow("user name taken, other case")
            << nuovo << QStringList{"A", "B", "ANNA", "p"} << false << 1 << "0740 0741" << int(Campo::UserID);
        QTest::newRow("renamed to a taken user name") << QVariant(3) << QStringList{"A", "B", "anna", ""}
                                                      << false << 1 << "0740 0741" << int(Campo::UserID);
        // Holding the administration right is not enough: the same card passes in the next row,
        // where the current user is 1.
        QTest::newRow("administrator's password by another user")
            << QVariant(1) << QStringList{"A", "B", "admin", "nuova"} << true << 2 << "RA10"
            << int(Campo::Password);
        QTest::newRow("administrator's password by the administrator")
            << QVariant(1) << QStringList{"A", "B", "admin", "nuova"} << true << 1 << ""
            << int(Campo::Nessuno);
        // Row 1 is excused from the surname that other users must have.
        QTest::newRow("administrator's row without a surname")
            << QVariant(1) << QStringList{"A", "", "admin", "nuova"} << true << 1 << ""
            << int(Campo::Nessuno);
        // Key and current user are both 2, so saving would take the right from the very user who
        // is working. The next row does the same to user 3 and passes.
        QTest::newRow("own administration right taken away")
            << QVariant(2) << QStringList{"A", "B", "anna", ""} << false << 2 << "RA11"
            << int(Campo::Diritti);
        QTest::newRow("another user's right taken away")
            << QVariant(3) << QStringList{"A", "B", "luca", ""} << false << 2 << "" << int(Campo::Nessuno);
    }
    void verificaUtente() {
        QFETCH(QVariant, chiave);
        QFETCH(QStringList, campi);
        QFETCH(bool, gestioneUtenti);
        QFETCH(int, corrente);
        QFETCH(QString, motivo);
        QFETCH(int, campo);
        // The rows for key 1 use the name "admin"; giving it to that user beforehand makes them an
        // edit without a rename.
        exec("UPDATE Utenti SET UserID = 'admin' WHERE IDUtente = 1");
        // The values are matched by position: key, first name, surname, user name, password,
        // administration right.
        SchedaUtente u{chiave, campi[0], campi[1], campi[2], campi[3], gestioneUtenti};
        const Rifiuto r = VerificaUtente(*db, u, corrente);
        QCOMPARE(r.testo, motivo);
        QCOMPARE(int(r.campo), campo);
    }

    void cambioPassword_data() {
        QTest::addColumn<QString>("attuale");
        QTest::addColumn<QString>("nuova");
        QTest::addColumn<QString>("conferma");
        QTest::addColumn<int>("esito");
        // The stored password is "segreta", so a capital letter alone makes the current password
        // wrong.
        QTest::newRow("wrong current") << "Segreta"
                                       << "nuova"
                                       << "nuova" << int(EsitoPassword::AttualeErrata);
        // The confirmation matches, yet a password of blanks is still refused as empty.
        QTest::newRow("blanks only") << "segreta"
                                     << "   "
                                     << "   " << int(EsitoPassword::Vuota);
        QTest::newRow("confirmation differs in case") << "segreta"
                                                      << "Nuova"
                                                      << "nuova" << int(EsitoPassword::Diverse);
        // The password is not trimmed before it is stored, and the check further down must find it
        // with its blank.
        QTest::newRow("leading blank kept") << "segreta"
                                            << " nuova"
                                            << " nuova" << int(EsitoPassword::Salvata);
        // Forty characters must be stored and verified in full.
        QTest::newRow("longer than thirty characters")
            << "segreta" << QString(40, 'x') << QString(40, 'x') << int(EsitoPassword::Salvata);
    }
    void cambioPassword() {
        QFETCH(QString, attuale);
        QFETCH(QString, nuova);
        QFETCH(QString, conferma);
        QFETCH(int, esito);
        QCOMPARE(int(CambiaPasswordPropria(*db, 2, attuale, nuova, conferma)), esito);
        const QString memorizzata = db->scalar("SELECT Password FROM Utenti WHERE IDUtente = 2").toString();
        QVERIFY(IsPasswordHash(memorizzata));
        // None of the new passwords equals "segreta", so a match proves that the change was saved,
        // and a mismatch that the old hash is still there.
        QCOMPARE(VerificaHashPassword(nuova, memorizzata), esito == int(EsitoPassword::Salvata));
        UtenteLogin u;
        QVERIFY(CercaUtenteLogin(*db, "anna", &u));
        // The change is also tried through the sign-in path: the new password must open the
        // account after a successful change, the old one after a refusal.
        QCOMPARE(VerificaPassword(*db, u, esito == int(EsitoPassword::Salvata) ? nuova : QString("segreta")),
                 true);
    }

    void permessiRilettiDallaRiga() {
        // Three rights are switched on and GestioneSettori is left alone, so the checks can tell
        // what was read from what was already in the structure.
        exec("UPDATE Utenti SET GestioneUtenti = 1, NuovoDisabilitato = 1, GestioneTitolario = 1 WHERE "
             "IDUtente = 2");
        PermessiUtenteT p;
        p.GestioneSettori = true; // read again, so cleared
        bool titolario = false;
        QVERIFY(LeggiPermessi(*db, 2, p, &titolario));
        QVERIFY(p.GestioneUtenti && p.NuovoDisabilitato && titolario && !p.GestioneSettori);
        // No user 99 exists, so the read reports failure. The last argument may be null when the
        // caller does not want that right.
        QVERIFY(!LeggiPermessi(*db, 99, p, nullptr));
    }

    void opzioniNuovoUtente() {
        QVERIFY(ImpostaOpzioniNuovoUtente(*db, 3));
        // One check covers two flags: the sum is 2 when both columns hold 1.
        QCOMPARE(
            db->scalar("SELECT InvioEmailTramiteCDO + FormattazioneAutomatica FROM Utenti WHERE IDUtente = 3")
                .toInt(),
            2);
    }

    // The folder under test is /srv/docs.
    void dentroCartella_data() {
        QTest::addColumn<QString>("percorso");
        QTest::addColumn<bool>("dentro");
        QTest::newRow("inside") << "/srv/docs/modelli/a.odt" << true;
        QTest::newRow("directly inside") << "/srv/docs/a.odt" << true;
        // Comparing the beginning of the text without the closing slash would wrongly accept
        // "docs2".
        QTest::newRow("sibling folder with the same start") << "/srv/docs2/a.odt" << false;
        // The path starts with the folder but resolves to /srv/etc/a.odt, so ".." has to be worked
        // out before comparing.
        QTest::newRow("climbing out") << "/srv/docs/../etc/a.odt" << false;
        QTest::newRow("other letter case") << "/srv/Docs/a.odt" << false;
        QTest::newRow("empty") << "" << false;
    }
    void dentroCartella() {
        QFETCH(QString, percorso);
        QFETCH(bool, dentro);
        // The answer must be the same whether or not the folder is given with a closing slash.
        QCOMPARE(DentroCartella(percorso, "/srv/docs/"), dentro);
        QCOMPARE(DentroCartella(percorso, "/srv/docs"), dentro);
    }

    void copiaModello() {
        QTemporaryDir dir;
        const QString docs = dir.filePath("docs");
        QVERIFY(QDir().mkpath(docs));
        // The file closes when the lambda returns, so its content is on disk before the copy reads
        // it.
        auto scrivi = [](const QString &p, const QByteArray &b) {
            QFile f(p);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(b);
        };
        QVERIFY(QDir().mkpath(dir.filePath("altrove")));
        // Both folders hold a Lettera.odt with different content, which forces a clash of names.
        scrivi(docs + "/Lettera.odt", "modello di un altro tipo");
        scrivi(dir.filePath("altrove/Lettera.odt"), "nuovo");

        EsitoModello e = CopiaModelloInDocumenti(dir.filePath("altrove/Lettera.odt"), docs);
        QVERIFY(e.copiato && e.errore.isEmpty());
        // The name is taken in the documents folder, so the copy gets a number before its
        // extension.
        QCOMPARE(e.percorso, docs + "/Lettera (2).odt");
        // The template that was there first must keep its content.
        QFile vecchio(docs + "/Lettera.odt");
        QVERIFY(vecchio.open(QIODevice::ReadOnly));
        QCOMPARE(vecchio.readAll(), QByteArray("modello di un altro tipo"));

        // The path returned by the first copy already lies in the folder. Copying it again would
        // add one more numbered file at each save.
        e = CopiaModelloInDocumenti(e.percorso, docs); // saved again: nothing copied
        QVERIFY(!e.copiato && e.errore.isEmpty());
        QCOMPARE(e.percorso, docs + "/Lettera (2).odt");
        // An empty path means no template: nothing is copied and no error is given.
        e = CopiaModelloInDocumenti("", docs);
        QVERIFY(!e.copiato && e.errore.isEmpty() && e.percorso.isEmpty());
        // When the source is missing the error is reported and the path comes back as it was
        // given.
        e = CopiaModelloInDocumenti(dir.filePath("altrove/manca.odt"), docs);
        QVERIFY(!e.copiato);
        QVERIFY(e.errore.startsWith("RA07"));
        QCOMPARE(e.percorso, dir.filePath("altrove/manca.odt"));
    }

    void unitaDiStampa() {
        // Names go into HTML, so angle brackets and ampersands are escaped, while the unit's own
        // line break tag stays.
        QCOMPARE(UnitaRigaElenco("Posta <urgente> & co"), QString("<br>Posta &lt;urgente&gt; &amp; co"));
        QVERIFY(UnitaRigaUtenti("A<b>", "O'Neil", "x&y").contains("A&lt;b&gt;"));
        QVERIFY(UnitaRigaUtenti("A<b>", "O'Neil", "x&y").contains("x&amp;y"));
        // The headings sit inside the unit's own bold tags, which must not be escaped.
        QVERIFY(UnitaIntestazioneUtenti("FA13", "FA14", "FB27").contains("<b>FA14</b>"));
        // The height changes between 50 and 51: up to the first the function gives 0, from the
        // next a fixed value.
        QCOMPARE(AltezzaPaginaElenco(50), 0);
        QCOMPARE(AltezzaPaginaElenco(51), 1224);
    }
};

QTEST_GUILESS_MAIN(TstArchivesRules)
#include "tst_archives_rules.moc"
