#pragma once
// The register's entry panel above a record bar of its own, in a window of
// the test's own over its own database: what every test of the entry side
// builds.

#include "DatabaseDelProgramma.h"
#include "StatoRegistroDiProva.h"
#include "TestDatabase.h"
#include "app/common/PannelloDocumenti.h"
#include "app/register/entry/PannelloProtocollo.h"
#include "controls/record-bar/Rekalon8_ML.h"
#include "core/register/NumerazioneProtocolli.h"
#include "core/startup/RunState.h"

#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QRadioButton>
#include <QVBoxLayout>
#include <QWidget>

// The panel and its bar laid out in `finestra`; the bar adds a new entry
// without asking first.
inline PannelloProtocollo *PannelloSuBarra(vlt::db::Connection &c, QWidget &finestra,
                                           vlt::rekalon::Rekalon8_ML *&bar) {
    auto *l = new QVBoxLayout(&finestra);
    bar = new vlt::rekalon::Rekalon8_ML(&finestra);
    bar->setMessaggioConfermaNuovoDisabilitato(true);
    auto *pannello = new PannelloProtocollo(c, bar, &finestra);
    l->addWidget(pannello);
    l->addWidget(bar);
    return pannello;
}

// The contact a test's entry names, in the registry unless it is there
// already: a save refuses a contact key no row holds.
// Read first: a contact already there costs no write (a list counts the
// writes of its connection).
inline bool RegistraContattoDiProva(vlt::db::Connection &c, const QString &id) {
    return id.isEmpty() || c.scalar("SELECT COUNT(*) FROM Contatti WHERE IDContatto = ?", {id}).toInt() > 0 ||
           c.exec("INSERT INTO Contatti (IDContatto, RagioneSociale) VALUES (?, ?)",
                  {id, QStringLiteral("Contatto %1").arg(id)});
}

// A new entry typed in full: the first correspondence and document types,
// direction `verso` (1 incoming, 2 outgoing, 0 left unchosen), the subject,
// the main contact and, when the office has not chosen its numbering yet,
// choice `numerazione` (0 one numbering, 1 one for each direction).
inline void CompilaProtocollo(PannelloProtocollo &p, vlt::rekalon::Rekalon8_ML &bar, const QString &oggetto,
                              const ContattoProtocollo &contatto, int verso = 1, int numerazione = 0) {
    RegistraContattoDiProva(p.Connessione(), contatto.IDContatto);
    bar.Addnew();
    p.cmbTipoCorrispondenza->setCurrentIndex(0);
    p.cmbTipiDocumento->setCurrentIndex(0);
    if (verso)
        p.optEntrataUscita[verso - 1]->click();
    p.impostaCasella(PannelloProtocollo::CasellaOggetto, oggetto);
    p.ImpostaContattoPrincipale(contatto);
    if (p.fraNumerazioneProtocollo->isVisibleTo(&p))
        p.optNumerazioneProtocollo[numerazione]->setChecked(true);
}

// A contact as the entry names it.
inline ContattoProtocollo ContattoDiProva(const QString &id, const QString &nome) {
    ContattoProtocollo k;
    k.IDContatto = id;
    k.MittenteDestinatario = nome;
    return k;
}

// The test's database with the register's run state (StatoRegistroDiProva.h).
// A test adds its rows, then monta() builds the panel, sets its hooks and
// collega() binds panel and bar.
struct PannelloDiProva : DatabaseDelProgramma {
    QWidget finestra;
    vlt::rekalon::Rekalon8_ML *bar = nullptr;
    PannelloProtocollo *pannello = nullptr;

    PannelloDiProva() { ok = ok && PreparaStatoRegistro(w, c); }

    // The numbering aligned with the test's rows and the panel built over
    // `conn` (the test's database when none); a possible duplicate is let
    // through unless the test sets its own answer.
    void monta(vlt::db::Connection *conn = nullptr) {
        ok = ok && AllineaNumerazione(c);
        for (const char *id : {"C1", "C2", "C0000001", "C00000000001"})
            ok = ok && RegistraContattoDiProva(c, QString::fromLatin1(id));
        pannello = PannelloSuBarra(conn ? *conn : c, finestra, bar);
        pannello->ImpostaDialogoDuplicato([](int) { return true; });
        // Documents are staged inside the test's world, never in the user's home.
        pannello->ImpostaRadicePreparazione(w.path() + QStringLiteral("/staging"));
    }
    void collega() { ok = ok && pannello->CollegaBarra(); }

    QString casella(int i) const { return pannello->testoCasella(i); }
    void nuovo(const QString &oggetto, const ContattoProtocollo &contatto, int verso = 1) {
        CompilaProtocollo(*pannello, *bar, oggetto, contatto, verso);
    }
};

// The panel on a connection of its own to the test's database, whose
// statements wait `attesaMs` for a lock, with the operations' log on and
// deletions unasked; the test adds its rows before calling monta().
struct PannelloSuConnessione : PannelloDiProva {
    vlt::db::Connection conn;
    void monta(int attesaMs) {
        ok = ok && ApriDatabaseDiProva(conn, IndirizzoDatabaseDiProva(c), attesaMs);
        Stato().LogOperazioniAttivo = true;
        PannelloDiProva::monta(&conn);
        bar->CambiaLingua(QStringLiteral(VELTRONA_SOURCE_DIR "/share"));
        bar->setMessaggioConfermaEliminaDisabilitato(true);
        collega();
    }
    int conta(const QString &sql) { return c.scalar(sql).toInt(); }
    // A document holding `dati` in the entry's staging folder, as the panel lists it.
    bool allega(const QString &nome, const QByteArray &dati = "documento") {
        QFile f(Stato().CartellaLavoroProtocollo + QLatin1Char('/') + nome);
        const bool scritto = f.open(QIODevice::WriteOnly) && f.write(dati) == dati.size();
        f.close();
        pannello->Documenti()->ShowFile();
        return scritto && pannello->Documenti()->NumeroVoci() == 1;
    }
};
