/*
 * Shows a failed look-up in one box layout: number 9 for an index out of range, 5 for an unknown
 * key, each with its text from the language strings.
 */
#include "core/register/CollezioneChiavi.h"

#include "core/startup/RunState.h"
#include "core/text/Language.h"
#include "platform/dialogs/Dialogs.h"

namespace {
void mostra(int number, const QString &description) {
    vlt::dialogs::MsgBox(description, vlt::dialogs::OKOnly, kTitoloProgramma,
                         QStringLiteral("Errore n°:") + QString::number(number));
}
} // namespace

void MostraErroreIndiceCollezione() {
    mostra(9, LeggiStringaLingua("CO01"));
}
void MostraErroreChiaveCollezione() {
    mostra(5, LeggiStringaLingua("CO02"));
}
