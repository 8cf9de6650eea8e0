// The core module "window": checks the arguments of "plugin:window|close" and closes through the given way.
// No GTK here: the window shell and the test host each hand it how a window closes.
#include "shell/window_module.h"

namespace vantrel::shell {

namespace {

Error invalid_label(const std::string& why) {
  return make_error("invalid_args", "invalid args `label` for command `close`: " + why);
}

// Its other granted commands are not implemented: the page sends only "close".
class WindowModule final : public ServiceModule {
 public:
  explicit WindowModule(CloseWindow close) : close_(std::move(close)) {}
  std::string_view name() const override { return "window"; }
  bool has_command(std::string_view command) const override { return command == "close"; }
  void handle(CommandInput input, Reply reply) override {
    if (!input.args.is_object()) return reply(invalid_label("invalid type: expected an object of arguments"));
    std::string label = input.window_label;
    if (const auto found = input.args.find("label"); found != input.args.end()) {
      if (!found->is_string()) return reply(invalid_label("invalid type: expected a string"));
      label = found->get<std::string>();
    }
    if (!close_(label)) return reply(make_error("not_found", "window not found"));
    reply(Json());
  }

 private:
  CloseWindow close_;
};

}  // namespace

ServiceModulePtr make_window_module(CloseWindow close) { return std::make_shared<WindowModule>(std::move(close)); }

}  // namespace vantrel::shell
