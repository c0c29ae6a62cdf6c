#pragma once
// Binding a dropped file's path to the folder that holds it, and the texts of
// failure codes. On this system an item id list is the chain of names leading
// from the root of the file system ("the desktop") to the item; the root itself
// is the empty list.

#include <QDir>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <optional>

using ListaIdElementi = QStringList;

// The item id list of an existing absolute path; none when there is no such item.
std::optional<ListaIdElementi> CreaPidlDaPercorso(const QString &path);
// The root of the name space, held once found.
std::optional<QDir> LeggiCartellaDesktop();
QUuid LeggiIIDIShellFolder();
// The folder holding the item, with the item's own name in *child; when it
// cannot be had: the desktop folder if fallBack, else none.
std::optional<QDir> OttieniCartellaPadre(const std::optional<ListaIdElementi> &pidl, bool fallBack,
                                         QString *child);
// The shell interface identifiers 0-13; any other index gives the null one.
QUuid LeggiIIDShell(int index);

// Failure codes: 0 or more is success; a failure is a negative code, on this
// system minus the errno value. True for success; for a failure *text gets
// "Error: &H" + the code in eight upper-case hex digits + ", " + its system text.
bool DescriviErroreHRESULT(qint32 code, qint32 *copy, QString *text);
// The system's text for an errno value (or minus one); empty when unknown.
QString TestoErroreSistema(qint32 code);
