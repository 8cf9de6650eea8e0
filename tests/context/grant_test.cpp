// The permission manifests and the grant of window "main": content, order, and the grant checked twice:
// against the golden list typed by hand, and against a second resolution of the window's list done here.
#include "context/permission_authority.h"

#include <gtest/gtest.h>

#include <fstream>
#include <set>

namespace vantrel::context {
namespace {

// Holds the built permission data to expectations kept here, in two layers: the manifests, which
// say what each permission allows, and the grant, which maps "plugin:service|command" to the
// entries that allow it. expand() joins the layers by working out the grant again from the
// manifests, so a change to one without the other fails. The last tests put both into a
// PermissionAuthority and try its answers and its label patterns. The golden keys come from a file
// named at build time, one key a line with blank lines skipped; a file that cannot be opened gives
// an empty list, which a filled grant does not equal.
std::vector<std::string> golden_keys() {
  std::ifstream file(VANTREL_GOLDEN_KEYS);
  std::vector<std::string> keys;
  for (std::string line; std::getline(file, line);)
    if (!line.empty()) keys.push_back(line);
  return keys;
}

TEST(Grant, HoldsExactlyTheGoldenKeysInByteOrder) {
  CommandGrant grant = command_grant();
  std::vector<std::string> keys;
  // Keys are taken in the grant's own iteration order and not sorted here, so the comparison below
  // checks order as well as content.
  for (const auto& [key, entries] : grant.granted) keys.push_back(key);
  EXPECT_EQ(keys, golden_keys());
  EXPECT_EQ(keys.front(), "plugin:app|name");
  EXPECT_EQ(keys.back(), "plugin:window|title");
}

TEST(Grant, HasTwoEntriesForMkdirAndShellOpenAndOneForEveryOtherKey) {
  CommandGrant grant = command_grant();
  std::size_t total = 0;
  for (const auto& [key, entries] : grant.granted) {
    total += entries.size();
    // A key has one entry for each permission that allows it. shell:default and shell:allow-open
    // both bring "open"; "mkdir" is in create-app-specific-dirs, a member of fs:default, and in
    // one more of the window's fs permissions.
    bool doubled = key == "plugin:fs|mkdir" || key == "plugin:shell|open";
    EXPECT_EQ(entries.size(), doubled ? 2u : 1u) << key;
    for (const auto& entry : entries) {
      EXPECT_EQ(entry.context, ExecutionContext::Local) << key;
      // An ASSERT, because the next line indexes the first pattern.
      ASSERT_EQ(entry.window_patterns.size(), 1u) << key;
      EXPECT_EQ(entry.window_patterns[0].text(), "main");
      EXPECT_TRUE(entry.webview_patterns.empty());
      EXPECT_FALSE(entry.scope_id.has_value());
    }
  }
  // Two keys count twice, so 117 entries mean 115 distinct keys.
  EXPECT_EQ(total, 117u);
  EXPECT_TRUE(grant.denied.empty());
  // With no scope_id on an entry and no command scopes, a path limit can come from the global
  // scopes alone.
  EXPECT_TRUE(grant.command_scopes.empty());
}

TEST(Grant, FileScopeIsTheDownloadsFolderAndEverythingBelow) {
  CommandGrant grant = command_grant();
  ASSERT_EQ(grant.global_scopes.size(), 1u);
  const ScopeSet& fs = grant.global_scopes.at("fs");
  // The JSON library reads a braced list of string-keyed pairs as an object, so each element is
  // {"path": ...}. The folder itself and what lies below it are two separate entries, and their
  // order counts.
  EXPECT_EQ(fs.allow, (std::vector<Json>{{{"path", "$DOWNLOAD"}}, {{"path", "$DOWNLOAD/**"}}}));
  EXPECT_TRUE(fs.deny.empty());
}

TEST(Grant, GrantsNoCommandThatChangesAWindowButCloseAndTheMaximizeToggle) {
  CommandGrant grant = command_grant();
  // These keys are samples that name the risky commands outright; an unexpected key that is not
  // listed here is caught by the golden list.
  for (const char* key : {"plugin:window|set_title", "plugin:window|create", "plugin:window|set_size",
                          "plugin:window|hide", "plugin:window|set_position", "plugin:fs|read", "plugin:fs|open",
                          "plugin:fs|watch", "plugin:shell|execute", "plugin:shell|spawn", "plugin:app|app_hide"})
    EXPECT_EQ(grant.granted.count(key), 0u) << key;
}

// A second resolver, written from the rules rather than shared with the build's generator.
void expand(const PermissionManifests& table, const std::string& reference, const std::string& current,
            std::vector<std::pair<std::string, const Permission*>>& out) {
  // A reference is "manifest:id", or a bare id that belongs to the manifest being expanded. The
  // split is at the last colon because manifest keys contain colons too: "core:window:allow-close"
  // gives "core:window" and "allow-close", while "allow-ask" inside dialog's default set keeps
  // "dialog".
  std::string key = current, id = reference;
  if (auto colon = reference.rfind(':'); colon != std::string::npos) {
    key = reference.substr(0, colon);
    id = reference.substr(colon + 1);
  }
  const PermissionManifest& manifest = table.at(key);
  const PermissionSet* set = nullptr;
  // The default set is a field of its own, not a row of permission_sets, and must be present here.
  // Named sets are tried before permissions, so an id found in neither reaches the at() below and
  // throws.
  if (id == "default") set = &*manifest.default_set;
  else if (auto s = manifest.permission_sets.find(id); s != manifest.permission_sets.end()) set = &s->second;
  if (set) {
    // Members resolve against `key`, not `current`: the bare names in core:window's default set
    // belong to core:window even when the walk started at "core:default". A permission reached
    // twice is added twice, which the entry counts depend on.
    for (const auto& member : set->permissions) expand(table, member, key, out);
    return;
  }
  // The pointer leads into `table`, so the table must outlive `out`.
  out.emplace_back(key, &manifest.permissions.at(id));
}

TEST(Grant, IsWhatTheWindowsPermissionListYieldsFromTheManifests) {
  PermissionManifests table = permission_manifests();
  // Counts rather than a set of keys, so that a command allowed by two permissions has to show two
  // entries in the grant.
  std::map<std::string, int> entries;
  std::vector<Json> scope;
  for (const char* reference :
       {"core:default", "core:window:allow-close", "autostart:default", "dialog:default", "fs:default", "fs:write-all",
        "fs:scope-download-recursive", "shell:default", "shell:allow-open", "sql:default", "sql:allow-execute"}) {
    std::vector<std::pair<std::string, const Permission*>> permissions;
    // No current manifest: each reference in the window's list names its own.
    expand(table, reference, "", permissions);
    for (const auto& [key, permission] : permissions) {
      // Command keys drop the "core:" prefix, five characters long: "core:window" with "close"
      // becomes "plugin:window|close", while "sql" stays as it is.
      std::string service = key.rfind("core:", 0) == 0 ? key.substr(5) : key;
      for (const auto& command : permission->allowed_commands) ++entries["plugin:" + service + "|" + command];
      // Scopes of all services go into one list, which is compared with the fs scope below. A
      // scope brought in by another service would therefore fail the test too.
      if (permission->allowed_scopes)
        for (const auto& s : *permission->allowed_scopes) scope.push_back(s);
    }
  }
  CommandGrant grant = command_grant();
  std::map<std::string, int> granted;
  for (const auto& [key, list] : grant.granted) granted[key] = static_cast<int>(list.size());
  EXPECT_EQ(entries, granted);
  EXPECT_EQ(scope, grant.global_scopes.at("fs").allow);
}

TEST(Manifests, HaveTheFifteenKeysInByteOrderAndNoAppManifest) {
  PermissionManifests table = permission_manifests();
  std::vector<std::string> keys;
  for (const auto& [key, manifest] : table) keys.push_back(key);
  // A key sorts before the longer keys it begins, so "core" stands ahead of "core:app".
  EXPECT_EQ(keys, (std::vector<std::string>{"autostart", "core", "core:app", "core:event", "core:image", "core:menu",
                                            "core:path", "core:resources", "core:tray", "core:webview", "core:window",
                                            "dialog", "fs", "shell", "sql"}));
  // The table is moved away here, so checks that read it must come before this line.
  PermissionAuthority authority(std::move(table), command_grant());
  EXPECT_FALSE(authority.has_app_command_manifest());
}

TEST(Manifests, HoldTheirCountsOfPermissionsSetsAndDefaultMembers) {
  struct Count {
    const char* key;
    std::size_t permissions, sets, default_members;
    bool schema;
  };
  // The columns are permissions, named sets, members of the default set, and whether there is a
  // scope schema. The default set is not counted among the named ones: "core" has 0 sets and 9
  // default members.
  const Count counts[] = {
      {"autostart", 6, 0, 3, false},     {"core", 0, 0, 9, false},           {"core:app", 14, 0, 3, false},
      {"core:event", 8, 0, 4, false},    {"core:image", 10, 0, 5, false},    {"core:menu", 44, 0, 22, false},
      {"core:path", 16, 0, 8, false},    {"core:resources", 2, 0, 1, false}, {"core:tray", 22, 0, 11, false},
      {"core:webview", 32, 0, 4, false}, {"core:window", 138, 0, 25, false}, {"dialog", 10, 0, 5, false},
      {"fs", 134, 151, 3, true},         {"shell", 10, 0, 1, true},          {"sql", 8, 0, 3, false},
  };
  PermissionManifests table = permission_manifests();
  std::size_t core_permissions = 0;
  for (const auto& c : counts) {
    const PermissionManifest& m = table.at(c.key);
    EXPECT_EQ(m.permissions.size(), c.permissions) << c.key;
    EXPECT_EQ(m.permission_sets.size(), c.sets) << c.key;
    // An ASSERT, because the lines below dereference the default set.
    ASSERT_TRUE(m.default_set) << c.key;
    EXPECT_EQ(m.default_set->identifier, "default");
    EXPECT_EQ(m.default_set->permissions.size(), c.default_members) << c.key;
    EXPECT_EQ(m.global_scope_schema.has_value(), c.schema) << c.key;
    // The identifier is held twice, as the map key and inside the value; the two must agree.
    for (const auto& [id, p] : m.permissions) EXPECT_EQ(id, p.identifier);
    for (const auto& [id, s] : m.permission_sets) EXPECT_EQ(id, s.identifier);
    // What remains is autostart and the core manifests: 6 + 0 + 14 + 8 + 10 + 44 + 16 + 2 + 22 +
    // 32 + 138 = 292.
    if (std::string(c.key) != "dialog" && std::string(c.key) != "fs" && std::string(c.key) != "shell" &&
        std::string(c.key) != "sql")
      core_permissions += c.permissions;
  }
  EXPECT_EQ(core_permissions, 292u);
}

TEST(Manifests, FollowTheCommandRule) {
  PermissionManifests table = permission_manifests();
  // The rule: "allow-" or "deny-" and then the command with its underscores written as dashes, so
  // is_enabled has allow-is-enabled and deny-is-enabled. Each fills its own command list and
  // leaves the other empty.
  const Permission& allow = table.at("autostart").permissions.at("allow-is-enabled");
  EXPECT_EQ(allow.allowed_commands, std::vector<std::string>{"is_enabled"});
  EXPECT_TRUE(allow.denied_commands.empty());
  const Permission& deny = table.at("autostart").permissions.at("deny-is-enabled");
  EXPECT_EQ(deny.denied_commands, std::vector<std::string>{"is_enabled"});
  EXPECT_TRUE(deny.allowed_commands.empty());
  for (const Permission* p : {&allow, &deny}) {
    EXPECT_FALSE(p->allowed_scopes.has_value());
    EXPECT_FALSE(p->denied_scopes.has_value());
    EXPECT_FALSE(p->platforms.has_value());
    EXPECT_FALSE(p->version.has_value());
  }
  EXPECT_EQ(table.at("core:menu").permissions.at("allow-set-as-help-menu-for-nsapp").allowed_commands,
            std::vector<std::string>{"set_as_help_menu_for_nsapp"});
  EXPECT_EQ(table.at("shell").permissions.at("allow-stdin-write").allowed_commands,
            std::vector<std::string>{"stdin_write"});
  EXPECT_EQ(table.at("fs").permissions.at("allow-read-text-file-lines-next").allowed_commands,
            std::vector<std::string>{"read_text_file_lines_next"});
  // Several services have a "close"; a manifest holds the bare command, and the service is added
  // when the grant key is built.
  EXPECT_EQ(table.at("core:resources").permissions.at("allow-close").allowed_commands,
            std::vector<std::string>{"close"});
}

TEST(Manifests, DefaultSetsListTheirMembersInTheirOwnOrder) {
  PermissionManifests table = permission_manifests();
  // These members carry full references because they lead into other manifests; the sets below
  // name permissions of their own manifest.
  EXPECT_EQ(table.at("core").default_set->permissions,
            (std::vector<std::string>{"core:path:default", "core:event:default", "core:window:default",
                                      "core:webview:default", "core:app:default", "core:image:default",
                                      "core:resources:default", "core:menu:default", "core:tray:default"}));
  EXPECT_EQ(table.at("dialog").default_set->permissions,
            (std::vector<std::string>{"allow-ask", "allow-confirm", "allow-message", "allow-save", "allow-open"}));
  EXPECT_EQ(table.at("sql").default_set->permissions,
            (std::vector<std::string>{"allow-close", "allow-load", "allow-select"}));
  EXPECT_EQ(table.at("fs").default_set->permissions,
            (std::vector<std::string>{"create-app-specific-dirs", "read-app-specific-dirs-recursive", "deny-default"}));
  const auto& window = table.at("core:window").default_set->permissions;
  // Closing is not part of the window defaults, which is why the window's list names
  // core:window:allow-close separately.
  EXPECT_EQ(std::count(window.begin(), window.end(), "allow-close"), 0);
  EXPECT_EQ(window.back(), "allow-internal-toggle-maximize");
  EXPECT_TRUE(table.at("core").permissions.empty());
}

TEST(FileManifest, OrdersIdentifiersByBytes) {
  // Held by value, so the references taken below do not depend on how long the returned table
  // lives.
  const PermissionManifest fs = permission_manifests().at("fs");
  std::vector<std::string> ids;
  for (const auto& [id, p] : fs.permissions) ids.push_back(id);
  // Gives a position in the list; an id that is missing gives the list's size, one past the last
  // real position.
  auto at = [&](const std::string& id) { return std::find(ids.begin(), ids.end(), id) - ids.begin(); };
  EXPECT_EQ(at("create-app-specific-dirs"), at("allow-write-text-file") + 1);
  EXPECT_EQ(at("deny-copy-file"), at("create-app-specific-dirs") + 1);
  EXPECT_EQ(at("deny-webview-data-linux"), at("deny-watch") + 1);
  EXPECT_EQ(at("deny-write"), at("deny-webview-data-windows") + 1);
  EXPECT_LT(at("scope"), at("scope-app"));
  // A dash (0x2d) sorts below the letters, so all of "scope-app-..." comes before
  // "scope-appcache". An order that skipped punctuation would mix the two groups.
  EXPECT_EQ(at("scope-appcache"), at("scope-app-recursive") + 1);
  EXPECT_EQ(ids.back(), "write-files");
  EXPECT_EQ(fs.permission_sets.begin()->first, "allow-app-meta");
  // The same byte order for the sets: positions 0 to 5 come before "allow-appcache-meta".
  EXPECT_EQ(std::next(fs.permission_sets.begin(), 6)->first, "allow-appcache-meta");
  EXPECT_EQ(fs.permission_sets.rbegin()->first, "deny-default");
}

TEST(FileManifest, ScopePermissionsFollowTheScopeRule) {
  const PermissionManifest fs = permission_manifests().at("fs");
  // value() and at() throw when a permission has no scope or an entry has no path, so a wrong id
  // fails the test instead of giving an empty list.
  auto paths = [&](const std::string& id) {
    std::vector<std::string> out;
    for (const auto& entry : fs.permissions.at(id).allowed_scopes.value()) out.push_back(entry.at("path"));
    return out;
  };
  EXPECT_EQ(paths("scope-home-recursive"), (std::vector<std::string>{"$HOME", "$HOME/**"}));
  EXPECT_EQ(paths("scope-home-index"), (std::vector<std::string>{"$HOME"}));
  EXPECT_EQ(paths("scope-app-index"),
            (std::vector<std::string>{"$APPCONFIG", "$APPDATA", "$APPLOCALDATA", "$APPCACHE", "$APPLOG"}));
  EXPECT_EQ(paths("scope-app"),
            (std::vector<std::string>{"$APPCONFIG", "$APPCONFIG/*", "$APPDATA", "$APPDATA/*", "$APPLOCALDATA",
                                      "$APPLOCALDATA/*", "$APPCACHE", "$APPCACHE/*", "$APPLOG", "$APPLOG/*"}));
  std::size_t scope_permissions = 0, entries = 0;
  for (const auto& [id, p] : fs.permissions) {
    if (!p.allowed_scopes) continue;
    ++scope_permissions;
    entries += p.allowed_scopes->size();
    // A scope permission brings paths and no command; it has to be combined with a command
    // permission to be of use.
    EXPECT_TRUE(p.allowed_commands.empty()) << id;
  }
  // 75 is 25 groups of three. A one-folder group has 1 + 2 + 2 = 5 entries and the app group 5 +
  // 10 + 10 = 25, so 24 x 5 + 25 = 145.
  EXPECT_EQ(scope_permissions, 75u);
  EXPECT_EQ(entries, 145u);
}

TEST(FileManifest, PermissionsOutsideTheRulesAreAsListed) {
  const PermissionManifest fs = permission_manifests().at("fs");
  EXPECT_EQ(fs.permissions.at("read-meta").allowed_commands, fs.permissions.at("read-dirs").allowed_commands);
  // "scope-app-index" stands here as a command name, not as a reference to the scope permission,
  // so it adds no paths. The app folders therefore stay out of the grant's file scope.
  EXPECT_EQ(fs.permissions.at("create-app-specific-dirs").allowed_commands,
            (std::vector<std::string>{"mkdir", "scope-app-index"}));
  EXPECT_FALSE(fs.permissions.at("create-app-specific-dirs").allowed_scopes.has_value());
  // These identifiers exist, so a reference to them resolves, but they allow and deny nothing.
  for (const char* empty : {"scope", "deny-webview-data-linux", "deny-webview-data-windows"}) {
    const Permission& p = fs.permissions.at(empty);
    EXPECT_TRUE(p.allowed_commands.empty() && p.denied_commands.empty()) << empty;
    EXPECT_FALSE(p.allowed_scopes || p.denied_scopes || p.platforms) << empty;
  }
  // A set that joins commands with a scope; the window's list names the same two members one by
  // one.
  EXPECT_EQ(fs.permission_sets.at("allow-download-write-recursive").permissions,
            (std::vector<std::string>{"write-all", "scope-download-recursive"}));
  EXPECT_EQ(fs.global_scope_schema->at("title"), "FsScopeEntry");
  EXPECT_EQ(permission_manifests().at("shell").global_scope_schema->at("title"), "ShellScopeEntry");
}

TEST(Authority, ResolvesAGrantedKeyOnlyForTheAppOriginAndWindowMain) {
  PermissionAuthority authority(permission_manifests(), command_grant());
  RequestOrigin local{ExecutionContext::Local, "vantrel://localhost"};
  RequestOrigin remote{ExecutionContext::Remote, "https://evil.example"};
  // A grant needs the key, the origin and the window label to fit together; the refusals below
  // each change one of them.
  auto entries = authority.resolve_access("plugin:sql|select", "main", "main", local);
  ASSERT_TRUE(entries);
  EXPECT_EQ(entries->size(), 1u);
  EXPECT_EQ(authority.resolve_access("plugin:fs|mkdir", "main", "main", local)->size(), 2u);
  EXPECT_FALSE(authority.resolve_access("plugin:sql|select", "main", "main", remote));
  // The label pattern has to fit the whole label, so "mainx" does not pass as "main".
  EXPECT_FALSE(authority.resolve_access("plugin:sql|select", "mainx", "mainx", local));
  EXPECT_FALSE(authority.resolve_access("plugin:window|set_title", "main", "main", local));
  // A service without a global scope answers with an empty one, not with a failure.
  EXPECT_TRUE(authority.global_scope("sql").allow.empty());
}

TEST(LabelPatterns, MatchAsGlobs) {
  EXPECT_TRUE(LabelPattern("main").matches("main"));
  EXPECT_FALSE(LabelPattern("main").matches("main2"));
  EXPECT_FALSE(LabelPattern("main").matches("Main"));
  EXPECT_TRUE(LabelPattern("main-*").matches("main-1"));
  EXPECT_TRUE(LabelPattern("m?in").matches("moin"));
  EXPECT_TRUE(LabelPattern("[mn]ain").matches("nain"));
  EXPECT_FALSE(LabelPattern("[!m]ain").matches("main"));
  // An unclosed bracket is refused when the pattern is built, before there is anything to match.
  EXPECT_THROW(LabelPattern("[main"), std::invalid_argument);
  EXPECT_TRUE(glob_match("a/*/c", "a/b/c", '/'));
  EXPECT_FALSE(glob_match("a/*", "a/b/c", '/'));
  EXPECT_TRUE(glob_match("a/**", "a/b/c", '/'));
}

}  // namespace
}  // namespace vantrel::context
