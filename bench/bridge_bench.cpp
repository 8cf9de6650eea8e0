// Round trips through the bridge's dispatcher with the real SQL service: a small command, a 10,000-row
// select, and the check alone. Run: build-bridge/vantrel_bridge_bench (see bench/README.md, "Bridge").
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <future>

#include "shell/dispatch.h"
#include "support/sql_world.h"

namespace {

using namespace vantrel;

// The fixture behind all the benchmarks here: its constructor fills the database through the same
// dispatcher the benchmarks measure, and since send waits for each answer, the set-up commands run
// strictly one after the other.
struct Bench : testing_support::SqlWorld {
  Bench() : SqlWorld("vantrel-bench") {
    send("load", R"({"db":"sqlite:main.db"})");
    // Here i runs from 0 to 9999, boat_id repeats every 100 rows and the minutes every 60: i = 125
    // gives session-000125, boat-025 and 2024-03-17T09:05.
    send(
        "execute",
        R"j({"db":"sqlite:main.db","query":"CREATE TABLE texts AS WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 9999) SELECT printf('session-%06d', i) AS id, printf('boat-%03d', i % 100) AS boat_id, printf('2024-03-17T09:%02d', i % 60) AS start, printf('2024-03-17T10:%02d', i % 60) AS \"end\" FROM n","values":[]})j");
    // The insert leaves out id, so SQLite numbers the rows itself; i = 3 stores boat-3 with 4.5
    // minutes.
    send(
        "execute",
        R"j({"db":"sqlite:main.db","query":"CREATE TABLE rows(id INTEGER PRIMARY KEY, boat TEXT, start TEXT, minutes REAL); WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 10000) INSERT INTO rows(boat, start, minutes) SELECT 'boat-' || i, '2024-03-17T09:05', i * 1.5 FROM n","values":[]})j");
  }

  // The path is percent-encoded, so "select" stands for plugin:sql|select once decoded. The key
  // and origin set here must equal the ones send gives to context.
  shell::Request request(const std::string& command, std::string body) const {
    shell::Request r;
    r.method = "POST";
    r.path = "/plugin%3Asql%7C" + command;
    r.headers = {{"Content-Type", "application/json"},
                 {"Vantrel-Invoke-Key", "bench-key"},
                 {"Vantrel-Callback", "1"},
                 {"Vantrel-Error", "2"},
                 {"Origin", "vantrel://localhost"}};
    r.body = std::move(body);
    r.window_label = r.webview_label = "main";
    return r;
  }

  // Blocks until the dispatcher calls back, which makes an iteration a whole round trip. That wait
  // is also what lets the callback capture the local promise by reference; a callback that never
  // came would hang the run.
  shell::Answer send(const shell::Request& r) {
    std::promise<shell::Answer> done;
    shell::dispatch(r, context("bench-key", "vantrel://localhost"),
                    [&](shell::Answer a) { done.set_value(std::move(a)); });
    return done.get_future().get();
  }
  shell::Answer send(const std::string& command, std::string body) { return send(request(command, std::move(body))); }
};

// Built on the first call and shared afterwards, so the tables are created once however often the
// library reruns a benchmark. Each benchmark calls it before its timing loop, which keeps the
// set-up out of the figures.
Bench& bench() {
  static Bench b;
  return b;
}

void SmallCommand(benchmark::State& state) {
  auto r = bench().request("select", R"({"db":"sqlite:main.db","query":"SELECT 1 AS one","values":[]})");
  for (auto _ : state) benchmark::DoNotOptimize(bench().send(r));
}
BENCHMARK(SmallCommand)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

// A select's round trip; counts the answer's bytes.
void SelectRows(benchmark::State& state, const char* body) {
  auto r = bench().request("select", body);
  std::size_t bytes = 0;
  for (auto _ : state) {
    shell::Answer a = bench().send(r);
    // Only the last iteration's size is kept. It helps to tell a full answer from a short error
    // text, which would otherwise just look fast.
    bytes = a.body.size();
    benchmark::DoNotOptimize(a);
  }
  state.counters["answer_bytes"] = static_cast<double>(bytes);
}
BENCHMARK_CAPTURE(SelectRows, Select10000Rows, R"({"db":"sqlite:main.db","query":"SELECT * FROM rows","values":[]})")
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
// The window's large answer: four text columns of 10,000 rows, made by the query itself.
BENCHMARK_CAPTURE(
    SelectRows, Select10000TextRows,
    R"j({"db":"sqlite:main.db","query":"WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 9999) SELECT printf('session-%06d', i) AS id, printf('boat-%03d', i % 100) AS boat_id, printf('2024-03-17T09:%02d', i % 60) AS start, printf('2024-03-17T10:%02d', i % 60) AS \"end\" FROM n","values":[]})j")
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
// The same rows read from a table, as the logbook reads its sessions.
BENCHMARK_CAPTURE(SelectRows, Select10000StoredTextRows,
                  R"({"db":"sqlite:main.db","query":"SELECT * FROM texts","values":[]})")
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

// Only the path differs from a select request: key, origin and labels stay the same, so the
// outcome turns on the command named.
void RefusedByTheGrant(benchmark::State& state) {
  shell::Request r = bench().request("select", "{}");
  r.path = "/plugin%3Awindow%7Cset_title";
  for (auto _ : state) benchmark::DoNotOptimize(bench().send(r));
}
BENCHMARK(RefusedByTheGrant)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace

// Expands to main, so it has to stay outside the unnamed namespace.
BENCHMARK_MAIN();
