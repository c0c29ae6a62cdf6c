#pragma once
// The one way a failure is told. Its kind alone decides the box's icon and
// title, so one refusal reads alike from every window; the main text is the
// program's words (naming what was refused where the caller knows it), and a
// driver's or a routine's own text stands only behind the details.

#include "platform/db/DbFailure.h"

#include <QString>

namespace vlt::dialogs {

enum class Failure {
    Refused,  // the clerk's input or choice cannot be taken (a field, a tick)
    Changed,  // another user deleted or changed the record meanwhile
    Busy,     // others held the database past the wait: nothing was done
    Database, // the database failed (full, read-only, damaged, no server ...)
    Routine,  // a routine, a file or a device failed
};

// A database failure's kind: a lock held past the wait is Busy.
Failure failureOf(db::FailureKind kind);
// The kind of one of the program's messages by its language key (TS04 and
// CZ01-CZ04 Changed; DB07, CZ07, CZ08, DE04 Busy; the other DE0x Database;
// AG44 Routine); any other key is a refusal.
Failure failureOfKey(const QString &key);

// The language key of a kind's title, and its icon.
QString failureTitleKey(Failure kind);
int failureIcon(Failure kind);

// The lookup of a language text: the program's or a control library's own.
using TextOfKey = QString (*)(const QString &key);

// The box of a failure of kind with text as its main text.
int FailureBox(Failure kind, const QString &text, TextOfKey words, const QString &detail = {});
// The box of the message of key, its words (text, when the key's words are
// filled in or lead more lines) titled by the key's kind.
int FailureBox(const QString &key, TextOfKey words, const QString &text = {}, const QString &detail = {});

} // namespace vlt::dialogs
