// Percent-decoding under both rules for a broken escape, and the UTF-8 check every caller shares.
// Headless; pure functions, no files.
#include "core/text.h"

#include <gtest/gtest.h>

namespace vantrel::core {
namespace {

struct DecodeCase {
  const char* name;
  std::string text;
  std::optional<std::string> kept;     // with BadEscape::Keep
  std::optional<std::string> refused;  // with BadEscape::Refuse
};

class PercentDecoding : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(PercentDecoding, FollowsTheCallersRuleForABrokenEscape) {
  const auto& c = GetParam();
  EXPECT_EQ(percent_decode(c.text, BadEscape::Keep), c.kept);
  EXPECT_EQ(percent_decode(c.text, BadEscape::Refuse), c.refused);
}

const DecodeCase kDecodings[] = {
    {"command_key", "plugin%3Asql%7cselect", "plugin:sql|select", "plugin:sql|select"},
    {"utf8_bytes", "caf%C3%A9", "caf\xc3\xa9", "caf\xc3\xa9"},
    {"escape_at_the_very_end", "a%41", "aA", "aA"},
    {"nul_byte", "a%00b", std::string("a\0b", 3), std::string("a\0b", 3)},
    {"lone_percent_at_the_end", "100%", "100%", std::nullopt},
    {"one_digit_at_the_end", "%4", "%4", std::nullopt},
    {"not_hex", "%zz", "%zz", std::nullopt},
    {"good_then_broken", "%41%4g", "A%4g", std::nullopt},
    {"percent_of_a_percent", "%%41", "%A", std::nullopt},
};

INSTANTIATE_TEST_SUITE_P(Texts, PercentDecoding, ::testing::ValuesIn(kDecodings),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Utf8, AcceptsWellFormedTextAndRefusesEveryIllFormedKind) {
  for (std::string_view good : {"", "ascii", "caf\xc3\xa9", "\xe2\x9b\xb5", "\xf0\x9f\x9a\xa3", "\xf4\x8f\xbf\xbf"})
    EXPECT_TRUE(is_valid_utf8(good)) << good;
  const std::string_view bad[] = {
      "\xff",              // never a UTF-8 byte
      "\x80",              // continuation without a lead
      "\xc3",              // cut after the lead
      "\xe2\x9b",          // cut inside
      "\xc0\xaf",          // overlong "/"
      "\xe0\x80\xaf",      // overlong, three bytes
      "\xed\xa0\x80",      // UTF-16 surrogate
      "\xf4\x90\x80\x80",  // above U+10FFFF
      "a\xc3(",            // lead followed by a non-continuation
  };
  for (auto text : bad) EXPECT_FALSE(is_valid_utf8(text)) << testing::PrintToString(std::string(text));
}

TEST(Utf8, ReplacementSwapsEachBadByteForOneReplacementCharacter) {
  EXPECT_EQ(replace_invalid_utf8("a\xff"
                                 "b"),
            "a\xef\xbf\xbd"
            "b");
  EXPECT_EQ(replace_invalid_utf8("\xed\xa0\x80"), "\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd");
  EXPECT_EQ(replace_invalid_utf8("caf\xc3\xa9"), "caf\xc3\xa9");
}

}  // namespace
}  // namespace vantrel::core
