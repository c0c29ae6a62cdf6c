#pragma once
// What a screen reader reads of the report preview: the text shown, as Qt's
// own reading of a text view gives it but without the characters Qt's
// document keeps where a table or frame begins and ends (U+FDD0, U+FDD1),
// which were read out as signs. Offsets stay the document's positions, so
// the caret, selections and character boxes are the view's own.

class QTextBrowser;

namespace vlt::quorvel {

// The preview is read through it from its making on.
void readWithoutMarkers(QTextBrowser *preview);

} // namespace vlt::quorvel
