// A pool of connections to one database file: at most 10, waiters served in order of arrival.
// No GTK here. Connections are opened and closed outside the pool's lock, since each joins a worker thread.
#include "services/sql/pool.h"

#include <algorithm>

namespace vantrel::services::sql {

namespace {
// Hands out connections as leases and takes them back, with one mutex guarding the idle list, the
// line of waiters and the counts. A connection is either idle or leased, and `open_` is the sum of
// both whenever the mutex is free. acquire() waits for its turn, reserves a place under the lock
// and opens or checks the connection after it; release() or put_back() returns it and wakes the
// waiters. close() refuses new leases, waits for the current ones and then closes what is idle.
constexpr const char* kTimedOut = "pool timed out while waiting for an open connection";
constexpr const char* kClosed = "attempted to acquire a connection on a closed pool";
}  // namespace

Lease::Lease(std::shared_ptr<Pool> pool, std::unique_ptr<Connection> connection)
    : pool_(std::move(pool)), connection_(std::move(connection)) {}

Lease::~Lease() {
  if (pool_ && connection_) pool_->release(std::move(connection_));
}

// For use on the connection's own worker: put_back() never closes a connection, whereas release()
// may, and a worker cannot join itself. The destructor then has nothing left to do.
void Lease::end_on_worker() {
  if (pool_ && connection_) pool_->put_back(std::move(connection_));
  pool_.reset();
}

// Opening the first connection here makes a bad file fail at once instead of at the first
// acquire().
Result<std::shared_ptr<Pool>> Pool::create(std::filesystem::path file, PoolOptions options) {
  auto first = Connection::open(file);
  if (!first) return first.error();
  std::shared_ptr<Pool> pool(new Pool(std::move(file), options));
  pool->idle_.push_back(Idle{std::move(first).value(), std::chrono::steady_clock::now()});
  pool->open_ = 1;
  return pool;
}

Pool::~Pool() { close(); }

bool Pool::expired(const Connection& connection, std::chrono::steady_clock::time_point now) const {
  return now - connection.opened_at() >= options_.max_lifetime;
}

// Needs the mutex held. The connections returned no longer count as open: with 10 open and 2
// stale, `open_` drops to 8 and a waiter may open a new one. The caller destroys them after
// unlocking.
std::vector<std::unique_ptr<Connection>> Pool::take_stale_idle(std::chrono::steady_clock::time_point now) {
  std::vector<std::unique_ptr<Connection>> stale;
  auto keep = std::partition(idle_.begin(), idle_.end(), [&](const Idle& idle) {
    return now - idle.since < options_.idle_timeout && !expired(*idle.connection, now);
  });
  for (auto it = keep; it != idle_.end(); ++it) stale.push_back(std::move(it->connection));
  idle_.erase(keep, idle_.end());
  open_ -= stale.size();
  return stale;
}

Result<Lease> Pool::acquire() {
  std::unique_ptr<Connection> connection;
  // Declared outside the locked block, so on an early return too the lock is released before these
  // are closed.
  std::vector<std::unique_ptr<Connection>> stale;
  {
    std::unique_lock lk(mutex_);
    if (closed_) return make_error("sql", kClosed);
    const std::uint64_t mine = next_ticket_++;
    waiting_.push_back(mine);
    // Limits the wait for a turn only, not the check or the opening that follows.
    const auto deadline = std::chrono::steady_clock::now() + options_.acquire_timeout;
    const auto my_turn = [&] {
      if (closed_) return true;
      if (waiting_.front() != mine) return false;
      for (auto& c : take_stale_idle(std::chrono::steady_clock::now())) stale.push_back(std::move(c));
      return !idle_.empty() || open_ < options_.max_connections;
    };
    const bool served = changed_.wait_until(lk, deadline, my_turn);
    // Leaves the line whether served, timed out or closed; a ticket left at the front would block
    // everyone behind it. The notify lets the new front look again.
    waiting_.erase(std::find(waiting_.begin(), waiting_.end(), mine));
    changed_.notify_all();
    if (closed_) return make_error("sql", kClosed);
    if (!served) return make_error("sql", kTimedOut);
    if (!idle_.empty()) {
      connection = std::move(idle_.back().connection);  // the most recently used one
      idle_.pop_back();
    } else {
      // Reserves the place before opening: at 9 of 10, two threads cannot both go on to open the
      // tenth.
      ++open_;
    }
    ++leased_;
  }
  stale.clear();
  // An idle connection is checked before it is handed out; a bad one is replaced by a new one.
  if (connection && !connection->check()) connection.reset();
  if (!connection) {
    auto opened = Connection::open(file_);
    if (!opened) {
      // Gives the reserved place back, also when it came from a bad idle connection, so that a
      // waiter can use it.
      std::lock_guard lk(mutex_);
      --open_;
      --leased_;
      changed_.notify_all();
      return opened.error();
    }
    connection = std::move(opened).value();
  }
  {
    std::lock_guard lk(mutex_);
    in_use_.push_back(connection.get());
  }
  return Lease(shared_from_this(), std::move(connection));
}

// Never waits in line, opens or closes. It gives up when others are waiting, so as not to overtake
// them, and when any idle connection is stale, since closing one is left to acquire() and
// release().
std::optional<Lease> Pool::try_acquire() {
  std::lock_guard lk(mutex_);
  if (closed_ || !waiting_.empty() || idle_.empty()) return std::nullopt;
  const auto now = std::chrono::steady_clock::now();
  for (const Idle& idle : idle_) {
    if (now - idle.since >= options_.idle_timeout || expired(*idle.connection, now)) return std::nullopt;
  }
  if (!idle_.back().connection->clean()) return std::nullopt;
  std::unique_ptr<Connection> connection = std::move(idle_.back().connection);
  idle_.pop_back();
  ++leased_;
  in_use_.push_back(connection.get());
  return Lease(shared_from_this(), std::move(connection));
}

void Pool::put_back(std::unique_ptr<Connection> connection) {
  std::lock_guard lk(mutex_);
  --leased_;
  // Must come before the move, which empties `connection`.
  std::erase(in_use_, connection.get());
  idle_.push_back(Idle{std::move(connection), std::chrono::steady_clock::now()});
  changed_.notify_all();
}

void Pool::release(std::unique_ptr<Connection> connection) {
  // Outlives the lock below, so the connections in it are closed after unlocking.
  std::vector<std::unique_ptr<Connection>> to_close;
  {
    std::lock_guard lk(mutex_);
    --leased_;
    std::erase(in_use_, connection.get());
    const auto now = std::chrono::steady_clock::now();
    if (closed_ || expired(*connection, now)) {
      to_close.push_back(std::move(connection));
      --open_;
    } else {
      idle_.push_back(Idle{std::move(connection), now});
    }
    auto stale = take_stale_idle(now);
    for (auto& c : stale) to_close.push_back(std::move(c));
    changed_.notify_all();
  }
}

// Must not be called by a thread that holds a lease, as the wait for `leased_` to reach 0 would
// never end. A repeated call finds nothing idle and returns.
void Pool::close(bool interrupt) {
  std::vector<Idle> to_close;
  {
    std::unique_lock lk(mutex_);
    closed_ = true;
    changed_.notify_all();
    if (interrupt) {
      // Again and again: a command may start its next statement after the one that was interrupted.
      while (!changed_.wait_for(lk, std::chrono::milliseconds(20), [&] { return leased_ == 0; })) {
        // Holding the mutex keeps these pointers valid: a connection leaves `in_use_` under it
        // before it can be closed.
        for (Connection* connection : in_use_) connection->interrupt();
      }
    }
    changed_.wait(lk, [&] { return leased_ == 0; });
    to_close = std::move(idle_);
    idle_.clear();
    open_ -= to_close.size();
  }
}

bool Pool::closed() const {
  std::lock_guard lk(mutex_);
  return closed_;
}

// Counts idle and leased connections, including one still being opened.
std::size_t Pool::size() const {
  std::lock_guard lk(mutex_);
  return open_;
}

}  // namespace vantrel::services::sql
