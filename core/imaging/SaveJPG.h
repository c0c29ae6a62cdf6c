#pragma once
// Writes a picture to a baseline JPEG file (three 8-bit components, rows top
// to bottom), the form the PDF writer embeds.

#include "core/imaging/ImagingMessage.h"

#include <QString>

namespace vlt::imaging {

class cDIBSection;

// Quality 1 to 100. The file is written under a temporary name and renamed
// into place, so a failure leaves an existing target as it was; a replaced
// target keeps its permissions and its access and modification times. False
// (and the standard "SaveJPG" message) on any failure.
bool SaveJPG(const cDIBSection &picture, const QString &path, int quality,
             ImagingMessages *messages = nullptr);

} // namespace vlt::imaging
