// A request body taken in pieces as the transport reads them, held to its limit. No GTK here.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace vantrel::shell {

// The buffer grows by doubling, as a string does, but never past the limit: a body near the limit is held in
// one buffer of at most the limit, and a body that passes it is let go at once.
class BodyBuffer {
 public:
  // `declared`, a length the sender announced within the limit, is reserved at once, so that body is never
  // copied while it grows.
  explicit BodyBuffer(std::size_t limit, std::optional<std::size_t> declared = std::nullopt);

  // Adds `piece`. False once the body would pass the limit: its bytes are let go, and it stays refused.
  bool append(std::string_view piece);

  bool too_large() const { return too_large_; }
  std::size_t capacity() const { return body_.capacity(); }
  // The body read so far; the buffer is empty afterwards.
  std::string take();

 private:
  std::size_t limit_;
  std::string body_;
  bool too_large_ = false;
};

}  // namespace vantrel::shell
