// The program's host modules, in their order, and the setup hook that adds start at login.
// No GTK here.
#include "lib/host_modules.h"

#include <iostream>

#include "platform/files.h"
#include "platform/folders.h"
#include "services/autostart/autostart_module.h"
#include "services/dialog/dialog_module.h"
#include "services/fs/fs_module.h"
#include "services/shell_open/shell_open_module.h"
#include "services/sql/sql_module.h"

namespace vantrel::lib {

namespace {

// Assembles the host modules, the setup hook and the start-up steps, and bridges a gap in time:
// modules are registered with the builder before the context exists. A late module holds a name, a
// slot and a factory until begin_setup() or setup() finds the context in the slot and makes the
// implementation, which then receives the forwarded calls. program_assembly() shares one slot
// between its two steps: registration hands it to the late modules, and run_shell fills it before
// the shell starts. Module set-up must come after that, or setup() answers an error.
class LateModule final : public shell::ServiceModule {
 public:
  LateModule(std::string name, std::shared_ptr<ContextSlot> slot,
             std::function<std::shared_ptr<shell::ServiceModule>(const context::AppContext&)> make)
      : name_(std::move(name)), slot_(std::move(slot)), make_(std::move(make)) {}

  std::string_view name() const override { return name_; }
  bool has_command(std::string_view command) const override { return inner_ && inner_->has_command(command); }
  void handle(shell::CommandInput input, shell::Reply reply) override {
    // A command that arrives before the implementation is made gets an error reply instead of a
    // call through a null pointer.
    if (!inner_) return reply(make_error("plugin", "plugin " + name_ + " not found"));
    inner_->handle(std::move(input), std::move(reply));
  }
  void begin_setup() override {
    // The test of inner_ keeps a repeated call from replacing an implementation already made.
    if (slot_->context == nullptr || inner_) return;  // setup() reports the missing context
    inner_ = make_(*slot_->context);
    inner_->begin_setup();
  }
  Result<void> setup() override {
    if (slot_->context == nullptr) return make_error("setup", "the module " + name_ + " was set up without a context");
    // Covers a setup() without an earlier begin_setup(); otherwise the implementation made there
    // is kept.
    if (!inner_) inner_ = make_(*slot_->context);
    return inner_->setup();
  }
  void exit() override {
    if (inner_) inner_->exit();
  }
  std::string page_script() const override { return inner_ ? inner_->page_script() : std::string(); }

 private:
  std::string name_;
  std::shared_ptr<ContextSlot> slot_;
  std::function<std::shared_ptr<shell::ServiceModule>(const context::AppContext&)> make_;
  std::shared_ptr<shell::ServiceModule> inner_;  // set once, on the main thread, before any command
};

// Settings that are no object, or have no "preload", give an empty list. An item that is not a
// string makes get() throw.
std::vector<std::string> preload_of(const context::AppContext& app) {
  std::vector<std::string> preload;
  const auto settings = app.config.service_settings("sql");
  if (settings.is_object() && settings.contains("preload")) {
    for (const auto& item : settings["preload"]) preload.push_back(item.get<std::string>());
  }
  return preload;
}

}  // namespace

std::shared_ptr<shell::ServiceModule> make_late_module(
    std::string name, std::shared_ptr<ContextSlot> slot,
    std::function<std::shared_ptr<shell::ServiceModule>(const context::AppContext&)> make) {
  return std::make_shared<LateModule>(std::move(name), std::move(slot), std::move(make));
}

void add_host_modules(shell::AppBuilder& builder, const std::shared_ptr<ContextSlot>& slot) {
  builder.add_module(make_late_module(
      "fs", slot, [](const context::AppContext& app) { return services::fs::make_fs_module(app.authority); }));
  builder.add_module(services::dialog::make_dialog_module());
  // Fetched at registration and captured by value, because the factory runs later, at set-up, when
  // this function has returned.
  auto migrations = services::sql::program_host_migrations();
  builder.add_module(make_late_module("sql", slot, [migrations](const context::AppContext& app) {
    // An unknown $APPCONFIG is passed on empty: the module's set-up then fails with "No App config path was found!".
    auto folder = platform::app_config_dir(app.config.identifier);
    return services::sql::make_sql_module(folder ? folder.value() : std::filesystem::path(), migrations,
                                          preload_of(app));
  }));
  builder.add_module(services::shell_open::make_shell_open_module());
}

void make_config_folder_private(const context::AppContext& app) {
  auto folder = platform::app_config_dir(app.config.identifier);
  if (!folder) return;
  auto made = platform::make_private_folder(folder.value(), platform::FilesInside::OwnerOnly);
  // This error's text already names the folder and its owner, so it goes out without the folder
  // prefix used below.
  if (!made && made.error().code == "foreign_owner")
    throw shell::FatalError("error while running the application: " + made.error().text);
  if (!made) {
    throw shell::FatalError("error while running the application: Couldn't create app config dir " +
                            folder.value().string() + ": " + made.error().text);
  }
}

StartupSteps program_assembly(ShellRunner run_shell) {
  StartupSteps steps;
  auto slot = std::make_shared<ContextSlot>();
  steps.register_modules = [slot](shell::AppBuilder& builder) {
    builder.setup(setup_hook());
    add_host_modules(builder, slot);
  };
  steps.run_shell = [slot, run_shell = std::move(run_shell)](shell::AppBuilder builder, context::AppContext app) {
    // The shell keeps the context for the life of its loop; the late modules read it through the slot.
    make_config_folder_private(app);
    // The slot keeps a plain pointer, so the context is moved to its final place before its
    // address is taken, and `held` must outlive the run_shell call. The private-folder step reads
    // `app` and so has to precede the move.
    auto held = std::make_shared<context::AppContext>(std::move(app));
    slot->context = held.get();
    return run_shell(std::move(builder), *held);
  };
  return steps;
}

shell::SetupHook setup_hook() {
  return [](shell::RunningApp& app) -> Result<void> {
    auto config = services::autostart::system_config();
    // An empty package name leaves the name that system_config() gave.
    if (!app.context().package.name.empty()) config.name = app.context().package.name;
    // The installed menu entry and its icon are named by the desktop id (cmake/targets/50-install.cmake).
    config.identifier = VANTREL_DESKTOP_ID;
    if (auto added = app.add_module(services::autostart::make_autostart_module(config)); !added) {
      std::cerr << "Failed to initialize autostart plugin: " << added.error().text << "\n";
    }
    return {};  // never stops start-up
  };
}

}  // namespace vantrel::lib
