#include "shell/window_module.h"

namespace vantrel::shell {

namespace {

// "plugin:window|close": a window may close itself only. Its other granted commands are not implemented.
class WindowModule final : public ServiceModule {
 public:
  explicit WindowModule(CloseWindow close) : close_(std::move(close)) {}
  std::string_view name() const override { return "window"; }
  bool has_command(std::string_view command) const override { return command == "close"; }
  void handle(CommandInput input, Reply reply) override {
    if (input.args.is_object() && input.args.contains("label")) {
      const auto& label = input.args["label"];
      if (!label.is_string() || label.get<std::string>() != input.window_label) {
        reply(make_error("window", "a window may close only itself"));
        return;
      }
    }
    reply(Json());
    close_(input.window_label);
  }

 private:
  CloseWindow close_;
};

}  // namespace

ServiceModulePtr make_window_module(CloseWindow close) { return std::make_shared<WindowModule>(std::move(close)); }

}  // namespace vantrel::shell
