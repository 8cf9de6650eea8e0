// Host migrations on real SQLite files: the program's one migration, the bookkeeping table and the refusals.
// Headless; each test works in a fresh temporary $APPCONFIG.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <atomic>
#include <filesystem>
#include <fstream>

#include "services/sql/host_migrations.h"
#include "services/sql/sql_service.h"
#include "support/temp_folder.h"

namespace fs = std::filesystem;
using vantrel::services::sql::HostMigration;
using vantrel::services::sql::HostMigrationSet;
using vantrel::services::sql::MigrationKind;
using vantrel::services::sql::program_host_migrations;
using vantrel::services::sql::sha384;
using vantrel::services::sql::SqlService;

namespace {

// Emits the high four bits of each byte before the low four, so the byte 0xcb becomes "cb" and the
// output has twice as many characters as the input has bytes. Empty input gives an empty string.
std::string hex(const std::vector<unsigned char>& bytes) {
  static const char* digits = "0123456789abcdef";
  std::string out;
  for (unsigned char b : bytes) {
    out += digits[b >> 4];
    out += digits[b & 15];
  }
  return out;
}

// Fixture for the tests that touch a file. GoogleTest builds a new fixture object for each test,
// so each one gets its own scratch_ folder and no main.db carries over from one test to another.
class HostMigrationsTest : public ::testing::Test {
 protected:
  void SetUp() override { dir_ = scratch_.path(); }

  fs::path main_db() const { return dir_ / "main.db"; }

  // Runs SQL on main.db with a connection of its own, creating the file when missing.
  void prepare_file(const std::string& sql) {
    // The ASSERT macros work here because the function returns void; a failing one returns from
    // this helper only, not from the test that called it.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(main_db().c_str(), &db), SQLITE_OK);
    char* message = nullptr;
    ASSERT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message), SQLITE_OK) << message;
    sqlite3_close(db);
  }
  // The first column of each row, as text ("NULL" for null).
  std::vector<std::string> column(const std::string& sql) {
    sqlite3* db = nullptr;
    // Opened read-only, so looking at the database can neither create main.db nor change what the
    // service left there.
    sqlite3_open_v2(main_db().c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* st = nullptr;
    std::vector<std::string> out;
    // A statement that does not compile, for instance because its table is missing, yields the
    // single row "<error>". st stays null then, so the loop is skipped and finalizing it does
    // nothing. An expected "0" from count(*) therefore also proves that the table exists.
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) != SQLITE_OK) out.emplace_back("<error>");
    while (st && sqlite3_step(st) == SQLITE_ROW) {
      // SQLite owns this text and may release it at the next step, so it is copied into out at
      // once.
      const auto* text = sqlite3_column_text(st, 0);
      out.emplace_back(text ? reinterpret_cast<const char*>(text) : "NULL");
    }
    sqlite3_finalize(st);
    sqlite3_close(db);
    return out;
  }
  // Stands for one program start: each call builds a new SqlService with its own copy of the sets
  // and loads main.db once. Returns "" on success, otherwise the failure text, so calling it twice
  // plays a first start and a later one on the same file.
  std::string load_error(std::vector<HostMigrationSet> sets = program_host_migrations()) {
    SqlService service(dir_, std::move(sets));
    auto loaded = service.load("sqlite:main.db");
    return loaded.ok() ? "" : loaded.error().text;
  }

  vantrel::testing_support::ScratchFolder scratch_{"vantrel-migr"};
  fs::path dir_;
};

// The recorded table of an earlier start, with version 1's row.
const std::string kBookkeeping =
    "CREATE TABLE _host_migrations (version BIGINT PRIMARY KEY, description TEXT NOT NULL, "
    "installed_on TIMESTAMP NOT NULL DEFAULT CURRENT_TIMESTAMP, success BOOLEAN NOT NULL, "
    "checksum BLOB NOT NULL, execution_time BIGINT NOT NULL);";

// SQLite blob literal, so the checksum is stored as raw bytes and not as text: the bytes 0x00 0xff
// become x'00ff'.
std::string blob_literal(const std::vector<unsigned char>& bytes) { return "x'" + hex(bytes) + "'"; }

TEST(ProgramMigrations, hold_one_exact_migration_under_main_db_only) {
  const auto sets = program_host_migrations();
  ASSERT_EQ(sets.size(), 1u);
  EXPECT_EQ(sets[0].db, "sqlite:main.db");
  ASSERT_EQ(sets[0].migrations.size(), 1u);
  const HostMigration& m = sets[0].migrations[0];
  EXPECT_EQ(m.version, 1);
  EXPECT_EQ(m.description, "create_initial_tables");
  EXPECT_EQ(m.description.size(), 21u);
  EXPECT_EQ(m.kind, MigrationKind::Up);
  // 1 newline + 10 spaces + 56 characters of statement with its newline + 8 spaces = 75.
  EXPECT_EQ(m.sql.size(), 75u);
  // The surrounding whitespace matters as much as the statement. The stored checksum is the
  // SHA-384 of this exact text, so changing even the indentation would make databases that already
  // hold version 1's row fail to load as modified.
  EXPECT_EQ(m.sql, "\n" + std::string(10, ' ') + "CREATE TABLE users (id INTEGER PRIMARY KEY, name TEXT);\n" +
                       std::string(8, ' '));
}

TEST(Checksum, is_sha384_of_the_exact_bytes) {
  EXPECT_EQ(hex(sha384("abc")),
            "cb00753f45a35e8bb5a03d699ac65007272c32ab0eded1631a8b605a43ff5bed8086072ba1e7cc2358baeca134c825a7");
  // SHA-384 gives 48 bytes for input of any length, including none.
  EXPECT_EQ(sha384("").size(), 48u);
  // One trailing space is enough to change the digest: the text is not trimmed before hashing.
  EXPECT_NE(sha384("a "), sha384("a"));
}

TEST_F(HostMigrationsTest, a_new_main_db_gets_the_bookkeeping_row_and_the_empty_users_table) {
  SqlService service(dir_, program_host_migrations());
  auto loaded = service.load("sqlite:main.db");
  ASSERT_TRUE(loaded.ok()) << loaded.error().text;
  EXPECT_EQ(loaded.value(), "sqlite:main.db");
  // WAL mode is recorded in the database file, which is why this separate connection can see what
  // the service set.
  EXPECT_EQ(column("PRAGMA journal_mode"), std::vector<std::string>{"wal"});
  // Ordered by cid, so the column order is checked along with the names.
  EXPECT_EQ(
      column("SELECT name FROM pragma_table_info('_host_migrations') ORDER BY cid"),
      (std::vector<std::string>{"version", "description", "installed_on", "success", "checksum", "execution_time"}));
  // Joins the fields into one string because column() returns only the first column. length() of a
  // blob counts bytes, hence 48.
  EXPECT_EQ(column("SELECT version || '|' || description || '|' || success || '|' || length(checksum) || '|' || "
                   "typeof(checksum) FROM _host_migrations"),
            std::vector<std::string>{"1|create_initial_tables|1|48|blob"});
  EXPECT_EQ(column("SELECT hex(checksum) FROM _host_migrations")[0].size(), 96u);
  const auto sql = program_host_migrations()[0].migrations[0].sql;
  std::string expected = hex(sha384(sql));
  // SQLite's hex() writes upper-case digits while the helper above writes lower-case ones, so the
  // expected value is raised before comparing.
  for (auto& c : expected) c = static_cast<char>(std::toupper(c));
  EXPECT_EQ(column("SELECT hex(checksum) FROM _host_migrations")[0], expected);
  EXPECT_EQ(column("SELECT execution_time >= 0 FROM _host_migrations"), std::vector<std::string>{"1"});
  EXPECT_EQ(
      column("SELECT installed_on GLOB '[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9] [0-9][0-9]:[0-9][0-9]:[0-9][0-9]'"
             " FROM _host_migrations"),
      std::vector<std::string>{"1"});
  EXPECT_EQ(column("SELECT count(*) FROM users"), std::vector<std::string>{"0"});
}

// Two load_error() calls are two separate services on one file. The second finds version 1
// recorded with a matching checksum and must leave the row as it was, neither rewriting it nor
// adding another.
TEST_F(HostMigrationsTest, a_later_start_applies_nothing) {
  ASSERT_EQ(load_error(), "");
  const auto before = column("SELECT installed_on || execution_time FROM _host_migrations");
  ASSERT_EQ(load_error(), "");
  EXPECT_EQ(column("SELECT installed_on || execution_time FROM _host_migrations"), before);
  EXPECT_EQ(column("SELECT count(*) FROM _host_migrations"), std::vector<std::string>{"1"});
}

// An empty sqlite_master shows that not even the bookkeeping table is created for a connection
// string without a migration set.
TEST_F(HostMigrationsTest, another_connection_string_gets_no_host_migration) {
  SqlService service(dir_, program_host_migrations());
  ASSERT_TRUE(service.load("sqlite:mydatabase.db").ok());
  sqlite3* db = nullptr;
  sqlite3_open((dir_ / "mydatabase.db").c_str(), &db);
  sqlite3_stmt* st = nullptr;
  sqlite3_prepare_v2(db, "SELECT count(*) FROM sqlite_master", -1, &st, nullptr);
  sqlite3_step(st);
  EXPECT_EQ(sqlite3_column_int(st, 0), 0);
  sqlite3_finalize(st);
  sqlite3_close(db);
}

struct RefusalCase {
  const char* name;
  std::string prepare;  // SQL run on main.db before the load
  std::string text;     // the load's failure
};

// Joins the scratch-folder fixture with a RefusalCase parameter, so the body below runs once per
// row of the table further down.
class RefusalTest : public HostMigrationsTest, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(RefusalTest, the_load_fails_with_its_text_and_every_later_load_refuses_alike) {
  const auto& c = GetParam();
  prepare_file(c.prepare);
  // The bookkeeping table itself may be created; nothing else is.
  const std::string others = "SELECT count(*) FROM sqlite_master WHERE tbl_name <> '_host_migrations'";
  // Filtering on tbl_name rather than name also leaves out the index SQLite creates for the
  // bookkeeping table's primary key, since an index carries its table's name there. The count then
  // covers only other objects, such as users.
  const auto rows_before = column(others);
  SqlService service(dir_, program_host_migrations());
  // Repeats on the same service: a refusal must not use up the migration list, or the second
  // attempt would open the file unchecked.
  for (int attempt = 0; attempt < 3; ++attempt) {
    auto loaded = service.load("sqlite:main.db");
    ASSERT_FALSE(loaded.ok()) << "attempt " << attempt;
    EXPECT_EQ(loaded.error().text, c.text) << "attempt " << attempt;
  }
  // Nothing stored: the string stays not loaded.
  EXPECT_EQ(service.select("sqlite:main.db", "SELECT 1", {}).error().text, "database sqlite:main.db not loaded");
  EXPECT_EQ(column(others), rows_before);
}

// Taken from the program's real migration so that version 1's row passes the checksum comparison.
// The "missing" and "partial" cases then fail for their own reason and not as "modified".
const std::string kVersion1Checksum = blob_literal(sha384(program_host_migrations()[0].migrations[0].sql));

// The lambda at the end turns each case's name into the test's suffix, so names must be unique and
// hold only letters, digits and underscores. "modified" stores a one-byte checksum that cannot
// equal a 48-byte digest; "users_exists" has no bookkeeping table beforehand, so its failure comes
// from running the migration itself.
INSTANTIATE_TEST_SUITE_P(
    Table, RefusalTest,
    ::testing::Values(
        RefusalCase{"modified",
                    kBookkeeping + "INSERT INTO _host_migrations VALUES (1, 'create_initial_tables', "
                                   "CURRENT_TIMESTAMP, TRUE, x'00', 5); CREATE TABLE users (id);",
                    "migration 1 was previously applied but has been modified"},
        RefusalCase{"missing",
                    kBookkeeping +
                        "INSERT INTO _host_migrations VALUES (1, 'create_initial_tables', "
                        "CURRENT_TIMESTAMP, TRUE, " +
                        kVersion1Checksum +
                        ", 5); INSERT INTO _host_migrations VALUES (2, 'later', "
                        "CURRENT_TIMESTAMP, TRUE, x'00', 5); CREATE TABLE users (id);",
                    "migration 2 was previously applied but is missing in the resolved migrations"},
        RefusalCase{"partial",
                    kBookkeeping +
                        "INSERT INTO _host_migrations VALUES (1, 'create_initial_tables', "
                        "CURRENT_TIMESTAMP, FALSE, " +
                        kVersion1Checksum + ", -1);",
                    "migration 1 is partially applied; fix and remove row from `_host_migrations` table"},
        RefusalCase{"users_exists", "CREATE TABLE users (x);",
                    "while executing migration 1: error returned from database: (code: 1) table users already exists"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(HostMigrationsTest, a_failed_migration_writes_no_row) {
  prepare_file("CREATE TABLE users (x);");
  EXPECT_NE(load_error(), "");
  // "0" and not "<error>": the bookkeeping table was created and outlives the failure, but the
  // failed version left no row, so a later start would try it again.
  EXPECT_EQ(column("SELECT count(*) FROM _host_migrations"), std::vector<std::string>{"0"});
}

TEST_F(HostMigrationsTest, a_file_that_is_not_a_database_fails_at_the_bookkeeping_table) {
  // The temporary stream is destroyed at the end of this statement, which flushes and closes the
  // file before the load. Its content lacks the header SQLite expects, giving code 26. The message
  // names no version because no single migration was running yet.
  std::ofstream(main_db(), std::ios::binary) << std::string(4096, 'x');
  EXPECT_EQ(load_error(),
            "while executing migrations: error returned from database: (code: 26) file is not a database");
}

TEST_F(HostMigrationsTest, a_failing_migration_leaves_the_earlier_ones_applied_and_nothing_of_its_own) {
  // Version 2 first creates two, then collides with the table made by version 1. Its first
  // statement has already succeeded by then, so the absence of two below shows that the whole
  // migration was rolled back, and the absence of three that the run stopped there.
  std::vector<HostMigrationSet> sets{{"sqlite:main.db",
                                      {{1, "one", "CREATE TABLE one (x);", MigrationKind::Up},
                                       {2, "two", "CREATE TABLE two (x); CREATE TABLE one (y);", MigrationKind::Up},
                                       {3, "three", "CREATE TABLE three (x);", MigrationKind::Up}}}};
  EXPECT_EQ(load_error(sets),
            "while executing migration 2: error returned from database: (code: 1) table one already exists");
  EXPECT_EQ(column("SELECT version FROM _host_migrations"), std::vector<std::string>{"1"});
  EXPECT_EQ(column("SELECT name FROM sqlite_master WHERE name IN ('one', 'two', 'three')"),
            std::vector<std::string>{"one"});
}

TEST_F(HostMigrationsTest, down_entries_are_not_applied_and_order_is_the_lists) {
  std::vector<HostMigrationSet> sets{{"sqlite:main.db",
                                      {{5, "five", "CREATE TABLE five (x);", MigrationKind::Up},
                                       {9, "drop", "DROP TABLE five;", MigrationKind::Down},
                                       {2, "two", "CREATE TABLE two (x);", MigrationKind::Up}}}};
  EXPECT_EQ(load_error(sets), "");
  // rowid follows insertion order here because version is not an alias for it, so 5 before 2 shows
  // that the list's order decides, not the version numbers. Version 9 is a Down entry and gets no
  // row.
  EXPECT_EQ(column("SELECT version FROM _host_migrations ORDER BY rowid"), (std::vector<std::string>{"5", "2"}));
  // The table would be gone if the DROP of the Down entry had run.
  EXPECT_EQ(column("SELECT count(*) FROM sqlite_master WHERE name = 'five'"), std::vector<std::string>{"1"});
}

TEST_F(HostMigrationsTest, a_later_list_under_the_same_string_replaces_the_earlier) {
  // Both sets use version 1, so a single row described as "b" shows that the second list took the
  // place of the first and was not appended to it.
  std::vector<HostMigrationSet> sets{{"sqlite:main.db", {{1, "a", "CREATE TABLE a (x);", MigrationKind::Up}}},
                                     {"sqlite:main.db", {{1, "b", "CREATE TABLE b (x);", MigrationKind::Up}}}};
  EXPECT_EQ(load_error(sets), "");
  EXPECT_EQ(column("SELECT description FROM _host_migrations"), std::vector<std::string>{"b"});
}

TEST_F(HostMigrationsTest, a_refused_load_after_a_success_is_not_possible_within_one_process) {
  // Once applied in this process, the list is gone: a new load of the string opens without checking again.
  SqlService service(dir_, program_host_migrations());
  ASSERT_TRUE(service.load("sqlite:main.db").ok());
  // Changes the stored checksum behind the service's back, through a second connection to the same
  // file.
  prepare_file("UPDATE _host_migrations SET checksum = x'00';");
  EXPECT_TRUE(service.load("sqlite:main.db").ok());
  EXPECT_EQ(load_error(), "migration 1 was previously applied but has been modified");  // the next start refuses
}

}  // namespace
