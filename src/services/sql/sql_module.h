// The host service module "sql": SQLite files under $APPCONFIG through "plugin:sql|load|execute|select|close".
// No GTK here: the desktop shell and the loopback test host both add it through the ServiceModule interface.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "shell/service_module.h"

namespace vantrel::services::sql {

enum class MigrationKind { Up, Down };

// A versioned SQL text applied once per database, recorded with the SHA-384 of its exact bytes.
struct HostMigration {
  std::int64_t version = 0;
  std::string description;
  std::string sql;
  MigrationKind kind = MigrationKind::Up;
};

// The migrations registered under one connection string (compared as exact text, e.g. "sqlite:main.db").
struct HostMigrationSet {
  std::string db;
  std::vector<HostMigration> migrations;
};

// The program's one list: version 1 "create_initial_tables" (table `users`) under "sqlite:main.db".
std::vector<HostMigrationSet> program_host_migrations();

// The module "sql". `app_config_dir` is $APPCONFIG (created when missing, at the first opening);
// `migrations` are run at the first opening of their string in the process; `preload` is opened by setup(),
// in order, whose first failure is returned (fatal at start-up). exit() closes every pool.
// Commands run on a worker thread of the module and reply once; handle() never blocks.
std::shared_ptr<shell::ServiceModule> make_sql_module(std::filesystem::path app_config_dir,
                                                      std::vector<HostMigrationSet> migrations,
                                                      std::vector<std::string> preload);

}  // namespace vantrel::services::sql
