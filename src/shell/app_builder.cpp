// The builder of the window shell, the invoke key and its Z85 text, and the check of module names.
// No GTK here.
#include "shell/app_builder.h"

#include <algorithm>
#include <cstdint>

#include "platform/random.h"

namespace vantrel::shell {

namespace {

// Gathers what the shell starts with: an invoke key, one setup hook and an ordered module list.
// The default constructor draws random bytes and encodes them as Z85 text, while the other takes
// its key as given. Both setters return the builder, so calls can be chained.
constexpr std::string_view kZ85Alphabet =
    "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ.-:+=^!/*?&<>()[]{}@%$#";
static_assert(kZ85Alphabet.size() == 85);

constexpr std::size_t kInvokeKeyBytes = 16;

std::string make_invoke_key() {
  auto bytes = platform::random_bytes(kInvokeKeyBytes);
  // Throwing out of the constructor means no builder exists without a key.
  if (!bytes) throw FatalError(bytes.error().text);
  return z85_encode(bytes.value());
}

}  // namespace

std::string z85_encode(std::span<const unsigned char> bytes) {
  if (bytes.size() % 4 != 0) throw std::invalid_argument("Z85 needs a multiple of 4 bytes");
  std::string out;
  out.reserve(bytes.size() / 4 * 5);
  for (std::size_t i = 0; i < bytes.size(); i += 4) {
    std::uint32_t value = (std::uint32_t{bytes[i]} << 24) | (std::uint32_t{bytes[i + 1]} << 16) |
                          (std::uint32_t{bytes[i + 2]} << 8) | std::uint32_t{bytes[i + 3]};
    char group[5];
    // Digits come out lowest first, so the group fills from its end: bytes 0, 0, 0, 86 give 1, 1,
    // then zeros, hence "00011". Five digits suffice, as 85^5 exceeds 2^32.
    for (int k = 4; k >= 0; --k) {
      group[k] = kZ85Alphabet[value % 85];
      value /= 85;
    }
    out.append(group, 5);
  }
  return out;
}

void check_module_name(std::string_view name) {
  if (name.empty()) throw FatalError("valid plugin name: a module needs a name");
  if (name == "core" || name == kShellName) {
    throw FatalError("valid plugin name: \"" + std::string(name) + "\" is reserved for the shell's core services");
  }
}

AppBuilder::AppBuilder() : invoke_key_(make_invoke_key()) {}

AppBuilder::AppBuilder(std::string invoke_key) : invoke_key_(std::move(invoke_key)) {}

AppBuilder& AppBuilder::setup(SetupHook hook) {
  setup_hook_ = std::move(hook);
  return *this;
}

AppBuilder& AppBuilder::add_module(ServiceModulePtr module) {
  check_module_name(module->name());
  // A replacement joins the end of the order, not the old module's place.
  std::erase_if(modules_, [&](const ServiceModulePtr& m) { return m->name() == module->name(); });
  modules_.push_back(std::move(module));
  return *this;
}

}  // namespace vantrel::shell
