#include "shell/gtk/command_scheme.h"

#include <libsoup/soup.h>

#include <memory>
#include <string>

#include "shell/app_address.h"
#include "shell/dispatch.h"
#include "shell/gtk/scheme_answer.h"
#include "shell/gtk/shell_state.h"

namespace vantrel::shell::gtk {

namespace {

// Reads the whole request body into `body` (/* OUT: */). On a read error answers false with its message in
// `error_text`: a cut body must never reach a command (a file write would store it cut).
bool read_body(WebKitURISchemeRequest* request, std::string& body, std::string& error_text) {
  GInputStream* stream = webkit_uri_scheme_request_get_http_body(request);
  if (stream == nullptr) return true;
  char buffer[65536];
  bool complete = true;
  for (;;) {
    GError* error = nullptr;
    const gssize got = g_input_stream_read(stream, buffer, sizeof buffer, nullptr, &error);
    if (got < 0) {
      error_text = error ? error->message : "unknown error";
      if (error) g_error_free(error);
      complete = false;
      break;
    }
    if (got == 0) break;
    body.append(buffer, static_cast<std::size_t>(got));
  }
  g_object_unref(stream);
  return complete;
}

struct PendingAnswer {
  WebKitURISchemeRequest* request;
  Answer answer;
};

gboolean deliver_answer(gpointer data) {
  std::unique_ptr<PendingAnswer> pending(static_cast<PendingAnswer*>(data));
  // A request without an answer (a wrong key) is still finished, empty, so WebKit frees it; the bridge ignores 204.
  const Answer& a = pending->answer;
  finish_request(pending->request, a.answered ? a.status : 204, {}, a.headers, a.answered ? a.body : std::string());
  g_object_unref(pending->request);
  return G_SOURCE_REMOVE;
}

}  // namespace

void on_command_request(WebKitURISchemeRequest* request, gpointer) {
  if (g_shell == nullptr) return;
  Request r;
  const char* method = webkit_uri_scheme_request_get_http_method(request);
  r.method = method ? method : "GET";
  r.path = std::string(path_after_origin(webkit_uri_scheme_request_get_uri(request), kEndpointOrigin).value_or(""));
  if (SoupMessageHeaders* headers = webkit_uri_scheme_request_get_http_headers(request)) {
    SoupMessageHeadersIter iter;
    const char* name = nullptr;
    const char* value = nullptr;
    soup_message_headers_iter_init(&iter, headers);
    while (soup_message_headers_iter_next(&iter, &name, &value)) r.headers.emplace_back(name, value);
  }
  if (std::string error_text; !read_body(request, r.body, error_text)) {
    finish_request(request, 500, "text/plain; charset=utf-8",
                   {{"Access-Control-Allow-Origin", std::string(kAppOrigin)}},
                   "the request body could not be read: " + error_text);
    return;
  }
  // The sender's label: the window that owns the requesting web view.
  WebKitWebView* view = webkit_uri_scheme_request_get_web_view(request);
  for (const auto& w : g_shell->windows) {
    if (w.view == view) r.window_label = r.webview_label = w.label;
  }
  g_object_ref(request);
  dispatch(r, g_shell->dispatch_context, [request](Answer answer) {
    // Answers may come from a worker thread; WebKit is main-thread only.
    g_main_context_invoke(nullptr, deliver_answer, new PendingAnswer{request, std::move(answer)});
  });
}

}  // namespace vantrel::shell::gtk
