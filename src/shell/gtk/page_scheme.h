// The "vantrel" scheme: the embedded page's files. Main thread only.
// Needs gtk+-3.0 or webkit2gtk-4.1; nothing outside src/shell/gtk may include them.
#pragma once

#include <webkit2/webkit2.h>

namespace vantrel::shell::gtk {

void on_page_request(WebKitURISchemeRequest* request, gpointer);

}  // namespace vantrel::shell::gtk
