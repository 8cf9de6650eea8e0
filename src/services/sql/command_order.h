// The order in which the SQL service carries out execute, select and close. Standard library only.
//
// The contract:
// - Arrival order. A command's place in line (its ticket) is taken when the module receives it, under the arrival
//   lock and together with its queueing, so commands run, and answer, in the order in which they arrived. Load is
//   not in line: it opens its database beside the others and takes a turn only to store the pool.
// - One command at a time. A command holds the turn from the moment its ticket is served until its answer has gone
//   out; only the holder reads or changes the service's databases. A ticket that will never be waited for is
//   given up, and its turn is skipped.
// - Who calls SQLite: only a connection's own worker. A command whose turn has come as it arrives, and whose
//   database has a clean idle connection, goes straight to that connection's worker, which answers and ends the
//   turn (the straight path, in flight until then). Any other command waits on the module's runtime worker for
//   its turn, leases a connection there and waits for that connection's worker to run it.
// - Exit. The service interrupts and closes every pool, so a statement that never ends cannot hold the exit up;
//   commands still in line then run in order and answer with the closed pool's error, and a command the module's
//   workers refuse once they have stopped gives up its place and is answered as refused. The service goes only
//   after every command in flight on the straight path has landed.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <utility>
#include <vector>

namespace vantrel::services::sql {

class CommandOrder {
 public:
  using Ticket = std::uint64_t;
  // Ends the turn of a command on the straight path, once its answer has gone out; called on its connection's
  // worker.
  using Finish = std::function<void()>;

  // A command as it arrives: its ticket is taken, then `straight(ticket)` may start it at once (see
  // start_straight); otherwise `post` is given a task that waits for the turn, runs the function `make_in_turn()`
  // answers and ends the turn. False when `post` refuses the task: the place is given up, and the caller answers
  // for the command. Nothing is copied for the queue unless the command has to wait.
  template <class Straight, class Post, class MakeInTurn>
  bool arrive(const Straight& straight, const Post& post, const MakeInTurn& make_in_turn) {
    std::lock_guard arrival(arrival_);
    const Ticket ticket = take();
    if (straight(ticket)) return true;
    // What make_in_turn() captures keeps the owner of this order alive until the task has run.
    if (post([this, ticket, in_turn = make_in_turn()]() mutable {
          wait(ticket);
          in_turn();
          end();
        })) {
      return true;
    }
    abandon(ticket);
    return false;
  }

  // The straight path: when `ticket`'s turn has come, `start(finish)` hands the command to a connection's worker,
  // which calls `finish` after answering. False when the turn has not come or `start` could not (nothing
  // started, and the ticket still holds its place, or its turn, to be waited for).
  template <class Start>
  bool start_straight(Ticket ticket, const Start& start) {
    if (!ready(ticket)) return false;
    take_off();
    // The answer goes out before the turn ends, so answers keep the order of arrival too.
    if (start(Finish([this] {
          end();
          land();
        }))) {
      return true;
    }
    land();
    return false;
  }

  // Waits until every command started on the straight path has finished.
  void wait_landed();

  // The turn itself, served by ticket in order of asking; it may be ended on another thread than the one that
  // waited for it. A place can be taken without waiting, and waited for later.
  Ticket take();
  // True when `ticket`'s turn has come: it then holds the turn until end().
  bool ready(Ticket ticket);
  void wait(Ticket ticket);
  void end();
  // A place in line that will never be waited for: its turn is skipped.
  void abandon(Ticket ticket);

  // A turn taken and waited for at once, for the service's own callers (BasicLockable).
  void lock() { wait(take()); }
  void unlock() { end(); }

 private:
  void skip_abandoned();  // with mutex_ held
  void take_off();
  void land();

  // Held while a command takes its ticket and is queued, so the runtime worker meets the tickets in their order.
  std::mutex arrival_;

  std::mutex mutex_;
  std::condition_variable turn_;
  Ticket next_ticket_ = 0;
  Ticket serving_ = 0;
  std::vector<Ticket> abandoned_;

  std::mutex flight_mutex_;
  std::condition_variable flight_landed_;
  std::size_t in_flight_ = 0;
};

}  // namespace vantrel::services::sql
