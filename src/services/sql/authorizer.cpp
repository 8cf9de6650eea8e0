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

PreparingSentText::PreparingSentText() { t_preparing_sent_text = true; }
PreparingSentText::~PreparingSentText() { t_preparing_sent_text = false; }

void install_authorizer(sqlite3* db) { sqlite3_set_authorizer(db, authorize, nullptr); }

}  // namespace vantrel::services::sql
