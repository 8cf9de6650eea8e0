// The system's error text as the host services answer it: "<message> (os error <code>)".
// Header-only, no GTK.
#pragma once

#include <cstring>
#include <string>

#include "core/result.h"

namespace vantrel {

inline std::string os_error_text(int code) {
  return std::string(std::strerror(code)) + " (os error " + std::to_string(code) + ")";
}

// An error whose text is the system's, with its number kept beside it.
inline Error system_error(std::string code, int number) {
  return Error{std::move(code), os_error_text(number), number};
}

}  // namespace vantrel
