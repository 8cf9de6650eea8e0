// A select's rows are written as JSON text straight from SQLite; the text must be byte for byte what a tree of
// nlohmann::ordered_json values dumped for the same rows (the form the page has always been answered in), except
// that a number may have other digits, never more, where the library's writer was not the shortest or closest.
// Headless; real SQLite files in a fresh temporary $APPCONFIG, read by the service and by a connection of the
// test's own that builds the tree.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <atomic>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <limits>
#include <random>
#include <string>
#include <variant>
#include <vector>

#include "core/text.h"
#include "services/sql/host_migrations.h"
#include "services/sql/sql_service.h"
#include "support/temp_folder.h"

namespace fs = std::filesystem;
using vantrel::services::sql::Json;
using vantrel::services::sql::program_host_migrations;
using vantrel::services::sql::SqlService;

namespace {

// The tree: each value by its storage class, a repeated name keeping its first place and last value, dumped
// with invalid UTF-8 replaced.
Json tree_column(sqlite3_stmt* statement, int column) {
  switch (sqlite3_column_type(statement, column)) {
    case SQLITE_INTEGER: return static_cast<std::int64_t>(sqlite3_column_int64(statement, column));
    case SQLITE_FLOAT: {
      const double value = sqlite3_column_double(statement, column);
      return std::isfinite(value) ? Json(value) : Json(nullptr);
    }
    case SQLITE_TEXT: {
      const auto* bytes = sqlite3_column_text(statement, column);
      const auto size = static_cast<std::size_t>(sqlite3_column_bytes(statement, column));
      if (bytes == nullptr) return nullptr;
      std::string_view text(reinterpret_cast<const char*>(bytes), size);
      if (!vantrel::core::is_valid_utf8(text)) return nullptr;
      return std::string(text);
    }
    case SQLITE_BLOB: {
      const auto* bytes = static_cast<const unsigned char*>(sqlite3_column_blob(statement, column));
      const auto size = static_cast<std::size_t>(sqlite3_column_bytes(statement, column));
      Json list = Json::array();
      for (std::size_t i = 0; i < size; ++i) list.push_back(static_cast<int>(bytes[i]));
      return list;
    }
    default: return nullptr;
  }
}

std::string tree_text(const fs::path& file, const std::string& sql) {
  sqlite3* db = nullptr;
  EXPECT_EQ(sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
  Json rows = Json::array();
  const char* rest = sql.c_str();
  const char* end = rest + sql.size();
  while (rest < end) {
    sqlite3_stmt* statement = nullptr;
    const char* tail = nullptr;
    if (sqlite3_prepare_v2(db, rest, static_cast<int>(end - rest), &statement, &tail) != SQLITE_OK) {
      ADD_FAILURE() << sqlite3_errmsg(db) << " in " << sql;
      break;
    }
    rest = tail;
    if (statement == nullptr) continue;
    while (sqlite3_step(statement) == SQLITE_ROW) {
      Json row = Json::object();
      for (int c = 0; c < sqlite3_column_count(statement); ++c) {
        const char* name = sqlite3_column_name(statement, c);
        row[name ? name : ""] = tree_column(statement, c);
      }
      rows.push_back(std::move(row));
    }
    sqlite3_finalize(statement);
  }
  sqlite3_close(db);
  return rows.dump(-1, ' ', false, Json::error_handler_t::replace);
}

bool starts_number(char c) { return c == '-' || (c >= '0' && c <= '9'); }

std::size_t number_end(const std::string& text, std::size_t at) {
  while (at < text.size() && std::strchr("0123456789+-.eE", text[at]) != nullptr) ++at;
  return at;
}

// Byte for byte, but a number of ours may have other digits, never more, when both read back as the same double.
::testing::AssertionResult same_text(const std::string& ours, const std::string& tree) {
  std::size_t i = 0, j = 0;
  bool in_string = false;
  while (i < ours.size() && j < tree.size()) {
    if (!in_string && starts_number(ours[i]) && starts_number(tree[j])) {
      const std::string a = ours.substr(i, number_end(ours, i) - i);
      const std::string b = tree.substr(j, number_end(tree, j) - j);
      if (a != b && !(a.size() <= b.size() && std::strtod(a.c_str(), nullptr) == std::strtod(b.c_str(), nullptr)))
        return ::testing::AssertionFailure() << "number " << a << " where the tree wrote " << b << " at " << j;
      i += a.size();
      j += b.size();
      continue;
    }
    if (ours[i] != tree[j]) return ::testing::AssertionFailure() << "texts part at byte " << j << " of the tree's";
    if (in_string && ours[i] == '\\') {
      if (i + 1 >= ours.size() || j + 1 >= tree.size() || ours[i + 1] != tree[j + 1])
        return ::testing::AssertionFailure() << "escapes part at byte " << j << " of the tree's";
      i += 2;
      j += 2;
      continue;
    }
    if (ours[i] == '"') in_string = !in_string;
    ++i;
    ++j;
  }
  if (i != ours.size() || j != tree.size()) return ::testing::AssertionFailure() << "one text is longer";
  return ::testing::AssertionSuccess();
}

using Cell = std::variant<std::monostate, std::int64_t, double, std::string, std::vector<unsigned char>>;

// Writes rows of cells into table `name` (untyped columns c0, c1...) with a connection of the test's own, so
// every value keeps its storage class and its bytes, UTF-8 or not.
void insert_rows(const fs::path& file, const std::string& name, const std::vector<std::vector<Cell>>& rows) {
  ASSERT_FALSE(rows.empty());
  const std::size_t width = rows.front().size();
  std::string create = "CREATE TABLE " + name + " (";
  std::string insert = "INSERT INTO " + name + " VALUES (";
  for (std::size_t c = 0; c < width; ++c) {
    create += (c ? ", c" : "c") + std::to_string(c);
    insert += c ? ", ?" : "?";
  }
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(db, (create + "); BEGIN").c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_stmt* statement = nullptr;
  ASSERT_EQ(sqlite3_prepare_v2(db, (insert + ")").c_str(), -1, &statement, nullptr), SQLITE_OK);
  for (const auto& row : rows) {
    for (std::size_t c = 0; c < width; ++c) {
      const int slot = static_cast<int>(c) + 1;
      const Cell& cell = row[c];
      if (auto* i = std::get_if<std::int64_t>(&cell)) sqlite3_bind_int64(statement, slot, *i);
      else if (auto* d = std::get_if<double>(&cell)) sqlite3_bind_double(statement, slot, *d);
      else if (auto* t = std::get_if<std::string>(&cell))
        sqlite3_bind_text64(statement, slot, t->data(), t->size(), SQLITE_TRANSIENT, SQLITE_UTF8);
      else if (auto* b = std::get_if<std::vector<unsigned char>>(&cell))
        sqlite3_bind_blob64(statement, slot, b->data(), b->size(), SQLITE_TRANSIENT);
      else sqlite3_bind_null(statement, slot);
    }
    ASSERT_EQ(sqlite3_step(statement), SQLITE_DONE) << sqlite3_errmsg(db);
    sqlite3_reset(statement);
  }
  sqlite3_finalize(statement);
  ASSERT_EQ(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_close(db);
}

// A name as an SQL identifier; a NUL byte would end the SQL text, so it becomes U+0001.
std::string quoted_name(const std::string& name) {
  std::string out = "\"";
  for (char c : name) out += c == '"' ? std::string("\"\"") : std::string(1, c == '\0' ? '\x01' : c);
  return out + "\"";
}

class RowTextTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = scratch_.path() / "config";
    service_ = std::make_unique<SqlService>(dir_, program_host_migrations());
    ASSERT_TRUE(service_->load("sqlite:test.db").ok());
  }
  void TearDown() override { service_.reset(); }
  fs::path file() const { return dir_ / "test.db"; }

  void expect_same_text(const std::string& sql) {
    auto text = service_->select("sqlite:test.db", sql, Json::array());
    ASSERT_TRUE(text.ok()) << text.error().text << " in " << sql;
    EXPECT_TRUE(same_text(text.value(), tree_text(file(), sql))) << sql;
  }

  vantrel::testing_support::ScratchFolder scratch_{"vantrel-rowtext"};
  fs::path dir_;
  std::unique_ptr<SqlService> service_;
};

TEST_F(RowTextTest, tricky_values_and_names_are_written_as_the_tree_wrote_them) {
  const double inf = std::numeric_limits<double>::infinity();
  std::string controls;
  for (int c = 0; c < 0x20; ++c) controls += static_cast<char>(c);
  controls += "\x7f";
  const std::vector<Cell> values = {
      std::monostate{}, std::int64_t{0}, std::int64_t{-1}, std::numeric_limits<std::int64_t>::min(),
      std::numeric_limits<std::int64_t>::max(), std::int64_t{9007199254740993},
      // Numbers in every form the formatter has: whole, signed zero, exponents, the shortest round trip.
      0.0, -0.0, 1.0, -2.5, 0.1, 1.0 / 3.0, 1e15, 1e16, 123456789012345678.0, 1e-4, 1e-5, 1e+100, -1e-100, 5e-324,
      std::numeric_limits<double>::max(), std::numeric_limits<double>::min(), inf, -inf,
      std::numeric_limits<double>::quiet_NaN(),
      // Text: escapes, '/', non-ASCII kept, and bytes that are not UTF-8 (read as null).
      std::string(), std::string("plain"), std::string("q\"uote b\\ack /slash"), controls, std::string("\0nul", 4),
      std::string("é € 😀 \xef\xbf\xbd"), std::string("\xff"), std::string("a\xc3"), std::string("\xe2\x82"),
      std::string("\xed\xa0\x80"), std::string("\xc0\xaf"), std::string("\xf4\x90\x80\x80"),
      std::string("ok\xf0\x9f\x98"), std::vector<unsigned char>{}, std::vector<unsigned char>{0, 255},
      std::vector<unsigned char>(300, 7)};
  std::vector<std::vector<Cell>> rows;
  rows.reserve(values.size());
  for (const Cell& value : values) rows.push_back({value});
  insert_rows(file(), "v", rows);

  for (const std::string& sql : std::vector<std::string>{
           "SELECT c0 FROM v ORDER BY rowid",
           "SELECT c0 AS a, typeof(c0) AS b, c0 AS a FROM v ORDER BY rowid",  // a repeated name
           "SELECT c0 FROM v WHERE 0",                                        // no row
           "SELECT 1 AS a; SELECT c0 AS b, 2 AS b FROM v WHERE rowid < 4; SELECT 3 AS c WHERE 0; SELECT 4",
           "SELECT 1 AS \"q\"\"uote\", 2 AS \"back\\slash\", 3 AS \"tab\tnl\n\x01\", 4 AS \"é/\", 5 AS \"\"",
           "SELECT 1 AS \"\xff\", 2 AS \"a\xe2\x82\", 3 AS \"\xed\xa0\x80\", 4 AS \"\xf0\x9f\x98\"",  // not UTF-8
           "SELECT 1, 'x', 1 + 1, NULL, x'', CAST(x'ff' AS TEXT), 9e999, -0.0",  // names from the expressions
       }) {
    expect_same_text(sql);
  }
}

// Random bytes drawn so that escapes, multi-byte characters and broken sequences all come up often.
std::string random_text(std::mt19937_64& random, bool utf8_only) {
  static const std::vector<std::string> valid = {
      "a", "Z", "0", " ", "/", "\"", "\\", "\x7f", "é", "€", "😀", "\xef\xbf\xbd", "\xf4\x8f\xbf\xbf", "\n", "\t", "\b"};
  static const std::vector<std::string> broken = {"\x80",     "\xbf",         "\xc0\x80",     "\xc1",
                                                  "\xe2\x82", "\xf0\x9f\x98", "\xed\xa0\x80", "\xf5\x80\x80\x80",
                                                  "\xfe",     "\xff"};
  std::string text;
  const int pieces = static_cast<int>(random() % 12);
  for (int i = 0; i < pieces; ++i) {
    const auto pick = random() % 20;
    if (pick < 3) text += static_cast<char>(random() % 0x20);
    else if (pick < 5 && !utf8_only) text += broken[random() % broken.size()];
    else if (pick < 6 && !utf8_only) text += static_cast<char>(0x80 + random() % 0x80);
    else text += valid[random() % valid.size()];
  }
  return text;
}

double random_number(std::mt19937_64& random) {
  switch (random() % 5) {
    case 0: return std::bit_cast<double>(random());  // any bits: subnormals, infinities, NaN
    case 1: return static_cast<double>(static_cast<std::int64_t>(random() % 2000001) - 1000000) / 100.0;
    case 2: return static_cast<double>(static_cast<std::int64_t>(random()) >> (random() % 64));
    case 3: return (random() % 2 ? 1 : -1) * std::pow(10.0, static_cast<double>(random() % 640) - 320.0);
    default: return static_cast<double>(random()) / static_cast<double>(random() | 1);
  }
}

Cell random_cell(std::mt19937_64& random) {
  switch (random() % 6) {
    case 0: return std::monostate{};
    case 1: return static_cast<std::int64_t>(random()) >> (random() % 64);
    case 2: return random_number(random);
    case 3: return random_text(random, true);
    case 4: return random_text(random, false);
    default: {
      std::vector<unsigned char> bytes(random() % 8);
      for (auto& b : bytes) b = static_cast<unsigned char>(random());
      return bytes;
    }
  }
}

TEST_F(RowTextTest, random_rows_and_names_are_written_as_the_tree_wrote_them) {
  std::mt19937_64 random(20241216);  // fixed, so a failure comes back the same
  std::vector<std::vector<Cell>> rows(3000);
  for (auto& row : rows)
    for (int c = 0; c < 6; ++c) row.push_back(random_cell(random));
  insert_rows(file(), "r", rows);
  expect_same_text("SELECT * FROM r");

  // Names: random ones, some not UTF-8, some repeated.
  for (int round = 0; round < 40; ++round) {
    std::vector<std::string> names;
    std::string sql = "SELECT ";
    for (int c = 0; c < 5; ++c) {
      names.push_back(random() % 4 == 0 && !names.empty() ? names[random() % names.size()]
                                                          : random_text(random, random() % 2 == 0));
      sql += (c ? ", c" : "c") + std::to_string(c) + " AS " + quoted_name(names.back());
    }
    expect_same_text(sql + " FROM r WHERE rowid % 97 = " + std::to_string(round));
  }
}

}  // namespace
