// The "ipc" scheme: reads a command request, hands it to the dispatcher, finishes it on the main thread.
// Needs webkit2gtk-4.1; the checks themselves live in src/shell/dispatch, which knows nothing of WebKit.
#include "shell/gtk/command_scheme.h"

#include <libsoup/soup.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "shell/app_address.h"
#include "shell/dispatch.h"
#include "shell/gtk/scheme_answer.h"
#include "shell/gtk/shell_state.h"

namespace vantrel::shell::gtk {

namespace {

enum class BodyRead { Complete, Failed, TooLarge };

// Reads the whole request body into `body` (/* OUT: */), stopping as soon as it grows past `limit`. On a read
// error answers Failed with its message in `error_text`: a cut body must never reach a command (a file write
// would store it cut).
BodyRead read_body(WebKitURISchemeRequest* request, std::size_t limit, std::string& body, std::string& error_text) {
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
    if (body.size() + static_cast<std::size_t>(got) > limit) {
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
bool declares_too_large_body(SoupMessageHeaders* headers, std::size_t limit) {
  return headers != nullptr && soup_message_headers_get_encoding(headers) == SOUP_ENCODING_CONTENT_LENGTH &&
         soup_message_headers_get_content_length(headers) > static_cast<goffset>(limit);
}

void refuse_now(WebKitURISchemeRequest* request, int status, const std::string& text) {
  finish_request(request, status, "text/plain; charset=utf-8",
                 {{"Access-Control-Allow-Origin", std::string(kAppOrigin)}}, text);
}

struct PendingAnswer {
  WebKitURISchemeRequest* request;
  Answer answer;
};

// Answers wait here for the main thread, whichever thread they come from: WebKit is main-thread only, and once
// the loop has ended nothing may finish them on a worker.
struct AnswerQueue {
  std::mutex mutex;
  std::vector<std::unique_ptr<PendingAnswer>> waiting;
  bool drain_scheduled = false;
  bool closed = false;
};

AnswerQueue& answer_queue() {
  static auto* queue = new AnswerQueue;  // never destroyed: a worker may still reply while the process ends
  return *queue;
}

std::atomic<std::size_t> finished_off_main_thread{0};

void deliver_answer(std::unique_ptr<PendingAnswer> pending) {
  if (std::this_thread::get_id() != g_main_thread) ++finished_off_main_thread;
  // A request without an answer (a wrong key) is still finished, empty, so WebKit frees it; the bridge ignores 204.
  Answer& a = pending->answer;
  finish_request(pending->request, a.answered ? a.status : 204, {}, a.headers,
                 a.answered ? std::move(a.body) : std::string());
  g_object_unref(pending->request);
}

std::vector<std::unique_ptr<PendingAnswer>> take_waiting() {
  AnswerQueue& queue = answer_queue();
  std::lock_guard lock(queue.mutex);
  queue.drain_scheduled = false;
  return std::exchange(queue.waiting, {});
}

gboolean drain_answers(gpointer) {
  for (auto& pending : take_waiting()) deliver_answer(std::move(pending));
  return G_SOURCE_REMOVE;
}

void answer_later(std::unique_ptr<PendingAnswer> pending) {
  AnswerQueue& queue = answer_queue();
  std::lock_guard lock(queue.mutex);
  if (queue.closed) {
    (void)pending.release();  // left untouched: its web view and context are gone
    return;
  }
  queue.waiting.push_back(std::move(pending));
  if (!queue.drain_scheduled) {
    queue.drain_scheduled = true;
    // Ahead of the loop's other work: the page waits on each answer. Every answer follows its own request, so
    // this cannot starve the window's events.
    g_idle_add_full(G_PRIORITY_HIGH, drain_answers, nullptr, nullptr);
  }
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
  const char* type = headers != nullptr ? soup_message_headers_get_one(headers, "Content-Type") : nullptr;
  const std::size_t limit = max_body_bytes(type ? std::optional<std::string_view>(type) : std::nullopt);
  const auto too_large = [&] {
    const Refusal refusal = limit == kMaxBodyBytes ? Refusal::BodyTooLarge : Refusal::JsonBodyTooLarge;
    refuse_now(request, refusal_status(refusal), refusal_text(refusal));
  };
  if (declares_too_large_body(headers, limit)) return too_large();
  // A declared length is read into one buffer of that size, never grown (and copied) by doubling.
  if (headers != nullptr && soup_message_headers_get_encoding(headers) == SOUP_ENCODING_CONTENT_LENGTH)
    r.body.reserve(static_cast<std::size_t>(soup_message_headers_get_content_length(headers)));
  std::string error_text;
  switch (read_body(request, limit, r.body, error_text)) {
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
    auto pending = std::make_unique<PendingAnswer>(PendingAnswer{request, std::move(answer)});
    // At once when the loop's own thread answers (a refusal, a quick command); else through the loop.
    if (g_main_context_is_owner(g_main_context_default())) deliver_answer(std::move(pending));
    else answer_later(std::move(pending));
  });
}

ClosedAnswers close_answers() {
  ClosedAnswers closed;
  std::vector<std::unique_ptr<PendingAnswer>> dropped;
  {
    AnswerQueue& queue = answer_queue();
    std::lock_guard lock(queue.mutex);
    queue.closed = true;
    dropped = std::exchange(queue.waiting, {});
  }
  // Released unfinished, here on the main thread while the web context still exists: their views are gone.
  for (auto& pending : dropped) g_object_unref(pending->request);
  closed.dropped = dropped.size();
  closed.finished_off_main_thread = finished_off_main_thread;
  return closed;
}

}  // namespace vantrel::shell::gtk
