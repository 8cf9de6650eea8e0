// Bridge checks and dispatch: one pure function from a command request to an answer.
// No GTK here; src/shell/gtk adapts WebKit's request to it and back, the loopback test host its HTTP request.
#include "shell/dispatch.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <optional>
#include <stdexcept>

#include "core/text.h"
#include "shell/host_bridge_names.h"
#include "shell/media_type.h"
#include "shell/origin.h"

namespace vantrel::shell {

namespace names = bridge_names;

namespace {

constexpr std::string_view kPlugin = "plugin:";

// The first header of that name (names compare without case), or nothing.
std::optional<std::string_view> header(const Request& request, std::string_view name) {
  std::string wanted = core::ascii_lower(name);
  for (const auto& [key, value] : request.headers)
    if (core::ascii_lower(key) == wanted) return std::string_view(value);
  return std::nullopt;
}

bool is_decimal_u32(std::string_view text) {
  if (text.empty() || text.size() > 10) return false;
  std::uint64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + static_cast<unsigned>(c - '0');
  }
  return value <= 0xffffffffULL;
}

// The app's own origin when the Origin header names it, for it alone may read the answers; else nothing.
std::optional<std::string_view> own_origin(std::optional<std::string_view> origin, std::string_view app_origin) {
  if (!origin || !is_header_text(*origin) || origin->empty()) return std::nullopt;
  auto sent = parse_origin(*origin);
  auto app = parse_origin(app_origin);
  if (!sent || !app || !same_origin(*sent, *app)) return std::nullopt;
  return app_origin;
}

// `origin` is own_origin(): another origin gets no CORS header, so its page cannot read the answer.
void add_cors(Answer& answer, std::optional<std::string_view> origin) {
  answer.headers.emplace_back("Vary", "Origin");
  if (!origin) return;
  answer.headers.emplace_back("Access-Control-Allow-Origin", std::string(*origin));
}

Answer plain_answer(int status, std::string body, std::optional<std::string_view> origin) {
  Answer answer;
  answer.status = status;
  answer.headers.emplace_back("Content-Type", "text/plain; charset=utf-8");
  answer.headers.emplace_back("Cache-Control", "no-store");
  add_cors(answer, origin);
  answer.body = std::move(body);
  return answer;
}

Answer refuse(Refusal refusal, std::string_view subject, std::optional<std::string_view> origin) {
  return plain_answer(refusal_status(refusal), refusal_text(refusal, subject), origin);
}

Answer preflight(std::optional<std::string_view> origin) {
  Answer answer;
  answer.status = 204;
  add_cors(answer, origin);
  if (!origin) return answer;  // another origin is told nothing: its browser then sends no request
  std::string allowed = "*, Content-Type";
  for (std::string_view name :
       {names::key_header, names::callback_header, names::error_header, names::path_header, names::options_header})
    allowed += ", " + std::string(name);
  answer.headers.emplace_back("Access-Control-Allow-Headers", allowed);
  answer.headers.emplace_back("Access-Control-Allow-Methods", "POST, OPTIONS");
  answer.headers.emplace_back("Access-Control-Max-Age", "600");
  return answer;
}

}  // namespace

std::size_t max_body_bytes(std::optional<std::string_view> content_type) {
  if (!content_type) return kMaxBodyBytes;
  auto essence = media_type_essence(*content_type);
  return essence && *essence == "application/json" ? kMaxJsonBodyBytes : kMaxBodyBytes;
}

bool json_nesting_exceeds(std::string_view json, std::size_t limit) {
  std::size_t depth = 0;
  for (std::size_t i = 0; i < json.size(); ++i) {
    switch (json[i]) {
      case '"':
        for (++i; i < json.size() && json[i] != '"'; ++i)
          if (json[i] == '\\') ++i;
        break;
      case '[':
      case '{':
        if (++depth > limit) return true;
        break;
      case ']':
      case '}':
        if (depth > 0) --depth;
        break;
      default: break;
    }
  }
  return false;
}

bool keys_equal(std::string_view a, std::string_view b) {
  // Every byte is looked at whatever differs, so the time tells nothing about where a guess went wrong.
  std::size_t n = std::max(a.size(), b.size());
  unsigned char diff = a.size() == b.size() ? 0 : 1;
  for (std::size_t i = 0; i < n; ++i) {
    unsigned char x = i < a.size() ? static_cast<unsigned char>(a[i]) : 0;
    unsigned char y = i < b.size() ? static_cast<unsigned char>(b[i]) : 0;
    diff |= static_cast<unsigned char>(x ^ y);
  }
  volatile unsigned char sink = diff;
  return sink == 0;
}

std::variant<Answer, CheckedCommand> check_request(Request request, const Context& context) {
  const auto sent_origin = header(request, "Origin");
  // Only the app's own origin is named in the answers (CORS); any other is refused below as remote.
  const auto origin_header = own_origin(sent_origin, context.app_origin);

  if (request.method != "POST" && request.method != "OPTIONS")
    return refuse(Refusal::MethodNotAllowed, {}, origin_header);
  if (request.method == "OPTIONS") return preflight(origin_header);
  if (request.body.size() > kMaxBodyBytes) return refuse(Refusal::BodyTooLarge, {}, origin_header);
  if (request.window_label.empty()) return refuse(Refusal::WebviewGone, {}, origin_header);

  // Reading the message: content type, key, Origin, callback numbers; each fault answers its own text.
  bool raw = true;
  if (auto type = header(request, "Content-Type")) {
    auto essence = media_type_essence(*type);
    if (!essence) return refuse(Refusal::UnknownContentType, {}, origin_header);
    if (*essence == "application/json") {
      raw = false;
    } else if (*essence != "application/octet-stream") {
      return refuse(Refusal::ContentTypeNotImplemented, *essence, origin_header);
    }
  }
  if (!raw && request.body.size() > kMaxJsonBodyBytes) return refuse(Refusal::JsonBodyTooLarge, {}, origin_header);
  auto key = header(request, names::key_header);
  if (!key) return refuse(Refusal::MissingKey, {}, origin_header);
  if (!is_header_text(*key)) return refuse(Refusal::KeyNotText, {}, origin_header);
  if (!sent_origin) return refuse(Refusal::MissingOrigin, {}, origin_header);
  if (!is_header_text(*sent_origin)) return refuse(Refusal::OriginNotText, {}, std::nullopt);
  auto origin = parse_origin(*sent_origin);
  if (!origin) return refuse(Refusal::OriginNotUrl, {}, origin_header);
  auto callback = header(request, names::callback_header);
  if (!callback) return refuse(Refusal::MissingCallback, {}, origin_header);
  if (!is_decimal_u32(*callback)) return refuse(Refusal::CallbackNotNumber, {}, origin_header);
  auto error = header(request, names::error_header);
  if (!error) return refuse(Refusal::MissingErrorCallback, {}, origin_header);
  if (!is_decimal_u32(*error)) return refuse(Refusal::ErrorCallbackNotNumber, {}, origin_header);

  if (!keys_equal(*key, context.invoke_key)) {
    std::fputs("vantrel: dropped a command request whose invoke key does not match this process's key\n", stderr);
    Answer none;
    none.status = 204;
    none.answered = false;
    add_cors(none, origin_header);  // without it the page's fetch fails instead of ending quietly
    return none;
  }

  std::string_view path = request.path;
  path = path.substr(0, path.find('?'));
  while (!path.empty() && path.front() == '/') path.remove_prefix(1);
  // A key with a broken escape is looked up as it was sent, and so refused by name.
  std::string command_key = core::percent_decode(path, core::BadEscape::Refuse).value_or(std::string(path));

  auto app = parse_origin(context.app_origin);
  context::RequestOrigin request_origin{
      app && same_origin(*app, *origin) ? context::ExecutionContext::Local : context::ExecutionContext::Remote,
      std::string(*sent_origin)};

  if (command_key.rfind(kPlugin, 0) != 0) {
    // An application command: it would need a manifest of its own, and the application registers none.
    if (context.authority && context.authority->has_app_command_manifest() &&
        !context.authority->resolve_access(command_key, request.window_label, request.webview_label, request_origin))
      return refuse(Refusal::NotAllowedByAcl, command_key, origin_header);
    return refuse(Refusal::CommandNotFound, command_key, origin_header);
  }
  if (!context.authority ||
      !context.authority->resolve_access(command_key, request.window_label, request.webview_label, request_origin))
    return refuse(Refusal::NotAllowedByAcl, command_key, origin_header);

  std::string_view rest = std::string_view(command_key).substr(kPlugin.size());
  std::size_t bar = rest.find('|');
  std::string module_name(rest.substr(0, bar));
  std::string command(bar == std::string_view::npos ? std::string_view() : rest.substr(bar + 1));
  if (context.modules && context.modules->unavailable(module_name))
    return refuse(Refusal::ModuleUnavailable, module_name, origin_header);
  ServiceModulePtr module = context.modules ? context.modules->find(module_name) : nullptr;
  if (!module || bar == std::string_view::npos || !module->has_command(command))
    return refuse(Refusal::CommandNotFound, command, origin_header);

  CheckedCommand checked;
  checked.key = command_key;
  checked.module = module_name;
  checked.origin = std::string(origin_header.value_or(""));
  checked.input.command = command;
  checked.input.window_label = request.window_label;
  checked.input.raw = raw;
  if (raw) {
    checked.input.raw_body = std::move(request.body);
  } else if (!core::trim_blanks(request.body).empty()) {
    if (json_nesting_exceeds(request.body, kMaxJsonDepth)) return refuse(Refusal::BodyTooDeep, {}, origin_header);
    try {
      checked.input.args = Json::parse(request.body);
    } catch (const std::exception&) {
      return refuse(Refusal::BadBody, {}, origin_header);
    }
  }
  for (const auto& [name, value] : request.headers) checked.input.headers.emplace(core::ascii_lower(name), value);
  return checked;
}

Answer answer_for_reply(const CheckedCommand& command, Result<ReplyValue> reply) {
  std::optional<std::string_view> origin;
  if (!command.origin.empty()) origin = command.origin;
  if (!reply.ok()) return plain_answer(400, reply.error().text, origin);
  Answer answer;
  answer.status = 200;
  answer.headers.emplace_back("Content-Type", "application/json");
  answer.headers.emplace_back("Cache-Control", "no-store");
  add_cors(answer, origin);
  // Text that is not UTF-8 (a TEXT column may hold any bytes) is answered with U+FFFD, never as a failure.
  if (auto* text = std::get_if<JsonText>(&reply.value())) {
    answer.body = std::move(text->text);
  } else {
    answer.body = std::get<Json>(reply.value()).dump(-1, ' ', false, Json::error_handler_t::replace);
  }
  return answer;
}

void dispatch(Request request, const Context& context, const std::function<void(Answer)>& done) {
  auto checked = check_request(std::move(request), context);
  if (auto* answer = std::get_if<Answer>(&checked)) {
    done(std::move(*answer));
    return;
  }
  auto command = std::make_shared<CheckedCommand>(std::move(std::get<CheckedCommand>(checked)));
  auto replied = std::make_shared<std::atomic<bool>>(false);
  Reply finish = [command, replied, done](Result<ReplyValue> reply) {
    if (replied->exchange(true)) return;  // a module replies once; a second reply is dropped
    done(answer_for_reply(*command, std::move(reply)));
  };
  ServiceModulePtr module = context.modules->find(command->module);
  try {
    if (!module) throw std::runtime_error(refusal_text(Refusal::CommandNotFound, command->input.command));
    module->handle(std::move(command->input), finish);  // the answer needs only the origin
  } catch (const std::exception& e) {
    finish(make_error("internal", e.what()));
  } catch (...) {
    finish(make_error("internal", "the command failed"));
  }
}

}  // namespace vantrel::shell
