// Worker threads that run posted tasks in order of arrival, and their one stop rule.
// Standard library only.
#include "services/worker_queue.h"

namespace vantrel::services {

WorkerQueue::WorkerQueue(std::size_t threads) {
  if (threads == 0) threads = 1;
  threads_.reserve(threads);
  for (std::size_t i = 0; i < threads; ++i) threads_.emplace_back([this] { loop(); });
}

bool WorkerQueue::post(std::function<void()> task) {
  {
    std::lock_guard lk(mutex_);
    if (stopping_) return false;
    tasks_.push_back(std::move(task));
  }
  ready_.notify_one();
  return true;
}

bool WorkerQueue::accepting() {
  std::lock_guard lk(mutex_);
  return !stopping_;
}

void WorkerQueue::stop() {
  {
    std::lock_guard lk(mutex_);
    stopping_ = true;
  }
  ready_.notify_all();
  for (auto& t : threads_) {
    if (t.joinable() && t.get_id() != std::this_thread::get_id()) t.join();
  }
}

void WorkerQueue::loop() {
  for (;;) {
    std::function<void()> task;
    {
      std::unique_lock lk(mutex_);
      ready_.wait(lk, [&] { return stopping_ || !tasks_.empty(); });
      // Queued work is still done when stopping, so every request gets its one reply.
      if (tasks_.empty()) return;
      task = std::move(tasks_.front());
      tasks_.pop_front();
    }
    task();
  }
}

}  // namespace vantrel::services
