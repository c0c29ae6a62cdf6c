#pragma once
// An office with a sector "Riservato" and the main window of one of its
// users, for the tests of what a user may not see (app layer).

#include "ControlByName.h"
#include "DatabaseDelProgramma.h"
#include "PannelloDiProva.h"
#include "PrincipaleDiProva.h"
#include "app/cases/frmPratiche.h"
#include "app/notifications/frmNotifiche.h"
#include "app/register/entry/PannelloProtocollo.h"
#include "app/register/frmProtocollo.h"
#include "controls/record-bar/Rekalon8_ML.h"
#include "core/options/FiltroLogOperazioni.h"
#include "core/register/CondizioniVisibilita.h"
#include "core/shell/SezioniMenu.h"
#include "core/startup/RunState.h"
#include "platform/db/Recordset.h"
#include "platform/dialogs/Dialogs.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QWidget>

namespace ufficio_riservato {

namespace dlg = vlt::dialogs;

inline const QString kTitolo = QStringLiteral("Terza riservata");
inline const QString kOggettoRiservato = QStringLiteral("Riservato: esposto contro il sindaco");
inline const QString kContatto = QStringLiteral("C00000000001");

// Sector 1 managed by everyone, sector 2 "Riservato" by user 2 'mario' only;
// user 4 'anna' sees every entry of the sectors she may see, and is in none.
// Case 3 (sector 2) holds the title no one outside it may read; case 7 is
// everyone's. Entry 10 (sector 1) is linked to case 3; entry 11 (sector 2),
// a letter from the contact with no document date, is hidden from anna.
struct Ufficio : DatabaseDelProgramma {
    std::unique_ptr<PrincipaleDiProva> programma;
    mdiFrmPrincipale *principale = nullptr;

    // sezioniDelProgramma: the sections as the program makes them (the
    // register's case commands included, the user with the case right),
    // else the three bare windows.
    Ufficio(int utente, int numeroPratiche, bool sezioniDelProgramma = false) {
        const QString oggi = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd 00:00:00"));
        ok = ok && AllineaNumerazione(c) &&
             c.exec("INSERT INTO Utenti (IDUtente, UserID, VisualizzaSoloPropri) VALUES (2, 'mario', 0), "
                    "(4, 'anna', 0)") &&
             c.exec("UPDATE Settori SET GestitoDaTuttiGliUtenti = 1 WHERE IDSettore = 1") &&
             c.exec("INSERT INTO Settori (IDSettore, Settore, GestitoDaTuttiGliUtenti) VALUES (2, "
                    "'Riservato', 0)") &&
             c.exec("INSERT INTO DettaglioSettoriUtenti (IDSettore, IDUtente) VALUES (2, 2)") &&
             c.exec("INSERT INTO Pratiche (IDPratica, Titolo, DataApertura, Chiusa, IDUtente, IDSettore) "
                    "VALUES (3, ?, ?, 0, 2, 2), (7, 'Lavori', ?, 0, 1, 1)",
                    {kTitolo, oggi, oggi}) &&
             c.exec("INSERT INTO Contatti (IDContatto, RagioneSociale) VALUES ('C00000000001', 'Rossi'), "
                    "('C00000000002', 'Bianchi')") &&
             c.exec("INSERT INTO Protocolli (IDProtocollo, NumProtocollo, DataProtocollo, EntrataUscita, "
                    "IDSettore, IDTipoCorrispondenza, IDTipoDocumento, IDUtente, Oggetto, IDContatto, "
                    "MittenteDestinatario, Note, IDPratica) VALUES "
                    "(10, 1, ?, 1, 1, 1, 1, 1, 'Visibile a tutti', 'C00000000002', 'Bianchi', NULL, 3), "
                    "(11, 2, ?, 1, 2, 1, 1, 1, ?, ?, 'Rossi', 'nota riservata', NULL)",
                    {oggi, oggi, kOggettoRiservato, kContatto});
        RegistroSezioni r = sezioniDelProgramma ? SezioniProgramma() : RegistroSezioni();
        if (sezioniDelProgramma) {
            // A clerk with the case right, which the register's case
            // commands read as it is made at the sign-in.
            RegistroSezioni::Fabbrica registro = r.fabbrica(kSezioneProtocollo);
            r.Registra(kSezioneProtocollo, [registro](OspiteSezioni &m) {
                Stato().PermessiUtente.GestionePratiche = true;
                return registro(m);
            });
        } else {
            r.Registra(kSezioneProtocollo, [](OspiteSezioni &m) { return new frmProtocollo(m); });
            r.Registra(kSezioneNotifiche, [](OspiteSezioni &m) { return new frmNotifiche(m); });
            r.Registra(kSezionePratiche, [](OspiteSezioni &m) { return new frmPratiche(m); });
        }
        programma = std::make_unique<PrincipaleDiProva>(
            c, r, w.file(QStringLiteral("docs")), numeroPratiche, utente,
            utente == 4 ? QStringLiteral("anna") : QStringLiteral("mario"));
        principale = programma->principale.get();
    }
    frmProtocollo *registro() {
        principale->ClickSuMenuProtocollo();
        return dynamic_cast<frmProtocollo *>(principale->Sezione(kSezioneProtocollo));
    }
    // The register showing entry 10, its panel and bar.
    frmProtocollo *r = nullptr;
    PannelloProtocollo *p = nullptr;
    vlt::rekalon::Rekalon8_ML *bar = nullptr;
    bool suProtocollo10() {
        r = registro();
        if (!r)
            return false;
        p = r->fraProtocolloCont();
        bar = r->BarraNavigazioneRecord();
        bar->MoveTo(QStringLiteral("10"));
        return p->IDProtocolloCorrente() == 10;
    }
    frmNotifiche *notifiche() {
        principale->ClickSuMenu(PosizioneDaNomeSezione(kSezioneNotifiche));
        return dynamic_cast<frmNotifiche *>(principale->Sezione(kSezioneNotifiche));
    }
    QVariant pratica(int id) {
        return c.scalar("SELECT IDPratica FROM Protocolli WHERE IDProtocollo = ?", {id});
    }
    // Everyone's case 7 holds entry 11 of "Riservato" (cost 100) and entry 12
    // of sector 1 (cost 2.5); case 5 has no sector. Costs are shown.
    bool casoCondiviso() {
        return c.exec("INSERT INTO Pratiche (IDPratica, Titolo, DataApertura, Chiusa, IDUtente, IDSettore) "
                      "VALUES (5, 'Senza settore', ?, 0, 1, NULL)",
                      {QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd 00:00:00"))}) &&
               c.exec("INSERT INTO Protocolli (IDProtocollo, NumProtocollo, DataProtocollo, EntrataUscita, "
                      "IDSettore, IDTipoCorrispondenza, IDTipoDocumento, IDUtente, Oggetto, "
                      "MittenteDestinatario, IDPratica, Costo) VALUES (12, 3, ?, 1, 1, 1, 1, 1, 'Lavori in "
                      "corso', 'Verdi', 7, 2.5)",
                      {QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd 00:00:00"))}) &&
               c.exec("UPDATE Protocolli SET IDPratica = 7, Costo = 100 WHERE IDProtocollo = 11") &&
               c.exec("UPDATE Opzioni SET AttivaCostoProtocollo = 1");
    }
    // The administrator, in another program, takes mario out of "Riservato";
    // then mario's save, its one box answered.
    bool toltoDalSettoreSalva(dlg::Script &s, vlt::rekalon::Rekalon8_ML *bar) {
        if (!c.exec("DELETE FROM DettaglioSettoriUtenti WHERE IDUtente = 2 AND IDSettore = 2"))
            return false;
        s.answer(dlg::OK);
        bar->Update();
        return true;
    }
    frmPratiche *pratiche(int n) {
        Stato().PermessiUtente.GestionePratiche = true;
        principale->ClickSuMenuPratiche();
        auto *f = dynamic_cast<frmPratiche *>(principale->Sezione(kSezionePratiche));
        if (f)
            f->VaiAPratica(QString::number(n));
        return f;
    }
};

// Every text a window shows in its boxes, combos (and their lists) and labels.
inline QString testiMostrati(const QWidget *finestra) {
    QStringList t;
    for (const QLineEdit *e : finestra->findChildren<QLineEdit *>())
        t << e->text();
    for (const QComboBox *c : finestra->findChildren<QComboBox *>())
        for (int i = 0; i < c->count(); ++i)
            t << c->itemText(i);
    for (const QLabel *l : finestra->findChildren<QLabel *>())
        t << l->text() << l->toolTip();
    for (const QPlainTextEdit *e : finestra->findChildren<QPlainTextEdit *>())
        t << e->toPlainText();
    return t.join(QLatin1Char('|'));
}

// The operations of entry 10's own log as user lettore reads them; a failed
// read reads as one row saying so.
inline QStringList righeLogProtocollo10(vlt::db::Connection &c, int lettore) {
    FiltroLog f;
    f.idProtocollo = QStringLiteral("10");
    f.praticheVisibili = CondizioneBarraPratiche(c, lettore);
    const QueryLog q = ComponiQueryLog(f);
    vlt::db::Recordset rs = c.query(q.select, q.valori);
    if (!rs.isOpen())
        return {QStringLiteral("failed: ") + c.lastError()};
    QStringList letti;
    for (rs.MoveFirst(); rs.hasCurrent(); rs.MoveNext())
        letti << rs.value(3).toString();
    return letti;
}

// The last box's text; empty when none was shown.
inline QString ultimoTesto(const dlg::Script &s) {
    return s.texts().isEmpty() ? QString() : s.texts().constLast();
}

} // namespace ufficio_riservato
