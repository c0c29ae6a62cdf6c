#pragma once
// The object name of the counts' reader a server connection keeps on its
// driver (BackgroundCount.cpp), which the connection drops before closing
// (Connection.cpp).

namespace vlt::db {

inline constexpr const char *kKeptReaderName = "vlt-kept-reader";

} // namespace vlt::db
