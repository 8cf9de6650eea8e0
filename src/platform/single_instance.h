// One running program per user: an exclusive lock on a file in the local data folder, and a Unix socket beside
// it through which a later start asks the running program to bring its window forward, and hears that it did.
// Portable interface; single_instance_linux.cpp holds a POSIX file lock and a Unix socket. No GTK here.
#pragma once

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "core/result.h"

namespace vantrel::platform {

// Holds an exclusive lock on "vantrel.lock" in `folder` for the life of the process. Answers false when another
// process of this user holds it. The system releases the lock when the process ends, however it ends.
// Fails ("io") with the file's path and the system's text when it cannot be opened or locked for another reason.
Result<bool> take_single_instance_lock(const std::filesystem::path& folder);

// The running program, lock held: listens on "vantrel.sock" in `folder` (a socket left by a program that
// crashed is replaced). Answers the non-blocking listening descriptor, or ("io") why the socket could not be made:
// its path and the system's reason (a folder at its name, a path too long for a socket's name...).
Result<int> listen_for_later_starts(const std::filesystem::path& folder);

// The running program at its end: closes the socket and removes its file, so none is left in the folder.
void stop_listening_for_later_starts(const std::filesystem::path& folder, int listen_fd);

// A later start's request, sent to the running program: whether it answers that its window is shown. A program
// whose window has closed and which is ending does not answer; its connection ends or stays silent.
class ShowRequest {
 public:
  explicit ShowRequest(int fd) : fd_(fd) {}
  ShowRequest(ShowRequest&& other) noexcept;
  ShowRequest& operator=(ShowRequest&& other) noexcept;
  ShowRequest(const ShowRequest&) = delete;
  ShowRequest& operator=(const ShowRequest&) = delete;
  ~ShowRequest();

  // Waits until `deadline` at most for the answer: true once the running program has said its window is shown.
  bool shown(std::chrono::steady_clock::time_point deadline);

 private:
  int fd_;
};

// A later start: sends its activation token (the launcher's startup id, or empty) to the running program.
// Nothing when nothing listens there.
std::optional<ShowRequest> ask_running_instance_to_show(const std::filesystem::path& folder, std::string_view token);

// A later start that has not sent its whole line by then is dropped.
inline constexpr std::chrono::milliseconds kLaterStartWait{1000};

// How long a later start waits, while the lock is held and no window is shown, for the program that holds it to
// end (its window has just closed) so that it can start in its place.
inline constexpr std::chrono::milliseconds kEndingProgramWait{10000};

// One later start's connection, accepted from the listening socket. Its line is read as it arrives, never by
// waiting for it: the caller watches fd() and calls read_available() when it is readable, and drops the
// connection once kLaterStartWait has passed. Closes its descriptor when it ends.
class LaterStart {
 public:
  enum class Read {
    Waiting,  // more may come
    Done,     // one line "show TOKEN": token() holds the token
    Dropped,  // anything else: the peer closed early, sent too much, or not one line of printable characters
  };

  // Takes one waiting connection from `listen_fd`. Nothing when none waits or when the peer is another user.
  static std::optional<LaterStart> accept(int listen_fd);

  LaterStart(LaterStart&& other) noexcept;
  LaterStart& operator=(LaterStart&& other) noexcept;
  LaterStart(const LaterStart&) = delete;
  LaterStart& operator=(const LaterStart&) = delete;
  ~LaterStart();

  int fd() const { return fd_; }
  // Reads what has arrived, without waiting.
  Read read_available();
  // Tells the later start, after Done, that the window is shown: it then ends. Without waiting; a peer gone
  // meanwhile changes nothing.
  void answer_shown() const;
  const std::string& token() const { return token_; }

 private:
  explicit LaterStart(int fd) : fd_(fd) {}
  int fd_;
  std::string line_;
  std::string token_;
};

// The token a launcher hands to the program it starts: XDG_ACTIVATION_TOKEN (Wayland), else DESKTOP_STARTUP_ID
// (X11), else empty. Read before GTK starts, which takes them out of the environment.
std::string activation_token_from_environment();

}  // namespace vantrel::platform
