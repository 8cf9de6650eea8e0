// The bridge's refusals as one table, a row per reason in the order of their values. No GTK here.
#include "shell/refusal.h"

#include <array>

#include "shell/host_bridge_names.h"

namespace vantrel::shell {

namespace {

namespace names = bridge_names;

constexpr std::string_view kSubject = "{}";  // where a row's text takes the subject

struct Row {
  Refusal refusal;  // the row's own reason, so a row out of place is found by the tests
  int status;
  std::string text;
};

std::string with(std::string_view before, std::string_view name, std::string_view after) {
  return std::string(before) + std::string(name) + std::string(after);
}

// Row i is the reason of value i + 1. Rows are appended with their reasons, never moved.
const std::array<Row, static_cast<std::size_t>(kLastRefusal)>& table() {
  static const std::array<Row, static_cast<std::size_t>(kLastRefusal)> rows{{
      {Refusal::MethodNotAllowed, 405, "only POST and OPTIONS are allowed"},
      {Refusal::UnknownContentType, 500, "unknown content type"},
      {Refusal::ContentTypeNotImplemented, 500, "content type {} is not implemented"},
      {Refusal::MissingKey, 500, with("missing ", names::key_header, " header")},
      {Refusal::KeyNotText, 500, with("", names::key_header, " header value must be a string")},
      {Refusal::MissingOrigin, 500, "missing Origin header"},
      {Refusal::OriginNotText, 500, "Origin header value must be a string"},
      {Refusal::OriginNotUrl, 500, "Origin header is not a valid URL"},
      {Refusal::MissingCallback, 500, with("missing ", names::callback_header, " header")},
      {Refusal::CallbackNotNumber, 500, with("", names::callback_header, " header value must be a number")},
      {Refusal::MissingErrorCallback, 500, with("missing ", names::error_header, " header")},
      {Refusal::ErrorCallbackNotNumber, 500, with("", names::error_header, " header value must be a number")},
      {Refusal::WrongKey, 204, ""},
      {Refusal::NotAllowedByAcl, 400, "Command {} not allowed by ACL"},
      {Refusal::CommandNotFound, 400, "Command {} not found"},
      {Refusal::ModuleUnavailable, 400, "plugin {} not found"},
      {Refusal::BadBody, 400, "the request body is not valid JSON"},
      {Refusal::WebviewGone, 500, "failed to acquire webview reference"},
      {Refusal::BodyTooLarge, 413,
       "the request body is larger than the limit of " + std::to_string(kMaxBodyBytes) + " bytes"},
      {Refusal::BodyTooDeep, 400,
       "the request body is nested deeper than " + std::to_string(kMaxJsonDepth) + " levels"},
      {Refusal::JsonBodyTooLarge, 413,
       "the JSON request body is larger than the limit of " + std::to_string(kMaxJsonBodyBytes) + " bytes"},
  }};
  return rows;
}

const Row& row(Refusal refusal) { return table().at(static_cast<std::size_t>(refusal) - 1); }

}  // namespace

int refusal_status(Refusal refusal) { return row(refusal).status; }

std::string refusal_text(Refusal refusal, std::string_view subject) {
  std::string text = row(refusal).text;
  if (const auto at = text.find(kSubject); at != std::string::npos) text.replace(at, kSubject.size(), subject);
  return text;
}

bool refusal_table_in_order() {
  for (std::size_t i = 0; i < table().size(); ++i)
    if (static_cast<std::size_t>(table()[i].refusal) != i + 1) return false;
  return true;
}

}  // namespace vantrel::shell
