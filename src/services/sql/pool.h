// A pool of connections to one database file: at most 10, waiters served in order of arrival.
// No GTK here; the SQL service keeps one pool per connection string.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "core/result.h"
#include "services/sql/connection.h"

namespace vantrel::services::sql {

struct PoolOptions {
  std::size_t max_connections = 10;
  std::chrono::milliseconds acquire_timeout{std::chrono::seconds(30)};
  std::chrono::milliseconds idle_timeout{std::chrono::seconds(600)};
  std::chrono::milliseconds max_lifetime{std::chrono::seconds(1800)};
};

class Pool;

// A connection taken from a pool; it goes back when the lease ends.
class Lease {
 public:
  Lease(std::shared_ptr<Pool> pool, std::unique_ptr<Connection> connection);
  Lease(Lease&&) noexcept = default;
  Lease& operator=(Lease&&) = delete;
  ~Lease();
  // Ends the lease on the connection's own worker, which cannot close its own connection: it goes back idle even
  // when past its lifetime or its pool closed meanwhile, and the next acquisition or the close closes it there.
  void end_on_worker();
  Connection& operator*() { return *connection_; }
  Connection* operator->() { return connection_.get(); }

 private:
  std::shared_ptr<Pool> pool_;
  std::unique_ptr<Connection> connection_;
};

class Pool : public std::enable_shared_from_this<Pool> {
 public:
  // Opens the first connection at once and keeps it idle. On failure: the database error of that opening.
  static Result<std::shared_ptr<Pool>> create(std::filesystem::path file, PoolOptions options = {});
  ~Pool();

  // Waits, in order of arrival, up to the acquire time-out. Fails with "pool timed out while waiting for an open
  // connection", "attempted to acquire a connection on a closed pool", or the error of opening a new connection.
  Result<Lease> acquire();

  // What acquire() would hand out when it can do so at once: the pool open, nobody waiting, no idle connection
  // past its time, and the most recently used idle one clean (see Connection::check). Otherwise nothing, and the
  // caller takes acquire()'s way. Never waits beyond the pool's own lock.
  std::optional<Lease> try_acquire();

  // Refuses new acquisitions, waits until every leased connection is back, and closes all of them. With
  // `interrupt`, the statements of the leased connections are interrupted until they are back, so a statement
  // that never ends cannot hold the close up.
  void close(bool interrupt = false);
  bool closed() const;

  // Connections open now, leased or idle (for tests).
  std::size_t size() const;

 private:
  friend class Lease;
  struct Idle {
    std::unique_ptr<Connection> connection;
    std::chrono::steady_clock::time_point since;
  };
  Pool(std::filesystem::path file, PoolOptions options) : file_(std::move(file)), options_(options) {}
  void release(std::unique_ptr<Connection> connection);
  void put_back(std::unique_ptr<Connection> connection);
  bool expired(const Connection& connection, std::chrono::steady_clock::time_point now) const;
  std::vector<std::unique_ptr<Connection>> take_stale_idle(std::chrono::steady_clock::time_point now);

  const std::filesystem::path file_;
  const PoolOptions options_;
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<std::uint64_t> waiting_;
  std::uint64_t next_ticket_ = 0;
  std::vector<Idle> idle_;
  std::size_t open_ = 0;             // connections that exist, leased or idle, or being opened
  std::size_t leased_ = 0;           // connections handed out and not yet back
  std::vector<Connection*> in_use_;  // the leased connections that exist, for an interrupting close
  bool closed_ = false;
};

}  // namespace vantrel::services::sql
