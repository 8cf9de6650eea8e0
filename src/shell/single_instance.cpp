// One running program per user: the lock on a file in the local data folder, and the socket a later start
// uses to bring the running window forward. No GTK here; POSIX file locks and Unix sockets only.
#include "shell/single_instance.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>

#include "shell/app_builder.h"

namespace vantrel::shell {

namespace {

constexpr std::size_t kMaxToken = 1024;
constexpr char kShow[] = "show ";

bool socket_address(const std::filesystem::path& folder, sockaddr_un& address) {
  const std::string path = (folder / "vantrel.sock").string();
  if (path.size() >= sizeof(address.sun_path)) return false;  // too long for a socket name: no raising
  std::memset(&address, 0, sizeof(address));
  address.sun_family = AF_UNIX;
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  return true;
}

bool token_is_printable(std::string_view token) {
  for (char c : token)
    if (c < 0x21 || c > 0x7e) return false;
  return true;
}

class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int get() const { return fd_; }
  int release() { return std::exchange(fd_, -1); }

 private:
  int fd_;
};

}  // namespace

bool take_single_instance_lock(const std::filesystem::path& folder) {
  const std::filesystem::path lock_path = folder / "vantrel.lock";
  const int fd = ::open(lock_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0)
    throw FatalError("error while running the application: cannot open " + lock_path.string() + ": " +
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

int listen_for_later_starts(const std::filesystem::path& folder) {
  sockaddr_un address;
  if (!socket_address(folder, address)) return -1;
  Descriptor fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
  if (fd.get() < 0) return -1;
  // The lock is held, so a socket file there is a crashed program's.
  ::unlink(address.sun_path);
  if (::bind(fd.get(), reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0) return -1;
  // The socket file is the user's only; before this, a peer of another user is refused at accept.
  if (::chmod(address.sun_path, 0600) != 0 || ::listen(fd.get(), 8) != 0) return -1;
  return fd.release();
}

void stop_listening_for_later_starts(const std::filesystem::path& folder, int listen_fd) {
  if (listen_fd < 0) return;
  ::close(listen_fd);
  sockaddr_un address;
  if (socket_address(folder, address)) ::unlink(address.sun_path);
}

bool ask_running_instance_to_show(const std::filesystem::path& folder, std::string_view token) {
  sockaddr_un address;
  if (!socket_address(folder, address)) return false;
  Descriptor fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (fd.get() < 0) return false;
  if (::connect(fd.get(), reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0) return false;
  if (token.size() > kMaxToken || !token_is_printable(token)) token = {};
  const std::string message = kShow + std::string(token) + "\n";
  std::size_t sent = 0;
  while (sent < message.size()) {
    const ssize_t n = ::send(fd.get(), message.data() + sent, message.size() - sent, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    sent += static_cast<std::size_t>(n);
  }
  return true;
}

std::optional<std::string> accept_later_start(int listen_fd) {
  Descriptor fd(::accept4(listen_fd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC));
  if (fd.get() < 0) return std::nullopt;
  ucred peer{};
  socklen_t size = sizeof(peer);
  if (::getsockopt(fd.get(), SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0 || peer.uid != ::geteuid())
    return std::nullopt;
  // The line is short; a peer that does not send it within a second is dropped, so the window never waits.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(1);
  std::string line;
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline -
                                                                            std::chrono::steady_clock::now());
    if (left.count() <= 0) return std::nullopt;
    pollfd wait{fd.get(), POLLIN, 0};
    const int ready = ::poll(&wait, 1, static_cast<int>(left.count()));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) return std::nullopt;
    char buffer[256];
    const ssize_t n = ::recv(fd.get(), buffer, sizeof(buffer), 0);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (n <= 0) return std::nullopt;
    line.append(buffer, static_cast<std::size_t>(n));
    const auto end = line.find('\n');
    if (end != std::string::npos) {
      line.resize(end);
      break;
    }
    if (line.size() > sizeof(kShow) + kMaxToken) return std::nullopt;
  }
  if (line.rfind(kShow, 0) != 0) return std::nullopt;
  std::string token = line.substr(sizeof(kShow) - 1);
  if (token.size() > kMaxToken || !token_is_printable(token)) return std::nullopt;
  return token;
}

std::string activation_token_from_environment() {
  for (const char* name : {"XDG_ACTIVATION_TOKEN", "DESKTOP_STARTUP_ID"}) {
    const char* value = std::getenv(name);
    if (value != nullptr && *value != '\0') return value;
  }
  return {};
}

}  // namespace vantrel::shell
