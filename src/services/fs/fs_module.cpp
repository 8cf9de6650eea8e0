// The file service: writes a file's bytes into a base folder within the grant's file scope.
// No GTK here. Paths are checked lexically, by components, before anything touches the disk.
#include "services/fs/fs_module.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <sstream>
#include <vector>

#include "context/permission_authority.h"
#include "platform/folders.h"
#include "services/fs/os_error.h"
#include "services/fs/task_queue.h"

namespace vantrel::services::fs {

namespace stdfs = std::filesystem;
using shell::Json;

namespace {

bool valid_utf8(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size()) {
    auto c = static_cast<unsigned char>(s[i]);
    std::size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
    if (n == 0 || i + n > s.size()) return false;
    std::uint32_t cp = n == 1 ? c : n == 2 ? (c & 0x1f) : n == 3 ? (c & 0x0f) : (c & 0x07);
    for (std::size_t k = 1; k < n; ++k) {
      auto d = static_cast<unsigned char>(s[i + k]);
      if ((d >> 6) != 2) return false;
      cp = (cp << 6) | (d & 0x3f);
    }
    if ((n == 2 && cp < 0x80) || (n == 3 && cp < 0x800) || (n == 4 && (cp < 0x10000 || cp > 0x10ffff)) ||
        (cp >= 0xd800 && cp <= 0xdfff))
      return false;
    i += n;
  }
  return true;
}

// Lenient percent-decoding: a "%" without two hex digits after it stays as it is.
std::string percent_decoded(std::string_view text) {
  auto hex = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size() && hex(text[i + 1]) >= 0 && hex(text[i + 2]) >= 0) {
      out += static_cast<char>(hex(text[i + 1]) * 16 + hex(text[i + 2]));
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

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

unsigned default_file_mode() {
  // The process's umask, read without changing it (umask() would race with other threads).
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("Umask:", 0) == 0) {
      try {
        return 0666u & ~static_cast<unsigned>(std::stoul(line.substr(6), nullptr, 8));
      } catch (...) {
        break;
      }
    }
  }
  return 0644u;
}

Error open_error(const stdfs::path& target, int err) {
  return make_error("io", "failed to open file at path: " + target.string() + " with error: " + os_error_text(err));
}

Error write_error(const stdfs::path& target, int err) {
  return make_error("io",
                    "failed to write bytes to file at path: " + target.string() + " with error: " + os_error_text(err));
}

bool write_all(int fd, std::string_view bytes, int& err /* OUT */) {
  while (!bytes.empty()) {
    ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      err = errno;
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

Result<void> append_to(const stdfs::path& target, std::string_view bytes, const WriteOptions& options) {
  int flags = O_WRONLY | O_APPEND | O_CLOEXEC;
  if (options.create || options.create_new) flags |= O_CREAT;
  if (options.create_new) flags |= O_EXCL;
  int fd = ::open(target.c_str(), flags, options.mode.value_or(0666));
  if (fd < 0) return open_error(target, errno);
  int err = 0;
  bool ok = write_all(fd, bytes, err);
  if (::close(fd) != 0 && ok) {
    ok = false;
    err = errno;
  }
  if (!ok) return write_error(target, err);
  return {};
}

}  // namespace

FsFolders system_folders() { return FsFolders{platform::home_dir, platform::download_dir}; }

WriteOptions parse_write_options(std::optional<std::string_view> header) {
  WriteOptions options;
  if (!header) return options;
  Json json = Json::parse(*header, nullptr, false);
  if (!json.is_object()) return options;
  // Read wide, so a huge number cannot wrap onto a valid folder.
  if (auto it = json.find("baseDir"); it != json.end() && it->is_number_integer())
    options.base_dir = it->get<std::int64_t>();
  if (auto it = json.find("append"); it != json.end() && it->is_boolean()) options.append = it->get<bool>();
  if (auto it = json.find("create"); it != json.end() && it->is_boolean()) options.create = it->get<bool>();
  if (auto it = json.find("createNew"); it != json.end() && it->is_boolean()) options.create_new = it->get<bool>();
  if (auto it = json.find("mode"); it != json.end() && it->is_number_unsigned() && it->get<std::uint64_t>() <= 07777)
    options.mode = it->get<unsigned>();
  return options;
}

bool scope_entry_matches(std::string_view pattern, const stdfs::path& path, const stdfs::path& home) {
  std::string expanded;
  if (pattern.rfind("$HOME", 0) == 0 && (pattern.size() == 5 || pattern[5] == '/')) {
    expanded = home.string() + std::string(pattern.substr(5));
  } else if (!pattern.empty() && pattern.front() == '$') {
    return false;  // a folder variable this host does not resolve matches nothing
  } else {
    expanded = std::string(pattern);
  }
  if (expanded.empty() || expanded.front() != '/') return false;
  for (const auto& part : components(expanded))
    if (part == "..") return false;
  return match_components(components(expanded), 0, components(path.string()), 0);
}

Result<stdfs::path> resolve_target(std::string_view path, const std::optional<stdfs::path>& base,
                                   const context::ScopeSet& scope, const stdfs::path& home) {
  std::string display = base ? (base->string() + "/" + std::string(path)) : std::string(path);
  if (path.find('\0') != std::string_view::npos) return forbidden(display);
  auto parts = components(path);
  for (const auto& part : parts)
    if (part == "..") return forbidden(display);
  bool absolute = !path.empty() && path.front() == '/';
  if (base && absolute) return forbidden(display);
  if (!base && !absolute) return forbidden(display);

  stdfs::path target = base ? base->lexically_normal() : stdfs::path("/");
  if (!target.is_absolute()) return forbidden(display);
  for (const auto& part : components(target.string()))
    if (part == "..") return forbidden(display);
  for (const auto& part : parts) target /= part;
  target = target.lexically_normal();
  if (!target.has_filename() && target != target.root_path()) target = target.parent_path();

  auto entry_path = [](const Json& entry) -> std::optional<std::string> {
    if (entry.is_string()) return entry.get<std::string>();
    if (entry.is_object() && entry.contains("path") && entry["path"].is_string()) return entry["path"].get<std::string>();
    return std::nullopt;
  };
  bool allowed = false;
  for (const auto& entry : scope.allow)
    if (auto p = entry_path(entry); p && scope_entry_matches(*p, target, home)) allowed = true;
  for (const auto& entry : scope.deny)
    if (auto p = entry_path(entry); p && scope_entry_matches(*p, target, home)) allowed = false;
  if (!allowed) return forbidden(target.string());
  return target;
}

Result<void> write_file_atomically(const stdfs::path& target, std::string_view bytes, const WriteOptions& options) {
  if (options.append) return append_to(target, bytes, options);

  struct stat existing {};
  bool exists = ::lstat(target.c_str(), &existing) == 0;
  if (exists && S_ISDIR(existing.st_mode)) return open_error(target, EISDIR);
  if (exists && options.create_new) return open_error(target, EEXIST);
  if (!exists && !options.create && !options.create_new) return open_error(target, ENOENT);

  std::string temp = (target.parent_path() / ".vantrel-write-XXXXXX").string();
  int fd = ::mkostemp(temp.data(), O_CLOEXEC);
  if (fd < 0) return open_error(target, errno);
  unsigned mode = exists && S_ISREG(existing.st_mode) ? (existing.st_mode & 07777)
                                                       : options.mode.value_or(default_file_mode());
  int err = 0;
  bool ok = ::fchmod(fd, mode) == 0 || (err = errno, false);
  ok = ok && write_all(fd, bytes, err);
  ok = ok && (::fsync(fd) == 0 || (err = errno, false));
  if (::close(fd) != 0 && ok) {
    ok = false;
    err = errno;
  }
  if (!ok) {
    ::unlink(temp.c_str());
    return write_error(target, err);
  }
  if (options.create_new) {
    // link() refuses an existing target, so a file made meanwhile is never replaced.
    int rc = ::link(temp.c_str(), target.c_str());
    int link_err = errno;
    ::unlink(temp.c_str());
    if (rc != 0) return open_error(target, link_err);
    return {};
  }
  if (::rename(temp.c_str(), target.c_str()) != 0) {
    err = errno;
    ::unlink(temp.c_str());
    return write_error(target, err);
  }
  return {};
}

namespace {

class FsModule final : public shell::ServiceModule {
 public:
  FsModule(std::shared_ptr<const context::PermissionAuthority> authority, FsFolders folders)
      : authority_(std::move(authority)), folders_(std::move(folders)) {}

  std::string_view name() const override { return "fs"; }

  bool has_command(std::string_view command) const override {
    return command == "write_file" || command == "write_text_file";
  }

  void handle(shell::CommandInput input, shell::Reply reply) override {
    // The scope is read now, on the dispatching thread, as the command's arguments are taken.
    context::ScopeSet scope = authority_ ? authority_->global_scope("fs") : context::ScopeSet{};
    queue_.post([this, input = std::move(input), scope = std::move(scope), reply = std::move(reply)] {
      Result<void> done = write(input, scope);
      if (!done) reply(done.error());
      else reply(Json(nullptr));
    });
  }

  void exit() override { queue_.stop(); }

 private:
  Result<void> write(const shell::CommandInput& input, const context::ScopeSet& scope) const {
    std::string bytes;
    if (input.raw) {
      bytes = input.raw_body;
    } else if (input.args.is_array()) {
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
    std::string path = percent_decoded(path_header->second);
    if (!valid_utf8(path)) return make_error("invalid_args", "path is not a valid UTF-8");

    auto options_header = input.headers.find("options");
    WriteOptions options = parse_write_options(
        options_header == input.headers.end() ? std::nullopt : std::optional<std::string_view>(options_header->second));

    std::optional<stdfs::path> base;
    if (options.base_dir) {
      if (*options.base_dir != kDownloadBaseDir)
        return make_error("invalid_args", "unsupported base directory: " + std::to_string(*options.base_dir));
      auto download = folders_.download();
      if (!download) return download.error();
      base = download.value();
    }
    auto home = folders_.home();
    if (!home) return home.error();
    auto target = resolve_target(path, base, scope, home.value());
    if (!target) return target.error();
    return write_file_atomically(target.value(), bytes, options);
  }

  std::shared_ptr<const context::PermissionAuthority> authority_;
  FsFolders folders_;
  TaskQueue queue_;
};

}  // namespace

std::shared_ptr<shell::ServiceModule> make_fs_module(std::shared_ptr<const context::PermissionAuthority> authority,
                                                     FsFolders folders) {
  return std::make_shared<FsModule>(std::move(authority), std::move(folders));
}

}  // namespace vantrel::services::fs
