// The file service: the traversal table of write paths, the atomic write, the module's texts through the
// real dispatcher, and where the Downloads folder is found. Real files in a temporary folder.
#include "services/fs/fs_module.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <algorithm>
#include <fstream>
#include <future>
#include <sstream>

#include "platform/folders.h"
#include "shell/dispatch.h"
#include "support/temp_folder.h"

namespace vantrel::services::fs {
namespace {

namespace stdfs = std::filesystem;
using shell::Json;

// Checks what the page may write through the file service, and what a refusal leaves behind. The
// first tests call resolve_target, scope_entry_matches and parse_write_options directly, with
// folders that are only names. FileCommands then sends whole requests through the dispatcher, with
// the path and options as headers, to a module that asks callbacks for the home and Downloads
// folders; a test moves Downloads by assigning downloads_. Refusals are checked by their text and,
// where files could be harmed, by reading those files again. The last tests find the Downloads
// folder from user-dirs.dirs and the environment.
const context::ScopeSet kDownloadScope{{Json{{"path", "$DOWNLOAD"}}, Json{{"path", "$DOWNLOAD/**"}}}, {}};
const std::string D = "/home/u/Downloads";
const ScopeFolders kFolders{"/home/u", D};

struct PathCase {
  const char* name;
  std::string path;
  std::string base;
  std::string expected;  // the whole target, or the whole error text
};

class TraversalTable : public ::testing::TestWithParam<PathCase> {};

TEST_P(TraversalTable, ResolvesOrRefusesNamingThePath) {
  const auto& c = GetParam();
  auto target = resolve_target(c.path, c.base, kDownloadScope, kFolders);
  if (target) EXPECT_EQ(target.value().full.string(), c.expected);
  else EXPECT_EQ(target.error().text, c.expected);
}

// A parent step is refused even when the result would stay inside, as in a/../x, and an absolute
// path even when it points into Downloads. The NUL case gives its length, 6, because a string
// built from the literal alone would end at the NUL; the error shows that byte as a backslash and
// a zero. In the last group the base is resolved first, so /home/u/../v is reported as /home/v.
// Downloads2 shows that the scope is compared by whole folder names, not by leading text.
const PathCase kPaths[] = {
    // Accepted: a plain name, sub-folders, "." and doubled separators dropped, names that only look special.
    {"plain_name", "Vantrel_sessions_2024-03-01-10-05.csv", D, D + "/Vantrel_sessions_2024-03-01-10-05.csv"},
    {"unicode_name", "caf\xc3\xa9 \xe2\x9b\xb5.ods", D, D + "/caf\xc3\xa9 \xe2\x9b\xb5.ods"},
    {"sub_folder_with_dot", "a/./b.json", D, D + "/a/b.json"},
    {"doubled_separators", "a//b.json", D, D + "/a/b.json"},
    {"three_dots_is_a_name", "...", D, D + "/..."},
    {"dots_inside_a_name", "a..b", D, D + "/a..b"},
    {"backslash_is_part_of_a_name", "..\\x", D, D + "/..\\x"},
    {"trailing_separator", "a/", D, D + "/a"},
    {"empty_is_the_folder_itself", "", D, D},
    // Refused, naming the path as sent: leaving the base folder in any way.
    {"parent", "../x", D, "forbidden path: ../x"},
    {"parent_after_a_folder", "a/../../x", D, "forbidden path: a/../../x"},
    {"parent_that_stays_inside", "a/../x", D, "forbidden path: a/../x"},
    {"parent_alone", "..", D, "forbidden path: .."},
    {"absolute", "/etc/passwd", D, "forbidden path: /etc/passwd"},
    {"absolute_inside_downloads", D + "/x", D, "forbidden path: " + D + "/x"},
    {"nul_byte", std::string("x\0.csv", 6), D, "forbidden path: x\\0.csv"},
    // Refused, naming the whole target: a base the scope does not hold.
    {"base_that_climbs_out", "x.csv", "/home/u/../v", "forbidden path: /home/v/x.csv"},
    {"home_is_no_longer_in_scope", ".bashrc", "/home/u", "forbidden path: /home/u/.bashrc"},
    {"sibling_sharing_a_prefix", "x", "/home/u/Downloads2", "forbidden path: /home/u/Downloads2/x"},
};

INSTANTIATE_TEST_SUITE_P(WritePaths, TraversalTable, ::testing::ValuesIn(kPaths),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Scope, DenyEntriesWinAndUnknownVariablesMatchNothing) {
  // Everything beneath home is allowed and its secret folder denied. /home/u/secret/k matches both
  // lists, and the deny entry decides.
  context::ScopeSet scope{{Json{{"path", "$HOME/**"}}, Json{{"path", "$DOCUMENT/**"}}},
                          {Json{{"path", "$HOME/secret/**"}}}};
  EXPECT_TRUE(resolve_target("a", "/home/u", scope, kFolders));
  EXPECT_EQ(resolve_target("k", "/home/u/secret", scope, kFolders).error().text, "forbidden path: /home/u/secret/k");
  // kFolders gives values for home and Downloads only, so $DOCUMENT matches nothing, even a path
  // that looks right. The next two show that a variable is taken by its whole name: $HOMEX is not
  // $HOME followed by an X, and $DOWNLOADS is not $DOWNLOAD.
  EXPECT_FALSE(scope_entry_matches("$DOCUMENT/**", "/home/u/Documents/x", kFolders));
  EXPECT_FALSE(scope_entry_matches("$HOMEX/**", "/home/u/x", kFolders));
  EXPECT_FALSE(scope_entry_matches("$DOWNLOADS/**", D + "/x", kFolders));
  EXPECT_TRUE(scope_entry_matches("$DOWNLOAD/**", D + "/a/b", kFolders));
  EXPECT_FALSE(scope_entry_matches("$DOWNLOAD/**", "/home/u/x", kFolders));
  // A single star stays within one folder, so it takes /srv/a.csv but not /srv/a/b.csv. The double
  // star above crosses separators.
  EXPECT_TRUE(scope_entry_matches("/srv/*.csv", "/srv/a.csv", kFolders));
  EXPECT_FALSE(scope_entry_matches("/srv/*.csv", "/srv/a/b.csv", kFolders));
  // An empty scope refuses: without an allow entry that matches, there is no permission to fall
  // back on.
  EXPECT_FALSE(resolve_target("a", "/home/u", context::ScopeSet{}, kFolders));
}

TEST(Options, AreReadFromJsonAndIgnoredWhenUnreadable) {
  struct Case {
    const char* header;
    std::optional<std::int64_t> base_dir;
    std::optional<std::string> sent;
  };
  // base_dir is the number when it can be used; base_dir_sent is the number as written, kept so
  // that an error can quote it. 4294967303 is 7 more than 2 to the power 32, and
  // 18446744073709551623 is 7 more than 2 to the power 64. Cut to 32 or 64 bits they would turn
  // into 7, the Downloads folder, so both must leave base_dir empty. A 7 that is quoted, nested or
  // inside an array counts as not sent.
  const Case cases[] = {
      {R"({"baseDir":7})", 7, "7"},
      {R"({"baseDir":3,"baseDir":7})", 7, "7"},  // the last member wins
      {R"({"baseDir":4294967303})", std::nullopt, "4294967303"},
      {R"({"baseDir":18446744073709551623})", std::nullopt, "18446744073709551623"},  // beyond 64 bits
      {R"({"baseDir":-1})", std::nullopt, "-1"},
      {R"({"baseDir":7.0})", std::nullopt, "7.0"},
      {R"({"baseDir":"7"})", std::nullopt, std::nullopt},
      {R"({"x":{"baseDir":7}})", std::nullopt, std::nullopt},
      {R"([{"baseDir":7}])", std::nullopt, std::nullopt},
      {R"({"baseDir":7)", std::nullopt, std::nullopt},  // cut short: no options at all
      {"not json", std::nullopt, std::nullopt},
      {"7", std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    WriteOptions o = parse_write_options(c.header);
    EXPECT_EQ(o.base_dir, c.base_dir) << c.header;
    EXPECT_EQ(o.base_dir_sent, c.sent) << c.header;
  }
  EXPECT_FALSE(parse_write_options(std::nullopt).base_dir_sent);
  // mode is a decimal JSON number: 420 is 0644 in octal. The unknown member x is passed over
  // without losing the others.
  WriteOptions o = parse_write_options(R"({"append":true,"create":false,"createNew":true,"mode":420,"x":[true]})");
  EXPECT_TRUE(o.append);
  EXPECT_FALSE(o.create);
  EXPECT_TRUE(o.create_new);
  EXPECT_EQ(o.mode, 0644u);
  // Options cut short are dropped as a whole. append comes before the cut, yet it must read as
  // false.
  EXPECT_FALSE(parse_write_options(R"({"append":true,"create":false)").append);
}

class TempFolder : public testing_support::TempFolder {
 protected:
  void SetUp() override {
    testing_support::TempFolder::SetUp();
    stdfs::create_directories(root_ / "Downloads");
  }
  // This overload would hide the inherited one that takes a folder, so the using line below brings
  // that back; the tests call both.
  std::vector<std::string> listing() const { return testing_support::TempFolder::listing(root_ / "Downloads"); }
  using testing_support::TempFolder::listing;
};

// The module through the real dispatcher and grant, as the page reaches it.
class FileCommands : public TempFolder {
 protected:
  void SetUp() override {
    TempFolder::SetUp();
    authority_ = std::make_shared<context::PermissionAuthority>(context::permission_manifests(),
                                                                context::command_grant());
    // The callbacks read root_ and downloads_ at the time of the call. That is why downloads_ may
    // be set after this line, and why a test can still move it once the module exists.
    FsFolders folders{[this]() -> Result<stdfs::path> { return root_; },
                      [this]() -> Result<stdfs::path> { return downloads_; }};
    downloads_ = root_ / "Downloads";
    module_ = make_fs_module(authority_, folders);
    modules_.add(module_);
  }
  // The module ends before the folder it writes to is removed.
  void TearDown() override {
    module_->exit();
    TempFolder::TearDown();
  }

  // The body is the file's content, so the path and options travel as headers in extra, and
  // leaving one out tests its absence. The content type matters: raw bytes are written as they
  // are, while application/json must hold an array of bytes.
  shell::Answer send(const std::string& command, std::string body,
                     const std::vector<std::pair<std::string, std::string>>& extra,
                     const std::string& content_type = "application/octet-stream") {
    shell::Request r;
    r.method = "POST";
    // Decodes to plugin:fs|command.
    r.path = "/plugin%3Afs%7C" + command;
    r.headers = {{"Content-Type", content_type},
                 {"Vantrel-Invoke-Key", "k"},
                 {"Vantrel-Callback", "1"},
                 {"Vantrel-Error", "2"},
                 {"Origin", "vantrel://localhost"}};
    for (auto& h : extra) r.headers.push_back(h);
    r.body = std::move(body);
    r.window_label = r.webview_label = "main";
    std::promise<shell::Answer> got;
    shell::dispatch(r, shell::Context{"k", "vantrel://localhost", authority_.get(), &modules_},
                    [&](shell::Answer a) { got.set_value(std::move(a)); });
    // Blocks until the dispatcher's callback has delivered the answer, so a test can look at the
    // folder straight afterwards.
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
  // The second text is shorter than the first, 6 bytes against 10, so a write over the old file
  // without cutting it would leave a tail and fail the check.
  send("write_file", "second", {{"path", "Vantrel_sessions.xlsx"}, {"options", R"({"baseDir":7})"}});
  EXPECT_EQ(read(downloads_ / "Vantrel_sessions.xlsx"), "second");
}

TEST_F(FileCommands, WriteTextFileDecodesAPercentEncodedUnicodeName) {
  // The name on disk must be the decoded bytes: %C3%A9 is the two bytes of an accented e, and %20
  // a blank.
  auto a = send("write_text_file", "date;bateau\n",
                {{"path", "caf%C3%A9%20%E2%9B%B5.csv"}, {"options", R"({"baseDir":7})"}});
  EXPECT_EQ(a.status, 200) << a.body;
  EXPECT_EQ(read(downloads_ / "caf\xc3\xa9 \xe2\x9b\xb5.csv"), "date;bateau\n");
}

TEST_F(FileCommands, AcceptsAJsonArrayOfBytes) {
  // Each number is one byte: 104 and 105 are the letters h and i.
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

// FileCommands is already a fixture, so only the parameter interface is added; TestWithParam would
// bring in a second ::testing::Test base.
class FileCommandFailures : public FileCommands, public ::testing::WithParamInterface<CommandCase> {};

TEST_P(FileCommandFailures, AnswerTheirTextAndWriteNothing) {
  const auto& c = GetParam();
  auto a = send("write_file", c.body, c.headers, c.content_type);
  EXPECT_EQ(a.status, 400);
  std::string text = c.text;
  if (auto at = text.find("DIR"); at != std::string::npos) text.replace(at, 3, downloads_.string());
  EXPECT_EQ(a.body, text);
  // An empty folder shows that neither the target nor a temporary file was left.
  EXPECT_TRUE(listing().empty());
}

// The path is percent-decoded before it is checked, so %2E%2E%2Fx is refused as ../x. Without
// readable options there is no base folder, and even a plain a.csv is refused. An absent path
// header and an empty one get different texts. The last two rows quote the number as sent:
// 4294967303 would become 7, and so Downloads, if it were cut to 32 bits.
const CommandCase kFailures[] = {
    {"json_object_body",
     R"({"data":[1]})",
     "application/json",
     {{"path", "a"}, {"options", R"({"baseDir":7})"}},
     "unexpected invoke body"},
    {"json_numbers_that_are_not_bytes",
     "[1,256]",
     "application/json",
     {{"path", "a"}, {"options", R"({"baseDir":7})"}},
     "unexpected invoke body"},
    {"missing_path", "x", "application/octet-stream", {{"options", R"({"baseDir":7})"}}, "missing file path"},
    {"path_not_utf8",
     "x",
     "application/octet-stream",
     {{"path", "%FF.csv"}, {"options", R"({"baseDir":7})"}},
     "path is not a valid UTF-8"},
    {"options_not_json_uses_the_path_as_given",
     "x",
     "application/octet-stream",
     {{"path", "a.csv"}, {"options", "{baseDir:7}"}},
     "forbidden path: a.csv"},
    {"encoded_parent",
     "x",
     "application/octet-stream",
     {{"path", "%2E%2E%2Fx"}, {"options", R"({"baseDir":7})"}},
     "forbidden path: ../x"},
    {"encoded_nul",
     "x",
     "application/octet-stream",
     {{"path", "a%00b"}, {"options", R"({"baseDir":7})"}},
     "forbidden path: a\\0b"},
    // Only a bare file name is written: no sub-folder, no hidden file, not the folder itself.
    {"sub_folder",
     "x",
     "application/octet-stream",
     {{"path", "a%2Fb.csv"}, {"options", R"({"baseDir":7})"}},
     "forbidden path: a/b.csv"},
    {"hidden_file",
     "x",
     "application/octet-stream",
     {{"path", ".bashrc"}, {"options", R"({"baseDir":7})"}},
     "forbidden path: .bashrc"},
    {"hidden_folder",
     "x",
     "application/octet-stream",
     {{"path", ".config/autostart/evil.desktop"}, {"options", R"({"baseDir":7})"}},
     "forbidden path: .config/autostart/evil.desktop"},
    {"current_folder",
     "x",
     "application/octet-stream",
     {{"path", "."}, {"options", R"({"baseDir":7})"}},
     "forbidden path: ."},
    {"empty", "x", "application/octet-stream", {{"path", ""}, {"options", R"({"baseDir":7})"}}, "forbidden path: "},
    {"trailing_separator",
     "x",
     "application/octet-stream",
     {{"path", "a.csv/"}, {"options", R"({"baseDir":7})"}},
     "forbidden path: a.csv/"},
    {"other_base_folder",
     "x",
     "application/octet-stream",
     {{"path", "a"}, {"options", R"({"baseDir":3})"}},
     "forbidden path: a"},
    {"no_options", "x", "application/octet-stream", {{"path", "a.csv"}}, "forbidden path: a.csv"},
    {"absolute_without_options",
     "x",
     "application/octet-stream",
     {{"path", "%2Fhome%2Fu%2F.bashrc"}},
     "forbidden path: /home/u/.bashrc"},
    {"absolute_with_downloads",
     "x",
     "application/octet-stream",
     {{"path", "/etc/passwd"}, {"options", R"({"baseDir":7})"}},
     "forbidden path: /etc/passwd"},
    {"base_folder_that_would_wrap_onto_downloads",
     "x",
     "application/octet-stream",
     {{"path", "a"}, {"options", R"({"baseDir":4294967303})"}},
     "unsupported base directory: 4294967303"},
    {"base_folder_beyond_64_bits",
     "x",
     "application/octet-stream",
     {{"path", "a"}, {"options", R"({"baseDir":18446744073709551623})"}},
     "unsupported base directory: 18446744073709551623"},
};

INSTANTIATE_TEST_SUITE_P(Texts, FileCommandFailures, ::testing::ValuesIn(kFailures),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(FileCommands, WritesNothingOutsideDownloadsWhateverThePathOrTheMode) {
  // The logbook and a login script beside Downloads, and a link out of it.
  stdfs::create_directories(root_ / "config");
  std::ofstream(root_ / "config" / "main.db") << "logbook";
  std::ofstream(root_ / ".bashrc") << "script";
  // The two links are stopped at different steps. A path through linkdir holds a separator and is
  // refused by its name; bashrc-link is an allowed bare name, so it is refused only when the file
  // is opened.
  stdfs::create_directory_symlink(root_ / "config", downloads_ / "linkdir");
  stdfs::create_symlink(root_ / ".bashrc", downloads_ / "bashrc-link");
  // The first two rows name their targets by absolute path, and the others use a parent step or a
  // link. Append is tried as well because it would add to the existing file, where a plain write
  // puts a new one in its place.
  const std::vector<std::pair<std::string, std::string>> attempts[] = {
      {{"path", (root_ / "config" / "main.db").string()}},
      {{"path", (root_ / ".bashrc").string()}, {"options", R"({"append":true})"}},
      {{"path", "../.bashrc"}, {"options", R"({"baseDir":7})"}},
      {{"path", "linkdir/main.db"}, {"options", R"({"baseDir":7})"}},
      {{"path", "linkdir/escaped.txt"}, {"options", R"({"baseDir":7,"append":true})"}},
      {{"path", "bashrc-link"}, {"options", R"({"baseDir":7})"}},
      {{"path", "bashrc-link"}, {"options", R"({"baseDir":7,"append":true})"}},
  };
  // The first header is the path, which names the attempt that failed.
  for (const auto& headers : attempts) EXPECT_EQ(send("write_file", "x", headers).status, 400) << headers[0].second;
  EXPECT_EQ(send("write_file", "x", {{"path", "linkdir/escaped.txt"}, {"options", R"({"baseDir":7})"}}).body,
            "forbidden path: linkdir/escaped.txt");
  // This refusal comes from the opening, so it gives the whole target and a system error instead
  // of the path as sent.
  EXPECT_EQ(send("write_file", "x", {{"path", "bashrc-link"}, {"options", R"({"baseDir":7})"}}).body,
            "failed to open file at path: " + (downloads_ / "bashrc-link").string() +
                " with error: Invalid cross-device link (os error 18)");
  EXPECT_EQ(read(root_ / "config" / "main.db"), "logbook");
  EXPECT_EQ(read(root_ / ".bashrc"), "script");
  // Neither escaped.txt nor a temporary file may appear on the far side of the link.
  EXPECT_EQ(listing(root_ / "config"), std::vector<std::string>{"main.db"});
}

// xdg-user-dirs points Downloads at the home folder when ~/Downloads is gone: a write then still lands there by
// its bare name, and reaches nothing else of the home folder.
TEST_F(FileCommands, WithDownloadsAtTheHomeFolderOnlyABareNameIsWritten) {
  // Home and Downloads are now one folder, so lying inside Downloads no longer sets a file apart
  // from the user's own. What keeps those files out of reach is the rule on names and the checks
  // at the opening.
  downloads_ = root_;
  stdfs::create_directories(root_ / ".config" / "com.vantrel-app.app");
  std::ofstream(root_ / ".config" / "com.vantrel-app.app" / "main.db") << "logbook";
  std::ofstream(root_ / ".bashrc") << "script";
  stdfs::create_directories(root_ / "Documents");
  std::ofstream(root_ / "elsewhere.txt") << "kept";
  // Both names now lead to the same file, so bytes appended through hard-link.txt would also show
  // up in elsewhere.txt.
  ASSERT_EQ(::link((root_ / "elsewhere.txt").c_str(), (root_ / "hard-link.txt").c_str()), 0);
  struct Attempt {
    std::string path, options, text;
  };
  // The first three stop at the name, for a leading dot or a separator. Documents and
  // hard-link.txt are allowed names and fail at the opening, which is why their texts carry an
  // error number.
  const Attempt refused[] = {
      {".bashrc", R"({"baseDir":7})", "forbidden path: .bashrc"},
      {".config/autostart/evil.desktop", R"({"baseDir":7})", "forbidden path: .config/autostart/evil.desktop"},
      {".config/com.vantrel-app.app/main.db", R"({"baseDir":7})",
       "forbidden path: .config/com.vantrel-app.app/main.db"},
      {"Documents", R"({"baseDir":7})",
       "failed to open file at path: " + (root_ / "Documents").string() + " with error: Is a directory (os error 21)"},
      {"hard-link.txt", R"({"baseDir":7,"append":true})",
       "failed to open file at path: " + (root_ / "hard-link.txt").string() +
           " with error: the file has other hard links, and is not written through them (os error 31)"},
  };
  for (const auto& attempt : refused) {
    auto a = send("write_file", "x", {{"path", attempt.path}, {"options", attempt.options}});
    EXPECT_EQ(a.status, 400) << attempt.path;
    EXPECT_EQ(a.body, attempt.text);
  }
  EXPECT_EQ(read(root_ / ".bashrc"), "script");
  EXPECT_EQ(read(root_ / ".config" / "com.vantrel-app.app" / "main.db"), "logbook");
  // A refused path must not have created its parent folder either.
  EXPECT_FALSE(stdfs::exists(root_ / ".config" / "autostart"));
  EXPECT_EQ(read(root_ / "elsewhere.txt"), "kept");

  auto a = send("write_file", "date,bateau\n",
                {{"path", "Vantrel_sessions_2025-03-17-09-05.csv"}, {"options", R"({"baseDir":7})"}});
  EXPECT_EQ(a.status, 200) << a.body;
  EXPECT_EQ(read(root_ / "Vantrel_sessions_2025-03-17-09-05.csv"), "date,bateau\n");
  // Replacing the hard link gives its name a new file; the other name keeps its bytes.
  EXPECT_EQ(send("write_file", "new", {{"path", "hard-link.txt"}, {"options", R"({"baseDir":7})"}}).status, 200);
  EXPECT_EQ(read(root_ / "hard-link.txt"), "new");
  EXPECT_EQ(read(root_ / "elsewhere.txt"), "kept");
}

// The interface never replaces an earlier export: it asks for a new file and, told the name is taken (EEXIST),
// tries the next name.
TEST_F(FileCommands, ANameTakenUnderCreateNewIsRefusedWithTheSystemsNumberAndKept) {
  ASSERT_EQ(send("write_file", "first", {{"path", "a.csv"}, {"options", R"({"baseDir":7})"}}).status, 200);
  // createNew outranks append: with both set, an existing file is refused, not added to.
  for (const char* options : {R"({"baseDir":7,"createNew":true})", R"({"baseDir":7,"createNew":true,"append":true})"}) {
    auto a = send("write_file", "second", {{"path", "a.csv"}, {"options", options}});
    EXPECT_EQ(a.status, 400);
    EXPECT_EQ(a.body, "failed to open file at path: " + (downloads_ / "a.csv").string() +
                          " with error: File exists (os error 17)");
    // The number is checked alone as well, since a caller can look for it without depending on the
    // path or the wording around it.
    EXPECT_NE(a.body.find("(os error 17)"), std::string::npos);
  }
  EXPECT_EQ(read(downloads_ / "a.csv"), "first");
  // The same option succeeds under a free name, and the blank and brackets in it are ordinary
  // characters.
  auto free = send("write_file", "second", {{"path", "a (2).csv"}, {"options", R"({"baseDir":7,"createNew":true})"}});
  EXPECT_EQ(free.status, 200) << free.body;
  EXPECT_EQ(read(downloads_ / "a (2).csv"), "second");
}

TEST_F(FileCommands, AMissingDownloadsFolderIsCreatedAsXdgUserDirsWouldOnceThePathIsAllowed) {
  downloads_ = root_ / "missing" / "Downloads";
  // The name is checked before the folder is made. In the other order this request would leave an
  // empty missing/Downloads behind.
  EXPECT_EQ(send("write_file", "x", {{"path", ".hidden"}, {"options", R"({"baseDir":7})"}}).status, 400);
  EXPECT_FALSE(stdfs::exists(root_ / "missing"));  // a refused write creates nothing
  // The umask belongs to the whole process, so it is set only around the write and put back before
  // the checks. With 022 the new folder must come out as 0755, whatever mask the tests were
  // started with.
  const mode_t mask = ::umask(022);
  auto a = send("write_file", "x", {{"path", "a.csv"}, {"options", R"({"baseDir":7})"}});
  ::umask(mask);
  EXPECT_EQ(a.status, 200) << a.body;
  EXPECT_EQ(read(downloads_ / "a.csv"), "x");
  EXPECT_EQ(stdfs::status(downloads_).permissions(), stdfs::perms::owner_all | stdfs::perms::group_read |
                                                         stdfs::perms::group_exec | stdfs::perms::others_read |
                                                         stdfs::perms::others_exec);
  // A file where the folder should be: the failure names the step and the system's reason.
  downloads_ = root_ / "blocked" / "Downloads";
  std::ofstream(root_ / "blocked") << "a file";
  auto blocked = send("write_file", "x", {{"path", "a.csv"}, {"options", R"({"baseDir":7})"}});
  EXPECT_EQ(blocked.body, "failed to open file at path: " + (downloads_ / "a.csv").string() +
                              " with error: Not a directory (os error 20)");
}

TEST_F(FileCommands, ANameTooLongFailsAtTheOpeningNotAtTheWriting) {
  // 300 bytes is over the 255 that a file name can have on the usual Linux file systems. The error
  // must name the target as asked for, and nothing may be left in the folder.
  const std::string name(300, 'n');
  auto a = send("write_file", "x", {{"path", name}, {"options", R"({"baseDir":7})"}});
  EXPECT_EQ(a.body, "failed to open file at path: " + (downloads_ / name).string() +
                        " with error: File name too long (os error 36)");
  EXPECT_TRUE(listing().empty());
}

TEST_F(FileCommands, ASetuidModeIsCutToThePermissionBitsWithinTheUmask) {
  const mode_t mask = ::umask(022);
  // 2559 is 04777 in octal: the setuid bit and all nine permission bits. Keeping the nine gives
  // 0777, and the umask 022 leaves 0755. The comparison below is exact, so a setuid bit left on
  // would fail it.
  auto a = send("write_file", "x", {{"path", "a.csv"}, {"options", R"({"baseDir":7,"mode":2559})"}});
  ::umask(mask);
  EXPECT_EQ(a.status, 200) << a.body;
  EXPECT_EQ(stdfs::status(downloads_ / "a.csv").permissions(),
            stdfs::perms::owner_all | stdfs::perms::group_read | stdfs::perms::group_exec | stdfs::perms::others_read |
                stdfs::perms::others_exec);
}

TEST_F(FileCommands, ADownloadsFolderOutsideHomeIsWrittenTo) {
  // This lies beside the Downloads folder made in SetUp, so the file arrives here only if the
  // module follows its callback and not a fixed name.
  downloads_ = root_ / "elsewhere";
  stdfs::create_directories(downloads_);
  auto a = send("write_file", "x", {{"path", "a.csv"}, {"options", R"({"baseDir":7})"}});
  EXPECT_EQ(a.status, 200) << a.body;
  EXPECT_EQ(read(downloads_ / "a.csv"), "x");
}

TEST_F(FileCommands, OtherGrantedFileCommandsAreNotFound) {
  // The module still answers a command it does not have, so send returns and the text can be
  // compared.
  EXPECT_EQ(send("mkdir", "{}", {}, "application/json").body, "Command mkdir not found");
  EXPECT_EQ(send("read_file", "{}", {}, "application/json").body, "Command read_file not found");
}

// Where the Downloads folder is found.
TEST(DownloadsFolder, IsReadFromUserDirsElseUnderHome) {
  // The literal is split because a hex escape takes in as many hex digits as follow it: the c of
  // chargements would otherwise become part of the byte before it.
  EXPECT_EQ(platform::parse_user_dirs_download("XDG_DOWNLOAD_DIR=\"$HOME/T\xc3\xa9l\xc3\xa9"
                                               "chargements\"\n",
                                               "/h"),
            "/h/T\xc3\xa9l\xc3\xa9"
            "chargements");
  // Comments and other XDG keys are passed over, and an absolute path is taken as it stands.
  EXPECT_EQ(platform::parse_user_dirs_download(
                "# c\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\nXDG_DOWNLOAD_DIR=\"/data/dl\"\n", "/h"),
            "/data/dl");
  // The slash after $HOME is dropped, giving /h and not /h/.
  EXPECT_EQ(platform::parse_user_dirs_download("XDG_DOWNLOAD_DIR=\"$HOME/\"\n", "/h"), "/h");
  // A relative value gives an empty result, the same as a text without the key.
  EXPECT_EQ(platform::parse_user_dirs_download("XDG_DOWNLOAD_DIR=relative\n", "/h"), "");
  // A backslash before a quote is removed, and that quote does not end the value.
  EXPECT_EQ(platform::parse_user_dirs_download("XDG_DOWNLOAD_DIR=\"$HOME/a\\\"b\"\n", "/h"), "/h/a\"b");
  EXPECT_EQ(platform::parse_user_dirs_download("", "/h"), "");
}

TEST(DownloadsFolder, FollowsTheEnvironment) {
  const testing_support::ScratchFolder scratch("vantrel-dirs");
  const stdfs::path& root = scratch.path();
  // Both values are copied before setenv runs, because it may invalidate what getenv returned.
  // After that old_config serves only to tell whether the variable was set.
  std::string old_home = getenv("HOME") ? getenv("HOME") : "";
  const char* old_config = getenv("XDG_CONFIG_HOME");
  std::string saved_config = old_config ? old_config : "";
  setenv("HOME", root.c_str(), 1);
  setenv("XDG_CONFIG_HOME", (root / "cfg").c_str(), 1);
  // There is no user-dirs.dirs yet, so the answer falls back to Downloads under HOME, although
  // that folder does not exist.
  EXPECT_EQ(platform::download_dir().value(), root / "Downloads");
  EXPECT_EQ(platform::app_config_dir("com.vantrel-app.app").value(), root / "cfg" / "com.vantrel-app.app");
  EXPECT_EQ(platform::autostart_dir().value(), root / "cfg" / "autostart");
  stdfs::create_directories(root / "cfg");
  // The file is looked for under XDG_CONFIG_HOME, while the $HOME inside it is the HOME set above.
  std::ofstream(root / "cfg" / "user-dirs.dirs") << "XDG_DOWNLOAD_DIR=\"$HOME/dl\"\n";
  EXPECT_EQ(platform::download_dir().value(), root / "dl");
  setenv("XDG_CONFIG_HOME", "relative/cfg", 1);  // ignored: not absolute
  EXPECT_EQ(platform::config_home().value(), root / ".config");
  setenv("HOME", old_home.c_str(), 1);
  // A variable that was not set is removed again, not left empty, so later tests see the
  // environment as it was.
  if (old_config) setenv("XDG_CONFIG_HOME", saved_config.c_str(), 1);
  else unsetenv("XDG_CONFIG_HOME");
}

}  // namespace
}  // namespace vantrel::services::fs
