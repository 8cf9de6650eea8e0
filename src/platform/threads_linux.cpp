// Threads on Linux: pthreads, for the stack size and the name that std::thread cannot set.
// No GTK here.
#include "platform/threads.h"

#include <pthread.h>
#include <unistd.h>
#include <cstring>

namespace vantrel::platform {

namespace {

// Carries a name and a body into a new pthread and an exception back out. run_on_thread_and_join
// keeps this struct on its own stack; thread_main works from it and stores what the body threw.
// The join must come before `failure` is read and before the function returns, as the thread uses
// the struct until then.
struct ThreadStart {
  std::string name;
  const std::function<void()>* body;
  std::exception_ptr failure;
};

void* thread_main(void* arg) {
  auto* start = static_cast<ThreadStart*>(arg);
  name_current_thread(start->name);
  try {
    (*start->body)();
  } catch (...) {
    // An exception that left thread_main would end the whole process.
    start->failure = std::current_exception();
  }
  return nullptr;
}

Error start_error(int rc) {
  return make_error("thread_start", std::strerror(rc) + std::string(" (os error ") + std::to_string(rc) + ")");
}

}  // namespace

void name_current_thread(const std::string& name) {
  if (::gettid() == ::getpid()) return;
  // Linux refuses a longer name outright, so it is cut first.
  pthread_setname_np(pthread_self(), name.substr(0, 15).c_str());
}

Result<void> run_on_thread_and_join(const std::string& name, std::size_t stack_size, const std::function<void()>& body,
                                    std::exception_ptr& failure) {
  failure = nullptr;
  pthread_attr_t attr;
  if (int rc = pthread_attr_init(&attr); rc != 0) return start_error(rc);
  ThreadStart start{name, &body, nullptr};
  pthread_t thread{};
  int rc = pthread_attr_setstacksize(&attr, stack_size);
  // A refused stack size skips the create, so rc names the first step that failed.
  if (rc == 0) rc = pthread_create(&thread, &attr, thread_main, &start);
  pthread_attr_destroy(&attr);
  if (rc != 0) return start_error(rc);
  pthread_join(thread, nullptr);
  failure = start.failure;
  return {};
}

}  // namespace vantrel::platform
