// Hands an address to the desktop's default handler (browser, mail, telephone).
// Portable interface; open_link_linux.cpp starts xdg-open directly, never through a shell.
#pragma once

#include <string_view>

#include "core/result.h"

namespace vantrel::platform {

// Starts the handler and returns without waiting for it. Fails when the handler cannot be started, with the
// system's error text. The caller decides which addresses may be opened.
Result<void> open_link(std::string_view address);

}  // namespace vantrel::platform
