// The injected scripts: the names come from config/bridge.json, values are escaped, and the element goes
// before every other script of the page.
#include "shell/host_bridge.h"

#include <gtest/gtest.h>

namespace vantrel::shell {
namespace {

// Checks the generated JavaScript as text only. Each search looks for one exact fragment, spacing
// included, so a harmless reformat of the script also fails here.
TEST(HostBridge, KeepsTheKeyInTheClosureAndFreezesTheGlobal) {
  std::string script = host_bridge_script("KEY123", "main", "http://ipc.localhost:4000/");
  EXPECT_NE(script.find("var key = \"KEY123\";"), std::string::npos);
  EXPECT_NE(script.find("var base = \"http://ipc.localhost:4000/\";"), std::string::npos);
  EXPECT_NE(script.find("Object.defineProperty(window, \"__VANTREL_IPC__\""), std::string::npos);
  EXPECT_NE(script.find("Object.freeze({ label: label, invoke: invoke })"), std::string::npos);
  EXPECT_NE(script.find("sent[\"Vantrel-Invoke-Key\"] = key;"), std::string::npos);
  EXPECT_NE(script.find("sent[\"Vantrel-Callback\"] = id();"), std::string::npos);
  EXPECT_NE(script.find("sent[\"Vantrel-Error\"] = id();"), std::string::npos);
  // This holds only because none of the three arguments contains an @ itself.
  EXPECT_EQ(script.find('@'), std::string::npos);  // every marker was filled
}

TEST(HostBridge, EscapesValuesSoNoneCanEndTheScript) {
  std::string script = host_bridge_script("a\"</script><script>alert(1)//", "ma\\in", "x");
  // An HTML parser ends a script element at the first closing tag it sees, even inside a
  // JavaScript string, so escaping the quote alone would not be enough.
  EXPECT_EQ(script.find("</script>"), std::string::npos);
  EXPECT_NE(script.find(R"(var key = "a\"\u003c/script\u003e\u003cscript\u003ealert(1)//";)"), std::string::npos);
  // The argument holds one backslash, and the script must hold two.
  EXPECT_NE(script.find(R"(var label = "ma\\in";)"), std::string::npos);
}

TEST(HostFlag, IsANonWritableTrue) {
  // Compares the whole script, so line breaks and the final newline count too. With configurable
  // false, page code can neither delete the property nor define it again.
  EXPECT_EQ(host_flag_script(),
            "Object.defineProperty(window, \"__VANTREL_DESKTOP__\", {\n"
            "  value: true, writable: false, configurable: false, enumerable: false\n});\n");
}

struct InjectCase {
  const char* name;
  std::string html;
  std::string expected;
};

class Injection : public ::testing::TestWithParam<InjectCase> {};

TEST_P(Injection, PutsTheScriptsBeforeAnyOtherScript) {
  // The short marker stands in for the real scripts, and comparing the full page also proves that
  // nothing else in it moved.
  EXPECT_EQ(inject_host_scripts(GetParam().html, "<S>"), GetParam().expected);
}

// Without a head tag the scripts go after any doctype, comment and html tag, before the first
// other element; plain text gets them at the very start. The doctype has to stay first, or
// browsers fall back to quirks mode. The case names become test name suffixes, so they must be
// unique and use only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Pages, Injection,
    ::testing::Values(InjectCase{"head", "<!doctype html><html><head><script src=a></script></head></html>",
                                 "<!doctype html><html><head><S><script src=a></script></head></html>"},
                      InjectCase{"head_with_attributes", "<HTML><HEAD lang=fr><meta charset=utf-8>",
                                 "<HTML><HEAD lang=fr><S><meta charset=utf-8>"},
                      InjectCase{"header_element_is_not_head", "<html><header>x</header><script></script>",
                                 "<html><S><header>x</header><script></script>"},
                      InjectCase{"no_head", "<!doctype html><!-- c --><script>1</script>",
                                 "<!doctype html><!-- c --><S><script>1</script>"},
                      InjectCase{"no_tag_at_all", "text", "<S>text"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vantrel::shell
