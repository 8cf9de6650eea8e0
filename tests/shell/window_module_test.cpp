// The core module "window" through the real dispatcher and grant: what it closes and what it refuses.
// Headless; a recording close stands in for the window's.
#include "shell/window_module.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "shell/dispatch.h"

namespace vantrel::shell {
namespace {

// Sends each table row as one POST through dispatch to the window module, then compares the
// answer's status, its body and the labels that the close callback recorded. Each run builds its
// own authority, registry and recording vector, so rows share no state. The callback accepts just
// "main", and the expected texts tell a callback that returned false apart from arguments that
// were refused.
struct CloseCase {
  const char* name;
  std::string body;
  int status;
  std::string answer;
  std::vector<std::string> closed;
};

class WindowClose : public ::testing::TestWithParam<CloseCase> {};

TEST_P(WindowClose, ClosesOnlyAWindowThatExists) {
  context::PermissionAuthority authority(context::permission_manifests(), context::command_grant());
  ModuleRegistry modules;
  std::vector<std::string> closed;
  modules.add(make_window_module([&](const std::string& label) {
    if (label != "main") return false;
    closed.push_back(label);
    return true;
  }));
  Request request;
  request.method = "POST";
  // Percent-decoded this is /plugin:window|close, since %3A is the colon and %7C the bar.
  request.path = "/plugin%3Awindow%7Cclose";
  request.headers = {{"Content-Type", "application/json"},
                     {"Vantrel-Invoke-Key", "key"},
                     {"Vantrel-Callback", "1"},
                     {"Vantrel-Error", "2"},
                     {"Origin", "vantrel://localhost"}};
  request.body = GetParam().body;
  // The "{}" row depends on this: its body names no label, yet "main" is expected in the recorded
  // list.
  request.window_label = request.webview_label = "main";
  std::optional<Answer> got;
  // Key and origin must equal the headers set above. Nothing waits here, so the answer has to
  // arrive before dispatch returns.
  dispatch(request, Context{"key", "vantrel://localhost", &authority, &modules}, [&](Answer a) { got = std::move(a); });
  ASSERT_TRUE(got);
  EXPECT_EQ(got->status, GetParam().status);
  EXPECT_EQ(got->body, GetParam().answer);
  EXPECT_EQ(closed, GetParam().closed);
}

const CloseCase kCases[] = {
    {"its_own_label", R"({"label":"main"})", 200, "null", {"main"}},
    {"no_label_is_the_sender", "{}", 200, "null", {"main"}},
    {"another_label", R"({"label":"second"})", 400, "window not found", {}},
    {"a_label_that_is_no_text",
     R"({"label":5})",
     400,
     "invalid args `label` for command `close`: invalid type: expected a string",
     {}},
    {"an_array_of_arguments",
     R"(["main"])",
     400,
     "invalid args `label` for command `close`: invalid type: expected an object of arguments",
     {}},
    {"a_bare_string",
     R"("main")",
     400,
     "invalid args `label` for command `close`: invalid type: expected an object of arguments",
     {}},
};

// GoogleTest needs these names unique and without spaces or dashes, hence the underscores in the
// table.
INSTANTIATE_TEST_SUITE_P(Bodies, WindowClose, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vantrel::shell
