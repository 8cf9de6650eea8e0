// The host service module "dialog": registered so its granted commands reach a module, which implements none
// of them (nothing in the page sends one), so each is answered "Command <name> not found". No GTK here.
#pragma once

#include <memory>

#include "shell/service_module.h"

namespace vantrel::services::dialog {

std::shared_ptr<shell::ServiceModule> make_dialog_module();

}  // namespace vantrel::services::dialog
