#include "controls/record-bar/RekalonLingua.h"

#include "controls/common/ControlTexts.h"

namespace vlt::rekalon {

// Found texts are kept: the bar looks texts up at every move and every bar
// sets the language again.
VLT_CONTROL_LIBRARY_TEXTS(FoundTexts)

} // namespace vlt::rekalon
