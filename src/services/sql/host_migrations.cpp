// Host migrations: the bookkeeping table, SHA-384 checksums, the refusals, and the program's one migration.
// No GTK here; GLib, which the window loads anyway, computes the digests (libcrypto for one digest at start
// cost the host about 1.4 MiB of resident pages, mostly its relocations).
#include "services/sql/host_migrations.h"

#include <glib.h>
#include <sqlite3.h>

#include <chrono>
#include <map>
#include <string>

namespace vantrel::services::sql {

namespace {

// Brings a database up to date with a list of migrations. apply_host_migrations leases one
// connection and runs apply_on on its worker, which creates the bookkeeping table, reads the
// recorded versions into a map and compares them with the list. Each Up entry not yet recorded
// goes through apply_one, which commits its SQL and its row in one transaction. The checksum ties
// a row to the exact text that ran, so a later edit is noticed. The first error ends the run, and
// entries committed before it stay applied.
const std::string kTable(kHostMigrationTable);

Error migrations_error(sqlite3* db) {
  return make_error("sql", "while executing migrations: " + database_error(db).text);
}

// SQLite rolls back by itself on some errors. Autocommit is then on again, and a ROLLBACK would
// only fail.
void roll_back(sqlite3* db) {
  if (!sqlite3_get_autocommit(db)) sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
}

// Finalizes on every return path; finalizing null does nothing, so a failed prepare needs no
// special case.
struct Statement {
  sqlite3_stmt* handle = nullptr;
  ~Statement() { sqlite3_finalize(handle); }
};

Result<void> exec(sqlite3* db, const std::string& sql) {
  if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK) return migrations_error(db);
  return {};
}

using Recorded = std::map<std::int64_t, std::vector<unsigned char>>;

Result<void> read_recorded(sqlite3* db, Recorded& recorded) {
  Statement partial;
  const std::string partial_sql = "SELECT version FROM " + kTable + " WHERE success = false ORDER BY version LIMIT 1";
  if (sqlite3_prepare_v2(db, partial_sql.c_str(), -1, &partial.handle, nullptr) != SQLITE_OK) {
    return migrations_error(db);
  }
  const int rc = sqlite3_step(partial.handle);
  // Checked before any migration runs; of several unsuccessful rows, the lowest version is the one
  // named.
  if (rc == SQLITE_ROW) {
    return make_error("sql", "migration " + std::to_string(sqlite3_column_int64(partial.handle, 0)) +
                                 " is partially applied; fix and remove row from `" + kTable + "` table");
  }
  if (rc != SQLITE_DONE) return migrations_error(db);

  Statement all;
  const std::string all_sql = "SELECT version, checksum FROM " + kTable + " ORDER BY version";
  if (sqlite3_prepare_v2(db, all_sql.c_str(), -1, &all.handle, nullptr) != SQLITE_OK) return migrations_error(db);
  int step = SQLITE_ROW;
  while ((step = sqlite3_step(all.handle)) == SQLITE_ROW) {
    // The bytes belong to SQLite and last only until the next step, so they are copied. An empty
    // blob comes back as null with size 0 and gives an empty vector.
    const auto* bytes = static_cast<const unsigned char*>(sqlite3_column_blob(all.handle, 1));
    const auto size = static_cast<std::size_t>(sqlite3_column_bytes(all.handle, 1));
    recorded[sqlite3_column_int64(all.handle, 0)] = std::vector<unsigned char>(bytes, bytes + size);
  }
  if (step != SQLITE_DONE) return migrations_error(db);
  return {};
}

// The SQL text runs between this BEGIN and COMMIT, so it must not begin or commit a transaction
// itself: that would part the migration from its row.
Result<void> apply_one(sqlite3* db, const HostMigration& migration, const std::vector<unsigned char>& checksum) {
  if (auto begun = exec(db, "BEGIN"); !begun) return begun;
  const auto started = std::chrono::steady_clock::now();
  if (sqlite3_exec(db, migration.sql.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK) {
    // The message is read before the rollback, since a later call on the handle replaces it.
    Error error = make_error(
        "sql", "while executing migration " + std::to_string(migration.version) + ": " + database_error(db).text);
    roll_back(db);
    return error;
  }
  {
    // The row is written inside the migration's transaction, with -1 as its time until the commit
    // has been measured. The block finalizes the insert before COMMIT.
    Statement insert;
    const std::string sql = "INSERT INTO " + kTable +
                            " (version, description, success, checksum, execution_time) VALUES (?1, ?2, TRUE, ?3, -1)";
    // The chain stops at the first call that fails, so the handle still holds that call's error
    // for migrations_error.
    const bool done = sqlite3_prepare_v2(db, sql.c_str(), -1, &insert.handle, nullptr) == SQLITE_OK &&
                      sqlite3_bind_int64(insert.handle, 1, migration.version) == SQLITE_OK &&
                      sqlite3_bind_text64(insert.handle, 2, migration.description.data(), migration.description.size(),
                                          SQLITE_TRANSIENT, SQLITE_UTF8) == SQLITE_OK &&
                      sqlite3_bind_blob64(insert.handle, 3, checksum.data(), checksum.size(), SQLITE_TRANSIENT) ==
                          SQLITE_OK &&
                      sqlite3_step(insert.handle) == SQLITE_DONE;
    if (!done) {
      Error error = migrations_error(db);
      roll_back(db);
      return error;
    }
  }
  // A failed COMMIT, on a busy database for instance, can leave the transaction open, hence the
  // rollback here too.
  if (sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK) {
    Error error = migrations_error(db);
    roll_back(db);
    return error;
  }
  // Nanoseconds from just after BEGIN to just after COMMIT. The commit is part of the figure, so
  // it can only be stored by a separate update.
  const auto elapsed =
      std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - started).count();
  Statement update;
  const std::string sql = "UPDATE " + kTable + " SET execution_time = ?1 WHERE version = ?2";
  const bool updated = sqlite3_prepare_v2(db, sql.c_str(), -1, &update.handle, nullptr) == SQLITE_OK &&
                       sqlite3_bind_int64(update.handle, 1, elapsed) == SQLITE_OK &&
                       sqlite3_bind_int64(update.handle, 2, migration.version) == SQLITE_OK &&
                       sqlite3_step(update.handle) == SQLITE_DONE;
  // The migration is already committed here: this error ends the run, but the next run finds the
  // row and skips the entry.
  if (!updated) return migrations_error(db);
  return {};
}

Result<void> apply_on(sqlite3* db, const std::vector<HostMigration>& migrations) {
  if (auto created = exec(db, "CREATE TABLE IF NOT EXISTS " + kTable +
                                  " (\n"
                                  "    version BIGINT PRIMARY KEY,\n"
                                  "    description TEXT NOT NULL,\n"
                                  "    installed_on TIMESTAMP NOT NULL DEFAULT CURRENT_TIMESTAMP,\n"
                                  "    success BOOLEAN NOT NULL,\n"
                                  "    checksum BLOB NOT NULL,\n"
                                  "    execution_time BIGINT NOT NULL\n"
                                  ");");
      !created) {
    return created;
  }
  Recorded recorded;
  if (auto read = read_recorded(db, recorded); !read) return read;

  // Points into `migrations`, which must stay unchanged meanwhile. Only Up entries count as known.
  std::map<std::int64_t, const HostMigration*> known;
  for (const auto& m : migrations) {
    if (m.kind == MigrationKind::Up) known[m.version] = &m;
  }
  // Every recorded version is looked up before anything is applied. With 1 and 2 recorded and only
  // 1 in the list, the run is refused for 2.
  for (const auto& [version, checksum] : recorded) {
    if (!known.count(version)) {
      return make_error("sql", "migration " + std::to_string(version) +
                                   " was previously applied but is missing in the resolved migrations");
    }
  }
  for (const auto& m : migrations) {
    if (m.kind != MigrationKind::Up) continue;
    const auto checksum = sha384(m.sql);
    // `recorded` is not updated as entries are applied, so versions must be unique in the list: a
    // second new entry with the same version would fail on the primary key and be rolled back.
    if (auto found = recorded.find(m.version); found != recorded.end()) {
      // Found only when the loop gets here, so new entries earlier in the list are already applied
      // by then.
      if (found->second != checksum) {
        return make_error("sql",
                          "migration " + std::to_string(m.version) + " was previously applied but has been modified");
      }
      continue;
    }
    if (auto applied = apply_one(db, m, checksum); !applied) return applied;
  }
  return {};
}

}  // namespace

std::vector<unsigned char> sha384(std::string_view bytes) {
  GChecksum* checksum = g_checksum_new(G_CHECKSUM_SHA384);
  g_checksum_update(checksum, reinterpret_cast<const guchar*>(bytes.data()), static_cast<gssize>(bytes.size()));
  std::vector<unsigned char> digest(static_cast<std::size_t>(g_checksum_type_get_length(G_CHECKSUM_SHA384)));
  // In: the room in the buffer. Out: the bytes written, to which the vector is then cut.
  gsize size = digest.size();
  g_checksum_get_digest(checksum, digest.data(), &size);
  g_checksum_free(checksum);
  digest.resize(size);
  return digest;
}

Result<void> apply_host_migrations(Pool& pool, const std::vector<HostMigration>& migrations) {
  auto lease = pool.acquire();
  if (!lease) return lease.error();
  // The list can be captured by reference because the call returns only with the work's result;
  // the lease is held until then.
  return lease.value()->with_handle(
      [&migrations](sqlite3* db, StatementCache&) -> Result<void> { return apply_on(db, migrations); });
}

// A schema change needs a new entry with its own version; editing the text of version 1 would make
// databases that recorded it refuse to migrate.
std::vector<HostMigrationSet> program_host_migrations() {
  // The exact bytes are checksummed into every main.db: blanks and line feeds included, never reformat them.
  HostMigration create_users{1, "create_initial_tables",
                             "\n          CREATE TABLE users (id INTEGER PRIMARY KEY, name TEXT);\n        ",
                             MigrationKind::Up};
  return {HostMigrationSet{"sqlite:main.db", {std::move(create_users)}}};
}

}  // namespace vantrel::services::sql
