// One SQLite connection with its own worker thread; statement running, value binding and row reading.
// No GTK here. SQLite is called only from the connection's worker.
#include "services/sql/connection.h"

#include <sqlite3.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstring>
#include <future>
#include <optional>
#include <string_view>
#include <vector>

#include "core/text.h"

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
    if (c == '\'' || c == '"' || c == '`') {
      for (++i; i < n; ++i) {
        if (text[i] == static_cast<char>(c)) {
          if (i + 1 < n && text[i + 1] == static_cast<char>(c)) {
            ++i;
            continue;
          }
          break;
        }
      }
      ++i;
    } else if (c == '[') {
      while (i < n && text[i] != ']') ++i;
      ++i;
    } else if (c == '-' && i + 1 < n && text[i + 1] == '-') {
      while (i < n && text[i] != '\n') ++i;
    } else if (c == '/' && i + 1 < n && text[i + 1] == '*') {
      const auto end = text.find("*/", i + 2);
      i = end == std::string::npos ? n : end + 2;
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

// The rows' JSON text is written straight from SQLite's values, in the forms nlohmann::ordered_json dumps the
// same values (strings escaped as it escapes them, numbers laid out as it lays them out), without a tree. The
// digits of a number are the standard library's shortest, which now and then are fewer than the library's own.

// Appends `s` as a JSON string: quote, backslash and control characters escaped, other bytes as they are.
// Appends nothing and answers false when `s` is not well-formed UTF-8.
bool append_json_string(std::string& out, std::string_view s) {
  const std::size_t start = out.size();
  out.push_back('"');
  std::size_t copied = 0;
  std::size_t i = 0;
  while (i < s.size()) {
    const auto c = static_cast<unsigned char>(s[i]);
    if (c >= 0x20 && c < 0x80 && c != '"' && c != '\\') {
      ++i;
      continue;
    }
    if (c >= 0x80) {
      const std::size_t length = core::utf8_sequence_length(s.substr(i));
      if (length == 0) {
        out.resize(start);
        return false;
      }
      i += length;
      continue;
    }
    out.append(s.data() + copied, i - copied);
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\b': out += "\\b"; break;
      case '\t': out += "\\t"; break;
      case '\n': out += "\\n"; break;
      case '\f': out += "\\f"; break;
      case '\r': out += "\\r"; break;
      default: {
        constexpr char kHex[] = "0123456789abcdef";
        const char escaped[] = {'\\', 'u', '0', '0', kHex[c >> 4], kHex[c & 0xF]};
        out.append(escaped, sizeof escaped);
      }
    }
    copied = ++i;
  }
  out.append(s.data() + copied, i - copied);
  out.push_back('"');
  return true;
}

// A finite number as the JSON library has always written it: the shortest digits that read back the same, plain
// when the point falls from 1e-4 up to below 1e15 (whole numbers end in ".0"), else d.ddde+XX with at least two
// exponent digits.
void append_number(std::string& out, double value) {
  if (std::signbit(value)) out.push_back('-');
  value = std::fabs(value);
  if (value == 0) {
    out += "0.0";
    return;
  }
  char text[32];  // the longest shortest form is "2.2250738585072014e-308"
  const char* const end = std::to_chars(text, text + sizeof text, value, std::chars_format::scientific).ptr;
  const char* const e = std::find(static_cast<const char*>(text), end, 'e');
  char digits[20];
  std::size_t k = 0;
  for (const char* c = text; c != e; ++c)
    if (*c != '.') digits[k++] = *c;
  int exponent = 0;
  std::from_chars(e + (e[1] == '+' ? 2 : 1), end, exponent);
  const std::string_view all(digits, k);
  const int n = exponent + 1;  // the point's place after the first digit
  if (static_cast<int>(k) <= n && n <= 15) {
    out += all;
    out.append(static_cast<std::size_t>(n) - k, '0');
    out += ".0";
  } else if (0 < n && n <= 15) {
    out += all.substr(0, static_cast<std::size_t>(n));
    out.push_back('.');
    out += all.substr(static_cast<std::size_t>(n));
  } else if (-4 < n && n <= 0) {
    out += "0.";
    out.append(static_cast<std::size_t>(-n), '0');
    out += all;
  } else {
    out.push_back(all[0]);
    if (k > 1) {
      out.push_back('.');
      out += all.substr(1);
    }
    out.push_back('e');
    out.push_back(exponent < 0 ? '-' : '+');
    const int magnitude = std::abs(exponent);
    if (magnitude < 10) out.push_back('0');
    char exp_digits[4];
    out.append(exp_digits, std::to_chars(exp_digits, exp_digits + sizeof exp_digits, magnitude).ptr);
  }
}

// Before a large value, room for it and what closes the row: growing by doubling would copy the whole text at
// the next byte. Pages reserved and never written cost no memory.
void make_room(std::string& out, std::size_t size, std::size_t limit) {
  constexpr std::size_t kLarge = std::size_t{1} << 20;
  if (size < kLarge) return;
  out.reserve(std::min(limit + 2, out.size() + size + kLarge));
}

// A column's value by the storage class it has in this row, not by its declared type: an integer, a number
// (null when not finite), a text (null when not UTF-8), a blob as its bytes' numbers, or null. False, with
// nothing appended, when a text or blob would take `out` past `limit`: its text is at least one byte for each of
// a text's bytes and two (a digit and a comma) for each of a blob's.
bool append_column(std::string& out, sqlite3_stmt* statement, int column, std::size_t limit) {
  switch (sqlite3_column_type(statement, column)) {
    case SQLITE_INTEGER: {
      char digits[24];
      const auto end = std::to_chars(digits, digits + sizeof digits,
                                     static_cast<std::int64_t>(sqlite3_column_int64(statement, column)))
                           .ptr;
      out.append(digits, end);
      return true;
    }
    case SQLITE_FLOAT: {
      const double value = sqlite3_column_double(statement, column);
      if (!std::isfinite(value)) break;
      append_number(out, value);
      return true;
    }
    case SQLITE_TEXT: {
      const auto* bytes = sqlite3_column_text(statement, column);
      const auto size = static_cast<std::size_t>(sqlite3_column_bytes(statement, column));
      if (out.size() + size > limit) return false;
      make_room(out, size, limit);
      if (bytes != nullptr && append_json_string(out, std::string_view(reinterpret_cast<const char*>(bytes), size)))
        return true;
      break;
    }
    case SQLITE_BLOB: {
      const auto* bytes = static_cast<const unsigned char*>(sqlite3_column_blob(statement, column));
      const auto size = static_cast<std::size_t>(sqlite3_column_bytes(statement, column));
      if (out.size() + 2 * size > limit) return false;
      make_room(out, 4 * size, limit);
      out.push_back('[');
      for (std::size_t i = 0; i < size; ++i) {
        if (i > 0) out.push_back(',');
        char digits[4];
        out.append(digits, std::to_chars(digits, digits + sizeof digits, static_cast<int>(bytes[i])).ptr);
      }
      out.push_back(']');
      return true;
    }
    default: break;
  }
  out += "null";
  return true;
}

// A statement's row object: keys in column order, a repeated name keeping the first one's place and the last
// one's value. Read once the statement has stepped, since a statement prepared again may have other columns.
struct RowLayout {
  std::vector<std::string> keys;  // each key's text with what leads it: "{" or ",", the name, ":"
  std::vector<int> columns;       // the column whose value each key takes
};

RowLayout row_layout(sqlite3_stmt* statement) {
  RowLayout layout;
  std::vector<std::string_view> names;
  const int count = sqlite3_column_count(statement);
  for (int c = 0; c < count; ++c) {
    const char* name = sqlite3_column_name(statement, c);
    const std::string_view text = name ? name : "";
    std::size_t k = 0;
    while (k < names.size() && names[k] != text) ++k;
    if (k < names.size()) {
      layout.columns[k] = c;
      continue;
    }
    names.push_back(text);
    layout.columns.push_back(c);
    std::string key(k == 0 ? "{" : ",");
    // A name that is not UTF-8 gets U+FFFD as nlohmann writes it; names come from the page's JSON, so are UTF-8.
    if (!append_json_string(key, text))
      key += Json(std::string(text)).dump(-1, ' ', false, Json::error_handler_t::replace);
    key.push_back(':');
    layout.keys.push_back(std::move(key));
  }
  return layout;
}

// False when the row would take `out` past `limit`.
bool append_row(std::string& out, sqlite3_stmt* statement, const RowLayout& layout, std::size_t limit) {
  if (layout.keys.empty()) {
    out += "{}";
    return out.size() <= limit;
  }
  for (std::size_t k = 0; k < layout.keys.size(); ++k) {
    out += layout.keys[k];
    if (!append_column(out, statement, layout.columns[k], limit)) return false;
  }
  out.push_back('}');
  return out.size() <= limit;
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

// Set on a connection's worker while it prepares a text that came from outside: the authorizer then knows the
// statement is the sender's. Statements SQLite prepares itself while one runs (VACUUM's own ATTACH) come without it.
thread_local bool t_preparing_sent_text = false;

struct PreparingSentText {
  PreparingSentText() { t_preparing_sent_text = true; }
  ~PreparingSentText() { t_preparing_sent_text = false; }
  PreparingSentText(const PreparingSentText&) = delete;
  PreparingSentText& operator=(const PreparingSentText&) = delete;
};

// Functions that reach native code or the file system: fts3_tokenizer() hands out and takes function pointers,
// load_extension() loads a library. Refused by name whatever the case and however their arguments are given.
bool is_refused_function(const char* name) {
  return name != nullptr &&
         (sqlite3_stricmp(name, "fts3_tokenizer") == 0 || sqlite3_stricmp(name, "load_extension") == 0);
}

// No other database file: ATTACH and DETACH in a sent text are refused; the private temporary database that a
// running VACUUM attaches ("") is allowed, VACUUM INTO a file is not. SQLite gives a function's name in the
// fourth argument.
int authorize(void*, int action, const char* arg1, const char* arg2, const char*, const char*) {
  switch (action) {
    case SQLITE_ATTACH:
      if (t_preparing_sent_text) return SQLITE_DENY;
      return arg1 != nullptr && arg1[0] == '\0' ? SQLITE_OK : SQLITE_DENY;
    case SQLITE_DETACH: return t_preparing_sent_text ? SQLITE_DENY : SQLITE_OK;
    case SQLITE_FUNCTION: return is_refused_function(arg2) ? SQLITE_DENY : SQLITE_OK;
    default: return SQLITE_OK;
  }
}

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
  std::string key = text.substr(offset);
  if (auto found = slots_.find(key); found != slots_.end()) {
    order_.splice(order_.begin(), order_, found->second.place);
    return found->second.entry;
  }
  sqlite3_stmt* statement = nullptr;
  const char* start = text.data() + offset;
  const char* tail = nullptr;
  int rc = SQLITE_OK;
  {
    const PreparingSentText sent;
    rc = sqlite3_prepare_v3(db, start, static_cast<int>(text.size() - offset), SQLITE_PREPARE_PERSISTENT, &statement,
                            &tail);
  }
  if (rc != SQLITE_OK) return database_error(db);
  Entry entry{statement, tail ? static_cast<std::size_t>(tail - start) : text.size() - offset};
  if (statement == nullptr || capacity_ == 0) return entry;
  if (slots_.size() >= capacity_) {
    const std::string& oldest = order_.back();
    sqlite3_finalize(slots_.at(oldest).entry.statement);
    slots_.erase(oldest);
    order_.pop_back();
  }
  order_.push_front(key);
  slots_.emplace(std::move(key), Slot{entry, order_.begin()});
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
    sqlite3_set_authorizer(db, authorize, nullptr);
    if (sqlite3_exec(db, "PRAGMA foreign_keys = ON", nullptr, nullptr, nullptr) != SQLITE_OK) {
      Error error = database_error(db);
      sqlite3_close_v2(db);
      return error;
    }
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
