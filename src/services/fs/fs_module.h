// The host service module "fs": "plugin:fs|write_file" and "write_text_file" into a base folder, within the
// file scope of the grant. No GTK here; the window and the loopback test host add it the same way.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "context/permission_authority.h"
#include "core/result.h"
#include "platform/files.h"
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

// The folders the scope entries' variables stand for, as found for one command.
struct ScopeFolders {
  std::filesystem::path home;      // $HOME
  std::filesystem::path download;  // $DOWNLOAD
};

// What the `options` header asks for. An absent or unreadable header, or one that is not an object, is no
// options. `base_dir` holds a whole number from 0 to 65535; `base_dir_sent` any number, as it was written.
struct WriteOptions {
  std::optional<std::int64_t> base_dir;
  std::optional<std::string> base_dir_sent;
  bool append = false;
  bool create = true;
  bool create_new = false;
  std::optional<unsigned> mode;  // only its permission bits are used
};
WriteOptions parse_write_options(std::optional<std::string_view> header);

// The writer's options for what the header asked.
platform::FileWriteOptions file_options(const WriteOptions& options);

// A checked target: `relative` below `base`, and the whole path `full` for messages.
struct WriteTarget {
  std::filesystem::path base;
  std::filesystem::path relative;
  std::filesystem::path full;
};

// The target of a write: `path` (already percent-decoded) joined to the absolute folder `base`, then checked
// against `scope`. Refuses, with "forbidden path: " and `path` as sent, a NUL byte, a ".." component and an
// absolute `path`; with "forbidden path: " and the joined path, a base that is not absolute or climbs, and
// anything the scope does not allow or denies. Paths are compared by components, never as
// text prefixes; symbolic links are the writer's to refuse, as it opens the file below `base`.
Result<WriteTarget> resolve_target(std::string_view path, const std::filesystem::path& base,
                                   const context::ScopeSet& scope, const ScopeFolders& folders);

// True when `path` names one file directly in its folder: not empty, no separator, no NUL byte, and not beginning
// with "." (so neither "." nor ".." nor a hidden file).
bool is_bare_file_name(std::string_view path);

// True when `path` (absolute, normalised) matches the scope entry `pattern` ("$DOWNLOAD/**", "$HOME", "/a/*"...).
bool scope_entry_matches(std::string_view pattern, const std::filesystem::path& path, const ScopeFolders& folders);

// The module "fs". The scope is read from `authority` ("fs") at every command. Only base folder 7, the
// Downloads folder, is written to, and only a bare file name in it (is_bare_file_name): no base folder, another
// one, or any other path is refused with "forbidden path: " and the path as sent, a number that names no base
// folder with "unsupported base directory: " and the number as sent. A missing Downloads folder is created
// (0755, as xdg-user-dirs does) once the path is allowed. The file is opened below the Downloads folder, so no
// symbolic link leads out of it, and no hard link is written through; the errors read "failed to open file at
// path: ", "failed to write bytes to file at path: " or "failed to rename the written file to path: ", the
// whole path, " with error: " and the system's text ("File exists (os error 17)" for a name taken under
// `createNew`).
std::shared_ptr<shell::ServiceModule> make_fs_module(std::shared_ptr<const context::PermissionAuthority> authority,
                                                     FsFolders folders = system_folders());

}  // namespace vantrel::services::fs
