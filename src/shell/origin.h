// Reading an Origin header, or the app's own origin, as scheme, host and port, and comparing two. No GTK here.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace vantrel::shell {

struct Origin {
  std::string scheme, host, port;  // scheme and host in lower case; the port of http and https filled in
};

// Reads "scheme://host[:port][/...]" as an origin; nothing when it is not such a URL.
std::optional<Origin> parse_origin(std::string_view text);

bool same_origin(const Origin& a, const Origin& b);

}  // namespace vantrel::shell
