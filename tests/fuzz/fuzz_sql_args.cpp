// libFuzzer target: SQL commands through the dispatcher into the real SQL service on a temporary folder, whose
// table t holds a row of every storage class. Must never crash (no statement reaches native code through a
// tokenizer pointer or an extension), must reply exactly once, and must leave main.db readable, no other
// database attached and the process's SQLite settings (heap limits, temporary folder) as they were.
// Input: "<command>\n<db>\n<query>\0<values>". The command is execute, select, load or close (any other
// name sends the rest as the raw body of a select); an empty db is "sqlite:main.db"; values that are not JSON
// are sent as one text value.
#include <sqlite3.h>
#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <string_view>

#include "fuzz_bridge.h"
#include "support/sql_world.h"

namespace {

using namespace vantrel;

struct World : testing_support::SqlWorld {
  const sqlite3_int64 hard_heap_limit = sqlite3_hard_heap_limit64(-1);
  const sqlite3_int64 soft_heap_limit = sqlite3_soft_heap_limit64(-1);
  const char* const temp_directory = sqlite3_temp_directory;

  World() : SqlWorld("vantrel-fuzz-sql") {
    send("load", R"({"db":"sqlite:main.db"})");
    send("execute", R"j({"db":"sqlite:main.db","query":"CREATE TABLE IF NOT EXISTS t(a, b TEXT, c REAL); )j"
                    R"j(INSERT INTO t VALUES (1, 'caf)j"
                    "\xc3\xa9"
                    R"j(', 2.5), (NULL, CAST(x'ff' AS TEXT), -0.0), )j"
                    R"j((x'00ff', 9223372036854775807, 1e308 * 10)","values":[]})j");
  }

  shell::Answer send(const std::string& command, std::string body) {
    return fuzz::send(authority, modules, "sql", command, std::move(body), "application/json");
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static World world;
  std::string_view in(reinterpret_cast<const char*>(data), size);
  const std::string command(fuzz::take_line(in));
  std::string db(fuzz::take_line(in));
  if (db.empty()) db = "sqlite:main.db";

  const bool framed = command == "execute" || command == "select" || command == "load" || command == "close";
  if (!framed) {
    const shell::Answer answer = world.send("select", std::string(in));
    if (answer.status != 200 && answer.status != 400) std::abort();
    return 0;
  }
  const auto nul = in.find('\0');
  const std::string query(in.substr(0, nul));
  const std::string values_text(nul == std::string_view::npos ? std::string_view() : in.substr(nul + 1));
  shell::Json values = shell::Json::parse(values_text, nullptr, false);
  if (values.is_discarded()) values = shell::Json::array({values_text});
  // Keep main.db loaded: a close names another database.
  if (command == "close" && db == "sqlite:main.db") db = "sqlite:other.db";

  shell::Json args = {{"db", db}, {"query", query}, {"values", values}};
  const shell::Answer answer = world.send(command, args.dump(-1, ' ', false, shell::Json::error_handler_t::replace));
  if (answer.status != 200 && answer.status != 400) std::abort();
  // A loaded database keeps a worker thread per connection: close it again so loads cannot pile up threads.
  if (command == "load" && answer.status == 200 && db != "sqlite:main.db")
    world.send("close", shell::Json{{"db", db}}.dump(-1, ' ', false, shell::Json::error_handler_t::replace));
  const shell::Answer schema = world.send(
      "select", R"j({"db":"sqlite:main.db","query":"SELECT count(*) AS n FROM sqlite_schema; SELECT name FROM )j"
                R"j(pragma_database_list WHERE name NOT IN ('main', 'temp')","values":[]})j");
  if (schema.status == 200 && schema.body.find("\"name\"") != std::string::npos) std::abort();   // left attached
  if (schema.status != 200 && schema.body.find("malformed") != std::string::npos) std::abort();  // corrupted
  if (sqlite3_hard_heap_limit64(-1) != world.hard_heap_limit ||
      sqlite3_soft_heap_limit64(-1) != world.soft_heap_limit || sqlite3_temp_directory != world.temp_directory)
    std::abort();  // a setting of the whole process changed
  return 0;
}
