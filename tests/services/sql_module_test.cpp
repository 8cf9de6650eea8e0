// The module "sql" as the dispatcher sees it: command names, arguments, replies on a worker, order of arrival.
// Headless; real SQLite files in a fresh temporary $APPCONFIG.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <future>
#include <mutex>
#include <thread>

#include "services/sql/sql_module.h"
#include "support/temp_folder.h"

namespace fs = std::filesystem;
using vantrel::Result;
using vantrel::services::sql::make_sql_module;
using vantrel::services::sql::program_host_migrations;
using vantrel::shell::CommandInput;
using vantrel::shell::Json;

namespace {

// Drives the module through handle, as the dispatcher would, and checks the replies and the
// database files left in a scratch folder. Simple tests go through call, which turns the callback
// into a blocking answer; those about order, threads and shutdown call handle themselves and
// gather replies under a mutex or in atomics. The fixture builds the module but does not run
// setup(), so a test that needs the preloaded database calls it first. TearDown calls exit()
// through module_, so a test that destroys the module must put a new one in its place.
class SqlModuleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = scratch_.path() / "config";  // not there yet: the module makes it
    module_ = make_sql_module(dir_, program_host_migrations(), {"sqlite:mydatabase.db"});
  }
  // Tests that already called exit() get a second call here, so exit() has to bear being repeated.
  void TearDown() override {
    module_->exit();
    module_.reset();
  }
  // Sends one command and blocks until its reply. The callback may hold the local promise by
  // reference because get() does not return before the reply is set. A command that is never
  // answered hangs the test here, and a second answer would make set_value throw.
  Result<Json> call(const std::string& command, Json args) {
    std::promise<Result<Json>> answer;
    auto future = answer.get_future();
    CommandInput input;
    input.command = command;
    input.args = std::move(args);
    input.window_label = "main";
    module_->handle(std::move(input), [&answer](Result<Json> r) { answer.set_value(std::move(r)); });
    return future.get();
  }
  // Gives an empty text when the command succeeds, so the caller's comparison fails as well
  // instead of reading an error that is not there.
  std::string error_of(const std::string& command, Json args) {
    auto r = call(command, std::move(args));
    EXPECT_FALSE(r.ok());
    return r.ok() ? "" : r.error().text;
  }

  vantrel::testing_support::ScratchFolder scratch_{"vantrel-sqlmod"};
  fs::path dir_;
  std::shared_ptr<vantrel::shell::ServiceModule> module_;
};

TEST_F(SqlModuleTest, is_named_sql_with_its_four_commands) {
  EXPECT_EQ(module_->name(), "sql");
  for (const char* c : {"load", "execute", "select", "close"}) EXPECT_TRUE(module_->has_command(c)) << c;
  // Names match whole and in their exact case; the page's "plugin:sql|" prefix is not part of
  // them.
  for (const char* c : {"", "Load", "batch", "plugin:sql|load"}) EXPECT_FALSE(module_->has_command(c)) << c;
}

TEST_F(SqlModuleTest, setup_opens_the_preload_list) {
  ASSERT_TRUE(module_->setup().ok());
  EXPECT_TRUE(fs::exists(dir_ / "mydatabase.db"));
  // A valid database name outside the preload list is not opened by setup().
  EXPECT_FALSE(fs::exists(dir_ / "main.db"));
  auto rows = call("select", {{"db", "sqlite:mydatabase.db"}, {"query", "SELECT 1 AS one"}, {"values", Json::array()}});
  ASSERT_TRUE(rows.ok()) << rows.error().text;
  EXPECT_EQ(rows.value().dump(), R"([{"one":1}])");
}

// Begun on its own thread while the shell starts, the preload is the same: setup() waits for it and answers it.
TEST_F(SqlModuleTest, setup_begun_ahead_opens_the_preload_list_before_it_returns) {
  module_->begin_setup();
  ASSERT_TRUE(module_->setup().ok());
  EXPECT_TRUE(fs::exists(dir_ / "mydatabase.db"));
  auto rows = call("select", {{"db", "sqlite:mydatabase.db"}, {"query", "SELECT 1 AS one"}, {"values", Json::array()}});
  ASSERT_TRUE(rows.ok()) << rows.error().text;
}

// Run once with setup() alone and once after begin_setup(), since both ways must report the same
// error. The first entry lacks the "sqlite:" prefix and fails; the second is valid and would
// create other.db if the list were carried on past the failure.
TEST_F(SqlModuleTest, setup_fails_with_the_first_failure_of_the_preload) {
  for (const bool begun : {false, true}) {
    auto failing = make_sql_module(dir_, {}, {"mydatabase.db", "sqlite:other.db"});
    if (begun) failing->begin_setup();
    auto done = failing->setup();
    ASSERT_FALSE(done.ok()) << begun;
    EXPECT_EQ(done.error().text, "invalid connection url: mydatabase.db");
    EXPECT_FALSE(fs::exists(dir_ / "other.db")) << "nothing after the failure is opened";
  }
}

TEST_F(SqlModuleTest, load_execute_select_answer_as_the_page_expects) {
  auto loaded = call("load", {{"db", "sqlite:main.db"}});
  ASSERT_TRUE(loaded.ok()) << loaded.error().text;
  EXPECT_EQ(loaded.value(), Json("sqlite:main.db"));
  auto made = call("execute",
                   {{"db", "sqlite:main.db"}, {"query", "CREATE TABLE t (a, b)"}, {"values", Json::array()}});
  ASSERT_TRUE(made.ok());
  // The first element is the number of rows changed: 0 for CREATE TABLE, then 1 for the single
  // insert below.
  EXPECT_EQ(made.value()[0], 0);
  auto inserted = call(
      "execute",
      {{"db", "sqlite:main.db"}, {"query", "INSERT INTO t VALUES (?, ?)"}, {"values", Json::array({"x", 1})}});
  ASSERT_TRUE(inserted.ok());
  EXPECT_EQ(inserted.value().dump(), "[1,1]");
  auto rows = call("select", {{"db", "sqlite:main.db"}, {"query", "SELECT b, a FROM t"}, {"values", Json::array()}});
  ASSERT_TRUE(rows.ok());
  // The 1 was sent as a JSON integer but comes back as 1.0: numbers are bound as floating point,
  // and the untyped column b has no affinity to turn them back. A literal in the SQL, as in SELECT
  // 1, stays an integer. The keys follow the SELECT list, b before a.
  EXPECT_EQ(rows.value().dump(), R"([{"b":1.0,"a":"x"}])");
  auto closed = call("close", {{"db", "sqlite:main.db"}});
  ASSERT_TRUE(closed.ok());
  EXPECT_EQ(closed.value(), Json(true));
  // Without a "db" argument close is still accepted, whereas a "db" of the wrong type is refused.
  EXPECT_TRUE(call("close", Json::object()).ok());
}

TEST_F(SqlModuleTest, select_replies_the_rows_as_json_text_and_the_other_commands_as_values) {
  std::promise<Result<vantrel::shell::ReplyValue>> answer;
  CommandInput input;
  input.command = "select";
  input.args = {
      {"db", "sqlite:mydatabase.db"}, {"query", "SELECT 1 AS a, 2.0 AS b, 'x' AS a"}, {"values", Json::array()}};
  ASSERT_TRUE(module_->setup().ok());
  // The callback takes ReplyValue rather than Json, so the test sees which alternative the module
  // chose before any conversion.
  module_->handle(std::move(input), [&](Result<vantrel::shell::ReplyValue> r) { answer.set_value(std::move(r)); });
  auto rows = answer.get_future().get();
  ASSERT_TRUE(rows.ok()) << rows.error().text;
  const auto* text = std::get_if<vantrel::shell::JsonText>(&rows.value());
  ASSERT_NE(text, nullptr);
  // The repeated name a keeps its first place but takes the last value, so 1 gives way to "x" and
  // a still comes before b.
  EXPECT_EQ(text->text, R"([{"a":"x","b":2.0}])");
  EXPECT_EQ(call("load", {{"db", "sqlite:mydatabase.db"}}).value(), Json("sqlite:mydatabase.db"));
}

TEST_F(SqlModuleTest, missing_or_mistyped_arguments_name_the_argument_and_the_command) {
  struct Case {
    const char* command;
    Json args;
    const char* key;
  };
  const std::vector<Case> cases = {
      {"load", Json::object(), "db"},
      {"load", {{"db", 1}}, "db"},
      {"execute", {{"db", "sqlite:main.db"}, {"query", "SELECT 1"}}, "values"},
      {"execute", {{"db", "sqlite:main.db"}, {"query", "SELECT 1"}, {"values", "1"}}, "values"},
      {"select", {{"db", "sqlite:main.db"}, {"values", Json::array()}}, "query"},
      {"select", {{"query", "SELECT 1"}, {"values", Json::array()}}, "db"},
      {"close", {{"db", 5}}, "db"},
  };
  for (const auto& c : cases) {
    const auto text = error_of(c.command, c.args);
    // rfind with position 0 can only match at the start, so this is a prefix test.
    EXPECT_EQ(text.rfind("invalid args ", 0), 0u) << text;
    EXPECT_NE(text.find(std::string("`") + c.key + "`"), std::string::npos) << text;
    EXPECT_NE(text.find(std::string("`") + c.command + "`"), std::string::npos) << text;
  }
  EXPECT_FALSE(fs::exists(dir_ / "main.db"));  // the service did not run
}

TEST_F(SqlModuleTest, replies_on_a_worker_and_handle_returns_at_once) {
  std::promise<std::thread::id> replied_on;
  auto future = replied_on.get_future();
  CommandInput input;
  input.command = "load";
  input.args = {{"db", "sqlite:main.db"}};
  module_->handle(std::move(input), [&](const Result<Json>&) { replied_on.set_value(std::this_thread::get_id()); });
  // Had the command run inside handle, both ids would be this thread's.
  EXPECT_NE(future.get(), std::this_thread::get_id());
}

TEST_F(SqlModuleTest, commands_are_carried_out_in_order_of_arrival) {
  ASSERT_TRUE(call("load", {{"db", "sqlite:main.db"}}).ok());
  ASSERT_TRUE(
      call("execute", {{"db", "sqlite:main.db"}, {"query", "CREATE TABLE t (n)"}, {"values", Json::array()}}).ok());
  constexpr int kCount = 200;
  std::mutex mutex;
  std::vector<int> reply_order;
  std::promise<void> all_done;
  // All the commands are sent without waiting for a reply, so they pile up and the order of the
  // queue is really tried.
  for (int i = 0; i < kCount; ++i) {
    CommandInput input;
    input.command = "execute";
    input.args = {{"db", "sqlite:main.db"}, {"query", "INSERT INTO t VALUES (?)"}, {"values", Json::array({i})}};
    // Runs on a worker, hence the lock around reply_order. The callback that brings the size to
    // kCount releases the test.
    module_->handle(std::move(input), [&, i](const Result<Json>& r) {
      EXPECT_TRUE(r.ok());
      bool last = false;
      {
        std::lock_guard lk(mutex);
        reply_order.push_back(i);
        last = static_cast<int>(reply_order.size()) == kCount;
      }
      // Not under the lock: once told, the test ends and its mutex goes.
      if (last) all_done.set_value();
    });
  }
  all_done.get_future().wait();
  auto rows = call("select",
                   {{"db", "sqlite:main.db"}, {"query", "SELECT n FROM t ORDER BY rowid"}, {"values", Json::array()}});
  ASSERT_TRUE(rows.ok());
  ASSERT_EQ(rows.value().size(), static_cast<std::size_t>(kCount));
  // The rowid order shows the order the inserts were carried out in, while reply_order below shows
  // the order they were answered in. The values compare as doubles because the integers were bound
  // as such.
  for (int i = 0; i < kCount; ++i) EXPECT_EQ(rows.value()[i]["n"], static_cast<double>(i));
  std::vector<int> expected(kCount);
  for (int i = 0; i < kCount; ++i) expected[i] = i;
  EXPECT_EQ(reply_order, expected);
}

TEST_F(SqlModuleTest, after_exit_commands_meet_closed_pools) {
  ASSERT_TRUE(module_->setup().ok());
  module_->exit();
  EXPECT_EQ(error_of("select", {{"db", "sqlite:mydatabase.db"}, {"query", "SELECT 1"}, {"values", Json::array()}}),
            "attempted to acquire a connection on a closed pool");
}

TEST_F(SqlModuleTest, exit_interrupts_a_statement_that_never_ends_and_the_queued_ones_meet_closed_pools) {
  ASSERT_TRUE(call("load", {{"db", "sqlite:main.db"}}).ok());
  // Returns before the reply comes, so the promise is shared with the callback; a local one would
  // be gone by the time it is set.
  auto send = [&](const std::string& query) {
    auto answer = std::make_shared<std::promise<Result<Json>>>();
    CommandInput input;
    input.command = "select";
    input.args = {{"db", "sqlite:main.db"}, {"query", query}, {"values", Json::array()}};
    module_->handle(std::move(input), [answer](Result<Json> r) { answer->set_value(std::move(r)); });
    return answer->get_future();
  };
  // The recursion has no limit and count(*) gives no row until its input ends, so this statement
  // can only stop by being interrupted. The next one waits behind it on the same database.
  auto endless = send("WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c) SELECT count(*) FROM c");
  auto queued = send("SELECT 1");
  // Give the endless one time to start; whether it did or not, exit must end it.
  EXPECT_EQ(queued.wait_for(std::chrono::milliseconds(300)), std::future_status::timeout);
  module_->exit();
  const auto endless_answer = endless.get();
  ASSERT_FALSE(endless_answer.ok());
  const std::string text = endless_answer.error().text;
  // Code 9 is SQLITE_INTERRUPT, the answer if the statement was already running. If it had not
  // started when exit() came, it meets the closed pool instead.
  EXPECT_TRUE(text == "error returned from database: (code: 9) interrupted" ||
              text == "attempted to acquire a connection on a closed pool")
      << text;
  const auto queued_answer = queued.get();
  ASSERT_FALSE(queued_answer.ok());
  EXPECT_EQ(queued_answer.error().text, "attempted to acquire a connection on a closed pool");
}

TEST_F(SqlModuleTest, every_queued_command_is_answered_when_the_module_goes) {
  ASSERT_TRUE(call("load", {{"db", "sqlite:main.db"}}).ok());
  std::atomic<int> replies{0};
  for (int i = 0; i < 50; ++i) {
    CommandInput input;
    input.command = "select";
    input.args = {{"db", "sqlite:main.db"}, {"query", "SELECT 1"}, {"values", Json::array()}};
    module_->handle(std::move(input), [&](const Result<Json>&) { ++replies; });
  }
  // Destroyed without exit(): the count is read straight afterwards, so the destructor must not
  // return until the queued commands have been answered.
  module_.reset();
  EXPECT_EQ(replies, 50);
  // TearDown calls exit() through module_, which must not be null.
  module_ = make_sql_module(dir_, {}, {});
}

TEST_F(SqlModuleTest, mixed_commands_sent_together_are_carried_out_and_answered_in_order_of_arrival) {
  ASSERT_TRUE(call("load", {{"db", "sqlite:main.db"}}).ok());
  ASSERT_TRUE(
      call("execute", {{"db", "sqlite:main.db"}, {"query", "CREATE TABLE t (n)"}, {"values", Json::array()}}).ok());
  // Inserts, counts and refused commands in turn: each count must see exactly the inserts sent before it.
  constexpr int kCount = 300;
  std::mutex mutex;
  std::vector<int> order;
  // Sized beforehand so that each callback stores its reply at its own index, whatever order the
  // replies come in.
  std::vector<Result<Json>> answers(kCount, Result<Json>(Json()));
  std::promise<void> all_done;
  for (int i = 0; i < kCount; ++i) {
    CommandInput input;
    switch (i % 3) {
      case 0:
        input.command = "execute";
        input.args = {{"db", "sqlite:main.db"}, {"query", "INSERT INTO t VALUES (?)"}, {"values", Json::array({i})}};
        break;
      case 1:
        input.command = "select";
        input.args = {{"db", "sqlite:main.db"}, {"query", "SELECT count(*) AS c FROM t"}, {"values", Json::array()}};
        break;
      // Refused for its arguments, yet it must still be answered in its turn and not overtake the
      // database work queued before it.
      default: input.command = "select"; input.args = {{"db", "sqlite:main.db"}, {"query", "SELECT 1"}};  // no values
    }
    module_->handle(std::move(input), [&, i](Result<Json> r) {
      bool last = false;
      {
        std::lock_guard lk(mutex);
        answers[i] = std::move(r);
        order.push_back(i);
        last = static_cast<int>(order.size()) == kCount;
      }
      if (last) all_done.set_value();
    });
  }
  // The last callback sets the promise after all the answers are stored, so from here on they can
  // be read without the lock.
  all_done.get_future().wait();
  std::vector<int> expected(kCount);
  for (int i = 0; i < kCount; ++i) expected[i] = i;
  EXPECT_EQ(order, expected);
  for (int i = 0; i < kCount; ++i) {
    const auto& answer = answers[i];
    if (i % 3 == 0) {
      ASSERT_TRUE(answer.ok()) << i;
      EXPECT_EQ(answer.value()[0], 1) << i;
    } else if (i % 3 == 1) {
      ASSERT_TRUE(answer.ok()) << i;
      // For i = 4 the inserts sent before it are 0 and 3, so the count is 4 / 3 + 1 = 2. A count
      // run too early or too late would give another number.
      EXPECT_EQ(answer.value().dump(), "[{\"c\":" + std::to_string(i / 3 + 1) + "}]") << i;
    } else {
      ASSERT_FALSE(answer.ok()) << i;
      EXPECT_EQ(answer.error().text.rfind("invalid args `values`", 0), 0u) << answer.error().text;
    }
  }
}

TEST_F(SqlModuleTest, commands_arriving_from_many_threads_through_the_exit_are_each_answered_once) {
  ASSERT_TRUE(call("load", {{"db", "sqlite:main.db"}}).ok());
  constexpr int kThreads = 4;
  constexpr int kEach = 150;
  // One counter for each command, so a lost reply (0) and a doubled one (2) cannot cancel out as
  // they could in a single total.
  std::vector<std::atomic<int>> replies(std::size_t{kThreads} * kEach);
  std::atomic<int> sent{0};
  std::vector<std::thread> senders;
  senders.reserve(kThreads);
  for (int t = 0; t < kThreads; ++t) {
    senders.emplace_back([&, t] {
      for (int i = 0; i < kEach; ++i) {
        CommandInput input;
        input.command = i % 2 ? "select" : "execute";
        input.args = {{"db", "sqlite:main.db"}, {"query", "SELECT 1"}, {"values", Json::array()}};
        // Unique across the threads: thread 2 with i = 5 gives 2 * 150 + 5 = 305.
        const int id = t * kEach + i;
        module_->handle(std::move(input), [&replies, id](const Result<Json>&) { ++replies[id]; });
        // Counted once handle has returned. The main thread goes on to exit() when at least 300 of
        // the 600 have been handed over, so the rest may arrive during or after it.
        ++sent;
      }
    });
  }
  while (sent < kThreads * kEach / 2) std::this_thread::yield();
  module_->exit();  // meets commands on the connections' workers, queued, and still arriving
  // The senders still call through module_, so they must finish before it is reset. The reset in
  // turn comes before the counters are read, so that the outstanding replies are in.
  for (auto& s : senders) s.join();
  module_.reset();
  for (int id = 0; id < kThreads * kEach; ++id) EXPECT_EQ(replies[id], 1) << id;
  module_ = make_sql_module(dir_, {}, {});
}

}  // namespace
