// One SQLite connection with a worker thread of its own, which alone calls SQLite for it.
// No GTK here; the pool hands these out and the commands run their statements through them.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <list>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/result.h"
#include "services/worker_queue.h"

struct sqlite3;
struct sqlite3_stmt;

namespace vantrel::services::sql {

using Json = nlohmann::ordered_json;

// "error returned from database: (code: N) message", with SQLite's extended result code.
Error database_error(sqlite3* db);
Error database_error(int code, const std::string& message);

// Prepared statements kept per connection, least recently used first out, each under its own text (what SQLite
// took of the command for it), so that a command of many statements holds each statement's text once.
class StatementCache {
 public:
  explicit StatementCache(std::size_t capacity) : capacity_(capacity) {}
  ~StatementCache();
  StatementCache(const StatementCache&) = delete;
  StatementCache& operator=(const StatementCache&) = delete;

  struct Entry {
    sqlite3_stmt* statement = nullptr;
    std::size_t consumed = 0;  // bytes of the text that the statement took, its trailing separator included
  };

  // Prepares the first statement of text[offset..]; a text holding only blanks or comments gives no statement.
  // On failure: the database error of the prepare.
  Result<Entry> prepare(sqlite3* db, const std::string& text, std::size_t offset);
  void clear();
  // The texts the statements are kept under, most recently used first (for tests).
  std::vector<std::string> keys() const { return {order_.begin(), order_.end()}; }

 private:
  using Order = std::list<std::string>;
  struct Slot {
    Entry entry;
    // SQLite ended the statement at a ";" before the end of the text: any text that starts with the key starts
    // with this statement. Otherwise the key was the whole rest of its text, and only the same rest finds it.
    bool ends_at_separator = false;
    Order::iterator place;
  };
  std::size_t capacity_;
  Order order_;  // most recently used at the front
  std::unordered_map<std::string, Slot> slots_;
};

// A select's rows as JSON text stay within this (the closing bracket included): a decade's logbook is tens of
// megabytes. Past it the command fails and its rows are dropped as they grow, never held whole.
inline constexpr std::size_t kMaxAnswerBytes = std::size_t{256} * 1024 * 1024;

struct RunOutcome {
  std::int64_t rows_changed = 0;
  std::int64_t last_insert_id = 0;
  // The rows as the JSON text of an array of objects, written straight from SQLite's values; "[]" when none
  // were collected.
  std::string rows = "[]";
};

// Runs every statement of `text` in order, binding `values` (see value rules in connection.cpp).
// Stops at the first failing statement; the ones before it stay done. Must run on the connection's worker.
Result<RunOutcome> run_statements(sqlite3* db, StatementCache& cache, const std::string& text, const Json& values,
                                  bool collect_rows);

class Connection {
 public:
  // Opens `file` read-write without creating it: foreign keys on, 5 s busy time-out, ATTACH and extensions off, no
  // value longer than kMaxAnswerBytes, and no statement that changes a setting of the connection (authorizer.h).
  // On failure: the database error of the open.
  static Result<std::unique_ptr<Connection>> open(const std::filesystem::path& file);
  ~Connection();
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  // A command's text: its statements, then a transaction the text left open is rolled back and reported.
  Result<RunOutcome> run_command(const std::string& text, const Json& values, bool collect_rows);

  // The same, without waiting: `done` is called with the outcome on the worker, after which the worker no longer
  // touches this connection. `text` and `values` are moved to the worker, not copied. False when the worker has
  // stopped: nothing is run, `done` is not called, and `text` and `values` are given back as they were.
  bool post_command(std::string& text, Json& values, bool collect_rows, std::function<void(Result<RunOutcome>)> done);

  // Runs `work` on the worker with the raw handle (for the migration runner).
  Result<void> with_handle(std::function<Result<void>(sqlite3*, StatementCache&)> work);

  // True when the worker answers and the connection is outside any transaction (one left open is rolled back).
  // Costs no trip to the worker when its last task left the connection outside any transaction.
  bool check();
  // check() would answer true at once, without a trip to the worker.
  bool clean() { return clean_ && worker_->accepting(); }

  std::chrono::steady_clock::time_point opened_at() const { return opened_at_; }

  // Ends the statement running now, from any thread; it fails with SQLite's "interrupted". The caller makes
  // sure the connection is not being closed meanwhile (the pool does, for the connections it has leased).
  void interrupt();

 private:
  Connection() = default;
  template <class T>
  Result<T> call(std::function<Result<T>(sqlite3*, StatementCache&)> work);
  // Runs `work` here, on the worker, and records whether it left the connection clean.
  template <class T>
  Result<T> run_on_worker(const std::function<Result<T>(sqlite3*, StatementCache&)>& work);

  sqlite3* db_ = nullptr;
  StatementCache cache_{100};
  std::chrono::steady_clock::time_point opened_at_ = std::chrono::steady_clock::now();
  // Set by the worker after each task: the connection is open and outside any transaction. An idle connection
  // runs nothing, so this still holds when it is handed out again.
  std::atomic<bool> clean_{false};
  std::unique_ptr<WorkerQueue> worker_;
};

}  // namespace vantrel::services::sql
