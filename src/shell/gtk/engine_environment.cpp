// The web engine's process-wide choices that WebKit reads only from the environment, once per process.
// Must run before any thread starts: setenv is not safe beside threads that read the environment.
#include "shell/gtk/engine_environment.h"

#include <glib.h>

#include <initializer_list>

namespace vantrel::shell::gtk {

// WebKitGTK paints with Skia on the GPU by default. Where the GL is a software one (llvmpipe, as under Xvfb or
// on a machine without a usable GPU), each shader it compiles goes through LLVM: the first page took about
// 1.5 s longer to paint and the web process held about 75 MiB more than with CPU painting, while the page
// (forms and lists, two short dialog animations) gains nothing visible from GPU painting. Layers are still
// composited, so backdrop blurs and transforms render as before. A value already in the environment wins.
//
// The web inspector's variables would open a debugging server (on a TCP port, or over HTTP) through which any
// local account could run the page's commands: the product clears them; the test builds keep them for debugging.
void prepare_web_engine_environment() {
  g_setenv("WEBKIT_SKIA_ENABLE_CPU_RENDERING", "1", FALSE);
#ifndef VANTREL_WINDOW_TEST_HOOKS
  for (const char* name : {"WEBKIT_INSPECTOR_SERVER", "WEBKIT_INSPECTOR_HTTP_SERVER"}) g_unsetenv(name);
#endif
}

}  // namespace vantrel::shell::gtk
