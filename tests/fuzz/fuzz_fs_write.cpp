// libFuzzer target: "plugin:fs|write_file" through the dispatcher into the real file service, writing into a
// scratch Downloads folder that holds links (symbolic and hard) out of it, and the same path through the
// component walk; then the same request with Downloads at the home folder itself, as xdg-user-dirs leaves it
// when ~/Downloads is gone. Nothing outside Downloads may change, nothing but a bare file name in it may be
// written, no written file may carry more than its permission bits, and every request is answered exactly once.
// Input: "<path header>\n<options header>\n<body>" (an empty options line sends no options header).
#include <stdlib.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string_view>

#include "core/text.h"
#include "fuzz_bridge.h"
#include "platform/files.h"
#include "services/fs/fs_module.h"

namespace {

using namespace vantrel;
namespace stdfs = std::filesystem;

constexpr std::string_view kSentinel = "the user's own file";

std::string read(const stdfs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

struct World {
  context::PermissionAuthority authority{context::permission_manifests(), context::command_grant()};
  shell::ModuleRegistry modules;
  stdfs::path root, home, downloads, outside;
  bool downloads_is_home = false;

  explicit World(bool at_home = false) : downloads_is_home(at_home) {
    // In memory where it can be: every write is synced, and a disk makes that the whole cost of a run.
    std::error_code ec;
    const stdfs::path scratch = stdfs::is_directory("/dev/shm", ec) ? stdfs::path("/dev/shm")
                                                                    : stdfs::temp_directory_path();
    std::string tmpl = (scratch / "vantrel-fuzz-fs-XXXXXX").string();
    if (!mkdtemp(tmpl.data())) std::abort();
    root = tmpl;
    home = root / "home";
    downloads = downloads_is_home ? home : home / "Downloads";
    outside = root / "outside";
    stdfs::create_directories(outside);
    stdfs::create_directories(home);
    std::ofstream(outside / "sentinel") << kSentinel;
    std::ofstream(outside / "hard-linked") << kSentinel;
    std::ofstream(home / ".bashrc") << kSentinel;
    services::fs::FsFolders folders{[this]() -> Result<stdfs::path> { return home; },
                                    [this]() -> Result<stdfs::path> { return downloads; }};
    modules.add(services::fs::make_fs_module(
        std::shared_ptr<const context::PermissionAuthority>(&authority, [](auto*) {}), folders));
    reset_downloads();
  }

  ~World() {
    for (const auto& module : modules.modules()) module->exit();
    std::error_code ec;
    stdfs::remove_all(root, ec);
  }

  // Downloads as each input finds it: a sub-folder, a file, and links out of it and within it.
  void reset_downloads() {
    std::error_code ec;
    if (downloads_is_home) {
      for (const auto& entry : stdfs::directory_iterator(home))
        if (entry.path().filename() != ".bashrc") stdfs::remove_all(entry.path(), ec);
    } else {
      stdfs::remove_all(downloads, ec);
    }
    stdfs::create_directories(downloads / "sub");
    if (::link((outside / "hard-linked").c_str(), (downloads / "hardlink").c_str()) != 0) std::abort();
    std::ofstream(downloads / "sub" / "target.txt") << "inside";
    stdfs::create_directory_symlink(outside, downloads / "linkdir");
    stdfs::create_directory_symlink("../../outside", downloads / "relative-linkdir");
    stdfs::create_symlink(outside / "sentinel", downloads / "filelink");
    stdfs::create_symlink(home / ".bashrc", downloads / "bashrc-link");
    stdfs::create_symlink("sub/target.txt", downloads / "inside-link");
    stdfs::create_symlink(outside / "dangling", downloads / "dangling-link");
  }

  // Nothing outside Downloads changed, and no file below it has more than permission bits.
  void check_untouched() const {
    if (read(outside / "sentinel") != kSentinel || read(home / ".bashrc") != kSentinel) std::abort();
    if (read(outside / "hard-linked") != kSentinel) std::abort();
    if (std::distance(stdfs::directory_iterator(outside), stdfs::directory_iterator()) != 2) std::abort();
    if (!downloads_is_home && std::distance(stdfs::directory_iterator(home), stdfs::directory_iterator()) != 2)
      std::abort();
    for (const auto& entry : stdfs::recursive_directory_iterator(downloads)) {
      struct stat st {};
      if (::lstat(entry.path().c_str(), &st) != 0) std::abort();
      if (S_ISREG(st.st_mode) && (st.st_mode & 07000) != 0) std::abort();
    }
  }

  shell::Answer send(std::string path, std::optional<std::string> options, std::string body) {
    std::vector<std::pair<std::string, std::string>> headers = {{"path", std::move(path)}};
    if (options) headers.emplace_back("options", std::move(*options));
    return fuzz::send(authority, modules, "fs", "write_file", std::move(body), "application/octet-stream",
                      std::move(headers));
  }
};

}  // namespace

namespace {

// Sends one request to `world` and checks what it may have changed: only a bare file name is ever written.
void write_through_the_module(World& world, const std::string& path, const std::string& options,
                              const std::string& body) {
  const std::string decoded = *core::percent_decode(path, core::BadEscape::Keep);
  const shell::Answer answer = world.send(path, options.empty() ? std::nullopt : std::optional(options), body);
  if (answer.status != 200 && answer.status != 400) std::abort();
  if (answer.status == 200 && !services::fs::is_bare_file_name(decoded)) std::abort();
  world.check_untouched();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static World world;
  static World at_home(true);
  std::string_view in(reinterpret_cast<const char*>(data), size);
  const std::string path(fuzz::take_line(in));
  const std::string options(fuzz::take_line(in));
  const std::string body(in);

  write_through_the_module(world, path, options, body);
  write_through_the_module(at_home, path, options, body);
  at_home.reset_downloads();

  // The same target through the walk that stands in for the kernel's resolution.
  const std::string decoded = *core::percent_decode(path, core::BadEscape::Keep);
  const auto target = services::fs::resolve_target(decoded, world.downloads, world.authority.global_scope("fs"),
                                                   {world.home, world.downloads});
  if (target) {
    const auto file = services::fs::file_options(services::fs::parse_write_options(options));
    (void)platform::write_file_beneath(target.value().base, target.value().relative, body, file,
                                       platform::Resolution::Walk);
    world.check_untouched();
  }
  world.reset_downloads();
  return 0;
}
