// The application context: identity, version, the window, service settings, package details, the window icon,
// the embedded web files and the permission authority, all fixed when the program is built.
// No GTK here; the values come from config/app.json through tools/config, checked by the build.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "context/embedded_files.h"
#include "context/permission_authority.h"

namespace vantrel::context {

// One window. Every field has the default a window record takes when the field is not given.
struct WindowConfig {
  std::string label = "main";
  bool create = true;
  std::string url = "index.html";  // an application path, resolved against the app origin
  std::optional<std::string> user_agent;
  bool drag_drop_enabled = true;
  bool center = false;
  std::optional<double> x, y;
  double width = 800;
  double height = 600;
  std::optional<double> min_width, min_height, max_width, max_height;
  bool resizable = true;
  bool maximizable = true;
  bool minimizable = true;
  bool closable = true;
  std::string title;
  bool fullscreen = false;
  bool focus = true;
  bool transparent = false;
  bool maximized = false;
  bool visible = true;
  bool decorations = true;
  bool always_on_bottom = false;
  bool always_on_top = false;
  bool visible_on_all_workspaces = false;
  bool content_protected = false;
  bool skip_taskbar = false;
  std::optional<std::string> theme;  // "light" or "dark"; absent forces none
  int title_bar_style = 0;           // the first style, the default
  bool hidden_title = false;
  bool accept_first_mouse = false;
  std::optional<std::string> tabbing_identifier;
  std::optional<std::string> additional_browser_args;
  bool shadow = true;
  std::optional<nlohmann::json> window_effects;
  bool incognito = false;
  std::optional<std::string> parent;
  std::optional<std::string> proxy_url;
  bool zoom_hotkeys_enabled = false;
  bool browser_extensions_enabled = false;
};

struct AssetProtocolSettings {
  bool enabled = false;
  std::vector<std::string> allowed_paths;
};

struct SecuritySettings {
  std::optional<std::string> content_security_policy;
  std::optional<std::string> development_content_security_policy;
  bool freeze_prototype = false;
  bool keep_served_pages_unadjusted = false;
  AssetProtocolSettings asset_protocol;
  std::string pattern = "brownfield";
  std::vector<std::string> inline_capabilities;
};

struct ApplicationSettings {
  std::vector<WindowConfig> windows;
  SecuritySettings security;
  std::optional<nlohmann::json> tray_icon;
  bool global_api_object = false;
};

struct BuildSettings {
  std::optional<std::string> runner;
  std::optional<std::string> development_address;  // checked as a web address by the build
  std::string frontend_folder;                     // embedded when built; never read at run time
  std::optional<std::string> before_development_command, before_build_command, before_packaging_command;
  std::optional<std::vector<std::string>> features;
};

struct PackagingSettings {
  std::vector<std::string> icons;
};

struct ApplicationConfig {
  std::optional<std::string> schema;
  std::optional<std::string> product_name;
  std::optional<std::string> main_executable_name;
  std::optional<std::string> version;
  std::string identifier;
  ApplicationSettings application;
  BuildSettings build;
  PackagingSettings packaging;
  // Service module name -> its settings; a module without an entry gets a JSON null.
  std::map<std::string, nlohmann::json> services;

  // The settings of one service module, or a JSON null when it has none.
  nlohmann::json service_settings(std::string_view module) const;
};

// A semantic version; the build refuses a version text that does not read as one.
struct SemanticVersion {
  std::uint64_t major = 0, minor = 0, patch = 0;
  std::string pre_release;
  std::string build;
  std::string text() const;
};

struct PackageDetails {
  std::string name;  // a copy of the product name
  SemanticVersion version;
  std::string_view authors;
  std::string_view description;
  std::string_view package_name;
};

// Pixels as red, green, blue, alpha bytes (not premultiplied), rows top to bottom.
struct WindowIcon {
  std::span<const unsigned char> rgba;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

struct AppContext {
  ApplicationConfig config;
  PackageDetails package;
  std::optional<std::span<const unsigned char>> application_icon;  // absent
  std::optional<WindowIcon> default_window_icon;
  const EmbeddedFileTable* embedded_files = nullptr;
  // Shared so the context can move between threads; the authority itself is never copied.
  std::shared_ptr<const PermissionAuthority> authority;
  std::optional<std::vector<std::string>> global_api_scripts;  // absent
};

// Builds the context from the compiled constants. Throws only when memory runs out or the permission tables
// cannot be made; the start-up routine turns that into exit code 101.
AppContext generated_context();

}  // namespace vantrel::context
