// Start-up without a window: the invoke key and Z85, the builder's module rules, the 8 MiB context thread, the
// start-up failures that end with exit code 101 and their reports (death tests, in a child process), and the
// program's config folder made private before its shell starts.
#include <gtest/gtest.h>

#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <fstream>
#include <set>
#include <stdexcept>

#include "lib/host_modules.h"
#include "lib/startup.h"
#include "platform/random.h"
#include "platform/threads.h"
#include "shell/app_builder.h"
#include "support/temp_folder.h"

namespace {

using vantrel::shell::AppBuilder;
using vantrel::shell::FatalError;

// A module reduced to what the builder rules look at: a name, and a tag that tells two modules of
// the same name apart. It claims no commands, and handle answers at once with a default Json.
class NamedModule : public vantrel::shell::ServiceModule {
 public:
  NamedModule(std::string name, int tag = 0) : name_(std::move(name)), tag_(tag) {}
  // The view points into name_, so it is good only while the module lives.
  std::string_view name() const override { return name_; }
  bool has_command(std::string_view) const override { return false; }
  void handle(vantrel::shell::CommandInput, vantrel::shell::Reply reply) override { reply(vantrel::shell::Json()); }
  int tag() const { return tag_; }

 private:
  std::string name_;
  int tag_;
};

// Copies each name into its own string, so the list can outlive the builder and its modules. The
// start-up tests rely on this when they compare names after the run has returned.
std::vector<std::string> names_of(const AppBuilder& builder) {
  std::vector<std::string> names;
  for (const auto& m : builder.modules()) names.emplace_back(m->name());
  return names;
}

// --- Z85 ------------------------------------------------------------------------------------------------------

TEST(Z85, EncodesTheTestVectorOfTheZeroMqDefinition) {
  // Each 4 bytes are read as one big-endian number and written as five base-85 digits, highest
  // first. 0x864FD26F is 2253378159, whose digits 43, 14, 21, 21, 24 give "Hello".
  const std::array<unsigned char, 8> hello = {0x86, 0x4F, 0xD2, 0x6F, 0xB5, 0x59, 0xF7, 0x5B};
  EXPECT_EQ(vantrel::shell::z85_encode(hello), "HelloWorld");
}

TEST(Z85, EncodesTheExtremesOfAGroup) {
  // The smallest and the largest group. 0xFFFFFFFF has the digits 82, 23, 54, 12, 0, which is
  // "%nSc0"; the zero group keeps all five of its leading zeros.
  const std::array<unsigned char, 8> edges = {0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF};
  EXPECT_EQ(vantrel::shell::z85_encode(edges), "00000%nSc0");
  EXPECT_EQ(vantrel::shell::z85_encode(std::span<const unsigned char>()), "");
}

TEST(Z85, RefusesALengthThatIsNotAMultipleOfFour) {
  // One whole group and one byte left over: the encoder must throw, not pad or drop the rest.
  const std::array<unsigned char, 5> odd = {1, 2, 3, 4, 5};
  EXPECT_THROW(vantrel::shell::z85_encode(odd), std::invalid_argument);
}

TEST(InvokeKey, IsTwentyZ85CharactersMadeAnewForEveryBuilder) {
  // The 85 characters of Z85 in digit order. Only membership matters here: each key is searched
  // for a character outside this set.
  const std::string alphabet = "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ.-:+=^!/*?&<>()[]{}@%$#";
  std::set<std::string> keys;
  for (int i = 0; i < 20; ++i) {
    AppBuilder builder;
    ASSERT_EQ(builder.invoke_key().size(), 20u);
    EXPECT_EQ(builder.invoke_key().find_first_not_of(alphabet), std::string::npos) << builder.invoke_key();
    keys.insert(builder.invoke_key());
  }
  // A set drops duplicates, so 20 entries after 20 builders means that no key came up twice.
  EXPECT_EQ(keys.size(), 20u);
}

TEST(RandomBytes, GivesExactlyTheCountAsked) {
  auto bytes = vantrel::platform::random_bytes(4096);
  ASSERT_TRUE(bytes.ok());
  EXPECT_EQ(bytes.value().size(), 4096u);
  std::set<unsigned char> seen(bytes.value().begin(), bytes.value().end());
  // 4096 random bytes are expected to hit nearly all 256 values, so fewer than 201 distinct ones
  // would point to a broken source and not to bad luck.
  EXPECT_GT(seen.size(), 200u);  // not a constant fill
}

// --- Module registration --------------------------------------------------------------------------------------

TEST(AppBuilder, KeepsModulesInTheOrderAdded) {
  AppBuilder builder("k");
  for (auto name : {"fs", "dialog", "sql", "shell"}) builder.add_module(std::make_shared<NamedModule>(name));
  EXPECT_EQ(names_of(builder), (std::vector<std::string>{"fs", "dialog", "sql", "shell"}));
}

TEST(AppBuilder, ReAddingANameLeavesOneModuleOfThatNameAtTheEnd) {
  AppBuilder builder("k");
  builder.add_module(std::make_shared<NamedModule>("fs", 1));
  builder.add_module(std::make_shared<NamedModule>("sql"));
  // The second "fs" takes the place of the first but not its position: the order becomes sql, fs.
  // The tag checked below shows that the newer object was kept, which the names alone could not.
  builder.add_module(std::make_shared<NamedModule>("fs", 2));
  EXPECT_EQ(names_of(builder), (std::vector<std::string>{"sql", "fs"}));
  EXPECT_EQ(std::static_pointer_cast<NamedModule>(builder.modules().back())->tag(), 2);
}

class ReservedName : public testing::TestWithParam<std::string> {};

TEST_P(ReservedName, IsRefusedWithAFatalErrorBeginningValidPlugin) {
  AppBuilder builder("k");
  // Only FatalError is caught; an exception of another type leaves the test body and fails the
  // test. The rfind from position 0 tests that the text starts with "valid plugin", and the list
  // must still be empty after the refusal.
  try {
    builder.add_module(std::make_shared<NamedModule>(GetParam()));
    FAIL() << "accepted " << GetParam();
  } catch (const FatalError& e) {
    EXPECT_EQ(std::string(e.what()).rfind("valid plugin", 0), 0u) << e.what();
  }
  EXPECT_TRUE(builder.modules().empty());
}

INSTANTIATE_TEST_SUITE_P(Names, ReservedName, testing::Values("core", "vantrel", ""));

TEST(AppBuilder, NamesThatMerelyResembleReservedOnesAreAccepted) {
  AppBuilder builder("k");
  // Reserved names are compared whole and with their case, so "Core" and "core2" pass where "core"
  // does not.
  for (auto name : {"Core", "core2", "autostart", "window"}) builder.add_module(std::make_shared<NamedModule>(name));
  EXPECT_EQ(builder.modules().size(), 4u);
}

TEST(AppBuilder, TheSetupHookDoesNothingUntilOneIsInstalledAndALaterOneReplacesIt) {
  AppBuilder builder("k");
  EXPECT_FALSE(static_cast<bool>(builder.setup_hook()));
  int which = 0;
  builder.setup([&](vantrel::shell::RunningApp&) -> vantrel::Result<void> {
    which = 1;
    return {};
  });
  builder.setup([&](vantrel::shell::RunningApp&) -> vantrel::Result<void> {
    which = 2;
    return {};
  });
  // The least a RunningApp can be, needed only as an argument. A hook that asked for the context
  // would fail with the logic_error.
  struct NoApp : vantrel::shell::RunningApp {
    const vantrel::context::AppContext& context() const override { throw std::logic_error("unused"); }
    vantrel::Result<void> add_module(vantrel::shell::ServiceModulePtr) override { return {}; }
  } app;
  ASSERT_TRUE(builder.setup_hook()(app).ok());
  // 1 would mean that the first hook ran last, or alone; 0 that neither did.
  EXPECT_EQ(which, 2);
}

// --- The context thread ---------------------------------------------------------------------------------------

TEST(ContextThread, RunsWithAnEightMebibyteStackAndItsName) {
  std::size_t stack = 0;
  char name[32] = {};
  std::exception_ptr failure;
  // The result says only whether the thread could be started; what the body throws arrives in
  // failure. The body may write to locals by reference because the thread is joined before the
  // call returns.
  auto started = vantrel::platform::run_on_thread_and_join(
      std::string(vantrel::lib::kContextThreadName), vantrel::platform::kEightMebibytes,
      [&] {
        pthread_attr_t attr;
        // Reads the attributes of the running thread, so the test sees the stack it really got and
        // not the one requested. The call fills attr with its own resources, hence the destroy
        // below.
        pthread_getattr_np(pthread_self(), &attr);
        pthread_attr_getstacksize(&attr, &stack);
        pthread_attr_destroy(&attr);
        pthread_getname_np(pthread_self(), name, sizeof name);
      },
      failure);
  ASSERT_TRUE(started.ok());
  EXPECT_FALSE(failure);
  // At least, not exactly: the system may round a stack size up.
  EXPECT_GE(stack, 8u * 1024 * 1024);
  EXPECT_EQ(std::string(name), "creating the ap");  // the system keeps 15 bytes
  // The full name has 32 characters, so the 15 compared above are a cut name and not the whole
  // one.
  EXPECT_EQ(vantrel::lib::kContextThreadName.size(), 32u);
}

TEST(ContextThread, HandsBackWhatTheBodyThrew) {
  std::exception_ptr failure;
  auto started = vantrel::platform::run_on_thread_and_join(
      "t", vantrel::platform::kEightMebibytes, [] { throw std::runtime_error("broken"); }, failure);
  ASSERT_TRUE(started.ok());
  ASSERT_TRUE(failure);
  EXPECT_THROW(std::rethrow_exception(failure), std::runtime_error);
}

// --- The start-up routine and its failures ---------------------------------------------------------------------

vantrel::lib::StartupSteps test_steps() {
  // A complete set of working steps; each test replaces the one it is about. The shell step
  // returns the module count, 4, so a failure test that wrongly got as far as the shell would end
  // with 4 and not 101.
  vantrel::lib::StartupSteps steps;
  steps.register_modules = [](AppBuilder& builder) {
    for (auto name : {"fs", "dialog", "sql", "shell"}) builder.add_module(std::make_shared<NamedModule>(name));
  };
  steps.make_context = [] { return vantrel::context::AppContext{}; };
  steps.run_shell = [](const AppBuilder& builder, const vantrel::context::AppContext&) {
    return static_cast<int>(builder.modules().size());  // reached only with the context built
  };
  return steps;
}

int run_in_runtime(const vantrel::lib::StartupSteps& steps) {
  return vantrel::lib::start_runtime([&] { return vantrel::lib::run(steps); });
}

TEST(Startup, HandsTheBuilderWithItsFourModulesAndTheContextToTheShell) {
  auto steps = test_steps();
  std::vector<std::string> seen;
  steps.run_shell = [&](const AppBuilder& builder, const vantrel::context::AppContext&) {
    seen = names_of(builder);
    EXPECT_EQ(builder.invoke_key().size(), 20u);
    return 0;
  };
  EXPECT_EQ(run_in_runtime(steps), 0);
  EXPECT_EQ(seen, (std::vector<std::string>{"fs", "dialog", "sql", "shell"}));
}

std::string process_name() {
  // On Linux this file gives the name of the process's main thread, whichever thread reads it.
  std::ifstream comm("/proc/self/comm");
  std::string name;
  std::getline(comm, name);
  return name;
}

TEST(Startup, TheProcessKeepsItsNameWhileTheContextThreadHasItsOwn) {
  const std::string before = process_name();
  vantrel::platform::name_current_thread("main");  // the main thread: ignored
  std::string inside, thread_name;
  auto steps = test_steps();
  // This step runs on the context thread, so the name read here is that thread's own. 16 bytes
  // hold the 15 kept characters and the final zero.
  steps.make_context = [&] {
    char name[16] = {};
    pthread_getname_np(pthread_self(), name, sizeof name);
    thread_name = name;
    return vantrel::context::AppContext{};
  };
  steps.run_shell = [&](const AppBuilder&, const vantrel::context::AppContext&) {
    inside = process_name();
    return 0;
  };
  EXPECT_EQ(run_in_runtime(steps), 0);
  EXPECT_EQ(inside, before);
  EXPECT_EQ(process_name(), before);
  EXPECT_EQ(thread_name, std::string(vantrel::lib::kContextThreadName).substr(0, 15));
}

TEST(StartupDeathTest, AContextThatFailsOnItsThreadEndsWith101AndTwoReports) {
  auto steps = test_steps();
  steps.make_context = []() -> vantrel::context::AppContext { throw std::runtime_error("version does not parse"); };
  // There is no std::exit around the call, unlike in the tests below: this failure must end the
  // process from within, as a death test fails when its statement returns. The ".*" takes in
  // whatever precedes the text of the second report.
  EXPECT_EXIT(run_in_runtime(steps), testing::ExitedWithCode(101),
              "fatal error on thread 'creating the application context': version does not parse\n"
              ".*the generated application context failed during creation\n");
}

TEST(StartupDeathTest, AContextThreadThatCannotStartEndsWith101) {
  auto steps = test_steps();
  // The refusal is reported by the main thread, since no other one came into being. The text says
  // 8MiB even with this size of 1.
  steps.context_stack_size = 1;  // below the system's minimum: the thread is refused
  EXPECT_EXIT(std::exit(run_in_runtime(steps)), testing::ExitedWithCode(101),
              "fatal error on thread 'main': unable to create thread with 8MiB stack: Invalid argument");
}

TEST(StartupDeathTest, AModuleNamedCoreEndsStartUpWith101) {
  auto steps = test_steps();
  steps.register_modules = [](AppBuilder& builder) { builder.add_module(std::make_shared<NamedModule>("core")); };
  EXPECT_EXIT(std::exit(run_in_runtime(steps)), testing::ExitedWithCode(101),
              "fatal error on thread 'main': valid plugin name");
}

TEST(StartupDeathTest, AFailingShellBuildEndsWith101WithItsText) {
  auto steps = test_steps();
  // The return type is spelled out because a lambda that only throws would be deduced as returning
  // void.
  steps.run_shell = [](const AppBuilder&, const vantrel::context::AppContext&) -> int {
    throw FatalError("error while running the application: the database could not be opened");
  };
  EXPECT_EXIT(std::exit(run_in_runtime(steps)), testing::ExitedWithCode(101),
              "error while running the application: the database could not be opened");
}

TEST(Startup, TheContextIsNotBuiltWhenAModuleIsRefused) {
  auto steps = test_steps();
  bool built = false;
  steps.register_modules = [](AppBuilder& builder) { builder.add_module(std::make_shared<NamedModule>("core")); };
  steps.make_context = [&] {
    built = true;
    return vantrel::context::AppContext{};
  };
  // A refused module comes back as the return value 101, so this runs in the test's own process
  // and built can be read afterwards. The capture keeps the report out of the test output and must
  // be ended by the matching call.
  testing::internal::CaptureStderr();
  EXPECT_EQ(run_in_runtime(steps), 101);
  testing::internal::GetCapturedStderr();
  EXPECT_FALSE(built);
}

// --- The program's config folder at start ------------------------------------------------------------------------

// The program's own assembly and compiled context, with XDG_CONFIG_HOME in a temporary folder and a shell that
// only looks at $APPCONFIG as it is handed control.
class ConfigFolderAtStart : public vantrel::testing_support::TempFolder {
 protected:
  void SetUp() override {
    TempFolder::SetUp();
    // saved_ stays empty if the variable was unset, so TearDown can tell that from a variable set
    // to an empty text and restore either.
    if (const char* set = std::getenv("XDG_CONFIG_HOME")) saved_ = set;
    ::setenv("XDG_CONFIG_HOME", (root_ / "config").c_str(), 1);
    folder_ = root_ / "config" / "com.vantrel-app.app";
  }
  void TearDown() override {
    if (saved_) ::setenv("XDG_CONFIG_HOME", saved_->c_str(), 1);
    else ::unsetenv("XDG_CONFIG_HOME");
    TempFolder::TearDown();
  }
  static unsigned mode_of(const std::filesystem::path& p) {
    // lstat looks at the entry itself and does not follow a link. The failure value lies above
    // 07777, so it can never equal a real mode.
    struct stat st {};
    return ::lstat(p.c_str(), &st) == 0 ? st.st_mode & 07777 : 01000000;
  }
  // The modes of the folder and of `files` in it as the shell starts.
  std::vector<unsigned> modes_at_the_shell(const std::vector<std::string>& files) {
    std::vector<unsigned> modes;
    // The modes are taken inside the shell step, the moment that counts; looking after the run
    // would not show whether the folder was private in time. If the shell is never reached, the
    // list stays empty and the comparison fails.
    auto steps = vantrel::lib::program_assembly([&](const AppBuilder&, const vantrel::context::AppContext&) {
      modes.push_back(mode_of(folder_));
      for (const auto& file : files) modes.push_back(mode_of(folder_ / file));
      return 0;
    });
    EXPECT_EQ(run_in_runtime(steps), 0);
    return modes;
  }
  void make_folder(unsigned mode, const std::vector<std::string>& files, unsigned file_mode) {
    std::filesystem::create_directories(folder_);
    for (const auto& file : files) {
      std::ofstream(folder_ / file) << file;
      // Modes are set by chmod because those given at creation are narrowed by the umask. The
      // folder's own mode comes last, so that a strict one cannot hinder creating the files.
      ASSERT_EQ(::chmod((folder_ / file).c_str(), file_mode), 0);
    }
    ASSERT_EQ(::chmod(folder_.c_str(), mode), 0);
  }

  std::optional<std::string> saved_;
  std::filesystem::path folder_;
};

TEST_F(ConfigFolderAtStart, AnEarlierBuildsFolderAndDatabasesAreTheUsersAloneBeforeTheShellStarts) {
  // SQLite's -wal and -shm files stand beside each database; the -wal can hold data not yet
  // written to the main file, so it needs the same protection.
  const std::vector<std::string> databases = {"main.db",       "main.db-wal",       "main.db-shm",
                                              "mydatabase.db", "mydatabase.db-wal", "mydatabase.db-shm"};
  make_folder(0755, databases, 0644);
  // Seven modes in the order modes_at_the_shell collects them: 0700, then six times 0600.
  std::vector<unsigned> expected(databases.size() + 1, 0600u);  // the folder first, then each file
  expected.front() = 0700u;
  EXPECT_EQ(modes_at_the_shell(databases), expected);
}

TEST_F(ConfigFolderAtStart, AMissingOrWorldWritableFolderIs0700WhenTheShellStarts) {
  EXPECT_EQ(modes_at_the_shell({}), std::vector<unsigned>{0700u});
  // The first run had to create the folder; the second finds it existing and open to everyone, and
  // must narrow it again.
  ASSERT_EQ(::chmod(folder_.c_str(), 0777), 0);
  EXPECT_EQ(modes_at_the_shell({}), std::vector<unsigned>{0700u});
}

TEST_F(ConfigFolderAtStart, OneOwnedByAnotherAccountEndsStartUpWith101NamingIt) {
  if (::geteuid() != 0) GTEST_SKIP() << "giving a folder to another account needs root";
  make_folder(0777, {"main.db"}, 0644);
  ASSERT_EQ(::chown(folder_.c_str(), 65534, 65534), 0);
  // The "threadsafe" style would run the test anew in the child, with another temporary folder,
  // and the path in the expected text would not match.
  GTEST_FLAG_SET(death_test_style, "fast");  // the child starts with this test's folder
  auto steps = vantrel::lib::program_assembly([](const AppBuilder&, const vantrel::context::AppContext&) -> int {
    std::cerr << "the shell ran" << std::endl;
    return 0;
  });
  // The pattern is anchored at both ends, so the report must be all that reaches stderr; the
  // shell's own line would break the match.
  EXPECT_EXIT(std::exit(run_in_runtime(steps)), testing::ExitedWithCode(101),
              "^vantrel: fatal error on thread 'main': error while running the application: the folder " +
                  folder_.string() + " belongs to another account \\(uid 65534\\) and is not used\n$");
  // A refused folder is left as it was found: neither its mode nor that of the file in it has been
  // narrowed.
  EXPECT_EQ(mode_of(folder_), 0777u);
  EXPECT_EQ(mode_of(folder_ / "main.db"), 0644u);
}

}  // namespace
