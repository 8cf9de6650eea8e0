// A host service module: a name, its commands ("plugin:<name>|<command>"), a set-up and an exit step.
// No GTK here: the window shell and the loopback test host both hand commands to modules through this.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>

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

// Called exactly once per request, from any thread: a JSON value, or an Error whose text is answered to the page.
using Reply = std::function<void(Result<Json>)>;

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

  // Run when the event loop has ended, in module order.
  virtual void exit() {}

  // A script the window injects into every page of the app origin after the bridge; empty for none.
  virtual std::string page_script() const { return {}; }
};

using ServiceModulePtr = std::shared_ptr<ServiceModule>;

}  // namespace vantrel::shell
