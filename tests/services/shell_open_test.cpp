// Opening links: which addresses may be opened, and that nothing else reaches the system's handler.
// Headless; a recording opener stands in for the system's, so no browser starts.
#include "services/shell_open/shell_open_module.h"

#include <gtest/gtest.h>

#include <optional>

namespace vantrel::services::shell_open {
namespace {

using shell::Json;

// Checks the address rule in two places: may_open is run directly over a table of addresses, then
// a module built around a recording lambda is driven through handle, to see that the lambda runs
// for an accepted address and stays untouched for a refused one or for bad arguments. The last
// test looks for fragments in the text link_script returns. Replies are read as soon as handle
// returns, so the module has to answer on the calling thread.
struct LinkCase {
  std::string address;
  bool allowed;
};

class Links : public ::testing::TestWithParam<LinkCase> {};

TEST_P(Links, AreOpenedOnlyWhenWebMailOrTelephone) { EXPECT_EQ(may_open(GetParam().address), GetParam().allowed); }

// The scheme is matched in lower case only, and a newline, a carriage return or U+2028 (the bytes
// e2 80 a8) refuses an otherwise good address, while a space or $(...) does not. Cases are named
// by index because a test name may hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Addresses, Links,
    ::testing::Values(LinkCase{"https://example.org/a?b=c", true}, LinkCase{"http://example.org", true},
                      LinkCase{"mailto:club@example.org", true}, LinkCase{"tel:0102030405", true},
                      LinkCase{"https://x", false}, LinkCase{"https://", false}, LinkCase{"https://-x.org", false},
                      LinkCase{"HTTPS://example.org", false}, LinkCase{"file:///etc/passwd", false},
                      LinkCase{"javascript:alert(1)", false}, LinkCase{"ftp://example.org", false},
                      LinkCase{"--help", false}, LinkCase{"/usr/bin/xterm", false}, LinkCase{"", false},
                      LinkCase{"https://example.org/\nrm -rf", false}, LinkCase{"https://example.org/\r", false},
                      LinkCase{"https://example.org/\xe2\x80\xa8", false},
                      LinkCase{"https://ex ample.org/$(touch x)", true}),
    [](const auto& info) { return "case_" + std::to_string(info.index); });

TEST(ShellOpen, HandsAnAllowedAddressToTheOpenerAndRefusesTheRest) {
  std::optional<std::string> opened;
  auto module = make_shell_open_module([&](std::string_view a) -> Result<void> {
    opened = std::string(a);
    return {};
  });
  std::optional<Result<Json>> reply;
  shell::CommandInput input;
  input.command = "open";
  input.args = {{"path", "https://example.org"}};
  module->handle(input, [&](Result<Json> r) { reply = std::move(r); });
  ASSERT_TRUE(reply && reply->ok());
  EXPECT_EQ(opened, "https://example.org");

  // Emptied so that the later checks on opened can only be met if the opener was not called again.
  opened.reset();
  input.args = {{"path", "file:///etc/passwd"}};
  module->handle(input, [&](Result<Json> r) { reply = std::move(r); });
  ASSERT_FALSE(reply->ok());
  EXPECT_EQ(reply->error().text, "refused to open file:///etc/passwd: only web, mail and telephone links");
  EXPECT_FALSE(opened);

  // The address alone would pass; the extra key is what gets the command refused.
  input.args = {{"path", "https://example.org"}, {"with", "firefox"}};
  module->handle(input, [&](Result<Json> r) { reply = std::move(r); });
  EXPECT_FALSE(reply->ok());
  EXPECT_FALSE(opened);

  input.args = Json::object();
  module->handle(input, [&](Result<Json> r) { reply = std::move(r); });
  EXPECT_EQ(reply->error().text, "invalid args `path` for command `open`: a text is required");
}

TEST(ShellOpen, TheLinkScriptSendsTheOpenCommandThroughTheBridge) {
  std::string script = link_script();
  EXPECT_NE(script.find("window[\"__VANTREL_IPC__\"].invoke(\"plugin:shell|open\""), std::string::npos);
  EXPECT_NE(script.find("_blank"), std::string::npos);
}

}  // namespace
}  // namespace vantrel::services::shell_open
