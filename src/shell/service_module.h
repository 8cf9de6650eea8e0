// A host service module: a name, its commands ("plugin:<name>|<command>"), a set-up and an exit step.
// No GTK here: the window shell and the loopback test host both hand commands to modules through this.
#pragma once

#include <concepts>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>

#include <nlohmann/json.hpp>

#include "core/result.h"

namespace vantrel::shell {

// Column order matters to the page, so JSON keeps insertion order everywhere.
using Json = nlohmann::ordered_json;

// One command request, already checked (origin, key, grant) by the dispatcher.
struct CommandInput {
  std::string command;                         // the command's own name, e.g. "execute"
  Json args = Json::object();                  // JSON arguments (an object), when the body was JSON
  std::string raw_body;                        // the raw bytes, when the body was application/octet-stream
  bool raw = false;                            // true when raw_body holds the body
  std::map<std::string, std::string> headers;  // request headers, names in lower case
  std::string window_label;                    // the label of the window that sent it ("main")
};

// JSON text a module wrote itself (a select's rows, straight from SQLite), answered as it stands.
struct JsonText {
  std::string text;
};

// What a module replies: a JSON value, or its own JSON text.
using ReplyValue = std::variant<Json, JsonText>;

// Called exactly once per request, from any thread: a JSON value, JSON text, or an Error whose text is
// answered to the page. A handler that takes `Result<Json>` alone still works: JSON text reaches it parsed.
class Reply {
 public:
  Reply() = default;

  template <class F>
  requires std::is_invocable_v<F&, Result<ReplyValue>> Reply(F handler)
      : handler_(std::move(handler)) {}  // NOLINT(google-explicit-constructor)

  template <class F>
  requires(!std::is_invocable_v<F&, Result<ReplyValue>> && std::is_invocable_v<F&, Result<Json>>)
      Reply(F handler)  // NOLINT(google-explicit-constructor)
      : handler_([handler = std::move(handler)](Result<ReplyValue> reply) mutable {
          if (!reply.ok()) return handler(Result<Json>(reply.error()));
          if (auto* json = std::get_if<Json>(&reply.value())) return handler(Result<Json>(std::move(*json)));
          Json parsed = Json::parse(std::get<JsonText>(reply.value()).text, nullptr, false);
          if (parsed.is_discarded()) return handler(Result<Json>(Error{"internal", "the reply is not JSON"}));
          handler(Result<Json>(std::move(parsed)));
        }) {}

  void operator()(Result<Json> reply) const {
    if (!reply.ok()) return handler_(Result<ReplyValue>(reply.error()));
    handler_(Result<ReplyValue>(ReplyValue(std::move(reply).value())));
  }
  void operator()(Result<ReplyValue> reply) const { handler_(std::move(reply)); }
  // Exact, so an Error picks neither Result above.
  template <class E>
  requires std::same_as<std::remove_cvref_t<E>, Error>
  void operator()(E&& error) const { handler_(Result<ReplyValue>(Error(std::forward<E>(error)))); }

  explicit operator bool() const { return static_cast<bool>(handler_); }

 private:
  std::function<void(Result<ReplyValue>)> handler_;
};

class ServiceModule {
 public:
  virtual ~ServiceModule() = default;

  virtual std::string_view name() const = 0;

  // True when this module implements that command; the dispatcher answers "Command ... not found" otherwise.
  virtual bool has_command(std::string_view command) const = 0;

  // Called on the dispatching thread. Slow work must go to a worker thread; `reply` may be called from there.
  virtual void handle(CommandInput input, Reply reply) = 0;

  // Run once when the shell is built (or at once for a module added while running). A failure is fatal at start-up.
  virtual Result<void> setup() { return {}; }

  // Called before setup() when the shell has its own start to make meanwhile: set-up work that mostly waits (on
  // the disk) may begin here on a thread of the module's, and setup() then waits for it and answers its outcome.
  virtual void begin_setup() {}

  // Run when the event loop has ended, in module order.
  virtual void exit() {}

  // A script the window injects into every page of the app origin after the bridge; empty for none.
  virtual std::string page_script() const { return {}; }
};

using ServiceModulePtr = std::shared_ptr<ServiceModule>;

}  // namespace vantrel::shell
