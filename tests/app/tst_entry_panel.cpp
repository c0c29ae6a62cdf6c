/*
 * Drives the entry panel and its record bar together: a test types values into the boxes, gives a
 * command to the bar, then compares the boxes, the stored rows and the message boxes shown. Each
 * test builds its own Finestra and so starts from an empty register, which is why keys and numbers
 * can be written out as 1 and 2. Where a Script is used it is declared before the Finestra, so it
 * is already there during construction and outlives the window. Stato() is shared by the whole
 * program, so rights changed there are put back.
 */
#include "PannelloDiProva.h"
#include "TestHome.h"
#include "app/register/entry/PannelloProtocollo.h"
#include "controls/record-bar/Rekalon8_ML.h"
#include "core/register/collDestinatari.h"
#include "core/register/collUtenti.h"
#include "core/startup/RunState.h"
#include "core/text/Language.h"
#include "platform/db/Recordset.h"
#include "platform/dialogs/Dialogs.h"

#include <QAccessible>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QtTest>
#include <memory>

using vlt::rekalon::Rekalon8_ML;

namespace {

// The register's entry side on a bar of its own, signed in as user 1.
struct Finestra : PannelloDiProva {
    // Keys handed to the duplicate dialog, in order. The list is not emptied between saves, so a
    // test sees how often the dialog came up as well as for which entry.
    QList<int> duplicatiMostrati;
    bool continuaDopoDuplicato = true;
    // The reason the annulment dialog returns. It is read when the dialog is called, so a test
    // sets it just before clicking the check box.
    QString motivo;

    // Both dialogs are replaced by lambdas before collega(), so no real window waits for a reply.
    // The lambdas hold this, so a Finestra must stay where it was built.
    Finestra() {
        monta();
        bar->setMessaggioConfermaClonaDisabilitato(true);
        pannello->ImpostaDialogoDuplicato([this](int id) {
            duplicatiMostrati << id;
            return continuaDopoDuplicato;
        });
        pannello->ImpostaDialogoAnnullamento([this](int) { return motivo; });
        collega();
    }
    // A new entry typed in full; an empty contact leaves the entry without one.
    void nuovo(const QString &oggetto, const QString &contatto, int verso = 1) {
        // The base method is named in full because this one hides it. A contact with a name gets
        // the same key whatever the name, so "Rossi" and "Bianchi" differ here by name only.
        PannelloDiProva::nuovo(
            oggetto, ContattoDiProva(contatto.isEmpty() ? QString() : "C00000000001", contatto), verso);
    }
    // Entries 1 and 2, both incoming and dated today.
    void dueProtocolli() {
        nuovo("Primo", "Rossi");
        bar->Update();
        nuovo("Secondo", "Bianchi");
        bar->Update();
    }
    // The column list is pasted into the SQL text, so pass fixed names only; the key is bound as a
    // parameter.
    QVariantList riga(int id, const QString &colonne) {
        return c.query("SELECT " + colonne + " FROM Protocolli WHERE IDProtocollo = ?", {id}).row(0);
    }
    int conta() { return c.query("SELECT COUNT(*) FROM Protocolli").row(0).value(0).toInt(); }
};

} // namespace

class TstEntryPanel : public QObject {
    Q_OBJECT
private slots:
    // Runs once before the tests and before their _data slots, some of which already look up
    // language texts for the expected messages.
    void initTestCase() {
        QLocale::setDefault(QLocale(QLocale::Italian, QLocale::Italy));
        ImpostaCartellaProgramma(QStringLiteral(VELTRONA_SOURCE_DIR "/share"));
    }

    void nuovoProtocollo_data() {
        QTest::addColumn<QString>("oggetto");
        QTest::addColumn<QString>("contatto");
        QTest::newRow("plain") << "Richiesta di accesso agli atti"
                               << "Rossi Mario";
        // Would break a statement built by pasting text: it holds both kinds of quote, a semicolon
        // and a comment mark. The sender adds an apostrophe and an ampersand.
        QTest::newRow("quotes") << "l'atto \"n. 5\"; DELETE FROM Protocolli; --"
                                << "D'Amico & Figli";
        QTest::newRow("wildcards and backslash") << "100% _x_ \\ \\\\ %%"
                                                 << "a_b%c\\d";
        QTest::newRow("non-Latin") << "Ελληνικά русский 中文"
                                   << "Müller Šťastný";
        // 2000 characters outside ASCII take 4000 bytes in UTF-8, so a limit counted in bytes
        // would show up here.
        QTest::newRow("long") << QString(2000, QChar(0x00F2)) << QString(200, 'x');
    }
    // Saved as typed, numbered under the lock, shown in browse mode.
    void nuovoProtocollo() {
        QFETCH(QString, oggetto);
        QFETCH(QString, contatto);
        vlt::dialogs::Script script;
        Finestra f;
        QVERIFY(f.ok);
        f.nuovo(oggetto, contatto);
        QVERIFY(f.pannello->InModifica());
        f.bar->Update();
        QCOMPARE(script.shown().size(), 0);
        QCOMPARE(f.conta(), 1);
        // After subject and sender, the first 1 is the direction nuovo() uses by default,
        // incoming, and the second is the signed-in user.
        QCOMPARE(f.riga(1, "NumProtocollo, Oggetto, MittenteDestinatario, EntrataUscita, IDUtente"),
                 (QVariantList{1, oggetto, contatto, 1, 1}));
        QVERIFY(!f.pannello->InModifica());
        QCOMPARE(f.casella(PannelloProtocollo::CasellaNumProtocollo), QString("1"));
        QCOMPARE(f.pannello->IDProtocolloCorrente(), 1);
        // The number is also recorded in a table of its own, with one row for the one entry saved.
        QCOMPARE(f.c.query("SELECT COUNT(*) FROM IssuedNumbers").row(0).value(0).toInt(), 1);
    }

    void unaSolaTransazione_data() {
        QTest::addColumn<bool>("segnalato");
        QTest::newRow("plain") << false;
        QTest::newRow("a user to notify") << true;
    }
    // A new entry, its number, its log line and its notices reach the disk
    // in one commit, and nothing else is written after it (the register's
    // first entry also stores the office's numbering choice).
    void unaSolaTransazione() {
        QFETCH(bool, segnalato);
        vlt::dialogs::Script script;
        Finestra f;
        QVERIFY(f.ok);
        f.nuovo("Primo", "Rossi");
        f.bar->Update();
        f.nuovo("Oggetto", "Rossi");
        // Added once the new entry is open and before its save, which must turn it into one notice
        // row.
        if (segnalato)
            Stato().UtentiDaSegnalare->Add(1);
        // Read right before Update(), so the first entry's commits stay out of the difference:
        // from 7 to 8, say, counts as 1.
        const qint64 prima = f.c.commitsMade();
        f.bar->Update();
        QVERIFY(!f.pannello->InModifica());
        QCOMPARE(f.c.commitsMade() - prima, 1);
        QCOMPARE(f.conta(), 2);
        QCOMPARE(f.c.query("SELECT COUNT(*) FROM DettaglioProtocolliUtenti").row(0).value(0).toInt(),
                 segnalato ? 1 : 0);
    }

    void dataDigitata_data() {
        QTest::addColumn<QString>("digitata");
        QTest::addColumn<QDate>("salvata"); // invalid: refused with the date message
        QTest::newRow("two-digit year") << "14/12/26" << QDate(2026, 12, 14);
        // The day comes first: 1/2/2024 is 1 February, not 2 January.
        QTest::newRow("no leading zeros") << "1/2/2024" << QDate(2024, 2, 1);
        QTest::newRow("dotted") << "14.12.26" << QDate(2026, 12, 14);
        QTest::newRow("no year") << "14/12" << QDate();
        // The year must have two or four digits; "026" is refused and not read as 26.
        QTest::newRow("three-digit year") << "14/12/026" << QDate();
    }
    // The typed date is read once: what the panel accepts the bar stores, and
    // the entry is numbered in that date's year.
    void dataDigitata() {
        QFETCH(QString, digitata);
        QFETCH(QDate, salvata);
        vlt::dialogs::Script script;
        Finestra f;
        QVERIFY(f.ok);
        f.nuovo("Oggetto", "Rossi");
        f.pannello->impostaCasella(PannelloProtocollo::CasellaDataProtocollo, digitata);
        f.bar->Update();
        if (!salvata.isValid()) {
            // A refused date gives one box, stores no row and leaves the bar in insert state, so
            // the clerk can correct the date.
            QCOMPARE(script.texts(), QStringList{LeggiStringaLingua("1365")});
            QCOMPARE(f.conta(), 0);
            QCOMPARE(f.bar->State(), int(vlt::rekalon::Inserimento));
            return;
        }
        QVERIFY2(script.shown().isEmpty(), qPrintable(script.texts().join('\n')));
        QCOMPARE(f.conta(), 1);
        // Only the first ten characters hold the date, for example "2026-12-14"; the time after
        // them is cut off before comparing.
        QCOMPARE(f.riga(1, "DataProtocollo").value(0).toString().left(10), salvata.toString(Qt::ISODate));
        // The year comes from the typed date and not from today: "1/2/2024" must be recorded as
        // year 2024, number 1.
        QCOMPARE(f.c.query("SELECT IssueYear, Number FROM IssuedNumbers WHERE IDProtocollo = 1").row(0),
                 (QVariantList{salvata.year(), 1}));
    }

    void salvataggioRifiutato_data() {
        QTest::addColumn<QString>("oggetto");
        QTest::addColumn<QString>("contatto");
        QTest::addColumn<int>("verso");
        QTest::addColumn<QString>("messaggio");
        // A subject of blanks alone counts as missing. The two rows below it leave the contact
        // empty, and the direction then decides which text is shown: 1 asks for the sender, 2 for
        // the recipient.
        QTest::newRow("subject") << "  "
                                 << "Rossi" << 1 << LeggiStringaLingua("1375");
        QTest::newRow("sender") << "Oggetto"
                                << "" << 1 << LeggiStringaLingua("1377");
        QTest::newRow("recipient") << "Oggetto"
                                   << "" << 2 << LeggiStringaLingua("1379");
        // A paste past the subject's bound is kept whole, not cut.
        QTest::newRow("subject too long")
            << QString(40000, QLatin1Char('x')) << "Rossi" << 1
            << LeggiStringaLingua("AG16") + " " + LeggiStringaLingua("PE13") + "\r" +
                   LeggiStringaLingua("AG17") + " 32767 " + LeggiStringaLingua("AG18");
    }
    // A refused save says why and keeps every typed value.
    void salvataggioRifiutato() {
        QFETCH(QString, oggetto);
        QFETCH(QString, contatto);
        QFETCH(int, verso);
        QFETCH(QString, messaggio);
        vlt::dialogs::Script script;
        Finestra f;
        QVERIFY(f.ok);
        f.nuovo(oggetto, contatto, verso);
        f.pannello->impostaCasella(PannelloProtocollo::CasellaNote, "nota scritta");
        f.bar->Update();
        QCOMPARE(script.shown().size(), 1);
        // The whole text is compared, so the row that is too long also checks the limit it names:
        // 40000 characters against 32767.
        QCOMPARE(script.shown().at(0).text, messaggio);
        QCOMPARE(f.conta(), 0);
        QCOMPARE(f.bar->State(), int(vlt::rekalon::Inserimento));
        // Compared with the typed text at full length, so blanks must not be trimmed nor the 40000
        // characters shortened by the refusal.
        QCOMPARE(f.casella(PannelloProtocollo::CasellaOggetto), oggetto);
        QCOMPARE(f.casella(PannelloProtocollo::CasellaNote), QString("nota scritta"));
        QCOMPARE(f.casella(PannelloProtocollo::CasellaEntrataUscita), QString::number(verso));
        // Corrected, the same entry saves.
        f.pannello->impostaCasella(PannelloProtocollo::CasellaOggetto, "Oggetto");
        // Subject and contact are both replaced, whichever one the row had wrong, so the same
        // steps repair every row.
        ContattoProtocollo rossi;
        rossi.MittenteDestinatario = "Rossi";
        f.pannello->ImpostaContattoPrincipale(rossi);
        script.clear();
        f.bar->Update();
        QCOMPARE(f.conta(), 1);
        // The note was typed before the refusal and not again, so it must have survived in the
        // box. The row has key 1: the refused attempt used up no key.
        QCOMPARE(f.riga(1, "Note").value(0).toString(), QString("nota scritta"));
    }

    // The first entry asks how entries are numbered; the choice is kept even
    // when a later check refuses the save.
    void sceltaNumerazione() {
        vlt::dialogs::Script script;
        Finestra f;
        QVERIFY(f.ok);
        // The subject is left empty on purpose: once the numbering is chosen, the next save still
        // has something to refuse.
        f.nuovo("", "Rossi");
        // Qt does not let the checked button of an exclusive group be unchecked, so exclusivity is
        // lifted for a moment to reach the state where no numbering is chosen.
        f.pannello->optNumerazioneProtocollo[0]->setAutoExclusive(false);
        f.pannello->optNumerazioneProtocollo[0]->setChecked(false);
        f.pannello->optNumerazioneProtocollo[0]->setAutoExclusive(true);
        f.bar->Update();
        // One box only: the numbering question comes before the missing subject is reported.
        QCOMPARE(script.shown().size(), 1);
        QCOMPARE(script.shown().at(0).text, LeggiStringaLingua("1169"));
        QCOMPARE(script.shown().at(0).title, QString("Veltrona"));
        f.pannello->optNumerazioneProtocollo[1]->setChecked(true);
        f.bar->Update();
        // The script was not cleared, so the second box is at index 1.
        QCOMPARE(script.shown().at(1).text, LeggiStringaLingua("1375"));
        // The second option stores 1, separate sequences, although this very save was refused for
        // its subject.
        QCOMPARE(f.c.scalar("SELECT ProtocolloSeparatoEntrataUscita FROM Opzioni").toInt(), 1);
        f.pannello->impostaCasella(PannelloProtocollo::CasellaOggetto, "Oggetto");
        f.bar->Update();
        QCOMPARE(f.conta(), 1);
        // isVisibleTo() tells whether the frame would show if the panel did, so the window need
        // not be on screen. With the choice made, the frame must go.
        QVERIFY(!f.pannello->fraNumerazioneProtocollo->isVisibleTo(f.pannello));
        // An outgoing entry opens its own sequence.
        f.nuovo("Uscita", "Bianchi", 2);
        QVERIFY(!f.pannello->fraNumerazioneProtocollo->isVisibleTo(f.pannello));
        f.bar->Update();
        // Entry 2 gets number 1 because it is the first outgoing one; a sequence shared with the
        // incoming entry would have given 2.
        QCOMPARE(f.riga(2, "NumProtocollo").value(0).toInt(), 1);
    }

    // Editing keeps number, year and key; annulling keeps the entry with the note.
    void modificaEAnnullamento() {
        vlt::dialogs::Script script;
        Finestra f;
        QVERIFY(f.ok);
        f.nuovo("Primo", "Rossi");
        f.bar->Update();
        f.nuovo("Secondo", "Bianchi", 2);
        f.bar->Update();
        QCOMPARE(f.conta(), 2);
        // The second entry is the current one after its save, so the bar must be moved back before
        // editing the first.
        f.bar->MoveTo("1");
        f.bar->Edit();
        QVERIFY(f.pannello->InModifica());
        f.pannello->impostaCasella(PannelloProtocollo::CasellaOggetto, "Primo corretto");
        f.bar->Update();
        QCOMPARE(f.riga(1, "NumProtocollo, Oggetto").value(0).toInt(), 1);
        QCOMPARE(f.riga(1, "Oggetto").value(0).toString(), QString("Primo corretto"));
        // The duplicate warning never looks at an edited entry.
        QVERIFY(f.duplicatiMostrati.isEmpty());

        f.bar->Edit();
        // The blanks around the reason are deliberate: the note must start with the trimmed text.
        f.motivo = "  registrato due volte ";
        // The answer must be queued before the click, because the question is asked while the
        // click is being handled. click() is used since setChecked() would not emit the clicked
        // signal.
        script.answer(vlt::dialogs::Yes);
        f.pannello->chkAnnullato->click();
        // The note's lines are joined by CR LF, in the box and in the row.
        QVERIFY(
            f.casella(PannelloProtocollo::CasellaNoteAnnullamento).startsWith("registrato due volte\r\n"));
        f.bar->Update();
        const QVariantList r = f.riga(1, "IDProtocollo, NumProtocollo, Annullato, NoteAnnullamento");
        QCOMPARE(r.value(1).toInt(), 1);
        QCOMPARE(r.value(2).toInt(), 1);
        QVERIFY(r.value(3).toString().contains("admin"));
        QVERIFY(r.value(3).toString().startsWith("registrato due volte\r\n"));
        // Equal counts mean that each line feed has its carriage return: two line breaks, one of
        // them a bare LF, would count 2 against 1.
        QCOMPARE(r.value(3).toString().count('\n'), r.value(3).toString().count("\r\n"));
        // Annulling marks the row and does not remove it, so both entries are still counted.
        QCOMPARE(f.conta(), 2);
    }

    void altroAnno_data() {
        QTest::addColumn<QString>("chiave");
        QTest::addColumn<int>("anni");
        // The year's first entry has 1 January as its lower bound, its last 31 December as its upper.
        QTest::newRow("first into the previous year") << "1" << -1;
        QTest::newRow("last into the next year") << "2" << 1;
    }
    // An edited entry never leaves its year: the year's message says so.
    void altroAnno() {
        QFETCH(QString, chiave);
        QFETCH(int, anni);
        vlt::dialogs::Script script;
        Finestra f;
        QVERIFY(f.ok);
        f.dueProtocolli();
        f.bar->MoveTo(chiave);
        f.bar->Edit();
        // The entries are dated today, so a year is added to or taken from today's date. On 29
        // February addYears() gives 28 February, still in the other year.
        const QDate oggi = QDate::currentDate();
        f.pannello->impostaCasella(PannelloProtocollo::CasellaDataProtocollo,
                                   oggi.addYears(anni).toString("dd/MM/yyyy"));
        // Drops whatever was recorded while the two entries were prepared, so that index 0 is the
        // refusal.
        script.clear();
        f.bar->Update();
        QCOMPARE(script.shown().size(), 1);
        // [A] becomes the year the entry belongs to, not the one typed: with an entry of 2025
        // moved to 2026 the box names 2025.
        const QString atteso = QString(LeggiStringaLingua("1400") + LeggiStringaLingua("1401"))
                                   .replace("[A]", QString::number(oggi.year()));
        QCOMPARE(script.shown().at(0).text, atteso);
        QCOMPARE(script.shown().at(0).title, LeggiStringaLingua("0014"));
        // The refusal leaves the edit open with the bar still in its modify state.
        QCOMPARE(f.bar->State(), int(vlt::rekalon::Modifica));
        f.bar->Annulla();
    }

    void comandiDopoAnnullato_data() {
        QTest::addColumn<bool>("modificaDisabilitato");
        QTest::addColumn<bool>("nuovoDisabilitato");
        QTest::newRow("every right") << false << false;
        QTest::newRow("no right to modify") << true << false;
        QTest::newRow("no right to add") << false << true;
    }
    // An annulled entry withholds modify and duplicate; the next entry shown
    // has them back as the user's rights say.
    void comandiDopoAnnullato() {
        QFETCH(bool, modificaDisabilitato);
        QFETCH(bool, nuovoDisabilitato);
        vlt::dialogs::Script script;
        Finestra f;
        QVERIFY(f.ok);
        f.dueProtocolli();
        f.bar->MoveTo("1");
        f.bar->Edit();
        f.motivo = "errore";
        script.answer(vlt::dialogs::Yes);
        f.pannello->chkAnnullato->click();
        f.bar->Update();
        QCOMPARE(f.riga(1, "Annullato").value(0).toInt(), 1);
        // The rights change only after entry 1 is annulled, because annulling it needs an edit.
        // The panel takes them up when ImpostaLimitazioniInBaseAPermessi() is called.
        Stato().PermessiUtente.ModificaDisabilitato = modificaDisabilitato;
        Stato().PermessiUtente.NuovoDisabilitato = nuovoDisabilitato;
        f.pannello->ImpostaLimitazioniInBaseAPermessi();
        // The second visit to entry 2 is the one that matters: it comes straight after the
        // annulled entry, so commands left switched off would show there.
        for (const char *chiave : {"2", "1", "2"}) {
            f.bar->MoveTo(chiave);
            // Wrapped in QByteArray to compare the characters; comparing two char pointers would
            // compare addresses.
            const bool annullato = QByteArray(chiave) == "1";
            // With no right to modify, entry 2 offers duplicate but not modify, and entry 1 offers
            // neither.
            QCOMPARE(f.bar->ModificaEnabled(), !annullato && !modificaDisabilitato);
            QCOMPARE(f.bar->DuplicaEnabled(), !annullato && !nuovoDisabilitato);
        }
        // Stato() outlives this Finestra, so the rights go back to their defaults for the tests
        // that follow.
        Stato().PermessiUtente = {};
    }

    void nomiAccessibili_data() {
        QTest::addColumn<QString>("controllo");
        QTest::addColumn<QString>("nome");
        // Each pair is a widget's object name and the name a screen reader must hear. The number
        // after txtCasellaInserimento_ is the box's index, as in txtCasellaInserimento(13) for the
        // contact's name.
        const QList<std::pair<const char *, const char *>> righe = {
            // As its caption reads, not as the filter's number box.
            {"txtCasellaInserimento_35", "Numero"},
            {"txtProtTitolario", "Numero - Classificazione"},
            {"chkAnnullato", "Annulla il protocollo"},
            {"txtCasellaInserimento_3", "Data prot."},
            {"cmbTipoCorrispondenza", "Tipo di corrispondenza"},
            {"cmbTipiDocumento", "Tipo di documento"},
            {"txtCasellaInserimento_12", "Data del documento"},
            {"txtCasellaInserimento_13", "Mittente / Destinatario"},
            {"miravexContatti", "Mittente / Destinatario"},
            {"txtCasellaInserimento_14", "Indirizzo"},
            {"txtCasellaInserimento_4", "CAP"},
            {"txtCasellaInserimento_7", "Frazione"},
            {"txtCasellaInserimento_9", "Provincia"},
            {"txtCasellaInserimento_5", "Comune"},
            {"txtCasellaInserimento_6", "Nazione"},
            {"txtCasellaInserimento_59", "E-mail"},
            {"txtCasellaInserimento_0", "Fax"},
            {"txtCasellaInserimento_10", "Note"},
            {"txtCasellaInserimento_11", "Oggetto"},
            {"cmbSettori", "Azienda/Settore"},
            {"cmbPratica", "Pratica (facoltativo)"},
            {"txtCasellaInserimento_51", "ANNULLATO - Motivi dell'annullamento"},
            {"dtpDataProtocollo", "Data prot. - Calendario"},
            {"dtpDataDocumento", "Data del documento - Calendario"},
            {"optEntrataUscita_0", "Entrata"},
            {"optEntrataUscita_1", "Uscita"},
        };
        // The object name serves as row tag too, so a failure tells which control is wrong. QtTest
        // stores a const char pointer as QString, which suits the two columns.
        for (const auto &[controllo, nome] : righe)
            QTest::newRow(controllo) << controllo << nome;
    }
    // Screen readers hear each box by its caption.
    void nomiAccessibili() {
        QFETCH(QString, controllo);
        QFETCH(QString, nome);
        Finestra f;
        QVERIFY(f.ok);
        auto *w = f.pannello->findChild<QWidget *>(controllo);
        QVERIFY(w);
        QCOMPARE(w->accessibleName(), nome);
        QAccessibleInterface *i = QAccessible::queryAccessibleInterface(w);
        QVERIFY(i);
        // Outside combo boxes the accessible text must be the name itself; a combo goes on to the
        // check of its label.
        if (i->role() != QAccessible::ComboBox) {
            QCOMPARE(i->text(QAccessible::Name), nome);
            return;
        }
        // On this desktop a combo's name is its text: its label names it.
        const auto etichette = i->relations(QAccessible::Label);
        QVERIFY(!etichette.isEmpty());
        // A relation is not enough: the object behind it must be a real QLabel.
        QVERIFY(qobject_cast<QLabel *>(etichette.at(0).first->object()));
    }

    // The direction is chosen through the accessibility tree alone; the
    // contact's name follows it.
    void direzioneAccessibile() {
        vlt::dialogs::Script script;
        Finestra f;
        QVERIFY(f.ok);
        f.finestra.show();
        f.nuovo("Oggetto", "Rossi", 1);
        QCOMPARE(f.casella(PannelloProtocollo::CasellaEntrataUscita), QString("1"));
        // The radio button named as the choice, found from the panel down.
        std::function<QAccessibleInterface *(QAccessibleInterface *, const QString &)> trova =
            [&](QAccessibleInterface *i, const QString &nome) -> QAccessibleInterface * {
            // A depth-first search that returns the first radio button with this name. It is a
            // std::function because a lambda held in auto could not call itself by name.
            if (i->role() == QAccessible::RadioButton && i->text(QAccessible::Name) == nome)
                return i;
            for (int k = 0; k < i->childCount(); ++k)
                if (QAccessibleInterface *c = i->child(k); c && (c = trova(c, nome)))
                    return c;
            return nullptr;
        };
        QAccessibleInterface *pannello = QAccessible::queryAccessibleInterface(f.pannello);
        // "Uscita" comes first because the entry starts as incoming: each step then really changes
        // the direction, and the last one leaves it at 1 for the save.
        for (const auto &[nome, verso, contatto] :
             {std::tuple{"Uscita", "2", "Destinatario"}, std::tuple{"Entrata", "1", "Mittente"}}) {
            QAccessibleInterface *scelta = trova(pannello, nome);
            QVERIFY2(scelta, nome);
            QVERIFY(scelta->actionInterface());
            QVERIFY(scelta->actionInterface()->actionNames().contains(
                QAccessibleActionInterface::toggleAction()));
            scelta->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
            QVERIFY(scelta->state().checked);
            QCOMPARE(f.casella(PannelloProtocollo::CasellaEntrataUscita), QString(verso));
            // The same box is named after the other party: "Destinatario" for an outgoing entry,
            // "Mittente" for an incoming one.
            QCOMPARE(f.pannello->txtCasellaInserimento(13)->accessibleName(), QString(contatto));
        }
        // Toggling "Entrata" must also have released the other button, as a mouse click would.
        QVERIFY(!f.pannello->optEntrataUscita[1]->isChecked());
        f.bar->Update();
        QCOMPARE(script.shown().size(), 0);
        QCOMPARE(f.riga(1, "EntrataUscita").value(0).toInt(), 1);
    }

    // The possible duplicate is shown once; the clerk may go on or drop the entry.
    void possibileDuplicato() {
        vlt::dialogs::Script script;
        Finestra f;
        QVERIFY(f.ok);
        f.nuovo("Stesso oggetto", "Rossi");
        f.bar->Update();
        QVERIFY(f.duplicatiMostrati.isEmpty());
        // Set before the save, since the dialog asks for it during Update().
        f.continuaDopoDuplicato = false;
        f.nuovo("Stesso oggetto", "Rossi");
        f.bar->Update();
        QCOMPARE(f.duplicatiMostrati, QList<int>{1});
        QCOMPARE(f.conta(), 1);
        // The dropped entry leaves no row, and the panel goes back to entry 1.
        QCOMPARE(f.pannello->IDProtocolloCorrente(), 1);
        f.continuaDopoDuplicato = true;
        f.nuovo("Stesso oggetto", "Rossi");
        f.bar->Update();
        // The list keeps the earlier call, so two equal keys mean one dialog for each of the two
        // saves.
        QCOMPARE(f.duplicatiMostrati, (QList<int>{1, 1}));
        QCOMPARE(f.conta(), 2);
        // The dropped attempt used up neither key nor number: the entry saved after it is 2 in
        // both.
        QCOMPARE(f.riga(2, "NumProtocollo").value(0).toInt(), 2);
    }

    // Only the year's last entry goes, and its documents after its row.
    void eliminazione() {
        vlt::dialogs::Script script;
        // Yes to boxes that offer Yes and No, OK to the others, so the deletion can run through
        // whatever it asks.
        script.handler = [](const vlt::dialogs::ShownBox &b, int *a, QString *) {
            *a = b.buttons == vlt::dialogs::YesNo ? vlt::dialogs::Yes : vlt::dialogs::OK;
            return true;
        };
        Finestra f;
        QVERIFY(f.ok);
        // Built from the window's own folder, so it is declared after f and destroyed before it.
        TestHome casa(f.w.path()); // the trash the documents go to
        f.nuovo("Primo", "Rossi");
        f.bar->Update();
        f.nuovo("Secondo", "Rossi");
        f.bar->Update();
        // A file at the top and one in a subfolder: removing only the direct files would leave the
        // folder behind and fail the check below.
        QVERIFY(QDir().mkpath(Stato().CartellaDocumenti + "/2/allegati"));
        QFile doc(Stato().CartellaDocumenti + "/2/lettera.txt");
        QVERIFY(doc.open(QIODevice::WriteOnly));
        doc.close();
        QFile allegato(Stato().CartellaDocumenti + "/2/allegati/foto.jpg");
        QVERIFY(allegato.open(QIODevice::WriteOnly));
        allegato.close();
        // A further contact row tied to entry 2, which must disappear together with it.
        f.c.exec(
            "INSERT INTO DettaglioProtocolliClienti (IDProtocollo, MittenteDestinatario) VALUES (2, 'x')");
        f.bar->MoveTo("1");
        // Entry 1 is not the year's last while entry 2 exists, so the command is withheld;
        // removing it would leave a gap before number 2.
        QVERIFY(!f.bar->EliminaEnabled());
        f.bar->MoveTo("2");
        QVERIFY(f.bar->EliminaEnabled());
        f.bar->Delete();
        QCOMPARE(f.conta(), 1);
        // The whole folder: the next entry to take key 2 starts empty.
        QVERIFY(!QFileInfo::exists(Stato().CartellaDocumenti + "/2"));
        QCOMPARE(f.c.query("SELECT COUNT(*) FROM DettaglioProtocolliClienti").row(0).value(0).toInt(), 0);
        // The first is now the year's last.
        QCOMPARE(f.pannello->IDProtocolloCorrente(), 1);
        QVERIFY(f.bar->EliminaEnabled());
    }
};

// The class with Q_OBJECT is declared in this source file, so its generated moc code has to be
// included below, after the class.
QTEST_MAIN(TstEntryPanel)
#include "tst_entry_panel.moc"
