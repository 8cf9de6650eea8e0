// Host migrations: versioned SQL texts applied once per database and recorded in a bookkeeping table.
// No GTK here; the SQL service applies a connection string's list the first time it opens that string.
#pragma once

#include <string_view>
#include <vector>

#include "core/result.h"
#include "services/sql/pool.h"
#include "services/sql/sql_module.h"

namespace vantrel::services::sql {

// Written into every database that has host migrations: never rename it once databases exist.
inline constexpr std::string_view kHostMigrationTable = "_host_migrations";

// SHA-384 of the exact bytes (48 bytes).
std::vector<unsigned char> sha384(std::string_view bytes);

// Applies the Up entries of `migrations`, in list order, on one connection of `pool`. Refuses, and changes
// nothing more, when a recorded version is partial, unknown to the list or recorded with another checksum;
// a migration that fails leaves neither its tables nor its row. Fails with the refusal or error text.
Result<void> apply_host_migrations(Pool& pool, const std::vector<HostMigration>& migrations);

}  // namespace vantrel::services::sql
