// One running program per user: an exclusive lock on a file in the local data folder. No GTK here.
#pragma once

#include <filesystem>

namespace vantrel::shell {

// Holds an exclusive lock on "vantrel.lock" in `folder` for the life of the process. Answers false when another
// process of this user holds it. The system releases the lock when the process ends, however it ends.
// Throws FatalError when the file cannot be opened or locked for another reason.
bool take_single_instance_lock(const std::filesystem::path& folder);

}  // namespace vantrel::shell
