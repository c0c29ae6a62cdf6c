#pragma once
// Checks of the documents and database folder windows.

#include <QString>

enum class EsitoCartella { Valida, Vuota, NonAssoluta, NonEsiste, SenzaDatabase };

// A documents folder: not blank, a full path (from "/"), an existing folder.
EsitoCartella ControllaCartellaDocumenti(const QString &text);
// A database folder: as above, and holding the database file.
EsitoCartella ControllaCartellaDatabase(const QString &text);

// The message for a browsed folder that is not writable.
QString TestoCartellaNonScrivibile(const QString &folder);
