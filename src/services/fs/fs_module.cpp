// The file service: writes a file's bytes into the Downloads folder within the grant's file scope.
// No GTK here. Paths are checked lexically, by components, then opened below the folder by src/platform.
#include "services/fs/fs_module.h"

#include <limits>
#include <vector>

#include "context/permission_authority.h"
#include "core/text.h"
#include "platform/files.h"
#include "platform/folders.h"
#include "services/worker_queue.h"

namespace vantrel::services::fs {

namespace stdfs = std::filesystem;
using shell::Json;

namespace {

// Takes a command's bytes, path and options through a row of checks and then to disk.
// FsModule::handle fetches the scope at once and leaves the rest to a worker queue, where write
// decodes the headers and resolve_target builds the WriteTarget and holds it against the allow and
// deny patterns. Patterns and paths are split by the same function, which drops empty and "."
// parts but keeps "..", so that its callers can refuse it. No folder or file is made before
// resolve_target has agreed.
std::vector<std::string> components(std::string_view path) {
  std::vector<std::string> out;
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t end = path.find('/', start);
    if (end == std::string_view::npos) end = path.size();
    std::string_view part = path.substr(start, end - start);
    if (!part.empty() && part != ".") out.emplace_back(part);
    start = end + 1;
  }
  return out;
}

bool match_components(const std::vector<std::string>& pattern, std::size_t p, const std::vector<std::string>& path,
                      std::size_t t) {
  if (p == pattern.size()) return t == path.size();
  if (pattern[p] == "**") {
    for (std::size_t k = t; k <= path.size(); ++k)
      if (match_components(pattern, p + 1, path, k)) return true;
    return false;
  }
  if (t == path.size()) return false;
  if (!context::glob_match(pattern[p], path[t], '/')) return false;
  return match_components(pattern, p + 1, path, t + 1);
}

std::string shown(std::string_view path) {  // a path for an error text: a NUL byte shown as "\0"
  std::string out;
  for (char c : path) {
    if (c == '\0') out += "\\0";
    else out += c;
  }
  return out;
}

Error forbidden(std::string_view path) { return make_error("forbidden", "forbidden path: " + shown(path)); }

// The members of an `options` header, read without building its tree. Later members of the same name win;
// a header that is not one readable object is no options.
class OptionsReader final : public nlohmann::json_sax<Json> {
 public:
  WriteOptions options;

  bool null() override { return value(); }
  // Only members of the outermost object count: in {"x":{"append":true}} the depth is 2 at the
  // value, so append keeps its default.
  bool boolean(bool v) override {
    if (top() && key_ == "append") options.append = v;
    if (top() && key_ == "create") options.create = v;
    if (top() && key_ == "createNew") options.create_new = v;
    return value();
  }
  bool number_integer(number_integer_t v) override {
    // A negative number has no usable value, but its text is kept for the error message.
    return number(v < 0 ? std::nullopt : std::optional<std::uint64_t>(v), std::to_string(v));
  }
  bool number_unsigned(number_unsigned_t v) override { return number(v, std::to_string(v)); }
  bool number_float(number_float_t, const string_t& text) override { return number(std::nullopt, text); }
  bool string(string_t&) override { return value(); }
  bool binary(binary_t&) override { return value(); }
  bool start_object(std::size_t) override {
    // Set only when the outermost value is an object. For [{"append":true}] it stays false, top()
    // is never true and no option is taken.
    if (depth_ == 0) object_ = true;
    ++depth_;
    return true;
  }
  bool key(string_t& k) override {
    if (depth_ == 1) key_ = k;
    return true;
  }
  bool end_object() override { return end(); }
  bool start_array(std::size_t) override {
    ++depth_;
    return true;
  }
  bool end_array() override { return end(); }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override { return false; }

  bool is_object() const { return object_; }

 private:
  bool top() const { return object_ && depth_ == 1; }
  bool value() {
    if (depth_ == 0) return false;  // a scalar alone is no options
    if (top()) key_.clear();
    return true;
  }
  bool end() {
    --depth_;
    if (depth_ == 1) key_.clear();
    return true;
  }
  // base_dir_sent is set even when the number is unusable, so write can tell a bad baseDir from a
  // missing one. With 70000, above 65535, base_dir stays empty and the text "70000" is kept. The
  // reset comes first so that an unusable repeat does not leave an earlier number standing.
  bool number(std::optional<std::uint64_t> whole, const std::string& text) {
    if (top() && key_ == "baseDir") {
      options.base_dir_sent = text;
      options.base_dir.reset();
      if (whole && *whole <= std::numeric_limits<std::uint16_t>::max())
        options.base_dir = static_cast<std::int64_t>(*whole);
    }
    if (top() && key_ == "mode") {
      options.mode.reset();
      // A fraction, a negative number or one too large for unsigned leaves the mode unset.
      if (whole && *whole <= std::numeric_limits<unsigned>::max()) options.mode = static_cast<unsigned>(*whole);
    }
    return value();
  }

  // Counts the containers open around the current value; 1 means directly inside the outermost
  // one.
  int depth_ = 0;
  bool object_ = false;
  std::string key_;
};

// Each step that can fail names itself: opening (nothing written), writing, or putting the written file in place.
Error io_failure(const WriteTarget& target, const Error& error) {
  // Codes other than "open" and "rename" are worded as a failed write, so a new code from the
  // writer needs its own branch here.
  const char* what = error.code == "open"     ? "failed to open file at path: "
                     : error.code == "rename" ? "failed to rename the written file to path: "
                                              : "failed to write bytes to file at path: ";
  return Error{"io", what + target.full.string() + " with error: " + error.text, error.system_error};
}

// Created as xdg-user-dirs creates it, so an account without one can still export.
constexpr unsigned kDownloadFolderMode = 0755;

}  // namespace

platform::FileWriteOptions file_options(const WriteOptions& options) {
  platform::FileWriteOptions file;
  file.append = options.append;
  file.create = options.create;
  file.create_new = options.create_new;
  file.mode = options.mode;
  return file;
}

// Hands over the functions, not their results, so write looks the folders up again for each
// command.
FsFolders system_folders() { return FsFolders{platform::home_dir, platform::download_dir}; }

WriteOptions parse_write_options(std::optional<std::string_view> header) {
  if (!header) return {};
  OptionsReader reader;
  // A header that breaks off halfway also loses the members already read: {"append":true, gives
  // the defaults.
  if (!Json::sax_parse(*header, &reader) || !reader.is_object()) return {};
  return reader.options;
}

bool is_bare_file_name(std::string_view path) {
  return !path.empty() && path.front() != '.' && path.find('/') == std::string_view::npos &&
         path.find('\0') == std::string_view::npos;
}

bool scope_entry_matches(std::string_view pattern, const stdfs::path& path, const ScopeFolders& folders) {
  // The name must end the pattern or be followed by a slash. "$HOMEX/a" is therefore not $HOME,
  // and falls to the branch for unknown variables.
  auto variable = [&](std::string_view name) {
    return pattern.rfind(name, 0) == 0 && (pattern.size() == name.size() || pattern[name.size()] == '/');
  };
  std::string expanded;
  if (variable("$HOME")) {
    expanded = folders.home.string() + std::string(pattern.substr(5));
  } else if (variable("$DOWNLOAD")) {
    expanded = folders.download.string() + std::string(pattern.substr(9));
  } else if (!pattern.empty() && pattern.front() == '$') {
    return false;  // a folder variable this host does not resolve matches nothing
  } else {
    expanded = std::string(pattern);
  }
  // Targets are absolute, so a relative pattern matches nothing.
  if (expanded.empty() || expanded.front() != '/') return false;
  for (const auto& part : components(expanded))
    if (part == "..") return false;
  return match_components(components(expanded), 0, components(path.string()), 0);
}

// Works on the text alone and does not look at the disk. Base /home/u/Downloads/ with path
// a//./b.txt gives base /home/u/Downloads, relative a/b.txt and full as the two joined. The scope
// is checked against full, while the writer gets base and relative.
Result<WriteTarget> resolve_target(std::string_view path, const stdfs::path& base, const context::ScopeSet& scope,
                                   const ScopeFolders& folders) {
  // A system call would end the name at the NUL, so the name checked here and the name opened
  // would differ.
  if (path.find('\0') != std::string_view::npos) return forbidden(path);
  const auto parts = components(path);
  for (const auto& part : parts)
    if (part == "..") return forbidden(path);
  if (!path.empty() && path.front() == '/') return forbidden(path);

  WriteTarget target;
  target.base = base.lexically_normal();
  const std::string joined = base.string() + "/" + std::string(path);
  if (!target.base.is_absolute()) return forbidden(joined);
  for (const auto& part : components(target.base.string()))
    if (part == "..") return forbidden(joined);
  // A normalized folder keeps its trailing slash, which shows as an empty file name; parent_path
  // takes it off. The root is left as it is.
  if (!target.base.has_filename() && target.base != target.base.root_path()) target.base = target.base.parent_path();
  for (const auto& part : parts) target.relative /= part;
  // Joining an empty relative path would put the trailing slash back.
  target.full = target.relative.empty() ? target.base : target.base / target.relative;

  auto entry_path = [](const Json& entry) -> std::optional<std::string> {
    // An entry is either a plain string or an object with a string "path"; other shapes are passed
    // over.
    if (entry.is_string()) return entry.get<std::string>();
    if (entry.is_object() && entry.contains("path") && entry["path"].is_string())
      return entry["path"].get<std::string>();
    return std::nullopt;
  };
  // Starts at false, so an empty allow list refuses every path.
  bool allowed = false;
  for (const auto& entry : scope.allow)
    if (auto p = entry_path(entry); p && scope_entry_matches(*p, target.full, folders)) allowed = true;
  // Runs after the allow list, so one matching deny entry beats any number of allow entries.
  for (const auto& entry : scope.deny)
    if (auto p = entry_path(entry); p && scope_entry_matches(*p, target.full, folders)) allowed = false;
  if (!allowed) return forbidden(target.full.string());
  return target;
}

namespace {

class FsModule final : public shell::ServiceModule {
 public:
  FsModule(std::shared_ptr<const context::PermissionAuthority> authority, FsFolders folders)
      : authority_(std::move(authority)), folders_(std::move(folders)) {}

  std::string_view name() const override { return "fs"; }

  bool has_command(std::string_view command) const override {
    // Both names lead to the same write; handle does not look at which one was sent.
    return command == "write_file" || command == "write_text_file";
  }

  void handle(shell::CommandInput input, shell::Reply reply) override {
    // The scope is read now, on the dispatching thread, as the command's arguments are taken.
    context::ScopeSet scope = authority_ ? authority_->global_scope("fs") : context::ScopeSet{};
    // `mutable` lets the job move the input on into write; from a const closure std::move would
    // copy the body. The reply is captured by copy, so it can still be used below when the queue
    // refuses the job.
    const bool queued = queue_.post([this, input = std::move(input), scope = std::move(scope), reply]() mutable {
      Result<void> done = write(std::move(input), scope);
      if (!done) reply(done.error());
      else reply(Json(nullptr));
    });
    if (!queued) reply(make_error("fs", "the file service has stopped"));
  }

  void exit() override { queue_.stop(); }

 private:
  Result<void> write(shell::CommandInput input, const context::ScopeSet& scope) const {
    std::string bytes;
    if (input.raw) {
      bytes = std::move(input.raw_body);  // the body is never copied: it may be hundreds of megabytes
    } else if (input.args.is_array()) {
      // The array holds one number per byte: [72,105] becomes "Hi". A single 256, -1 or 1.5 fails
      // the whole command before anything is written.
      for (const auto& n : input.args) {
        if (!n.is_number_integer() || n.get<std::int64_t>() < 0 || n.get<std::int64_t>() > 255)
          return make_error("invalid_args", "unexpected invoke body");
        bytes += static_cast<char>(n.get<int>());
      }
    } else {
      return make_error("invalid_args", "unexpected invoke body");
    }

    auto path_header = input.headers.find("path");
    if (path_header == input.headers.end()) return make_error("invalid_args", "missing file path");
    // Decoded before the checks, so a%2Fb is judged as a/b and refused as no bare name.
    std::string path = *core::percent_decode(path_header->second, core::BadEscape::Keep);
    // Decoding can yield any bytes; %FF alone, for one, is no UTF-8.
    if (!core::is_valid_utf8(path)) return make_error("invalid_args", "path is not a valid UTF-8");

    auto options_header = input.headers.find("options");
    WriteOptions options = parse_write_options(
        options_header == input.headers.end() ? std::nullopt : std::optional<std::string_view>(options_header->second));

    // Only the Downloads folder is written to: the page never sends anything else.
    if (!options.base_dir_sent) return forbidden(path);
    // A number was sent but lies outside 0 to 65535 or is not whole; the message repeats it as
    // sent. A usable number for another folder is forbidden on the next line instead.
    if (!options.base_dir) return make_error("invalid_args", "unsupported base directory: " + *options.base_dir_sent);
    if (*options.base_dir != kDownloadBaseDir) return forbidden(path);
    // Whatever the Downloads folder is (the home folder itself, when xdg-user-dirs found no Downloads), a write
    // names one file in it: never a sub-folder, a hidden file or a file beside it.
    if (!is_bare_file_name(path)) return forbidden(path);
    auto download = folders_.download();
    if (!download) return download.error();
    // Needed even for a target in Downloads, since a scope pattern may start with $HOME.
    auto home = folders_.home();
    if (!home) return home.error();
    auto target = resolve_target(path, download.value(), scope, ScopeFolders{home.value(), download.value()});
    if (!target) return target.error();
    // Made only after the scope has agreed, so a refused write leaves no folder behind. The
    // failure gets the code "open", which io_failure words as a file that could not be opened.
    if (auto made = platform::create_folder_with_parents(target.value().base, kDownloadFolderMode); !made)
      return io_failure(target.value(), Error{"open", made.error().text, made.error().system_error});
    auto written = platform::write_file_beneath(target.value().base, target.value().relative, bytes,
                                                file_options(options));
    if (!written) return io_failure(target.value(), written.error());
    return {};
  }

  std::shared_ptr<const context::PermissionAuthority> authority_;
  FsFolders folders_;
  // Declared after authority_ and folders_, so it is destroyed before the folders its jobs use.
  WorkerQueue queue_;
};

}  // namespace

std::shared_ptr<shell::ServiceModule> make_fs_module(std::shared_ptr<const context::PermissionAuthority> authority,
                                                     FsFolders folders) {
  return std::make_shared<FsModule>(std::move(authority), std::move(folders));
}

}  // namespace vantrel::services::fs
