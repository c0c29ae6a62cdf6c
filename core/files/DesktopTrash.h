#pragma once
// The desktop's trash in the freedesktop.org layout: <trash>/files holds the
// item, <trash>/info/<name>.trashinfo says where it came from and when, so
// the file manager can put it back. The home trash takes what lies on its
// own disk; an item on another disk goes to that disk's own trash
// (<top>/.Trash/<uid> or <top>/.Trash-<uid>).
//
// Written here rather than through QFile::moveToTrash, which keeps trying
// new names for ever when the trash cannot hold the item's name or its info
// file, and which takes the working folder for the trash when the data
// folder is unusable. Every attempt here is bounded, and a trash that cannot
// take the item leaves it where it was.

#include <QString>

// Moves a file, a link or a folder (with what it holds) to the trash. A name
// the trash cannot hold (with ".trashinfo" over the system's name length)
// takes a shorter one there; the info file keeps the whole path. False, with
// the item untouched and error telling why, when no trash could take it.
bool moveToDesktopTrash(const QString &path, QString *error = nullptr);
