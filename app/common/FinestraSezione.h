#pragma once
// Base of the section windows that run in the main window's client area, one
// visible at a time: the procedures the main window calls on every loaded
// section, and the record bars each section registers once with their exit
// questions. A section registers a maker under its key (RegistroSezioni), so
// the main window creates it the first time its menu is chosen. Sections see
// the main window only as OspiteSezioni and each other only through the
// interfaces in app/common/InterfacceSezioni.h.

#include "core/shell/SequenzaUscita.h"

#include <QMap>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>
#include <vector>

namespace vlt::db {
class Connection;
}
namespace vlt::rekalon {
class Rekalon8_ML;
}
struct OpzioniUtenteCorrente;
struct OpzioniProgramma;

class FinestraSezione : public QWidget, public SezioneConModificheInSospeso {
    Q_OBJECT
public:
    explicit FinestraSezione(const QString &chiaveSezione, QWidget *parent = nullptr);
    ~FinestraSezione() override;
    QString ChiaveSezione() const { return m_chiave; }

    // The registered bars, in the order registered: the exit asks about
    // each of them with its own question.
    QList<BarraInSospeso *> BarreInSospeso() final;
    // True while one of the registered bars inserts or edits a record: a
    // jump into the section then only shows it.
    bool RecordInModifica() const;
    // The section is shown again: a registered bar whose opening could not
    // read (the database did not answer) reads again.
    void RileggiBarre();

    // Refresh each time the section becomes the active one (register,
    // contacts, case files and notifications use it).
    virtual void frmActivate() {}
    // The first activation, right after the main window made the section:
    // the same refresh, unless the section's making has just read it all.
    virtual void PrimaAttivazione() { frmActivate(); }
    // The signed-in user's visibility (ImprontaVisibilita) as the section
    // shows it; empty when it reads none.
    virtual QString ImprontaMostrata() const { return {}; }
    // Lays the window out again after the main window changed size.
    virtual void frmResize() {}
    // Applies the signed-in user's rights to the window.
    virtual void ImpostaLimitazioniInBaseAPermessi() {}
    // Sets the captions from the language texts.
    virtual void CambiaLingua() {}

protected:
    // Registers a record bar whose pending edit the exit asks about with the
    // question of that language key ("1771" ...).
    void RegistraBarra(vlt::rekalon::Rekalon8_ML *barra, const QString &chiaveDomandaUscita);
    // Registers a bar the section adapts itself; the section keeps it alive.
    void RegistraBarra(BarraInSospeso &barra);

private:
    QString m_chiave;
    std::vector<std::unique_ptr<BarraInSospeso>> m_barreProprie;
    QList<QPointer<vlt::rekalon::Rekalon8_ML>> m_barreRecord;
    QList<BarraInSospeso *> m_barre;
};

// The main window as its section windows see it: what it owns and hands on,
// the jumps between sections and the calls a section makes on all loaded
// sections. The main window implements it.
class DocumentiRecord;
class QPoint;

class OspiteSezioni {
public:
    virtual ~OspiteSezioni() = default;
    virtual vlt::db::Connection &connessione() const = 0;
    virtual OpzioniUtenteCorrente &OpzioniUtente() = 0;
    virtual OpzioniProgramma &OpzioniInstallazione() = 0;
    // Shows the section as a click on its menu does; its window, or nullptr
    // when it has none.
    virtual FinestraSezione *VaiASezione(const QString &chiaveSezione) = 0;
    // The section's window when loaded, else nullptr.
    virtual FinestraSezione *Sezione(const QString &chiaveSezione) const = 0;
    // Applies a changed option to every loaded section that follows options.
    virtual void ApplicaOpzioneAlleSezioni(const QString &colonna, bool valore) = 0;
    // Lays the loaded sections out again.
    virtual void MDIForm_Resize() = 0;
    // Applies the rights again to the loaded sections.
    virtual void ImpostaLimitazioniInBaseAPermessi() = 0;
    // Closes the main window, which runs the exit.
    virtual void Esci() = 0;
    // Starts or stops the periodic check for due notifications (its period
    // is the user's options' MinutiControlloNotifiche).
    virtual void AttivaControlloNotifiche(bool attivo) { Q_UNUSED(attivo); }
    // The file menu over a record's documents (case files' menu with pratica).
    virtual void MostraMenuFile(DocumentiRecord &, bool pratica, const QPoint &posizioneGlobale) {
        Q_UNUSED(pratica);
        Q_UNUSED(posizioneGlobale);
    }
    // New document from the entry's template (the file menu's item and the
    // register's template button).
    virtual void mnuModello_Click(DocumentiRecord &documenti);
    // The scanning window's page folder, this program's own for its whole
    // run; "" leaves the choice to the window.
    virtual QString CartellaPagineScansione() { return {}; }
};

// A section whose window is not built yet: an empty page with its caption.
class SezioneNonDisponibile : public FinestraSezione {
    Q_OBJECT
public:
    explicit SezioneNonDisponibile(const QString &chiaveSezione, QWidget *parent = nullptr);
    void CambiaLingua() override;

private:
    class QLabel *m_titolo;
    class QLabel *m_nota;
};

// What the unread-notification check asks of the notifications section.
class SezioneNotificheRicevute {
public:
    virtual ~SezioneNotificheRicevute() = default;
    // Refills the received lists of entries and case files.
    virtual void VisualizzaNotificheRicevute() = 0;
    // Shows the received view, unread only, and refills it.
    virtual void MostraNotificheNonLette() = 0;
};

// What the exit asks of the options section when the backup folder is missing.
class SezioneConCartellaBackup {
public:
    virtual ~SezioneConCartellaBackup() = default;
    // Puts the focus into the backup folder box.
    virtual void FuocoSuPercorsoBackup() = 0;
};

// A section whose window follows an option at once (the register's and the
// case files' optional fields and list columns).
class SezioneConOpzioni {
public:
    virtual ~SezioneConOpzioni() = default;
    // colonna: the Opzioni or Utenti column that changed.
    virtual void ApplicaOpzione(const QString &colonna, bool valore) = 0;
};

// The makers of the section windows, by section key.
class RegistroSezioni {
public:
    using Fabbrica = std::function<FinestraSezione *(OspiteSezioni &)>;
    void Registra(const QString &chiaveSezione, Fabbrica fabbrica) {
        m_fabbriche.insert(chiaveSezione, fabbrica);
    }
    Fabbrica fabbrica(const QString &chiaveSezione) const { return m_fabbriche.value(chiaveSezione); }

private:
    QMap<QString, Fabbrica> m_fabbriche;
};

// The program's section windows (app/main-window/SezioniProgramma.cpp): each
// section issue adds its window's maker there.
RegistroSezioni SezioniProgramma();
