// The embedded web files: the generated table, the look-up with its fallbacks, content types, damaged entries.
// Headless; the fixture table is generated from tests/desktop/fixtures/web by the same generator as the product's.
#include <gtest/gtest.h>

#include <brotli/encode.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "context/embedded_files.h"

namespace vantrel::context {
const EmbeddedFileTable& embedded_fixture_files();
}

namespace {

using vantrel::context::EmbeddedEntry;
using vantrel::context::EmbeddedFileTable;
using vantrel::context::handle_page_request;

std::string fixture(const std::string& relative) {
  std::ifstream in(std::filesystem::path(VANTREL_FIXTURE_WEB) / relative, std::ios::binary);
  std::ostringstream data;
  data << in.rdbuf();
  return data.str();
}

std::string compress(const std::string& plain) {
  std::string out(BrotliEncoderMaxCompressedSize(plain.size()) + 16, '\0');
  std::size_t size = out.size();
  EXPECT_TRUE(BrotliEncoderCompress(5, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, plain.size(),
                                    reinterpret_cast<const std::uint8_t*>(plain.data()), &size,
                                    reinterpret_cast<std::uint8_t*>(out.data())));
  out.resize(size);
  return out;
}

const unsigned char* bytes_of(const std::string& s) { return reinterpret_cast<const unsigned char*>(s.data()); }

// --- The generated table -----------------------------------------------------------------------------------------

TEST(GeneratedTable, HoldsEveryFixtureFileUnderItsSlashPathAndDecodesToItsBytes) {
  const auto& table = vantrel::context::embedded_fixture_files();
  std::vector<std::string> paths;
  for (const auto& item : std::filesystem::recursive_directory_iterator(VANTREL_FIXTURE_WEB)) {
    if (!item.is_regular_file()) continue;
    paths.push_back("/" + std::filesystem::relative(item.path(), VANTREL_FIXTURE_WEB).generic_string());
  }
  ASSERT_EQ(table.entries().size(), paths.size());
  for (const auto& path : paths) {
    SCOPED_TRACE(path);
    const auto* entry = table.find(path);
    ASSERT_NE(entry, nullptr);
    EXPECT_LT(entry->size, entry->plain_size + 64);  // stored as a Brotli stream, not as plain bytes
    EXPECT_EQ(table.get(path), fixture(path.substr(1)));
  }
}

TEST(GeneratedTable, AnswersAbsentForAPathItDoesNotHoldExactly) {
  const auto& table = vantrel::context::embedded_fixture_files();
  EXPECT_FALSE(table.get("index.html").has_value());   // no leading "/"
  EXPECT_FALSE(table.get("/INDEX.HTML").has_value());  // case-sensitive
  EXPECT_FALSE(table.get("/index.html/").has_value());
}

// --- Answering page requests ------------------------------------------------------------------------------------

struct PageCase {
  std::string request;
  std::string served;  // fixture file whose bytes are the body
  std::string content_type;
};

class PageRequest : public testing::TestWithParam<PageCase> {};

TEST_P(PageRequest, IsAnsweredWithTheRightFileAndType) {
  const auto& c = GetParam();
  const auto response = handle_page_request(vantrel::context::embedded_fixture_files(), c.request);
  EXPECT_EQ(response.status, 200);
  EXPECT_EQ(response.body, fixture(c.served));
  EXPECT_EQ(response.content_type, c.content_type);
}

INSTANTIATE_TEST_SUITE_P(
    EmbeddedFiles, PageRequest,
    testing::Values(
        // The origin alone and "/" are the page file.
        PageCase{"", "index.html", "text/html"}, PageCase{"/", "index.html", "text/html"},
        PageCase{"/index.html", "index.html", "text/html"},
        // The page file's path without ".html" is found by the ".html" fallback.
        PageCase{"/index", "index.html", "text/html"},
        // Query and fragment are ignored.
        PageCase{"/assets/index-0a1b2c3d.js?v=3", "assets/index-0a1b2c3d.js", "text/javascript"},
        PageCase{"/assets/index-0a1b2c3d.js#top", "assets/index-0a1b2c3d.js", "text/javascript"},
        PageCase{"/assets/style-0a1b2c3d.css", "assets/style-0a1b2c3d.css", "text/css"},
        // A page route of the interface, or a missing image, is the page file, typed by sniffing the page.
        PageCase{"/boathouse", "index.html", "text/html"}, PageCase{"/missing.png", "index.html", "text/html"},
        // A folder is served through its own index.html, with or without the final "/".
        PageCase{"/docs", "docs/index.html", "text/html"}, PageCase{"/docs/", "docs/index.html", "text/html"},
        // SVG is never sniffed; fonts, PNG and icons are recognised by their leading bytes.
        PageCase{"/assets/logo-2cfc1bcf.svg", "assets/logo-2cfc1bcf.svg", "image/svg+xml"},
        PageCase{"/assets/Roboto-Light-476970f0.ttf", "assets/Roboto-Light-476970f0.ttf", "application/font-sfnt"},
        PageCase{"/banner.png", "banner.png", "image/png"},
        PageCase{"/favicon.ico", "favicon.ico", "image/vnd.microsoft.icon"},
        PageCase{"/data.json", "data.json", "application/json"},
        // A text that opens like HTML is sniffed as HTML whatever its extension.
        PageCase{"/notes.txt", "notes.txt", "text/html"},
        // Percent escapes are decoded; "\" separates like "/"; empty and "." components vanish.
        PageCase{"/assets/logo%2D2cfc1bcf.svg", "assets/logo-2cfc1bcf.svg", "image/svg+xml"},
        PageCase{"/assets\\style-0a1b2c3d.css", "assets/style-0a1b2c3d.css", "text/css"},
        PageCase{"/./assets//style-0a1b2c3d.css", "assets/style-0a1b2c3d.css", "text/css"},
        // ".." stays a component: climbing matches no entry and ends at the page file.
        PageCase{"/assets/../banner.png", "index.html", "text/html"},
        PageCase{"/%2E%2E/%2E%2E/etc/passwd", "index.html", "text/html"}));

// --- Forming keys ---------------------------------------------------------------------------------------------

TEST(RequestPath, RemovesOneFinalSlashAndStandsForTheIndexWhenEmpty) {
  EXPECT_EQ(vantrel::context::decode_request_path(""), "index.html");
  EXPECT_EQ(vantrel::context::decode_request_path("/"), "index.html");
  EXPECT_EQ(vantrel::context::decode_request_path("/a//"), "/a/");
  EXPECT_EQ(vantrel::context::decode_request_path("/a/"), "/a");
}

TEST(RequestPath, PercentDecodesAndReplacesBytesThatAreNotUtf8) {
  EXPECT_EQ(vantrel::context::decode_request_path("/%C3%A9t%C3%A9"), "/\xC3\xA9t\xC3\xA9");
  EXPECT_EQ(vantrel::context::decode_request_path("/%E9t%E9"), "/\xEF\xBF\xBDt\xEF\xBF\xBD");
  EXPECT_EQ(vantrel::context::decode_request_path("/%ED%A0%80"), "/\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD");  // surrogate
  EXPECT_EQ(vantrel::context::decode_request_path("/100%zz%4"), "/100%zz%4");  // broken escapes stay as text
}

TEST(TableKey, JoinsComponentsWithOneSlash) {
  EXPECT_EQ(vantrel::context::form_key("index.html"), "/index.html");
  EXPECT_EQ(vantrel::context::form_key("/a/./b//c"), "/a/b/c");
  EXPECT_EQ(vantrel::context::form_key("a\\b"), "/a/b");
  EXPECT_EQ(vantrel::context::form_key("../x/.."), "/../x/..");
}

TEST(ContentType, FollowsTheExtensionWhenNothingIsRecognised) {
  using vantrel::context::content_type_for;
  EXPECT_EQ(content_type_for("/a.mjs", "export {}"), "text/javascript");
  EXPECT_EQ(content_type_for("/a.styl", "a{}"), "text/css");
  EXPECT_EQ(content_type_for("/a.csv", "a,b"), "text/csv");
  EXPECT_EQ(content_type_for("/a.jsonld", "{}"), "application/ld+json");
  EXPECT_EQ(content_type_for("/a.bin", "x"), "application/octet-stream");
  EXPECT_EQ(content_type_for("/a.JS", "x"), "text/html");  // exact, case-sensitive
  EXPECT_EQ(content_type_for("/noextension", "x"), "text/html");
  EXPECT_EQ(content_type_for("/a.svg", "<html>"), "image/svg+xml");  // SVG is not sniffed
  EXPECT_EQ(content_type_for("/a.js", "  \n<!DOCTYPE html>"), "text/html");
  EXPECT_EQ(content_type_for("/a.js", "<htmlx"), "text/javascript");  // an opening must end in a blank or ">"
  EXPECT_EQ(content_type_for("/f.woff2", "wOF2rest"), "font/woff2");
}

// --- Damaged or missing entries -------------------------------------------------------------------------------

TEST(DamagedEntry, IsAnsweredWithAnErrorNeverWithThePageFile) {
  const std::string page = compress("<!doctype html><p>page</p>");
  const std::string script = compress(std::string(5000, 'x'));
  const std::string truncated = script.substr(0, script.size() / 2);
  const std::string trailing = compress("abc") + "garbage";
  const std::vector<EmbeddedEntry> entries = {
      {"/index.html", bytes_of(page), page.size(), 0},
      {"/app.js", bytes_of(truncated), truncated.size(), 5000},
      {"/extra.css", bytes_of(trailing), trailing.size(), 3},
  };
  const EmbeddedFileTable table(entries);

  EXPECT_FALSE(table.get("/app.js").has_value());
  EXPECT_FALSE(table.get("/extra.css").has_value());

  const auto broken = handle_page_request(table, "/app.js");
  EXPECT_EQ(broken.status, 500);
  EXPECT_EQ(broken.body, "asset could not be decoded: /app.js");

  const auto also_broken = handle_page_request(table, "/extra.css");
  EXPECT_EQ(also_broken.status, 500);

  // The page file itself is still served.
  const auto fine = handle_page_request(table, "/elsewhere");
  EXPECT_EQ(fine.status, 200);
  EXPECT_EQ(fine.body, "<!doctype html><p>page</p>");
}

TEST(DamagedEntry, ADamagedPageFileMakesEveryFallbackAnError) {
  const std::string junk = "\x1b\xff\xff\xff not brotli";
  const std::vector<EmbeddedEntry> entries = {{"/index.html", bytes_of(junk), junk.size(), 0}};
  const auto response = handle_page_request(EmbeddedFileTable(entries), "/route");
  EXPECT_EQ(response.status, 500);
  EXPECT_EQ(response.body, "asset could not be decoded: /index.html");
}

TEST(MissingPage, WithoutAnIndexEveryUnknownPathIsAssetNotFound) {
  const std::string css = compress("a{}");
  const std::vector<EmbeddedEntry> entries = {{"/a.css", bytes_of(css), css.size(), 3}};
  const EmbeddedFileTable table(entries);
  EXPECT_EQ(handle_page_request(table, "/a.css").status, 200);
  const auto response = handle_page_request(table, "/route");
  EXPECT_EQ(response.status, 500);
  EXPECT_EQ(response.body, "asset not found: /route");
}

TEST(HtmlFile, HasItsBytesThatAreNotUtf8Replaced) {
  const std::string page = compress("<html>caf\xE9</html>");
  const std::vector<EmbeddedEntry> entries = {{"/index.html", bytes_of(page), page.size(), 0}};
  const auto response = handle_page_request(EmbeddedFileTable(entries), "/");
  EXPECT_EQ(response.body, "<html>caf\xEF\xBF\xBD</html>");
}

}  // namespace
