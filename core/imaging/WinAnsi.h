#pragma once
// The glyph names of WinAnsiEncoding by code (empty where the encoding has
// none), to read a Type 1 font's widths by name.

namespace vlt::imaging {

const char *winAnsiGlyphName(int code);

} // namespace vlt::imaging
