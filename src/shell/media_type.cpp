// Header values as text, and the essence of a media type (RFC 9110 tokens). No GTK here.
#include "shell/media_type.h"

#include <algorithm>

#include "core/text.h"

namespace vantrel::shell {

namespace {

// Takes an unsigned char so that bytes from 0x80 up stay above 0x7f and are refused, where a
// signed char would turn negative.
bool is_token_char(unsigned char c) {
  if (c <= 0x20 || c >= 0x7f) return false;
  return std::string_view("()<>@,;:\\\"/[]?={}").find(static_cast<char>(c)) == std::string_view::npos;
}

}  // namespace

bool is_header_text(std::string_view value) {
  return std::all_of(value.begin(), value.end(), [](unsigned char c) { return c == '\t' || (c >= 0x20 && c < 0x7f); });
}

std::optional<std::string> media_type_essence(std::string_view value) {
  if (!is_header_text(value)) return std::nullopt;
  // Without a ';' find gives npos and substr keeps the whole value; "Text/HTML;charset=utf-8" is
  // cut to "Text/HTML" and answered as "text/html".
  std::string_view essence = core::trim_blanks(value.substr(0, value.find(';')));
  std::size_t slash = essence.find('/');
  if (slash == std::string_view::npos || slash == 0 || slash + 1 == essence.size()) return std::nullopt;
  // Only the first slash is exempt: '/' is no token character, so "a/b/c" gives nothing.
  for (std::size_t i = 0; i < essence.size(); ++i)
    if (i != slash && !is_token_char(static_cast<unsigned char>(essence[i]))) return std::nullopt;
  return core::ascii_lower(essence);
}

}  // namespace vantrel::shell
