// The window shell on Linux: builds the shell from the builder and the context, runs the GTK main loop, and
// answers the exit code. The only place, with the rest of src/shell/gtk, that includes GTK or WebKit.
#pragma once

#include "context/app_context.h"
#include "shell/app_builder.h"

namespace vantrel::shell::gtk {

// Takes the single-instance lock, opens the display, sets the modules up (the core "window", then the builder's
// in order), creates the window "main" once the loop runs, runs the setup hook, and loops until the last
// window is gone; then runs every module's exit step and answers 0. Throws FatalError for a failure before
// the loop (no display, no folder, a module's set-up). A second instance for the same user asks the first to
// bring its window forward and answers 0 at once, touching nothing else of the first.
int build_and_run(AppBuilder builder, context::AppContext app);

}  // namespace vantrel::shell::gtk
