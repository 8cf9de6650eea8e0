// Opening an address with the desktop's handler on Linux: xdg-open, started with posix_spawnp, no shell.
// The address is one argument of its own, so no character of it is ever interpreted by a shell.
#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <thread>

#include "platform/open_link.h"

namespace vantrel::platform {

Result<void> open_link(std::string_view address) {
  std::string program = "xdg-open";
  std::string argument(address);
  char* argv[] = {program.data(), argument.data(), nullptr};
  pid_t pid = 0;
  int rc = posix_spawnp(&pid, program.c_str(), nullptr, nullptr, argv, environ);
  if (rc != 0) return make_error("io", std::string(std::strerror(rc)) + " (os error " + std::to_string(rc) + ")");
  // Reap the handler when it ends, so it never lingers as a zombie; nobody waits for its outcome.
  std::thread([pid] {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }).detach();
  return {};
}

}  // namespace vantrel::platform
