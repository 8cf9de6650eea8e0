// Bytes from the system's cryptographic random source.
// No GTK here; one implementation per system (random_linux.cpp).
#pragma once

#include <cstddef>
#include <vector>

#include "core/result.h"

namespace vantrel::platform {

// `count` bytes from the system's cryptographic source; an Error with the system's message when it gives none
// (never fewer bytes than asked, never a weaker source).
Result<std::vector<unsigned char>> random_bytes(std::size_t count);

}  // namespace vantrel::platform
