// Worker threads that run posted tasks in order of arrival, and a lock that serves its waiters in order of arrival.
// Standard library only: the SQL service's connections and commands are built on these two.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace vantrel::services::sql {

// `threads` workers take tasks first in, first out. The destructor runs what is still queued, then joins.
class WorkerQueue {
 public:
  explicit WorkerQueue(std::size_t threads = 1);
  ~WorkerQueue();
  WorkerQueue(const WorkerQueue&) = delete;
  WorkerQueue& operator=(const WorkerQueue&) = delete;

  // False when the queue is stopping (the task is not run).
  bool post(std::function<void()> task);

 private:
  void loop();

  std::mutex mutex_;
  std::condition_variable ready_;
  std::deque<std::function<void()>> tasks_;
  bool stopping_ = false;
  std::vector<std::thread> threads_;
};

// A mutex whose waiters get it in the order in which they asked (a ticket lock). Meets BasicLockable.
class FairMutex {
 public:
  void lock() {
    std::unique_lock lk(mutex_);
    const std::uint64_t mine = next_ticket_++;
    turn_.wait(lk, [&] { return serving_ == mine; });
  }
  void unlock() {
    std::lock_guard lk(mutex_);
    ++serving_;
    turn_.notify_all();
  }

 private:
  std::mutex mutex_;
  std::condition_variable turn_;
  std::uint64_t next_ticket_ = 0;
  std::uint64_t serving_ = 0;
};

}  // namespace vantrel::services::sql
