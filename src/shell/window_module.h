// The core module "window": "plugin:window|close". No GTK here: the shell hands it a way to close a window.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "shell/service_module.h"

namespace vantrel::shell {

// `close` closes the window of that label, later, on the loop's thread: the answer goes out first, so the
// page's promise settles before its view goes away.
using CloseWindow = std::function<void(const std::string& label)>;

ServiceModulePtr make_window_module(CloseWindow close);

}  // namespace vantrel::shell
