// A select's rows as JSON text, in the forms nlohmann::ordered_json dumps the same values (strings escaped as it
// escapes them, numbers laid out as it lays them out), without a tree. No GTK here; SQLite is only read.
#include "services/sql/row_text.h"

#include <sqlite3.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include <nlohmann/json.hpp>

#include "core/text.h"

namespace vantrel::services::sql {

namespace {

using Json = nlohmann::ordered_json;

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
// exponent digits. The digits are the standard library's shortest, now and then fewer than the JSON library's.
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

}  // namespace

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

}  // namespace vantrel::services::sql
