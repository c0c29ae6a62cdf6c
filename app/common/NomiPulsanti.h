#pragma once
// Screen readers name a button by its caption. A button that shows only an
// icon is named by its tooltip instead, and stays so named when the tooltip
// follows a language change. A name given by hand is left alone.

class QAbstractButton;
class QObject;
class QWidget;

// Every icon-only button under root, now and after each tooltip change.
void NominaPulsantiDaSuggerimento(QWidget *root);
// That one button.
void NominaPulsanteDaSuggerimento(QAbstractButton *pulsante);

// Tells screen readers that an object's name changed (a window's title, a
// caption whose text follows the state): they keep the names they have
// heard until told.
void AnnunciaNomeCambiato(QObject *oggetto);
