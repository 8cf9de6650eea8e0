// The modules by name, and the names whose set-up failed. No GTK here.
#include "shell/module_registry.h"

#include <algorithm>

namespace vantrel::shell {

void ModuleRegistry::add(ServiceModulePtr module) {
  std::lock_guard lock(mutex_);
  std::string name(module->name());
  // A replaced module leaves its old place and the new one goes to the end, so modules() lists it
  // last.
  std::erase_if(modules_, [&](const ServiceModulePtr& m) { return m->name() == name; });
  // A successful add also withdraws an earlier failure mark for that name.
  std::erase(unavailable_, name);
  modules_.push_back(std::move(module));
}

void ModuleRegistry::mark_unavailable(std::string name) {
  std::lock_guard lock(mutex_);
  if (std::find(unavailable_.begin(), unavailable_.end(), name) == unavailable_.end())
    unavailable_.push_back(std::move(name));
}

ServiceModulePtr ModuleRegistry::find(std::string_view name) const {
  std::lock_guard lock(mutex_);
  for (const auto& module : modules_)
    if (module->name() == name) return module;
  return nullptr;
}

bool ModuleRegistry::unavailable(std::string_view name) const {
  std::lock_guard lock(mutex_);
  return std::find(unavailable_.begin(), unavailable_.end(), name) != unavailable_.end();
}

// Answers a copy made under the lock: the caller can walk it without holding the mutex, and a
// later add does not change it.
std::vector<ServiceModulePtr> ModuleRegistry::modules() const {
  std::lock_guard lock(mutex_);
  return modules_;
}

}  // namespace vantrel::shell
