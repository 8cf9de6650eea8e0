// Why the bridge refuses a request: each reason, its status and its text, and the limits the texts name.
// No GTK here.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace vantrel::shell {

// Each reason to refuse a request, in the order the checks run. Values are appended, never renumbered: a new
// reason takes the next value, and its row goes at the end of the table in refusal.cpp.
enum class Refusal {
  MethodNotAllowed = 1,
  UnknownContentType,
  ContentTypeNotImplemented,
  MissingKey,
  KeyNotText,
  MissingOrigin,
  OriginNotText,
  OriginNotUrl,
  MissingCallback,
  CallbackNotNumber,
  MissingErrorCallback,
  ErrorCallbackNotNumber,
  WrongKey,  // no answer
  NotAllowedByAcl,
  CommandNotFound,
  ModuleUnavailable,  // a module whose set-up failed
  BadBody,            // a JSON body that is not JSON
  WebviewGone,        // the sending web view is no longer known (no window label)
  BodyTooLarge,       // more than kMaxBodyBytes, refused before it is read whole
  BodyTooDeep,        // JSON nested deeper than kMaxJsonDepth, refused before it is parsed
  JsonBodyTooLarge,   // a JSON body of more than kMaxJsonBodyBytes, refused before it is parsed
};
inline constexpr Refusal kLastRefusal = Refusal::JsonBodyTooLarge;

// A decade's JSON export is about 60 MB; nothing the page sends comes near this.
inline constexpr std::size_t kMaxBodyBytes = std::size_t{256} * 1024 * 1024;
// JSON bodies are the page's SQL commands (a statement and its values, at most a dozen sessions a chunk) and a
// few small ones: kilobytes. A parsed tree takes many times its text's size, so the cap is far below the files'.
inline constexpr std::size_t kMaxJsonBodyBytes = std::size_t{8} * 1024 * 1024;
// The page nests its arguments a few levels deep; values this deep could only exhaust the stack.
inline constexpr std::size_t kMaxJsonDepth = 1000;

// The status of a refusal, and its text with `subject` put in (the content type, the command...); a text that
// names no subject ignores it.
int refusal_status(Refusal refusal);
std::string refusal_text(Refusal refusal, std::string_view subject = {});

// True when every row of the table sits at its reason's value (for the tests).
bool refusal_table_in_order();

}  // namespace vantrel::shell
