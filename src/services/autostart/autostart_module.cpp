// Start at login on Linux desktops: one XDG autostart entry, written whole, read, or removed.
// No GTK here. The entry is written through a temporary file and a rename, so it is never half-written.
#include "services/autostart/autostart_module.h"

#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <mutex>
#include <sstream>
#include <system_error>

#include "core/os_error.h"
#include "platform/executable_path.h"
#include "platform/files.h"
#include "platform/folders.h"
#include "services/worker_queue.h"

namespace vantrel::services::autostart {

namespace stdfs = std::filesystem;
using shell::Json;

// Switches start at login by writing or deleting a file, and tells the state by parsing that file
// afresh, so no second record can disagree with it. setup finds the executable and icon once and
// must run before enable, which puts them into the entry. handle passes the commands to a worker
// queue, where enable builds the text through entry_text and exec_line. The folder is looked up
// again for each command, while the executable path stays as setup found it.
AutostartConfig system_config() {
  AutostartConfig config;
  config.folder = platform::autostart_dir;
  config.executable_path = platform::executable_path;
  return config;
}

Result<std::string> exec_line(const stdfs::path& executable, const std::vector<std::string>& arguments) {
  std::string quoted = "\"";
  for (char c : executable.string()) {
    // Without the cast, the bytes of non-ASCII UTF-8 letters would be negative where char is
    // signed and be refused as control characters.
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
      return make_error("invalid_path",
                        "the executable path cannot be written to a desktop entry: " + executable.string());
    // Inside the quotes ", `, $ and \ take a backslash; then the string escape doubles every backslash,
    // and % is doubled so it is no field code.
    if (c == '"' || c == '`' || c == '$') quoted += "\\\\";
    // Three here and the character itself below make four: the string escape halves them to two
    // and the quoting leaves one.
    if (c == '\\') quoted += "\\\\\\";
    if (c == '%') quoted += '%';
    quoted += c;
  }
  quoted += '"';
  for (const auto& argument : arguments) quoted += " " + argument;
  return quoted;
}

// The name and icon go in as given, so each must be a single line.
Result<std::string> entry_text(const std::string& name, const stdfs::path& executable,
                               const std::vector<std::string>& arguments, const std::string& icon) {
  auto exec = exec_line(executable, arguments);
  if (!exec) return exec.error();
  return "[Desktop Entry]\n"
         "Type=Application\n"
         "Version=1.0\n"
         "Name=" +
         name +
         "\n"
         "Exec=" +
         exec.value() + "\n" + (icon.empty() ? "" : "Icon=" + icon + "\n") +
         "Terminal=false\n"
         "X-GNOME-Autostart-enabled=true\n";
}

std::string installed_icon(const stdfs::path& executable, const std::string& identifier) {
  // /usr/bin/app leads to /usr/share/applications/<identifier>.desktop; /home/u/build/app stops
  // here, as its folder is not "bin".
  if (identifier.empty() || executable.parent_path().filename() != "bin") return {};
  const stdfs::path menu_entry = executable.parent_path().parent_path() / "share" / "applications" /
                                 (identifier + ".desktop");
  std::error_code ec;
  // With `ec` a folder that cannot be read means no icon, where the other overload would throw.
  return stdfs::is_regular_file(menu_entry, ec) ? identifier : std::string();
}

// A switched-off key answers at once, but Exec is only noted: a Hidden=true further down can still
// overrule it. Of several Exec lines the last one counts.
bool entry_is_enabled(std::string_view text) {
  std::istringstream lines{std::string(text)};
  std::string line;
  bool in_entry = false, has_exec = false;
  while (std::getline(lines, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line[0] == '#') continue;
    if (line[0] == '[') {
      // Any other group header turns this off again, so an Exec line in a later action group is
      // not counted.
      in_entry = line == "[Desktop Entry]";
      continue;
    }
    if (!in_entry) continue;
    auto eq = line.find('=');
    if (eq == std::string::npos) continue;
    // Blanks around the equals sign are dropped below, so "Hidden = true" reads as Hidden and
    // true.
    std::string key = line.substr(0, eq), value = line.substr(eq + 1);
    while (!key.empty() && key.back() == ' ') key.pop_back();
    while (!value.empty() && value.front() == ' ') value.erase(0, 1);
    if (key == "Hidden" && value == "true") return false;
    if (key == "X-GNOME-Autostart-enabled" && value == "false") return false;
    if (key == "Exec") has_exec = !value.empty();
  }
  // Without a command to run, nothing starts at login.
  return has_exec;
}

namespace {

class AutostartModule final : public shell::ServiceModule {
 public:
  explicit AutostartModule(AutostartConfig config) : config_(std::move(config)) {}

  std::string_view name() const override { return "autostart"; }

  bool has_command(std::string_view command) const override {
    return command == "enable" || command == "disable" || command == "is_enabled";
  }

  Result<void> setup() override {
    auto executable = config_.executable_path();
    if (!executable) return make_error("setup", "failed to initialize plugin `autostart`: " + executable.error().text);
    // enable reads both fields on the worker under the same lock, so it sees them as a pair.
    std::lock_guard lock(mutex_);
    executable_ = executable.value();
    icon_ = installed_icon(executable_, config_.identifier);
    return {};
  }

  void handle(shell::CommandInput input, shell::Reply reply) override {
    // The command and the reply are copied into the job, which may run after handle has returned.
    // The last branch takes whatever is not enable or disable, so has_command must be asked first.
    const bool queued = queue_.post([this, command = input.command, reply] {
      if (command == "enable") return finish(reply, enable());
      if (command == "disable") return finish(reply, disable());
      reply(Json(is_enabled()));
    });
    if (!queued) reply(make_error("autostart", "the start-at-login service has stopped"));
  }

  void exit() override { queue_.stop(); }

 private:
  static void finish(const shell::Reply& reply, const Result<void>& done) {
    if (done) reply(Json(nullptr));
    else reply(done.error());
  }

  Result<stdfs::path> entry_path() const {
    auto folder = config_.folder();
    if (!folder) return folder.error();
    return folder.value() / (config_.name + ".desktop");
  }

  Result<void> enable() {
    auto path = entry_path();
    if (!path) return path.error();
    stdfs::path executable;
    std::string icon;
    {
      // Copies are taken so the lock is not held while the file is written.
      std::lock_guard lock(mutex_);
      executable = executable_;
      icon = icon_;
    }
    auto text = entry_text(config_.name, executable, config_.arguments, icon);
    if (!text) return text.error();
    std::error_code ec;
    // A folder that already exists is no error here.
    stdfs::create_directories(path.value().parent_path(), ec);
    if (ec) return system_error("io", ec.value());
    // The writer's error is the system's text alone, as the other two commands answer.
    return platform::write_file_atomically(path.value(), text.value());
  }

  // An entry that is not there gives the system's ENOENT as an error, not a quiet success.
  Result<void> disable() {
    auto path = entry_path();
    if (!path) return path.error();
    if (::unlink(path.value().c_str()) != 0) return system_error("io", errno);
    return {};
  }

  // Each failure on the way reads as off, so a queued is_enabled replies with a boolean and not an
  // error.
  bool is_enabled() const {
    auto path = entry_path();
    if (!path) return false;
    std::ifstream file(path.value());
    if (!file) return false;
    std::stringstream text;
    text << file.rdbuf();
    if (file.bad()) return false;
    return entry_is_enabled(text.str());
  }

  AutostartConfig config_;
  std::mutex mutex_;
  stdfs::path executable_;
  std::string icon_;
  // Declared last, so it is destroyed first, while the fields its jobs reach through `this` still
  // exist.
  WorkerQueue queue_;
};

}  // namespace

std::shared_ptr<shell::ServiceModule> make_autostart_module(AutostartConfig config) {
  return std::make_shared<AutostartModule>(std::move(config));
}

}  // namespace vantrel::services::autostart
