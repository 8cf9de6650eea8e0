// The start-up routine and the runtime's start routine: fatal errors end start-up with exit code 101.
// No GTK here.
#include "lib/startup.h"

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <optional>

namespace vantrel::lib {

namespace {

std::string what_of(const std::exception_ptr& failure) {
  try {
    std::rethrow_exception(failure);
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
    return "unknown failure";
  }
}

}  // namespace

void report_fatal(std::string_view thread, std::string_view message) {
  std::cerr << "vantrel: fatal error on thread '" << thread << "': " << message << std::endl;
}

int run(const StartupSteps& steps) {
  shell::AppBuilder builder;  // makes the invoke key; a random source without bytes is fatal
  if (steps.register_modules) steps.register_modules(builder);

  std::optional<context::AppContext> context;
  std::exception_ptr failure;
  auto started = platform::run_on_thread_and_join(
      std::string(kContextThreadName), steps.context_stack_size, [&] { context.emplace(steps.make_context()); },
      failure);
  if (!started) throw shell::FatalError("unable to create thread with 8MiB stack: " + started.error().text);
  if (failure || !context) {
    report_fatal(kContextThreadName, what_of(failure));
    std::cerr << "vantrel: the generated application context failed during creation" << std::endl;
    std::fflush(nullptr);
    std::_Exit(kExitStartupFailed);
  }
  return steps.run_shell(std::move(builder), std::move(*context));
}

// The main thread is called "main" in reports only: on Linux its system name is the process's own, which
// `ps` and `pgrep` show, so it keeps the executable's name.
int start_runtime(const std::function<int()>& app_main) {
  try {
    return app_main();
  } catch (const std::exception& e) {
    report_fatal("main", e.what());
  } catch (...) {
    report_fatal("main", "unknown failure");
  }
  return kExitStartupFailed;
}

}  // namespace vantrel::lib
