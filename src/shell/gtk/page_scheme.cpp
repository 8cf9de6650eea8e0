// The "vantrel" scheme: answers the page's files from the embedded table. Main thread only.
// Needs webkit2gtk-4.1; the look-up rules live in src/context/embedded_files, which knows nothing of WebKit.
#include "shell/gtk/page_scheme.h"

#include <string>
#include <utility>

#include "context/embedded_files.h"
#include "shell/app_address.h"
#include "shell/gtk/scheme_answer.h"
#include "shell/gtk/shell_state.h"

namespace vantrel::shell::gtk {

void on_page_request(WebKitURISchemeRequest* request, gpointer) {
  if (g_shell == nullptr) return;
  const std::string uri = webkit_uri_scheme_request_get_uri(request);
  auto page = context::handle_page_request(*g_shell->app().embedded_files,
                                           std::string(path_after_origin(uri, kAppOrigin).value_or("")));
  finish_request(request, page.status, page.content_type, {{"Access-Control-Allow-Origin", std::string(kAppOrigin)}},
                 std::move(page.body));
}

}  // namespace vantrel::shell::gtk
