// A request body held to its limit while it is read. No GTK here.
#include "shell/body_buffer.h"

#include <algorithm>
#include <utility>

namespace vantrel::shell {

namespace {

constexpr std::size_t kFirstCapacity = std::size_t{64} * 1024;

// A string of exactly `capacity` holding `text`: reserving on a string that already holds bytes may round the
// size up to twice the old one, which could pass the limit.
std::string with_capacity(const std::string& text, std::size_t capacity) {
  std::string grown;
  grown.reserve(capacity);
  grown.append(text);
  return grown;
}

}  // namespace

BodyBuffer::BodyBuffer(std::size_t limit, std::optional<std::size_t> declared) : limit_(limit) {
  if (declared && *declared <= limit_) body_.reserve(*declared);
}

bool BodyBuffer::append(std::string_view piece) {
  if (too_large_) return false;
  if (piece.size() > limit_ - body_.size()) {
    std::string().swap(body_);
    too_large_ = true;
    return false;
  }
  const std::size_t needed = body_.size() + piece.size();
  if (needed > body_.capacity()) {
    const std::size_t doubled = std::max({needed, kFirstCapacity, body_.capacity() * 2});
    body_ = with_capacity(body_, std::min(doubled, limit_));
  }
  body_.append(piece);
  return true;
}

std::string BodyBuffer::take() { return std::exchange(body_, std::string()); }

}  // namespace vantrel::shell
