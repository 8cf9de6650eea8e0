// The running executable's path on Linux, from the /proc/self/exe link.
// No other source is trusted: argv[0] and the environment can say anything.
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "platform/executable_path.h"

namespace vantrel::platform {

Result<std::filesystem::path> executable_path() {
  std::vector<char> buffer(4096);
  for (;;) {
    ssize_t n = readlink("/proc/self/exe", buffer.data(), buffer.size());
    if (n < 0) {
      int err = errno;
      return make_error("io", std::string(std::strerror(err)) + " (os error " + std::to_string(err) + ")");
    }
    if (static_cast<std::size_t>(n) < buffer.size()) return std::filesystem::path(std::string(buffer.data(), n));
    buffer.resize(buffer.size() * 2);
  }
}

}  // namespace vantrel::platform
