// Origins as the bridge compares them: scheme, host and port, with http's and https's default ports. No GTK here.
#include "shell/origin.h"

#include <cctype>

#include "core/text.h"

namespace vantrel::shell {

std::optional<Origin> parse_origin(std::string_view text) {
  std::size_t colon = text.find(':');
  if (colon == std::string_view::npos || colon == 0) return std::nullopt;
  std::string_view scheme = text.substr(0, colon);
  if (!std::isalpha(static_cast<unsigned char>(scheme[0]))) return std::nullopt;
  for (char c : scheme)
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '-' && c != '.') return std::nullopt;
  std::string_view rest = text.substr(colon + 1);
  // substr on a shorter rest answers what is there instead of throwing, so "http:" simply fails
  // the comparison.
  if (rest.substr(0, 2) != "//") return std::nullopt;
  rest.remove_prefix(2);
  std::string_view authority = rest.substr(0, rest.find_first_of("/?#"));
  if (authority.find('@') != std::string_view::npos) return std::nullopt;
  std::string_view host = authority, port;
  // The address has colons of its own, so the port is looked for only after the bracket:
  // "[::1]:8080" gives host "[::1]", brackets kept, and port "8080".
  if (!authority.empty() && authority.front() == '[') {  // an IPv6 literal
    std::size_t close = authority.find(']');
    if (close == std::string_view::npos) return std::nullopt;
    host = authority.substr(0, close + 1);
    std::string_view after = authority.substr(close + 1);
    if (!after.empty() && after.front() != ':') return std::nullopt;
    if (!after.empty()) port = after.substr(1);
  } else if (std::size_t c = authority.rfind(':'); c != std::string_view::npos) {
    host = authority.substr(0, c);
    port = authority.substr(c + 1);
  }
  if (host.empty() || port.size() > 5) return std::nullopt;
  for (char c : port)
    if (!std::isdigit(static_cast<unsigned char>(c))) return std::nullopt;
  for (char c : host)
    if (static_cast<unsigned char>(c) <= 0x20 || c == '%' || c == '\\' || c == '<' || c == '>') return std::nullopt;
  Origin origin{core::ascii_lower(scheme), core::ascii_lower(host), std::string(port)};
  if (origin.port.empty() && origin.scheme == "http") origin.port = "80";
  if (origin.port.empty() && origin.scheme == "https") origin.port = "443";
  return origin;
}

// Compares plain text, so both sides must come from parse_origin, which lowers the case and fills
// in default ports.
bool same_origin(const Origin& a, const Origin& b) {
  return a.scheme == b.scheme && a.host == b.host && a.port == b.port;
}

}  // namespace vantrel::shell
