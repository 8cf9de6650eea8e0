// Start at login over the XDG autostart entry: the entry's exact text, its switched-off forms, the failure
// texts, and the module through the real dispatcher. Real files in a temporary XDG folder.
#include "services/autostart/autostart_module.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <fstream>
#include <future>
#include <optional>
#include <sstream>

#include "shell/dispatch.h"
#include "support/temp_folder.h"

namespace vantrel::services::autostart {
namespace {

namespace stdfs = std::filesystem;
using shell::Json;

// Checks how the start-at-login entry is written, read back and removed. Two tables try the text
// functions alone: exec_line turns a path into the Exec value, and entry_is_enabled judges an
// entry's text. The StartAtLogin tests post commands through the dispatcher to a module that gets
// its folder and executable path from callbacks, then look at the file left in a scratch folder.
// The module has to be set up and registered before a command is sent, which start does in that
// order.
struct ExecCase {
  const char* name;
  std::string path;
  std::string exec;
};

class ExecLine : public ::testing::TestWithParam<ExecCase> {};

TEST_P(ExecLine, QuotesAndEscapesTheExecutablePath) {
  auto line = exec_line(GetParam().path, kLaunchArguments);
  ASSERT_TRUE(line);
  EXPECT_EQ(line.value(), GetParam().exec);
}

// Two layers of escaping meet here: the quoted argument puts a backslash before a quote, dollar,
// backtick or backslash, and the string value then doubles the backslashes. One backslash in the
// path so becomes two, then four. A percent sign is doubled because a single one starts a field
// code.
const ExecCase kExec[] = {
    {"plain", "/usr/bin/vantrel", R"("/usr/bin/vantrel" --flag1 --flag2)"},
    {"blank", "/opt/My Apps/vantrel", R"("/opt/My Apps/vantrel" --flag1 --flag2)"},
    {"double_quote", "/opt/a\"b/vantrel", R"("/opt/a\\"b/vantrel" --flag1 --flag2)"},
    {"dollar_and_backtick", "/opt/$x`y`/vantrel", R"("/opt/\\$x\\`y\\`/vantrel" --flag1 --flag2)"},
    {"backslash", "/opt/a\\b/vantrel", R"("/opt/a\\\\b/vantrel" --flag1 --flag2)"},
    {"percent", "/opt/100%/vantrel", R"("/opt/100%%/vantrel" --flag1 --flag2)"},
    {"unicode", "/home/zo\xc3\xa9/vantrel", "\"/home/zo\xc3\xa9/vantrel\" --flag1 --flag2"},
};

INSTANTIATE_TEST_SUITE_P(Entry, ExecLine, ::testing::ValuesIn(kExec),
                         [](const auto& info) { return std::string(info.param.name); });

// An entry is read line by line, so the text after the break would count as a key, here
// Hidden=true. exec_line does not try to escape it but fails, and its error carries the path
// unchanged.
TEST(ExecLineRefusal, ALineBreakInThePathWouldStartAnotherKey) {
  auto line = exec_line("/opt/a\nHidden=true/vantrel", kLaunchArguments);
  ASSERT_FALSE(line);
  EXPECT_EQ(line.error().text, "the executable path cannot be written to a desktop entry: /opt/a\nHidden=true/vantrel");
}

struct EnabledCase {
  const char* name;
  std::string text;
  bool enabled;
};

class SwitchedOff : public ::testing::TestWithParam<EnabledCase> {};

TEST_P(SwitchedOff, ReadsTheUsersChoiceFromTheEntry) {
  EXPECT_EQ(entry_is_enabled(GetParam().text), GetParam().enabled);
}

// To be enabled, an entry needs a non-empty Exec and no switch-off, both judged inside the
// [Desktop Entry] group alone. Hidden=true under [Desktop Action a] therefore leaves it on, and an
// Exec there does not count. With CRLF endings the value must still be recognised without its
// carriage return.
const EnabledCase kEnabled[] = {
    {"as_written", "[Desktop Entry]\nType=Application\nExec=x\nX-GNOME-Autostart-enabled=true\n", true},
    {"hidden", "[Desktop Entry]\nExec=x\nHidden=true\n", false},
    {"hidden_false", "[Desktop Entry]\nExec=x\nHidden=false\n", true},
    {"gnome_switch_off", "[Desktop Entry]\nExec=x\nX-GNOME-Autostart-enabled=false\n", false},
    {"crlf_lines", "[Desktop Entry]\r\nExec=x\r\nHidden=true\r\n", false},
    {"switch_in_another_group", "[Desktop Entry]\nExec=x\n[Desktop Action a]\nHidden=true\n", true},
    {"no_entry_group", "Exec=x\n", false},
    {"no_exec_line", "[Desktop Entry]\nType=Application\nX-GNOME-Autostart-enabled=true\n", false},
    {"empty_exec_line", "[Desktop Entry]\nExec=\n", false},
    {"exec_only_in_another_group", "[Desktop Entry]\nType=Application\n[Desktop Action a]\nExec=x\n", false},
    {"localised_key_is_not_exec", "[Desktop Entry]\nExec[fr]=x\n", false},
    {"empty", "", false},
};

INSTANTIATE_TEST_SUITE_P(Entry, SwitchedOff, ::testing::ValuesIn(kEnabled),
                         [](const auto& info) { return std::string(info.param.name); });

class StartAtLogin : public ::testing::Test {
 protected:
  void SetUp() override {
    scratch_.emplace("vantrel-autostart");
    root_ = scratch_->path();
    folder_ = root_ / "config" / "autostart";  // not there yet: enable creates it
    authority_ = std::make_shared<context::PermissionAuthority>(context::permission_manifests(),
                                                                context::command_grant());
  }
  // The module ends before its folder is removed. module_ is null in a test that never calls
  // start.
  void TearDown() override {
    if (module_) module_->exit();
    scratch_.reset();
  }

  // The folder callback reads folder_ when called, while the executable path is copied now. No
  // identifier is set, which is why kEntry has no Icon line.
  AutostartConfig config(const std::string& exe = "/opt/Vantrel/vantrel") {
    AutostartConfig c;
    c.folder = [this]() -> Result<stdfs::path> { return folder_; };
    c.executable_path = [exe]() -> Result<stdfs::path> { return stdfs::path(exe); };
    return c;
  }

  void start(AutostartConfig c) {
    module_ = make_autostart_module(std::move(c));
    ASSERT_TRUE(module_->setup());
    modules_.add(module_);
  }

  // The path decodes to plugin:autostart|command. The key and origin in the headers repeat those
  // in the Context. The answer arrives through a callback, so the promise blocks the test until
  // then; a command that never answered would hang here.
  shell::Answer send(const std::string& command) {
    shell::Request r;
    r.method = "POST";
    r.path = "/plugin%3Aautostart%7C" + command;
    r.headers = {{"Content-Type", "application/json"},
                 {"Vantrel-Invoke-Key", "k"},
                 {"Vantrel-Callback", "1"},
                 {"Vantrel-Error", "2"},
                 {"Origin", "vantrel://localhost"}};
    r.body = "{}";
    r.window_label = r.webview_label = "main";
    std::promise<shell::Answer> got;
    shell::dispatch(r, shell::Context{"k", "vantrel://localhost", authority_.get(), &modules_},
                    [&](shell::Answer a) { got.set_value(std::move(a)); });
    return got.get_future().get();
  }

  // A missing file gives an empty string, not a failure.
  std::string entry() const {
    std::ifstream in(folder_ / "Vantrel.desktop");
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }

  // The temporary stream closes at the end of the statement, so the text is on disk before the
  // next command. It does not create the folder, so the tests send enable first.
  void write_entry(const std::string& text) { std::ofstream(folder_ / "Vantrel.desktop") << text; }

  std::optional<testing_support::ScratchFolder> scratch_;
  stdfs::path root_, folder_;
  std::shared_ptr<context::PermissionAuthority> authority_;
  shell::ModuleRegistry modules_;
  shell::ServiceModulePtr module_;
};

const std::string kEntry =
    "[Desktop Entry]\nType=Application\nVersion=1.0\nName=Vantrel\nExec=\"/opt/Vantrel/vantrel\" --flag1 --flag2\n"
    "Terminal=false\nX-GNOME-Autostart-enabled=true\n";

TEST_F(StartAtLogin, EnableWritesTheEntryAndIsEnabledThenAnswersTrue) {
  start(config());
  EXPECT_EQ(send("is_enabled").body, "false");
  auto enabled = send("enable");
  EXPECT_EQ(enabled.status, 200);
  EXPECT_EQ(enabled.body, "null");
  EXPECT_EQ(entry(), kEntry);
  EXPECT_EQ(send("is_enabled").body, "true");
}

TEST_F(StartAtLogin, EnableTwiceLeavesOneEntryWithTheSameText) {
  start(config());
  send("enable");
  send("enable");
  EXPECT_EQ(entry(), kEntry);
  // Counts whatever is in the folder, so a leftover working file would fail this too.
  EXPECT_EQ(std::distance(stdfs::directory_iterator(folder_), stdfs::directory_iterator()), 1);
}

TEST_F(StartAtLogin, DisableRemovesTheEntryAndFailsWhenThereIsNone) {
  start(config());
  send("enable");
  EXPECT_EQ(send("disable").body, "null");
  EXPECT_FALSE(stdfs::exists(folder_ / "Vantrel.desktop"));
  EXPECT_EQ(send("is_enabled").body, "false");
  auto again = send("disable");
  EXPECT_EQ(again.status, 400);
  EXPECT_EQ(again.body, "No such file or directory (os error 2)");
}

TEST_F(StartAtLogin, AnEntrySwitchedOffByTheUserReadsFalseUntilEnabledAgain) {
  start(config());
  send("enable");
  // kEntry ends inside the [Desktop Entry] group, so the added line belongs to it and outweighs
  // X-GNOME-Autostart-enabled=true. Enabling again must rewrite the whole text, not keep this
  // line.
  write_entry(kEntry + "Hidden=true\n");
  EXPECT_EQ(send("is_enabled").body, "false");
  send("enable");
  EXPECT_EQ(send("is_enabled").body, "true");
  EXPECT_EQ(entry(), kEntry);
}

TEST_F(StartAtLogin, AnEntryWithoutExecReadsFalseUntilEnabledAgain) {
  start(config());
  send("enable");
  write_entry("[Desktop Entry]\nType=Application\nName=Vantrel\nX-GNOME-Autostart-enabled=true\n");
  EXPECT_EQ(send("is_enabled").body, "false");
  send("enable");
  EXPECT_EQ(send("is_enabled").body, "true");
}

TEST_F(StartAtLogin, AnEntryThatIsAFolderReadsFalse) {
  start(config());
  stdfs::create_directories(folder_ / "Vantrel.desktop");
  EXPECT_EQ(send("is_enabled").body, "false");
}

TEST_F(StartAtLogin, KeepsThePathTakenAtSetUp) {
  std::string exe = "/first/vantrel";
  AutostartConfig c = config();
  // exe is captured by reference, so a call made during enable would return /moved/vantrel.
  // Finding the first path in the entry shows that it was taken during setup.
  c.executable_path = [&exe]() -> Result<stdfs::path> { return stdfs::path(exe); };
  start(c);
  exe = "/moved/vantrel";
  send("enable");
  EXPECT_NE(entry().find("Exec=\"/first/vantrel\" --flag1 --flag2\n"), std::string::npos);
}

// Run installed, the entry names the installed program and the icon of its menu entry; from a build folder,
// or beside no menu entry of this identifier, it has no icon.
TEST_F(StartAtLogin, AnInstalledProgramsEntryShowsTheMenuEntrysIcon) {
  const stdfs::path prefix = root_ / "usr";
  stdfs::create_directories(prefix / "share" / "applications");
  std::ofstream(prefix / "share" / "applications" / "com.vantrel_app.app.desktop") << "[Desktop Entry]\n";
  struct Case {
    stdfs::path executable;
    std::string identifier;
    std::string icon_line;
  };
  // The icon needs an executable in a folder named bin and, in share/applications beside that bin,
  // a menu entry named after the identifier. usr/build/vantrel has the right share beside it but
  // is not in bin; build/bin/vantrel is in a bin with no share beside it.
  const Case cases[] = {
      {prefix / "bin" / "vantrel", "com.vantrel_app.app", "Icon=com.vantrel_app.app\n"},
      {prefix / "bin" / "vantrel", "", ""},
      {prefix / "bin" / "vantrel", "com.other.app", ""},
      {prefix / "build" / "vantrel", "com.vantrel_app.app", ""},
      {root_ / "build" / "bin" / "vantrel", "com.vantrel_app.app", ""},
  };
  for (const Case& c : cases) {
    // Each round replaces the module of the round before. The second expects no icon where the
    // first had one, so the module added last must be the one that answers.
    if (module_) module_->exit();
    AutostartConfig config_for_case = config(c.executable.string());
    config_for_case.identifier = c.identifier;
    start(config_for_case);
    ASSERT_EQ(send("enable").status, 200);
    EXPECT_EQ(entry(), "[Desktop Entry]\nType=Application\nVersion=1.0\nName=Vantrel\nExec=\"" + c.executable.string() +
                           "\" --flag1 --flag2\n" + c.icon_line + "Terminal=false\nX-GNOME-Autostart-enabled=true\n")
        << c.executable << " " << c.identifier;
  }
}

TEST_F(StartAtLogin, SetUpFailsWhenTheExecutablePathIsUnknownAndItsCommandsAreThenNotFound) {
  AutostartConfig c = config();
  c.executable_path = []() -> Result<stdfs::path> {
    return make_error("io", "No such file or directory (os error 2)");
  };
  // start cannot be used because it asserts that set-up succeeds. module_ stays null and TearDown
  // skips it, so this test calls exit itself.
  auto module = make_autostart_module(c);
  auto ready = module->setup();
  ASSERT_FALSE(ready);
  EXPECT_EQ(ready.error().text, "failed to initialize plugin `autostart`: No such file or directory (os error 2)");
  modules_.mark_unavailable("autostart");
  for (const char* command : {"is_enabled", "enable", "disable"}) {
    auto answer = send(command);
    EXPECT_EQ(answer.status, 400);
    EXPECT_EQ(answer.body, "plugin autostart not found");
  }
  module->exit();
}

TEST_F(StartAtLogin, AFolderThatCannotBeMadeFailsWithTheSystemsText) {
  stdfs::create_directories(root_ / "config");
  // This is the path of folder_. Set-up still succeeds with a file in its place; the failure comes
  // only when enable needs the folder.
  std::ofstream(root_ / "config" / "autostart") << "a file where the folder should be";
  start(config());
  auto answer = send("enable");
  EXPECT_EQ(answer.status, 400);
  EXPECT_EQ(answer.body, "Not a directory (os error 20)");
}

}  // namespace
}  // namespace vantrel::services::autostart
