// Finishing a WebKit URI scheme request with a status, headers and a body. Main thread only.
// Needs gtk+-3.0 or webkit2gtk-4.1; nothing outside src/shell/gtk may include them.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include <webkit2/webkit2.h>

namespace vantrel::shell::gtk {

// A "Content-Type" among `headers` wins over `content_type`. The body is handed to WebKit as it is, not copied.
void finish_request(WebKitURISchemeRequest* request, int status, const std::string& content_type,
                    const std::vector<std::pair<std::string, std::string>>& headers, std::string body);

}  // namespace vantrel::shell::gtk
