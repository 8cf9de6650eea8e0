// The core module "window": "plugin:window|close". No GTK here: the window shell and the test host each hand
// it their way of closing a window.
#pragma once

#include <functional>
#include <string>

#include "shell/service_module.h"

namespace vantrel::shell {

// Answers false when no window has that label. Otherwise arranges for it to close as its close button does,
// after the command's answer has gone out, so the page's promise settles before its view goes away.
using CloseWindow = std::function<bool(const std::string& label)>;

// "close" takes {label}; without a label it closes the sender's own window. A label no window has fails with
// "window not found"; arguments that are not an object, or a label that is not text, close nothing.
ServiceModulePtr make_window_module(CloseWindow close);

}  // namespace vantrel::shell
