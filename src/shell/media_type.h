// Reading header values: whether one is text, and the media type a Content-Type names. No GTK here.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace vantrel::shell {

// A header value is text when it holds only visible ASCII, blanks and tabs.
bool is_header_text(std::string_view value);

// "type/subtype" of a media type in lower case (its parameters are not needed), or nothing when unreadable.
std::optional<std::string> media_type_essence(std::string_view value);

}  // namespace vantrel::shell
