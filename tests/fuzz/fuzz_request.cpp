// libFuzzer target: arbitrary command requests through the bridge's check and dispatch.
// Must never crash, hang or answer twice; no answer names an origin but the app's own; nothing nested past the
// limit is parsed.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "services/dialog/dialog_module.h"
#include "shell/dispatch.h"

namespace {

using namespace vantrel;

// Answers at once with what it got, so the dispatcher's whole road runs without touching the disk.
class Echo final : public shell::ServiceModule {
 public:
  explicit Echo(std::string name) : name_(std::move(name)) {}
  std::string_view name() const override { return name_; }
  bool has_command(std::string_view command) const override { return command.size() % 2 == 0; }
  void handle(shell::CommandInput input, shell::Reply reply) override {
    if (input.raw) reply(shell::Json(input.raw_body));
    else reply(input.args);
  }

 private:
  std::string name_;
};

struct World {
  context::PermissionAuthority authority{context::permission_manifests(), context::command_grant()};
  shell::ModuleRegistry modules;
  World() {
    for (const char* name : {"sql", "fs", "window", "shell"}) modules.add(std::make_shared<Echo>(name));
    modules.add(services::dialog::make_dialog_module());
    modules.mark_unavailable("autostart");
  }
};

const char* kHeaderNames[] = {"Content-Type",     "Vantrel-Invoke-Key", "Origin",
                              "Vantrel-Callback", "Vantrel-Error",      "path",
                              "options",          "content-type"};
const char* kOrigins[] = {
    "vantrel://localhost", "https://evil.example", "vantrel://LOCALHOST:0", "null", "vantrel://localhost.evil.example",
    "http://localhost"};
const char* kCommands[] = {"plugin%3Asql%7Cselect",       "plugin%3Afs%7Cwrite_file", "plugin%3Awindow%7Cclose",
                           "plugin%3Aautostart%7Cenable", "plugin%3Adialog%7Cask",    "plugin%3Ashell%7Copen"};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static World world;
  FuzzedDataProvider in(data, size);
  shell::Context context{"fuzz-key", "vantrel://localhost", &world.authority, &world.modules};

  shell::Request request;
  request.method = in.PickValueInArray({"POST", "OPTIONS", "GET", "post", ""});
  request.path = in.ConsumeBool() ? in.PickValueInArray(kCommands) : in.ConsumeRandomLengthString(200);
  // Mostly well-formed requests with one field changed, so the later checks are reached too.
  if (in.ConsumeBool()) {
    request.headers = {{"Content-Type", in.ConsumeBool() ? "application/json" : "application/octet-stream"},
                       {"Vantrel-Invoke-Key", "fuzz-key"},
                       {"Origin", in.PickValueInArray(kOrigins)},
                       {"Vantrel-Callback", "1"},
                       {"Vantrel-Error", "2"}};
  }
  int extra = in.ConsumeIntegralInRange(0, 4);
  for (int i = 0; i < extra; ++i)
    request.headers.emplace_back(in.PickValueInArray(kHeaderNames), in.ConsumeRandomLengthString(100));
  request.window_label = in.ConsumeBool() ? "main" : in.ConsumeRandomLengthString(10);
  request.webview_label = request.window_label;
  // Bodies nested far past the bridge's limit must be refused, never parsed: deep ones once overflowed the stack.
  const std::size_t wrap = in.ConsumeBool() ? in.ConsumeIntegralInRange<std::size_t>(0, 200000) : 0;
  // Bodies past the JSON limit (8 MiB) are the bridge's tests' (RequestLimits): one here would cost more than
  // thousands of small inputs.
  request.body = std::string(wrap, '[') + in.ConsumeRemainingBytesAsString() + std::string(wrap, ']');

  int calls = 0;
  shell::dispatch(std::move(request), context, [&](shell::Answer answer) {
    ++calls;
    if (answer.status < 100 || answer.status > 599) std::abort();
    if (!answer.answered && !answer.body.empty()) std::abort();
    // The echo hands back what was parsed: nothing nested past the limit may have been.
    if (answer.status == 200 && shell::json_nesting_exceeds(answer.body, shell::kMaxJsonDepth)) std::abort();
    for (const auto& [name, value] : answer.headers)
      if (name == "Access-Control-Allow-Origin" && value != "vantrel://localhost") std::abort();
  });
  if (calls != 1) std::abort();  // every reply here is synchronous
  return 0;
}
