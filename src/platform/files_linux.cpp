// Writing files below a folder on Linux: openat2 with RESOLVE_BENEATH, else an O_NOFOLLOW walk.
// Contents: descriptors and the umask; opening below a folder; the atomic and the appending write; private
// folders and files.
#include "platform/files.h"

#include <fcntl.h>
#include <linux/openat2.h>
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

// Writes all of `bytes` to the open file and closes it; fsync first when `durable`.
Result<void> finish(Fd fd, std::string_view bytes, bool durable) {
  int err = 0;
  bool ok = write_all(fd.get(), bytes, err);
  if (ok && durable && ::fsync(fd.get()) != 0) {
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
  return finish(std::move(fd), bytes, false);
}

// A free temporary name in `folder`, opened for writing (mode 0600 until the final bits are set).
Fd make_temporary(int folder, std::string& name /* OUT */, int& err /* OUT */) {
  for (int attempt = 0; attempt < 64; ++attempt) {
    unsigned char random[6];
    if (::getrandom(random, sizeof random, 0) != static_cast<ssize_t>(sizeof random)) {
      err = errno;
      return Fd();
    }
    static constexpr char kDigits[] = "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
    name = ".vantrel-write-";
    for (unsigned char c : random) name += kDigits[c % 62];
    Fd fd(::openat(folder, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (fd.ok() || errno != EEXIST) {
      err = errno;
      return fd;
    }
  }
  err = EEXIST;
  return Fd();
}

Result<void> replace_beneath(int base, const stdfs::path& relative, std::string_view bytes,
                             const FileWriteOptions& options, Resolution resolution) {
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
    return finish(std::move(fd), bytes, true);
  }

  std::string temporary;
  int err = 0;
  Fd fd = make_temporary(folder.get(), temporary, err);
  if (!fd.ok()) return open_failure(err);
  const unsigned mode = exists && S_ISREG(existing.st_mode) ? (existing.st_mode & 0777u)
                                                            : (permission_bits(options) & ~current_umask());
  if (::fchmod(fd.get(), mode) != 0) {
    err = errno;
    ::unlinkat(folder.get(), temporary.c_str(), 0);
    return write_failure(err);
  }
  if (auto written = finish(std::move(fd), bytes, true); !written) {
    ::unlinkat(folder.get(), temporary.c_str(), 0);
    return written;
  }
  if (options.create_new) {
    // linkat() refuses an existing name, so a file made meanwhile is never replaced.
    const int rc = ::linkat(folder.get(), temporary.c_str(), folder.get(), name.c_str(), 0);
    const int link_err = errno;
    ::unlinkat(folder.get(), temporary.c_str(), 0);
    if (rc != 0) return open_failure(link_err);
    return {};
  }
  // renameat() replaces a name, never what a link at that name points to.
  if (::renameat(folder.get(), temporary.c_str(), folder.get(), name.c_str()) != 0) {
    err = errno;
    ::unlinkat(folder.get(), temporary.c_str(), 0);
    return rename_failure(err);
  }
  return {};
}

}  // namespace

Result<void> write_file_beneath(const stdfs::path& base, const stdfs::path& relative, std::string_view bytes,
                                const FileWriteOptions& options, Resolution resolution) {
  if (relative.is_absolute()) return open_failure(EXDEV);
  Fd folder(::open(base.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  if (!folder.ok()) return open_failure(errno);
  if (options.append) return append_beneath(folder.get(), relative, bytes, options, resolution);
  return replace_beneath(folder.get(), relative, bytes, options, resolution);
}

Result<void> create_private_folder(const stdfs::path& folder) {
  std::error_code ec;
  if (folder.has_parent_path()) stdfs::create_directories(folder.parent_path(), ec);
  if (ec) return system_error("io", ec.value());
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return system_error("io", errno);
  return {};
}

Result<void> make_owner_only(const stdfs::path& folder) {
  struct stat link {};
  if (::lstat(folder.c_str(), &link) == 0 && S_ISLNK(link.st_mode)) return {};  // the user's own choice
  Fd fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (!fd.ok()) return system_error("io", errno);
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0) return system_error("io", errno);
  if (st.st_uid != ::geteuid() || (st.st_mode & 077u) == 0) return {};
  if (::fchmod(fd.get(), st.st_mode & 0700u) != 0) return system_error("io", errno);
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
