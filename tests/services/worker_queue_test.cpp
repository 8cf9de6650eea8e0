// The services' worker queue: order of arrival, and its one stop rule (queued work done, later work refused).
// Headless; standard library threads only.
#include "services/worker_queue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <mutex>
#include <vector>

namespace vantrel::services {
namespace {

TEST(WorkerQueue, RunsTasksInTheOrderTheyArrived) {
  std::vector<int> order;
  {
    WorkerQueue queue;
    for (int i = 0; i < 50; ++i) ASSERT_TRUE(queue.post([&order, i] { order.push_back(i); }));
  }
  ASSERT_EQ(order.size(), 50u);
  for (int i = 0; i < 50; ++i) EXPECT_EQ(order[i], i);
}

TEST(WorkerQueue, StoppingRunsWhatIsQueuedThenRefusesNewTasks) {
  WorkerQueue queue(2);
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  std::atomic<int> ran{0};
  for (int i = 0; i < 2; ++i)
    ASSERT_TRUE(queue.post([&, released] {
      released.wait();
      ++ran;
    }));
  for (int i = 0; i < 10; ++i) ASSERT_TRUE(queue.post([&] { ++ran; }));
  std::thread stopper([&] { queue.stop(); });
  // Until the stop has begun nothing is refused; from then on every post is.
  while (queue.accepting()) std::this_thread::yield();
  EXPECT_FALSE(queue.post([&] { ran += 100; }));
  release.set_value();
  stopper.join();
  EXPECT_EQ(ran, 12);
  queue.stop();  // a second stop does nothing
  EXPECT_FALSE(queue.post([&] { ran += 100; }));
  EXPECT_EQ(ran, 12);
}

TEST(WorkerQueue, ATaskMayStopItsOwnQueue) {
  WorkerQueue queue;
  std::promise<bool> refused;
  ASSERT_TRUE(queue.post([&] {
    queue.stop();
    refused.set_value(!queue.post([] {}));
  }));
  EXPECT_TRUE(refused.get_future().get());
}

}  // namespace
}  // namespace vantrel::services
