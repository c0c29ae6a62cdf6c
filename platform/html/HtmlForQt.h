#pragma once
// HTML as Qt's text document should read it. Reports keep the "<!--" and
// "-->" markers around their style block, as pages for old browsers had them
// and as the saved files still do; Qt's HTML reader takes them for a comment
// and drops the whole style sheet, so its cells would lay out in the screen
// font instead of the print's.

#include <QString>

namespace vlt::html {

// The text with the comment markers inside each <style> block removed;
// everything else as it is (the same string when there is no style block).
QString forTextDocument(const QString &html);

} // namespace vlt::html
