// The "vantrel" scheme: the embedded page's files. Main thread only.
#pragma once

#include <webkit2/webkit2.h>

namespace vantrel::shell::gtk {

void on_page_request(WebKitURISchemeRequest* request, gpointer);

}  // namespace vantrel::shell::gtk
