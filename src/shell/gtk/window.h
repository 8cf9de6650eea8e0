// The web context and the windows: one GTK window with its web view per configured window. Main thread only.
// Needs gtk+-3.0 or webkit2gtk-4.1; nothing outside src/shell/gtk may include them.
#pragma once

#include <filesystem>
#include <string>

#include <webkit2/webkit2.h>

#include "context/app_context.h"
#include "shell/gtk/shell_state.h"

namespace vantrel::shell::gtk {

// The web context whose profile lives in `local_data`, with the "vantrel" and "ipc" schemes registered.
WebKitWebContext* make_web_context(const std::filesystem::path& local_data);

// Creates one window with its web view and starts loading its page. When the last window is destroyed the
// main loop is told to quit.
void create_window(Shell& shell, const context::WindowConfig& config);

// Brings the first window forward (shown, raised, focused) with the launcher's activation token of a later
// start, when it passed one, so the desktop lets it take the focus and ends that start's busy cursor.
void present_main_window(Shell& shell, const std::string& token);

// When a window has that label, closes it as its close button does, from an idle callback, and answers true.
bool close_window_later(const std::string& label);

}  // namespace vantrel::shell::gtk
