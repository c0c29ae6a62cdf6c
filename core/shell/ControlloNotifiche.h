#pragma once
// The periodic check for due notifications, run by the main window's
// one-second timer: while a section window is active it counts the signed-in
// user's unread due notifications every few minutes and offers to open the
// notifications section. Time comes from a monotonic clock that tests replace.

#include <QString>
#include <functional>

// What the check needs of the main window.
class OspiteControlloNotifiche {
public:
    virtual ~OspiteControlloNotifiche() = default;
    // True when the active window is one of the section windows (no modal
    // window, no menu open).
    virtual bool SezioneAttiva() const = 0;
    // True when that section is the notifications window.
    virtual bool NotificheAttive() const = 0;
    // Minutes between two counts (MinutiControlloNotifiche); 0 = none.
    virtual int MinutiControlloNotifiche() const = 0;
    // The user's due notifications of entries plus those of case files.
    virtual int ContaNotificheDovute() = 0;
    // Refreshes the notifications window's received lists.
    virtual void AggiornaNotificheRicevute() = 0;
    // Opens the notifications section on the unread received notifications.
    virtual void ApriNotificheNonLette() = 0;
    // Switches the one-second timer on or off.
    virtual void AttivaTimer(bool attivo) = 0;
};

class ControlloNotifiche {
public:
    // Milliseconds on a monotonic clock.
    using Orologio = std::function<qint64()>;

    explicit ControlloNotifiche(OspiteControlloNotifiche &ospite, Orologio orologio = {});

    // One tick of the timer (tmrNotificheNonLette_Timer).
    void Tick();

    int SecondiDaUltimoControllo() const { return m_secondi; }

private:
    OspiteControlloNotifiche &m_ospite;
    Orologio m_orologio;
    int m_secondi = 0; // 0: the next active tick counts
    qint64 m_ultimoControllo = 0;
};

// Prompt and title of the question for n due notifications.
QString TestoNotificheDovute(int n);
QString TitoloNotificheDovute(int n);
