// The run-time keeper of the permission tables: label patterns, the grant look-up and the services' scopes.
// No GTK here; the tables it keeps are generated from config/acl when the host is built.
#include "context/permission_authority.h"

#include <stdexcept>
#include <utility>

namespace vantrel::context {

namespace {

// Where the class that starts at pattern[i] ("[") ends (the index of "]"), or npos when it is not closed.
std::size_t class_end(std::string_view pattern, std::size_t i) {
  // For "[!]a]" the scan steps over "!" and the leading "]", then stops at index 4. "[]" has only
  // that leading member and counts as unclosed.
  std::size_t j = i + 1;
  if (j < pattern.size() && (pattern[j] == '!' || pattern[j] == '^')) ++j;
  if (j < pattern.size() && pattern[j] == ']') ++j;  // a leading "]" is a member
  while (j < pattern.size() && pattern[j] != ']') ++j;
  return j < pattern.size() ? j : std::string_view::npos;
}

bool class_matches(std::string_view cls, char c) {  // cls is what lies between "[" and "]"
  bool negate = !cls.empty() && (cls[0] == '!' || cls[0] == '^');
  if (negate) cls.remove_prefix(1);
  bool hit = false;
  for (std::size_t k = 0; k < cls.size(); ++k) {
    // A range needs a character on both sides of the "-", so in "a-" the dash is an ordinary
    // member. In "a-cx" the range takes three characters and "x" is then tested alone.
    if (k + 2 < cls.size() && cls[k + 1] == '-') {
      // Compared as unsigned bytes, so that values above 0x7F sort after ASCII whatever the sign
      // of char.
      if (static_cast<unsigned char>(c) >= static_cast<unsigned char>(cls[k]) &&
          static_cast<unsigned char>(c) <= static_cast<unsigned char>(cls[k + 2]))
        hit = true;
      k += 2;
    } else if (cls[k] == c) {
      hit = true;
    }
  }
  // With negation the result flips: "!a-c" against "d" has no hit and therefore matches.
  return hit != negate;
}

// Walks pattern and text together one byte at a time, and recurses at a star to try each length it
// could take. The whole text must be used up for a match.
bool glob_at(std::string_view p, std::string_view t, char sep) {
  while (!p.empty()) {
    // Tested before the single star, since "**" may cross separators and two single stars could
    // not.
    if (p.size() >= 2 && p[0] == '*' && p[1] == '*') {
      p.remove_prefix(2);
      for (std::size_t k = 0; k <= t.size(); ++k)
        if (glob_at(p, t.substr(k), sep)) return true;
      return false;
    }
    if (p[0] == '*') {
      p.remove_prefix(1);
      // k reaches t.size() so that a star can also swallow all the remaining text.
      for (std::size_t k = 0; k <= t.size(); ++k) {
        if (glob_at(p, t.substr(k), sep)) return true;
        if (k < t.size() && sep != '\0' && t[k] == sep) return false;
      }
      return false;
    }
    // The stars are dealt with above because they can match nothing; every form below needs one
    // byte of text.
    if (t.empty()) return false;
    if (p[0] == '?') {
      if (sep != '\0' && t[0] == sep) return false;
    } else if (p[0] == '[' && class_end(p, 0) != std::string_view::npos) {
      std::size_t end = class_end(p, 0);
      if (!class_matches(p.substr(1, end - 1), t[0])) return false;
      // Leaves "]" at the front, which the shared step below removes along with the text byte. An
      // unclosed "[" does not come here and is compared as a plain character.
      p.remove_prefix(end);
    } else if (p[0] != t[0]) {
      return false;
    }
    p.remove_prefix(1);
    t.remove_prefix(1);
  }
  return t.empty();
}

}  // namespace

bool glob_match(std::string_view pattern, std::string_view text, char separator) {
  return glob_at(pattern, text, separator);
}

// Refuses an unclosed class at construction, because the matcher itself would quietly take the "["
// literally.
LabelPattern::LabelPattern(std::string pattern) : pattern_(std::move(pattern)) {
  for (std::size_t i = 0; i < pattern_.size(); ++i) {
    if (pattern_[i] != '[') continue;
    std::size_t end = class_end(pattern_, i);
    if (end == std::string_view::npos) throw std::invalid_argument("unclosed [ in label pattern " + pattern_);
    // Jumps over the class, so a "[" inside it, as in "[[]", is not mistaken for the start of
    // another.
    i = end;
  }
}

bool LabelPattern::matches(std::string_view label) const { return glob_match(pattern_, label); }

PermissionAuthority::PermissionAuthority(PermissionManifests manifests, CommandGrant grant)
    : manifests_(std::move(manifests)), grant_(std::move(grant)) {}

PermissionAuthority PermissionAuthority::from_generated() {
  return PermissionAuthority(permission_manifests(), command_grant());
}

namespace {

// An empty list matches no label.
bool any_matches(const std::vector<LabelPattern>& patterns, std::string_view label) {
  for (const auto& pattern : patterns)
    if (pattern.matches(label)) return true;
  return false;
}

// The context must be equal, and a remote entry must also match the URL. After that either label
// is enough: a window pattern admits the request even if no webview pattern does.
bool fits(const GrantEntry& entry, std::string_view window_label, std::string_view webview_label,
          const RequestOrigin& origin) {
  if (entry.context != origin.context) return false;
  if (entry.context == ExecutionContext::Remote && !glob_match(entry.remote_url_pattern, origin.url)) return false;
  return any_matches(entry.webview_patterns, webview_label) || any_matches(entry.window_patterns, window_label);
}

}  // namespace

std::optional<std::vector<GrantEntry>> PermissionAuthority::resolve_access(std::string_view key,
                                                                           std::string_view window_label,
                                                                           std::string_view webview_label,
                                                                           const RequestOrigin& origin) const {
  std::lock_guard lock(mutex_);
  // Looked up before the grants, so a denied key is refused whatever its granted entries say, for
  // every label and origin.
  if (grant_.denied.find(std::string(key)) != grant_.denied.end()) return std::nullopt;
  auto found = grant_.granted.find(std::string(key));
  if (found == grant_.granted.end()) return std::nullopt;
  // The entries are copied, so the caller can go on using them after the lock is released.
  std::vector<GrantEntry> entries;
  for (const auto& entry : found->second)
    if (fits(entry, window_label, webview_label, origin)) entries.push_back(entry);
  // No fitting entry counts as a refusal, so a caller that gets a list can rely on it having at
  // least one entry.
  if (entries.empty()) return std::nullopt;
  return entries;
}

bool PermissionAuthority::has_app_command_manifest() const {
  std::lock_guard lock(mutex_);
  return manifests_.find("__app-acl__") != manifests_.end();
}

ScopeSet PermissionAuthority::global_scope(std::string_view service) const {
  std::lock_guard lock(mutex_);
  auto found = grant_.global_scopes.find(std::string(service));
  // A service without a global scope gets an empty set, not an error.
  return found == grant_.global_scopes.end() ? ScopeSet{} : found->second;
}

}  // namespace vantrel::context
