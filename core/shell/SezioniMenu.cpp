/*
 * Maps menu positions to section keys and back through one ordered array, and builds the captions
 * and the window title from the keys. Positions count from 1, so 0 is free to mean "not found".
 * Captions depend on the key alone, which lets the array be reordered without touching them.
 */
#include "core/shell/SezioniMenu.h"

#include "core/startup/RunState.h"
#include "core/text/Language.h"

namespace {
// The place in this list is the menu position: the first entry is 1, the last 8. Keep it as long
// as kNumeroSezioni, since a shorter list would leave empty keys at the end.
const QString kOrdineMenu[kNumeroSezioni] = {
    kSezioneProtocollo,    kSezioneAnagrafica,     kSezionePratiche,        kSezioneNotifiche,
    kSezioneArchiviDiBase, kSezioneAziendeSettori, kSezioneOpzioniEUtility, kSezioneInfo};
} // namespace

QString NomeSezioneDaPosizione(int posizione) {
    if (posizione < 1 || posizione > kNumeroSezioni)
        return {};
    return kOrdineMenu[posizione - 1];
}

// Searches through NomeSezioneDaPosizione, so both directions follow the same array; with the
// present order "Pratiche" gives 3.
int PosizioneDaNomeSezione(const QString &chiave) {
    for (int i = 1; i <= kNumeroSezioni; ++i)
        if (NomeSezioneDaPosizione(i) == chiave)
            return i;
    return 0;
}

QString CaptionSezione(const QString &chiave) {
    if (chiave == kSezioneProtocollo)
        return LeggiStringaLingua("FP01");
    if (chiave == kSezioneAnagrafica)
        return LeggiStringaLingua("FA01");
    if (chiave == kSezionePratiche)
        return LeggiStringaLingua("FR01");
    if (chiave == kSezioneNotifiche)
        return LeggiStringaLingua("FN01");
    if (chiave == kSezioneArchiviDiBase)
        return LeggiStringaLingua("FB01");
    if (chiave == kSezioneAziendeSettori)
        return LeggiStringaLingua("ST01");
    if (chiave == kSezioneOpzioniEUtility)
        return LeggiStringaLingua("MD03");
    if (chiave == kSezioneInfo)
        return QStringLiteral("        ?");
    return {};
}

bool SezioneConAttivazione(const QString &chiave) {
    return chiave == kSezioneProtocollo || chiave == kSezioneAnagrafica || chiave == kSezionePratiche ||
           chiave == kSezioneNotifiche;
}

// Each part brings its own separator. Section "Pratiche", custom title "Sede" and user "u1" give
// "PRATICHE - ", the product name, " Sede - ", the text of "1892" and " u1".
QString ComponiTitolo(const QString &sezione, const QString &titoloPersonalizzato, const QString &utente) {
    QString t;
    if (!sezione.isEmpty())
        t = sezione.toUpper() + QStringLiteral(" - ");
    t += kTitoloProgramma;
    if (!titoloPersonalizzato.isEmpty())
        t += QLatin1Char(' ') + titoloPersonalizzato + QStringLiteral(" - ");
    else
        t += QStringLiteral(" by Brelvik Software - ");
    return t + LeggiStringaLingua("1892") + QLatin1Char(' ') + utente;
}
