// Writing files below a folder on Linux: openat2 with RESOLVE_BENEATH, else an O_NOFOLLOW walk.
// Contents: descriptors and the umask; opening below a folder; the appending write; temporary files; the atomic
// write; private folders and files.
#include "platform/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "core/os_error.h"

namespace vantrel::platform {

namespace stdfs = std::filesystem;

namespace {

// --- Descriptors and the umask ----------------------------------------------------------------------------------

class Fd {
 public:
  explicit Fd(int fd = -1) : fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  Fd(Fd&& other) noexcept : fd_(other.release()) {}
  Fd& operator=(Fd&& other) noexcept {
    if (this != &other) {
      if (fd_ >= 0) ::close(fd_);
      fd_ = other.release();
    }
    return *this;
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;

  int get() const { return fd_; }
  bool ok() const { return fd_ >= 0; }
  int release() {
    int fd = fd_;
    fd_ = -1;
    return fd;
  }

 private:
  int fd_;
};

// The process's umask, read without changing it (umask() would race with other threads).
unsigned current_umask() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("Umask:", 0) != 0) continue;
    try {
      return static_cast<unsigned>(std::stoul(line.substr(6), nullptr, 8)) & 0777u;
    } catch (...) {
      break;
    }
  }
  return 022u;
}

// Only the permission bits: never setuid, setgid or sticky.
unsigned permission_bits(const FileWriteOptions& options) { return options.mode.value_or(0666u) & 0777u; }

// --- Opening below a folder -----------------------------------------------------------------------------------------

std::atomic<bool> kernel_lacks_openat2{false};

// openat2 beneath `dir`; -1 with errno set on failure. ENOSYS (or EPERM from a filter) means "not here".
int open_kernel(int dir, const char* path, int flags, unsigned mode) {
  open_how how{};
  how.flags = static_cast<std::uint64_t>(flags);
  how.mode = (flags & O_CREAT) ? mode : 0;
  how.resolve = RESOLVE_BENEATH | RESOLVE_NO_MAGICLINKS;
  for (int attempt = 0;; ++attempt) {
    long fd = ::syscall(SYS_openat2, dir, path, &how, sizeof how);
    if (fd >= 0) return static_cast<int>(fd);
    // EAGAIN: a rename raced with the resolution; it is safe to try again.
    if ((errno == EINTR || errno == EAGAIN) && attempt < 16) continue;
    return -1;
  }
}

// One component at a time, following no symbolic link; "..", which could climb out, is refused.
int open_walk(int dir, const stdfs::path& relative, int flags, unsigned mode) {
  std::vector<std::string> parts;
  for (const auto& part : relative) {
    const std::string name = part.string();
    if (name.empty() || name == "." || name == "/") continue;
    if (name == "..") {
      errno = EXDEV;
      return -1;
    }
    parts.push_back(name);
  }
  Fd current(::fcntl(dir, F_DUPFD_CLOEXEC, 0));
  if (!current.ok()) return -1;
  if (parts.empty()) return ::openat(current.get(), ".", flags, mode);
  for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
    Fd next(::openat(current.get(), parts[i].c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!next.ok()) return -1;
    current = std::move(next);
  }
  return ::openat(current.get(), parts.back().c_str(), flags | O_NOFOLLOW, mode);
}

// Opens `relative` below the folder `dir`; -1 with errno set on failure.
int open_beneath(int dir, const stdfs::path& relative, int flags, unsigned mode, Resolution resolution) {
  const std::string path = relative.empty() ? std::string(".") : relative.string();
  if (resolution == Resolution::Kernel && !kernel_lacks_openat2.load()) {
    int fd = open_kernel(dir, path.c_str(), flags, mode);
    if (fd >= 0 || (errno != ENOSYS && errno != EPERM)) return fd;
    if (errno == ENOSYS) kernel_lacks_openat2.store(true);
  }
  return open_walk(dir, relative, flags, mode);
}

// --- Writing --------------------------------------------------------------------------------------------------------

Error open_failure(int number) { return system_error("open", number); }
Error write_failure(int number) { return system_error("write", number); }
Error rename_failure(int number) { return system_error("rename", number); }

// A file with another name elsewhere is never written in place: the bytes would reach that other name too,
// wherever it is. Answers the failure, or nothing for a file that may be written.
std::optional<Error> refuse_hard_link(int fd) {
  struct stat opened {};
  if (::fstat(fd, &opened) != 0) return open_failure(errno);
  if (S_ISREG(opened.st_mode) && opened.st_nlink > 1)
    return Error{
        "open",
        "the file has other hard links, and is not written through them (os error " + std::to_string(EMLINK) + ")",
        EMLINK};
  return std::nullopt;
}

bool write_all(int fd, std::string_view bytes, int& err /* OUT */) {
  while (!bytes.empty()) {
    ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      err = errno;
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

// Writes all of `bytes` to the open file, makes them durable and closes it.
Result<void> write_in_place(Fd fd, std::string_view bytes) {
  int err = 0;
  bool ok = write_all(fd.get(), bytes, err);
  if (ok && ::fsync(fd.get()) != 0) {
    ok = false;
    err = errno;
  }
  if (::close(fd.release()) != 0 && ok) {
    ok = false;
    err = errno;
  }
  if (!ok) return write_failure(err);
  return {};
}

// O_NONBLOCK: a FIFO placed in the folder must not hang the writer; it changes nothing for a regular file.
constexpr int kWriteFlags = O_WRONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY;

Result<void> append_beneath(int base, const stdfs::path& relative, std::string_view bytes,
                            const FileWriteOptions& options, Resolution resolution) {
  int flags = kWriteFlags | O_APPEND;
  if (options.create || options.create_new) flags |= O_CREAT;
  if (options.create_new) flags |= O_EXCL;
  Fd fd(open_beneath(base, relative, flags, permission_bits(options), resolution));
  if (!fd.ok()) return open_failure(errno);
  if (auto refused = refuse_hard_link(fd.get())) return *refused;
  struct stat before {};
  if (::fstat(fd.get(), &before) != 0) return open_failure(errno);
  int err = 0;
  if (!write_all(fd.get(), bytes, err)) {
    // The part that did get written (up to a full disk, a size limit) is cut off again.
    if (S_ISREG(before.st_mode)) (void)::ftruncate(fd.get(), before.st_size);
    return write_failure(err);
  }
  if (::close(fd.release()) != 0) return write_failure(errno);
  return {};
}

// --- Temporary files ------------------------------------------------------------------------------------------------
// A writer holds an exclusive flock() on its temporary file from its creation until it is in place, so a named
// one whose lock is free was left by a write that never ended (a kill, a crash) and may be removed.

constexpr std::string_view kTemporaryPrefix = ".vantrel-write-";
constexpr std::string_view kTemporaryDigits = "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
constexpr std::size_t kTemporaryRandomLength = 6;

bool is_temporary_name(std::string_view name) {
  if (!name.starts_with(kTemporaryPrefix) || name.size() != kTemporaryPrefix.size() + kTemporaryRandomLength)
    return false;
  name.remove_prefix(kTemporaryPrefix.size());
  return name.find_first_not_of(kTemporaryDigits) == std::string_view::npos;
}

// A fresh temporary name; fails with the random source's error.
Result<std::string> temporary_name() {
  unsigned char random[kTemporaryRandomLength];
  if (::getrandom(random, sizeof random, 0) != static_cast<ssize_t>(sizeof random)) return open_failure(errno);
  std::string name(kTemporaryPrefix);
  for (unsigned char c : random) name += kTemporaryDigits[c % kTemporaryDigits.size()];
  return name;
}

// Whether `name` in `folder` is still the file open as `fd` (no one removed or replaced it meanwhile).
bool still_named(int folder, const char* name, int fd) {
  struct stat named {};
  struct stat opened {};
  return ::fstatat(folder, name, &named, AT_SYMLINK_NOFOLLOW) == 0 && ::fstat(fd, &opened) == 0 &&
         named.st_dev == opened.st_dev && named.st_ino == opened.st_ino;
}

// The names in the folder `dir`, "." and ".." left out. Fails with the system's error ("io").
Result<std::vector<std::string>> names_in(int dir) {
  const int fd = ::openat(dir, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return system_error("io", errno);
  DIR* listing = ::fdopendir(fd);
  if (listing == nullptr) {
    const int err = errno;
    ::close(fd);
    return system_error("io", err);
  }
  std::vector<std::string> names;
  while (const dirent* entry = ::readdir(listing)) {
    const std::string_view name = entry->d_name;
    if (name != "." && name != "..") names.emplace_back(name);
  }
  ::closedir(listing);
  return names;
}

bool lock_exclusive(int fd, bool wait) {
  while (::flock(fd, LOCK_EX | (wait ? 0 : LOCK_NB)) != 0) {
    if (errno != EINTR) return false;
  }
  return true;
}

// Removes the temporary files of this user that earlier writes in `folder` left behind. Best effort: what cannot
// be checked or removed stays where it is.
void remove_left_temporaries(int folder) {
  auto names = names_in(folder);
  if (!names) return;
  for (const auto& name : names.value()) {
    if (!is_temporary_name(name)) continue;
    struct stat st {};
    if (::fstatat(folder, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode) ||
        st.st_uid != ::geteuid())
      continue;
    constexpr int kFlags = O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    Fd fd(::openat(folder, name.c_str(), O_RDONLY | kFlags));
    if (!fd.ok()) fd = Fd(::openat(folder, name.c_str(), O_WRONLY | kFlags));  // its final bits may deny reading
    if (!fd.ok() || !lock_exclusive(fd.get(), false)) continue;                // locked: a write still at work
    if (still_named(folder, name.c_str(), fd.get())) ::unlinkat(folder, name.c_str(), 0);
  }
}

// The new content's file in `folder`, locked, with its name (empty while it has none).
struct Temporary {
  Fd fd;
  std::string name;
};

// Linking an unnamed file goes through /proc (linkat's AT_EMPTY_PATH needs a capability the user lacks).
bool can_link_unnamed() {
  static const bool available = ::access("/proc/self/fd", X_OK) == 0;
  return available;
}

// Gives the unnamed file `fd` the name `name` in `folder`; -1 with errno set (EEXIST when the name is taken).
int link_unnamed(int fd, int folder, const char* name) {
  const std::string path = "/proc/self/fd/" + std::to_string(fd);
  return ::linkat(AT_FDCWD, path.c_str(), folder, name, AT_SYMLINK_FOLLOW);
}

// Fails with the code "open" and the system's error; nothing is left in the folder.
Result<Temporary> open_temporary(int folder, TemporaryFile kind) {
  if (kind == TemporaryFile::Unnamed && can_link_unnamed()) {
    Fd fd(::openat(folder, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600));
    if (fd.ok() && lock_exclusive(fd.get(), true)) return Temporary{std::move(fd), {}};
    // EOPNOTSUPP: the file system has no unnamed files; EISDIR: nor has the kernel.
    if (fd.ok() || (errno != EOPNOTSUPP && errno != EISDIR)) return open_failure(errno);
  }
  for (int attempt = 0; attempt < 64; ++attempt) {
    auto name = temporary_name();
    if (!name) return name.error();
    Fd fd(::openat(folder, name.value().c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!fd.ok() && errno == EEXIST) continue;
    if (!fd.ok()) return open_failure(errno);
    if (!lock_exclusive(fd.get(), true)) {
      const int err = errno;
      ::unlinkat(folder, name.value().c_str(), 0);
      return open_failure(err);
    }
    // Another write's clean-up may have taken it for a left one before the lock was held: start again.
    if (!still_named(folder, name.value().c_str(), fd.get())) continue;
    return Temporary{std::move(fd), std::move(name.value())};
  }
  return open_failure(EEXIST);
}

// Gives the unnamed temporary file a free temporary name, so it can be renamed over the target.
Result<void> name_temporary(int folder, Temporary& temporary /* OUT: its name */) {
  for (int attempt = 0; attempt < 64; ++attempt) {
    auto name = temporary_name();
    if (!name) return name.error();
    if (link_unnamed(temporary.fd.get(), folder, name.value().c_str()) == 0) {
      temporary.name = std::move(name.value());
      return {};
    }
    if (errno != EEXIST) return rename_failure(errno);
  }
  return rename_failure(EEXIST);
}

// Puts the complete temporary file at `name`: never replacing a file with `create_new`, else in one rename.
Result<void> put_in_place(int folder, Temporary& temporary, const std::string& name, bool create_new) {
  if (create_new && temporary.name.empty()) {
    // linkat() refuses an existing name, so a file made meanwhile is never replaced.
    if (link_unnamed(temporary.fd.get(), folder, name.c_str()) != 0) return open_failure(errno);
    return {};
  }
  if (create_new) {
    const int rc = ::linkat(folder, temporary.name.c_str(), folder, name.c_str(), 0);
    const int link_err = errno;
    ::unlinkat(folder, temporary.name.c_str(), 0);
    if (rc != 0) return open_failure(link_err);
    return {};
  }
  if (temporary.name.empty()) {
    if (auto named = name_temporary(folder, temporary); !named) return named;
  }
  // renameat() replaces a name, never what a link at that name points to.
  if (::renameat(folder, temporary.name.c_str(), folder, name.c_str()) != 0) {
    const int err = errno;
    ::unlinkat(folder, temporary.name.c_str(), 0);
    return rename_failure(err);
  }
  return {};
}

// --- Replacing ------------------------------------------------------------------------------------------------------

Result<void> replace_beneath(int base, const stdfs::path& relative, std::string_view bytes,
                             const FileWriteOptions& options, Resolution resolution, TemporaryFile kind) {
  const stdfs::path parent = relative.parent_path();
  const std::string name = relative.filename().string();
  Fd folder(parent.empty() ? ::fcntl(base, F_DUPFD_CLOEXEC, 0)
                           : open_beneath(base, parent, O_PATH | O_DIRECTORY | O_CLOEXEC, 0, resolution));
  if (!folder.ok()) return open_failure(errno);

  struct stat existing {};
  const char* leaf = name.empty() ? "." : name.c_str();
  const bool exists = ::fstatat(folder.get(), leaf, &existing, AT_SYMLINK_NOFOLLOW) == 0;
  // A name the folder cannot hold (too long...) fails here, before anything is written.
  if (!exists && errno != ENOENT) return open_failure(errno);
  if (exists && S_ISDIR(existing.st_mode)) return open_failure(EISDIR);
  if (exists && options.create_new) return open_failure(EEXIST);
  if (!exists && !options.create && !options.create_new) return open_failure(ENOENT);

  if (exists && S_ISLNK(existing.st_mode)) {
    // Written in place through the link, which the resolution follows only while it stays inside; emptied only
    // once it is known not to be a hard link.
    int flags = kWriteFlags | (options.create ? O_CREAT : 0);
    Fd fd(open_beneath(base, relative, flags, permission_bits(options), resolution));
    if (!fd.ok()) return open_failure(errno);
    if (auto refused = refuse_hard_link(fd.get())) return *refused;
    struct stat opened {};
    if (::fstat(fd.get(), &opened) == 0 && S_ISREG(opened.st_mode) && ::ftruncate(fd.get(), 0) != 0)
      return write_failure(errno);
    return write_in_place(std::move(fd), bytes);
  }

  remove_left_temporaries(folder.get());
  auto opened = open_temporary(folder.get(), kind);
  if (!opened) return opened.error();
  Temporary& temporary = opened.value();
  // Until it is in place, a failure takes its name away again; an unnamed file goes with its descriptor.
  auto discard = [&](int err) {
    if (!temporary.name.empty()) ::unlinkat(folder.get(), temporary.name.c_str(), 0);
    return write_failure(err);
  };
  // The final bits from the start: the file never has more rights than the one it becomes.
  const unsigned mode = exists && S_ISREG(existing.st_mode) ? (existing.st_mode & 0777u)
                                                            : (permission_bits(options) & ~current_umask());
  if (::fchmod(temporary.fd.get(), mode) != 0) return discard(errno);
  int err = 0;
  if (!write_all(temporary.fd.get(), bytes, err)) return discard(err);
  if (::fsync(temporary.fd.get()) != 0) return discard(errno);
  return put_in_place(folder.get(), temporary, name, options.create_new);
}

// --- Private folders ------------------------------------------------------------------------------------------------

Error foreign_owner(const stdfs::path& folder, uid_t owner) {
  return Error{"foreign_owner",
               "the folder " + folder.string() + " belongs to another account (uid " + std::to_string(owner) +
                   ") and is not used",
               EPERM};
}

// Takes the group's and others' rights off each regular file of this user directly in the folder `dir`, which is
// this user's alone by then: nobody else can turn a name into a link between the check and the change.
Result<void> make_files_owner_only(int dir) {
  auto names = names_in(dir);
  if (!names) return names.error();
  for (const auto& name : names.value()) {
    struct stat st {};
    if (::fstatat(dir, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) continue;  // gone meanwhile
    if (!S_ISREG(st.st_mode) || st.st_uid != ::geteuid() || (st.st_mode & 077u) == 0) continue;
    // fchmodat rather than a descriptor: closing one on a database would drop this process's locks on it.
    if (::fchmodat(dir, name.c_str(), st.st_mode & 0700u, 0) != 0) return system_error("io", errno);
  }
  return {};
}

}  // namespace

Result<void> write_file_beneath(const stdfs::path& base, const stdfs::path& relative, std::string_view bytes,
                                const FileWriteOptions& options, Resolution resolution, TemporaryFile temporary) {
  if (relative.is_absolute()) return open_failure(EXDEV);
  Fd folder(::open(base.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  if (!folder.ok()) return open_failure(errno);
  if (options.append) return append_beneath(folder.get(), relative, bytes, options, resolution);
  return replace_beneath(folder.get(), relative, bytes, options, resolution, temporary);
}

Result<void> create_private_folder(const stdfs::path& folder) {
  std::error_code ec;
  if (folder.has_parent_path()) stdfs::create_directories(folder.parent_path(), ec);
  if (ec) return system_error("io", ec.value());
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return system_error("io", errno);
  return {};
}

Result<void> make_private_folder(const stdfs::path& folder, FilesInside files) {
  if (auto made = create_private_folder(folder); !made) return made;
  // A link that another account made is not followed, wherever it leads; one of the user's own is.
  struct stat link {};
  if (::lstat(folder.c_str(), &link) != 0) return system_error("io", errno);
  if (S_ISLNK(link.st_mode) && link.st_uid != ::geteuid()) return foreign_owner(folder, link.st_uid);
  // The checks and the change are made on what was opened, so a name switched meanwhile changes nothing.
  Fd fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!fd.ok()) return system_error("io", errno);
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0) return system_error("io", errno);
  if (st.st_uid != ::geteuid()) return foreign_owner(folder, st.st_uid);
  if ((st.st_mode & 077u) != 0 && ::fchmod(fd.get(), st.st_mode & 0700u) != 0) return system_error("io", errno);
  if (files == FilesInside::OwnerOnly) return make_files_owner_only(fd.get());
  return {};
}

Result<void> create_folder_with_parents(const stdfs::path& folder, unsigned mode) {
  stdfs::path made;
  for (const auto& part : folder) {
    made /= part;
    if (part == "/" || part.empty()) continue;
    if (::mkdir(made.c_str(), mode) != 0 && errno != EEXIST) return system_error("io", errno);
  }
  return {};
}

Result<void> create_private_file(const stdfs::path& file) {
  Fd fd(::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
  if (!fd.ok()) return system_error("io", errno);
  return {};
}

Result<void> write_file_atomically(const stdfs::path& target, std::string_view bytes, const FileWriteOptions& options) {
  return write_file_beneath(target.parent_path(), target.filename(), bytes, options);
}

}  // namespace vantrel::platform
