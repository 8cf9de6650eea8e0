// The window's two origins, and how an address is matched against them.
// No GTK here; src/shell/gtk and the dispatcher both ask it.
#pragma once

#include <optional>
#include <string_view>

namespace vantrel::shell {

inline constexpr std::string_view kAppOrigin = "vantrel://localhost";
inline constexpr std::string_view kEndpointBase = "ipc://localhost/";
// The command endpoint's origin: kEndpointBase without its closing "/".
inline constexpr std::string_view kEndpointOrigin = kEndpointBase.substr(0, kEndpointBase.size() - 1);

// The part of `uri` after `origin` (possibly empty); nothing when `uri` names another origin.
std::optional<std::string_view> path_after_origin(std::string_view uri, std::string_view origin);

// True for an address the window may show: the app origin, or the blank pages a frame starts with.
bool is_app_address(std::string_view uri);

}  // namespace vantrel::shell
