// Finishing a URI scheme request: status, headers and a body whose bytes WebKit takes over. Main thread only.
// Needs webkit2gtk-4.1; nothing outside src/shell/gtk may include it.
#include "shell/gtk/scheme_answer.h"

#include <libsoup/soup.h>

namespace vantrel::shell::gtk {

namespace {

void free_body(gpointer body) { delete static_cast<std::string*>(body); }

// The body's bytes, owned by the GBytes from here on: a large answer is not copied once more on its way out.
GBytes* bytes_taking(std::string body) {
  auto* held = new std::string(std::move(body));
  return g_bytes_new_with_free_func(held->data(), held->size(), free_body, held);
}

}  // namespace

void finish_request(WebKitURISchemeRequest* request, int status, const std::string& content_type,
                    const std::vector<std::pair<std::string, std::string>>& headers, std::string body) {
  const auto size = static_cast<gint64>(body.size());
  GBytes* bytes = bytes_taking(std::move(body));
  GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
  WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, size);
  webkit_uri_scheme_response_set_status(response, static_cast<guint>(status), nullptr);
  SoupMessageHeaders* soup_headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  std::string type = content_type;
  for (const auto& [name, value] : headers) {
    if (g_ascii_strcasecmp(name.c_str(), "Content-Type") == 0) {
      type = value;
      continue;
    }
    soup_message_headers_append(soup_headers, name.c_str(), value.c_str());
  }
  if (!type.empty()) {
    webkit_uri_scheme_response_set_content_type(response, type.c_str());
    soup_message_headers_replace(soup_headers, "Content-Type", type.c_str());
  }
  webkit_uri_scheme_response_set_http_headers(response, soup_headers);  // takes the headers
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
  g_object_unref(stream);
  g_bytes_unref(bytes);
}

}  // namespace vantrel::shell::gtk
