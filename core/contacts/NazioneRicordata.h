#pragma once
// The nation of the last new contact saved, kept per user as the nation's key
// (the windows list the nations in different orders). The contacts card and
// the quick new-contact dialog keep it under one section, the recipients
// editors (the entry's and the e-mail chooser) under another.

#include <QString>
#include <QVariant>

inline const QString kNazioneContatti = QStringLiteral("Settings");
inline const QString kNazioneDestinatariEmail = QStringLiteral("Opzioni");
inline const QString kNazioneDestinatari = QStringLiteral("Opzioni");

// The remembered key, trimmed; empty when none is remembered.
QString ChiaveNazioneRicordata(const QString &sezione);
// Remembers the key (none for a Null key).
void RicordaChiaveNazione(const QString &sezione, const QVariant &IDCountry);
