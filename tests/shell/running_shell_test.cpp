// The shell's life that the window and the test host share: the order of the set-up, adding a module while
// running, the setup hook once, and the exit steps once, in module order.
#include "shell/running_shell.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "shell/host_bridge_names.h"

namespace vantrel::shell {
namespace {

// Records what happens to each module in one log, so the order across modules shows.
class Recorder final : public ServiceModule {
 public:
  Recorder(std::string name, std::vector<std::string>& log, bool fails = false, std::string script = {})
      : name_(std::move(name)), log_(log), fails_(fails), script_(std::move(script)) {}
  std::string_view name() const override { return name_; }
  // Accepting every command lets a test send any command name and still reach handle.
  bool has_command(std::string_view) const override { return true; }
  // Replies with the module's own name, so the body of an answer tells which module handled the
  // request.
  void handle(CommandInput, Reply reply) override { reply(Json(name_)); }
  Result<void> setup() override {
    // Logged before the failure check, so a failed set-up still leaves its line in the log.
    log_.push_back("setup " + name_);
    if (fails_) return make_error("setup", "failed to initialize plugin `" + name_ + "`: no way");
    return {};
  }
  void begin_setup() override { log_.push_back("begin " + name_); }
  void exit() override { log_.push_back("exit " + name_); }
  std::string page_script() const override { return script_; }

 private:
  std::string name_;
  // A reference to the log owned by World, which must therefore outlive every module.
  std::vector<std::string>& log_;
  bool fails_;
  std::string script_;
};

// Builds a shell with three recording modules and a hook that adds two more. The hook and the
// close callback capture this, so a World must stay where it was constructed.
struct World {
  std::vector<std::string> log;
  std::vector<std::string> closed;
  // Declared last, so it is destroyed first, while the logs its modules and callbacks refer to
  // still exist.
  std::unique_ptr<RunningShell> shell;

  // The names in failing pick which of the three modules report an error from setup.
  explicit World(const std::vector<std::string>& failing = {}) {
    AppBuilder builder("k");
    for (const std::string name : {"fs", "sql", "shell"}) {
      const bool fails = std::find(failing.begin(), failing.end(), name) != failing.end();
      // Only the shell module carries a page script, so page_scripts should yield exactly one
      // entry.
      builder.add_module(std::make_shared<Recorder>(name, log, fails, name == "shell" ? "links();" : ""));
    }
    builder.setup([this](RunningApp& app) -> Result<void> {
      log.emplace_back("hook");
      // This module is built to fail. The error comes back as a value, and the hook logs it and
      // carries on, so one failed addition does not end the running application.
      if (auto added = app.add_module(std::make_shared<Recorder>("dialog", log, true)); !added)
        log.push_back("hook saw: " + added.error().text);
      // The result of this last addition is also the result of the hook.
      return app.add_module(std::make_shared<Recorder>("autostart", log));
    });
    shell = std::make_unique<RunningShell>(std::move(builder), context::generated_context());
  }
  // With no meanwhile function the log shows no begin lines; passing one makes the shell call
  // begin_setup on the modules first.
  void set_up(const std::function<void()>& meanwhile = {}) {
    shell->set_up_modules(
        [this](const std::string& label) {
          closed.push_back(label);
          // Reports success for the main window only, as if no other window existed.
          return label == "main";
        },
        meanwhile);
  }
  // Takes the command in percent-encoded form: plugin%3Awindow%7Cclose stands for
  // plugin:window|close.
  Answer send(const std::string& command) const {
    Request request{"POST", command, {}, "{}", "main", "main"};
    // The key and the origin must match the values given to dispatch_context below, and the key is
    // also the one passed to AppBuilder.
    request.headers = {{"Content-Type", "application/json"},
                       {"Origin", "vantrel://localhost"},
                       {std::string(bridge_names::key_header), "k"},
                       {std::string(bridge_names::callback_header), "1"},
                       {std::string(bridge_names::error_header), "2"}};
    Answer answer;
    dispatch(std::move(request), shell->dispatch_context("k", "vantrel://localhost"),
             [&](Answer a) { answer = std::move(a); });
    return answer;
  }
};

TEST(RunningShell, SetsUpTheWindowThenTheBuildersModulesRunsTheHookOnceAndExitsInThatOrder) {
  World world;
  world.set_up();
  EXPECT_EQ(world.log, (std::vector<std::string>{"setup fs", "setup sql", "setup shell"}));
  EXPECT_EQ(world.shell->page_scripts(), std::vector<std::string>{"links();"});
  std::vector<std::string> names;
  for (const auto& module : world.shell->registry().modules()) names.emplace_back(module->name());
  // The window module comes first although the builder never added it. It is no Recorder, so it
  // leaves no line in the log.
  EXPECT_EQ(names, (std::vector<std::string>{"window", "fs", "sql", "shell"}));

  world.shell->run_setup_hook();
  world.shell->run_setup_hook();  // once only
  EXPECT_EQ(std::count(world.log.begin(), world.log.end(), "hook"), 1);
  // Entries 0 to 2 are the three set-ups and entry 3 is the hook line, so the hook's own additions
  // start at 4.
  EXPECT_EQ(world.log.at(4), "setup dialog");
  EXPECT_EQ(world.log.at(5), "hook saw: failed to initialize plugin `dialog`: no way");
  EXPECT_EQ(world.log.at(6), "setup autostart");

  world.shell->exit_modules();
  world.shell->exit_modules();
  // A repeated full round of exits would leave the same last four lines, which is why the count of
  // one exit line is checked as well.
  const std::vector<std::string> exits(world.log.end() - 4, world.log.end());
  EXPECT_EQ(exits, (std::vector<std::string>{"exit fs", "exit sql", "exit shell", "exit autostart"}))
      << "the module whose set-up failed has no exit step";
  EXPECT_EQ(std::count(world.log.begin(), world.log.end(), "exit fs"), 1);
}

TEST(RunningShell, ItsModulesAnswerThroughTheDispatchAndTheWindowClosesThroughTheTransport) {
  World world;
  world.set_up();
  world.shell->run_setup_hook();
  // The body is JSON, so the name arrives inside quotes.
  EXPECT_EQ(world.send("plugin%3Aautostart%7Cis_enabled").body, "\"autostart\"");
  // The failed set-up kept dialog out of the registry, so its commands find no module even though
  // Recorder would accept them.
  EXPECT_EQ(world.send("plugin%3Adialog%7Cask").body, "plugin dialog not found");
  EXPECT_EQ(world.send("plugin%3Awindow%7Cclose").status, 200);
  // The label comes from the request, which names main, and reaches the callback given to
  // set_up_modules.
  EXPECT_EQ(world.closed, std::vector<std::string>{"main"});
}

TEST(RunningShell, AModuleThatFailsItsSetUpEndsTheSetUpWithItsText) {
  World world({"sql"});
  try {
    world.set_up();
    // FAIL records the failure and returns from the test, so the log check after the catch is
    // skipped.
    FAIL() << "no failure";
  } catch (const FatalError& e) {
    // The shell adds the text before the first colon; the rest is the module's own error text.
    EXPECT_STREQ(e.what(), "error while running the application: failed to initialize plugin `sql`: no way");
  }
  EXPECT_EQ(world.log, (std::vector<std::string>{"setup fs", "setup sql"})) << "nothing is set up after it";
}

// The window makes the web engine's context meanwhile: every set-up is begun before it, and finished after it in
// module order, so the failure reported is still the first in that order, and nothing is registered before it.
TEST(RunningShell, SetUpBegunBesideTheShellsOwnStartEndsInModuleOrder) {
  {
    World world;
    world.set_up([&] { world.log.emplace_back("meanwhile"); });
    EXPECT_EQ(world.log, (std::vector<std::string>{"begin fs", "begin sql", "begin shell", "meanwhile", "setup fs",
                                                   "setup sql", "setup shell"}));
    EXPECT_EQ(world.shell->registry().modules().size(), 4U);
  }
  // Both modules would fail, and shell has already begun by then, yet the error must name sql
  // because it is finished first.
  World world({"sql", "shell"});
  try {
    world.set_up([&] { world.log.emplace_back("meanwhile"); });
    FAIL() << "no failure";
  } catch (const FatalError& e) {
    EXPECT_STREQ(e.what(), "error while running the application: failed to initialize plugin `sql`: no way");
  }
  // The back of the log is enough here: a set-up of shell would have added a later line.
  EXPECT_EQ(world.log.back(), "setup sql") << "nothing is set up after it";
}

TEST(RunningShell, AFailingSetupHookIsFatal) {
  AppBuilder builder("k");
  // Only the text of the error reaches the final message, not its first argument.
  builder.setup([](RunningApp&) -> Result<void> { return make_error("hook", "no window"); });
  RunningShell shell(std::move(builder), context::generated_context());
  // No module was added to the builder, so the hook is the only thing that can fail here.
  shell.set_up_modules([](const std::string&) { return false; });
  try {
    shell.run_setup_hook();
    FAIL() << "no failure";
  } catch (const FatalError& e) {
    EXPECT_STREQ(e.what(), "Failed to setup app: no window");
  }
}

}  // namespace
}  // namespace vantrel::shell
