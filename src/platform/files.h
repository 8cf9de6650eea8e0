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

// Where the new content of a replaced file waits until it is complete. Unnamed: a file without a name in the
// target's folder, linked there at the end, so a write cut short by a kill leaves nothing (falls back to Named
// where the folder's file system lacks unnamed files). Named: a hidden ".vantrel-write-" file, which a kill
// leaves behind until the next write in that folder removes it.
enum class TemporaryFile { Unnamed, Named };

// Writes `bytes` to `relative`, a path below the folder `base` (`base` itself is taken as the system finds it).
// Without `append`, a regular file is written through a temporary file in its folder put in place of it at the
// end, so a failure leaves the earlier file (or none) whole, and a replaced file keeps its permission bits; the
// temporary file has the final file's bits from its start; temporary files that earlier writes in that folder
// left behind are removed first. A symbolic link is written through, in place, when it leads to a file inside
// the folder. With `append`, the bytes are added at the end; when they cannot all be written, the file is cut
// back to the length it had. A path that leaves the folder fails as the system refuses it (EXDEV, or
// ELOOP/ENOTDIR when walking). A file that has other hard links is never written in place (appended to, or
// through a symbolic link): that fails with EMLINK; replacing it gives its name a new file and leaves the other
// names as they were.
// Fails with the code "open" (nothing written), "write" (nothing written: an append is cut back) or "rename"
// (the bytes were written, but not put in place; the earlier file is whole), the system's text, and its number
// in `system_error`.
Result<void> write_file_beneath(const std::filesystem::path& base, const std::filesystem::path& relative,
                                std::string_view bytes, const FileWriteOptions& options,
                                Resolution resolution = Resolution::Kernel,
                                TemporaryFile temporary = TemporaryFile::Unnamed);

// The same for a whole file path: `target`'s file name below its folder.
Result<void> write_file_atomically(const std::filesystem::path& target, std::string_view bytes,
                                   const FileWriteOptions& options = {});

// Creates `folder` readable by its owner only (0700), its missing parents as the umask makes them. An existing
// folder is left as it is. Fails with the system's error ("io").
Result<void> create_private_folder(const std::filesystem::path& folder);

// What make_private_folder does with the files directly inside the folder.
enum class FilesInside { Kept, OwnerOnly };

// Makes `folder` the user's alone: creates it (0700, its missing parents as the umask makes them) when missing,
// and takes the group's and others' rights off it when an earlier start or another program left them, whatever
// its mode; with FilesInside::OwnerOnly, also off each regular file of this user directly inside it. A folder that
// another account owns, or a symbolic link that another account made, is refused and left as it is: fails with
// the code "foreign_owner" and a text naming the folder and its owner. Fails with the system's error ("io")
// otherwise.
Result<void> make_private_folder(const std::filesystem::path& folder, FilesInside files = FilesInside::Kept);

// Creates `folder` and its missing parents, each with `mode` (the umask applies). Existing ones are left as they
// are. Fails with the system's error ("io").
Result<void> create_folder_with_parents(const std::filesystem::path& folder, unsigned mode);

// Creates the empty file `file` readable by its owner only (0600). Fails with the system's error ("io"),
// EEXIST when the name is taken, even by a symbolic link.
Result<void> create_private_file(const std::filesystem::path& file);

}  // namespace vantrel::platform
