// Writing below a folder: the atomic and the appending write, and symbolic links that would lead out, under
// the kernel's resolution and under the component walk that stands in where the kernel lacks it.
#include "platform/files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

#include "support/temp_folder.h"

namespace vantrel::platform {
namespace {

namespace stdfs = std::filesystem;

class TempFolder : public testing_support::TempFolder {
 protected:
  void SetUp() override {
    testing_support::TempFolder::SetUp();
    base_ = root_ / "Downloads";
    outside_ = root_ / "outside";
    stdfs::create_directories(base_);
    stdfs::create_directories(outside_);
  }
  static unsigned mode_of(const stdfs::path& p) {
    struct stat st {};
    EXPECT_EQ(::lstat(p.c_str(), &st), 0);
    return st.st_mode & 07777;
  }

  stdfs::path base_, outside_;
};

using AtomicWrite = TempFolder;

TEST_F(AtomicWrite, ReplacesTheWholeContentAndLeavesNoTemporaryFile) {
  ASSERT_TRUE(write_file_beneath(base_, "a.csv", "a long first content", {}));
  ASSERT_TRUE(write_file_beneath(base_, "a.csv", "short", {}));
  EXPECT_EQ(read(base_ / "a.csv"), "short");
  EXPECT_EQ(listing(base_), std::vector<std::string>{"a.csv"});
}

TEST_F(AtomicWrite, FailsWithTheSystemErrorBesideItsTextAndCreatesNothing) {
  auto done = write_file_beneath(base_, "missing/a.csv", "x", {});
  ASSERT_FALSE(done);
  EXPECT_EQ(done.error().code, "open");
  EXPECT_EQ(done.error().text, "No such file or directory (os error 2)");
  EXPECT_EQ(done.error().system_error, ENOENT);
  EXPECT_TRUE(listing(base_).empty());
}

TEST_F(AtomicWrite, RefusesADirectoryAndTheFolderItselfAndLeavesThem) {
  stdfs::create_directory(base_ / "dir");
  for (const char* target : {"dir", "", "."}) {
    auto done = write_file_beneath(base_, target, "x", {});
    ASSERT_FALSE(done) << target;
    EXPECT_EQ(done.error().system_error, EISDIR) << target;
  }
  EXPECT_EQ(listing(base_), std::vector<std::string>{"dir"});
}

TEST_F(AtomicWrite, CreateNewRefusesAnExistingFileAndKeepsIt) {
  ASSERT_TRUE(write_file_beneath(base_, "a.csv", "first", {}));
  FileWriteOptions options;
  options.create_new = true;
  auto done = write_file_beneath(base_, "a.csv", "second", options);
  ASSERT_FALSE(done);
  EXPECT_EQ(done.error().text, "File exists (os error 17)");
  EXPECT_EQ(read(base_ / "a.csv"), "first");
  EXPECT_EQ(listing(base_), std::vector<std::string>{"a.csv"});
}

TEST_F(AtomicWrite, ANameTooLongFailsAtTheOpeningAndWritesNothing) {
  const std::string name(300, 'n');
  for (bool append : {false, true}) {
    FileWriteOptions options;
    options.append = append;
    auto done = write_file_beneath(base_, name, "x", options);
    ASSERT_FALSE(done);
    EXPECT_EQ(done.error().code, "open");
    EXPECT_EQ(done.error().text, "File name too long (os error 36)");
  }
  EXPECT_TRUE(listing(base_).empty());
}

TEST_F(AtomicWrite, CreatesAMissingFolderAndItsParentsWithTheModeGiven) {
  const mode_t mask = ::umask(022);
  auto made = create_folder_with_parents(root_ / "a" / "b" / "Downloads", 0755);
  auto again = create_folder_with_parents(root_ / "a" / "b" / "Downloads", 0700);
  ::umask(mask);
  ASSERT_TRUE(made) << made.error().text;
  ASSERT_TRUE(again) << again.error().text;
  for (const auto& folder : {root_ / "a", root_ / "a" / "b", root_ / "a" / "b" / "Downloads"})
    EXPECT_EQ(mode_of(folder), 0755u) << folder;
  std::ofstream(root_ / "file") << "x";
  auto blocked = create_folder_with_parents(root_ / "file" / "Downloads", 0755);
  ASSERT_FALSE(blocked);
  EXPECT_EQ(blocked.error().system_error, ENOTDIR);
}

TEST_F(AtomicWrite, AppendAddsAndCreateFalseNeedsAnExistingFile) {
  FileWriteOptions no_create;
  no_create.create = false;
  EXPECT_FALSE(write_file_beneath(base_, "log.txt", "x", no_create));
  EXPECT_FALSE(stdfs::exists(base_ / "log.txt"));
  FileWriteOptions append;
  append.append = true;
  ASSERT_TRUE(write_file_beneath(base_, "log.txt", "one,", append));
  ASSERT_TRUE(write_file_beneath(base_, "log.txt", "two", append));
  EXPECT_EQ(read(base_ / "log.txt"), "one,two");
}

TEST_F(AtomicWrite, KeepsThePermissionBitsOfTheFileItReplacesButNoSetuid) {
  ASSERT_TRUE(write_file_beneath(base_, "a.csv", "x", {}));
  ASSERT_EQ(::chmod((base_ / "a.csv").c_str(), 04600), 0);
  ASSERT_TRUE(write_file_beneath(base_, "a.csv", "y", {}));
  EXPECT_EQ(mode_of(base_ / "a.csv"), 0600u);
}

TEST_F(AtomicWrite, ANewFileGetsOnlyPermissionBitsWithinTheUmask) {
  const mode_t mask = ::umask(022);
  FileWriteOptions setuid_world_writable;
  setuid_world_writable.mode = 2559;  // 04777
  ASSERT_TRUE(write_file_beneath(base_, "plain.csv", "x", setuid_world_writable));
  FileWriteOptions appending = setuid_world_writable;
  appending.append = true;
  ASSERT_TRUE(write_file_beneath(base_, "appended.csv", "x", appending));
  ASSERT_TRUE(write_file_beneath(base_, "default.csv", "x", {}));
  ::umask(mask);
  EXPECT_EQ(mode_of(base_ / "plain.csv"), 0755u);
  EXPECT_EQ(mode_of(base_ / "appended.csv"), 0755u);
  EXPECT_EQ(mode_of(base_ / "default.csv"), 0644u);
}

TEST_F(AtomicWrite, OfAWholePathWritesItsFileName) {
  ASSERT_TRUE(write_file_atomically(base_ / "entry.desktop", "[Desktop Entry]\n"));
  EXPECT_EQ(read(base_ / "entry.desktop"), "[Desktop Entry]\n");
}

// Symbolic links, in both resolutions and both write modes.
class SymbolicLinks : public TempFolder, public ::testing::WithParamInterface<std::tuple<Resolution, bool>> {
 protected:
  Resolution resolution() const { return std::get<0>(GetParam()); }
  FileWriteOptions options() const {
    FileWriteOptions o;
    o.append = std::get<1>(GetParam());
    return o;
  }
  Result<void> write(const stdfs::path& relative, std::string_view bytes) {
    return write_file_beneath(base_, relative, bytes, options(), resolution());
  }
};

TEST_P(SymbolicLinks, AFolderLinkOutOfTheFolderIsNotFollowed) {
  stdfs::create_directory_symlink(outside_, base_ / "linkdir");
  auto done = write("linkdir/escaped.txt", "x");
  ASSERT_FALSE(done);
  EXPECT_EQ(done.error().code, "open");
  EXPECT_EQ(done.error().system_error, resolution() == Resolution::Kernel ? EXDEV : ENOTDIR);
  EXPECT_TRUE(listing(outside_).empty());
}

TEST_P(SymbolicLinks, AFileLinkOutOfTheFolderIsNeitherFollowedNorReplaced) {
  std::ofstream(outside_ / "bashrc") << "kept";
  stdfs::create_symlink(outside_ / "bashrc", base_ / "link.txt");
  stdfs::create_symlink("../outside/relative", base_ / "relative.txt");  // dangling, and out
  for (const char* name : {"link.txt", "relative.txt"}) {
    auto done = write(name, "overwritten");
    ASSERT_FALSE(done) << name;
    EXPECT_EQ(done.error().system_error, resolution() == Resolution::Kernel ? EXDEV : ELOOP) << name;
    EXPECT_TRUE(stdfs::is_symlink(base_ / name)) << name;
  }
  EXPECT_EQ(read(outside_ / "bashrc"), "kept");
  EXPECT_EQ(listing(outside_), std::vector<std::string>{"bashrc"});
}

TEST_P(SymbolicLinks, ALinkThatStaysInsideIsFollowedByTheKernelOnly) {
  stdfs::create_directory(base_ / "real");
  std::ofstream(base_ / "real" / "a.txt") << "old,";
  stdfs::create_directory_symlink("real", base_ / "alias");
  stdfs::create_symlink("real/a.txt", base_ / "a-link.txt");
  auto through_folder = write("alias/b.txt", "b");
  auto through_file = write("a-link.txt", "new");
  if (resolution() == Resolution::Walk) {
    EXPECT_FALSE(through_folder);
    EXPECT_FALSE(through_file);
    EXPECT_EQ(read(base_ / "real" / "a.txt"), "old,");
    return;
  }
  ASSERT_TRUE(through_folder) << through_folder.error().text;
  ASSERT_TRUE(through_file) << through_file.error().text;
  EXPECT_EQ(read(base_ / "real" / "b.txt"), "b");
  EXPECT_EQ(read(base_ / "real" / "a.txt"), options().append ? "old,new" : "new");
  EXPECT_TRUE(stdfs::is_symlink(base_ / "a-link.txt"));
}

TEST_P(SymbolicLinks, AnAbsolutePathOrAClimbIsRefused) {
  stdfs::create_directory(base_ / "real");
  for (const char* path : {"../outside/x", "real/../../outside/x"}) EXPECT_FALSE(write(path, "x")) << path;
  EXPECT_FALSE(write(outside_ / "x", "x"));
  EXPECT_TRUE(listing(outside_).empty());
}

// Hard links: a file that has another name, out of the folder, is never written in place; replacing it gives
// the name inside a new file.
TEST_P(SymbolicLinks, AFileWithAnotherHardLinkIsNotWrittenThrough) {
  std::ofstream(outside_ / "bashrc") << "kept";
  ASSERT_EQ(::link((outside_ / "bashrc").c_str(), (base_ / "hard.txt").c_str()), 0);
  auto done = write("hard.txt", "overwritten");
  EXPECT_EQ(read(outside_ / "bashrc"), "kept");
  if (options().append) {
    ASSERT_FALSE(done);
    EXPECT_EQ(done.error().code, "open");
    EXPECT_EQ(done.error().system_error, EMLINK);
    EXPECT_EQ(done.error().text, "the file has other hard links, and is not written through them (os error 31)");
    EXPECT_EQ(read(base_ / "hard.txt"), "kept");
  } else {
    ASSERT_TRUE(done) << done.error().text;
    EXPECT_EQ(read(base_ / "hard.txt"), "overwritten");  // a new file under that name alone
  }
}

TEST_P(SymbolicLinks, AnInsideLinkToAFileWithAnotherHardLinkIsNeitherEmptiedNorWritten) {
  std::ofstream(outside_ / "bashrc") << "kept";
  ASSERT_EQ(::link((outside_ / "bashrc").c_str(), (base_ / "hard.txt").c_str()), 0);
  stdfs::create_symlink("hard.txt", base_ / "soft.txt");
  auto done = write("soft.txt", "overwritten");
  ASSERT_FALSE(done);
  EXPECT_EQ(done.error().system_error, resolution() == Resolution::Kernel ? EMLINK : ELOOP);
  EXPECT_EQ(read(outside_ / "bashrc"), "kept");
}

INSTANTIATE_TEST_SUITE_P(Resolutions, SymbolicLinks,
                         ::testing::Combine(::testing::Values(Resolution::Kernel, Resolution::Walk), ::testing::Bool()),
                         [](const auto& info) {
                           return std::string(std::get<0>(info.param) == Resolution::Kernel ? "Kernel" : "Walk") +
                                  (std::get<1>(info.param) ? "Append" : "Replace");
                         });

}  // namespace
}  // namespace vantrel::platform
