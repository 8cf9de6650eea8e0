// The "ipc" scheme: command requests, read and handed to the dispatcher; answers come back on the main thread.
// Needs gtk+-3.0 or webkit2gtk-4.1; nothing outside src/shell/gtk may include them.
#pragma once

#include <cstddef>

#include <webkit2/webkit2.h>

namespace vantrel::shell::gtk {

void on_command_request(WebKitURISchemeRequest* request, gpointer);

struct ClosedAnswers {
  std::size_t dropped = 0;                   // answers that came after the loop had ended
  std::size_t finished_off_main_thread = 0;  // over the whole run; WebKit allows none
};

// Once the loop has ended and the exit steps have run, on the main thread: releases the requests whose answers
// came too late, unfinished, and leaves any answer after this untouched.
ClosedAnswers close_answers();

}  // namespace vantrel::shell::gtk
