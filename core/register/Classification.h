#pragma once
// Classification texts of the three-level filing scheme (titles, classes,
// sub-classes): each level's number in that level's numbering style
// (core/archives/Titolario), a space and its description, the levels joined
// by "; ". A level whose stored style code is unknown leaves its number out.

#include "core/database/LetturaValore.h"
#include "platform/db/Connection.h"
#include <QString>
#include <QStringList>

// Keys as text, as the entry window holds them. On a failure (a key no row
// has, a text that is no number, a database error) a message names the
// routine and the text is empty. An empty or blank title key stands for
// number 0 with no description.
QString ClassificazioneDaIDSottoClasse(vlt::db::Connection &conn, const QString &IDSottoClasse);
QString ClassificazioneDaIDClasse(vlt::db::Connection &conn, const QString &IDClasse);
QString ClassificazioneDaIDTitolo(vlt::db::Connection &conn, const QString &IDTitolo);
// The text of the deepest level given, as the three above make it, without a
// box: false with the failure in *g.
bool LeggiClassificazione(vlt::db::Connection &conn, const QString &IDTitolo, const QString &IDClasse,
                          const QString &IDSottoClasse, QString *testo, GuastoDB *g);
