// Reading one value from SQLite beside the service, for the SQL suites: on a handle, or on a file through a
// read-only connection of the test's own. Header-only; SQLite and the standard library.
#pragma once

#include <sqlite3.h>

#include <filesystem>
#include <string>

namespace vantrel::testing_support {

// The first column of the first row, as text: "<none>" without a row, "NULL" for a null, "<error> " and SQLite's
// message when the statement does not prepare.
inline std::string scalar_of(sqlite3* db, const std::string& sql) {
  sqlite3_stmt* statement = nullptr;
  if (sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK)
    return std::string("<error> ") + sqlite3_errmsg(db);
  std::string value = "<none>";
  if (sqlite3_step(statement) == SQLITE_ROW) {
    const auto* text = sqlite3_column_text(statement, 0);
    value = text ? reinterpret_cast<const char*>(text) : "NULL";
  }
  sqlite3_finalize(statement);
  return value;
}

// The same on `file`, outside the service, without waiting for a lock.
inline std::string scalar(const std::filesystem::path& file, const std::string& sql) {
  sqlite3* db = nullptr;
  sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
  std::string value = scalar_of(db, sql);
  sqlite3_close(db);
  return value;
}

}  // namespace vantrel::testing_support
