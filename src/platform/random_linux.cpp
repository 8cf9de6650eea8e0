// Random bytes on Linux: getrandom(2) from the kernel's pool, which blocks only until the pool is first seeded.
// No GTK here.
#include "platform/random.h"

#include <sys/random.h>
#include <cerrno>
#include <cstring>

namespace vantrel::platform {

Result<std::vector<unsigned char>> random_bytes(std::size_t count) {
  std::vector<unsigned char> bytes(count);
  std::size_t filled = 0;
  while (filled < count) {
    const ssize_t got = getrandom(bytes.data() + filled, count - filled, 0);
    if (got < 0) {
      if (errno == EINTR) continue;
      return make_error("random", std::string("the system's random source gave no bytes: ") + std::strerror(errno));
    }
    filled += static_cast<std::size_t>(got);
  }
  return bytes;
}

}  // namespace vantrel::platform
