// The SQL service's authorizer: which actions a statement may take, decided while SQLite parses it.
// No GTK here; SQLite calls it on the connection's worker.
#include "services/sql/authorizer.h"

#include <sqlite3.h>

namespace vantrel::services::sql {

namespace {

thread_local bool t_preparing_sent_text = false;

// Functions that reach native code or the file system: fts3_tokenizer() hands out and takes function pointers,
// load_extension() loads a library. Refused by name whatever the case and however their arguments are given.
bool is_refused_function(const char* name) {
  return name != nullptr &&
         (sqlite3_stricmp(name, "fts3_tokenizer") == 0 || sqlite3_stricmp(name, "load_extension") == 0);
}

// The pragmas whose value lives in the connection or the process rather than in the file's data: a command could
// set one, and every later command on that pooled connection (or, for the heap limits and the folders, every
// connection of the process) would run under it, with foreign keys off, writes refused, a journal that a crash
// corrupts, no memory at all. Refused whether they are set or only read, whatever the case, quoting or schema
// given. Pragmas that read the schema or check the file (table_info, integrity_check...) stay allowed.
constexpr const char* kRefusedPragmas[] = {
    // the file's guarantees: its journal, its syncing, its locks, its size, its schema and constraints
    "journal_mode", "journal_size_limit", "wal_autocheckpoint", "synchronous", "fullfsync", "checkpoint_fullfsync",
    "locking_mode", "max_page_count", "secure_delete", "writable_schema", "trusted_schema", "foreign_keys",
    "defer_foreign_keys", "ignore_check_constraints", "query_only", "read_uncommitted",
    // the process: memory limits and folders
    "hard_heap_limit", "soft_heap_limit", "temp_store_directory", "data_store_directory",
    // the connection's resources and waiting
    "cache_size", "default_cache_size", "cache_spill", "mmap_size", "temp_store", "threads", "busy_timeout",
    "analysis_limit", "automatic_index", "cell_size_check",
    // what later statements do and answer
    "case_sensitive_like", "recursive_triggers", "reverse_unordered_selects", "legacy_alter_table", "count_changes",
    "full_column_names", "short_column_names", "empty_result_callbacks"};

bool is_refused_pragma(const char* name) {
  if (name == nullptr) return false;
  for (const char* refused : kRefusedPragmas)
    if (sqlite3_stricmp(name, refused) == 0) return true;
  return false;
}

// No other database file: ATTACH and DETACH in a sent text are refused; the private temporary database that a
// running VACUUM attaches ("") is allowed, VACUUM INTO a file is not. SQLite gives a function's name in the
// fourth argument, a pragma's name in the third. A pragma read through its table-valued function (SELECT ... FROM
// pragma_foreign_keys) is prepared by SQLite as a PRAGMA statement while the select runs, and meets the same rule.
int authorize(void*, int action, const char* arg1, const char* arg2, const char*, const char*) {
  switch (action) {
    case SQLITE_ATTACH:
      if (t_preparing_sent_text) return SQLITE_DENY;
      return arg1 != nullptr && arg1[0] == '\0' ? SQLITE_OK : SQLITE_DENY;
    case SQLITE_DETACH: return t_preparing_sent_text ? SQLITE_DENY : SQLITE_OK;
    case SQLITE_FUNCTION: return is_refused_function(arg2) ? SQLITE_DENY : SQLITE_OK;
    case SQLITE_PRAGMA: return is_refused_pragma(arg1) ? SQLITE_DENY : SQLITE_OK;
    default: return SQLITE_OK;
  }
}

}  // namespace

PreparingSentText::PreparingSentText() { t_preparing_sent_text = true; }
PreparingSentText::~PreparingSentText() { t_preparing_sent_text = false; }

void install_authorizer(sqlite3* db) { sqlite3_set_authorizer(db, authorize, nullptr); }

}  // namespace vantrel::services::sql
