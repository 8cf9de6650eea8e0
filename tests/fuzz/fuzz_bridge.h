// What the libFuzzer targets share: a checked command request sent through the real dispatcher and answered
// exactly once, and reading their plain input layout line by line. Test-only, header-only.
#pragma once

#include <atomic>
#include <cstdlib>
#include <future>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "shell/dispatch.h"

namespace vantrel::fuzz {

inline constexpr const char* kKey = "k";
inline constexpr const char* kOrigin = "vantrel://localhost";

// Sends `body` to "plugin:<service>|<command>" from the window "main" and waits for the answer; aborts when
// the dispatcher answers twice.
inline shell::Answer send(const context::PermissionAuthority& authority, const shell::ModuleRegistry& modules,
                          const std::string& service, const std::string& command, std::string body,
                          const std::string& content_type,
                          std::vector<std::pair<std::string, std::string>> extra_headers = {}) {
  shell::Request r;
  r.method = "POST";
  r.path = "/plugin%3A" + service + "%7C" + command;
  r.headers = {{"Content-Type", content_type},
               {"Vantrel-Invoke-Key", kKey},
               {"Origin", kOrigin},
               {"Vantrel-Callback", "1"},
               {"Vantrel-Error", "2"}};
  for (auto& header : extra_headers) r.headers.push_back(std::move(header));
  r.body = std::move(body);
  r.window_label = r.webview_label = "main";
  auto done = std::make_shared<std::promise<shell::Answer>>();
  auto calls = std::make_shared<std::atomic<int>>(0);
  shell::dispatch(r, shell::Context{kKey, kOrigin, &authority, &modules}, [done, calls](shell::Answer a) {
    if (calls->fetch_add(1) != 0) std::abort();
    done->set_value(std::move(a));
  });
  return done->get_future().get();
}

// The next line of `in`, or all that is left; `in` keeps what follows the line break.
inline std::string_view take_line(std::string_view& in) {
  const auto end = in.find('\n');
  std::string_view line = in.substr(0, end);
  in.remove_prefix(end == std::string_view::npos ? in.size() : end + 1);
  return line;
}

}  // namespace vantrel::fuzz
