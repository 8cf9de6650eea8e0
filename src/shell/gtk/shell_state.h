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
#include "shell/app_builder.h"
#include "shell/dispatch.h"

namespace vantrel::shell::gtk {

struct WindowEntry {
  std::string label;
  GtkWidget* window = nullptr;
  WebKitWebView* view = nullptr;
};

struct Shell final : RunningApp {
  AppBuilder builder;
  context::AppContext app;
  ModuleRegistry registry;
  Context dispatch_context;
  std::filesystem::path local_data;
  std::vector<WindowEntry> windows;
  std::vector<ServiceModulePtr> set_up;  // every module whose set-up ran, in order, for the exit steps
  WebKitWebContext* web_context = nullptr;

  Shell(AppBuilder b, context::AppContext c) : builder(std::move(b)), app(std::move(c)) {}

  const context::AppContext& context() const override { return app; }
  Result<void> add_module(ServiceModulePtr module) override;
};

// Set while the loop runs, null before and after: the GTK callbacks find the shell here.
extern Shell* g_shell;
// The thread that runs the loop, the only one that may touch GTK or WebKit.
extern std::thread::id g_main_thread;

}  // namespace vantrel::shell::gtk
