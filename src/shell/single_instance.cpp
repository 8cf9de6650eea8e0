#include "shell/single_instance.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "shell/app_builder.h"

namespace vantrel::shell {

bool take_single_instance_lock(const std::filesystem::path& folder) {
  const std::filesystem::path lock_path = folder / "vantrel.lock";
  const int fd = ::open(lock_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) throw FatalError("error while running the application: cannot open " + lock_path.string() + ": " +
                               std::strerror(errno));
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    const int err = errno;
    ::close(fd);
    if (err == EWOULDBLOCK) return false;
    throw FatalError("error while running the application: cannot lock " + lock_path.string() + ": " +
                     std::strerror(err));
  }
  return true;  // fd stays open on purpose
}

}  // namespace vantrel::shell
