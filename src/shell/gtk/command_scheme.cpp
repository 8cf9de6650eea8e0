// The "ipc" scheme: reads a command request, hands it to the dispatcher, finishes it on the main thread.
// Needs webkit2gtk-4.1; the checks themselves live in src/shell/dispatch, which knows nothing of WebKit.
#include "shell/gtk/command_scheme.h"

#include <libsoup/soup.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "shell/app_address.h"
#include "shell/body_buffer.h"
#include "shell/dispatch.h"
#include "shell/gtk/scheme_answer.h"
#include "shell/gtk/shell_state.h"

namespace vantrel::shell::gtk {

namespace {

// A declared length beyond the limit is refused before a byte is read.
bool declares_too_large_body(SoupMessageHeaders* headers, std::size_t limit) {
  return headers != nullptr && soup_message_headers_get_encoding(headers) == SOUP_ENCODING_CONTENT_LENGTH &&
         soup_message_headers_get_content_length(headers) > static_cast<goffset>(limit);
}

std::optional<std::size_t> declared_length(SoupMessageHeaders* headers) {
  if (headers == nullptr || soup_message_headers_get_encoding(headers) != SOUP_ENCODING_CONTENT_LENGTH)
    return std::nullopt;
  return static_cast<std::size_t>(soup_message_headers_get_content_length(headers));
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

void refuse_too_large(WebKitURISchemeRequest* request, std::size_t limit) {
  const Refusal refusal = limit == kMaxBodyBytes ? Refusal::BodyTooLarge : Refusal::JsonBodyTooLarge;
  refuse_now(request, refusal_status(refusal), refusal_text(refusal));
}

void dispatch_request(WebKitURISchemeRequest* request, Request r) {
  if (g_shell == nullptr) return;
  g_object_ref(request);
  dispatch(std::move(r), g_shell->dispatch_context, [request](Answer answer) {
    auto pending = std::make_unique<PendingAnswer>(PendingAnswer{request, std::move(answer)});
    // At once when the loop's own thread answers (a refusal, a quick command); else through the loop.
    if (g_main_context_is_owner(g_main_context_default())) deliver_answer(std::move(pending));
    else answer_later(std::move(pending));
  });
}

// A body being read from the main loop, a piece at a time as it comes, so that no body holds the window and the
// commands beside it. Main thread only.
struct BodyReading {
  WebKitURISchemeRequest* request;  // a reference held until the body is read
  GInputStream* stream;             // likewise
  Request command;
  BodyBuffer body;
  std::size_t limit;
  bool abandoned = false;  // the loop has ended: nothing is finished any more
  char piece[65536] = {};
};

std::set<BodyReading*>& readings() {
  static auto* pending = new std::set<BodyReading*>;  // never destroyed, like the answer queue
  return *pending;
}

void end_reading(BodyReading* reading) {
  readings().erase(reading);
  if (reading->stream != nullptr) g_object_unref(reading->stream);
  if (reading->request != nullptr) g_object_unref(reading->request);
  delete reading;
}

void read_next_piece(BodyReading* reading);

void on_piece(GObject* source, GAsyncResult* result, gpointer data) {
  auto* reading = static_cast<BodyReading*>(data);
  GError* error = nullptr;
  const gssize got = g_input_stream_read_finish(G_INPUT_STREAM(source), result, &error);
  if (reading->abandoned) {
    if (error) g_error_free(error);
    delete reading;  // its references were let go when the loop ended
    return;
  }
  if (got < 0) {
    // A cut body must never reach a command: a file write would store it cut.
    const std::string text = error ? error->message : "unknown error";
    if (error) g_error_free(error);
    refuse_now(reading->request, 500, "the request body could not be read: " + text);
    return end_reading(reading);
  }
  if (got == 0) {
    reading->command.body = reading->body.take();
    dispatch_request(reading->request, std::move(reading->command));
    return end_reading(reading);
  }
  if (!reading->body.append(std::string_view(reading->piece, static_cast<std::size_t>(got)))) {
    refuse_too_large(reading->request, reading->limit);
    return end_reading(reading);
  }
  read_next_piece(reading);
}

void read_next_piece(BodyReading* reading) {
  g_input_stream_read_async(reading->stream, reading->piece, sizeof reading->piece, G_PRIORITY_DEFAULT, nullptr,
                            on_piece, reading);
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
  if (declares_too_large_body(headers, limit)) return refuse_too_large(request, limit);
  // The sender's label: the window that owns the requesting web view.
  WebKitWebView* view = webkit_uri_scheme_request_get_web_view(request);
  for (const auto& w : g_shell->windows) {
    if (w.view == view) r.window_label = r.webview_label = w.label;
  }
  GInputStream* stream = webkit_uri_scheme_request_get_http_body(request);
  if (stream == nullptr) return dispatch_request(request, std::move(r));
  g_object_ref(request);
  auto* reading = new BodyReading{request, stream, std::move(r), BodyBuffer(limit, declared_length(headers)), limit};
  readings().insert(reading);
  read_next_piece(reading);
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
  // A body still being read is let go too; its read, if it ever ends, only frees what is left of it.
  for (BodyReading* reading : std::exchange(readings(), {})) {
    reading->abandoned = true;
    g_object_unref(std::exchange(reading->stream, nullptr));
    g_object_unref(std::exchange(reading->request, nullptr));
  }
  closed.dropped = dropped.size();
  closed.finished_off_main_thread = finished_off_main_thread;
  return closed;
}

}  // namespace vantrel::shell::gtk
