// The service modules the dispatcher hands commands to, by name. No GTK here.
#pragma once

#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "shell/service_module.h"

namespace vantrel::shell {

// Thread-safe: a module may be added while running (the start-at-login module is added once the window exists).
class ModuleRegistry {
 public:
  // Adds `module`; one of the same name is replaced.
  void add(ServiceModulePtr module);
  // Records that the set-up of the module `name` failed: its commands answer "plugin <name> not found".
  void mark_unavailable(std::string name);
  ServiceModulePtr find(std::string_view name) const;
  bool unavailable(std::string_view name) const;
  // Every module, in the order added.
  std::vector<ServiceModulePtr> modules() const;

 private:
  mutable std::mutex mutex_;
  std::vector<ServiceModulePtr> modules_;
  std::vector<std::string> unavailable_;
};

}  // namespace vantrel::shell
