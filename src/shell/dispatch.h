// Bridge checks and dispatch: one pure function from a command request to an answer.
// No GTK here; src/shell/gtk (WebKit's URI scheme) and the loopback test host adapt their requests to it and back.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "context/permission_authority.h"
#include "shell/module_registry.h"
#include "shell/refusal.h"
#include "shell/service_module.h"

namespace vantrel::shell {

// One request to the command endpoint, as the transport received it.
struct Request {
  std::string method;  // "POST", "OPTIONS", ...
  // The path after the endpoint base: the URL-encoded command key, with or without a leading "/"
  // ("plugin%3Asql%7Cselect"); a query part ("?...") is ignored.
  std::string path;
  // Every header as received (names in any case). The Origin header is read from here, like the others;
  // a value is kept as raw bytes, so a transport that cannot give one as text passes it as it came.
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;           // raw bytes
  std::string window_label;   // label of the window whose web view sent the request ("main"); empty when the
                              // transport no longer knows that web view
  std::string webview_label;  // label of that web view (same as the window's here)
};

// What goes back to the transport. `answered` false means the request gets no answer (a wrong key): the
// transport still finishes it with `status` 204 and an empty body, which the page's bridge ignores.
struct Answer {
  int status = 200;
  std::vector<std::pair<std::string, std::string>> headers;  // Content-Type and the CORS headers
  std::string body;
  bool answered = true;
};

// The body limit for a request of that Content-Type header: kMaxJsonBodyBytes for JSON, else kMaxBodyBytes (a
// file's bytes, or a type the checks refuse anyway).
std::size_t max_body_bytes(std::optional<std::string_view> content_type);

// True when `json`, read as JSON text, opens more than `limit` arrays and objects inside one another.
// Brackets inside strings do not count; the text need not be valid JSON.
bool json_nesting_exceeds(std::string_view json, std::size_t limit);

// Everything the checks compare a request with. The pointers must outlive every dispatch.
struct Context {
  std::string invoke_key;  // this process's key
  std::string app_origin;  // "vantrel://localhost" (desktop) or "http://vantrel.localhost:PORT" (test host)
  const context::PermissionAuthority* authority = nullptr;
  const ModuleRegistry* modules = nullptr;
};

// A request that passed every check, ready for its module.
struct CheckedCommand {
  std::string key;     // "plugin:sql|select"
  std::string module;  // "sql"
  std::string origin;  // the Origin header when it is the app's own, for the CORS headers; else empty
  CommandInput input;
};

// The checks alone, in order: method, preflight, the sending web view, content type, key header, Origin, callback
// numbers, key value, grant, module and command. A refusal or the preflight comes back as the Answer to send; a command
// that may run comes back checked. Never throws; never runs a command. A wrong key also writes one line on stderr. The
// body is moved into the checked command, never copied.
std::variant<Answer, CheckedCommand> check_request(Request request, const Context& context);

// Checks `request` and, when it may run, hands it to its module. `done` is called exactly once with the
// answer: at once (before dispatch returns) for a refusal, the preflight or a wrong key, and otherwise when
// the module replies, which may be later and on another thread. A module that throws or replies an Error is
// answered 400 with the error's text; a success is 200 with the JSON result.
void dispatch(Request request, const Context& context, const std::function<void(Answer)>& done);

// The answer to a module's reply for a checked command (used by dispatch; public for the adapters' tests).
// JSON text is moved into the body as it stands.
Answer answer_for_reply(const CheckedCommand& command, Result<ReplyValue> reply);

// Compares two keys in time that depends only on their lengths.
bool keys_equal(std::string_view a, std::string_view b);

}  // namespace vantrel::shell
