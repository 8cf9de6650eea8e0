// The built web files, stored Brotli-compressed in the executable, and how a page request is answered from them.
// No GTK here: the window's URI scheme handler and the loopback test host both serve pages through this.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vantrel::context {

// One embedded file: its path ("/" then "/"-separated folders) and its Brotli stream, referenced where it lies.
struct EmbeddedEntry {
  std::string_view path;
  const unsigned char* data = nullptr;
  std::size_t size = 0;
  std::size_t plain_size = 0;  // a hint for the decode buffer; the stream alone decides the result
};

// What a page request is answered with.
struct PageResponse {
  int status = 200;
  std::string content_type;
  std::string body;
};

// An immutable table of embedded files. Lookups take no lock; each decode owns its buffer.
class EmbeddedFileTable {
 public:
  EmbeddedFileTable() = default;
  // `entries` must outlive the table and hold unique paths; they need not be sorted.
  explicit EmbeddedFileTable(std::span<const EmbeddedEntry> entries);

  // The entry whose path equals `key` byte for byte, or nullptr.
  const EmbeddedEntry* find(std::string_view key) const;

  // The decoded bytes of `key`; absent when there is no such entry or when its stream fails to decode.
  std::optional<std::string> get(std::string_view key) const;

  // Every entry, in table order.
  std::span<const EmbeddedEntry> entries() const { return entries_; }

 private:
  std::span<const EmbeddedEntry> entries_;
  std::vector<const EmbeddedEntry*> sorted_;  // the same entries ordered by path, for binary search
};

// Decodes one complete Brotli stream; absent when the stream is damaged or truncated.
std::optional<std::string> brotli_decode(const unsigned char* data, std::size_t size, std::size_t size_hint);

// The request path after its query and fragment are cut: one final "/" removed, percent-decoded
// (bytes that are not UTF-8 become U+FFFD); an empty result stands for "index.html".
std::string decode_request_path(std::string_view path);

// A decoded path as a table key: "/" then its components, "/" and "\" both separating, empty and "." dropped.
std::string form_key(std::string_view path);

// The content type of a served file, from its leading bytes (unless the path ends in ".svg") then its extension.
std::string content_type_for(std::string_view requested_path, std::string_view bytes);

// Answers a request for `request_path` (the part of the address after the origin, query and fragment allowed):
// the path itself, then path + ".html", path + "/index.html", "/index.html". An entry that exists but fails to
// decode is answered with status 500 and a text naming it, never with a fallback; a table without "/index.html"
// answers 500 "asset not found: <path>".
PageResponse handle_page_request(const EmbeddedFileTable& table, std::string_view request_path);

// The table of the built user interface, generated from dist/ when the host is built.
const EmbeddedFileTable& embedded_web_files();

}  // namespace vantrel::context
