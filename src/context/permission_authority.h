// The permission catalogue of the host services, the resolved grant of window "main", and their run-time keeper.
// No GTK here: both tables are generated at build time from config/acl and only read while the program runs.
#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace vantrel::context {

using Json = nlohmann::ordered_json;

// One named permission of a service: the commands it allows or denies, and its scope entries.
struct Permission {
  std::string identifier;
  std::optional<std::string> description;
  std::vector<std::string> allowed_commands;
  std::vector<std::string> denied_commands;
  std::optional<std::vector<Json>> allowed_scopes;  // absent is not the same as empty
  std::optional<std::vector<Json>> denied_scopes;
  std::optional<std::vector<std::string>> platforms;
  std::optional<std::uint64_t> version;  // never zero when present
};

// A named bundle of permission references ("allow-enable", "default", "core:path:default").
struct PermissionSet {
  std::string identifier;
  std::string description;
  std::vector<std::string> permissions;
};

// The catalogue of one service.
struct PermissionManifest {
  std::optional<PermissionSet> default_set;
  std::map<std::string, Permission> permissions;         // byte order of the identifier
  std::map<std::string, PermissionSet> permission_sets;  // without the default set
  std::optional<Json> global_scope_schema;
};

// Manifest key -> manifest, byte order of the key.
using PermissionManifests = std::map<std::string, PermissionManifest>;

// A label pattern (glob: `*`, `?`, `[...]`, `**`), checked once when the grant is built.
class LabelPattern {
 public:
  // Throws std::invalid_argument when the pattern does not compile (an unclosed `[`).
  explicit LabelPattern(std::string pattern);
  bool matches(std::string_view label) const;
  const std::string& text() const { return pattern_; }

 private:
  std::string pattern_;
};

// Glob match of one text against a pattern; `*` and `?` do not cross `separator` unless it is '\0'.
// `**` matches anything, separators included. An unclosed `[` matches itself literally.
bool glob_match(std::string_view pattern, std::string_view text, char separator = '\0');

enum class ExecutionContext { Local, Remote };

// One way a command may be sent: from which pages and windows.
struct GrantEntry {
  ExecutionContext context = ExecutionContext::Local;
  std::string remote_url_pattern;  // only for Remote; nothing here uses it
  std::vector<LabelPattern> window_patterns;
  std::vector<LabelPattern> webview_patterns;
  std::optional<std::uint64_t> scope_id;
};

struct ScopeSet {
  std::vector<Json> allow;
  std::vector<Json> deny;
};

// The resolved grant of window "main".
struct CommandGrant {
  std::map<std::string, std::vector<GrantEntry>> granted;  // command key -> entries, byte order
  std::map<std::string, std::vector<GrantEntry>> denied;
  std::map<std::uint64_t, ScopeSet> command_scopes;
  std::map<std::string, ScopeSet> global_scopes;  // service key -> scope
};

// Generated at build time from config/acl (never resolved at run time).
PermissionManifests permission_manifests();
CommandGrant command_grant();

// Where a command message comes from, as the bridge classifies its Origin.
struct RequestOrigin {
  ExecutionContext context = ExecutionContext::Remote;
  std::string url;  // the Origin as sent, for Remote patterns
};

// Keeps the manifests and the grant for the life of the process, behind one lock.
class PermissionAuthority {
 public:
  PermissionAuthority(PermissionManifests manifests, CommandGrant grant);

  // The generated tables, as the application context hands them over.
  static PermissionAuthority from_generated();

  // The entries of `key` that fit the origin and the labels; none when the key is denied, absent, or nothing fits.
  std::optional<std::vector<GrantEntry>> resolve_access(std::string_view key, std::string_view window_label,
                                                        std::string_view webview_label,
                                                        const RequestOrigin& origin) const;

  // True when the table holds a manifest for the application's own commands ("__app-acl__"); never here.
  bool has_app_command_manifest() const;

  // The global scope of a service ("fs"); an empty set when it has none.
  ScopeSet global_scope(std::string_view service) const;

  const PermissionManifests& manifests() const { return manifests_; }
  const CommandGrant& grant() const { return grant_; }

 private:
  mutable std::mutex mutex_;
  PermissionManifests manifests_;
  CommandGrant grant_;
};

}  // namespace vantrel::context
