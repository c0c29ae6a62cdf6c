#pragma once
// A menu bar item whose caption is a sign ("?") is heard by a name in words:
// the item keeps its caption on screen and a screen reader says the name.

class QAction;
class QString;

void DaiNomeAccessibile(QAction *voce, const QString &nome);
