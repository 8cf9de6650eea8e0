// The host service module "sql": reads each command's arguments and runs it on a worker, replying once.
// No GTK here. Loads run beside the other commands, which go one at a time in order of arrival (command_order.h):
// on the runtime worker, or straight on an idle connection's worker when nothing is ahead of them.
#include "services/sql/sql_module.h"

#include <exception>
#include <functional>
#include <future>
#include <optional>
#include <system_error>

#include "services/sql/sql_service.h"
#include "services/worker_queue.h"

namespace vantrel::services::sql {

namespace {

Error invalid_args(const std::string& command, const std::string& key, const std::string& why) {
  return make_error("invalid_args", "invalid args `" + key + "` for command `" + command + "`: " + why);
}

// The arguments are used where they lie in the parsed body, never copied: a query and its values may be
// megabytes.
Result<std::string*> string_arg(shell::CommandInput& input, const std::string& key) {
  if (!input.args.is_object() || !input.args.contains(key)) {
    return invalid_args(input.command, key, "command " + input.command + " missing required key " + key);
  }
  auto& value = input.args.at(key);
  if (!value.is_string()) return invalid_args(input.command, key, "invalid type: expected a string");
  return &value.get_ref<std::string&>();
}

Result<Json*> values_arg(shell::CommandInput& input) {
  if (!input.args.is_object() || !input.args.contains("values")) {
    return invalid_args(input.command, "values", "command " + input.command + " missing required key values");
  }
  auto& value = input.args.at("values");
  if (!value.is_array()) return invalid_args(input.command, "values", "invalid type: expected a sequence");
  return &value;
}

class SqlModule final : public shell::ServiceModule {
 public:
  SqlModule(std::filesystem::path app_config_dir, std::vector<HostMigrationSet> migrations,
            std::vector<std::string> preload)
      : service_(std::make_shared<SqlService>(std::move(app_config_dir), std::move(migrations))),
        preload_(std::move(preload)) {}

  std::string_view name() const override { return "sql"; }

  bool has_command(std::string_view command) const override {
    return command == "load" || command == "execute" || command == "select" || command == "close";
  }

  void handle(shell::CommandInput input, shell::Reply reply) override {
    auto service = service_;
    if (input.command == "load") {
      auto task = [service, input = std::move(input), reply]() mutable {
        try {
          reply(run(*service, input));
        } catch (const std::exception& e) {
          reply(make_error("sql", e.what()));
        }
      };
      if (!loads_.post(std::move(task))) reply(make_error("sql", "the SQL service has stopped"));
      return;
    }
    // Its place in line is taken now, so the order is the order in which commands arrive (see command_order.h).
    const bool taken = service->order().arrive(
        [&](CommandOrder::Ticket ticket) { return start_now(*service, ticket, input, reply); },
        [this](std::function<void()> task) { return commands_.post(std::move(task)); },
        [&]() {
          return [service, input = std::move(input), reply]() mutable {
            Result<shell::ReplyValue> answer = make_error("sql", "the SQL service has stopped");
            try {
              answer = run(*service, input);
            } catch (const std::exception& e) {
              answer = make_error("sql", e.what());
            }
            reply(std::move(answer));
          };
        });
    if (!taken) reply(make_error("sql", "the SQL service has stopped"));
  }

  // Opening the preload list waits on the disk (a new file's syncs): begun on a thread of its own, so the shell's
  // start goes on meanwhile; setup() waits for it. A thread that cannot start leaves the work to setup().
  void begin_setup() override {
    if (preloading_.valid()) return;
    try {
      preloading_ = std::async(std::launch::async,
                               [service = service_, preload = preload_] { return service->preload(preload); });
    } catch (const std::system_error&) {
      // left without a future: setup() opens the list itself
    }
  }

  Result<void> setup() override {
    if (preloading_.valid()) return preloading_.get();
    return service_->preload(preload_);
  }

  void exit() override {
    if (preloading_.valid()) preloading_.wait();  // a start that failed elsewhere before this set-up was waited for
    service_->close_all();
  }

 private:
  // An execute or select whose turn has come, handed straight to an idle connection's worker.
  // The query and values are moved to the worker only when it starts; else run() finds them in place.
  static bool start_now(SqlService& service, SqlService::Ticket ticket, shell::CommandInput& input,
                        const shell::Reply& reply) {
    if (input.command != "execute" && input.command != "select") return false;
    auto db = string_arg(input, "db");
    auto query = string_arg(input, "query");
    auto values = values_arg(input);
    if (!db || !query || !values) return false;  // answered in turn by run()
    return service.start_now(ticket, *db.value(), *query.value(), *values.value(), input.command == "select", reply);
  }

  // Load runs beside the others; execute, select and close run in their turn.
  static Result<shell::ReplyValue> run(SqlService& service, shell::CommandInput& input) {
    if (input.command == "load") {
      auto db = string_arg(input, "db");
      if (!db) return db.error();
      auto loaded = service.load(*db.value());
      if (!loaded) return loaded.error();
      return shell::ReplyValue(Json(loaded.value()));
    }
    if (input.command == "close") {
      std::optional<std::string> db;
      if (input.args.is_object() && input.args.contains("db") && !input.args.at("db").is_null()) {
        auto given = string_arg(input, "db");
        if (!given) return given.error();
        db = *given.value();
      }
      return as_reply(service.close_in_turn(db));
    }
    auto db = string_arg(input, "db");
    if (!db) return db.error();
    auto query = string_arg(input, "query");
    if (!query) return query.error();
    auto values = values_arg(input);
    if (!values) return values.error();
    if (input.command == "execute" || input.command == "select") {
      return service.run_in_turn(*db.value(), *query.value(), *values.value(), input.command == "select");
    }
    return make_error("not_found", "Command plugin:sql|" + input.command + " not found");
  }

  static Result<shell::ReplyValue> as_reply(Result<Json> value) {
    if (!value) return value.error();
    return shell::ReplyValue(std::move(value).value());
  }

  std::shared_ptr<SqlService> service_;
  const std::vector<std::string> preload_;
  std::future<Result<void>> preloading_;  // begun by begin_setup(), taken by setup()
  // Declared last so they drain and join first, while the service still exists.
  WorkerQueue loads_{2};
  WorkerQueue commands_{1};
};

}  // namespace

std::shared_ptr<shell::ServiceModule> make_sql_module(std::filesystem::path app_config_dir,
                                                      std::vector<HostMigrationSet> migrations,
                                                      std::vector<std::string> preload) {
  return std::make_shared<SqlModule>(std::move(app_config_dir), std::move(migrations), std::move(preload));
}

}  // namespace vantrel::services::sql
