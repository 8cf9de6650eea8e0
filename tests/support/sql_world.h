// What the bench and the fuzz targets send SQL commands to, set up once: the program's grant, a registry with
// the real SQL module, on a scratch folder of its own. Test-only, header-only; no GoogleTest (fuzz has none).
#pragma once

#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "context/permission_authority.h"
#include "services/sql/sql_module.h"
#include "shell/dispatch.h"

namespace vantrel::testing_support {

// Ends the program when the folder or the module cannot be made: a bench or a fuzz run without them means nothing.
struct SqlWorld {
  context::PermissionAuthority authority{context::permission_manifests(), context::command_grant()};
  shell::ModuleRegistry modules;
  std::filesystem::path folder;

  explicit SqlWorld(const std::string& prefix) {
    std::string tmpl = (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
    if (mkdtemp(tmpl.data()) == nullptr) std::abort();
    folder = tmpl;
    auto sql = services::sql::make_sql_module(folder, services::sql::program_host_migrations(), {});
    if (!sql->setup()) std::abort();
    modules.add(sql);
  }
  ~SqlWorld() {
    for (const auto& module : modules.modules()) module->exit();
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
  }
  SqlWorld(const SqlWorld&) = delete;
  SqlWorld& operator=(const SqlWorld&) = delete;

  // The dispatch context of a window "main" whose page holds `key`.
  shell::Context context(const std::string& key, const std::string& origin) const {
    return shell::Context{key, origin, &authority, &modules};
  }
};

}  // namespace vantrel::testing_support
