#pragma once
// Opens a document of a record folder, a web address or a mail address with
// the desktop's associated program.

#include <QString>

class QObject;

// Opens documents and folders below the documents root (after resolving
// links), http and https addresses (a bare "www." address counts as http) and
// "mailto:" addresses. Anything else is refused with a message. True when the
// target was handed to the desktop; a missing file or a desktop that cannot
// open the target gives false without a message.
bool ApriConShell(QObject *owner, const QString &target);
