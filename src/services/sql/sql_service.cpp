// The SQL service's logic: connection strings, opening databases, the pools and the four commands.
// No GTK here; SQLite is reached only through the connections' workers.
#include "services/sql/sql_service.h"

#include <sqlite3.h>

#include <system_error>

#include "platform/files.h"
#include "services/sql/host_migrations.h"

namespace vantrel::services::sql {

namespace {

Error invalid_url(const std::string& connection_string) {
  return make_error("invalid_url", "invalid connection url: " + connection_string);
}

Error not_loaded(const std::string& db) { return make_error("not_loaded", "database " + db + " not loaded"); }

// The file is made once, readable by its owner only (SQLite gives its -wal and -shm files the same bits), then
// a connection switches it to WAL mode and is closed again.
Result<void> create_database_file(const std::filesystem::path& file) {
  // A failure here is SQLite's to report, in its own words, as it opens the file.
  (void)platform::create_private_file(file);
  sqlite3* db = nullptr;
  const int rc = sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
  if (rc != SQLITE_OK) {
    Error error = db ? database_error(db) : database_error(rc, sqlite3_errstr(rc));
    sqlite3_close_v2(db);
    return error;
  }
  sqlite3_busy_timeout(db, 5000);
  if (sqlite3_exec(db, "PRAGMA journal_mode = WAL", nullptr, nullptr, nullptr) != SQLITE_OK) {
    Error error = database_error(db);
    sqlite3_close_v2(db);
    return error;
  }
  sqlite3_close_v2(db);
  return {};
}

}  // namespace

Result<std::filesystem::path> resolve_connection_string(const std::filesystem::path& app_config,
                                                        const std::string& connection_string) {
  const auto colon = connection_string.find(':');
  if (colon == std::string::npos || connection_string.compare(0, colon, "sqlite") != 0) {
    return invalid_url(connection_string);
  }
  const std::string file = connection_string.substr(colon + 1);
  if (file.empty() || file == "." || file == "..") return invalid_url(connection_string);
  // SQLite's own side files of another database: opening one as a database would have SQLite delete it.
  for (const char* side : {"-wal", "-shm", "-journal"})
    if (file.ends_with(side)) return invalid_url(connection_string);
  if (file.find_first_of(std::string("/\\:\0", 4)) != std::string::npos) return invalid_url(connection_string);
  return app_config / file;
}

SqlService::SqlService(std::filesystem::path app_config_dir, std::vector<HostMigrationSet> migrations,
                       PoolOptions options)
    : app_config_(std::move(app_config_dir)), options_(options) {
  // A later list under the same string replaces the earlier one.
  for (auto& set : migrations) pending_[set.db] = std::move(set.migrations);
}

SqlService::~SqlService() {
  close_all();
  order_.wait_landed();
}

Result<std::shared_ptr<Pool>> SqlService::open_database(const std::string& db) {
  auto file = resolve_connection_string(app_config_, db);
  if (!file) return file.error();
  if (app_config_.empty()) return make_error("io", "No App config path was found!");
  // Other accounts must not read the club's names: the folder is the owner's alone when it is made here.
  std::error_code ec;
  auto made = platform::create_private_folder(app_config_);
  if (!made || !std::filesystem::is_directory(app_config_, ec))
    return make_error("io", "Couldn't create app config dir");

  {
    // Two loads of one new file must not both create it (switching to WAL needs the file to itself).
    std::lock_guard create_lock(create_mutex_);
    // A failure to find out counts as a missing file.
    if (!std::filesystem::exists(file.value(), ec)) {
      if (auto created = create_database_file(file.value()); !created) return created.error();
    }
  }
  auto pool = Pool::create(file.value(), options_);
  if (!pool) return pool.error();
  {
    std::lock_guard opened_lock(opened_mutex_);
    std::erase_if(opened_, [](const std::weak_ptr<Pool>& p) { return p.expired(); });
    opened_.push_back(pool.value());
  }

  std::lock_guard pending_lock(pending_mutex_);
  auto found = pending_.find(db);
  if (found == pending_.end()) return pool;
  std::vector<HostMigration> list = std::move(found->second);
  pending_.erase(found);
  if (auto applied = apply_host_migrations(*pool.value(), list); !applied) {
    // The list goes back, so every later load of this string refuses alike instead of opening unchecked.
    pending_[db] = std::move(list);
    pool.value()->close();
    return applied.error();
  }
  return pool;
}

Result<void> SqlService::preload(const std::vector<std::string>& connection_strings) {
  for (const auto& db : connection_strings) {
    auto loaded = load(db);
    if (!loaded) return loaded.error();
  }
  return {};
}

Result<std::string> SqlService::load(const std::string& db) {
  auto pool = open_database(db);
  if (!pool) return pool.error();
  std::shared_ptr<Pool> replaced;
  {
    std::lock_guard turn(order_);
    auto& slot = db_instances_[db];
    replaced = std::move(slot);
    slot = std::move(pool).value();
  }
  if (replaced) replaced->close();
  return db;
}

namespace {

Result<Json> execute_answer(Result<RunOutcome> outcome) {
  if (!outcome) return outcome.error();
  return Json::array({outcome.value().rows_changed, outcome.value().last_insert_id});
}

Result<std::string> select_answer(Result<RunOutcome> outcome) {
  if (!outcome) return outcome.error();
  return std::move(outcome.value().rows);
}

// A select's rows go out as the connection wrote their text.
Result<shell::ReplyValue> answer_of(Result<RunOutcome> outcome, bool select) {
  if (!outcome) return outcome.error();
  if (select) return shell::ReplyValue(shell::JsonText{std::move(outcome.value().rows)});
  return shell::ReplyValue(execute_answer(std::move(outcome)).value());
}

}  // namespace

Result<RunOutcome> SqlService::run_statements_in_turn(const std::string& db, const std::string& query,
                                                      const Json& values, bool select) {
  auto found = db_instances_.find(db);
  if (found == db_instances_.end()) return not_loaded(db);
  auto lease = found->second->acquire();
  if (!lease) return lease.error();
  return lease.value()->run_command(query, values, select);
}

Result<shell::ReplyValue> SqlService::run_in_turn(const std::string& db, const std::string& query, const Json& values,
                                                  bool select) {
  return answer_of(run_statements_in_turn(db, query, values, select), select);
}

bool SqlService::start_now(Ticket ticket, const std::string& db, std::string& query, Json& values, bool select,
                           const shell::Reply& done) {
  return order_.start_straight(ticket, [&](const CommandOrder::Finish& finish) {
    // The turn is this command's from here: db_instances_ stays as it is until it ends.
    auto found = db_instances_.find(db);
    if (found == db_instances_.end()) return false;
    auto taken = found->second->try_acquire();
    if (!taken) return false;
    auto lease = std::make_shared<Lease>(std::move(*taken));
    // False when its worker has stopped: acquire() replaces the connection.
    return (*lease)->post_command(query, values, select, [lease, select, done, finish](Result<RunOutcome> outcome) {
      lease->end_on_worker();
      done(answer_of(std::move(outcome), select));
      finish();
    });
  });
}

Result<Json> SqlService::execute(const std::string& db, const std::string& query, const Json& values) {
  std::lock_guard turn(order_);
  return execute_in_turn(db, query, values);
}

Result<std::string> SqlService::select(const std::string& db, const std::string& query, const Json& values) {
  std::lock_guard turn(order_);
  return select_in_turn(db, query, values);
}

Result<Json> SqlService::close(const std::optional<std::string>& db) {
  std::lock_guard turn(order_);
  return close_in_turn(db);
}

Result<Json> SqlService::execute_in_turn(const std::string& db, const std::string& query, const Json& values) {
  return execute_answer(run_statements_in_turn(db, query, values, false));
}

Result<std::string> SqlService::select_in_turn(const std::string& db, const std::string& query, const Json& values) {
  return select_answer(run_statements_in_turn(db, query, values, true));
}

Result<Json> SqlService::close_in_turn(const std::optional<std::string>& db) {
  if (db) {
    auto found = db_instances_.find(*db);
    if (found == db_instances_.end()) return not_loaded(*db);
    found->second->close();
    return Json(true);
  }
  for (auto& [name, pool] : db_instances_) pool->close();
  return Json(true);
}

void SqlService::close_all() {
  std::vector<std::shared_ptr<Pool>> pools;
  {
    std::lock_guard opened_lock(opened_mutex_);
    for (const auto& weak : opened_)
      if (auto pool = weak.lock()) pools.push_back(std::move(pool));
  }
  for (const auto& pool : pools) pool->close(/*interrupt=*/true);
  std::lock_guard turn(order_);
  for (auto& [name, pool] : db_instances_) pool->close();
}

}  // namespace vantrel::services::sql
