// The SQL service's logic: connection strings, opening databases, the pools and the four commands.
// No GTK and no threads of its own: the module runs these on its workers; tests call them directly.
#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "core/result.h"
#include "services/sql/command_order.h"
#include "services/sql/pool.h"
#include "services/sql/sql_module.h"

namespace vantrel::services::sql {

// The file a connection string names inside `app_config`. Fails with "invalid connection url: " and the string
// when the scheme is not exactly "sqlite", or when the file part is empty, "." or "..", or holds a path
// separator, a drive colon or a NUL byte (any of which could leave the folder), or when it names one of SQLite's
// side files ("-wal", "-shm", "-journal" at its end).
Result<std::filesystem::path> resolve_connection_string(const std::filesystem::path& app_config,
                                                        const std::string& connection_string);

class SqlService {
 public:
  SqlService(std::filesystem::path app_config_dir, std::vector<HostMigrationSet> migrations, PoolOptions options = {});
  ~SqlService();

  // Opens each string in order; the first failure is returned.
  Result<void> preload(const std::vector<std::string>& connection_strings);

  // Opens `db` (creating the file when missing, in WAL mode), runs its pending host migrations, stores the
  // pool in place of any earlier one, and answers `db`. A failure stores nothing.
  Result<std::string> load(const std::string& db);

  // Execute, select and close each take their turn and run in it (see command_order.h).
  // Answers [rows changed, last inserted row id].
  Result<Json> execute(const std::string& db, const std::string& query, const Json& values);
  // Answers the JSON text of an array with one object per result row, keys in column order.
  Result<std::string> select(const std::string& db, const std::string& query, const Json& values);
  // Closes the pool of `db`, or every pool; the entries stay. Answers true.
  Result<Json> close(const std::optional<std::string>& db);

  // The order of execute, select and close, for the module, which takes each command's place as it arrives.
  CommandOrder& order() { return order_; }

  // The same commands run by a caller whose turn has come: an execute's or a select's answer as it goes to the
  // page (a select's rows as the connection wrote their text), and the forms above without their turn.
  Result<shell::ReplyValue> run_in_turn(const std::string& db, const std::string& query, const Json& values,
                                        bool select);
  Result<Json> execute_in_turn(const std::string& db, const std::string& query, const Json& values);
  Result<std::string> select_in_turn(const std::string& db, const std::string& query, const Json& values);
  Result<Json> close_in_turn(const std::optional<std::string>& db);

  // The turn, by ticket (see CommandOrder).
  using Ticket = CommandOrder::Ticket;
  Ticket take_turn() { return order_.take(); }
  void wait_turn(Ticket ticket) { order_.wait(ticket); }
  void end_turn() { order_.end(); }

  // The straight path: starts an execute or select at once when `ticket`'s turn has come and its database has a
  // clean idle connection; the connection's worker runs the statements, calls `done` with the answer as
  // run_in_turn gives it, then ends the turn.
  // False when the command must wait (nothing started, `done` not called, the ticket still to be waited for).
  // `query` and `values` are moved to the worker when it starts, and left as they were when it does not.
  bool start_now(Ticket ticket, const std::string& db, std::string& query, Json& values, bool select,
                 const shell::Reply& done);

  // The exit step: closes every pool and waits for their connections. A statement still running is interrupted
  // first, so the exit ends in bounded time whatever the page sent; it fails with SQLite's "interrupted".
  void close_all();

 private:
  Result<std::shared_ptr<Pool>> open_database(const std::string& db);
  Result<RunOutcome> run_statements_in_turn(const std::string& db, const std::string& query, const Json& values,
                                            bool select);

  const std::filesystem::path app_config_;
  const PoolOptions options_;

  // Its turn guards db_instances_: execute, select and close hold it for their whole run, so they go one at a time.
  CommandOrder order_;
  std::map<std::string, std::shared_ptr<Pool>> db_instances_;

  std::mutex create_mutex_;

  // Every pool opened, reachable without the turn, which a running command holds until it ends.
  std::mutex opened_mutex_;
  std::vector<std::weak_ptr<Pool>> opened_;

  // Held while a load takes out its string's list and runs it, so overlapping first loads migrate once.
  std::mutex pending_mutex_;
  std::map<std::string, std::vector<HostMigration>> pending_;
};

}  // namespace vantrel::services::sql
