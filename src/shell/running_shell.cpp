// The shell's life shared by the window and the loopback test host: modules set up in order, the setup hook once,
// the exit steps once. No GTK here.
#include "shell/running_shell.h"

#include <utility>

namespace vantrel::shell {

// Modules go from the builder through add_module into two places: the registry, handed to the
// dispatch checks, and set_up_, which the page scripts and exit steps walk in set-up order. The
// mutex guards set_up_, which one thread may read while another adds a module. A failed set-up is
// a Result from add_module; the start-up steps turn it into a FatalError.
RunningShell::RunningShell(AppBuilder builder, context::AppContext app)
    : builder_(std::move(builder)), app_(std::move(app)) {}

Result<void> RunningShell::add_module(ServiceModulePtr module) {
  check_module_name(module->name());
  if (auto done = module->setup(); !done) {
    registry_.mark_unavailable(std::string(module->name()));
    return done;
  }
  registry_.add(module);
  std::lock_guard lock(mutex_);
  set_up_.push_back(std::move(module));
  return {};
}

void RunningShell::set_up_modules(CloseWindow close, const std::function<void()>& meanwhile) {
  std::vector<ServiceModulePtr> modules{make_window_module(std::move(close))};
  modules.insert(modules.end(), builder_.modules().begin(), builder_.modules().end());
  if (meanwhile) {
    for (const auto& module : modules) module->begin_setup();
    meanwhile();
  }
  for (const auto& module : modules) {
    if (auto done = add_module(module); !done)
      throw FatalError("error while running the application: " + done.error().text);
  }
}

std::vector<std::string> RunningShell::page_scripts() const {
  std::vector<std::string> scripts;
  std::lock_guard lock(mutex_);
  for (const auto& module : set_up_) {
    std::string script = module->page_script();
    if (!script.empty()) scripts.push_back(std::move(script));
  }
  return scripts;
}

void RunningShell::run_setup_hook() {
  // The flag is set before the hook is called, so a second call returns even when the first one
  // threw.
  if (std::exchange(hook_ran_, true) || !builder_.setup_hook()) return;
  if (auto done = builder_.setup_hook()(*this); !done) throw FatalError("Failed to setup app: " + done.error().text);
}

void RunningShell::exit_modules() {
  std::call_once(exited_, [this] {
    std::vector<ServiceModulePtr> modules;
    {
      std::lock_guard lock(mutex_);
      // Copied under the lock and run outside it: an exit step that calls page_scripts() or
      // add_module() would otherwise deadlock on the mutex.
      modules = set_up_;
    }
    for (const auto& module : modules) module->exit();
  });
}

Context RunningShell::dispatch_context(std::string invoke_key, std::string app_origin) const {
  // The registry goes in as a bare pointer, so this shell must outlive the context.
  return Context{std::move(invoke_key), std::move(app_origin), app_.authority.get(), &registry_};
}

}  // namespace vantrel::shell
