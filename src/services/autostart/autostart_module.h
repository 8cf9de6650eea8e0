// The host service module "autostart": start at login through the XDG autostart entry <name>.desktop.
// No GTK here; added by the setup hook once the window exists (and by the loopback test host at start).
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.h"
#include "shell/service_module.h"

namespace vantrel::services::autostart {

// The arguments the entry passes; nothing reads them.
inline const std::vector<std::string> kLaunchArguments = {"--flag1", "--flag2"};

struct AutostartConfig {
  std::string name = "Vantrel";  // the product name: the entry is <folder>/<name>.desktop
  std::vector<std::string> arguments = kLaunchArguments;
  std::function<Result<std::filesystem::path>()> folder;           // the autostart folder
  std::function<Result<std::filesystem::path>()> executable_path;  // taken once, at set-up
  std::string identifier;  // the desktop id, which names the installed menu entry and icon; empty: none
};

// The folder and executable path from src/platform.
AutostartConfig system_config();

// The entry's Exec value: the executable path quoted and escaped as desktop entries require, then each
// argument after one blank. Fails when the path holds a line break or another control character.
Result<std::string> exec_line(const std::filesystem::path& executable, const std::vector<std::string>& arguments);

// The whole entry written by enable; with an Icon line when `icon` is not empty.
Result<std::string> entry_text(const std::string& name, const std::filesystem::path& executable,
                               const std::vector<std::string>& arguments, const std::string& icon = {});

// The icon the menu entry shows when `executable` runs installed, PREFIX/bin/<name> beside
// PREFIX/share/applications/<identifier>.desktop: the identifier, the icon's name in the theme. Else empty:
// a program run from its build folder has no installed icon.
std::string installed_icon(const std::filesystem::path& executable, const std::string& identifier);

// Whether an entry's text counts as switched on: only when its [Desktop Entry] group has a non-empty Exec
// line, and says neither Hidden=true nor X-GNOME-Autostart-enabled=false.
bool entry_is_enabled(std::string_view text);

// The module. setup() takes the executable path; when that fails its error reads
// "failed to initialize plugin `autostart`: " and the system's text.
std::shared_ptr<shell::ServiceModule> make_autostart_module(AutostartConfig config = system_config());

}  // namespace vantrel::services::autostart
