// The SQL service over real SQLite files: connection strings, binding and reading, errors, pools, transactions.
// Headless; each test works in a fresh temporary $APPCONFIG.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <thread>
#include <vector>

#include "services/sql/host_migrations.h"
#include "services/sql/pool.h"
#include "services/sql/sql_service.h"
#include "support/sqlite_read.h"
#include "support/temp_folder.h"

namespace fs = std::filesystem;
using vantrel::Result;
using vantrel::services::sql::Json;
using vantrel::services::sql::Pool;
using vantrel::services::sql::PoolOptions;
using vantrel::services::sql::program_host_migrations;
using vantrel::services::sql::resolve_connection_string;
using vantrel::services::sql::run_statements;
using vantrel::services::sql::SqlService;
using vantrel::services::sql::StatementCache;

namespace {

using vantrel::testing_support::scalar;
using vantrel::testing_support::scalar_of;
using vantrel::testing_support::ScratchFolder;

// Fixture for tests that go through the whole service. The service is made on the first call to
// service(), so a test may first prepare the folder, or put a SqlService with its own options into
// service_. The helpers below all work on "sqlite:test.db"; select and execute_error need it
// loaded, which table does.
class SqlServiceTest : public ::testing::Test {
 protected:
  // $APPCONFIG is not there yet: the service makes it.
  void SetUp() override { dir_ = scratch_.path() / "config"; }
  // The service goes first, while the folder that holds its database files is still there.
  void TearDown() override { service_.reset(); }
  // Makes the service once and answers the same one afterwards. Nothing locks this, so a test that
  // uses several threads must have called it before they start.
  SqlService& service() {
    if (!service_) service_ = std::make_unique<SqlService>(dir_, program_host_migrations());
    return *service_;
  }
  // Loads "sqlite:test.db" and creates one table with the given columns.
  void table(const std::string& columns) {
    // A failed ASSERT returns only from this helper, not from the test that called it: the failure
    // is recorded and the test goes on to its next line.
    ASSERT_TRUE(service().load("sqlite:test.db").ok());
    auto made = service().execute("sqlite:test.db", "CREATE TABLE t (" + columns + ")", Json::array());
    ASSERT_TRUE(made.ok()) << made.error().text;
  }
  // The service answers rows as JSON text, parsed here into an array with one object a row. A
  // failed select is recorded with its error text and gives a null Json, so the caller's
  // comparison with expected rows fails too and nothing tries to parse a missing answer.
  Json select(const std::string& sql, const Json& values = Json::array()) {
    auto rows = service().select("sqlite:test.db", sql, values);
    EXPECT_TRUE(rows.ok()) << (rows.ok() ? "" : rows.error().text);
    return rows.ok() ? Json::parse(rows.value()) : Json();
  }
  // Runs a command that must fail and gives its error text. If it succeeds, the failure is
  // recorded under the SQL and the answer is empty. A caller that ignores the answer therefore
  // still checks that the command failed.
  std::string execute_error(const std::string& sql, const Json& values = Json::array()) {
    auto done = service().execute("sqlite:test.db", sql, values);
    EXPECT_FALSE(done.ok()) << sql;
    return done.ok() ? "" : done.error().text;
  }

  // Declared before service_, and members are destroyed in reverse order, so the folder outlives
  // the service even without TearDown.
  ScratchFolder scratch_{"vantrel-sql"};
  fs::path dir_;
  std::unique_ptr<SqlService> service_;
};

// --- Connection strings ---------------------------------------------------------------------------------

struct UrlCase {
  // A std::string and not a const char*, because one case holds a zero byte in the middle and
  // needs its length kept.
  std::string connection_string;
  bool accepted;
};

class ConnectionStringTest : public ::testing::TestWithParam<UrlCase> {};

// Accepted strings must name a file directly in the folder, so the parent is compared with the
// folder itself and not just with some path below it. Refused ones must echo the whole input,
// including what follows a zero byte, since std::string joins by length.
TEST_P(ConnectionStringTest, resolves_inside_the_folder_or_refuses_with_the_string_unchanged) {
  const auto& c = GetParam();
  auto resolved = resolve_connection_string("/app/config", c.connection_string);
  if (c.accepted) {
    ASSERT_TRUE(resolved.ok()) << resolved.error().text;
    EXPECT_EQ(resolved.value().parent_path(), fs::path("/app/config"));
  } else {
    ASSERT_FALSE(resolved.ok());
    EXPECT_EQ(resolved.error().text, "invalid connection url: " + c.connection_string);
  }
}

// The accepted cases mark the edges of the rules. Dots inside a name are fine (".main.db",
// "main..db"), while "." and ".." as the whole name are not. A side file is known by the exact
// lower-case ending, so "main.db-wal.db" and "main.db-WAL" pass. The length 16 covers
// "sqlite:main.db" (14 bytes), the zero byte and the "x".
INSTANTIATE_TEST_SUITE_P(
    Table, ConnectionStringTest,
    ::testing::Values(UrlCase{"sqlite:main.db", true}, UrlCase{"sqlite:mydatabase.db", true},
                      UrlCase{"sqlite:.main.db", true}, UrlCase{"sqlite:main..db", true},
                      // wrong or missing scheme
                      UrlCase{"main.db", false}, UrlCase{"", false}, UrlCase{"SQLITE:main.db", false},
                      UrlCase{"mysql:main.db", false}, UrlCase{" sqlite:main.db", false},
                      // file parts that would leave the folder
                      UrlCase{"sqlite:", false}, UrlCase{"sqlite:.", false}, UrlCase{"sqlite:..", false},
                      UrlCase{"sqlite:/etc/passwd", false}, UrlCase{"sqlite:../main.db", false},
                      UrlCase{"sqlite:./main.db", false}, UrlCase{"sqlite:sub/main.db", false},
                      UrlCase{"sqlite:..\\main.db", false}, UrlCase{"sqlite:C:main.db", false},
                      UrlCase{std::string("sqlite:main.db\0x", 16), false},
                      // SQLite's side files of another database
                      UrlCase{"sqlite:main.db-wal", false}, UrlCase{"sqlite:main.db-shm", false},
                      UrlCase{"sqlite:main.db-journal", false}, UrlCase{"sqlite:-wal", false},
                      UrlCase{"sqlite:main.db-wal.db", true}, UrlCase{"sqlite:main.db-WAL", true}));

TEST_F(SqlServiceTest, a_refused_connection_string_creates_nothing) {
  auto loaded = service().load("sqlite:../escape.db");
  ASSERT_FALSE(loaded.ok());
  EXPECT_EQ(loaded.error().text, "invalid connection url: sqlite:../escape.db");
  // This is where "../escape.db" would land if it were joined to the folder.
  EXPECT_FALSE(fs::exists(dir_.parent_path() / "escape.db"));
  // The string is checked before the folder is made, so a refusal leaves not even the folder
  // behind.
  EXPECT_FALSE(fs::exists(dir_));
}

TEST_F(SqlServiceTest, a_side_file_is_refused_and_kept_when_its_database_closes) {
  table("n");
  ASSERT_TRUE(service().execute("sqlite:test.db", "INSERT INTO t VALUES (1)", Json::array()).ok());
  // The refusals below mean something only if the side file is really there; it exists because the
  // pool is open in WAL mode and has written.
  ASSERT_TRUE(fs::exists(dir_ / "test.db-shm"));
  for (const char* side : {"sqlite:test.db-shm", "sqlite:test.db-wal"}) {
    auto loaded = service().load(side);
    ASSERT_FALSE(loaded.ok());
    EXPECT_EQ(loaded.error().text, std::string("invalid connection url: ") + side);
  }
  ASSERT_TRUE(service().load("sqlite:test.db").ok());  // replaces and closes the first pool
  EXPECT_EQ(select("SELECT count(*) AS c FROM t"), Json::parse(R"([{"c":1}])"));
  // With the service gone the file is read from outside it, which shows that the row reached the
  // database and was not lost with a side file.
  service_.reset();
  EXPECT_EQ(scalar(dir_ / "test.db", "SELECT count(*) FROM t"), "1");
}

// --- Opening ----------------------------------------------------------------------------------------------

TEST_F(SqlServiceTest, the_folder_and_the_database_files_are_the_owners_alone) {
  // With mask 022 a file made the usual way would be readable by everyone (0644) and a folder open
  // to everyone (0755). A stricter mask inherited from the shell could make the test pass without
  // the service doing anything. The mask belongs to the whole process, so it is put back once the
  // files exist.
  const mode_t mask = ::umask(022);
  table("n");
  ASSERT_TRUE(service().execute("sqlite:test.db", "INSERT INTO t VALUES (1)", Json::array()).ok());
  ::umask(mask);
  // Keeps only the nine read, write and execute bits, so a set-group-id bit inherited from the
  // parent folder does not disturb the comparison.
  auto mode = [](const fs::path& p) { return fs::status(p).permissions() & fs::perms::all; };
  EXPECT_EQ(mode(dir_), fs::perms::owner_all);
  // The side files hold the same data as the database, so their modes matter as much as its own.
  // SQLite gives them the mode of the main file.
  for (const char* name : {"test.db", "test.db-wal", "test.db-shm"}) {
    ASSERT_TRUE(fs::exists(dir_ / name)) << name;
    EXPECT_EQ(mode(dir_ / name), fs::perms::owner_read | fs::perms::owner_write) << name;
  }
}

// Owner-only access applies to a folder the service makes. One that is already there, here with
// mode 0750, is left as its owner set it.
TEST_F(SqlServiceTest, an_existing_folder_keeps_its_mode) {
  fs::create_directories(dir_);
  fs::permissions(dir_, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
  table("n");
  EXPECT_EQ(fs::status(dir_).permissions() & fs::perms::all,
            fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
}

TEST_F(SqlServiceTest, preload_creates_the_folder_and_an_empty_wal_database) {
  ASSERT_TRUE(service().preload({"sqlite:mydatabase.db"}).ok());
  const auto file = dir_ / "mydatabase.db";
  ASSERT_TRUE(fs::exists(file));
  // WAL mode is recorded in the database file, so a separate connection sees it as well.
  EXPECT_EQ(scalar(file, "PRAGMA journal_mode"), "wal");
  EXPECT_EQ(scalar(file, "SELECT count(*) FROM sqlite_master"), "0");  // no host migration under this string
}

TEST_F(SqlServiceTest, preload_stops_at_the_first_failure) {
  // The strings are taken in order: a.db is opened and stays, "bad" has no scheme and ends the
  // preload, and b.db is never reached.
  auto done = service().preload({"sqlite:a.db", "bad", "sqlite:b.db"});
  ASSERT_FALSE(done.ok());
  EXPECT_EQ(done.error().text, "invalid connection url: bad");
  EXPECT_TRUE(fs::exists(dir_ / "a.db"));
  EXPECT_FALSE(fs::exists(dir_ / "b.db"));
}

TEST_F(SqlServiceTest, load_answers_the_string_and_a_new_load_keeps_the_data) {
  table("n");
  ASSERT_TRUE(service().execute("sqlite:test.db", "INSERT INTO t VALUES (1)", Json::array()).ok());
  // A second load of the same string replaces its pool. The row written through the old pool must
  // be visible through the new one.
  auto again = service().load("sqlite:test.db");
  ASSERT_TRUE(again.ok());
  EXPECT_EQ(again.value(), "sqlite:test.db");
  EXPECT_EQ(select("SELECT count(*) AS c FROM t"), Json::parse(R"([{"c":1}])"));
}

TEST_F(SqlServiceTest, folder_failures_have_their_own_texts) {
  // An empty path stands for a folder that could not be found. It has its own text, apart from a
  // folder that could not be made.
  SqlService no_folder{fs::path(), {}};
  auto loaded = no_folder.load("sqlite:main.db");
  ASSERT_FALSE(loaded.ok());
  EXPECT_EQ(loaded.error().text, "No App config path was found!");

  fs::create_directories(dir_);
  // The unnamed stream closes at the end of the line, so the file is there for the next step. A
  // plain file where a parent folder is needed makes creation fail for every user, root included,
  // which a mode without write permission would not.
  std::ofstream(dir_ / "plain-file") << "x";
  SqlService under_a_file{dir_ / "plain-file" / "app", {}};
  loaded = under_a_file.load("sqlite:main.db");
  ASSERT_FALSE(loaded.ok());
  EXPECT_EQ(loaded.error().text, "Couldn't create app config dir");
}

TEST_F(SqlServiceTest, commands_on_a_string_never_loaded_fail_with_not_loaded) {
  auto executed = service().execute("sqlite:nothing.db", "SELECT 1", Json::array());
  auto selected = service().select("sqlite:nothing.db", "SELECT 1", Json::array());
  auto closed = service().close(std::string("sqlite:nothing.db"));
  ASSERT_FALSE(selected.ok());
  EXPECT_EQ(selected.error().text, "database sqlite:nothing.db not loaded");
  // execute and close answer the same result type and share the loop. select answers JSON text
  // instead, so it is checked on its own above.
  for (const auto* r : {&executed, &closed}) {
    ASSERT_FALSE(r->ok());
    EXPECT_EQ(r->error().text, "database sqlite:nothing.db not loaded");
  }
  // Connection strings are exact keys: the same file named another way is another database.
  ASSERT_TRUE(service().load("sqlite:main.db").ok());
  // load would refuse this string as an invalid url, but commands only look the string up among
  // the loaded ones, so the answer is "not loaded".
  EXPECT_EQ(service().select("sqlite:./main.db", "SELECT 1", Json::array()).error().text,
            "database sqlite:./main.db not loaded");
}

// --- Binding ----------------------------------------------------------------------------------------------

struct BindCase {
  // The input as JSON text, parsed by the test, so each JSON kind can be written as it would
  // arrive.
  const char* value;   // JSON
  const char* column;  // declared type of the column
  const char* type;    // typeof() of the stored value
  // "NULL" here means a JSON null is expected, because CAST(NULL AS TEXT) is still NULL.
  const char* stored;  // the stored value as text
};

// Adds the table of cases to the fixture, so each case gets its own service and its own folder.
class BindingTest : public SqlServiceTest, public ::testing::WithParamInterface<BindCase> {};

TEST_P(BindingTest, stores_the_json_value_by_its_kind) {
  const auto& c = GetParam();
  table(std::string("v ") + c.column);
  // The outer array is the list of values. A case such as [1,2] is therefore one value for the one
  // parameter, not two.
  auto done = service().execute("sqlite:test.db", "INSERT INTO t VALUES (?)", Json::array({Json::parse(c.value)}));
  ASSERT_TRUE(done.ok()) << done.error().text;
  // typeof() is read together with the text because the text alone hides the kind: "5" could come
  // from an INTEGER or a TEXT.
  EXPECT_EQ(select("SELECT typeof(v) AS type, CAST(v AS TEXT) AS v FROM t"),
            Json::array({{{"type", c.type}, {"v", std::string(c.stored) == "NULL" ? Json() : Json(c.stored)}}}));
}

// Every JSON number is bound as a REAL, so 5 in an untyped column reads 5.0. Affinity acts after
// that: an INTEGER column turns 5.0 into the integer 5 but keeps 5.5 as a REAL, and a TEXT column
// turns 5.0 into "5.0". Booleans are bound as text, and since "true" is not a number, an INTEGER
// column leaves it as text.
INSTANTIATE_TEST_SUITE_P(
    Table, BindingTest,
    ::testing::Values(BindCase{"null", "", "null", "NULL"}, BindCase{R"("text")", "", "text", "text"},
                      BindCase{"5", "", "real", "5.0"}, BindCase{"2.5", "", "real", "2.5"},
                      BindCase{"-7", "", "real", "-7.0"}, BindCase{"true", "", "text", "true"},
                      BindCase{"false", "", "text", "false"}, BindCase{"[1,2]", "", "text", "[1,2]"},
                      BindCase{R"({"b":1,"a":"x"})", "", "text", R"({"b":1,"a":"x"})"},
                      // the column's affinity then applies to the bound REAL
                      BindCase{"5", "TEXT", "text", "5.0"}, BindCase{"5", "INTEGER", "integer", "5"},
                      BindCase{"5.5", "INTEGER", "real", "5.5"}, BindCase{"true", "INTEGER", "text", "true"}));

TEST_F(SqlServiceTest, two_statements_with_a_bare_parameter_each_take_the_values_in_turn) {
  ASSERT_TRUE(service().load("sqlite:test.db").ok());
  ASSERT_TRUE(service().execute("sqlite:test.db", "CREATE TABLE a (n); CREATE TABLE b (n)", Json::array()).ok());
  // The count of bare parameters runs on through the whole command: the first statement takes 1
  // and the second takes 2. If it began again at each statement, both tables would hold 1.
  auto done = service().execute("sqlite:test.db", "INSERT INTO a VALUES (?); INSERT INTO b VALUES (?);",
                                Json::array({1, 2}));
  ASSERT_TRUE(done.ok()) << done.error().text;
  // The answer is the rows changed and the last row id: two inserts, each making row 1 of its own
  // table.
  EXPECT_EQ(done.value(), Json::array({2, 1}));
  EXPECT_EQ(select("SELECT (SELECT n FROM a) AS a, (SELECT n FROM b) AS b"), Json::parse(R"([{"a":1.0,"b":2.0}])"));
}

TEST_F(SqlServiceTest, numbered_parameters_take_their_value_in_every_statement) {
  table("x, y");
  // The last statement mixes both forms. ?3 takes "c", and the bare ? takes the first value, "a",
  // because numbered parameters do not use up a turn. SQLite alone would number that bare ? as 4,
  // one past the largest so far, and there is no fourth value.
  auto done = service().execute("sqlite:test.db",
                                "INSERT INTO t VALUES (?2, ?1); INSERT INTO t VALUES ($1, $1); "
                                "INSERT INTO t VALUES (?3, ?)",
                                Json::array({"a", "b", "c"}));
  ASSERT_TRUE(done.ok()) << done.error().text;
  EXPECT_EQ(done.value()[0], 3);
  EXPECT_EQ(select("SELECT x, y FROM t ORDER BY rowid"),
            Json::parse(R"([{"x":"b","y":"a"},{"x":"a","y":"a"},{"x":"c","y":"a"}])"));
}

TEST_F(SqlServiceTest, a_question_mark_inside_a_literal_or_comment_is_no_parameter) {
  table("x, y");
  // Only the bare ? after the literal counts, so one value is enough. What follows the semicolon
  // is just a comment, for which SQLite prepares no statement, and the command must still succeed.
  auto done = service().execute("sqlite:test.db", "INSERT INTO t VALUES ('?', ?) -- ?\n; /* ? */", Json::array({1}));
  ASSERT_TRUE(done.ok()) << done.error().text;
  EXPECT_EQ(select("SELECT x, y FROM t"), Json::parse(R"([{"x":"?","y":1.0}])"));
}

TEST_F(SqlServiceTest, unsupported_parameter_forms_fail_before_their_statement_runs) {
  table("x");
  for (const std::string name : {":id", "@id", "$id"}) {
    const auto text = execute_error("INSERT INTO t VALUES (" + name + ")", Json::array({1}));
    // rfind with position 0 can match only at the start, which makes it a test for the prefix.
    EXPECT_EQ(text.rfind("encountered unexpected or invalid data: ", 0), 0u) << text;
    EXPECT_NE(text.find(name), std::string::npos) << text;
  }
  // The statement fails while it is being bound, before its first step, so no row was written.
  EXPECT_EQ(select("SELECT count(*) AS c FROM t"), Json::parse(R"([{"c":0}])"));
}

TEST_F(SqlServiceTest, fewer_values_than_parameters_fail_instead_of_binding_null) {
  table("x, y");
  // SQLite itself reads an unbound parameter as NULL, so without this check the row would be
  // stored with a silent NULL. The text names the parameter as it was written: a bare one by its
  // place in the command, a numbered one by its own number.
  EXPECT_EQ(execute_error("INSERT INTO t VALUES (?, ?)", Json::array({1})),
            "encountered unexpected or invalid data: no value for parameter ? number 2 (1 values given)");
  EXPECT_EQ(execute_error("INSERT INTO t VALUES (?1, ?3)", Json::array({1, 2})),
            "encountered unexpected or invalid data: no value for parameter ?3 (2 values given)");
  EXPECT_EQ(execute_error("INSERT INTO t VALUES ($1, $2)", Json::array()),
            "encountered unexpected or invalid data: no value for parameter $1 (0 values given)");
  EXPECT_EQ(select("SELECT count(*) AS c FROM t"), Json::parse(R"([{"c":0}])"));
  // Statements before the one that lacks a value stay done, as with any failing statement.
  execute_error("INSERT INTO t VALUES (?, 0); INSERT INTO t VALUES (?, 0)", Json::array({1}));
  // The only row comes from the first statement, which took the value 1. The second needed a
  // second value and found none.
  EXPECT_EQ(select("SELECT x FROM t"), Json::parse(R"([{"x":1.0}])"));
}

// --- Reading ----------------------------------------------------------------------------------------------

TEST_F(SqlServiceTest, rows_keep_column_order_and_a_repeated_name_keeps_its_first_place_and_last_value) {
  ASSERT_TRUE(service().load("sqlite:test.db").ok());
  // The comparison is on the dumped text, so the order of the keys is part of what is checked.
  EXPECT_EQ(select("SELECT 1 AS z, 2 AS a, 3 AS m").dump(), R"([{"z":1,"a":2,"m":3}])");
  // The third column overwrites the value stored under "a" but does not move the key: "a" is first
  // with 3, then "b".
  EXPECT_EQ(select("SELECT 1 AS a, 2 AS b, 3 AS a").dump(), R"([{"a":3,"b":2}])");
}

TEST_F(SqlServiceTest, values_are_read_by_their_storage_class_in_the_row) {
  ASSERT_TRUE(service().load("sqlite:test.db").ok());
  // One row with a column for each storage class and for the values JSON cannot carry: an infinity
  // (9e999 overflows a double) and text that is not valid UTF-8 (the single byte ff).
  const Json row = select(
      "SELECT NULL AS n, 9007199254740993 AS big, -3 AS neg, 2.5 AS r, 9e999 AS inf, 'é' AS t, "
      "CAST(x'ff' AS TEXT) AS bad, x'00ff' AS b, x'' AS empty")[0];
  EXPECT_TRUE(row["n"].is_null());
  // This is 2^53 + 1, the first whole number a double cannot hold. Read through a double it would
  // come back as 9007199254740992.
  EXPECT_EQ(row["big"].get<std::int64_t>(), 9007199254740993LL);
  EXPECT_EQ(row["neg"], -3);
  EXPECT_EQ(row["r"], 2.5);
  // JSON has no infinity, so it is answered as null and not as a number.
  EXPECT_TRUE(row["inf"].is_null());
  EXPECT_EQ(row["t"], "é");
  EXPECT_TRUE(row["bad"].is_null());
  // A blob is answered as an array of its byte values; an empty blob gives an empty array and
  // stays distinct from NULL.
  EXPECT_EQ(row["b"], Json::array({0, 255}));
  EXPECT_EQ(row["empty"], Json::array());
}

TEST_F(SqlServiceTest, a_declared_type_does_not_decide_the_value_read) {
  table("v INTEGER");
  // SQLite stores what an INTEGER column cannot convert as it is: 'x' stays text and 2.5 stays a
  // REAL. Reading by the declared type would turn both into integers.
  ASSERT_TRUE(service().execute("sqlite:test.db", "INSERT INTO t VALUES ('x'), (2.5), (NULL)", Json::array()).ok());
  EXPECT_EQ(select("SELECT v FROM t ORDER BY rowid").dump(), R"([{"v":"x"},{"v":2.5},{"v":null}])");
}

TEST_F(SqlServiceTest, select_collects_rows_of_every_statement_in_text_order) {
  ASSERT_TRUE(service().load("sqlite:test.db").ok());
  // The statements need not have the same columns: each row is an object with the names of its own
  // statement.
  EXPECT_EQ(select("SELECT 1 AS a; SELECT 2 AS b UNION ALL SELECT 3").dump(), R"([{"a":1},{"b":2},{"b":3}])");
}

TEST_F(SqlServiceTest, execute_sums_the_rows_changed_and_answers_the_last_row_id) {
  table("n");
  auto done = service().execute(
      "sqlite:test.db", "INSERT INTO t VALUES (1), (2), (3); CREATE TABLE u (x); UPDATE t SET n = 0 WHERE n > 1",
      Json::array());
  ASSERT_TRUE(done.ok()) << done.error().text;
  // Three rows inserted and two updated make 5. sqlite3_changes keeps its old count after a CREATE
  // TABLE, so simply adding it after each statement would give 3 + 3 + 2 = 8. The last row id
  // stays 3, since the update inserts nothing.
  EXPECT_EQ(done.value(), Json::array({5, 3}));
}

TEST_F(SqlServiceTest, a_cached_statement_sees_a_changed_schema) {
  table("a");
  // This first run leaves the statement in the cache with one column. The same text is run again
  // below, when the table has two.
  EXPECT_EQ(select("SELECT * FROM t").dump(), "[]");
  ASSERT_TRUE(service()
                  .execute("sqlite:test.db", "ALTER TABLE t ADD COLUMN b; INSERT INTO t VALUES (1, 2)", Json::array())
                  .ok());
  // SQLite recompiles a kept statement when it is stepped after a schema change. A column count or
  // column names taken from before that step would still describe the old table.
  EXPECT_EQ(select("SELECT * FROM t").dump(), R"([{"a":1,"b":2}])");
}

TEST_F(SqlServiceTest, more_distinct_statements_than_the_cache_holds_still_run) {
  table("n");
  // The second round asks again for the texts of the first, so statements that the cache has
  // dropped must be prepared anew.
  for (int round = 0; round < 2; ++round) {
    for (int i = 0; i < 150; ++i) {
      auto rows = service().select("sqlite:test.db", "SELECT " + std::to_string(i) + " AS v, ? AS w", Json::array({i}));
      ASSERT_TRUE(rows.ok()) << rows.error().text;
      const Json row = Json::parse(rows.value())[0];
      ASSERT_EQ(row["v"], i);
      // The bound number comes back as a REAL. It changes with every statement, so a binding left
      // over from an earlier run would show here.
      ASSERT_EQ(row["w"], static_cast<double>(i));
    }
  }
}

// --- Errors -----------------------------------------------------------------------------------------------

TEST_F(SqlServiceTest, database_errors_carry_the_extended_code_and_message) {
  // All constraint failures share SQLite's primary code 19; the extended code tells them apart. It
  // is 19 plus a multiple of 256: 1299 is 19 + 5 * 256 for NOT NULL, and 1555 is 19 + 6 * 256 for
  // a primary key.
  table("x NOT NULL");
  ASSERT_TRUE(service().execute("sqlite:test.db", "CREATE TABLE session (id TEXT PRIMARY KEY)", Json::array()).ok());
  ASSERT_TRUE(service().execute("sqlite:test.db", "INSERT INTO session VALUES ('s1')", Json::array()).ok());
  // A duplicate primary key is SQLite's SQLITE_CONSTRAINT_PRIMARYKEY.
  EXPECT_EQ(execute_error("INSERT INTO session VALUES ('s1')"),
            "error returned from database: (code: 1555) UNIQUE constraint failed: session.id");
  EXPECT_EQ(execute_error("INSERT INTO t VALUES (NULL)"),
            "error returned from database: (code: 1299) NOT NULL constraint failed: t.x");
  EXPECT_EQ(execute_error("SELEC 1"), "error returned from database: (code: 1) near \"SELEC\": syntax error");
  EXPECT_EQ(execute_error("SELECT * FROM missing"), "error returned from database: (code: 1) no such table: missing");
}

TEST_F(SqlServiceTest, statements_before_a_failing_one_stay_done) {
  table("n UNIQUE");
  // Without BEGIN each statement commits by itself. The first insert stays, the second breaks the
  // UNIQUE rule, and the third is not run.
  execute_error("INSERT INTO t VALUES (1); INSERT INTO t VALUES (1); INSERT INTO t VALUES (2)");
  EXPECT_EQ(select("SELECT n FROM t").dump(), R"([{"n":1}])");
}

TEST_F(SqlServiceTest, foreign_keys_are_enforced_and_cascade) {
  ASSERT_TRUE(service().load("sqlite:test.db").ok());
  // SQLite leaves foreign keys off by default and the setting belongs to the connection, so the
  // cascade works only if the pool turns it on for each connection it opens.
  ASSERT_TRUE(service()
                  .execute("sqlite:test.db",
                           "CREATE TABLE p (id TEXT PRIMARY KEY);"
                           "CREATE TABLE c (pid TEXT NOT NULL REFERENCES p (id) ON DELETE CASCADE);"
                           "INSERT INTO p VALUES ('a'); INSERT INTO c VALUES ('a'), ('a');",
                           Json::array())
                  .ok());
  EXPECT_EQ(execute_error("INSERT INTO c VALUES ('nobody')"),
            "error returned from database: (code: 787) FOREIGN KEY constraint failed");
  auto deleted = service().execute("sqlite:test.db", "DELETE FROM p WHERE id = ?", Json::array({"a"}));
  ASSERT_TRUE(deleted.ok());
  EXPECT_EQ(deleted.value()[0], 1);  // the cascaded rows are not counted
  EXPECT_EQ(select("SELECT count(*) AS c FROM c").dump(), R"([{"c":0}])");
}

TEST_F(SqlServiceTest, attach_and_extension_loading_are_refused) {
  ASSERT_TRUE(service().load("sqlite:test.db").ok());
  EXPECT_EQ(execute_error("ATTACH DATABASE 'other.db' AS other"),
            "error returned from database: (code: 23) not authorized");
  EXPECT_FALSE(fs::exists(dir_ / "other.db"));
  // A path beside the config folder, "config-copy.db", so a copy that was made after all would
  // show outside the folder the service owns.
  const auto outside = dir_.parent_path() / (dir_.filename().string() + "-copy.db");
  // VACUUM INTO would write a whole copy to any path. It is refused with the same code as ATTACH,
  // 23, but with a different message.
  EXPECT_EQ(execute_error("VACUUM INTO '" + outside.string() + "'"),
            "error returned from database: (code: 23) authorization denied");
  EXPECT_FALSE(fs::exists(outside));
  // Only the start of the text is compared here; the cases of RefusedStatementTest check the full
  // text for this function.
  EXPECT_EQ(execute_error("SELECT load_extension('libm')").rfind("error returned from database: (code: ", 0), 0u);
  // A plain VACUUM, which uses a private temporary database, still works.
  EXPECT_TRUE(service().execute("sqlite:test.db", "VACUUM", Json::array()).ok());
}

// Statements that would reach native code or hold another database: each is refused by the authorizer before
// it runs, however its names are spelled or its arguments given.
struct RefusedCase {
  // What the statement is, the values bound to it, and the exact error text expected. Some cases
  // pass their arguments as parameters, to show that the refusal does not depend on seeing a
  // literal.
  std::string sql;
  Json values;
  std::string text;
};

// The two kinds of refusal read differently: a refused statement has code 23, while a refused
// function has code 1 and names the function.
const std::string kNotAuthorized = "error returned from database: (code: 23) not authorized";
// The name must be given as the statement spells it, for example "FTS3_Tokenizer", because the
// message repeats that spelling.
std::string function_refused(const std::string& name) {
  return "error returned from database: (code: 1) not authorized to use function: " + name;
}

class RefusedStatementTest : public SqlServiceTest, public ::testing::WithParamInterface<RefusedCase> {};

TEST_P(RefusedStatementTest, is_refused_before_it_runs_and_leaves_the_connection_usable) {
  table("a");
  ASSERT_TRUE(service().execute("sqlite:test.db", "INSERT INTO t VALUES (1)", Json::array()).ok());
  // In the case with several statements, the SELECT 1 before the refused one is allowed to run;
  // the CREATE VIRTUAL TABLE after it is never reached.
  EXPECT_EQ(execute_error(GetParam().sql, GetParam().values), GetParam().text);
  // The pooled connection is left as it was: the table reads, and VACUUM finds its one attachment slot free.
  EXPECT_EQ(select("SELECT count(*) AS n FROM t").dump(), R"([{"n":1}])");
  auto vacuum = service().execute("sqlite:test.db", "VACUUM", Json::array());
  EXPECT_TRUE(vacuum.ok()) << vacuum.error().text;
  EXPECT_EQ(scalar(dir_ / "test.db", "PRAGMA integrity_check"), "ok");
}

// The cases are named by position, case_0 and so on, because SQL text cannot be part of a test
// name. A case added in the middle shifts the names after it.
INSTANTIATE_TEST_SUITE_P(
    Table, RefusedStatementTest,
    ::testing::Values(
        RefusedCase{"SELECT hex(fts3_tokenizer('simple'))", Json::array(), function_refused("fts3_tokenizer")},
        RefusedCase{"SELECT fts3_tokenizer('evil', X'4141414141414141')", Json::array(),
                    function_refused("fts3_tokenizer")},
        RefusedCase{"SELECT FTS3_Tokenizer('evil', ?)", Json::array({"AAAAAAAA"}), function_refused("FTS3_Tokenizer")},
        RefusedCase{
            "SELECT 1; SELECT fts3_tokenizer('evil', ?1); CREATE VIRTUAL TABLE boom USING fts3(x, tokenize=evil)",
            Json::array({"AAAAAAAA"}), function_refused("fts3_tokenizer")},
        RefusedCase{"SELECT LOAD_EXTENSION('libm')", Json::array(), function_refused("LOAD_EXTENSION")},
        RefusedCase{"SELECT load_extension(?, ?)", Json::array({"libm", "sqlite3_extension_init"}),
                    function_refused("load_extension")},
        RefusedCase{"ATTACH '' AS x", Json::array(), kNotAuthorized},
        RefusedCase{"ATTACH ':memory:' AS m", Json::array(), kNotAuthorized},
        RefusedCase{"attach database ? as other", Json::array({"other.db"}), kNotAuthorized},
        RefusedCase{"DETACH main", Json::array(), kNotAuthorized}),
    [](const auto& info) { return "case_" + std::to_string(info.index); });

// writable_schema itself is refused with the other settings (sql_settings_test.cpp).
TEST_F(SqlServiceTest, the_schema_cannot_be_written_as_a_table) {
  table("a");
  EXPECT_EQ(execute_error("UPDATE sqlite_master SET sql = 'x' WHERE name = 't'"),
            "error returned from database: (code: 1) table sqlite_master may not be modified");
  // sqlite_schema is a second name for the same table, which is why the message speaks of
  // sqlite_master.
  EXPECT_EQ(execute_error("DELETE FROM sqlite_schema"),
            "error returned from database: (code: 1) table sqlite_master may not be modified");
  EXPECT_EQ(scalar(dir_ / "test.db", "PRAGMA integrity_check"), "ok");
  EXPECT_EQ(select("SELECT count(*) AS n FROM t").dump(), R"([{"n":0}])");
}

// An answer is written as JSON text; past its limit the select fails with its text, before the text is whole.
TEST_F(SqlServiceTest, rows_past_the_answer_limit_are_refused_with_its_text) {
  ASSERT_TRUE(service().load("sqlite:test.db").ok());
  // The limit is 256 * 1024 * 1024 bytes. The blob is written as an array of numbers, "0," for
  // each byte, so 135,000,000 bytes need about 270,000,000 characters. The second query has a
  // small row before the large one, so rows already collected do not get answered on their own.
  const std::string refused =
      "the rows are larger than the answer limit of 268435456 bytes; select fewer rows or columns";
  // A blob takes at least two bytes of text a byte; a text as long as a value may be (the limit less the byte
  // SQLite keeps for its end) takes the limit with its quotes and its key.
  for (const char* sql :
       {"SELECT zeroblob(135000000) AS b", "SELECT 1 AS n UNION ALL SELECT printf('%.*c', 268435455, 'x')"}) {
    auto rows = service().select("sqlite:test.db", sql, Json::array());
    ASSERT_FALSE(rows.ok()) << sql;
    EXPECT_EQ(rows.error().text, refused);
  }
  // Below it, a large value still comes back whole.
  auto rows = service().select("sqlite:test.db",
                               "SELECT length(printf('%.*c', 1000000, 'x')) AS n, "
                               "printf('%.*c', 1000000, 'x') AS t",
                               Json::array());
  ASSERT_TRUE(rows.ok()) << rows.error().text;
  // The literal is the answer with an empty "t"; the million letters need no escaping and add one
  // byte each.
  EXPECT_EQ(rows.value().size(), std::string(R"([{"n":1000000,"t":""}])").size() + 1000000);
}

// No value may be longer than an answer: SQLite refuses it before it holds the memory, and the connection goes on.
TEST_F(SqlServiceTest, a_value_longer_than_the_answer_limit_is_refused_before_it_is_built) {
  table("b");
  const std::string too_big = "error returned from database: (code: 18) string or blob too big";
  // Where the value is wrapped in length(), the answer would be only a few bytes, so the error
  // must come from the limit on a value and not from the one on the answer. The sizes go over in
  // different ways: 268435457 is one past the limit, appending 'x' to 268435456 bytes gives the
  // same length, and the replace would build 1000 * 300000 = 300,000,000 characters.
  for (const char* sql : {"SELECT length(randomblob(999999999)) AS n", "SELECT zeroblob(268435457) AS b",
                          "SELECT length(CAST(zeroblob(268435456) AS TEXT) || 'x') AS n",
                          "SELECT length(replace(printf('%.*c', 1000, 'x'), 'x', printf('%.*c', 300000, 'y'))) AS n",
                          "INSERT INTO t VALUES (zeroblob(268435457))"}) {
    // The INSERT goes through select as well, which runs any statement and here fails in the same
    // way.
    auto rows = service().select("sqlite:test.db", sql, Json::array());
    ASSERT_FALSE(rows.ok()) << sql;
    EXPECT_EQ(rows.error().text, too_big) << sql;
  }
  // The same database still builds a blob of a million bytes, and the count of 0 shows that the
  // refused INSERT stored nothing.
  EXPECT_EQ(select("SELECT length(randomblob(1000000)) AS n, count(*) AS c FROM t").dump(), R"([{"n":1000000,"c":0}])");
}

// --- The statement cache ---------------------------------------------------------------------------------

// The service's cache on a connection of the test's own, to see what it keeps.
class StatementCacheTest : public ::testing::Test {
 protected:
  // A database in memory, opened without the pool, so nothing but the test puts statements into
  // cache_. A failed ASSERT here keeps the test body from running.
  void SetUp() override {
    ASSERT_EQ(sqlite3_open(":memory:", &db_), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db_, "CREATE TABLE t (n, s); CREATE TABLE log (n)", nullptr, nullptr, nullptr), SQLITE_OK);
  }
  void TearDown() override {
    // The kept statements must go before the connection: sqlite3_close refuses to close while
    // prepared statements remain.
    cache_.clear();
    sqlite3_close(db_);
  }
  // Runs a command without values on the fixture's connection and cache. What one call leaves in
  // the cache is there for the next.
  Result<vantrel::services::sql::RunOutcome> run(const std::string& text) {
    return run_statements(db_, cache_, text, Json::array(), true);
  }

  sqlite3* db_ = nullptr;
  // Room for 100 statements, far fewer than the 2,000 of the first test.
  StatementCache cache_{100};
};

// Each statement was once kept under the whole rest of its command: 2,000 of them copied megabytes each.
TEST_F(StatementCacheTest, a_command_of_two_thousand_statements_keeps_each_under_its_own_text) {
  const std::string value(1000, 'x');
  std::string text;
  // The line break after each semicolon is on purpose: it shows to which statement the space
  // between two of them belongs.
  for (int i = 0; i < 2000; ++i) text += "INSERT INTO t VALUES (" + std::to_string(i) + ", '" + value + "');\n";
  auto outcome = run(text);
  ASSERT_TRUE(outcome.ok()) << outcome.error().text;
  EXPECT_EQ(outcome.value().rows_changed, 2000);
  // 2,000 distinct numbers show that each statement ran with its own text, and that no kept
  // statement ran in place of a later one.
  EXPECT_EQ(scalar_of(db_, "SELECT count(DISTINCT n) FROM t"), "2000");
  const auto keys = cache_.keys();
  ASSERT_EQ(keys.size(), 100u);
  // The newest key comes first. The break after a semicolon is part of the next statement's text,
  // so it leads the key; the break that ends the command holds no statement and leaves no key.
  EXPECT_EQ(keys.front(), "\nINSERT INTO t VALUES (1999, '" + value + "');");  // its line break leads it
  // The newest text has four digits and a leading break, so no other single statement is longer. A
  // key that held the rest of its command would be: for number 1998 that is two statements, about
  // twice the length.
  for (const auto& key : keys) EXPECT_LE(key.size(), keys.front().size());
}

// Commands that start alike: a statement kept from one is used in another only where it is the same statement,
// and each command runs all of its own.
struct SharedStartCase {
  // The first command fills the cache and the second starts with the same characters. second_rows
  // is the full answer of the second, and shared tells whether both must get the same prepared
  // statement for their opening one.
  std::string first;
  std::string second;
  std::string second_rows;
  bool shared;
};

TEST_F(StatementCacheTest, a_kept_statement_serves_another_command_only_where_it_is_the_same_statement) {
  // A semicolon ends a statement only outside comments, quotes and trigger bodies. In "SELECT 1 AS
  // a -- ;" it is part of the comment, so the second command goes on with ", 2 AS b" and answers
  // two columns; cutting at that semicolon would lose one. Inside 'a;b' it is part of the text,
  // and the opening statement can still be shared. The length 20 keeps the zero byte and the "x"
  // behind it.
  const SharedStartCase cases[] = {
      {"SELECT 1 AS a; SELECT 2 AS b", "SELECT 1 AS a; SELECT 3 AS c", R"([{"a":1},{"c":3}])", true},
      {"SELECT 1 AS a;", "SELECT 1 AS a; SELECT 3 AS c", R"([{"a":1},{"c":3}])", false},
      {"SELECT 1 AS a", "SELECT 1 AS a, 2 AS b", R"([{"a":1,"b":2}])", false},
      {"SELECT 1 AS a -- ;", "SELECT 1 AS a -- ;\n, 2 AS b", R"([{"a":1,"b":2}])", false},
      {"SELECT 1 AS a /* ;", "SELECT 1 AS a /* ; */, 2 AS b", R"([{"a":1,"b":2}])", false},
      {std::string("SELECT 1 AS a -- ;\0x", 20), "SELECT 1 AS a -- ;\n, 2 AS b", R"([{"a":1,"b":2}])", false},
      {"SELECT 'a;b' AS s; SELECT 1 AS n", "SELECT 'a;b' AS s; SELECT 2 AS n", R"([{"s":"a;b"},{"n":2}])", true},
      {"SELECT \"a;b\" FROM (SELECT 1 AS \"a;b\"); SELECT 1 AS n",
       "SELECT \"a;b\" FROM (SELECT 1 AS \"a;b\"); SELECT 2 AS n", R"([{"a;b":1},{"n":2}])", true},
      // a trigger's body holds ";": prepared again each time, and run whole
      {"CREATE TRIGGER IF NOT EXISTS r AFTER INSERT ON t BEGIN INSERT INTO log VALUES (1); INSERT INTO log "
       "VALUES (2); END; SELECT 1 AS n",
       "CREATE TRIGGER IF NOT EXISTS r AFTER INSERT ON t BEGIN INSERT INTO log VALUES (1); INSERT INTO log "
       "VALUES (2); END; INSERT INTO t VALUES (0, ''); SELECT count(*) AS n FROM log",
       R"([{"n":2}])", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.first + " | " + c.second);
    ASSERT_TRUE(run(c.first).ok());
    // Asks for the statement at the start of the first command, offset 0, to compare with what the
    // second command gets later.
    const auto kept = cache_.prepare(db_, c.first, 0);
    auto second = run(c.second);
    ASSERT_TRUE(second.ok()) << second.error().text;
    EXPECT_EQ(second.value().rows, c.second_rows);
    // Equal pointers mean the cache handed out the very same prepared statement for both texts.
    EXPECT_EQ(cache_.prepare(db_, c.second, 0).value().statement == kept.value().statement, c.shared);
    // Each case starts with an empty cache, so no statement from an earlier one can be shared. The
    // tables are kept between cases.
    cache_.clear();
  }
}

// --- Transactions -----------------------------------------------------------------------------------------

TEST_F(SqlServiceTest, a_transaction_left_open_is_rolled_back_and_reported) {
  table("n");
  // Both statements succeed, yet the command fails: a transaction may not outlive the command that
  // began it, since the connection goes back to the pool and the next command may get another one.
  EXPECT_EQ(execute_error("BEGIN; INSERT INTO t VALUES (1)"), "the query left a transaction open; it was rolled back");
  EXPECT_EQ(select("SELECT count(*) AS c FROM t").dump(), R"([{"c":0}])");
  // The connection went back clean: a new transaction can begin and commit.
  auto done = service().execute("sqlite:test.db", "BEGIN; INSERT INTO t VALUES (2); COMMIT", Json::array());
  ASSERT_TRUE(done.ok()) << done.error().text;
  EXPECT_EQ(select("SELECT n FROM t").dump(), R"([{"n":2}])");
}

TEST_F(SqlServiceTest, a_statement_failing_inside_an_open_transaction_rolls_it_back) {
  table("n UNIQUE");
  // Unlike the same inserts without BEGIN, where the first row stays, nothing stays here. The
  // failure keeps the COMMIT from being reached, and the text tells the caller that the rows
  // before it are gone too.
  EXPECT_EQ(execute_error("BEGIN; INSERT INTO t VALUES (1); INSERT INTO t VALUES (1); COMMIT"),
            "error returned from database: (code: 2067) UNIQUE constraint failed: t.n; "
            "the transaction it opened was rolled back");
  EXPECT_EQ(select("SELECT count(*) AS c FROM t").dump(), R"([{"c":0}])");
}

TEST_F(SqlServiceTest, a_statement_meeting_a_held_write_lock_waits_then_fails_busy) {
  table("n");
  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open((dir_ / "test.db").c_str(), &other), SQLITE_OK);
  // IMMEDIATE takes the write lock at once, without writing anything, so the service meets a lock
  // that is held until the ROLLBACK below.
  ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
  const auto started = std::chrono::steady_clock::now();
  EXPECT_EQ(execute_error("INSERT INTO t VALUES (1)"), "error returned from database: (code: 5) database is locked");
  // Shows that the statement waited for the lock and did not fail at once. It also means that this
  // test takes at least 4.5 seconds.
  EXPECT_GE(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(4500));
  sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
  sqlite3_close(other);
}

// --- Close ------------------------------------------------------------------------------------------------

TEST_F(SqlServiceTest, a_closed_pool_refuses_commands_until_loaded_again) {
  table("n");
  auto closed = service().close(std::string("sqlite:test.db"));
  ASSERT_TRUE(closed.ok());
  EXPECT_EQ(closed.value(), Json(true));
  // A closed pool stays known under its string, so the text differs from "not loaded", which is
  // for strings that were never loaded.
  EXPECT_EQ(execute_error("SELECT 1"), "attempted to acquire a connection on a closed pool");
  ASSERT_TRUE(service().load("sqlite:test.db").ok());
  EXPECT_EQ(select("SELECT count(*) AS c FROM t").dump(), R"([{"c":0}])");
}

TEST_F(SqlServiceTest, close_without_a_string_closes_every_pool) {
  ASSERT_TRUE(service().preload({"sqlite:a.db", "sqlite:b.db"}).ok());
  // With no string given, every loaded pool is closed, and each answers afterwards like one closed
  // by name.
  ASSERT_TRUE(service().close(std::nullopt).ok());
  for (const char* db : {"sqlite:a.db", "sqlite:b.db"}) {
    EXPECT_EQ(service().select(db, "SELECT 1", Json::array()).error().text,
              "attempted to acquire a connection on a closed pool");
  }
}

// --- Concurrency ------------------------------------------------------------------------------------------

TEST_F(SqlServiceTest, commands_from_many_threads_all_complete) {
  table("n");
  std::vector<std::thread> threads;
  threads.reserve(8);
  std::atomic<int> failures{0};
  for (int t = 0; t < 8; ++t) {
    // t is captured by value because the loop changes it while the threads run; everything else is
    // shared, so failures is atomic. Each of the 8 threads inserts 25 rows, which makes the 200
    // counted at the end.
    threads.emplace_back([&, t] {
      for (int i = 0; i < 25; ++i) {
        if (!service().execute("sqlite:test.db", "INSERT INTO t VALUES (?)", Json::array({t * 100 + i})).ok()) {
          ++failures;
        }
        if (!service().select("sqlite:test.db", "SELECT count(*) FROM t", Json::array()).ok()) ++failures;
      }
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(failures, 0);
  EXPECT_EQ(select("SELECT count(*) AS c FROM t").dump(), R"([{"c":200}])");
}

TEST_F(SqlServiceTest, overlapping_first_loads_run_the_host_migration_once) {
  std::vector<std::thread> threads;
  threads.reserve(8);
  std::atomic<int> failures{0};
  // Makes the service before the threads start, because making it on first use is not guarded
  // against two threads at once.
  service();
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&] {
      auto loaded = service().load("sqlite:main.db");
      if (!loaded.ok()) {
        ++failures;
        ADD_FAILURE() << loaded.error().text;
      }
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(failures, 0);
  // Eight loads raced to open a new database and one migration is recorded. A second run would add
  // a row or fail the load that tried it.
  EXPECT_EQ(scalar(dir_ / "main.db", "SELECT count(*) FROM _host_migrations"), "1");
  EXPECT_EQ(scalar(dir_ / "main.db", "SELECT count(*) FROM users"), "0");
}

TEST_F(SqlServiceTest, a_command_starts_at_once_only_in_its_turn_and_answers_before_the_next_turn) {
  table("n");
  // Turns are served in the order in which they are taken. Both are taken before anything starts,
  // so the second has to wait for the first.
  const auto first = service().take_turn();
  const auto second = service().take_turn();
  // A promise takes one value, so answer may be called only once in this test. The calls to
  // start_now that return false must leave it alone.
  std::promise<Result<Json>> answered;
  const auto answer = [&](Result<Json> r) { answered.set_value(std::move(r)); };
  std::string waiting_query = "INSERT INTO t VALUES (?)";
  Json waiting_values = Json::array({2});
  // False because the first turn is not over: nothing was started, and the caller must run the
  // command itself when its turn comes.
  EXPECT_FALSE(service().start_now(second, "sqlite:test.db", waiting_query, waiting_values, false, answer));
  // A command that must wait keeps its arguments for its turn; one that starts hands them to the worker.
  EXPECT_EQ(waiting_query, "INSERT INTO t VALUES (?)");
  EXPECT_EQ(waiting_values.dump(), "[2]");
  std::string query = "INSERT INTO t VALUES (?)";
  Json values = Json::array({1});
  ASSERT_TRUE(service().start_now(first, "sqlite:test.db", query, values, false, answer));
  // Blocks until the worker has answered. One row was changed and it has row id 1.
  const auto inserted = answered.get_future().get();
  ASSERT_TRUE(inserted.ok()) << inserted.error().text;
  EXPECT_EQ(inserted.value().dump(), "[1,1]");
  service().wait_turn(second);  // the first ended its turn
  EXPECT_EQ(service().select_in_turn("sqlite:test.db", "SELECT n FROM t", Json::array()).value(), R"([{"n":1.0}])");
  // Nothing started for an unknown database; its turn is still held and answered in turn.
  std::string other_query = "SELECT 1";
  Json no_values = Json::array();
  // It is this turn's time now, but the database is not loaded, so nothing starts and the turn
  // stays with the caller, who uses it for the next call.
  EXPECT_FALSE(service().start_now(second, "sqlite:other.db", other_query, no_values, true, answer));
  EXPECT_EQ(service().select_in_turn("sqlite:other.db", "SELECT 1", Json::array()).error().text,
            "database sqlite:other.db not loaded");
  // A turn that start_now did not take over has to be ended by its holder; otherwise the turns
  // after it would wait.
  service().end_turn();
  // One row: the insert of 2 that was refused above was never run later on its own.
  EXPECT_EQ(select("SELECT count(*) AS c FROM t").dump(), R"([{"c":1}])");
}

TEST_F(SqlServiceTest, a_connection_past_its_lifetime_is_not_handed_out_at_once_but_replaced) {
  PoolOptions options;
  options.max_lifetime = std::chrono::milliseconds(30);
  // Set before the first call to service(), which would otherwise make one with the default
  // options.
  service_ = std::make_unique<SqlService>(dir_, program_host_migrations(), options);
  table("n");
  // Twice the lifetime, so the connection that table used is too old by now.
  std::this_thread::sleep_for(std::chrono::milliseconds(60));
  const auto turn = service().take_turn();
  std::string query = "SELECT 1";
  Json values = Json::array();
  // It is this command's turn and the database is loaded, so the age of the connection is what
  // stops it. Replacing the connection is left to the way that may wait, select_in_turn below.
  EXPECT_FALSE(service().start_now(turn, "sqlite:test.db", query, values, true, [](const Result<Json>&) {}));
  auto rows = service().select_in_turn("sqlite:test.db", "SELECT count(*) AS c FROM t", Json::array());
  service().end_turn();
  ASSERT_TRUE(rows.ok()) << rows.error().text;
  EXPECT_EQ(rows.value(), R"([{"c":0}])");
}

// --- Pool -------------------------------------------------------------------------------------------------

TEST(PoolTest, holds_at_most_its_largest_number_and_times_out_waiting) {
  const ScratchFolder scratch("vantrel-pool");
  const fs::path& dir = scratch.path();
  sqlite3* db = nullptr;
  // No service runs in the pool tests, so the test opens the file once by itself before it gives
  // the path to the pool.
  sqlite3_open((dir / "p.db").c_str(), &db);
  sqlite3_close(db);
  PoolOptions options;
  // Short, so the eleventh request fails quickly, but longer than the 50 ms after which the giver
  // below ends a lease.
  options.acquire_timeout = std::chrono::milliseconds(200);
  auto pool = Pool::create(dir / "p.db", options);
  ASSERT_TRUE(pool.ok());
  std::vector<vantrel::services::sql::Lease> leases;
  for (int i = 0; i < 10; ++i) {
    auto lease = pool.value()->acquire();
    ASSERT_TRUE(lease.ok()) << lease.error().text;
    leases.push_back(std::move(lease).value());
  }
  // Ten is the limit when the options do not set one, and connections on lease count towards it.
  EXPECT_EQ(pool.value()->size(), 10u);
  auto eleventh = pool.value()->acquire();
  ASSERT_FALSE(eleventh.ok());
  EXPECT_EQ(eleventh.error().text, "pool timed out while waiting for an open connection");

  // A waiter is served as soon as a lease ends.
  std::thread giver([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    // Only this thread touches the vector while it runs: the test waits in acquire and then joins
    // it before using the leases again.
    leases.pop_back();
  });
  auto served = pool.value()->acquire();
  giver.join();
  EXPECT_TRUE(served.ok());
  // Still ten: the waiter got the connection that was given back and no further one was opened.
  EXPECT_EQ(pool.value()->size(), 10u);
  // All leases must end before the pool is closed. close waits for them, and one still held by
  // this thread would make it wait forever.
  leases.clear();
  { auto drop = std::move(served).value(); }
  pool.value()->close();
  EXPECT_EQ(pool.value()->size(), 0u);
  EXPECT_EQ(pool.value()->acquire().error().text, "attempted to acquire a connection on a closed pool");
}

TEST(PoolTest, close_waits_for_leased_connections_and_fails_waiters) {
  const ScratchFolder scratch("vantrel-pool");
  const fs::path& dir = scratch.path();
  sqlite3* db = nullptr;
  sqlite3_open((dir / "p.db").c_str(), &db);
  sqlite3_close(db);
  PoolOptions options;
  // With one connection, the lease below uses up the pool and the next request has to wait.
  options.max_connections = 1;
  auto pool = Pool::create(dir / "p.db", options).value();
  // Kept behind a pointer so that the test can end the lease at a moment of its choosing with
  // reset.
  auto held = std::make_unique<vantrel::services::sql::Lease>(pool->acquire().value());
  std::string waiter_text;
  // Waits for the only connection. When the pool closes it must get an error and not the
  // connection that is given back later. Its text is read only after the join.
  std::thread waiter([&] {
    auto lease = pool->acquire();
    waiter_text = lease.ok() ? "served" : lease.error().text;
  });
  std::atomic<bool> closed{false};
  std::thread closer([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    pool->close();
    closed = true;
  });
  // 100 ms after the closer calls close, which is time enough for a close that did not wait to
  // have finished.
  std::this_thread::sleep_for(std::chrono::milliseconds(150));
  EXPECT_FALSE(closed);  // still leased
  // Must come before the joins: the closer cannot end while the lease is held, and joining it
  // first would hang the test.
  held.reset();
  closer.join();
  waiter.join();
  EXPECT_TRUE(closed);
  EXPECT_EQ(waiter_text, "attempted to acquire a connection on a closed pool");
}

TEST(PoolTest, idle_connections_past_their_time_are_replaced) {
  const ScratchFolder scratch("vantrel-pool");
  const fs::path& dir = scratch.path();
  sqlite3* db = nullptr;
  sqlite3_open((dir / "p.db").c_str(), &db);
  sqlite3_close(db);
  PoolOptions options;
  options.idle_timeout = std::chrono::milliseconds(20);
  auto pool = Pool::create(dir / "p.db", options).value();
  // Twice the idle time, so a connection left idle since the pool was made is past it.
  std::this_thread::sleep_for(std::chrono::milliseconds(40));
  auto lease = pool->acquire();
  ASSERT_TRUE(lease.ok());
  // The replacement takes the place of the old connection and is not added beside it, so the count
  // stays at one.
  EXPECT_EQ(pool->size(), 1u);
  EXPECT_TRUE(lease.value()->run_command("SELECT 1", Json::array(), true).ok());
}

TEST(PoolTest, an_idle_connection_left_inside_a_transaction_is_rolled_back_before_it_is_handed_out) {
  const ScratchFolder scratch("vantrel-pool");
  const fs::path& dir = scratch.path();
  sqlite3* db = nullptr;
  sqlite3_open((dir / "p.db").c_str(), &db);
  sqlite3_exec(db, "CREATE TABLE t (n)", nullptr, nullptr, nullptr);
  sqlite3_close(db);
  PoolOptions options;
  // With only one connection, the next lease cannot avoid the one left inside the transaction by
  // being given another.
  options.max_connections = 1;
  auto pool = Pool::create(dir / "p.db", options).value();
  {
    // The lease ends with this block, and the connection goes back to the pool with its
    // transaction still open.
    auto lease = pool->acquire();
    ASSERT_TRUE(lease.ok());
    ASSERT_TRUE(
        lease.value()
            ->with_handle([](sqlite3* handle, vantrel::services::sql::StatementCache&) -> vantrel::Result<void> {
              // Works on the SQLite handle directly. A command run the usual way would have its
              // open transaction rolled back when it ends, and the pool would not see one.
              sqlite3_exec(handle, "BEGIN; INSERT INTO t VALUES (1)", nullptr, nullptr, nullptr);
              return {};
            })
            .ok());
  }
  EXPECT_FALSE(pool->try_acquire().has_value());  // only the checking way may hand it out
  auto lease = pool->acquire();
  ASSERT_TRUE(lease.ok());
  auto outcome = lease.value()->run_command("SELECT count(*) AS c FROM t", Json::array(), true);
  ASSERT_TRUE(outcome.ok()) << outcome.error().text;  // not reported as a transaction left open
  EXPECT_EQ(outcome.value().rows, R"([{"c":0}])");
  { auto drop = std::move(lease).value(); }
  pool->close();
  // Read from outside after the pool has closed: the insert was rolled back and not committed on
  // the way.
  EXPECT_EQ(scalar(dir / "p.db", "SELECT count(*) FROM t"), "0");
}

}  // namespace
