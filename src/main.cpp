// The process entry of Vantrel: the start-up routine under the runtime's start routine.
// Reads nothing of the command line: the start-at-login entry's arguments have no effect.
#include "lib/startup.h"
#include "shell/gtk/engine_environment.h"

int main(int /*argc*/, char** /*argv*/) {
  vantrel::shell::gtk::prepare_web_engine_environment();  // before any thread exists
  return vantrel::lib::start_runtime([] { return vantrel::lib::run(vantrel::lib::program_steps()); });
}
