#pragma once
// Base of the section windows that run in the main window's client area, one
// visible at a time: the procedures the main window calls on every loaded
// section. A section registers a maker under its key (RegistroSezioni), so
// the main window creates it the first time its menu is chosen.

#include <QMap>
#include <QString>
#include <QWidget>
#include <functional>

class mdiFrmPrincipale;

class FinestraSezione : public QWidget {
    Q_OBJECT
public:
    explicit FinestraSezione(const QString &chiaveSezione, QWidget *parent = nullptr);
    QString ChiaveSezione() const { return m_chiave; }

    // Refresh each time the section becomes the active one (register,
    // contacts, case files and notifications use it).
    virtual void frmActivate() {}
    // Lays the window out again after the main window changed size.
    virtual void frmResize() {}
    // Applies the signed-in user's rights to the window.
    virtual void ImpostaLimitazioniInBaseAPermessi() {}
    // Sets the captions from the language texts.
    virtual void CambiaLingua() {}

private:
    QString m_chiave;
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
    using Fabbrica = std::function<FinestraSezione *(mdiFrmPrincipale &)>;
    void Registra(const QString &chiaveSezione, Fabbrica fabbrica) { m_fabbriche.insert(chiaveSezione, fabbrica); }
    Fabbrica fabbrica(const QString &chiaveSezione) const { return m_fabbriche.value(chiaveSezione); }

private:
    QMap<QString, Fabbrica> m_fabbriche;
};

// The program's section windows (app/main-window/SezioniProgramma.cpp): each
// section issue adds its window's maker there.
RegistroSezioni SezioniProgramma();
