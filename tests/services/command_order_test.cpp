// The order of SQL commands on its own: places given up, the straight path's turn and landing.
// No SQLite here: the connections' workers are stood in for by plain threads.
#include <gtest/gtest.h>

#include <functional>
#include <future>
#include <thread>
#include <vector>

#include "services/sql/command_order.h"

using vantrel::services::sql::CommandOrder;

namespace {

TEST(CommandOrderTest, a_command_the_queue_refuses_gives_up_its_place_and_the_next_one_is_served) {
  CommandOrder order;
  std::vector<std::function<void()>> queued;
  const auto refuse = [](const std::function<void()>&) { return false; };
  const auto queue = [&](std::function<void()> task) {
    queued.push_back(std::move(task));
    return true;
  };
  const auto never_straight = [](CommandOrder::Ticket) { return false; };
  std::vector<int> ran;
  const auto in_turn = [&](int n) { return [&ran, n] { ran.push_back(n); }; };

  EXPECT_TRUE(order.arrive(never_straight, queue, [&] { return in_turn(1); }));
  EXPECT_FALSE(order.arrive(never_straight, refuse, [&] { return in_turn(2); }));
  EXPECT_TRUE(order.arrive(never_straight, queue, [&] { return in_turn(3); }));
  ASSERT_EQ(queued.size(), 2u);
  for (auto& task : queued) task();  // the second would wait for ever if the refused place still stood
  EXPECT_EQ(ran, (std::vector<int>{1, 3}));
  std::lock_guard turn(order);  // and the turn is free again
}

TEST(CommandOrderTest, a_straight_command_holds_the_turn_until_it_finishes_and_is_waited_for) {
  CommandOrder order;
  const auto first = order.take();
  const auto second = order.take();
  const auto start_nothing = [](const CommandOrder::Finish&) { return false; };
  EXPECT_FALSE(order.start_straight(second, start_nothing));  // not its turn
  EXPECT_FALSE(order.start_straight(first, start_nothing));   // its turn, but nothing started: still its turn
  EXPECT_TRUE(order.ready(first));

  std::promise<void> go;
  std::thread worker;
  ASSERT_TRUE(order.start_straight(first, [&](const CommandOrder::Finish& finish) {
    worker = std::thread([finish, started = go.get_future().share()] {
      started.wait();
      finish();
    });
    return true;
  }));
  EXPECT_FALSE(order.ready(second));
  go.set_value();
  order.wait_landed();
  EXPECT_TRUE(order.ready(second));
  worker.join();
  order.end();
}

}  // namespace
