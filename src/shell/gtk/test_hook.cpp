// Test builds only: runs the probe script named by VANTREL_TEST_PROBE in the loaded page.
// Needs webkit2gtk-4.1; the product `vantrel` is built without this file.
#include "shell/gtk/test_hook.h"

#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

namespace vantrel::shell::gtk {

namespace {

void on_probe_done(GObject* view, GAsyncResult* result, gpointer) {
  GError* error = nullptr;
  JSCValue* value = webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(view), result, &error);
  if (value == nullptr) {
    std::cout << "probe failed: " << (error ? error->message : "unknown") << std::endl;
    if (error) g_error_free(error);
    return;
  }
  char* json = jsc_value_to_json(value, 0);
  std::cout << "probe: " << (json ? json : "null") << std::endl;
  g_free(json);
  g_object_unref(value);
}

void on_load_changed_for_probe(WebKitWebView* view, WebKitLoadEvent event, gpointer) {
  static bool ran = false;  // once per process: a page that reloads itself does not run it twice
  if (event != WEBKIT_LOAD_FINISHED || ran) return;
  const char* path = g_getenv("VANTREL_TEST_PROBE");
  if (path == nullptr) return;
  ran = true;
  std::ifstream in(path);
  std::stringstream body;
  body << in.rdbuf();
  const std::string source = body.str();
  webkit_web_view_call_async_javascript_function(view, source.c_str(), static_cast<gssize>(source.size()), nullptr,
                                                 nullptr, nullptr, nullptr, on_probe_done, nullptr);
}

}  // namespace

void install_test_hook(WebKitWebView* view) {
  g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed_for_probe), nullptr);
}

}  // namespace vantrel::shell::gtk
