// The host service module "fs": "plugin:fs|write_file" and "write_text_file" into a base folder, within the
// file scope of the grant. No GTK here; the window and the loopback test host add it the same way.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "context/permission_authority.h"
#include "core/result.h"
#include "shell/service_module.h"

namespace vantrel::services::fs {

// The base folder number the page sends in `options.baseDir` for the Downloads folder.
inline constexpr int kDownloadBaseDir = 7;

// Where the variables of scope entries and base folders point. Each is asked at every command, so a
// changed folder is seen; a failure answers the command with its text.
struct FsFolders {
  std::function<Result<std::filesystem::path>()> home;      // $HOME
  std::function<Result<std::filesystem::path>()> download;  // $DOWNLOAD, base folder 7
};

// The user's folders from src/platform.
FsFolders system_folders();

// What the `options` header asks for. An absent or unreadable header is no options.
struct WriteOptions {
  std::optional<std::int64_t> base_dir;
  bool append = false;
  bool create = true;
  bool create_new = false;
  std::optional<unsigned> mode;
};
WriteOptions parse_write_options(std::optional<std::string_view> header);

// The target of a write: `path` (already percent-decoded) joined to `base` when given, normalised lexically,
// then checked against `scope` with $HOME = `home`. Refuses, with "forbidden path: " and the path, a NUL byte,
// a ".." component, an absolute path with a base, a relative one without, and anything the scope does not
// allow or denies. Paths are compared by components, never as text prefixes.
Result<std::filesystem::path> resolve_target(std::string_view path, const std::optional<std::filesystem::path>& base,
                                             const context::ScopeSet& scope, const std::filesystem::path& home);

// True when `path` (absolute, normalised) matches the scope entry `pattern` ("$HOME", "$HOME/**", "/a/*"...).
bool scope_entry_matches(std::string_view pattern, const std::filesystem::path& path,
                         const std::filesystem::path& home);

// Writes `bytes` to `target`. Without `append`, through a temporary file in the same folder renamed over the
// target, so a failed write leaves the earlier file (or none) whole. Fails with "failed to open file at path: "
// or "failed to write bytes to file at path: ", the path, " with error: " and the system's error text.
Result<void> write_file_atomically(const std::filesystem::path& target, std::string_view bytes,
                                   const WriteOptions& options);

// The module "fs". The scope is read from `authority` ("fs") at every command.
std::shared_ptr<shell::ServiceModule> make_fs_module(std::shared_ptr<const context::PermissionAuthority> authority,
                                                     FsFolders folders = system_folders());

}  // namespace vantrel::services::fs
