#pragma once
// The two failure reports of the program's routines.

#include "platform/dialogs/FailureBox.h"

#include <QString>

// Long form: the report "<location>" CR "Err = <number>  <description>"
// behind the details of a box in the program's words: for a usual failure
// of the database (full disk, read-only, damaged, locked, refused by the
// server) its own text, for any other that the operation did not succeed
// (AG44); titled by the failure's kind (vlt::dialogs::FailureBox).
void MostraErrore(const QString &location, int number, const QString &description);

namespace vlt::db {
class Connection;
}
// The same for a failure met on c: a usual one is known by the driver's
// code as well as its text (a file that cannot be opened for writing, a
// server that no longer answers), and a damaged database is told once
// while c stays open.
void MostraErrore(const QString &location, vlt::db::Connection &c, int number, const QString &description);
// A failure of c's last statement in the program's words only: a usual one
// by its own text, any other as an operation that did not succeed (AG44),
// the report in the details. A failed read (lettura) is told once by
// whichever control meets it first; a failed write always.
// The driver's text is c's last failure unless given. cosa, when given,
// names what was refused (the record not saved, the tick not stored) in the
// program's words, before the failure's.
void MostraErroreDatabase(const QString &location, vlt::db::Connection &c, bool lettura,
                          const QString &testo = {}, const QString &cosa = {});

// One of the program's messages by its language key (TS04, CZ04, CZ07,
// DB07 ...), titled by the key's kind; text, when given, is the key's words
// filled in or led by what was refused.
void MostraAvviso(const QString &key, const QString &text = {}, const QString &detail = {});
// A failure of a kind the caller knows, told in text (the program's words).
void MostraAvviso(vlt::dialogs::Failure kind, const QString &text, const QString &detail = {});

// Short form: worded as the long one, with "<location><number>
// <description>" as the report behind the details.
void MostraErroreBreve(const QString &location, int number, const QString &description);

// Error numbers and texts of the failures the data routines report
// themselves, as the program has always shown them.
inline constexpr int kErrArgomento = 5;
inline constexpr int kErrDivisione = 11;
inline constexpr int kErrTipo = 13;
inline constexpr int kErrOggetto = 91;
inline constexpr int kErrNull = 94;
inline constexpr int kErrNessunRecord = 3021;
inline constexpr int kErrCampo = 3265;
inline constexpr int kErrChiuso = 3704;

inline constexpr const char *kTxtArgomento = "Invalid procedure call or argument";
inline constexpr const char *kTxtDivisione = "Division by zero";
inline constexpr const char *kTxtTipo = "Type mismatch";
inline constexpr const char *kTxtOggetto = "Object variable or With block variable not set";
inline constexpr const char *kTxtNull = "Invalid use of Null";
inline constexpr const char *kTxtCampo =
    "Item cannot be found in the collection corresponding to the requested name or ordinal.";
inline constexpr const char *kTxtChiuso = "Operation is not allowed when the object is closed.";
