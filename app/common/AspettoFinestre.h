#pragma once
// Look shared by the program's windows.

class QWidget;

// The form colour on the window, its check boxes and frames; labels stay
// transparent.
void ApplicaColoreSfondo(QWidget *w);
// Moves a top-level window to the middle of the screen.
void CentraSulloSchermo(QWidget *w);
