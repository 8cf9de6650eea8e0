// Opening links with the system's handler: only addresses of the allowed pattern, never through a shell.
// No GTK here; the handler itself is started by src/platform/open_link.
#include "services/shell_open/shell_open_module.h"

#include <cctype>

#include "platform/open_link.h"
#include "shell/host_bridge_names.h"

namespace vantrel::services::shell_open {

using shell::Json;

bool may_open(std::string_view address) {
  // The pattern ^((mailto:\w+)|(tel:\w+)|(https?://\w+)).+ written out by hand: a regex engine that
  // backtracks by recursion can exhaust the stack on a long address.
  for (std::string_view prefix : {"mailto:", "tel:", "http://", "https://"}) {
    if (address.substr(0, prefix.size()) != prefix) continue;
    std::string_view rest = address.substr(prefix.size());
    if (rest.size() < 2) return false;
    auto c = static_cast<unsigned char>(rest[0]);
    if (!(std::isalnum(c) || c == '_')) return false;
    // "." matches anything but a line terminator: LF, CR, U+2028, U+2029.
    if (rest.find_first_of("\n\r") != std::string_view::npos) return false;
    if (rest.find("\xE2\x80\xA8") != std::string_view::npos || rest.find("\xE2\x80\xA9") != std::string_view::npos)
      return false;
    return true;
  }
  return false;
}

namespace {

class ShellOpenModule final : public shell::ServiceModule {
 public:
  explicit ShellOpenModule(Opener opener) : opener_(std::move(opener)) {
    if (!opener_) opener_ = platform::open_link;
  }

  std::string_view name() const override { return "shell"; }
  bool has_command(std::string_view command) const override { return command == "open"; }
  std::string page_script() const override { return link_script(); }

  void handle(shell::CommandInput input, shell::Reply reply) override {
    const Json& args = input.args;
    if (input.raw || !args.is_object() || !args.contains("path") || !args["path"].is_string())
      return reply(make_error("invalid_args", "invalid args `path` for command `open`: a text is required"));
    if (args.contains("with") && !args["with"].is_null())
      return reply(make_error("invalid_args", "opening with a chosen program is not allowed"));
    std::string address = args["path"].get<std::string>();
    if (!may_open(address))
      return reply(make_error("forbidden", "refused to open " + address + ": only web, mail and telephone links"));
    Result<void> opened = opener_(address);
    if (!opened) return reply(opened.error());
    reply(Json(nullptr));
  }

 private:
  Opener opener_;
};

}  // namespace

std::shared_ptr<shell::ServiceModule> make_shell_open_module(Opener opener) {
  return std::make_shared<ShellOpenModule>(std::move(opener));
}

std::string link_script() {
  return std::string(R"js((function () {
  "use strict";
  document.addEventListener("click", function (event) {
    var node = event.target;
    var link = node && node.closest ? node.closest("a") : null;
    if (!link || link.target !== "_blank") return;
    var href = link.href;
    if (!/^(https?:\/\/|mailto:|tel:)/.test(href)) return;
    event.preventDefault();
    window[")js") +
         std::string(shell::bridge_names::bridge_global) + R"js("].invoke("plugin:shell|open", { path: href })
      .catch(function (error) { console.error("could not open " + href + ": " + error); });
  }, true);
})();
)js";
}

}  // namespace vantrel::services::shell_open
