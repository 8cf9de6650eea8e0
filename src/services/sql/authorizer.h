// What a text sent to the SQL service may do: no other database file, no native code, and no setting of the
// connection or the process, which would outlive its command. No GTK here; SQLite calls it on the worker.
#pragma once

struct sqlite3;

namespace vantrel::services::sql {

// Puts the service's authorizer on a connection. Statements prepared after it are checked as they are parsed.
void install_authorizer(sqlite3* db);

// Held on a connection's worker while it prepares a text that came from outside: the authorizer then knows the
// statement is the sender's. Statements SQLite prepares itself while one runs (VACUUM's own ATTACH) come without it.
class PreparingSentText {
 public:
  PreparingSentText();
  ~PreparingSentText();
  PreparingSentText(const PreparingSentText&) = delete;
  PreparingSentText& operator=(const PreparingSentText&) = delete;
};

}  // namespace vantrel::services::sql
