// The life of a shell, whatever carries its pages and commands: adding a module, the order of the set-up, the
// setup hook and the exit steps. No GTK here; the window (src/shell/gtk) and the loopback test host each hold one
// and supply only their transport: how a window closes, the invoke key and origin they check, and their loop.
#pragma once

#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "context/app_context.h"
#include "shell/app_builder.h"
#include "shell/dispatch.h"
#include "shell/window_module.h"

namespace vantrel::shell {

// In this order: set_up_modules() before any window exists; the transport makes its windows; run_setup_hook();
// the loop runs; exit_modules() once it has ended.
class RunningShell final : public RunningApp {
 public:
  RunningShell(AppBuilder builder, context::AppContext app);

  const context::AppContext& context() const override { return app_; }
  const AppBuilder& builder() const { return builder_; }
  const ModuleRegistry& registry() const { return registry_; }

  // Sets `module` up and, when that succeeds, registers it and keeps it for the exit steps. A module whose set-up
  // fails is dropped: its commands answer "plugin NAME not found".
  Result<void> add_module(ServiceModulePtr module) override;

  // The core module "window", closing through `close`, then the builder's modules in their order, each set up as
  // it is added. Throws FatalError("error while running the application: ...") at the first set-up that fails.
  // With `meanwhile`, every module's set-up is begun first, `meanwhile` runs while their threads work, and then
  // each is set up (waited for) in order, so the first failure in module order is still the one reported.
  void set_up_modules(CloseWindow close, const std::function<void()>& meanwhile = {});

  // The scripts of the modules set up so far, in their order, for the transport to inject into every page.
  std::vector<std::string> page_scripts() const;

  // Once every configured window exists: the builder's setup hook, once. Throws FatalError("Failed to setup app: ...")
  // when it fails.
  void run_setup_hook();

  // Every set-up module's exit step, in module order, once; later calls do nothing. From any thread.
  void exit_modules();

  // What the checks compare a request with: this transport's key and app origin, the grant and the modules.
  Context dispatch_context(std::string invoke_key, std::string app_origin) const;

 private:
  AppBuilder builder_;
  context::AppContext app_;
  ModuleRegistry registry_;
  mutable std::mutex mutex_;
  std::vector<ServiceModulePtr> set_up_;  // every module whose set-up ran, in order, for the exit steps
  bool hook_ran_ = false;
  std::once_flag exited_;
};

}  // namespace vantrel::shell
