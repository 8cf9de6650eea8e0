// The user's well-known folders on Linux: $HOME, the XDG base directories and the XDG user directories.
// Reads only the environment, the account database and ~/.config/user-dirs.dirs; creates nothing.
#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/folders.h"

namespace vantrel::platform {

namespace fs = std::filesystem;

namespace {

// The variable's value when it is set to an absolute path; empty otherwise.
fs::path absolute_env(const char* name) {
  const char* value = std::getenv(name);
  // Unset, empty and relative values all end here: an empty string's first character is its
  // terminator, not a slash.
  if (!value || value[0] != '/') return {};
  // Normalising works on the text alone, so symbolic links stay unresolved and the folder need not
  // exist.
  return fs::path(value).lexically_normal();
}

// The home folder is looked up only when the variable gives no absolute path, so a usable variable
// succeeds even where no home is known.
Result<fs::path> under_home(const char* variable, const char* fallback) {
  if (fs::path set = absolute_env(variable); !set.empty()) return set;
  auto home = home_dir();
  if (!home) return home.error();
  return (home.value() / fallback).lexically_normal();
}

}  // namespace

Result<fs::path> home_dir() {
  if (fs::path home = absolute_env("HOME"); !home.empty()) return home;
  // Backs the strings that `entry` points to, so it must live until pw_dir has been copied into a
  // path.
  std::vector<char> buffer(16384);
  passwd entry{};
  passwd* found = nullptr;
  // A zero return alone is not enough: an account without an entry also gives zero, with `found`
  // left null.
  if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_dir &&
      found->pw_dir[0] == '/')
    return fs::path(found->pw_dir).lexically_normal();
  return make_error("folders", "the home folder is not known");
}

Result<fs::path> config_home() { return under_home("XDG_CONFIG_HOME", ".config"); }

Result<fs::path> data_home() { return under_home("XDG_DATA_HOME", ".local/share"); }

Result<fs::path> app_config_dir(std::string_view identifier) {
  auto base = config_home();
  if (!base) return base.error();
  // The identifier must be relative, because operator/ lets an absolute right-hand side replace
  // the base.
  return base.value() / std::string(identifier);
}

Result<fs::path> app_local_data_dir(std::string_view identifier) {
  auto base = data_home();
  if (!base) return base.error();
  return base.value() / std::string(identifier);
}

// The last usable assignment wins; a malformed one after it is skipped and leaves the earlier
// result standing.
fs::path parse_user_dirs_download(std::string_view text, const fs::path& home) {
  std::istringstream lines{std::string(text)};
  std::string line;
  fs::path found;
  while (std::getline(lines, line)) {
    std::string_view l(line);
    while (!l.empty() && (l.front() == ' ' || l.front() == '\t')) l.remove_prefix(1);
    constexpr std::string_view kKey = "XDG_DOWNLOAD_DIR=";
    if (l.rfind(kKey, 0) != 0) continue;
    l.remove_prefix(kKey.size());
    while (!l.empty() && (l.back() == ' ' || l.back() == '\t' || l.back() == '\r')) l.remove_suffix(1);
    // The length check keeps a lone quote from counting as both ends, and `l.size() - 2` below
    // from wrapping around.
    if (l.size() < 2 || l.front() != '"' || l.back() != '"') continue;
    l = l.substr(1, l.size() - 2);
    std::string value;
    for (std::size_t i = 0; i < l.size(); ++i) {  // the file's only escape is a backslash before a character
      // Skips the backslash and keeps what follows, so `a\"b` becomes `a"b`; a backslash at the
      // very end is kept.
      if (l[i] == '\\' && i + 1 < l.size()) ++i;
      value += l[i];
    }
    if (value == "$HOME" || value.rfind("$HOME/", 0) == 0) {
      // "$HOME/Files" is cut at 6, leaving "Files"; a bare "$HOME" is cut at 5, leaving nothing to
      // append.
      found = (home / value.substr(value.size() > 5 ? 6 : 5)).lexically_normal();
    } else if (!value.empty() && value.front() == '/') {
      found = fs::path(value).lexically_normal();
    }
  }
  // Drop the trailing separator that lexically_normal keeps for "$HOME/".
  if (!found.empty() && !found.has_filename()) found = found.parent_path();
  return found;
}

Result<fs::path> download_dir() {
  // Needed even when the config folder comes from its variable, both to expand "$HOME" and for the
  // fallback.
  auto home = home_dir();
  if (!home) return home.error();
  if (auto config = config_home()) {
    std::ifstream file(config.value() / "user-dirs.dirs");
    if (file) {
      std::stringstream text;
      text << file.rdbuf();
      if (fs::path set = parse_user_dirs_download(text.str(), home.value()); !set.empty()) return set;
    }
  }
  return home.value() / "Downloads";
}

Result<fs::path> autostart_dir() {
  auto base = config_home();
  if (!base) return base.error();
  return base.value() / "autostart";
}

}  // namespace vantrel::platform
