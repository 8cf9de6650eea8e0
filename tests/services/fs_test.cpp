// The file service: the traversal table of write paths, the atomic write, the module's texts through the
// real dispatcher, and where the Downloads folder is found. Real files in a temporary folder.
#include "services/fs/fs_module.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <fstream>
#include <future>
#include <sstream>

#include "platform/folders.h"
#include "shell/dispatch.h"

namespace vantrel::services::fs {
namespace {

namespace stdfs = std::filesystem;
using shell::Json;

const context::ScopeSet kHomeScope{{Json{{"path", "$HOME"}}, Json{{"path", "$HOME/**"}}}, {}};

struct PathCase {
  const char* name;
  std::string path;
  std::optional<std::string> base;
  std::string expected;  // the target, or the whole error text
};

class TraversalTable : public ::testing::TestWithParam<PathCase> {};

TEST_P(TraversalTable, ResolvesOrRefusesWithTheFullPath) {
  const auto& c = GetParam();
  auto base = c.base ? std::optional<stdfs::path>(*c.base) : std::nullopt;
  auto target = resolve_target(c.path, base, kHomeScope, "/home/u");
  if (target) EXPECT_EQ(target.value().string(), c.expected);
  else EXPECT_EQ(target.error().text, c.expected);
}

const std::string D = "/home/u/Downloads";
const PathCase kPaths[] = {
    // Accepted: a plain name, sub-folders, "." and doubled separators dropped, names that only look special.
    {"plain_name", "Vantrel_sessions_2024-03-01-10-05.csv", D, D + "/Vantrel_sessions_2024-03-01-10-05.csv"},
    {"unicode_name", "caf\xc3\xa9 \xe2\x9b\xb5.ods", D, D + "/caf\xc3\xa9 \xe2\x9b\xb5.ods"},
    {"sub_folder_with_dot", "a/./b.json", D, D + "/a/b.json"},
    {"doubled_separators", "a//b.json", D, D + "/a/b.json"},
    {"three_dots_is_a_name", "...", D, D + "/..."},
    {"dots_inside_a_name", "a..b", D, D + "/a..b"},
    {"backslash_is_part_of_a_name", "..\\x", D, D + "/..\\x"},
    {"home_itself_without_base", "/home/u", std::nullopt, "/home/u"},
    {"below_home_without_base", "/home/u/a/b.txt", std::nullopt, "/home/u/a/b.txt"},
    {"trailing_separator", "/home/u/a/", std::nullopt, "/home/u/a"},
    // Refused: leaving the base folder or the home folder in any way.
    {"parent", "../x", D, "forbidden path: " + D + "/../x"},
    {"parent_after_a_folder", "a/../../x", D, "forbidden path: " + D + "/a/../../x"},
    {"parent_that_stays_inside", "a/../x", D, "forbidden path: " + D + "/a/../x"},
    {"parent_alone", "..", D, "forbidden path: " + D + "/.."},
    {"absolute_with_a_base", "/etc/passwd", D, "forbidden path: " + D + "//etc/passwd"},
    {"absolute_below_home_with_a_base", "/home/u/x", D, "forbidden path: " + D + "//home/u/x"},
    {"nul_byte", std::string("x\0.csv", 6), D, "forbidden path: " + D + "/x\\0.csv"},
    {"relative_without_base", "x.csv", std::nullopt, "forbidden path: x.csv"},
    {"empty_without_base", "", std::nullopt, "forbidden path: "},
    {"parent_of_home", "/home", std::nullopt, "forbidden path: /home"},
    {"sibling_sharing_a_prefix", "/home/user2/x", std::nullopt, "forbidden path: /home/user2/x"},
    {"home_prefix_without_separator", "/home/ux", std::nullopt, "forbidden path: /home/ux"},
    {"root", "/", std::nullopt, "forbidden path: /"},
    {"downloads_moved_off_home", "x.csv", std::string("/mnt/d/Downloads"), "forbidden path: /mnt/d/Downloads/x.csv"},
    {"base_that_climbs_out", "x.csv", std::string("/home/u/../v"), "forbidden path: /home/v/x.csv"},
};

INSTANTIATE_TEST_SUITE_P(WritePaths, TraversalTable, ::testing::ValuesIn(kPaths),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Scope, DenyEntriesWinAndUnknownVariablesMatchNothing) {
  context::ScopeSet scope{{Json{{"path", "$HOME/**"}}, Json{{"path", "$DOCUMENT/**"}}},
                          {Json{{"path", "$HOME/secret/**"}}}};
  EXPECT_TRUE(resolve_target("/home/u/a", std::nullopt, scope, "/home/u"));
  EXPECT_EQ(resolve_target("/home/u/secret/k", std::nullopt, scope, "/home/u").error().text,
            "forbidden path: /home/u/secret/k");
  EXPECT_FALSE(scope_entry_matches("$DOCUMENT/**", "/home/u/Documents/x", "/home/u"));
  EXPECT_FALSE(scope_entry_matches("$HOMEX/**", "/home/u/x", "/home/u"));
  EXPECT_TRUE(scope_entry_matches("/srv/*.csv", "/srv/a.csv", "/home/u"));
  EXPECT_FALSE(scope_entry_matches("/srv/*.csv", "/srv/a/b.csv", "/home/u"));
  EXPECT_FALSE(resolve_target("/home/u/a", std::nullopt, context::ScopeSet{}, "/home/u"));
}

TEST(Options, AreReadFromJsonAndIgnoredWhenUnreadable) {
  EXPECT_EQ(parse_write_options(R"({"baseDir":7})").base_dir, 7);
  EXPECT_FALSE(parse_write_options("not json").base_dir);
  EXPECT_FALSE(parse_write_options(std::nullopt).base_dir);
  EXPECT_FALSE(parse_write_options("[7]").base_dir);
  WriteOptions o = parse_write_options(R"({"append":true,"create":false,"createNew":true,"mode":420})");
  EXPECT_TRUE(o.append);
  EXPECT_FALSE(o.create);
  EXPECT_TRUE(o.create_new);
  EXPECT_EQ(o.mode, 0644u);
}

class TempFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string tmpl = (stdfs::temp_directory_path() / "vantrel-fs-test-XXXXXX").string();
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    root_ = tmpl;
    stdfs::create_directories(root_ / "Downloads");
  }
  void TearDown() override { stdfs::remove_all(root_); }

  static std::string read(const stdfs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  std::vector<std::string> listing() const {
    std::vector<std::string> names;
    for (const auto& e : stdfs::directory_iterator(root_ / "Downloads")) names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    return names;
  }

  stdfs::path root_;
};

using AtomicWrite = TempFolder;

TEST_F(AtomicWrite, ReplacesTheWholeContentAndLeavesNoTemporaryFile) {
  stdfs::path target = root_ / "Downloads" / "a.csv";
  ASSERT_TRUE(write_file_atomically(target, "a long first content", {}));
  ASSERT_TRUE(write_file_atomically(target, "short", {}));
  EXPECT_EQ(read(target), "short");
  EXPECT_EQ(listing(), std::vector<std::string>{"a.csv"});
}

TEST_F(AtomicWrite, FailsWithTheOpenTextWhenTheFolderIsMissingAndCreatesNothing) {
  stdfs::path target = root_ / "Downloads" / "missing" / "a.csv";
  auto done = write_file_atomically(target, "x", {});
  ASSERT_FALSE(done);
  EXPECT_EQ(done.error().text,
            "failed to open file at path: " + target.string() + " with error: No such file or directory (os error 2)");
  EXPECT_TRUE(listing().empty());
}

TEST_F(AtomicWrite, RefusesADirectoryAndLeavesIt) {
  stdfs::path target = root_ / "Downloads" / "dir";
  stdfs::create_directory(target);
  auto done = write_file_atomically(target, "x", {});
  ASSERT_FALSE(done);
  EXPECT_EQ(done.error().text,
            "failed to open file at path: " + target.string() + " with error: Is a directory (os error 21)");
  EXPECT_TRUE(stdfs::is_directory(target));
  EXPECT_EQ(listing(), std::vector<std::string>{"dir"});
}

TEST_F(AtomicWrite, CreateNewRefusesAnExistingFileAndKeepsIt) {
  stdfs::path target = root_ / "Downloads" / "a.csv";
  ASSERT_TRUE(write_file_atomically(target, "first", {}));
  WriteOptions options;
  options.create_new = true;
  auto done = write_file_atomically(target, "second", options);
  ASSERT_FALSE(done);
  EXPECT_EQ(done.error().text,
            "failed to open file at path: " + target.string() + " with error: File exists (os error 17)");
  EXPECT_EQ(read(target), "first");
  EXPECT_EQ(listing(), std::vector<std::string>{"a.csv"});
}

TEST_F(AtomicWrite, AppendAddsAndCreateFalseNeedsAnExistingFile) {
  stdfs::path target = root_ / "Downloads" / "log.txt";
  WriteOptions no_create;
  no_create.create = false;
  EXPECT_FALSE(write_file_atomically(target, "x", no_create));
  EXPECT_FALSE(stdfs::exists(target));
  WriteOptions append;
  append.append = true;
  ASSERT_TRUE(write_file_atomically(target, "one,", append));
  ASSERT_TRUE(write_file_atomically(target, "two", append));
  EXPECT_EQ(read(target), "one,two");
}

TEST_F(AtomicWrite, KeepsTheModeOfTheFileItReplaces) {
  stdfs::path target = root_ / "Downloads" / "a.csv";
  ASSERT_TRUE(write_file_atomically(target, "x", {}));
  stdfs::permissions(target, stdfs::perms::owner_read | stdfs::perms::owner_write);
  ASSERT_TRUE(write_file_atomically(target, "y", {}));
  EXPECT_EQ(stdfs::status(target).permissions() & stdfs::perms::all,
            stdfs::perms::owner_read | stdfs::perms::owner_write);
}

// The module through the real dispatcher and grant, as the page reaches it.
class FileCommands : public TempFolder {
 protected:
  void SetUp() override {
    TempFolder::SetUp();
    authority_ = std::make_shared<context::PermissionAuthority>(context::permission_manifests(),
                                                                context::command_grant());
    FsFolders folders{[this]() -> Result<stdfs::path> { return root_; },
                      [this]() -> Result<stdfs::path> { return downloads_; }};
    downloads_ = root_ / "Downloads";
    module_ = make_fs_module(authority_, folders);
    modules_.add(module_);
  }
  void TearDown() override {
    module_->exit();
    TempFolder::TearDown();
  }

  shell::Answer send(const std::string& command, std::string body, std::vector<std::pair<std::string, std::string>> extra,
                     const std::string& content_type = "application/octet-stream") {
    shell::Request r;
    r.method = "POST";
    r.path = "/plugin%3Afs%7C" + command;
    r.headers = {{"Content-Type", content_type}, {"Vantrel-Invoke-Key", "k"}, {"Vantrel-Callback", "1"},
                 {"Vantrel-Error", "2"}, {"Origin", "vantrel://localhost"}};
    for (auto& h : extra) r.headers.push_back(h);
    r.body = std::move(body);
    r.window_label = r.webview_label = "main";
    std::promise<shell::Answer> got;
    shell::dispatch(r, shell::Context{"k", "vantrel://localhost", authority_.get(), &modules_},
                    [&](shell::Answer a) { got.set_value(std::move(a)); });
    return got.get_future().get();
  }

  std::shared_ptr<context::PermissionAuthority> authority_;
  shell::ModuleRegistry modules_;
  shell::ServiceModulePtr module_;
  stdfs::path downloads_;
};

TEST_F(FileCommands, WriteFileIntoDownloadsAnswersNullAndASecondWriteReplacesTheFirst) {
  auto a = send("write_file", "PK\x03\x04 first", {{"path", "Vantrel_sessions.xlsx"}, {"options", R"({"baseDir":7})"}});
  EXPECT_EQ(a.status, 200);
  EXPECT_EQ(a.body, "null");
  send("write_file", "second", {{"path", "Vantrel_sessions.xlsx"}, {"options", R"({"baseDir":7})"}});
  EXPECT_EQ(read(downloads_ / "Vantrel_sessions.xlsx"), "second");
}

TEST_F(FileCommands, WriteTextFileDecodesAPercentEncodedUnicodeName) {
  auto a = send("write_text_file", "date;bateau\n", {{"path", "caf%C3%A9%20%E2%9B%B5.csv"}, {"options", R"({"baseDir":7})"}});
  EXPECT_EQ(a.status, 200) << a.body;
  EXPECT_EQ(read(downloads_ / "caf\xc3\xa9 \xe2\x9b\xb5.csv"), "date;bateau\n");
}

TEST_F(FileCommands, AcceptsAJsonArrayOfBytes) {
  auto a = send("write_file", "[104,105]", {{"path", "b.txt"}, {"options", R"({"baseDir":7})"}}, "application/json");
  EXPECT_EQ(a.status, 200) << a.body;
  EXPECT_EQ(read(downloads_ / "b.txt"), "hi");
}

struct CommandCase {
  const char* name;
  std::string body;
  std::string content_type;
  std::vector<std::pair<std::string, std::string>> headers;
  std::string text;
};

class FileCommandFailures : public FileCommands, public ::testing::WithParamInterface<CommandCase> {};

TEST_P(FileCommandFailures, AnswerTheirTextAndWriteNothing) {
  const auto& c = GetParam();
  auto a = send("write_file", c.body, c.headers, c.content_type);
  EXPECT_EQ(a.status, 400);
  std::string text = c.text;
  if (auto at = text.find("DIR"); at != std::string::npos) text.replace(at, 3, downloads_.string());
  EXPECT_EQ(a.body, text);
  EXPECT_TRUE(listing().empty());
}

const CommandCase kFailures[] = {
    {"json_object_body", R"({"data":[1]})", "application/json", {{"path", "a"}, {"options", R"({"baseDir":7})"}},
     "unexpected invoke body"},
    {"json_numbers_that_are_not_bytes", "[1,256]", "application/json", {{"path", "a"}, {"options", R"({"baseDir":7})"}},
     "unexpected invoke body"},
    {"missing_path", "x", "application/octet-stream", {{"options", R"({"baseDir":7})"}}, "missing file path"},
    {"path_not_utf8", "x", "application/octet-stream", {{"path", "%FF.csv"}, {"options", R"({"baseDir":7})"}},
     "path is not a valid UTF-8"},
    {"options_not_json_uses_the_path_as_given", "x", "application/octet-stream",
     {{"path", "a.csv"}, {"options", "{baseDir:7}"}}, "forbidden path: a.csv"},
    {"encoded_parent", "x", "application/octet-stream", {{"path", "%2E%2E%2Fx"}, {"options", R"({"baseDir":7})"}},
     "forbidden path: DIR/../x"},
    {"encoded_nul", "x", "application/octet-stream", {{"path", "a%00b"}, {"options", R"({"baseDir":7})"}},
     "forbidden path: DIR/a\\0b"},
    {"other_base_folder", "x", "application/octet-stream", {{"path", "a"}, {"options", R"({"baseDir":3})"}},
     "unsupported base directory: 3"},
    {"base_folder_that_would_wrap_onto_downloads", "x", "application/octet-stream",
     {{"path", "a"}, {"options", R"({"baseDir":4294967303})"}}, "unsupported base directory: 4294967303"},
};

INSTANTIATE_TEST_SUITE_P(Texts, FileCommandFailures, ::testing::ValuesIn(kFailures),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(FileCommands, ADownloadsFolderOutsideHomeIsRefusedWithTheFullPath) {
  downloads_ = "/mnt/elsewhere/Downloads";
  auto a = send("write_file", "x", {{"path", "a.csv"}, {"options", R"({"baseDir":7})"}});
  EXPECT_EQ(a.status, 400);
  EXPECT_EQ(a.body, "forbidden path: /mnt/elsewhere/Downloads/a.csv");
}

TEST_F(FileCommands, OtherGrantedFileCommandsAreNotFound) {
  EXPECT_EQ(send("mkdir", "{}", {}, "application/json").body, "Command mkdir not found");
  EXPECT_EQ(send("read_file", "{}", {}, "application/json").body, "Command read_file not found");
}

// Where the Downloads folder is found.
TEST(DownloadsFolder, IsReadFromUserDirsElseUnderHome) {
  EXPECT_EQ(platform::parse_user_dirs_download("XDG_DOWNLOAD_DIR=\"$HOME/T\xc3\xa9l\xc3\xa9" "chargements\"\n", "/h"),
            "/h/T\xc3\xa9l\xc3\xa9" "chargements");
  EXPECT_EQ(platform::parse_user_dirs_download("# c\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\nXDG_DOWNLOAD_DIR=\"/data/dl\"\n",
                                               "/h"),
            "/data/dl");
  EXPECT_EQ(platform::parse_user_dirs_download("XDG_DOWNLOAD_DIR=\"$HOME/\"\n", "/h"), "/h");
  EXPECT_EQ(platform::parse_user_dirs_download("XDG_DOWNLOAD_DIR=relative\n", "/h"), "");
  EXPECT_EQ(platform::parse_user_dirs_download("XDG_DOWNLOAD_DIR=\"$HOME/a\\\"b\"\n", "/h"), "/h/a\"b");
  EXPECT_EQ(platform::parse_user_dirs_download("", "/h"), "");
}

TEST(DownloadsFolder, FollowsTheEnvironment) {
  std::string tmpl = (stdfs::temp_directory_path() / "vantrel-dirs-XXXXXX").string();
  ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
  stdfs::path root = tmpl;
  std::string old_home = getenv("HOME") ? getenv("HOME") : "";
  const char* old_config = getenv("XDG_CONFIG_HOME");
  std::string saved_config = old_config ? old_config : "";
  setenv("HOME", root.c_str(), 1);
  setenv("XDG_CONFIG_HOME", (root / "cfg").c_str(), 1);
  EXPECT_EQ(platform::download_dir().value(), root / "Downloads");
  EXPECT_EQ(platform::app_config_dir("com.vantrel-app.app").value(), root / "cfg" / "com.vantrel-app.app");
  EXPECT_EQ(platform::autostart_dir().value(), root / "cfg" / "autostart");
  stdfs::create_directories(root / "cfg");
  std::ofstream(root / "cfg" / "user-dirs.dirs") << "XDG_DOWNLOAD_DIR=\"$HOME/dl\"\n";
  EXPECT_EQ(platform::download_dir().value(), root / "dl");
  setenv("XDG_CONFIG_HOME", "relative/cfg", 1);  // ignored: not absolute
  EXPECT_EQ(platform::config_home().value(), root / ".config");
  setenv("HOME", old_home.c_str(), 1);
  if (old_config) setenv("XDG_CONFIG_HOME", saved_config.c_str(), 1);
  else unsetenv("XDG_CONFIG_HOME");
  stdfs::remove_all(root);
}

}  // namespace
}  // namespace vantrel::services::fs
