// What one command may leave to the commands after it: no setting of its connection or of the process. Each
// statement goes through the dispatcher to the real SQL module, whose later commands must still cascade, check
// and write; then straight to a pooled connection whose settings are read back beside it.
// Headless; real SQLite files in a fresh temporary folder.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdint>
#include <map>
#include <string>

#include "fuzz/fuzz_bridge.h"
#include "services/sql/authorizer.h"
#include "services/sql/pool.h"
#include "support/sql_world.h"
#include "support/sqlite_read.h"

namespace {

using vantrel::Result;
using vantrel::services::sql::Connection;
using vantrel::services::sql::install_authorizer;
using vantrel::services::sql::Json;
using vantrel::services::sql::Pool;
using vantrel::services::sql::PoolOptions;
using vantrel::services::sql::StatementCache;
using vantrel::testing_support::scalar;
using vantrel::testing_support::scalar_of;

// Runs each row of one table of SQL statements twice: as an execute command through the bridge,
// and directly on a leased Connection. The bridge test judges the statement by its answer and then
// by what later commands, an outside connection and the process's limits show. The pool test
// compares two maps from settings_of, taken before and after on the same connection. The
// authorizer is what refuses a row, so settings_of has to put it back before the statement runs.
// The text here is the answer a refused row must give in both tests.
const std::string kNotAuthorized = "error returned from database: (code: 23) not authorized";

// Whether a connection of the test's own can take the write lock at once.
bool outside_can_write(const std::filesystem::path& file) {
  // Opened without SQLITE_OPEN_CREATE, so a missing file is not made here. No busy timeout is set
  // either, so a lock held elsewhere fails the call at once instead of waiting.
  sqlite3* db = nullptr;
  sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr);
  // BEGIN IMMEDIATE asks for the write lock without writing anything, and ROLLBACK gives it back,
  // so the check leaves the file as it was.
  const bool wrote = sqlite3_exec(db, "BEGIN IMMEDIATE; ROLLBACK", nullptr, nullptr, nullptr) == SQLITE_OK;
  sqlite3_close(db);
  return wrote;
}

// What a pragma could set, read on the connection as SQLite reports it with the authorizer lifted for the
// reading, and the process's data folder, which no pragma of this system reads.
std::map<std::string, std::string> settings_of(Connection& connection) {
  // Keyed by name, so two readings compare with a plain == and a failure prints both.
  std::map<std::string, std::string> seen;
  auto read = connection.with_handle([&seen](sqlite3* db, StatementCache&) -> Result<void> {
    sqlite3_set_authorizer(db, nullptr, nullptr);
    for (const char* name : {"analysis_limit",
                             "automatic_index",
                             "busy_timeout",
                             "cache_size",
                             "cache_spill",
                             "cell_size_check",
                             "checkpoint_fullfsync",
                             "count_changes",
                             "default_cache_size",
                             "defer_foreign_keys",
                             "empty_result_callbacks",
                             "foreign_keys",
                             "full_column_names",
                             "fullfsync",
                             "hard_heap_limit",
                             "ignore_check_constraints",
                             "journal_mode",
                             "journal_size_limit",
                             "legacy_alter_table",
                             "locking_mode",
                             "max_page_count",
                             "mmap_size",
                             "query_only",
                             "read_uncommitted",
                             "recursive_triggers",
                             "reverse_unordered_selects",
                             "secure_delete",
                             "short_column_names",
                             "soft_heap_limit",
                             "synchronous",
                             "temp_store",
                             "temp_store_directory",
                             "threads",
                             "trusted_schema",
                             "wal_autocheckpoint",
                             "writable_schema"})
      seen[name] = scalar_of(db, std::string("PRAGMA ") + name);
    // Gives 1 while LIKE ignores case and 0 once case_sensitive_like is on, so the setting is seen
    // by its effect.
    seen["LIKE"] = scalar_of(db, "SELECT 'a' LIKE 'A'");  // case_sensitive_like cannot be read
    // Must come back before the handle is let go. The pool test calls this function before its
    // statement, and without the authorizer the refused rows would run.
    install_authorizer(db);
    return {};
  });
  // A failed reading would leave the map short, and two short maps could still be equal; this
  // reports it by itself.
  EXPECT_TRUE(read.ok());
  // A global pointer of the SQLite library, null until someone sets it. Null is written as a
  // marker because a std::string may not be built from a null pointer.
  seen["process data folder"] = sqlite3_data_directory ? sqlite3_data_directory : "<none>";
  return seen;
}

struct SettingCase {
  std::string sql;
  // True expects status 400 with kNotAuthorized, or the same text from run_command; false expects
  // success. In both cases the settings must come out unchanged.
  bool refused;
};

// googletest builds a new fixture for each test and row, so a row starts with its own SqlWorld and
// newly made tables, and no row depends on another having run.
class CommandSettingsTest : public ::testing::TestWithParam<SettingCase> {
 protected:
  void SetUp() override {
    // A negative argument makes the SQLite heap limit functions return the current limit without
    // changing it. The values are kept because they belong to the process, and a change would
    // reach later tests as well.
    hard_heap_limit_ = sqlite3_hard_heap_limit64(-1);
    soft_heap_limit_ = sqlite3_soft_heap_limit64(-1);
    temp_directory_ = sqlite3_temp_directory ? sqlite3_temp_directory : "<none>";
    // The database is loaded before any statement names it. A fatal failure in SetUp keeps the
    // test body from running, so a broken setup is not reported as a broken setting.
    ASSERT_EQ(send("load", {{"db", "sqlite:main.db"}}).status, 200);
    // parent and child show whether foreign keys are enforced, since the cascade happens only
    // while they are; checked shows the same for CHECK constraints. The pool test opens the same
    // file.
    const auto made = execute(
        "CREATE TABLE parent (id INTEGER PRIMARY KEY); "
        "CREATE TABLE child (parent_id INTEGER NOT NULL REFERENCES parent (id) ON DELETE CASCADE); "
        "CREATE TABLE checked (n INTEGER CHECK (n > 0))");
    ASSERT_EQ(made.status, 200) << made.body;
  }

  // Goes through the grant and the modules of world_ with the arguments as JSON text, so a
  // statement meets the same checks as any command sent this way.
  vantrel::shell::Answer send(const std::string& command, const Json& args) const {
    return vantrel::fuzz::send(world_.authority, world_.modules, "sql", command, args.dump(), "application/json");
  }
  vantrel::shell::Answer execute(const std::string& sql) const {
    return send("execute", {{"db", "sqlite:main.db"}, {"query", sql}, {"values", Json::array()}});
  }
  // The status is only an EXPECT, since a fatal assertion cannot be used in a function that
  // returns a value. The body is returned even on failure, and the caller's comparison then shows
  // the error text.
  std::string select(const std::string& sql) const {
    const auto answer = send("select", {{"db", "sqlite:main.db"}, {"query", sql}, {"values", Json::array()}});
    EXPECT_EQ(answer.status, 200) << sql << ": " << answer.body;
    return answer.body;
  }
  // The file behind "sqlite:main.db", for checks that go around the module with a connection of
  // their own.
  std::filesystem::path file() const { return world_.folder / "main.db"; }

  vantrel::testing_support::SqlWorld world_{"vantrel-sql-settings"};
  // Starting values of process-wide state, filled in by SetUp and compared at the end of the
  // bridge test.
  std::int64_t hard_heap_limit_ = 0;
  std::int64_t soft_heap_limit_ = 0;
  std::string temp_directory_;
};

TEST_P(CommandSettingsTest, a_command_through_the_bridge_leaves_the_later_commands_as_they_were) {
  const auto& c = GetParam();
  const auto answer = execute(c.sql);
  if (c.refused) {
    EXPECT_EQ(answer.status, 400) << c.sql;
    EXPECT_EQ(answer.body, kNotAuthorized) << c.sql;
  } else {
    EXPECT_EQ(answer.status, 200) << c.sql << ": " << answer.body;
  }
  // Foreign keys still cascade, and writes still happen.
  const auto cascade = execute("INSERT INTO parent VALUES (1); INSERT INTO child VALUES (1); DELETE FROM parent");
  EXPECT_EQ(cascade.status, 200) << cascade.body;
  // With foreign keys off, the insert and delete above would still succeed, but the child row
  // would stay and the count would be 1.
  EXPECT_EQ(select("SELECT count(*) AS n FROM child"), R"([{"n":0}])");
  // Check constraints still hold, LIKE still ignores case.
  const auto unchecked = execute("INSERT INTO checked VALUES (0)");
  // 0 > 0 is false, so the insert must fail. 275 is SQLite's extended code for a failed CHECK, 19
  // + 256; with ignore_check_constraints on, the insert would go through.
  EXPECT_EQ(unchecked.body, "error returned from database: (code: 275) CHECK constraint failed: n > 0");
  EXPECT_EQ(select("SELECT 'a' LIKE 'A' AS i"), R"([{"i":1}])");
  // The file is still in WAL mode, whole, and not held locked after a write.
  EXPECT_EQ(scalar(file(), "PRAGMA journal_mode"), "wal");
  EXPECT_EQ(scalar(file(), "PRAGMA integrity_check"), "ok");
  // Asked after the writes above on purpose: under locking_mode EXCLUSIVE a connection keeps its
  // lock after a write, and this would turn false.
  EXPECT_TRUE(outside_can_write(file()));
  // The process's limits and folders are untouched.
  EXPECT_EQ(sqlite3_hard_heap_limit64(-1), hard_heap_limit_);
  EXPECT_EQ(sqlite3_soft_heap_limit64(-1), soft_heap_limit_);
  EXPECT_EQ(sqlite3_temp_directory ? sqlite3_temp_directory : "<none>", temp_directory_);
  // Compared with null itself, not with a value from SetUp: nothing in the process is expected to
  // have set this folder.
  EXPECT_EQ(sqlite3_data_directory, nullptr);
}

// Covers settings that no later command would show, such as cache_size or threads, by reading them
// directly. Both readings and the statement use one lease, so they speak of the same connection.
TEST_P(CommandSettingsTest, a_command_on_a_pooled_connection_leaves_its_settings_as_they_were) {
  const auto& c = GetParam();
  PoolOptions options;
  // One connection is enough, since the test takes a single lease and keeps it to the end.
  options.max_connections = 1;
  auto pool = Pool::create(file(), options);
  ASSERT_TRUE(pool.ok()) << pool.error().text;
  auto lease = pool.value()->acquire();
  ASSERT_TRUE(lease.ok()) << lease.error().text;
  Connection& connection = *lease.value();
  const auto before = settings_of(connection);
  const auto outcome = connection.run_command(c.sql, Json::array(), true);
  if (c.refused) {
    // A statement that wrongly succeeds gives an empty text here, which differs from
    // kNotAuthorized, so the row fails without asking a successful result for its error.
    EXPECT_EQ(outcome.ok() ? "" : outcome.error().text, kNotAuthorized) << c.sql;
  } else {
    // The streamed text is evaluated only when the expectation fails, so error() is not called on
    // a successful outcome.
    EXPECT_TRUE(outcome.ok()) << c.sql << ": " << outcome.error().text;
  }
  // user_version = 3 passes although it writes: that number is kept in the database file and is
  // not among the settings read.
  EXPECT_EQ(settings_of(connection), before) << c.sql;
}

INSTANTIATE_TEST_SUITE_P(
    Table, CommandSettingsTest,
    ::testing::Values(
        // foreign keys, in every spelling, with a value or without, alone or after another statement
        SettingCase{"PRAGMA foreign_keys = OFF", true}, SettingCase{"PRAGMA foreign_keys", true},
        SettingCase{"pragma Foreign_Keys=0", true}, SettingCase{"PRAGMA main.foreign_keys = false", true},
        SettingCase{"PRAGMA temp.FOREIGN_KEYS = OFF", true}, SettingCase{"PRAGMA \"foreign_keys\" = OFF", true},
        SettingCase{"PRAGMA [foreign_keys](0)", true}, SettingCase{"PRAGMA `foreign_keys` = 'off'", true},
        SettingCase{"/* x */ PRAGMA\n\tforeign_keys\n=\nno;", true},
        SettingCase{"SELECT 1; PRAGMA foreign_keys = OFF", true},
        SettingCase{"SELECT * FROM pragma_foreign_keys", true},
        // the connection's guarantees
        SettingCase{"PRAGMA query_only = ON", true}, SettingCase{"PRAGMA query_only(1)", true},
        SettingCase{"PRAGMA journal_mode = MEMORY", true}, SettingCase{"PRAGMA main.journal_mode = DELETE", true},
        SettingCase{"PRAGMA journal_mode = off", true}, SettingCase{"PRAGMA journal_mode", true},
        SettingCase{"PRAGMA synchronous = OFF", true}, SettingCase{"PRAGMA main.synchronous = 0", true},
        SettingCase{"PRAGMA locking_mode = EXCLUSIVE", true}, SettingCase{"PRAGMA max_page_count = 1", true},
        SettingCase{"PRAGMA mmap_size = 268435456", true}, SettingCase{"PRAGMA cache_size = 1", true},
        SettingCase{"PRAGMA cache_size = -1000000000", true}, SettingCase{"PRAGMA trusted_schema = OFF", true},
        SettingCase{"PRAGMA ignore_check_constraints = ON", true}, SettingCase{"PRAGMA writable_schema = ON", true},
        SettingCase{"PRAGMA writable_schema = RESET", true}, SettingCase{"PRAGMA defer_foreign_keys = ON", true},
        SettingCase{"PRAGMA busy_timeout = 0", true}, SettingCase{"PRAGMA wal_autocheckpoint = 0", true},
        SettingCase{"PRAGMA journal_size_limit = 0", true}, SettingCase{"PRAGMA secure_delete = OFF", true},
        SettingCase{"PRAGMA fullfsync = ON", true}, SettingCase{"PRAGMA checkpoint_fullfsync = ON", true},
        SettingCase{"PRAGMA read_uncommitted = ON", true},
        // the process
        SettingCase{"PRAGMA hard_heap_limit = 1", true}, SettingCase{"PRAGMA hard_heap_limit", true},
        SettingCase{"PRAGMA soft_heap_limit = 1", true}, SettingCase{"PRAGMA temp_store_directory = '/tmp'", true},
        SettingCase{"PRAGMA data_store_directory = '/tmp'", true},
        // the connection's resources and what later statements do and answer
        SettingCase{"PRAGMA default_cache_size = 1", true}, SettingCase{"PRAGMA cache_spill = OFF", true},
        SettingCase{"PRAGMA temp_store = MEMORY", true}, SettingCase{"PRAGMA threads = 8", true},
        SettingCase{"PRAGMA analysis_limit = 1", true}, SettingCase{"PRAGMA automatic_index = OFF", true},
        SettingCase{"PRAGMA cell_size_check = ON", true}, SettingCase{"PRAGMA case_sensitive_like = ON", true},
        SettingCase{"PRAGMA recursive_triggers = ON", true}, SettingCase{"PRAGMA reverse_unordered_selects = ON", true},
        SettingCase{"PRAGMA legacy_alter_table = ON", true}, SettingCase{"PRAGMA count_changes = ON", true},
        SettingCase{"PRAGMA full_column_names = ON", true}, SettingCase{"PRAGMA short_column_names = OFF", true},
        SettingCase{"PRAGMA empty_result_callbacks = ON", true},
        // reading the schema and checking the file stay allowed: the page reads its columns this way
        SettingCase{"SELECT name FROM pragma_table_info('parent')", false},
        SettingCase{"PRAGMA table_info(parent)", false},
        SettingCase{"SELECT * FROM pragma_foreign_key_list('child')", false},
        SettingCase{"SELECT name FROM pragma_database_list", false}, SettingCase{"PRAGMA integrity_check", false},
        SettingCase{"PRAGMA foreign_key_check", false}, SettingCase{"PRAGMA user_version = 3", false}),
    [](const auto& info) { return "case_" + std::to_string(info.index); });

}  // namespace
