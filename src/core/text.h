// Percent-decoding, UTF-8 checks and ASCII case and blanks, shared by the bridge, the embedded files and the host
// services.
// Header-only and dependency-free; callers choose what a broken escape means for them.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace vantrel::core {

// What a "%" without two hex digits after it does to a decoding.
enum class BadEscape {
  Keep,    // the "%" stays as it stands and decoding goes on
  Refuse,  // the whole decoding fails
};

inline int hex_digit_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// `text` with every "%XX" replaced by its byte. Answers nullopt only with BadEscape::Refuse, at the first "%"
// not followed by two hex digits. The bytes are not checked for UTF-8 here.
inline std::optional<std::string> percent_decode(std::string_view text, BadEscape on_bad) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      out += text[i];
      continue;
    }
    const int hi = i + 2 < text.size() ? hex_digit_value(text[i + 1]) : -1;
    const int lo = i + 2 < text.size() ? hex_digit_value(text[i + 2]) : -1;
    if (hi < 0 || lo < 0) {
      if (on_bad == BadEscape::Refuse) return std::nullopt;
      out += '%';
      continue;
    }
    out += static_cast<char>(hi * 16 + lo);
    i += 2;
  }
  return out;
}

// The length of the well-formed UTF-8 sequence at the start of `s`, or 0 when there is none (an empty text,
// a stray continuation byte, an overlong form, a UTF-16 surrogate, a code point above U+10FFFF, a cut tail).
inline std::size_t utf8_sequence_length(std::string_view s) {
  if (s.empty()) return 0;
  const auto b0 = static_cast<unsigned char>(s[0]);
  if (b0 < 0x80) return 1;
  std::size_t len = 0;
  unsigned char lo = 0x80, hi = 0xBF;  // the allowed range of the second byte
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    len = 2;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    len = 3;
    if (b0 == 0xE0) lo = 0xA0;
    if (b0 == 0xED) hi = 0x9F;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    len = 4;
    if (b0 == 0xF0) lo = 0x90;
    if (b0 == 0xF4) hi = 0x8F;
  } else {
    return 0;
  }
  if (s.size() < len) return 0;
  for (std::size_t i = 1; i < len; ++i) {
    const auto b = static_cast<unsigned char>(s[i]);
    if (b < (i == 1 ? lo : 0x80) || b > (i == 1 ? hi : 0xBF)) return 0;
  }
  return len;
}

// True when all of `s` is well-formed UTF-8.
inline bool is_valid_utf8(std::string_view s) {
  while (!s.empty()) {
    const std::size_t len = utf8_sequence_length(s);
    if (len == 0) return false;
    s.remove_prefix(len);
  }
  return true;
}

// `bytes` with each byte that starts no well-formed sequence replaced by U+FFFD.
inline std::string replace_invalid_utf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  while (!bytes.empty()) {
    const std::size_t len = utf8_sequence_length(bytes);
    if (len == 0) {
      out += "\xEF\xBF\xBD";
      bytes.remove_prefix(1);
      continue;
    }
    out.append(bytes.substr(0, len));
    bytes.remove_prefix(len);
  }
  return out;
}

// `text` with ASCII capitals made small; other bytes as they are.
inline std::string ascii_lower(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + ('a' - 'A'));
  return out;
}

// `text` without its leading and trailing blanks and tabs.
inline std::string_view trim_blanks(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

}  // namespace vantrel::core
