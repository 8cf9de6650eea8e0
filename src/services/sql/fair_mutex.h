// A lock that serves its waiters in order of arrival, on which the SQL service's order of commands is built.
// Standard library only.
#pragma once

#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <vector>

namespace vantrel::services::sql {

// A mutex whose waiters get it in the order in which they asked (a ticket lock). Meets BasicLockable; it may be
// unlocked from another thread than the one that locked it. A place in line can be taken without waiting, and
// waited for later, so the order is the order of asking even when the wait happens elsewhere.
class FairMutex {
 public:
  using Ticket = std::uint64_t;

  Ticket take() {
    std::lock_guard lk(mutex_);
    return next_ticket_++;
  }
  // True when `ticket`'s turn has come; it then holds the mutex until unlock().
  bool ready(Ticket ticket) {
    std::lock_guard lk(mutex_);
    return serving_ == ticket;
  }
  void wait(Ticket ticket) {
    std::unique_lock lk(mutex_);
    turn_.wait(lk, [&] { return serving_ == ticket; });
  }
  // A place in line that will never be waited for: its turn is skipped.
  void abandon(Ticket ticket) {
    std::lock_guard lk(mutex_);
    abandoned_.push_back(ticket);
    skip_abandoned();
  }
  void lock() { wait(take()); }
  void unlock() {
    std::lock_guard lk(mutex_);
    ++serving_;
    skip_abandoned();
  }

 private:
  void skip_abandoned() {
    for (auto found = std::find(abandoned_.begin(), abandoned_.end(), serving_); found != abandoned_.end();
         found = std::find(abandoned_.begin(), abandoned_.end(), serving_)) {
      abandoned_.erase(found);
      ++serving_;
    }
    turn_.notify_all();
  }

  std::mutex mutex_;
  std::condition_variable turn_;
  std::uint64_t next_ticket_ = 0;
  std::uint64_t serving_ = 0;
  std::vector<Ticket> abandoned_;
};

}  // namespace vantrel::services::sql
