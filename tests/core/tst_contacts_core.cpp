/*
 * Checks the contact rules: validating, formatting, saving, searching, deleting, grouping and
 * handing a contact back to its caller. Tests that need rows build their own fixture on the stack,
 * so nothing one test writes reaches another, and they look at its ok flag before going further.
 * Table-driven tests take their cases from the slot of the same name ending in _data, where an
 * empty expected text usually means that no error is reported. Expected messages are looked up by
 * language key rather than spelled out. Where a message box may open, a dialogs Script must exist
 * before the call, since it answers the box and records what was shown.
 */
#include "DatabaseDelProgramma.h"
#include "RiceventeContatto.h"
#include "core/contacts/ConsegnaContatto.h"
#include "core/contacts/DettagliContatto.h"
#include "core/contacts/EliminazioneContatto.h"
#include "core/contacts/GruppiContatti.h"
#include "core/contacts/NuovoContatto.h"
#include "core/contacts/RicercaContatti.h"
#include "core/text/Language.h"
#include "platform/dialogs/Dialogs.h"

#include <QtTest>

// QtTest keeps the cells of a data table as QVariant, so an enum used as a column type in
// addColumn() and QFETCH() has to be known to the metatype system.
Q_DECLARE_METATYPE(CampoContatto)
Q_DECLARE_METATYPE(PannelloContatto)
Q_DECLARE_METATYPE(ModoConsegna)
Q_DECLARE_METATYPE(EsitoEliminazione)

namespace {

// Three contacts (a person in Rome, an organisation abroad with two
// referents in a group, one with no nation), an entry, a recipient row and a
// case file using the first two.
struct Registro : DatabaseDelProgramma {
    // The && chain stops at the first statement that fails and leaves ok false, so a test sees one
    // flag for the whole setup. The counts matter to the tests: three contacts, and for C0000002
    // two referents and two group memberships. Rows that put a contact in use are not inserted
    // here; eliminazione() adds them one case at a time.
    Registro() {
        ok =
            ok &&
            c.exec("INSERT INTO Contatti (IDContatto, RagioneSociale, Nome, Comune, Provincia, "
                   "IDStatoGiuridico, "
                   "IDCountry, Telefono, Email, CodFiscale, Note) VALUES "
                   "('C0000001', 'D''Angelo', 'Maria', 'Roma', 'RM', 1, 1, '06 123', 'maria@posta.it', "
                   "'DNGMRA80A41H501X', 'sconto 50%'), "
                   "('C0000002', 'Acme Ltd', NULL, 'London', NULL, 3, 8, NULL, 'info@acme.uk', NULL, NULL), "
                   "('C0000003', 'Senza Nazione', 'Ugo', 'Bari', NULL, 1, NULL, NULL, NULL, NULL, NULL)") &&
            c.exec("INSERT INTO Referenti (IDContatto, Cognome, Nome, Posizione, Email) VALUES "
                   "('C0000002', 'Smith', 'John', 'Buyer', 'john@acme.uk'), "
                   "('C0000002', 'Smithers', 'Jane', 'Buyer', 'jane@acme.uk')") &&
            c.exec("INSERT INTO GruppiContatti (IDGruppo, Gruppo) VALUES (1, 'Fornitori'), (2, 'Clienti')") &&
            c.exec("INSERT INTO DettaglioGruppiContatti (IDGruppo, IDContatto) VALUES (1, 'C0000002'), "
                   "(2, 'C0000002'), (1, 'C0000003')");
    }
    // Meant for COUNT queries: the single value is turned into an int, and QVariant gives 0 for a
    // null or non-numeric value.
    int conta(const QString &sql, const QVariantList &p = {}) { return c.scalar(sql, p).toInt(); }
};

// Fills just the text of the legal status, the name and the town. The checks read the status by
// its text, while saving stores IDStatoGiuridico, so a test that saves has to set that id, and the
// nation's id if it wants one, on the returned value.
DatiNuovoContatto dati(const QString &stato, const QString &ragione, const QString &comune = {}) {
    DatiNuovoContatto d;
    d.StatoGiuridico = stato;
    d.RagioneSociale = ragione;
    d.Comune = comune;
    return d;
}

// Reads the first column of each row in result order, so the query must select the key first. A
// comparison with the returned list therefore checks the sort order too, and a key listed twice
// shows up as a difference.
QStringList chiavi(vlt::db::Recordset rs) {
    QStringList out;
    for (int i = 0; i < rs.RecordCount(); ++i)
        out << rs.row(i).at(0).toString();
    return out;
}

} // namespace

// QtTest runs the private slots in the order declared. A slot ending in _data is not a test
// itself: it runs before its partner, which is then called once for each row it added.
class TstContactsCore : public QObject {
    Q_OBJECT
private slots:
    void formaGiuridica();
    void controlli_data();
    void controlli();
    void codiceFiscale_data();
    void codiceFiscale();
    void formattazione_data();
    void formattazione();
    void disposizione();
    void contattoSimile_data();
    void contattoSimile();
    void salvataggio();
    void salvataggioFallito();
    void testoNonAdatto_data();
    void testoNonAdatto();
    void ricerca_data();
    void ricerca();
    void inizioNome_data();
    void inizioNome();
    void inizioNomeDaIndice();
    void eliminazione_data();
    void eliminazione();
    void consegna_data();
    void consegna();
    void gruppi();
    void dettagli();
};

void TstContactsCore::formaGiuridica() {
    Registro r;
    QVERIFY(r.ok);
    // Every type but 1 is an organisation, and so is a status not found.
    QCOMPARE(FormaStatoGiuridico(r.c, "Persona fisica"), FormaGiuridica::Persona);
    // The status text is matched without regard to case.
    QCOMPARE(FormaStatoGiuridico(r.c, "persona FISICA"), FormaGiuridica::Persona);
    // A sole trader is counted as an organisation although a person stands behind it, because the
    // choice rests on the status id and not on the wording.
    QCOMPARE(FormaStatoGiuridico(r.c, "Ditta individuale"), FormaGiuridica::Organizzazione);
    QCOMPARE(FormaStatoGiuridico(r.c, "Società"), FormaGiuridica::Organizzazione);
    QCOMPARE(FormaStatoGiuridico(r.c, "Nessuno così"), FormaGiuridica::Organizzazione);
}

// The column atteso holds the language key of the expected message, empty when the data pass.
// Checks run in the order legal status, name, e-mail, PEC, and the first failure decides the key.
// The nation changes from row to row to show that these checks do not depend on it.
void TstContactsCore::controlli_data() {
    QTest::addColumn<QString>("stato");
    QTest::addColumn<QString>("ragione");
    QTest::addColumn<QString>("nazione");
    QTest::addColumn<QString>("email");
    QTest::addColumn<QString>("pec");
    QTest::addColumn<QString>("atteso");
    QTest::newRow("no legal status") << ""
                                     << "Rossi"
                                     << "ITALY"
                                     << ""
                                     << ""
                                     << "1056";
    QTest::newRow("person without surname") << "Persona fisica"
                                            << ""
                                            << "ITALY"
                                            << ""
                                            << ""
                                            << "1058";
    // A name made of blanks counts as missing, so the three spaces give the same key as an empty
    // box.
    QTest::newRow("person, surname of blanks, abroad") << "Persona fisica"
                                                       << "   "
                                                       << "FRANCE"
                                                       << ""
                                                       << ""
                                                       << "1058";
    QTest::newRow("organisation without name") << "Società"
                                               << ""
                                               << "ITALY"
                                               << ""
                                               << ""
                                               << "1060";
    QTest::newRow("type 2 is an organisation") << "Ditta individuale"
                                               << " "
                                               << "SPAIN"
                                               << ""
                                               << ""
                                               << "1060";
    // With a status that is not found the contact is treated as an organisation, so the missing
    // name is reported with 1060 and not with the person's 1058.
    QTest::newRow("unknown status is an organisation") << "Altro"
                                                       << ""
                                                       << ""
                                                       << ""
                                                       << ""
                                                       << "1060";
    QTest::newRow("e-mail without @") << "Persona fisica"
                                      << "Rossi"
                                      << "ITALY"
                                      << "rossi.it"
                                      << ""
                                      << "1062";
    // An address needs a dot as well as an @: \"info@acme\" has the second but not the first.
    QTest::newRow("e-mail without dot") << "Società"
                                        << "Acme"
                                        << "FRANCE"
                                        << "info@acme"
                                        << ""
                                        << "1062";
    // Both addresses are wrong here, yet only the e-mail's key comes back, which fixes the order
    // of the two checks.
    QTest::newRow("e-mail first, then pec") << "Società"
                                            << "Acme"
                                            << "FRANCE"
                                            << "x"
                                            << "y"
                                            << "1062";
    // The e-mail has to be valid in this row, or 1062 would be returned before the PEC is looked
    // at.
    QTest::newRow("pec wrong") << "Persona fisica"
                               << "Rossi"
                               << "ITALY"
                               << "r@r.it"
                               << "pec"
                               << "1064";
    // Blanks in the e-mail box count as no address, and an empty address is allowed. The nation is
    // empty too and raises no error.
    QTest::newRow("blank e-mail passes") << "Persona fisica"
                                         << "Rossi"
                                         << ""
                                         << "   "
                                         << ""
                                         << "";
    QTest::newRow("person complete") << "Persona fisica"
                                     << "Rossi"
                                     << "ITALY"
                                     << "r@r.it"
                                     << "r@pec.it"
                                     << "";
    QTest::newRow("organisation abroad complete") << "Società"
                                                  << "Acme"
                                                  << "GERMANY"
                                                  << ""
                                                  << ""
                                                  << "";
}

// Runs each case through both entry points: ErroreDatiNuovoContatto() returns the key of the
// message, and ControllaDatiNuovoContatto() shows that message and returns whether the data pass.
// Testing both on the same data keeps the box and the key from drifting apart.
void TstContactsCore::controlli() {
    QFETCH(QString, stato);
    QFETCH(QString, ragione);
    QFETCH(QString, nazione);
    QFETCH(QString, email);
    QFETCH(QString, pec);
    QFETCH(QString, atteso);
    Registro r;
    QVERIFY(r.ok);
    DatiNuovoContatto d = dati(stato, ragione);
    d.Nazione = nazione;
    d.Email = email;
    d.PEC = pec;
    QCOMPARE(ErroreDatiNuovoContatto(r.c, d), atteso);
    // The script is created after the first call, so the messages it records belong to the second
    // one alone. The OK is queued for rejected data; accepted data must open no box at all.
    vlt::dialogs::Script s;
    s.answer(vlt::dialogs::OK);
    QCOMPARE(ControllaDatiNuovoContatto(r.c, d), atteso.isEmpty());
    if (!atteso.isEmpty()) {
        QCOMPARE(s.shown().size(), 1);
        QCOMPARE(s.shown().at(0).text, LeggiStringaLingua(atteso));
        QCOMPARE(s.shown().at(0).icon, int(vlt::dialogs::Exclamation));
    } else {
        QVERIFY(s.shown().isEmpty());
    }
}

// Expected keys are 0481 for the personal code box and 0483 for the VAT box, and an empty text
// means no warning.
void TstContactsCore::codiceFiscale_data() {
    QTest::addColumn<CampoContatto>("campo");
    QTest::addColumn<QString>("testo");
    QTest::addColumn<QString>("nazione");
    QTest::addColumn<QString>("atteso");
    const auto cf = CampoContatto::CodFiscale;
    const auto iva = CampoContatto::PartitaIVA;
    QTest::newRow("valid code") << cf << "RSSMRA85T10A562S"
                                << "ITALY"
                                << "";
    // Case and blanks are ignored before the check, so a code pasted in groups is still accepted.
    QTest::newRow("lower case, blanks inside") << cf << "rssmra 85t10 a562s"
                                               << "ITALY"
                                               << "";
    // In an omocodic code a digit is replaced by a letter, here the 0 in position 11 by L. The
    // check letter changes with it: in an odd position 0 weighs 1 and L weighs 4, so the sum goes
    // from 122 to 125. Modulo 26 that is 18 and 21, which gives S for the plain code and V for
    // this one.
    QTest::newRow("omocodic code") << cf << "RSSMRA85T1LA562V"
                                   << "ITALY"
                                   << "";
    // Differs from the valid code in the last letter alone, so it is the check sum that rejects it
    // and not the shape.
    QTest::newRow("wrong check letter") << cf << "RSSMRA85T10A562T"
                                        << "ITALY"
                                        << "0481";
    // Blanks are dropped but other signs are not: the hyphen stands where a digit belongs and the
    // code is refused.
    QTest::newRow("punctuation") << cf << "RSSMRA85T10A5-2S"
                                 << "ITALY"
                                 << "0481";
    // The nation is compared without regard to case here, unlike in DisposizionePerNazione(),
    // where \"Italy\" counts as abroad.
    QTest::newRow("nation in other case still checks") << cf << "XYZ"
                                                       << "Italy"
                                                       << "0481";
    QTest::newRow("other nation never checks") << cf << "XYZ"
                                               << "FRANCE"
                                               << "";
    QTest::newRow("empty box") << cf << ""
                               << "ITALY"
                               << "";
    // Eleven digits are enough, with no check-digit sum: under the usual rule 0123456789 would end
    // in 7, and this number ending in 0 is accepted.
    QTest::newRow("eleven digits VAT") << iva << "01234567890"
                                       << "ITALY"
                                       << "";
    QTest::newRow("VAT with letters") << iva << "0123456789A"
                                      << "ITALY"
                                      << "0483";
    QTest::newRow("VAT abroad") << iva << "abc"
                                << "GERMANY"
                                << "";
    // The VAT box also takes a sixteen-character personal code, so a value of either kind passes
    // there.
    QTest::newRow("personal code in VAT box") << iva << "RSSMRA85T10A562S"
                                              << "ITALY"
                                              << "";
    QTest::newRow("ten digits") << iva << "0123456789"
                                << "ITALY"
                                << "0483";
}

void TstContactsCore::codiceFiscale() {
    QFETCH(CampoContatto, campo);
    QFETCH(QString, testo);
    QFETCH(QString, nazione);
    QFETCH(QString, atteso);
    QCOMPARE(AvvisoCodiceFiscale(campo, testo, nazione), atteso);
}

// The same field can be formatted differently on the two panels. The town, for example, is
// capitalised in the new-contact panel and left as typed on the card.
void TstContactsCore::formattazione_data() {
    QTest::addColumn<PannelloContatto>("pannello");
    QTest::addColumn<CampoContatto>("campo");
    QTest::addColumn<QString>("nazione");
    QTest::addColumn<QString>("testo");
    QTest::addColumn<QString>("atteso");
    const auto nuovo = PannelloContatto::NuovoContatto;
    const auto scheda = PannelloContatto::Scheda;
    QTest::newRow("surname") << nuovo << CampoContatto::Cognome << "ITALY"
                             << "studio tecnico"
                             << "Studio Tecnico";
    // Capitalising also lowers the letters after the first, so a name typed in capitals does not
    // keep them.
    QTest::newRow("capitals") << nuovo << CampoContatto::Cognome << "ITALY"
                              << "SRL"
                              << "Srl";
    // An apostrophe starts a new word, so the letter after it becomes a capital as well.
    QTest::newRow("apostrophe") << nuovo << CampoContatto::Comune << "ITALY"
                                << "l'aquila"
                                << "L'Aquila";
    // The province depends on the nation: left as typed for Italy, capitalised like a name abroad.
    // On the card it stays as typed even abroad.
    QTest::newRow("province in Italy") << nuovo << CampoContatto::Provincia << "ITALY"
                                       << "mi"
                                       << "mi";
    QTest::newRow("province abroad") << nuovo << CampoContatto::Provincia << "FRANCE"
                                     << "mi"
                                     << "Mi";
    QTest::newRow("e-mail") << nuovo << CampoContatto::Email << ""
                            << "Mario@Posta.IT"
                            << "mario@posta.it";
    QTest::newRow("tax code") << nuovo << CampoContatto::CodFiscale << ""
                              << "rssmra"
                              << "RSSMRA";
    QTest::newRow("VAT") << nuovo << CampoContatto::PartitaIVA << ""
                         << "abc"
                         << "ABC";
    QTest::newRow("phone unchanged") << nuovo << CampoContatto::Telefono << ""
                                     << "abc def"
                                     << "abc def";
    QTest::newRow("notes unchanged") << nuovo << CampoContatto::Note << ""
                                     << "abc def"
                                     << "abc def";
    QTest::newRow("card: town unchanged") << scheda << CampoContatto::Comune << "ITALY"
                                          << "roma"
                                          << "roma";
    QTest::newRow("card: province unchanged") << scheda << CampoContatto::Provincia << "FRANCE"
                                              << "mi"
                                              << "mi";
    QTest::newRow("card: referent") << scheda << CampoContatto::CognomeReferente << ""
                                    << "DE ROSSI"
                                    << "De Rossi";
    QTest::newRow("card: referent e-mail") << scheda << CampoContatto::EmailReferente << ""
                                           << "A@B.IT"
                                           << "a@b.it";
}

// Two steps are tested as one: FormattazioneCampo() picks the format from panel, field and nation,
// and Formatta() applies it to the text.
void TstContactsCore::formattazione() {
    QFETCH(PannelloContatto, pannello);
    QFETCH(CampoContatto, campo);
    QFETCH(QString, nazione);
    QFETCH(QString, testo);
    QFETCH(QString, atteso);
    QCOMPARE(Formatta(FormattazioneCampo(pannello, campo, nazione), testo), atteso);
}

void TstContactsCore::disposizione() {
    QCOMPARE(DisposizionePerNazione("ITALY"), DisposizioneIndirizzo::Italia);
    // Only the exact text \"ITALY\" gives the Italian layout. Another case, a trailing blank or an
    // empty nation all give the foreign one.
    for (const char *n : {"Italy", "ITALY ", "", "FRANCE"})
        QCOMPARE(DisposizionePerNazione(n), DisposizioneIndirizzo::Estero);

    const auto it = DisposizioneIndirizzo::Italia, es = DisposizioneIndirizzo::Estero;
    auto v = CampiVisibili(PannelloContatto::NuovoContatto, it);
    QVERIFY(v.frazione && v.codiceFiscale && v.provincia && v.selettoreComune && !v.copiaCodFiscale);
    v = CampiVisibili(PannelloContatto::NuovoContatto, es);
    QVERIFY(!v.frazione && !v.codiceFiscale && !v.provincia && !v.selettoreComune);
    // The card keeps its province abroad and hides the picker while locked.
    v = CampiVisibili(PannelloContatto::Scheda, es);
    QVERIFY(v.provincia && !v.frazione && !v.codiceFiscale && !v.copiaCodFiscale && !v.selettoreComune);
    // The third argument locks the card. With the Italian layout it takes away the town picker,
    // while the fields themselves and the button to copy the tax code stay visible.
    v = CampiVisibili(PannelloContatto::Scheda, it, true);
    QVERIFY(v.frazione && v.codiceFiscale && v.copiaCodFiscale && !v.selettoreComune);
    QVERIFY(CampiVisibili(PannelloContatto::Scheda, it, false).selettoreComune);
}

// The column atteso is the key of the contact already stored that the new one resembles, or empty
// when there is no warning. All matches are against the rows Registro inserts.
void TstContactsCore::contattoSimile_data() {
    QTest::addColumn<QString>("stato");
    QTest::addColumn<QString>("ragione");
    QTest::addColumn<QString>("nome");
    QTest::addColumn<QString>("comune");
    QTest::addColumn<QString>("telefono");
    QTest::addColumn<QString>("atteso");
    QTest::newRow("same person") << "Persona fisica"
                                 << "d'angelo"
                                 << "MARIA"
                                 << "roma"
                                 << ""
                                 << "C0000001";
    QTest::newRow("other first name") << "Persona fisica"
                                      << "D'Angelo"
                                      << "Anna"
                                      << "Roma"
                                      << ""
                                      << "";
    // The name differs from the stored one, so the telephone number alone brings up the contact.
    QTest::newRow("same phone") << "Persona fisica"
                                << "Bianchi"
                                << "Anna"
                                << "Roma"
                                << "06 123"
                                << "C0000001";
    // For an organisation the first name takes no part in the comparison: C0000002 has none stored
    // and is found all the same.
    QTest::newRow("organisation ignores first name") << "Società"
                                                     << "Acme Ltd"
                                                     << "Qualsiasi"
                                                     << "London"
                                                     << ""
                                                     << "C0000002";
    // The search needs a town. Name and telephone both match C0000001 here, but with the town
    // empty nothing is looked up.
    QTest::newRow("town missing: no search") << "Persona fisica"
                                             << "D'Angelo"
                                             << "Maria"
                                             << ""
                                             << "06 123"
                                             << "";
    // A single blank is enough to let the search start. The town then matches nothing stored, and
    // the contact is found by its telephone number, so a telephone match does not depend on the
    // town.
    QTest::newRow("blanks count as filled") << "Persona fisica"
                                            << "X"
                                            << ""
                                            << " "
                                            << "06 123"
                                            << "C0000001";
}

void TstContactsCore::contattoSimile() {
    QFETCH(QString, stato);
    QFETCH(QString, ragione);
    QFETCH(QString, nome);
    QFETCH(QString, comune);
    QFETCH(QString, telefono);
    QFETCH(QString, atteso);
    Registro r;
    QVERIFY(r.ok);
    DatiNuovoContatto d = dati(stato, ragione, comune);
    d.Nome = nome;
    d.Telefono = telefono;
    bool mostrato = false;
    // The flag is read as well as written: the call sets it when it returns a contact, and a set
    // flag makes the next call return nothing. It must start as false and live as long as the form
    // it belongs to.
    QCOMPARE(ContattoSimileDaAvvisare(r.c, d, mostrato), atteso);
    QCOMPARE(mostrato, !atteso.isEmpty());
    // Once warned, the same contact is not searched again.
    QCOMPARE(ContattoSimileDaAvvisare(r.c, d, mostrato), QString());
}

// Saves several contacts into one database, so the steps depend on each other: every key expected
// below follows from the number of rows left by the steps before it.
void TstContactsCore::salvataggio() {
    Registro r;
    QVERIFY(r.ok);
    // The blanks round the surname are there on purpose: saving keeps them, while
    // NomeContattoNuovo() trims them from the name it builds.
    DatiNuovoContatto d = dati("Persona fisica", " Verdi ", "Milano");
    d.IDStatoGiuridico = 1;
    d.IDCountry = 1;
    d.Nome = "Luca";
    d.Email = "   ";
    d.CodFiscale = "VRDLCU80A01F205Z";
    // Three rows: the first key tried is number 4.
    const QString id = SalvaNuovoContatto(r.c, d);
    QCOMPARE(id, QString("C0000004"));
    vlt::db::Recordset rs =
        r.c.query("SELECT RagioneSociale, Email, IDCountry, IDUtente, CodFiscale FROM Contatti "
                  "WHERE IDContatto = ?",
                  {id});
    rs.MoveFirst();
    QCOMPARE(rs.value(0).toString(), QString(" Verdi ")); // stored as typed
    QVERIFY(rs.value(1).isNull());                        // blanks only
    QCOMPARE(rs.value(2).toInt(), 1);
    QCOMPARE(rs.value(3).toInt(), 1);
    QCOMPARE(rs.value(4).toString(), d.CodFiscale);

    // No nation chosen: Null, and the contact is still found.
    d.IDCountry = QVariant();
    d.RagioneSociale = "Apolide";
    const QString senza = SalvaNuovoContatto(r.c, d);
    QCOMPARE(senza, QString("C0000005"));
    QVERIFY(r.c.scalar("SELECT IDCountry FROM Contatti WHERE IDContatto = ?", {senza}).isNull());
    // Guards against a search that joins the nations and so loses contacts without one.
    QVERIFY(chiavi(CercaContatti(r.c, "Apolide")).contains(senza));

    // A gap below the row count stays a gap; the key counts on past taken ones.
    QVERIFY(r.c.exec("DELETE FROM Contatti WHERE IDContatto = 'C0000003'"));
    QVERIFY(r.c.exec("INSERT INTO Contatti (IDContatto, RagioneSociale) VALUES ('C0000006', 'X')"));
    // There are five rows at this point: C0000001, C0000002, C0000004, C0000005 and C0000006. The
    // first number tried is rows plus one, so 6; it is taken, and the key becomes C0000007. The
    // free C0000003 is not used again.
    QCOMPARE(SalvaNuovoContatto(r.c, d), QString("C0000007"));
    QCOMPARE(NomeContattoNuovo(" Acme ", ""), QString("Acme"));
    QCOMPARE(NomeContattoNuovo(" Rossi ", " Anna "), QString("Rossi Anna"));
}

// A save refused by the database returns an empty key, shows one message and adds no row. Callers
// can therefore take an empty string as the sign that nothing was stored.
void TstContactsCore::salvataggioFallito() {
    Registro r;
    QVERIFY(r.ok);
    DatiNuovoContatto d = dati("Persona fisica", "Verdi");
    d.IDStatoGiuridico = 999; // no such status: the database refuses the row
    vlt::dialogs::Script s;
    s.answer(vlt::dialogs::OK);
    QCOMPARE(SalvaNuovoContatto(r.c, d), QString());
    QCOMPARE(s.shown().size(), 1);
    // The text of the box is the general message, while the detail begins with the name of the
    // function that failed.
    QVERIFY(s.shown().at(0).detail.startsWith("SalvaNuovoContatto "));
    QCOMPARE(s.shown().at(0).text, LeggiStringaLingua(QStringLiteral("AG44")));
    QCOMPARE(r.conta("SELECT COUNT(*) FROM Contatti"), 3);
}

// A name longer than its column, or with a control character, is refused
// with the same message on both engines before the database sees it: SQLite
// would store it and every entry using the contact would fail later.
void TstContactsCore::testoNonAdatto_data() {
    QTest::addColumn<QString>("ragione");
    QTest::addColumn<QString>("nome");
    QTest::addColumn<QString>("messaggio"); // empty: stored
    const QString campo = LeggiStringaLingua("AG16") + " ";
    QTest::newRow("335 characters") << QString(335, 'a') << ""
                                    << campo + "RagioneSociale\r" + LeggiStringaLingua("AG17") + " 255 " +
                                           LeggiStringaLingua("AG18");
    // The limits themselves are allowed: 255 characters for RagioneSociale and 100 for Nome. The
    // next row goes one past the second of them.
    QTest::newRow("as long as the column") << QString(255, 'a') << QString(100, 'b') << "";
    QTest::newRow("name one too long")
        << "Verdi" << QString(101, 'b')
        << campo + "Nome\r" + LeggiStringaLingua("AG17") + " 100 " + LeggiStringaLingua("AG18");
    // The text is joined from pieces because a NUL inside a plain literal would end the conversion
    // to QString after \"Ver\".
    QTest::newRow("pasted NUL") << QString("Ver") + QChar(0) + "di"
                                << "" << campo + "RagioneSociale\r" + LeggiStringaLingua("DE06");
}

void TstContactsCore::testoNonAdatto() {
    QFETCH(QString, ragione);
    QFETCH(QString, nome);
    QFETCH(QString, messaggio);
    Registro r;
    QVERIFY(r.ok);
    DatiNuovoContatto d = dati("Persona fisica", ragione);
    d.IDStatoGiuridico = 1;
    d.Nome = nome;
    vlt::dialogs::Script s;
    const QString id = SalvaNuovoContatto(r.c, d);
    if (messaggio.isEmpty()) {
        // If a message does appear, its text is printed with the failure, which tells at once
        // which check refused the value.
        QVERIFY2(s.shown().isEmpty(), qPrintable(s.texts().join('\n')));
        QCOMPARE(r.c.scalar("SELECT RagioneSociale FROM Contatti WHERE IDContatto = ?", {id}).toString(),
                 ragione);
        return;
    }
    // Refused text gives the same result as a failed insert, an empty key and an unchanged table,
    // but with a message that names the field.
    QCOMPARE(id, QString());
    QCOMPARE(s.texts(), QStringList{messaggio});
    QCOMPARE(r.conta("SELECT COUNT(*) FROM Contatti"), 3);
}

void TstContactsCore::ricerca_data() {
    QTest::addColumn<QString>("testo");
    QTest::addColumn<QStringList>("attesi");
    // Blanks count as no text. The order is by name and not by key: Acme Ltd, D'Angelo, Senza
    // Nazione.
    QTest::newRow("empty lists all, by name") << "  " << QStringList{"C0000002", "C0000001", "C0000003"};
    QTest::newRow("apostrophe") << "d'an" << QStringList{"C0000001"};
    // The text runs across two columns, the end of the surname and the first name, so a search
    // within single columns would miss it.
    QTest::newRow("surname and name") << "angelo maria" << QStringList{"C0000001"};
    // Both Smith and Smithers match, so a plain join with the referents would return C0000002
    // twice.
    QTest::newRow("two referents, listed once") << "smith" << QStringList{"C0000002"};
    QTest::newRow("referent position") << "BUYER" << QStringList{"C0000002"};
    QTest::newRow("percent is literal") << "50%" << QStringList{"C0000001"};
    QTest::newRow("underscore is literal") << "a_b" << QStringList{};
    QTest::newRow("notes and tax code") << "DNGMRA" << QStringList{"C0000001"};
    // The contact has no nation, so an inner join with the nations would drop it.
    QTest::newRow("no nation still found") << "bari" << QStringList{"C0000003"};
    QTest::newRow("nothing") << "zzz" << QStringList{};
}

void TstContactsCore::ricerca() {
    QFETCH(QString, testo);
    QFETCH(QStringList, attesi);
    Registro r;
    QVERIFY(r.ok);
    bool ok = false;
    vlt::db::Recordset rs = CercaContatti(r.c, testo, &ok);
    QVERIFY(ok);
    QCOMPARE(chiavi(rs), attesi);
    // The positions and headings of the columns are part of what the list relies on, so they are
    // checked for each search, even one without results.
    QCOMPARE(rs.fieldName(1), QString("Cliente"));
    QCOMPARE(rs.fieldName(9), QString("Fax"));
}

// Surnames that a prefix match gets wrong when it folds ASCII only, takes
// pattern characters as wildcards, stops at the end of the first plane or
// misses a capital that folds to an ASCII letter.
struct NomiPerIniziale : DatabaseDelProgramma {
    // Keys are two characters long and begin with C, which inizioNome() relies on to select them
    // all. C8 and C9 carry \"Alfa\" as first name to show that it is not searched, and C9 has no
    // surname at all. The emoji lies beyond the first plane and takes two UTF-16 units in a
    // QString.
    NomiPerIniziale() {
        ok = ok && c.exec(QStringLiteral(
                              "INSERT INTO Contatti (IDContatto, RagioneSociale, Nome, IDCountry) VALUES "
                              "('C1', 'Alfa', NULL, 1), ('C2', 'ALBERTO', NULL, 1), ('C3', 'àlfa', NULL, 1), "
                              "('C4', 'ÀLBA', NULL, 1), ('C5', 'Al%fa', NULL, 1), ('C6', 'Al_fa', NULL, 1), "
                              "('C7', 'Al\\fa', NULL, 1), ('C8', 'Bianchi', 'Alfa', 1), "
                              "('C9', NULL, 'Alfa', 1), ('CB', 'Alb', NULL, 1), ('CC', 'İnci', NULL, 1), "
                              "('CA', 'Al") +
                          QString::fromUcs4(U"\U0001F600") + QStringLiteral("', NULL, 1)"));
    }
};

// Expected keys are in key order, as the query sorts them, with digits before letters. Case is
// folded for accented letters too, but the accent itself counts: \"a\" does not find C3 or C4.
void TstContactsCore::inizioNome_data() {
    QTest::addColumn<QString>("inizio");
    QTest::addColumn<QStringList>("attesi");
    QTest::newRow("letter, any case") << "a" << QStringList{"C1", "C2", "C5", "C6", "C7", "CA", "CB"};
    QTest::newRow("accented lower case") << "à" << QStringList{"C3", "C4"};
    QTest::newRow("accented capital") << "À" << QStringList{"C3", "C4"};
    // Taken as a pattern, \"al%\" would also match Alfa and ALBERTO. Only C5 has the sign itself
    // in third place.
    QTest::newRow("percent is literal") << "al%" << QStringList{"C5"};
    QTest::newRow("underscore is literal") << "AL_" << QStringList{"C6"};
    QTest::newRow("backslash is literal") << "al\\" << QStringList{"C7"};
    QTest::newRow("beyond the first plane") << "al" + QString::fromUcs4(U"\U0001F600") << QStringList{"CA"};
    QTest::newRow("more letters") << "alb" << QStringList{"C2", "CB"};
    QTest::newRow("dotted capital I") << "I" << QStringList{"CC"};
    // The name shown for C8 would begin with \"Bianchi A\", but the condition looks at the surname
    // alone and finds nothing.
    QTest::newRow("first name is not searched") << "bianchi a" << QStringList{};
    // No letter means no condition, so C9 is listed as well although its surname is Null.
    QTest::newRow("no letter, no condition")
        << "" << QStringList{"C1", "C2", "C3", "C4", "C5", "C6", "C7", "C8", "C9", "CA", "CB", "CC"};
}

// Checks two things on the same data: that the condition finds the right surnames, and that
// narrowing it by the ranges of the shown name loses none of them. The second would fail if a
// range were too tight.
void TstContactsCore::inizioNome() {
    QFETCH(QString, inizio);
    QFETCH(QStringList, attesi);
    NomiPerIniziale r;
    QVERIFY(r.ok);
    const vlt::db::SqlCondition cond = CondizioneInizioNome(r.c.dialect(), inizio);
    QCOMPARE(cond.isEmpty(), inizio.isEmpty());
    // An empty condition cannot follow WHERE, so a test that is true for all the fixture's keys
    // takes its place. It has no placeholder, which agrees with the empty list of values.
    const QString where = cond.isEmpty() ? QStringLiteral("Contatti.IDContatto LIKE 'C_'") : cond.sql;
    vlt::db::Recordset rs =
        r.c.query(QStringLiteral("SELECT IDContatto FROM Contatti WHERE %1 ORDER BY IDContatto").arg(where),
                  cond.values);
    QVERIFY2(rs.isOpen(), qPrintable(r.c.lastError()));
    QCOMPARE(chiavi(rs), attesi);

    // The list's ranges of the shown name leave out none of them.
    const QList<vlt::db::PagedQueryModel::Range> ranges = IntervalliNomeElenco(r.c.dialect(), inizio);
    if (ranges.isEmpty())
        return;
    QStringList alcuno;
    // Values are bound by position. The condition comes first in the statement, so its values must
    // come first here, followed by those of each range in the order in which the text is built.
    QVariantList valori = cond.values;
    for (const auto &i : ranges) {
        // A range includes its start and excludes its end, and a Null end means it is open
        // upwards. In that case neither the comparison nor its value is added, or the placeholders
        // and values would no longer agree in number.
        alcuno << QStringLiteral("(%1) >= ?").arg(EspressioneNomeContatto()) +
                      (i.to.isNull() ? QString()
                                     : QStringLiteral(" AND (%1) < ?").arg(EspressioneNomeContatto()));
        valori << i.from;
        if (!i.to.isNull())
            valori << i.to;
    }
    // The ranges are joined with OR inside brackets, since AND binds more tightly and the
    // condition would otherwise apply to the first range alone. Both texts go into one arg() call,
    // so a percent sign in the first is not taken for a place marker.
    vlt::db::Recordset ristretto =
        r.c.query(QStringLiteral("SELECT IDContatto FROM Contatti WHERE %1 AND (%2) ORDER BY IDContatto")
                      .arg(where, alcuno.join(" OR ")),
                  valori);
    QVERIFY2(ristretto.isOpen(), qPrintable(r.c.lastError()));
    QCOMPARE(chiavi(ristretto), attesi);
}

// The prefix and the list's name order are read through the upgrade's
// indexes, on either engine (the plan is asked with the values written in).
void TstContactsCore::inizioNomeDaIndice() {
    NomiPerIniziale r;
    QVERIFY(r.ok);
    const bool pg = r.c.dialect() == vlt::db::Dialect::PostgreSQL;
    // On a table this small PostgreSQL would rather read all the rows than use an index. Turning
    // sequential scans off shows whether the index can serve the query at all.
    if (pg)
        QVERIFY(r.c.exec(QStringLiteral("SET enable_seqscan = off")));
    // Returns the plan as one lower-case text, so names can be searched whatever their case. The
    // description is in the last column on both engines: SQLite puts ids before it, PostgreSQL has
    // a single column.
    auto piano = [&](const QString &sql) {
        vlt::db::Recordset rs =
            r.c.query((pg ? QStringLiteral("EXPLAIN ") : QStringLiteral("EXPLAIN QUERY PLAN ")) + sql);
        QStringList righe;
        for (int i = 0; i < rs.RecordCount(); ++i)
            righe << rs.row(i).last().toString();
        return righe.join(QLatin1Char('\n')).toLower();
    };
    vlt::db::SqlCondition cond = CondizioneInizioNome(r.c.dialect(), QStringLiteral("b"));
    // Writes each value in place of the first question mark left, so the order of the values has
    // to follow the placeholders. This simple quoting is enough for the letter used here; a value
    // with a quote or a question mark would break the statement.
    for (const QVariant &v : std::as_const(cond.values))
        cond.sql.replace(cond.sql.indexOf(QLatin1Char('?')), 1,
                         QLatin1Char('\'') + v.toString() + QLatin1Char('\''));
    QString p = piano(QStringLiteral("SELECT IDContatto FROM Contatti WHERE ") + cond.sql);
    QVERIFY2(p.contains(QStringLiteral("ix_contatti_iniziale")), qPrintable(p));
    // The second sort key settles the order of equal names, and the index has to serve this
    // ordering for the plan to name it.
    p = piano(QStringLiteral("SELECT IDContatto FROM Contatti ORDER BY %1, IDContatto LIMIT 50")
                  .arg(EspressioneNomeContatto()));
    QVERIFY2(p.contains(QStringLiteral("ix_contatti_nomeelenco")), qPrintable(p));
    // The last check compares the wording SQLite uses for its plans, which PostgreSQL does not
    // share.
    if (pg)
        return;
    // A range of the list's names is sought in the name order.
    const QList<vlt::db::PagedQueryModel::Range> ranges =
        IntervalliNomeElenco(r.c.dialect(), QStringLiteral("b"));
    QCOMPARE(ranges.size(), 3);
    p = piano(QStringLiteral(
                  "SELECT IDContatto FROM Contatti WHERE %1 AND (%2) >= '%3' AND (%2) < '%4' ORDER BY %2, "
                  "IDContatto LIMIT 50")
                  .arg(cond.sql, EspressioneNomeContatto(), ranges.at(0).from.toString(),
                       ranges.at(0).to.toString()));
    // SQLite writes the bounds it seeks by in brackets after the index name. Finding the index
    // name alone would also be true of a scan through the whole index, so the two bounds are part
    // of the expected text.
    QVERIFY2(p.contains(QStringLiteral("ix_contatti_nomeelenco (<expr>>? and <expr><?)")), qPrintable(p));
}

// The column uso is a statement that puts C0000002 in use, and chiave is the key of the line that
// reports it. The last row leaves the contact with its referents and groups, which do not count as
// use.
void TstContactsCore::eliminazione_data() {
    QTest::addColumn<QString>("uso");
    QTest::addColumn<QString>("chiave");
    QTest::newRow("an entry") << "INSERT INTO Protocolli (IDProtocollo, IDContatto) VALUES (1, 'C0000002')"
                              << "CC02";
    QTest::newRow("a recipient") << "INSERT INTO DettaglioProtocolliClienti (IDContatto) VALUES ('C0000002')"
                                 << "CC03";
    QTest::newRow("a case file")
        << "INSERT INTO Pratiche (IDPratica, Titolo, IDContatto) VALUES (1, 'P', 'C0000002')"
        << "CC04";
    QTest::newRow("nothing") << ""
                             << "";
}

void TstContactsCore::eliminazione() {
    QFETCH(QString, uso);
    QFETCH(QString, chiave);
    Registro r;
    QVERIFY(r.ok);
    if (!uso.isEmpty())
        QVERIFY2(r.c.exec(uso), qPrintable(r.c.lastError()));
    vlt::dialogs::Script s;
    s.answer(vlt::dialogs::OK);
    const EsitoEliminazione e = EliminaContatto(r.c, "C0000002", 1);
    // Adds up what is left in the three tables that hold the contact: 5 before deletion, from one
    // contact, two referents and two memberships, and 0 after it. A partly finished deletion gives
    // a number in between.
    const int rimasti = r.conta("SELECT COUNT(*) FROM Contatti WHERE IDContatto = 'C0000002'") +
                        r.conta("SELECT COUNT(*) FROM Referenti WHERE IDContatto = 'C0000002'") +
                        r.conta("SELECT COUNT(*) FROM DettaglioGruppiContatti WHERE IDContatto = 'C0000002'");
    if (chiave.isEmpty()) {
        QCOMPARE(e, EsitoEliminazione::Eliminato);
        QCOMPARE(rimasti, 0);
        QVERIFY(s.shown().isEmpty());
    } else {
        QCOMPARE(e, EsitoEliminazione::InUso);
        QCOMPARE(rimasti, 1 + 2 + 2); // nothing touched
        QCOMPARE(s.shown().size(), 1);
        QVERIFY(s.shown().at(0).text.startsWith(LeggiStringaLingua("CC01")));
        // The message has a line for each kind of use, with [N] replaced by the count. One row was
        // inserted, so the expected number is 1.
        QVERIFY(s.shown().at(0).text.contains(LeggiStringaLingua(chiave).replace("[N]", "1")));
    }
    // The other contacts and their memberships stay.
    QCOMPARE(r.conta("SELECT COUNT(*) FROM DettaglioGruppiContatti WHERE IDContatto = 'C0000003'"), 1);
}

// The search and new-contact windows each have their own caller names, and the first column says
// which lookup applies. \"Protocollo\" means nothing to the search but an entry to the new-contact
// window, and the case filter is \"FiltroPratiche\" for one and \"FiltroPratica\" for the other.
// The last row shows that case matters.
void TstContactsCore::consegna_data() {
    QTest::addColumn<bool>("ricerca");
    QTest::addColumn<QString>("chiamante");
    QTest::addColumn<ModoConsegna>("modo");
    QTest::newRow("search: entry") << true << "GestioneProtocollo" << ModoConsegna::ContattoProtocollo;
    QTest::newRow("search: register filter") << true << "FiltroProtocollo" << ModoConsegna::FiltroProtocolli;
    QTest::newRow("search: case file") << true << "GestionePratiche" << ModoConsegna::ContattoPratica;
    QTest::newRow("search: case filter") << true << "FiltroPratiche" << ModoConsegna::FiltroPratiche;
    QTest::newRow("search: quick dialog's text") << true << "Protocollo" << ModoConsegna::Nessuno;
    QTest::newRow("search: empty") << true << "" << ModoConsegna::Nessuno;
    QTest::newRow("new: entry") << false << "Protocollo" << ModoConsegna::ContattoProtocollo;
    QTest::newRow("new: register filter") << false << "FiltroProtocollo" << ModoConsegna::FiltroProtocolli;
    QTest::newRow("new: case file") << false << "Pratiche" << ModoConsegna::ContattoPratica;
    QTest::newRow("new: case filter") << false << "FiltroPratica" << ModoConsegna::FiltroPratiche;
    QTest::newRow("new: case") << false << "pratiche" << ModoConsegna::Nessuno;
}

void TstContactsCore::consegna() {
    QFETCH(bool, ricerca);
    QFETCH(QString, chiamante);
    QFETCH(ModoConsegna, modo);
    QCOMPARE(ricerca ? ModoCercaContatto(chiamante) : ModoNuovoContatto(chiamante), modo);
    // The values are given by position, so they must follow the order of the members in
    // ContattoConsegnato.
    ContattoConsegnato tutto{"C0000001", "D'Angelo Maria", "Via Roma 1", "ITALY", "Roma", "00100",
                             "RM",       "Ostia",          "m@p.it",     "06 9"};
    RiceventeContatto dest(chiamante);
    // The return value tells whether something was delivered, and with Nessuno the receiver must
    // not be called at all.
    QCOMPARE(ConsegnaContatto(&dest, modo, tutto), modo != ModoConsegna::Nessuno);
    if (modo == ModoConsegna::Nessuno) {
        QVERIFY(dest.ricevuti.isEmpty());
        return;
    }
    QCOMPARE(dest.ricevuti.size(), 1);
    const ContattoConsegnato &c = dest.ricevuti.at(0);
    QCOMPARE(c.IDContatto, tutto.IDContatto);
    QCOMPARE(c.Nome, tutto.Nome);
    // An entry receives the address details too, while the other modes receive the key and the
    // name and leave the town and fax empty.
    const bool voce = modo == ModoConsegna::ContattoProtocollo;
    QCOMPARE(c.Comune, voce ? tutto.Comune : QString());
    QCOMPARE(c.Fax, voce ? tutto.Fax : QString());
}

// The bool passed to the two checks tells a new group from a change to an existing one. The name
// must be unique for a new group alone.
void TstContactsCore::gruppi() {
    Registro r;
    QVERIFY(r.ok);
    QCOMPARE(ErroreNomeGruppo(r.c, "   ", true), LeggiStringaLingua("0492"));
    // Compared without regard to case, \"FORNITORI\" is the same as the stored \"Fornitori\". The
    // message repeats the name as it was typed.
    const QString doppio = ErroreNomeGruppo(r.c, "FORNITORI", true);
    QVERIFY(doppio.startsWith(LeggiStringaLingua("0494")));
    QVERIFY(doppio.contains("FORNITORI"));
    QCOMPARE(ErroreNomeGruppo(r.c, "FORNITORI", false), QString()); // a change may take any name
    // The apostrophe must not break the query that looks for the name.
    QCOMPARE(ErroreNomeGruppo(r.c, "Enti d'Italia", true), QString());
    QCOMPARE(NuovoIDGruppo(r.c), 3);

    // A new group never inherits the member rows a deleted group left behind.
    QVERIFY(r.c.exec("INSERT INTO DettaglioGruppiContatti (IDGruppo, IDContatto) VALUES (3, 'C0000001')"));
    // The group is already stored when the check runs, so its own row, with the same id, must not
    // count as a duplicate of \"Nuova\".
    QVERIFY(r.c.exec("INSERT INTO GruppiContatti (IDGruppo, Gruppo) VALUES (3, 'Nuova')"));
    QString errore;
    QVERIFY(ControllaGruppoInSalvataggio(r.c, true, 3, "Nuova", &errore));
    QCOMPARE(r.conta("SELECT COUNT(*) FROM DettaglioGruppiContatti WHERE IDGruppo = 3"), 0);
    // Without an id a new group is refused with its own message, even before the question of
    // whether the name is taken.
    QVERIFY(!ControllaGruppoInSalvataggio(r.c, true, QVariant(), "Nuova", &errore));
    QCOMPARE(errore, LeggiStringaLingua("CC05"));
    // Group 2 is called \"Clienti\", so the name is refused for a new group; the next line accepts
    // the same name as a change.
    QVERIFY(!ControllaGruppoInSalvataggio(r.c, true, 3, "clienti", &errore));
    QVERIFY(ControllaGruppoInSalvataggio(r.c, false, 3, "clienti", &errore));
}

void TstContactsCore::dettagli() {
    Registro r;
    QVERIFY(r.ok);
    DettagliContatto d = LeggiDettagliContatto(r.c, "C0000001");
    QVERIFY(d.trovato);
    QCOMPARE(d.forma, FormaGiuridica::Persona);
    // The layout follows from the nation read with the contact: id 1 gives ITALY and the Italian
    // layout, id 8 gives UNITED KINGDOM and the foreign one.
    QCOMPARE(d.disposizione, DisposizioneIndirizzo::Italia);
    QCOMPARE(d.Nome, QString("Maria"));
    d = LeggiDettagliContatto(r.c, "C0000002");
    QCOMPARE(d.forma, FormaGiuridica::Organizzazione);
    QCOMPARE(d.disposizione, DisposizioneIndirizzo::Estero);
    QCOMPARE(d.Nazione, QString("UNITED KINGDOM"));
    // No nation: still shown, abroad.
    d = LeggiDettagliContatto(r.c, "C0000003");
    QVERIFY(d.trovato);
    QCOMPARE(d.Comune, QString("Bari"));
    QCOMPARE(d.disposizione, DisposizioneIndirizzo::Estero);
    // An unknown key is reported through trovato, so callers must look at it before using the
    // other fields.
    QVERIFY(!LeggiDettagliContatto(r.c, "C9").trovato);
}

QTEST_GUILESS_MAIN(TstContactsCore)
#include "tst_contacts_core.moc"
