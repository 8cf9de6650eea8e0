// The system's error text as the host services answer it: "<message> (os error <code>)".
// Header-only, no GTK.
#pragma once

#include <cstring>
#include <string>

namespace vantrel::services {

inline std::string os_error_text(int code) {
  return std::string(std::strerror(code)) + " (os error " + std::to_string(code) + ")";
}

}  // namespace vantrel::services
