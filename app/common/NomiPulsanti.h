#pragma once
// Screen readers name a button by its caption. A button that shows only an
// icon is named by its tooltip instead, and stays so named when the tooltip
// follows a language change. A name given by hand is left alone.

class QAbstractButton;
class QWidget;

// Every icon-only button under root, now and after each tooltip change.
void NominaPulsantiDaSuggerimento(QWidget *root);
// That one button.
void NominaPulsanteDaSuggerimento(QAbstractButton *pulsante);
