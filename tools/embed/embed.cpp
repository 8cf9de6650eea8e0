// Build-time generator: every file of the built web folder, Brotli-compressed, as a C++ table of constant bytes.
// Runs on the build machine only; depends on libbrotlienc/libbrotlidec and the standard library, nothing of the host.
//
//   vantrel-embed --dist DIR --out FILE.cpp [--function NAME] [--quality Q]
//
// The streams go one after another into FILE.bin beside FILE.cpp, which the assembler includes as it stands
// (.incbin): megabytes of bytes written out as C++ numbers would cost the compiler far more time.
// Each file's stream is decoded again and compared with the file before anything is written. The output is
// rewritten only when its inputs changed, so an unchanged dist/ rebuilds nothing.
#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include <brotli/decode.h>
#include <brotli/encode.h>

namespace fs = std::filesystem;

namespace {

struct Options {
  fs::path dist;
  fs::path out;
  std::string function = "embedded_web_files";
  int quality = BROTLI_MAX_QUALITY;
};

struct InputFile {
  std::string path;  // "/" + the path below dist, "/"-separated
  std::string bytes;
};

[[noreturn]] void fail(const std::string& message) {
  std::cerr << "vantrel-embed: " << message << "\n";
  std::exit(1);
}

// A Brotli quality, 0 to 11; anything else ends the run with a message rather than an uncaught exception.
int parse_quality(const std::string& text) {
  int quality = -1;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), quality);
  if (ec != std::errc() || end != text.data() + text.size() || quality < BROTLI_MIN_QUALITY ||
      quality > BROTLI_MAX_QUALITY) {
    fail("--quality takes a whole number from 0 to 11, not " + text);
  }
  return quality;
}

Options parse_options(int argc, char** argv) {
  Options options;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    auto value = [&]() -> std::string {
      if (i + 1 >= argc) fail("missing value after " + arg);
      return argv[++i];
    };
    if (arg == "--dist") options.dist = value();
    else if (arg == "--out") options.out = value();
    else if (arg == "--function") options.function = value();
    else if (arg == "--quality") options.quality = parse_quality(value());
    else fail("unknown argument " + arg);
  }
  if (options.dist.empty() || options.out.empty()) fail("usage: vantrel-embed --dist DIR --out FILE.cpp");
  return options;
}

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) fail("cannot read " + path.string());
  std::ostringstream data;
  data << in.rdbuf();
  return data.str();
}

std::vector<InputFile> read_dist(const fs::path& dist) {
  std::error_code ec;
  if (!fs::is_directory(dist, ec)) {
    fail("the built web files are missing: " + dist.string() +
         " does not exist. Run the web build first (npm run build:web), or configure with -DVANTREL_BUILD_WEB=ON.");
  }
  std::vector<InputFile> files;
  for (const auto& item : fs::recursive_directory_iterator(dist)) {
    if (!item.is_regular_file()) continue;
    std::string path = "/" + fs::relative(item.path(), dist).generic_string();
    files.push_back({std::move(path), read_file(item.path())});
  }
  std::sort(files.begin(), files.end(), [](const auto& a, const auto& b) { return a.path < b.path; });
  const bool has_page = std::any_of(files.begin(), files.end(), [](const auto& f) { return f.path == "/index.html"; });
  if (!has_page) fail(dist.string() + " has no index.html. Run the web build first (npm run build:web).");
  return files;
}

std::string compress(const InputFile& file, int quality) {
  std::size_t size = BrotliEncoderMaxCompressedSize(file.bytes.size());
  if (size == 0) size = file.bytes.size() + 1024;
  std::string out(size, '\0');
  const BrotliEncoderMode mode = BROTLI_MODE_GENERIC;
  if (!BrotliEncoderCompress(quality, BROTLI_DEFAULT_WINDOW, mode, file.bytes.size(),
                             reinterpret_cast<const std::uint8_t*>(file.bytes.data()), &size,
                             reinterpret_cast<std::uint8_t*>(out.data()))) {
    fail("Brotli could not compress " + file.path);
  }
  out.resize(size);
  return out;
}

void check_round_trip(const InputFile& file, const std::string& stored) {
  std::string decoded(file.bytes.size(), '\0');
  std::size_t decoded_size = decoded.size();
  const auto result = BrotliDecoderDecompress(stored.size(), reinterpret_cast<const std::uint8_t*>(stored.data()),
                                              &decoded_size, reinterpret_cast<std::uint8_t*>(decoded.data()));
  if (result != BROTLI_DECODER_RESULT_SUCCESS || decoded_size != file.bytes.size() || decoded != file.bytes) {
    fail("the Brotli round trip of " + file.path + " does not give the file back");
  }
}

// FNV-1a over everything that shapes the output: enough to notice a change, not a security measure.
std::uint64_t fingerprint(const Options& options, const std::vector<InputFile>& files) {
  std::uint64_t hash = 1469598103934665603ULL;
  auto mix = [&](std::string_view data) {
    for (unsigned char c : data) {
      hash ^= c;
      hash *= 1099511628211ULL;
    }
    hash ^= data.size();
    hash *= 1099511628211ULL;
  };
  mix(options.function);
  mix(std::to_string(options.quality));
  mix("format 2");
  for (const auto& f : files) {
    mix(f.path);
    mix(f.bytes);
  }
  return hash;
}

std::string cpp_string_literal(std::string_view text) {
  std::string out = "\"";
  for (unsigned char c : text) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20 || c >= 0x7F || c == '?') {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\%03o", c);
      out += buf;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + "\"";
}

// `path` as a string of the GNU assembler.
std::string assembler_string(const std::string& path) {
  std::string out = "\"";
  for (char c : path) {
    if (c == '"' || c == '\\') out += '\\';
    if (c == '\n') fail("a build folder whose path holds a line feed cannot be embedded: " + path);
    out += c;
  }
  return out + "\"";
}

void write_file_atomically(const fs::path& path, const std::string& bytes) {
  const fs::path temp = path.string() + ".tmp";
  fs::create_directories(path.parent_path());
  {
    std::ofstream file(temp, std::ios::binary | std::ios::trunc);
    file << bytes;
    if (!file) fail("cannot write " + temp.string());
  }
  fs::rename(temp, path);
}

// The fingerprint line of a generated file: its second line.
std::string stored_fingerprint_line(const fs::path& path) {
  std::ifstream in(path);
  std::string line;
  std::getline(in, line);
  std::getline(in, line);
  return line;
}

}  // namespace

int main(int argc, char** argv) {
  const Options options = parse_options(argc, argv);
  const auto files = read_dist(options.dist);

  char fingerprint_line[64];
  std::snprintf(fingerprint_line, sizeof fingerprint_line, "// fingerprint %016llx",
                static_cast<unsigned long long>(fingerprint(options, files)));
  const fs::path blob_path = fs::absolute(fs::path(options.out).replace_extension(".bin"));
  if (fs::exists(options.out) && fs::exists(blob_path) && stored_fingerprint_line(options.out) == fingerprint_line)
    return 0;

  std::string blob;
  std::vector<std::size_t> offsets, sizes;
  std::size_t plain_total = 0;
  for (const auto& file : files) {
    const std::string stored = compress(file, options.quality);
    check_round_trip(file, stored);
    offsets.push_back(blob.size());
    sizes.push_back(stored.size());
    blob += stored;
    plain_total += file.bytes.size();
  }

  const std::string symbol = "vantrel_embedded_" + options.function;
  std::ostringstream out;
  out << "// Generated by tools/embed from the built web files; do not edit.\n" << fingerprint_line << "\n";
  out << "#include \"context/embedded_files.h\"\n\n";
  out << "// Every file's stream, one after another, from " << blob_path.filename().string() << ":\n";
  for (std::size_t i = 0; i < files.size(); ++i)
    out << "// " << files[i].path << ": " << sizes[i] << " stored, " << files[i].bytes.size() << " plain\n";
  const std::string assembly = ".section .rodata\n.balign 16\n" + symbol + ":\n.incbin " +
                               assembler_string(blob_path.string()) + "\n.previous\n";
  out << "__asm__(" << cpp_string_literal(assembly) << ");\n";
  out << "extern \"C\" __attribute__((visibility(\"hidden\"))) const unsigned char " << symbol << "[];\n\n";
  out << "namespace {\n\nconst vantrel::context::EmbeddedEntry entries[] = {\n";
  for (std::size_t i = 0; i < files.size(); ++i) {
    out << "    {" << cpp_string_literal(files[i].path) << ", " << symbol << " + " << offsets[i] << ", " << sizes[i]
        << ", " << files[i].bytes.size() << "},\n";
  }
  out << "};\n\n}  // namespace\n\nnamespace vantrel::context {\n\n";
  out << "const EmbeddedFileTable& " << options.function << "() {\n"
      << "  static const EmbeddedFileTable table{entries};\n  return table;\n}\n\n}  // namespace vantrel::context\n";

  // The streams first: the table that names them is what makes the build compile again.
  write_file_atomically(blob_path, blob);
  write_file_atomically(options.out, out.str());
  const std::size_t stored_total = blob.size();
  std::cout << "vantrel-embed: " << files.size() << " files, " << stored_total << " bytes stored for " << plain_total
            << " plain\n";
  return 0;
}
