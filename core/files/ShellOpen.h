#pragma once
// Opens a document of a record folder, a web address or a mail address with
// the desktop's associated program.

#include <QString>
#include <functional>

class QObject;

// Opens documents and folders below the documents root (after resolving
// links), http and https addresses (a bare "www." address counts as http) and
// "mailto:" addresses. Anything else is refused with a message. True when the
// target was handed to the desktop; a missing file or a desktop that cannot
// open the target gives false without a message.
bool ApriConShell(QObject *owner, const QString &target);
// The same, telling through aperto, once the desktop's opener has ended,
// whether it opened what it was handed (a desktop with no program for a
// file's kind opens nothing); never called for a target refused or missing.
// The window's thread is not held meanwhile; owner gone, aperto is dropped.
bool ApriConShell(QObject *owner, const QString &target, std::function<void(bool aperto)> aperto);

// Tells that a file could not be opened (moved, deleted, or nothing on the
// desktop opens it), over window.
void AvvisaFileNonAperto(QObject *window);
