#pragma once
// Whether a JPEG decodes whole. A picture cut short and closed with an end
// marker still decodes, grey below the cut, and only the decoder's warning
// ("premature end of data segment") tells it. Bytes left over before a
// marker ("extraneous bytes") leave the picture whole.

#include <QByteArray>

namespace vlt::imaging {

// True when the data decode to the last line with no error and no warning
// of missing data.
bool JpegDecodesWithoutWarning(const QByteArray &data);

} // namespace vlt::imaging
