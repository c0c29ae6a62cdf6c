/*
 * Keeps one nation key per settings section, so a new save replaces the last; a Null key is stored
 * as empty text, which reads back as none remembered.
 */
#include "core/contacts/NazioneRicordata.h"

#include "core/startup/RunState.h"
#include "platform/settings/Settings.h"

namespace {
const QString kChiave = QStringLiteral("LastCountry");
} // namespace

QString ChiaveNazioneRicordata(const QString &sezione) {
    return vlt::settings::GetSetting(kTitoloProgramma, sezione, kChiave).trimmed();
}

void RicordaChiaveNazione(const QString &sezione, const QVariant &IDCountry) {
    vlt::settings::SaveSetting(kTitoloProgramma, sezione, kChiave,
                               IDCountry.isNull() ? QString() : IDCountry.toString());
}
