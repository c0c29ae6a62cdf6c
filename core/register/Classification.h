#pragma once
// Classification texts of the three-level filing scheme (titles, classes,
// sub-classes): each level's number in that level's numbering style, a space
// and its description, the levels joined by "; ".

#include "platform/db/Connection.h"
#include <QString>
#include <QVariant>

// A number in a numbering style: 0 Roman numerals, 1 decimal, 2 the letter at
// that position of the alphabet (from "a"); anything else gives no number.
QString NumeroNelloStile(const QVariant &numero, const QVariant &stile);

// Keys as text, as the entry window holds them. On a failure (a key no row
// has, a database error) a message names the routine and the text is empty.
QString ClassificazioneDaIDSottoClasse(vlt::db::Connection &conn, const QString &IDSottoClasse);
QString ClassificazioneDaIDClasse(vlt::db::Connection &conn, const QString &IDClasse);
QString ClassificazioneDaIDTitolo(vlt::db::Connection &conn, const QString &IDTitolo);
