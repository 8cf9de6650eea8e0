// The program's host modules and its setup hook, as the start-up routine adds them.
// No GTK here.
#pragma once

#include <functional>
#include <memory>

#include "context/app_context.h"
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
void add_host_modules(shell::AppBuilder& builder, std::shared_ptr<ContextSlot> slot);

// Adds the start-at-login module once the window exists; a failure is reported on stderr and start-up goes on.
shell::SetupHook setup_hook();

}  // namespace vantrel::lib
