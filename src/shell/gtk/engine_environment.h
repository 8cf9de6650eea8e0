// The web engine's process-wide choices that WebKit reads only from the environment, once per process.
// Must run before any thread starts and before the first web process is spawned.
#pragma once

namespace vantrel::shell::gtk {

// Has the web processes paint on the CPU, unless the user's environment already chose, and (in the product)
// clears the web inspector's variables. Cannot fail.
void prepare_web_engine_environment();

}  // namespace vantrel::shell::gtk
