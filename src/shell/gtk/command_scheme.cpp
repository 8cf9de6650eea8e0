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

enum class BodyRead { Complete, Failed, TooLarge };

// Reads the whole request body into `body` (/* OUT: */), stopping as soon as it grows past kMaxBodyBytes. On a
// read error answers Failed with its message in `error_text`: a cut body must never reach a command (a file
// write would store it cut).
BodyRead read_body(WebKitURISchemeRequest* request, std::string& body, std::string& error_text) {
  GInputStream* stream = webkit_uri_scheme_request_get_http_body(request);
  if (stream == nullptr) return BodyRead::Complete;
  char buffer[65536];
  BodyRead outcome = BodyRead::Complete;
  for (;;) {
    GError* error = nullptr;
    const gssize got = g_input_stream_read(stream, buffer, sizeof buffer, nullptr, &error);
    if (got < 0) {
      error_text = error ? error->message : "unknown error";
      if (error) g_error_free(error);
      outcome = BodyRead::Failed;
      break;
    }
    if (got == 0) break;
    if (body.size() + static_cast<std::size_t>(got) > kMaxBodyBytes) {
      std::string().swap(body);
      outcome = BodyRead::TooLarge;
      break;
    }
    body.append(buffer, static_cast<std::size_t>(got));
  }
  g_object_unref(stream);
  return outcome;
}

// A declared length beyond the limit is refused before a byte is read.
bool declares_too_large_body(SoupMessageHeaders* headers) {
  return headers != nullptr && soup_message_headers_get_encoding(headers) == SOUP_ENCODING_CONTENT_LENGTH &&
         soup_message_headers_get_content_length(headers) > static_cast<goffset>(kMaxBodyBytes);
}

void refuse_now(WebKitURISchemeRequest* request, int status, const std::string& text) {
  finish_request(request, status, "text/plain; charset=utf-8",
                 {{"Access-Control-Allow-Origin", std::string(kAppOrigin)}}, text);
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
  SoupMessageHeaders* headers = webkit_uri_scheme_request_get_http_headers(request);
  if (headers != nullptr) {
    SoupMessageHeadersIter iter;
    const char* name = nullptr;
    const char* value = nullptr;
    soup_message_headers_iter_init(&iter, headers);
    while (soup_message_headers_iter_next(&iter, &name, &value)) r.headers.emplace_back(name, value);
  }
  const auto too_large = [&] {
    refuse_now(request, refusal_status(Refusal::BodyTooLarge), refusal_text(Refusal::BodyTooLarge));
  };
  if (declares_too_large_body(headers)) return too_large();
  std::string error_text;
  switch (read_body(request, r.body, error_text)) {
    case BodyRead::Complete: break;
    case BodyRead::TooLarge: return too_large();
    case BodyRead::Failed: return refuse_now(request, 500, "the request body could not be read: " + error_text);
  }
  // The sender's label: the window that owns the requesting web view.
  WebKitWebView* view = webkit_uri_scheme_request_get_web_view(request);
  for (const auto& w : g_shell->windows) {
    if (w.view == view) r.window_label = r.webview_label = w.label;
  }
  g_object_ref(request);
  dispatch(std::move(r), g_shell->dispatch_context, [request](Answer answer) {
    // Answers may come from a worker thread; WebKit is main-thread only.
    g_main_context_invoke(nullptr, deliver_answer, new PendingAnswer{request, std::move(answer)});
  });
}

}  // namespace vantrel::shell::gtk
