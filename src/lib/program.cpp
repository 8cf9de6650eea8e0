// The program's own start-up steps: its assembly run in the GTK window shell.
// No GTK here; src/shell/gtk holds the shell.
#include "lib/host_modules.h"
#include "lib/startup.h"
#include "shell/gtk/window_shell.h"

namespace vantrel::lib {

StartupSteps program_steps() { return program_assembly(shell::gtk::build_and_run); }

}  // namespace vantrel::lib
