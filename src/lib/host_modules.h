// The program's host modules and its setup hook, as the start-up routine adds them.
// No GTK here.
#pragma once

#include <functional>
#include <memory>

#include "context/app_context.h"
#include "lib/startup.h"
#include "shell/app_builder.h"

namespace vantrel::lib {

// Where modules created before the context exists find it once the shell is built. Filled by the program's
// run_shell step before any module is set up.
struct ContextSlot {
  const context::AppContext* context = nullptr;
};

// A module whose real implementation needs the context (the grant, the identifier, the service settings): it has
// its name from the start, so the builder orders and checks it, and makes the implementation at set-up.
std::shared_ptr<shell::ServiceModule> make_late_module(
    std::string name, std::shared_ptr<ContextSlot> slot,
    std::function<std::shared_ptr<shell::ServiceModule>(const context::AppContext&)> make);

// Adds "fs", "dialog", "sql" (with the host migrations under "sqlite:main.db"), "shell" in this order.
void add_host_modules(shell::AppBuilder& builder, const std::shared_ptr<ContextSlot>& slot);

// Makes $APPCONFIG and the databases in it the user's alone, before any module opens one: the folder is created
// when missing, tightened to 0700 and its files to 0600 when an earlier build left them open. Throws
// shell::FatalError naming the folder when another account owns it or it cannot be made. An unknown $APPCONFIG is
// left to the SQL module's own failure.
void make_config_folder_private(const context::AppContext& app);

// Adds the start-at-login module once the window exists; a failure is reported on stderr and start-up goes on.
shell::SetupHook setup_hook();

// Builds a shell from the assembled builder and the context, runs it, and answers the exit code.
using ShellRunner = std::function<int(shell::AppBuilder, context::AppContext)>;

// The program as assembled for any shell: the setup hook and the host modules in their order, the compiled
// context, a private $APPCONFIG, and `run_shell` for the transport (the GTK window, or the loopback test host).
// The late modules find the context once the shell is handed it.
StartupSteps program_assembly(ShellRunner run_shell);

}  // namespace vantrel::lib
