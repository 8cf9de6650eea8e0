// Writing a file below a folder so that no spelling and no symbolic link of the path leaves that folder.
// Portable interface; files_linux.cpp resolves with the kernel's beneath-resolution, or one component at a time.
#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

#include "core/result.h"

namespace vantrel::platform {

struct FileWriteOptions {
  bool append = false;
  bool create = true;
  bool create_new = false;
  std::optional<unsigned> mode;  // of a new file; only the permission bits count, and the umask still applies
};

// How the path below the folder is resolved. Kernel: symbolic links are followed only while they stay inside
// the folder (falls back to Walk where the kernel lacks it). Walk: no symbolic link below the folder is
// followed at all.
enum class Resolution { Kernel, Walk };

// Writes `bytes` to `relative`, a path below the folder `base` (`base` itself is taken as the system finds it).
// Without `append`, a regular file is written through a temporary file in its folder renamed over it, so a
// failure leaves the earlier file (or none) whole, and a replaced file keeps its permission bits; a symbolic
// link is written through when it leads to a file inside the folder. With `append`, the bytes are added at the
// end. A path that leaves the folder fails as the system refuses it (EXDEV, or ELOOP/ENOTDIR when walking). A
// file that has other hard links is never written in place (appended to, or through a symbolic link): that
// fails with EMLINK; replacing it gives its name a new file and leaves the other names as they were.
// Fails with the code "open" (nothing written), "write" (the target may be partly written when appending) or
// "rename" (the bytes were written, but not put in place; the earlier file is whole), the system's text, and
// its number in `system_error`.
Result<void> write_file_beneath(const std::filesystem::path& base, const std::filesystem::path& relative,
                                std::string_view bytes, const FileWriteOptions& options,
                                Resolution resolution = Resolution::Kernel);

// The same for a whole file path: `target`'s file name below its folder.
Result<void> write_file_atomically(const std::filesystem::path& target, std::string_view bytes,
                                   const FileWriteOptions& options = {});

// Creates `folder` readable by its owner only (0700), its missing parents as the umask makes them. An existing
// folder is left as it is. Fails with the system's error ("io").
Result<void> create_private_folder(const std::filesystem::path& folder);

// Takes the group's and others' rights off `folder` when this user owns it; a folder of another owner, or a
// symbolic link, is left as it is. Fails with the system's error ("io").
Result<void> make_owner_only(const std::filesystem::path& folder);

// Creates `folder` and its missing parents, each with `mode` (the umask applies). Existing ones are left as they
// are. Fails with the system's error ("io").
Result<void> create_folder_with_parents(const std::filesystem::path& folder, unsigned mode);

// Creates the empty file `file` readable by its owner only (0600). Fails with the system's error ("io"),
// EEXIST when the name is taken, even by a symbolic link.
Result<void> create_private_file(const std::filesystem::path& file);

}  // namespace vantrel::platform
