// The dialog module: a name and no commands.
// No GTK here.
#include "services/dialog/dialog_module.h"

namespace vantrel::services::dialog {

namespace {

class DialogModule final : public shell::ServiceModule {
 public:
  std::string_view name() const override { return "dialog"; }
  bool has_command(std::string_view) const override { return false; }
  void handle(shell::CommandInput input, shell::Reply reply) override {
    reply(make_error("not_found", "Command " + input.command + " not found"));
  }
};

}  // namespace

std::shared_ptr<shell::ServiceModule> make_dialog_module() { return std::make_shared<DialogModule>(); }

}  // namespace vantrel::services::dialog
