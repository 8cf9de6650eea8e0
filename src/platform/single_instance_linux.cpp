// One running program per user on Linux: flock(2) on a file in the local data folder, and a Unix socket beside it
// that a later start uses to bring the running window forward. No GTK here.
#include "platform/single_instance.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>

namespace vantrel::platform {

namespace {

// Lets one process own a data folder and gives a second start a way to reach it. A start calls
// take_single_instance_lock first; the winner then calls listen_for_later_starts, which deletes
// the socket file it finds and so needs the lock. The loser sends one line, "show <token>",
// through ask_running_instance_to_show and waits in ShowRequest::shown for "shown". On the owner's
// side LaterStart::accept takes the connection, read_available is called again while it answers
// Waiting, and answer_shown replies.
constexpr std::size_t kMaxToken = 1024;
constexpr std::string_view kShow = "show ";
constexpr std::string_view kShown = "shown\n";

std::filesystem::path socket_path(const std::filesystem::path& folder) { return folder / "vantrel.sock"; }

bool socket_address(const std::filesystem::path& folder, sockaddr_un& address) {
  const std::string path = socket_path(folder).string();
  // sun_path holds 108 bytes on Linux and the closing NUL needs one, so 107 bytes is the longest
  // path taken.
  if (path.size() >= sizeof(address.sun_path)) return false;
  std::memset(&address, 0, sizeof(address));
  address.sun_family = AF_UNIX;
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  return true;
}

// A line break in the token would end the one-line message early. Bytes from 0x80 up fail either
// way: they are negative where char is signed and above 0x7e where it is not. An empty token
// passes.
bool token_is_printable(std::string_view token) {
  for (char c : token)
    if (c < 0x21 || c > 0x7e) return false;
  return true;
}

Error socket_error(const std::filesystem::path& folder, std::string_view why, int number = 0) {
  return Error{"io", "cannot make the socket " + socket_path(folder).string() + ": " + std::string(why), number};
}

// errno is copied first, since building the text may change it.
Error system_socket_error(const std::filesystem::path& folder) {
  const int number = errno;
  return socket_error(folder, std::strerror(number), number);
}

// Closes its descriptor on early returns; release hands it to the caller and leaves -1, which the
// destructor skips.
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

Result<bool> take_single_instance_lock(const std::filesystem::path& folder) {
  const std::filesystem::path lock_path = folder / "vantrel.lock";
  // flock belongs to the open file, not the process: without O_CLOEXEC a program started from this
  // one would inherit the descriptor and could keep the lock after this process ends.
  const int fd = ::open(lock_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) {
    const int number = errno;
    return Error{"io", "cannot open " + lock_path.string() + ": " + std::strerror(number), number};
  }
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    const int number = errno;
    ::close(fd);
    // A lock held elsewhere is an answer, not an error; LOCK_NB makes flock return instead of
    // waiting.
    if (number == EWOULDBLOCK) return false;
    return Error{"io", "cannot lock " + lock_path.string() + ": " + std::strerror(number), number};
  }
  return true;  // fd stays open on purpose
}

Result<int> listen_for_later_starts(const std::filesystem::path& folder) {
  sockaddr_un address;
  if (!socket_address(folder, address)) {
    return socket_error(folder, "the path is longer than a socket's name can be (" +
                                    std::to_string(sizeof(address.sun_path) - 1) + " bytes)");
  }
  Descriptor fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
  if (fd.get() < 0) return system_socket_error(folder);
  // The lock is held, so a socket file there is a crashed program's. Anything else at its name (a folder) stays.
  if (::unlink(address.sun_path) != 0 && errno != ENOENT) return system_socket_error(folder);
  if (::bind(fd.get(), reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0)
    return system_socket_error(folder);
  // The socket file is the user's only; before this, a peer of another user is refused at accept.
  if (::chmod(address.sun_path, 0600) != 0 || ::listen(fd.get(), 8) != 0) {
    // Taken before unlink, which may set errno itself.
    Error error = system_socket_error(folder);
    ::unlink(address.sun_path);
    return error;
  }
  return fd.release();
}

// Call it while the lock is still held, or the unlink could remove the socket of the next owner.
void stop_listening_for_later_starts(const std::filesystem::path& folder, int listen_fd) {
  if (listen_fd < 0) return;
  ::close(listen_fd);
  sockaddr_un address;
  if (socket_address(folder, address)) ::unlink(address.sun_path);
}

std::optional<ShowRequest> ask_running_instance_to_show(const std::filesystem::path& folder, std::string_view token) {
  sockaddr_un address;
  if (!socket_address(folder, address)) return std::nullopt;
  Descriptor fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (fd.get() < 0) return std::nullopt;
  if (::connect(fd.get(), reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0) return std::nullopt;
  // An unfit token is dropped but the request still goes out: "show " with nothing after it passes
  // read_available.
  if (token.size() > kMaxToken || !token_is_printable(token)) token = {};
  const std::string message = std::string(kShow) + std::string(token) + "\n";
  std::size_t sent = 0;
  while (sent < message.size()) {
    // send may take only part of the line, hence the loop. MSG_NOSIGNAL turns a closed peer into
    // an error return; SIGPIPE would by default end the process.
    const ssize_t n = ::send(fd.get(), message.data() + sent, message.size() - sent, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return std::nullopt;
    sent += static_cast<std::size_t>(n);
  }
  return ShowRequest(fd.release());
}

ShowRequest::ShowRequest(ShowRequest&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

ShowRequest& ShowRequest::operator=(ShowRequest&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = std::exchange(other.fd_, -1);
  }
  return *this;
}

ShowRequest::~ShowRequest() {
  if (fd_ >= 0) ::close(fd_);
}

bool ShowRequest::shown(std::chrono::steady_clock::time_point deadline) {
  using std::chrono::milliseconds;
  std::string answer;
  for (;;) {
    // Worked out afresh each round, so interruptions and partial answers do not stretch the
    // deadline. Once it has passed the wait is 0, because poll takes a negative timeout as
    // endless.
    const auto left = std::chrono::duration_cast<milliseconds>(deadline - std::chrono::steady_clock::now());
    pollfd ready{fd_, POLLIN, 0};
    const int polled = ::poll(&ready, 1, static_cast<int>(std::max(left.count(), milliseconds::rep{0})));
    if (polled < 0 && errno == EINTR) continue;
    if (polled <= 0) return false;  // no answer in time
    char buffer[16];
    const ssize_t n = ::recv(fd_, buffer, sizeof(buffer), 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;  // closed without an answer
    answer.append(buffer, static_cast<std::size_t>(n));
    // The answer may come in pieces, such as "sho" and then "wn\n". Six bytes without a line break
    // can no longer become "shown\n", so the wait ends there.
    if (answer.find('\n') != std::string::npos) return answer == kShown;
    if (answer.size() >= kShown.size()) return false;
  }
}

std::optional<LaterStart> LaterStart::accept(int listen_fd) {
  Descriptor fd(::accept4(listen_fd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC));
  if (fd.get() < 0) return std::nullopt;
  ucred peer{};
  socklen_t size = sizeof(peer);
  // The kernel supplies the peer's user id. A refused peer gives the same nullopt as no
  // connection, and Descriptor closes it.
  if (::getsockopt(fd.get(), SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0 || peer.uid != ::geteuid())
    return std::nullopt;
  return LaterStart(fd.release());
}

LaterStart::LaterStart(LaterStart&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), line_(std::move(other.line_)), token_(std::move(other.token_)) {}

LaterStart& LaterStart::operator=(LaterStart&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = std::exchange(other.fd_, -1);
    line_ = std::move(other.line_);
    token_ = std::move(other.token_);
  }
  return *this;
}

LaterStart::~LaterStart() {
  if (fd_ >= 0) ::close(fd_);
}

// Reads until a full line is there or the socket runs dry; line_ keeps the unfinished part between
// calls.
LaterStart::Read LaterStart::read_available() {
  if (fd_ < 0) return Read::Dropped;
  for (;;) {
    char buffer[256];
    const ssize_t n = ::recv(fd_, buffer, sizeof(buffer), 0);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return Read::Waiting;
    if (n <= 0) return Read::Dropped;
    line_.append(buffer, static_cast<std::size_t>(n));
    const auto end = line_.find('\n');
    if (end == std::string::npos) {
      // Without a line break at most 5 + 1024 = 1029 bytes are kept. The token is measured again
      // below, since the last read can add up to 256 bytes together with the line break.
      if (line_.size() > kShow.size() + kMaxToken) return Read::Dropped;
      continue;
    }
    line_.resize(end);
    if (line_.rfind(kShow, 0) != 0) return Read::Dropped;
    std::string token = line_.substr(kShow.size());
    if (token.size() > kMaxToken || !token_is_printable(token)) return Read::Dropped;
    token_ = std::move(token);
    return Read::Done;
  }
}

// The result is dropped: a peer that has gone or does not read must not hold up the running
// program.
void LaterStart::answer_shown() const {
  if (fd_ >= 0) (void)::send(fd_, kShown.data(), kShown.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
}

std::string activation_token_from_environment() {
  for (const char* name : {"XDG_ACTIVATION_TOKEN", "DESKTOP_STARTUP_ID"}) {
    const char* value = std::getenv(name);
    if (value != nullptr && *value != '\0') return value;
  }
  return {};
}

}  // namespace vantrel::platform
