/*
 * Stores the data value of the chosen country and selects the matching combo item again later. The
 * combo must be filled before ProponiNazioneRicordata runs, since it searches the items present.
 */
#include "app/contacts/NazioneRicordata.h"

#include "core/startup/RunState.h"
#include "platform/settings/Settings.h"

#include <QComboBox>

namespace {
const QString kSezione = QStringLiteral("Settings");
const QString kChiave = QStringLiteral("LastCountry");
} // namespace

void RicordaNazione(const QComboBox *cmbNazione) {
    // With nothing selected an empty key is stored, so the next proposal leaves the combo as it
    // is.
    const QString chiave = cmbNazione->currentIndex() >= 0 ? cmbNazione->currentData().toString() : QString();
    vlt::settings::SaveSetting(kTitoloProgramma, kSezione, kChiave, chiave);
}

void ProponiNazioneRicordata(QComboBox *cmbNazione) {
    const QString chiave = vlt::settings::GetSetting(kTitoloProgramma, kSezione, kChiave).trimmed();
    if (chiave.isEmpty())
        return;
    for (int i = 0; i < cmbNazione->count(); ++i)
        if (cmbNazione->itemData(i).toString() == chiave) {
            cmbNazione->setCurrentIndex(i);
            return;
        }
}
