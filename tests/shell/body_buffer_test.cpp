// A request body read in pieces: its buffer never grows past the limit, a body that passes it is let go at once,
// and a declared length is held in one buffer from the start.
#include "shell/body_buffer.h"

#include <gtest/gtest.h>

#include <string>

namespace vantrel::shell {
namespace {

TEST(BodyBuffer, GrowsTowardTheLimitButNeverPastIt) {
  // A limit that is no power of two, as 256 MiB + a little would be: doubling would pass it.
  const std::size_t limit = 3 * 1024 * 1024 + 12345;
  const std::string piece(65536, 'x');
  BodyBuffer body(limit);
  std::size_t held = 0;
  while (held + piece.size() <= limit) {
    ASSERT_TRUE(body.append(piece));
    held += piece.size();
    ASSERT_LE(body.capacity(), limit) << "after " << held << " bytes";
  }
  ASSERT_TRUE(body.append(std::string(limit - held, 'y')));  // exactly the limit is accepted
  EXPECT_EQ(body.capacity(), limit);
  EXPECT_FALSE(body.append("z")) << "one byte past the limit";
  EXPECT_TRUE(body.too_large());
  EXPECT_LT(body.capacity(), 64u) << "the refused body's bytes are let go at once";
  EXPECT_FALSE(body.append("")) << "it stays refused";
}

TEST(BodyBuffer, KeepsTheBytesInOrderAndHoldsADeclaredLengthInOneBuffer) {
  BodyBuffer body(1 << 20, 300000);
  const std::size_t reserved = body.capacity();
  EXPECT_GE(reserved, 300000u);
  std::string sent;
  for (int i = 0; i < 300; ++i) {
    const std::string piece(1000, static_cast<char>('a' + i % 26));
    ASSERT_TRUE(body.append(piece));
    sent += piece;
  }
  EXPECT_EQ(body.capacity(), reserved) << "never copied while it grew";
  EXPECT_EQ(body.take(), sent);

  BodyBuffer overstated(1000, 5000);  // a declared length past the limit reserves nothing
  EXPECT_LT(overstated.capacity(), 1000u);
}

}  // namespace
}  // namespace vantrel::shell
