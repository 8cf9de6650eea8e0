// The user's well-known folders: home, the application's config and local-data folders, Downloads.
// Portable interface; folders_linux.cpp answers from the XDG variables and user-dirs.dirs.
#pragma once

#include <filesystem>
#include <string_view>

#include "core/result.h"

namespace vantrel::platform {

// The home folder: $HOME when it is an absolute path, else the account's entry. Fails when neither is known.
Result<std::filesystem::path> home_dir();

// ${XDG_CONFIG_HOME:-~/.config}; a relative XDG_CONFIG_HOME is ignored, as the XDG rules say.
Result<std::filesystem::path> config_home();

// ${XDG_DATA_HOME:-~/.local/share}, with the same rule.
Result<std::filesystem::path> data_home();

// $APPCONFIG: config_home() joined with the identifier ("com.vantrel-app.app"). Not created here.
Result<std::filesystem::path> app_config_dir(std::string_view identifier);

// $APPLOCALDATA: data_home() joined with the identifier. Not created here.
Result<std::filesystem::path> app_local_data_dir(std::string_view identifier);

// $DOWNLOAD: XDG_DOWNLOAD_DIR of config_home()/user-dirs.dirs when set there, else ~/Downloads.
Result<std::filesystem::path> download_dir();

// The folder of start-at-login entries: config_home()/autostart.
Result<std::filesystem::path> autostart_dir();

// The value of XDG_DOWNLOAD_DIR in the text of a user-dirs.dirs file, "$HOME/" expanded; empty when absent
// or not in the file's form (a quoted absolute path or one under "$HOME").
std::filesystem::path parse_user_dirs_download(std::string_view text, const std::filesystem::path& home);

}  // namespace vantrel::platform
