// The program's own start-up steps: its host modules, its setup hook and the GTK window shell.
// No GTK here; src/shell/gtk holds the shell.
#include "lib/host_modules.h"
#include "lib/startup.h"
#include "shell/gtk/window_shell.h"

namespace vantrel::lib {

StartupSteps program_steps() {
  StartupSteps steps;
  auto slot = std::make_shared<ContextSlot>();
  steps.register_modules = [slot](shell::AppBuilder& builder) {
    builder.setup(setup_hook());
    add_host_modules(builder, slot);
  };
  steps.run_shell = [slot](shell::AppBuilder builder, context::AppContext app) {
    // The shell keeps the context for the life of the loop; the late modules read it through the slot.
    auto held = std::make_shared<context::AppContext>(std::move(app));
    slot->context = held.get();
    return shell::gtk::build_and_run(std::move(builder), *held);
  };
  return steps;
}

}  // namespace vantrel::lib
