// Look-up, decoding and content types of the embedded web files.
// No GTK here; only libbrotlidec.
#include "context/embedded_files.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdint>

#include <brotli/decode.h>

#include "core/text.h"

namespace vantrel::context {

namespace {

bool ends_with(std::string_view text, std::string_view suffix) { return text.ends_with(suffix); }

// Both sides are folded to upper case. The casts to unsigned char matter because toupper is
// undefined for negative values, which bytes above 0x7F can be where char is signed.
bool starts_with_ci(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    const auto a = static_cast<unsigned char>(text[i]);
    const auto b = static_cast<unsigned char>(prefix[i]);
    if (std::toupper(a) != std::toupper(b)) return false;
  }
  return true;
}

// An opening counts only when a space or ">" follows it. "<body>" therefore fails on "<B", whose
// next character is "o", and matches later on "<BODY"; the size test keeps the look at that next
// character inside the text.
bool looks_like_html(std::string_view bytes) {
  const auto start = bytes.find_first_not_of(" \t\n\r\f");
  if (start == std::string_view::npos) return false;
  bytes.remove_prefix(start);
  static constexpr std::array<std::string_view, 17> kOpenings = {
      "<!DOCTYPE HTML", "<HTML",  "<HEAD", "<SCRIPT", "<IFRAME", "<H1", "<DIV", "<FONT", "<TABLE", "<A",
      "<STYLE",         "<TITLE", "<B",    "<BODY",   "<BR",     "<P",  "<!--"};
  for (const auto opening : kOpenings) {
    if (!starts_with_ci(bytes, opening) || bytes.size() <= opening.size()) continue;
    const char next = bytes[opening.size()];
    if (next == ' ' || next == '>') return true;
  }
  return false;
}

// The type recognised from leading bytes, or empty when none is.
std::string_view sniff(std::string_view bytes) {
  auto starts = [&](std::string_view magic) { return bytes.starts_with(magic); };
  using namespace std::string_view_literals;
  // The sv suffix keeps the NUL bytes in the length. As a plain C string, a signature starting
  // with \x00 would become an empty prefix and match every file.
  if (starts("\x00\x01\x00\x00"sv) || starts("true"sv) || starts("OTTO"sv)) return "application/font-sfnt";
  if (starts("wOFF"sv)) return "font/woff";
  if (starts("wOF2"sv)) return "font/woff2";
  if (starts("\x89PNG\r\n\x1A\n"sv)) return "image/png";
  if (starts("\x00\x00\x01\x00"sv)) return "image/vnd.microsoft.icon";
  if (looks_like_html(bytes)) return "text/html";
  return {};
}

// The extension is what follows the last dot, compared case-sensitively. A path without a dot
// counts as HTML, which suits routes such as "/docs" that are answered from an .html entry.
std::string_view type_from_extension(std::string_view path) {
  const auto dot = path.rfind('.');
  if (dot == std::string_view::npos) return "text/html";
  const auto ext = path.substr(dot + 1);
  struct Row {
    std::string_view ext, type;
  };
  static constexpr std::array<Row, 16> kTypes = {{
      {"css", "text/css"},
      {"less", "text/css"},
      {"sass", "text/css"},
      {"styl", "text/css"},
      {"csv", "text/csv"},
      {"html", "text/html"},
      {"ico", "image/vnd.microsoft.icon"},
      {"js", "text/javascript"},
      {"mjs", "text/javascript"},
      {"json", "application/json"},
      {"jsonld", "application/ld+json"},
      {"mp4", "video/mp4"},
      {"bin", "application/octet-stream"},
      {"rtf", "application/rtf"},
      {"svg", "image/svg+xml"},
      {"txt", "text/plain"},
  }};
  for (const auto& row : kTypes) {
    if (row.ext == ext) return row.type;
  }
  return "text/html";
}

}  // namespace

// Stores pointers into the caller's array and copies no entry, while entries_ keeps the original
// order for callers that walk the table.
EmbeddedFileTable::EmbeddedFileTable(std::span<const EmbeddedEntry> entries) : entries_(entries) {
  sorted_.reserve(entries.size());
  for (const auto& entry : entries) sorted_.push_back(&entry);
  // find searches with this same byte order; changing one comparison without the other would break
  // the look-up.
  std::sort(sorted_.begin(), sorted_.end(), [](auto* a, auto* b) { return a->path < b->path; });
}

const EmbeddedEntry* EmbeddedFileTable::find(std::string_view key) const {
  auto it = std::lower_bound(sorted_.begin(), sorted_.end(), key,
                             [](const EmbeddedEntry* e, std::string_view k) { return e->path < k; });
  // lower_bound gives the first path not less than the key, which may be a neighbour: with "/a.js"
  // and "/c.js" stored, "/b.js" lands on "/c.js". Only the equality test turns that into a miss.
  if (it == sorted_.end() || (*it)->path != key) return nullptr;
  return *it;
}

std::optional<std::string> EmbeddedFileTable::get(std::string_view key) const {
  const EmbeddedEntry* entry = find(key);
  if (entry == nullptr) return std::nullopt;
  return brotli_decode(entry->data, entry->size, entry->plain_size);
}

std::optional<std::string> brotli_decode(const unsigned char* data, std::size_t size, std::size_t size_hint) {
  BrotliDecoderState* state = BrotliDecoderCreateInstance(nullptr, nullptr, nullptr);
  if (state == nullptr) return std::nullopt;
  std::string out;
  // A wrong hint costs only memory or a reallocation, since the output is appended and grows as
  // needed.
  out.reserve(std::max(size_hint, size));
  std::array<std::uint8_t, 16384> chunk{};
  std::size_t available_in = size;
  const std::uint8_t* next_in = data;
  BrotliDecoderResult result = BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT;
  // The whole input is offered at once, so only a full output chunk is a reason to go round again.
  // Success, an error or a request for more input all end the loop.
  while (result == BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT) {
    std::size_t available_out = chunk.size();
    std::uint8_t* next_out = chunk.data();
    result = BrotliDecoderDecompressStream(state, &available_in, &next_in, &available_out, &next_out, nullptr);
    // available_out is what the decoder left unused, so the difference is what it wrote: 40,000
    // plain bytes arrive as 16,384, 16,384 and 7,232.
    out.append(reinterpret_cast<const char*>(chunk.data()), chunk.size() - available_out);
  }
  // Released before the result is checked, so the failure and success returns below both leave no
  // decoder behind.
  BrotliDecoderDestroyInstance(state);
  // NEEDS_MORE_INPUT here means a truncated stream; trailing bytes after the stream are damage too.
  if (result != BROTLI_DECODER_RESULT_SUCCESS || available_in != 0) return std::nullopt;
  return out;
}

std::string decode_request_path(std::string_view path) {
  if (path.ends_with('/')) path.remove_suffix(1);
  // Invalid UTF-8 is replaced after percent-decoding because the escapes themselves can produce
  // it, as "%FF" does.
  std::string decoded = core::replace_invalid_utf8(*core::percent_decode(path, core::BadEscape::Keep));
  if (decoded.empty()) return "index.html";
  return decoded;
}

// For example, "docs\.//a.js" becomes "/docs/a.js". A ".." is kept as an ordinary component and
// not resolved, so it can only match an entry whose path really contains it.
std::string form_key(std::string_view path) {
  std::string key;
  std::size_t start = 0;
  // start may equal the size, after a final separator or for an empty path; that round sees an
  // empty part, then start moves past the end and the loop stops.
  while (start <= path.size()) {
    std::size_t end = path.find_first_of("/\\", start);
    if (end == std::string_view::npos) end = path.size();
    const auto part = path.substr(start, end - start);
    if (!part.empty() && part != ".") {
      key += '/';
      key.append(part);
    }
    start = end + 1;
  }
  return key.empty() ? "/" : key;
}

std::string content_type_for(std::string_view requested_path, std::string_view bytes) {
  // An SVG that opens with a comment, "<!-- ", would be sniffed as text/html, so such paths go
  // straight to the extension table.
  if (!ends_with(requested_path, ".svg")) {
    const auto sniffed = sniff(bytes);
    if (!sniffed.empty()) return std::string(sniffed);
  }
  return std::string(type_from_extension(requested_path));
}

PageResponse handle_page_request(const EmbeddedFileTable& table, std::string_view request_path) {
  // Cut before decoding, so an escaped "%3F" or "%23" stays part of the file name.
  const auto cut = request_path.find_first_of("?#");
  if (cut != std::string_view::npos) request_path = request_path.substr(0, cut);
  const std::string path = decode_request_path(request_path);

  // "/docs/" is tried as "/docs", "/docs.html", "/docs/index.html" and "/index.html", in that
  // order. For "/" the decoded path is already "index.html", so the first candidate is the start
  // page.
  const std::array<std::string, 4> candidates = {form_key(path), form_key(path + ".html"),
                                                 form_key(path + "/index.html"), form_key("index.html")};
  for (const auto& key : candidates) {
    const EmbeddedEntry* entry = table.find(key);
    if (entry == nullptr) continue;
    auto bytes = brotli_decode(entry->data, entry->size, entry->plain_size);
    // A damaged entry is a build fault: say so rather than hand out another file as if it were this one.
    if (!bytes) return {500, "text/plain; charset=utf-8", "asset could not be decoded: " + key};
    // Only HTML entries are repaired; other files keep their exact bytes, as images and fonts
    // need.
    if (ends_with(key, ".html")) *bytes = core::replace_invalid_utf8(*bytes);
    // Braced initialisers are evaluated left to right, so the type is read from the bytes before
    // they are moved into the body. The type follows the requested path, not the key that matched.
    return {200, content_type_for(path, *bytes), std::move(*bytes)};
  }
  return {500, "text/plain; charset=utf-8", "asset not found: " + path};
}

}  // namespace vantrel::context
