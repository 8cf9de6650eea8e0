// The host service module "shell": "plugin:shell|open" for web, mail and telephone links only, and the
// page script that sends it for links opened in a new window. No GTK here.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "core/result.h"
#include "shell/service_module.h"

namespace vantrel::services::shell_open {

// True when `address` may be opened: it matches ^((mailto:\w+)|(tel:\w+)|(https?://\w+)).+ as a whole
// (no line break anywhere).
bool may_open(std::string_view address);

using Opener = std::function<Result<void>(std::string_view address)>;

// The module; `opener` starts the system's handler (platform::open_link unless a test gives another).
std::shared_ptr<shell::ServiceModule> make_shell_open_module(Opener opener = {});

// The page script: a click on a link (or inside one) whose target is "_blank" and whose address begins with
// "http://", "https://", "mailto:" or "tel:" is sent to "plugin:shell|open" instead of being followed.
std::string link_script();

}  // namespace vantrel::services::shell_open
