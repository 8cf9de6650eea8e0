// Test builds only (VANTREL_WINDOW_TEST_HOOKS): VANTREL_TEST_PROBE names a file holding the body of an async
// function, run in the page once it has loaded; its JSON result goes to stdout as "probe: <json>".
// The product is built without this file.
#pragma once

#include <webkit2/webkit2.h>

namespace vantrel::shell::gtk {

void install_test_hook(WebKitWebView* view);

}  // namespace vantrel::shell::gtk
