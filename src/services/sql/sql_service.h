// The SQL service's logic: connection strings, opening databases, the pools and the four commands.
// No GTK and no threads of its own: the module runs these on its workers; tests call them directly.
#pragma once

#include <condition_variable>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "core/result.h"
#include "services/sql/pool.h"
#include "services/sql/sql_module.h"
#include "services/sql/fair_mutex.h"

namespace vantrel::services::sql {

// The file a connection string names inside `app_config`. Fails with "invalid connection url: " and the string
// when the scheme is not exactly "sqlite", or when the file part is empty, "." or "..", or holds a path
// separator, a drive colon or a NUL byte (any of which could leave the folder), or when it names one of SQLite's
// side files ("-wal", "-shm", "-journal" at its end).
Result<std::filesystem::path> resolve_connection_string(const std::filesystem::path& app_config,
                                                        const std::string& connection_string);

class SqlService {
 public:
  SqlService(std::filesystem::path app_config_dir, std::vector<HostMigrationSet> migrations,
             PoolOptions options = {});
  ~SqlService();

  // Opens each string in order; the first failure is returned.
  Result<void> preload(const std::vector<std::string>& connection_strings);

  // Opens `db` (creating the file when missing, in WAL mode), runs its pending host migrations, stores the
  // pool in place of any earlier one, and answers `db`. A failure stores nothing.
  Result<std::string> load(const std::string& db);

  // Answers [rows changed, last inserted row id].
  Result<Json> execute(const std::string& db, const std::string& query, const Json& values);
  // Answers the JSON text of an array with one object per result row, keys in column order.
  Result<std::string> select(const std::string& db, const std::string& query, const Json& values);
  // Closes the pool of `db`, or every pool; the entries stay. Answers true.
  Result<Json> close(const std::optional<std::string>& db);

  // Execute, select and close go one at a time in the process, in order of arrival. A command's place in line is
  // taken when it arrives, without waiting; the *_in_turn forms run it once wait_turn() has returned, and
  // end_turn() lets the next one go.
  using Ticket = FairMutex::Ticket;
  Ticket take_turn() { return instances_mutex_.take(); }
  void wait_turn(Ticket ticket) { instances_mutex_.wait(ticket); }
  void end_turn() { instances_mutex_.unlock(); }
  void abandon_turn(Ticket ticket) { instances_mutex_.abandon(ticket); }
  Result<Json> execute_in_turn(const std::string& db, const std::string& query, const Json& values);
  Result<std::string> select_in_turn(const std::string& db, const std::string& query, const Json& values);
  Result<Json> close_in_turn(const std::optional<std::string>& db);

  // Starts an execute or select at once when `ticket`'s turn has come and its database has a clean idle
  // connection: the connection's worker runs the statements, calls `done` with the answer (a select's as JSON
  // text), then ends the turn.
  // False when the command must wait (nothing started, `done` not called, the ticket still to be waited for).
  // `query` and `values` are moved to the worker when it starts, and left as they were when it does not.
  bool start_now(Ticket ticket, const std::string& db, std::string& query, Json& values, bool select,
                 const shell::Reply& done);

  // The exit step: closes every pool and waits for their connections. A statement still running is interrupted
  // first, so the exit ends in bounded time whatever the page sent; it fails with SQLite's "interrupted".
  void close_all();

 private:
  Result<std::shared_ptr<Pool>> open_database(const std::string& db);
  Result<RunOutcome> run_in_turn(const std::string& db, const std::string& query, const Json& values, bool select);

  const std::filesystem::path app_config_;
  const PoolOptions options_;

  // Guards db_instances_; execute, select and close hold it for their whole run, so they go one at a time.
  FairMutex instances_mutex_;
  std::map<std::string, std::shared_ptr<Pool>> db_instances_;

  std::mutex create_mutex_;

  // Every pool opened, reachable without instances_mutex_, which a running command holds until it ends.
  std::mutex opened_mutex_;
  std::vector<std::weak_ptr<Pool>> opened_;

  // Held while a load takes out its string's list and runs it, so overlapping first loads migrate once.
  std::mutex pending_mutex_;
  std::map<std::string, std::vector<HostMigration>> pending_;

  // Commands started by start_now and not yet finished on their connection's worker; the destructor waits.
  std::mutex flight_mutex_;
  std::condition_variable flight_landed_;
  std::size_t in_flight_ = 0;
  void land();  // one of them has finished
};

}  // namespace vantrel::services::sql
