// The window's two origins and the matching of an address against them, to the byte.
// No GTK here: the navigation policy and the schemes in src/shell/gtk ask these.
#include "shell/app_address.h"

namespace vantrel::shell {

std::optional<std::string_view> path_after_origin(std::string_view uri, std::string_view origin) {
  if (!uri.starts_with(origin)) return std::nullopt;
  uri.remove_prefix(origin.size());
  if (!uri.empty() && uri[0] != '/' && uri[0] != '?' && uri[0] != '#') return std::nullopt;  // "localhostx"
  return uri;
}

bool is_app_address(std::string_view uri) {
  return path_after_origin(uri, kAppOrigin).has_value() || uri == "about:blank" || uri == "about:srcdoc";
}

}  // namespace vantrel::shell
