#pragma once
// Whether a JPEG decodes whole. A picture cut short and closed with an end
// marker still decodes, grey below the cut, and only the decoder's warning
// ("premature end of data segment") tells it; so does damaged coded data.

#include <QByteArray>

namespace vlt::imaging {

// True when the data decode to the last line with no error and no warning.
bool JpegDecodesWithoutWarning(const QByteArray &data);

} // namespace vlt::imaging
