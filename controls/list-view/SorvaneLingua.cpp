/*
 * Invokes the control texts macro for this library with Nothing.
 */
#include "controls/list-view/SorvaneLingua.h"

#include "controls/common/ControlTexts.h"

namespace vlt::sorvane {

VLT_CONTROL_LIBRARY_TEXTS(Nothing)

} // namespace vlt::sorvane
