// The small behaviours of the configuration records; their values are generated from config/app.json.
// No GTK here.
#include "context/app_context.h"

namespace vantrel::context {

nlohmann::json ApplicationConfig::service_settings(std::string_view module) const {
  const auto it = services.find(std::string(module));
  return it == services.end() ? nlohmann::json() : it->second;
}

std::string SemanticVersion::text() const {
  std::string out = std::to_string(major) + "." + std::to_string(minor) + "." + std::to_string(patch);
  if (!pre_release.empty()) out += "-" + pre_release;
  if (!build.empty()) out += "+" + build;
  return out;
}

}  // namespace vantrel::context
