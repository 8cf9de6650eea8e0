// Worker threads that run posted tasks in order of arrival, with one stop rule for every service that keeps one
// (files, start at login, SQL's commands and connections). Standard library only.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace vantrel::services {

// `threads` workers take tasks first in, first out. Stopping refuses new tasks, runs every task already queued
// (so each request still gets its one reply), then joins the workers.
class WorkerQueue {
 public:
  explicit WorkerQueue(std::size_t threads = 1);
  ~WorkerQueue() { stop(); }
  WorkerQueue(const WorkerQueue&) = delete;
  WorkerQueue& operator=(const WorkerQueue&) = delete;

  // Queues `task`. False once the queue is stopping: the task is not run, and the caller answers for it.
  [[nodiscard]] bool post(std::function<void()> task);
  // False once the queue is stopping: a task posted now would not run.
  bool accepting();
  // Refuses new tasks, lets the workers finish what is queued and joins them. Safe to call twice; a task that
  // calls it does not wait for its own worker.
  void stop();

 private:
  void loop();

  std::mutex mutex_;
  std::condition_variable ready_;
  std::deque<std::function<void()>> tasks_;
  bool stopping_ = false;
  std::vector<std::thread> threads_;  // last: started once everything above exists
};

}  // namespace vantrel::services
