// libFuzzer target: arbitrary JSON bodies for "plugin:sql|execute", "select", "load" and "close" through the
// dispatcher into the real SQL service on a temporary folder. Must never crash, and must reply exactly once.
#include <fuzzer/FuzzedDataProvider.h>
#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <future>

#include "services/sql/sql_module.h"
#include "shell/dispatch.h"

namespace {

using namespace vantrel;

struct World {
  context::PermissionAuthority authority{context::permission_manifests(), context::command_grant()};
  shell::ModuleRegistry modules;
  std::filesystem::path folder;
  World() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "vantrel-fuzz-sql-XXXXXX").string();
    if (!mkdtemp(tmpl.data())) std::abort();
    folder = tmpl;
    auto sql = services::sql::make_sql_module(folder, services::sql::program_host_migrations(), {});
    if (!sql->setup()) std::abort();
    modules.add(sql);
    send("load", R"({"db":"sqlite:main.db"})");
    send("execute", R"j({"db":"sqlite:main.db","query":"CREATE TABLE IF NOT EXISTS t(a, b TEXT, c REAL)","values":[]})j");
  }

  ~World() {
    for (const auto& module : modules.modules()) module->exit();
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
  }

  shell::Answer send(const std::string& command, std::string body) {
    shell::Request r;
    r.method = "POST";
    r.path = "/plugin%3Asql%7C" + command;
    r.headers = {{"Content-Type", "application/json"}, {"Vantrel-Invoke-Key", "k"}, {"Origin", "vantrel://localhost"},
                 {"Vantrel-Callback", "1"}, {"Vantrel-Error", "2"}};
    r.body = std::move(body);
    r.window_label = r.webview_label = "main";
    auto done = std::make_shared<std::promise<shell::Answer>>();
    auto calls = std::make_shared<std::atomic<int>>(0);
    shell::dispatch(r, shell::Context{"k", "vantrel://localhost", &authority, &modules},
                    [done, calls](shell::Answer a) {
                      if (calls->fetch_add(1) != 0) std::abort();
                      done->set_value(std::move(a));
                    });
    return done->get_future().get();
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static World world;
  FuzzedDataProvider in(data, size);
  // Loads make files: keep them rare, and their names are the service's to refuse.
  const char* command = in.PickValueInArray({"execute", "select", "select", "execute", "select", "close", "load"});
  std::string body;
  if (in.ConsumeBool()) {
    // A well-formed frame around fuzzed SQL and values, so the binding rules are reached.
    shell::Json args = {{"db", in.ConsumeBool() ? "sqlite:main.db" : in.ConsumeRandomLengthString(20)},
                        {"query", in.ConsumeRandomLengthString(200)}};
    std::string values = in.ConsumeRemainingBytesAsString();
    shell::Json parsed = shell::Json::parse(values, nullptr, false);
    args["values"] = parsed.is_discarded() ? shell::Json::array({values}) : parsed;
    body = args.dump(-1, ' ', false, shell::Json::error_handler_t::replace);
  } else {
    body = in.ConsumeRemainingBytesAsString();
  }
  if (std::string_view(command) == "close") body = R"({"db":"sqlite:other.db"})";  // keep main.db loaded
  shell::Answer answer = world.send(command, body);
  if (answer.status != 200 && answer.status != 400) std::abort();
  return 0;
}
