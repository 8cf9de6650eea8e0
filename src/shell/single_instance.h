// One running program per user: an exclusive lock on a file in the local data folder, and a Unix socket beside
// it through which a later start asks the running program to bring its window forward. No GTK here.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace vantrel::shell {

// Holds an exclusive lock on "vantrel.lock" in `folder` for the life of the process. Answers false when another
// process of this user holds it. The system releases the lock when the process ends, however it ends.
// Throws FatalError when the file cannot be opened or locked for another reason.
bool take_single_instance_lock(const std::filesystem::path& folder);

// The running program, lock held: listens on "vantrel.sock" in `folder` (a socket left by a program that
// crashed is replaced). Answers the non-blocking listening descriptor, or -1 when it cannot listen; the
// program then runs as before and a later start only ends.
int listen_for_later_starts(const std::filesystem::path& folder);

// The running program at its end: closes the socket and removes its file, so none is left in the folder.
void stop_listening_for_later_starts(const std::filesystem::path& folder, int listen_fd);

// A later start: sends its activation token (the launcher's startup id, or empty) to the running program.
// Answers false when nothing listens there.
bool ask_running_instance_to_show(const std::filesystem::path& folder, std::string_view token);

// The running program, when `listen_fd` is readable: takes one later start and answers its token. Answers
// nothing when no start waits, when the peer is another user, or when what it sent is not one line of
// printable characters within a second.
std::optional<std::string> accept_later_start(int listen_fd);

// The token a launcher hands to the program it starts: XDG_ACTIVATION_TOKEN (Wayland), else DESKTOP_STARTUP_ID
// (X11), else empty. Read before GTK starts, which takes them out of the environment.
std::string activation_token_from_environment();

}  // namespace vantrel::shell
