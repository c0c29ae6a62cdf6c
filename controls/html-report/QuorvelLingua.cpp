/*
 * Supplies the library's language texts through one macro from ControlTexts.h.
 */
#include "controls/html-report/QuorvelLingua.h"

#include "controls/common/ControlTexts.h"

namespace vlt::quorvel {

VLT_CONTROL_LIBRARY_TEXTS(Nothing)

} // namespace vlt::quorvel
