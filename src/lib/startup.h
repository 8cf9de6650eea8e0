// The start-up routine: host migrations, the builder with its key and modules, the context built on its own
// thread, then the window shell. No GTK here; the shell is handed in as a step so tests can run the routine.
#pragma once

#include <cstddef>
#include <functional>
#include <string>

#include "context/app_context.h"
#include "platform/threads.h"
#include "shell/app_builder.h"

namespace vantrel::lib {

inline constexpr int kExitStartupFailed = 101;

// The name of the thread that builds the context (the system shows its first 15 bytes).
inline constexpr std::string_view kContextThreadName = "creating the application context";

// The steps `run` takes that are not its own; the defaults are the program's.
struct StartupSteps {
  // Adds the host modules "fs", "dialog", "sql", "shell" in this order, and installs the setup hook.
  std::function<void(shell::AppBuilder&)> register_modules;
  std::function<context::AppContext()> make_context = context::generated_context;
  std::size_t context_stack_size = platform::kEightMebibytes;
  // Builds the shell from the builder and the context and runs its event loop; answers the exit code.
  // Throws shell::FatalError for a failure of the build (exit code 101).
  std::function<int(shell::AppBuilder, context::AppContext)> run_shell;
};

// Writes the fatal-error report of `thread` to standard error: one line with the thread's name and `message`.
void report_fatal(std::string_view thread, std::string_view message);

// The start-up routine. Answers the exit code of the shell, or ends the process with 101 when the context fails
// on its thread. Throws shell::FatalError for every other start-up failure (random source, reserved module
// name, thread not started, shell build).
int run(const StartupSteps& steps);

// The runtime's start routine: names the main thread "main", calls `app_main`, and answers its exit code, or
// 101 after reporting a fatal error that escaped it.
int start_runtime(const std::function<int()>& app_main);

// The program's own steps (the host modules and the GTK window shell).
StartupSteps program_steps();

}  // namespace vantrel::lib
