// The window shell's builder: the per-process invoke key, the setup hook and the ordered service modules.
// No GTK here; src/shell/gtk builds the running shell from it.
#pragma once

#include <functional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.h"
#include "shell/service_module.h"

namespace vantrel::context {
struct AppContext;
}

namespace vantrel::shell {

// A failure that ends start-up with exit code 101; its text is the report's message.
class FatalError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The shell's own name, reserved like "core" for its core services.
inline constexpr std::string_view kShellName = "vantrel";

// Throws FatalError("valid plugin ...") when `name` is reserved or empty.
void check_module_name(std::string_view name);

// What the setup hook may do with the application once its window exists.
class RunningApp {
 public:
  virtual ~RunningApp() = default;
  virtual const context::AppContext& context() const = 0;
  // Sets `module` up at once and, when that succeeds, registers it (replacing one of the same name).
  // Answers the set-up's error otherwise; the module is then dropped. Main thread only.
  virtual Result<void> add_module(ServiceModulePtr module) = 0;
};

using SetupHook = std::function<Result<void>(RunningApp&)>;

// Z85 (ZeroMQ RFC 32) of `bytes`, whose size must be a multiple of 4; throws std::invalid_argument otherwise.
std::string z85_encode(std::span<const unsigned char> bytes);

class AppBuilder {
 public:
  // Makes a fresh invoke key: 16 random bytes as 20 Z85 characters. Throws FatalError when the random
  // source gives no bytes.
  AppBuilder();
  // For tests: a builder with a given key.
  explicit AppBuilder(std::string invoke_key);

  const std::string& invoke_key() const { return invoke_key_; }

  // Installs the setup hook, replacing the one before; until then the hook does nothing.
  AppBuilder& setup(SetupHook hook);
  const SetupHook& setup_hook() const { return setup_hook_; }

  // Appends `module`; an earlier module of the same name is removed first. Throws FatalError("valid plugin ...")
  // for a reserved name.
  AppBuilder& add_module(ServiceModulePtr module);
  const std::vector<ServiceModulePtr>& modules() const { return modules_; }

 private:
  std::string invoke_key_;
  SetupHook setup_hook_;
  std::vector<ServiceModulePtr> modules_;
};

}  // namespace vantrel::shell
