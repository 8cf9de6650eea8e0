// The "ipc" scheme: command requests, read and handed to the dispatcher; answers come back on the main thread.
#pragma once

#include <webkit2/webkit2.h>

namespace vantrel::shell::gtk {

void on_command_request(WebKitURISchemeRequest* request, gpointer);

}  // namespace vantrel::shell::gtk
