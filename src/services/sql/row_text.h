// A select's rows as JSON text, written straight from SQLite's values without a tree of JSON values.
// No GTK here; called on the connection's worker while a statement steps.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

struct sqlite3_stmt;

namespace vantrel::services::sql {

// A statement's row object: keys in column order, a repeated name keeping the first one's place and the last
// one's value. Read once the statement has stepped, since a statement prepared again may have other columns.
struct RowLayout {
  std::vector<std::string> keys;  // each key's text with what leads it: "{" or ",", the name, ":"
  std::vector<int> columns;       // the column whose value each key takes
};

RowLayout row_layout(sqlite3_stmt* statement);

// Appends the statement's current row as a JSON object. False when the row would take `out` past `limit`;
// `out` may then hold part of the row.
bool append_row(std::string& out, sqlite3_stmt* statement, const RowLayout& layout, std::size_t limit);

}  // namespace vantrel::services::sql
