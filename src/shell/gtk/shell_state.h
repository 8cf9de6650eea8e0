// The running shell's state, owned by build_and_run for the life of the loop. Main thread only.
// Needs gtk+-3.0 or webkit2gtk-4.1; nothing outside src/shell/gtk may include them.
#pragma once

#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include "context/app_context.h"
#include "shell/dispatch.h"
#include "shell/running_shell.h"

namespace vantrel::shell::gtk {

struct WindowEntry {
  std::string label;
  GtkWidget* window = nullptr;
  WebKitWebView* view = nullptr;
};

// The window's transport around the shell's life: its windows, its web context and what the checks compare with.
struct Shell {
  RunningShell life;
  Context dispatch_context;
  std::filesystem::path local_data;
  std::vector<WindowEntry> windows;
  WebKitWebContext* web_context = nullptr;
  bool closed = false;  // the last window has closed: the loop is ending

  Shell(AppBuilder builder, context::AppContext app) : life(std::move(builder), std::move(app)) {}
  const context::AppContext& app() const { return life.context(); }
};

// Set while the loop runs, null before and after: the GTK callbacks find the shell here.
extern Shell* g_shell;
// The thread that runs the loop, the only one that may touch GTK or WebKit.
extern std::thread::id g_main_thread;

}  // namespace vantrel::shell::gtk
