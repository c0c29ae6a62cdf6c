// "Nuovo record" and "Modifica record" in the main window's register while
// another program holds the database so that even reads wait.

#include "DetentoreDatabase.h"
#include "PannelloDiProva.h"
#include "RegistroTenutoDiProva.h"
#include "core/text/Language.h"

#include <QComboBox>
#include <QtTest>

class TstEntryHeldOpening : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        QLocale::setDefault(QLocale(QLocale::Italian, QLocale::Italy));
        ImpostaCartellaProgramma(QStringLiteral(VELTRONA_SOURCE_DIR "/share"));
    }

    // "Nuovo record" and "Modifica record" while another program holds the
    // database: within the save's bound the lists are read whole and the
    // record opens with no box; past it one box and nothing opened.
    void apertura_data() { RigheTenute({"new", "edit"}); }
    void apertura() {
        QFETCH(QString, operazione);
        QFETCH(int, tenutaMs);
        QFETCH(int, limiteMs);
        ProgrammaConRegistro m;
        QVERIFY(m.ok);
        RisposteDiProva r;
        m.bar->setSaveWaitMs(limiteMs);
        m.bar->setMessaggioConfermaNuovoDisabilitato(true);
        m.bar->MoveTo("2");
        auto *tipi = m.pannello->findChild<QComboBox *>("cmbTipoCorrispondenza");
        QVERIFY(tipi);
        const int voci = tipi->count();
        QVERIFY(voci > 0);
        {
            DetentoreDatabase altro(IndirizzoDatabaseDiProva(m.c), tenutaMs);
            QVERIFY(altro.tiene());
            if (operazione == "new")
                m.bar->Addnew();
            else
                m.bar->Edit();
        }
        const bool fatto = limiteMs > tenutaMs;
        QVERIFY2(r.detti == (fatto ? QStringList() : QStringList{LeggiStringaLingua("CZ08")}),
                 qPrintable(r.detti.join(" | ") + " // " + r.dettagli.join(" | ")));
        QCOMPARE(m.pannello->InModifica(), fatto);
        QCOMPARE(tipi->count(), voci);
        QCOMPARE(r.script.unexpected(), 0);
    }
};

QTEST_MAIN(TstEntryHeldOpening)
#include "tst_entry_held_opening.moc"
