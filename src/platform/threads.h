// A thread with a stack size and a name of our choosing, started and joined for one result.
// No GTK here; one implementation per system (threads_linux.cpp).
#pragma once

#include <cstddef>
#include <exception>
#include <functional>
#include <string>

#include "core/result.h"

namespace vantrel::platform {

inline constexpr std::size_t kEightMebibytes = std::size_t{8} * 1024 * 1024;

// Names the calling thread (the system keeps at most 15 bytes of it on Linux). Failure is ignored: a name is
// only for reports and debuggers. The main thread is left alone: on Linux its name is the process's name.
void name_current_thread(const std::string& name);

// Runs `body` on a new thread with a stack of `stack_size` bytes and the name `name`, and waits for it.
// Answers an Error (code "thread_start") with the system's message when the thread cannot be started; otherwise
// the exception `body` threw, if any, in `failure` (nullptr when it returned).
Result<void> run_on_thread_and_join(const std::string& name, std::size_t stack_size, const std::function<void()>& body,
                                    std::exception_ptr& failure /* OUT */);

}  // namespace vantrel::platform
