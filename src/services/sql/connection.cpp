// One SQLite connection with its own worker thread; its statement cache, statement running and value binding.
// No GTK here. SQLite is called only from the connection's worker.
#include "services/sql/connection.h"

#include <sqlite3.h>

#include <cctype>
#include <cstdlib>
#include <future>
#include <limits>
#include <optional>
#include <string_view>
#include <vector>

#include "services/sql/authorizer.h"
#include "services/sql/row_text.h"

namespace vantrel::services::sql {

namespace {

constexpr const char* kCrashedWorker = "attempted to communicate with a crashed background worker";
constexpr const char* kInvalidData = "encountered unexpected or invalid data: ";

bool all_digits(const char* text) {
  if (*text == '\0') return false;
  for (; *text; ++text) {
    if (*text < '0' || *text > '9') return false;
  }
  return true;
}

bool is_identifier_char(unsigned char c) { return std::isalnum(c) || c == '_' || c == '$' || c >= 0x80; }

// One past the literal, quoted name or comment that starts at text[i], or i when none starts there. As SQLite
// reads them: a doubled quote stays inside, one left open runs to the end, a line comment ends before its line break.
std::size_t skip_quoted_or_comment(std::string_view text, std::size_t i) {
  const std::size_t n = text.size();
  const char c = text[i];
  if (c == '\'' || c == '"' || c == '`') {
    for (++i; i < n; ++i) {
      if (text[i] != c) continue;
      if (i + 1 < n && text[i + 1] == c) {
        ++i;
        continue;
      }
      return i + 1;
    }
    return n;
  }
  std::size_t end = i;
  if (c == '[') {
    end = text.find(']', i);
    return end == std::string_view::npos ? n : end + 1;
  }
  if (c == '-' && i + 1 < n && text[i + 1] == '-') {
    end = text.find('\n', i);
    return end == std::string_view::npos ? n : end;
  }
  if (c == '/' && i + 1 < n && text[i + 1] == '*') {
    end = text.find("*/", i + 2);
    return end == std::string_view::npos ? n : end + 2;
  }
  return i;
}

// The first statement of `text` as far as a scan can tell: up to its first ";" outside literals, quoted names and
// comments, or all of it. A trigger's body holds more than one ";", so this may end early; the cache then misses.
std::string_view first_statement(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    if (const std::size_t skipped = skip_quoted_or_comment(text, i); skipped != i) {
      i = skipped;
      continue;
    }
    if (text[i] == ';') return text.substr(0, i + 1);
    ++i;
  }
  return text;
}

// Which parameter slots of a prepared statement are bare "?" ones. SQLite gives them no name, and neither the
// unused slots below a "?N"; only the text tells them apart, so it is scanned the way SQLite numbers parameters.
std::vector<bool> bare_parameter_slots(sqlite3_stmt* statement, int count) {
  std::vector<bool> bare(static_cast<std::size_t>(count) + 1, false);
  const char* sql = sqlite3_sql(statement);
  if (sql == nullptr) return bare;
  const std::string text(sql);
  int highest = 0;
  std::size_t i = 0;
  const std::size_t n = text.size();
  while (i < n) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (const std::size_t skipped = skip_quoted_or_comment(text, i); skipped != i) {
      i = skipped;
    } else if (c == '?') {
      std::size_t j = i + 1;
      while (j < n && std::isdigit(static_cast<unsigned char>(text[j]))) ++j;
      if (j > i + 1) {
        const long number = std::strtol(text.c_str() + i + 1, nullptr, 10);
        if (number > highest) highest = static_cast<int>(number);
      } else {
        ++highest;
        if (highest <= count) bare[static_cast<std::size_t>(highest)] = true;
      }
      i = j;
    } else if (c == '$' || c == ':' || c == '@') {
      std::size_t j = i + 1;
      while (j < n && is_identifier_char(static_cast<unsigned char>(text[j]))) ++j;
      const int index = sqlite3_bind_parameter_index(statement, text.substr(i, j - i).c_str());
      if (index > highest) highest = index;
      i = j > i + 1 ? j : i + 1;
    } else if (is_identifier_char(c)) {
      while (i < n && (is_identifier_char(static_cast<unsigned char>(text[i])) || text[i] == '.')) ++i;
    } else {
      ++i;
    }
  }
  return bare;
}

int bind_json(sqlite3_stmt* statement, int slot, const Json& value) {
  if (value.is_null()) return sqlite3_bind_null(statement, slot);
  if (value.is_string()) {
    const auto& text = value.get_ref<const std::string&>();
    return sqlite3_bind_text64(statement, slot, text.data(), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
  }
  // Every JSON number is bound as a 64-bit float, whole or not, as the page's logbook expects.
  if (value.is_number()) return sqlite3_bind_double(statement, slot, value.get<double>());
  const std::string text = value.dump(-1, ' ', false, Json::error_handler_t::replace);
  return sqlite3_bind_text64(statement, slot, text.data(), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
}

// Binds `values` to one statement. `next_bare` counts the bare "?" taken so far by the text's statements.
// Refuses named parameters other than "$N", and a parameter without a value, before the statement runs.
Result<void> bind_values(sqlite3* db, sqlite3_stmt* statement, const Json& values, std::size_t& next_bare) {
  const int count = sqlite3_bind_parameter_count(statement);
  if (count == 0) return {};
  for (int slot = 1; slot <= count; ++slot) {
    const char* name = sqlite3_bind_parameter_name(statement, slot);
    if (name == nullptr) continue;
    const bool numbered = (name[0] == '?' || name[0] == '$') && all_digits(name + 1);
    if (!numbered) {
      return make_error("sql", std::string(kInvalidData) + "unsupported parameter `" + name +
                                   "`: only ?, ?N and $N parameters are bound");
    }
  }
  const std::vector<bool> bare = bare_parameter_slots(statement, count);
  for (int slot = 1; slot <= count; ++slot) {
    const char* name = sqlite3_bind_parameter_name(statement, slot);
    std::size_t index = 0;
    std::string label;
    if (name == nullptr) {
      if (!bare[static_cast<std::size_t>(slot)]) continue;  // a gap below a numbered parameter
      index = next_bare++;
      label = "? number " + std::to_string(index + 1);
    } else {
      const long number = std::strtol(name + 1, nullptr, 10);
      label = name;
      index = number >= 1 ? static_cast<std::size_t>(number - 1) : values.size();
    }
    if (index >= values.size()) {
      return make_error("sql", std::string(kInvalidData) + "no value for parameter " + label + " (" +
                                   std::to_string(values.size()) + " values given)");
    }
    if (bind_json(statement, slot, values[index]) != SQLITE_OK) return database_error(db);
  }
  return {};
}

// Leaves a cached statement ready for its next use.
struct StatementReset {
  sqlite3_stmt* statement;
  ~StatementReset() {
    if (statement == nullptr) return;
    sqlite3_reset(statement);
    sqlite3_clear_bindings(statement);
  }
};

}  // namespace

Error database_error(int code, const std::string& message) {
  return make_error("sql", "error returned from database: (code: " + std::to_string(code) + ") " + message);
}

Error database_error(sqlite3* db) { return database_error(sqlite3_extended_errcode(db), sqlite3_errmsg(db)); }

StatementCache::~StatementCache() { clear(); }

void StatementCache::clear() {
  for (auto& [text, slot] : slots_) sqlite3_finalize(slot.entry.statement);
  slots_.clear();
  order_.clear();
}

Result<StatementCache::Entry> StatementCache::prepare(sqlite3* db, const std::string& text, std::size_t offset) {
  const std::string_view rest = std::string_view(text).substr(offset);
  const std::string_view scanned = first_statement(rest);
  if (auto found = slots_.find(std::string(scanned));
      found != slots_.end() && (found->second.ends_at_separator || scanned.size() == rest.size())) {
    order_.splice(order_.begin(), order_, found->second.place);
    return found->second.entry;
  }
  sqlite3_stmt* statement = nullptr;
  const char* tail = nullptr;
  int rc = SQLITE_OK;
  {
    const PreparingSentText sent;
    rc = sqlite3_prepare_v3(db, rest.data(), static_cast<int>(rest.size()), SQLITE_PREPARE_PERSISTENT, &statement,
                            &tail);
  }
  if (rc != SQLITE_OK) return database_error(db);
  Entry entry{statement, tail ? static_cast<std::size_t>(tail - rest.data()) : rest.size()};
  if (statement == nullptr || capacity_ == 0) return entry;
  std::string key(rest.substr(0, entry.consumed));
  // SQLite stops before the end of the text right after the ";" that ends a statement, or at a NUL byte.
  const bool ends_at_separator = entry.consumed < rest.size() && rest[entry.consumed] != '\0';
  // Kept already when the scan ended early (a trigger) or the key was the whole rest of another text: the new
  // statement takes the old one's place.
  if (auto found = slots_.find(key); found != slots_.end()) {
    sqlite3_finalize(found->second.entry.statement);
    found->second.entry = entry;
    found->second.ends_at_separator = found->second.ends_at_separator || ends_at_separator;
    order_.splice(order_.begin(), order_, found->second.place);
    return entry;
  }
  if (slots_.size() >= capacity_) {
    const std::string& oldest = order_.back();
    sqlite3_finalize(slots_.at(oldest).entry.statement);
    slots_.erase(oldest);
    order_.pop_back();
  }
  order_.push_front(key);
  slots_.emplace(std::move(key), Slot{entry, ends_at_separator, order_.begin()});
  return entry;
}

Result<RunOutcome> run_statements(sqlite3* db, StatementCache& cache, const std::string& text, const Json& values,
                                  bool collect_rows) {
  RunOutcome outcome;
  if (collect_rows) outcome.rows = "[";
  std::size_t offset = 0;
  std::size_t next_bare = 0;
  while (offset < text.size()) {
    auto prepared = cache.prepare(db, text, offset);
    if (!prepared) return prepared.error();
    const auto entry = prepared.value();
    if (entry.consumed == 0) break;
    offset += entry.consumed;
    if (entry.statement == nullptr) continue;
    StatementReset reset{entry.statement};
    if (auto bound = bind_values(db, entry.statement, values, next_bare); !bound) return bound.error();
    const auto changes_before = sqlite3_total_changes64(db);
    int rc = SQLITE_ROW;
    std::optional<RowLayout> layout;
    while ((rc = sqlite3_step(entry.statement)) == SQLITE_ROW) {
      if (!collect_rows) continue;
      if (!layout) layout = row_layout(entry.statement);
      if (outcome.rows.size() > 1) outcome.rows.push_back(',');
      if (!append_row(outcome.rows, entry.statement, *layout, kMaxAnswerBytes - 1)) {
        std::string().swap(outcome.rows);  // given back at once, not when the failure has been answered
        return make_error("sql", "the rows are larger than the answer limit of " + std::to_string(kMaxAnswerBytes) +
                                     " bytes; select fewer rows or columns");
      }
    }
    if (rc != SQLITE_DONE) return database_error(db);
    if (sqlite3_total_changes64(db) != changes_before) outcome.rows_changed += sqlite3_changes64(db);
  }
  if (collect_rows) outcome.rows.push_back(']');
  outcome.last_insert_id = sqlite3_last_insert_rowid(db);
  return outcome;
}

template <class T>
Result<T> Connection::run_on_worker(const std::function<Result<T>(sqlite3*, StatementCache&)>& work) {
  try {
    auto result = work(db_, cache_);
    clean_ = db_ != nullptr && sqlite3_get_autocommit(db_);
    return result;
  } catch (const std::exception& e) {
    clean_ = false;
    return make_error("sql", std::string(kCrashedWorker) + ": " + e.what());
  }
}

template <class T>
Result<T> Connection::call(std::function<Result<T>(sqlite3*, StatementCache&)> work) {
  auto promise = std::make_shared<std::promise<Result<T>>>();
  auto answer = promise->get_future();
  const bool posted = worker_->post(
      [this, promise, work = std::move(work)]() mutable { promise->set_value(run_on_worker<T>(work)); });
  if (!posted) return make_error("sql", kCrashedWorker);
  return answer.get();
}

Result<std::unique_ptr<Connection>> Connection::open(const std::filesystem::path& file) {
  std::unique_ptr<Connection> connection(new Connection());
  connection->worker_ = std::make_unique<WorkerQueue>(1);
  const std::string path = file.string();
  Connection* self = connection.get();
  auto result = connection->call<bool>([self, &path](sqlite3*, StatementCache&) -> Result<bool> {
    sqlite3* db = nullptr;
    const int rc = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
      Error error = db ? database_error(db) : database_error(rc, sqlite3_errstr(rc));
      sqlite3_close_v2(db);
      return error;
    }
    sqlite3_extended_result_codes(db, 1);
    sqlite3_busy_timeout(db, 5000);
    // Outside input reaches these connections: no extension loading, no tokenizer pointers, no statement that
    // can corrupt the file on purpose (writable_schema and the like), and no other database files.
    sqlite3_db_config(db, SQLITE_DBCONFIG_ENABLE_LOAD_EXTENSION, 0, nullptr);
    sqlite3_db_config(db, SQLITE_DBCONFIG_ENABLE_FTS3_TOKENIZER, 0, nullptr);
    sqlite3_db_config(db, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
    sqlite3_limit(db, SQLITE_LIMIT_ATTACHED, 1);  // the one slot VACUUM needs; the authorizer refuses any file
    // No value may outgrow an answer: past this SQLite refuses to build it ("string or blob too big") before it
    // holds the memory, rather than after, when the rows are written.
    static_assert(kMaxAnswerBytes <= static_cast<std::size_t>(std::numeric_limits<int>::max()));
    sqlite3_limit(db, SQLITE_LIMIT_LENGTH, static_cast<int>(kMaxAnswerBytes));
    if (sqlite3_exec(db, "PRAGMA foreign_keys = ON", nullptr, nullptr, nullptr) != SQLITE_OK) {
      Error error = database_error(db);
      sqlite3_close_v2(db);
      return error;
    }
    // Set last: from here no statement may change the connection's settings, this one included.
    install_authorizer(db);
    self->db_ = db;
    return true;
  });
  if (!result) return result.error();
  return connection;
}

Connection::~Connection() {
  if (worker_ && db_ != nullptr) {
    (void)call<bool>([this](sqlite3* db, StatementCache& cache) -> Result<bool> {
      cache.clear();
      sqlite3_close_v2(db);
      db_ = nullptr;
      return true;
    });
  }
  worker_.reset();
}

namespace {

Result<RunOutcome> run_command_on(sqlite3* db, StatementCache& cache, const std::string& text, const Json& values,
                                  bool collect_rows) {
  auto outcome = run_statements(db, cache, text, values, collect_rows);
  if (sqlite3_get_autocommit(db)) return outcome;
  // No transaction may outlive its command: the next command may get another connection.
  sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
  if (outcome) return make_error("sql", "the query left a transaction open; it was rolled back");
  Error error = outcome.error();
  error.text += "; the transaction it opened was rolled back";
  return error;
}

}  // namespace

Result<RunOutcome> Connection::run_command(const std::string& text, const Json& values, bool collect_rows) {
  return call<RunOutcome>([&](sqlite3* db, StatementCache& cache) -> Result<RunOutcome> {
    return run_command_on(db, cache, text, values, collect_rows);
  });
}

bool Connection::post_command(std::string& text, Json& values, bool collect_rows,
                              std::function<void(Result<RunOutcome>)> done) {
  struct Command {
    std::string text;
    Json values;
  };
  // Held beside the task, so a worker that has stopped hands them back as they came.
  auto held = std::make_shared<Command>(Command{std::move(text), std::move(values)});
  const bool posted = worker_->post([this, held, collect_rows, done = std::move(done)]() mutable {
    done(run_on_worker<RunOutcome>([&](sqlite3* db, StatementCache& cache) {
      return run_command_on(db, cache, held->text, held->values, collect_rows);
    }));
  });
  if (!posted) {
    text = std::move(held->text);
    values = std::move(held->values);
  }
  return posted;
}

Result<void> Connection::with_handle(std::function<Result<void>(sqlite3*, StatementCache&)> work) {
  auto done = call<bool>([&](sqlite3* db, StatementCache& cache) -> Result<bool> {
    auto result = work(db, cache);
    if (!result) return result.error();
    return true;
  });
  if (!done) return done.error();
  return {};
}

void Connection::interrupt() {
  if (db_ != nullptr) sqlite3_interrupt(db_);
}

bool Connection::check() {
  if (clean()) return true;
  auto clean = call<bool>([](sqlite3* db, StatementCache&) -> Result<bool> {
    if (sqlite3_get_autocommit(db)) return true;
    return sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr) == SQLITE_OK;
  });
  return clean.ok() && clean.value();
}

}  // namespace vantrel::services::sql
