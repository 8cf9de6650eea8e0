// The running window's side of the single-instance socket: later starts are taken and their lines read from the
// main loop as they arrive, so a peer that sends nothing never holds the window. Main thread only.
// Needs gtk+-3.0; nothing outside src/shell/gtk may include it.
#pragma once

#include <filesystem>
#include <functional>
#include <string>

namespace vantrel::shell::gtk {

// Called with a later start's activation token when it asks for the window. Answers whether the window is shown
// (false once it has closed and the program is ending): only then is the later start told so, and it ends.
using ShowWindow = std::function<bool(const std::string& token)>;

// Listens on the socket in `folder` until stop_later_starts(). When the socket cannot be made, one line on
// standard error says why; the program runs on and a later start only ends.
void listen_for_later_starts(const std::filesystem::path& folder, ShowWindow show);

// Closes the socket, every later start still waiting, and removes the socket's file.
void stop_later_starts();

}  // namespace vantrel::shell::gtk
