/*
 * Expands the shared texts macro inside this namespace, where its definitions then live.
 */
#include "controls/type-ahead/MiravexLingua.h"

#include "controls/common/ControlTexts.h"

namespace vlt::miravex {

VLT_CONTROL_LIBRARY_TEXTS(Nothing)

} // namespace vlt::miravex
