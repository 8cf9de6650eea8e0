// Builds the shell, runs the GTK main loop and its exit steps. Needs gtk+-3.0, webkit2gtk-4.1;
// nothing outside src/shell/gtk may include them.
#include "shell/gtk/window_shell.h"

#include <signal.h>

#include <glib-unix.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/files.h"
#include "platform/folders.h"
#include "platform/single_instance.h"
#include "shell/app_address.h"
#include "shell/gtk/command_scheme.h"
#include "shell/gtk/later_starts.h"
#include "shell/gtk/shell_state.h"
#include "shell/gtk/window.h"

namespace vantrel::shell::gtk {

Shell* g_shell = nullptr;
std::thread::id g_main_thread;

namespace {

namespace fs = std::filesystem;

bool g_stopping = false;  // a stop signal came: no window is created any more

// SIGTERM and SIGINT close every window as its close button does, so the exit steps run and the exit code is 0.
gboolean on_stop_signal(gpointer) {
  g_stopping = true;
  if (g_shell == nullptr || g_shell->windows.empty()) {
    gtk_main_quit();
    return G_SOURCE_CONTINUE;
  }
  std::vector<GtkWidget*> open;
  for (const auto& w : g_shell->windows) open.push_back(w.window);
  for (GtkWidget* window : open) gtk_window_close(GTK_WINDOW(window));
  return G_SOURCE_CONTINUE;
}

gboolean on_ready(gpointer) {
  Shell& shell = *g_shell;
  if (g_stopping) return G_SOURCE_REMOVE;
  // Nothing may throw through GTK's frames: a failure here ends the process with its report.
  try {
    try {
      for (const auto& config : shell.app().config.application.windows) {
        if (config.create) create_window(shell, config);
      }
    } catch (const std::exception& e) {
      throw FatalError(std::string("Failed to setup app: ") + e.what());
    }
    shell.life.run_setup_hook();
  } catch (const std::exception& e) {
    std::cerr << "vantrel: fatal error on thread 'main': " << e.what() << std::endl;
    std::_Exit(101);
  }
  return G_SOURCE_REMOVE;
}

// A later start of this user's program asks for the window: it comes forward, as when its entry is clicked.
// Once the window has closed, the later start is not told so: it waits for this program to end and starts anew.
bool on_later_start(const std::string& token) {
  if (g_shell == nullptr || g_stopping || g_shell->closed) return false;
  present_main_window(*g_shell, token);
  return true;
}

// Takes the single-instance lock for this start. Answers false when this start ends here instead, its reason
// written: the running program brought its window forward, or it neither did nor ended in time. A program whose
// window has just closed still holds the lock while it ends; this start waits for it, then runs in its place.
bool take_lock_or_bring_forward(const fs::path& folder, const std::string& token) {
  const auto deadline = std::chrono::steady_clock::now() + platform::kEndingProgramWait;
  for (;;) {
    const auto locked = platform::take_single_instance_lock(folder);
    if (!locked) throw FatalError("error while running the application: " + locked.error().text);
    if (locked.value()) return true;
    auto request = platform::ask_running_instance_to_show(folder, token);
    if (request && request->shown(deadline)) {
      std::cerr << "vantrel: already running for this user; its window is brought forward and this start ends here"
                << std::endl;
      return false;
    }
    if (std::chrono::steady_clock::now() >= deadline) {
      std::cerr << "vantrel: already running for this user, but it neither brought its window forward nor ended"
                << " within " << platform::kEndingProgramWait.count() / 1000 << " s; this start ends here" << std::endl;
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));  // an ending program's lock goes with it
  }
}

// Why GTK could not start: the display named by the environment is not there or refused this program (its server
// ended, or another account's), or none is named.
std::string no_display() {
  std::string named;
  for (const char* variable : {"WAYLAND_DISPLAY", "DISPLAY"}) {
    const char* value = std::getenv(variable);
    if (value == nullptr || *value == '\0') continue;
    named += (named.empty() ? "" : ", ") + std::string(variable) + "=" + value;
  }
  if (named.empty()) return "cannot open the display: neither WAYLAND_DISPLAY nor DISPLAY is set";
  return "cannot open the display (" + named + "): its server is not running or refused the connection";
}

// The web view's data holds the club's stored configuration (rowers' names, the administrator password's digest),
// and the single-instance lock and socket live beside it: its folder is the user's alone, made so before the lock
// is taken and the web context exists, tightened when an earlier start left it open to others, and refused when
// another account owns it.
fs::path local_data_folder(const context::AppContext& app) {
  auto folder = platform::app_local_data_dir(app.config.identifier);
  if (!folder) throw FatalError("error while running the application: No App local data path was found!");
  auto made = platform::make_private_folder(folder.value());
  if (!made && made.error().code == "foreign_owner")
    throw FatalError("error while running the application: " + made.error().text);
  if (!made) {
    throw FatalError("error while running the application: Couldn't create app local data dir " +
                     folder.value().string() + ": " + made.error().text);
  }
  return folder.value();
}

// Scrollbars that stay drawn, beside the content: the overlay kind fades in when a page shows or moves and out a
// moment later, and while it fades the web view redraws the whole window at every display refresh. Drawn on the
// CPU, those frames took a core for seconds after each start and slowed every command answered meanwhile.
void use_classic_scrollbars() {
  GtkSettings* settings = gtk_settings_get_default();
  if (settings != nullptr && g_object_class_find_property(G_OBJECT_GET_CLASS(settings), "gtk-overlay-scrolling"))
    g_object_set(settings, "gtk-overlay-scrolling", FALSE, nullptr);
}

}  // namespace

int build_and_run(AppBuilder builder, context::AppContext app) {
  auto shell = std::make_unique<Shell>(std::move(builder), std::move(app));

  g_main_thread = std::this_thread::get_id();
  const std::string activation_token = platform::activation_token_from_environment();  // GTK's start takes it away
  // No argv: nothing of the command line reaches GTK's or GLib's option parsing.
  g_set_prgname("vantrel");
  if (!gtk_init_check(nullptr, nullptr)) throw FatalError("error while running the application: " + no_display());
  gdk_set_program_class("vantrel");  // the window's class, which the menu entry's StartupWMClass names
  use_classic_scrollbars();

  // Two web processes on one profile can lose the club's stored data: a second start ends before touching it.
  shell->local_data = local_data_folder(shell->app());
  if (!take_lock_or_bring_forward(shell->local_data, activation_token)) return 0;
  listen_for_later_starts(shell->local_data, on_later_start);

  // From here on a stop signal waits for the loop, which then ends at once. Kept after the loop: a second
  // signal during the exit steps is taken and ignored, so they finish.
  g_unix_signal_add(SIGTERM, on_stop_signal, nullptr);
  g_unix_signal_add(SIGINT, on_stop_signal, nullptr);

  shell->dispatch_context = shell->life.dispatch_context(shell->life.builder().invoke_key(), std::string(kAppOrigin));
  // The web engine's start (about 0.2 s) runs while the preload databases are opened: on a first start that
  // creates a file and waits for its syncs, which take as long again on a busy disk. Both end before any window.
  shell->life.set_up_modules(close_window_later, [&] { shell->web_context = make_web_context(shell->local_data); });
  g_shell = shell.get();
  g_idle_add(on_ready, nullptr);
  gtk_main();

  stop_later_starts();
  shell->life.exit_modules();  // "sql" interrupts and closes its pools here
  const ClosedAnswers answers = close_answers();
#ifdef VANTREL_WINDOW_TEST_HOOKS
  std::cout << "exit: " << answers.dropped << " answers came after the loop, " << answers.finished_off_main_thread
            << " were finished off the main thread" << std::endl;
#else
  (void)answers;
#endif
  g_shell = nullptr;
  g_object_unref(shell->web_context);
  return 0;
}

}  // namespace vantrel::shell::gtk
