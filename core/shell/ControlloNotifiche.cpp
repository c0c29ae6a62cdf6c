/*
 * Decides on each timer tick whether to count the due notifications, then refreshes the open
 * notifications window or asks whether to open it. All it needs from the main window goes through
 * the host interface, and the time through a replaceable clock. The seconds since the last count
 * are carried from one tick to the next.
 */
#include "core/shell/ControlloNotifiche.h"

#include "core/startup/RunState.h"
#include "core/text/Language.h"
#include "platform/dialogs/Dialogs.h"

#include <QElapsedTimer>
#include <cmath>

using namespace vlt;

namespace {
qint64 orologioDiSistema() {
    // The timer starts at the first call; only differences between readings are used.
    static QElapsedTimer t = [] {
        QElapsedTimer e;
        e.start();
        return e;
    }();
    return t.elapsed();
}
} // namespace

ControlloNotifiche::ControlloNotifiche(OspiteControlloNotifiche &ospite, Orologio orologio)
    : m_ospite(ospite), m_orologio(orologio ? std::move(orologio) : Orologio(orologioDiSistema)) {}

QString TestoNotificheDovute(int n) {
    if (n == 1)
        return LeggiStringaLingua("1791") + QStringLiteral("\r\n") + LeggiStringaLingua("1792");
    QString t = LeggiStringaLingua("1794") + QLatin1Char(' ') + LeggiStringaLingua("1795") +
                QStringLiteral("\r\n") + LeggiStringaLingua("1796");
    return t.replace(QStringLiteral("[X]"), QString::number(n));
}

QString TitoloNotificheDovute(int n) {
    if (n == 1)
        return kTitoloProgramma + QStringLiteral(" - ") + LeggiStringaLingua("1793");
    return kTitoloProgramma + QStringLiteral(" - ") + QString::number(n) + QLatin1Char(' ') +
           LeggiStringaLingua("1798");
}

void ControlloNotifiche::Tick() {
    if (!m_ospite.SezioneAttiva()) {
        // Set to 1, not 0, so that returning to a section does not force a count. The base time
        // stays, and the next active tick measures from it again.
        m_secondi = 1;
        return;
    }
    const int minuti = m_ospite.MinutiControlloNotifiche();
    int n = 0;
    // With 5 minutes the count runs once the seconds reach 301.
    if (m_secondi == 0 || qint64(m_secondi) > qint64(minuti) * 60) {
        n = m_ospite.ContaNotificheDovute();
        m_secondi = 0;
        m_ultimoControllo = m_orologio();
    }
    // Whole seconds since the base, halves to the even one, at least 1.
    const double secondi = double(m_orologio() - m_ultimoControllo) / 1000.0;
    // The minimum of 1 matters: a 0 would make the next tick count again.
    m_secondi = std::max(1, int(std::nearbyint(secondi)));
    if (n > 0) {
        if (m_ospite.NotificheAttive()) {
            m_ospite.AggiornaNotificheRicevute();
        } else if (dialogs::MsgBox(TestoNotificheDovute(n), dialogs::YesNo | dialogs::Information,
                                   TitoloNotificheDovute(n)) == dialogs::Yes) {
            m_ospite.ApriNotificheNonLette();
        }
        // The next period runs from the answer (or the refresh).
        m_ultimoControllo = m_orologio();
    }
    m_ospite.AttivaTimer(m_ospite.MinutiControlloNotifiche() > 0);
}
