// The full path of the running executable, as the system reports it.
// Portable interface; executable_path_linux.cpp reads /proc/self/exe.
#pragma once

#include <filesystem>

#include "core/result.h"

namespace vantrel::platform {

// Fails with the system's error text ("<message> (os error N)") when the path cannot be had.
Result<std::filesystem::path> executable_path();

}  // namespace vantrel::platform
