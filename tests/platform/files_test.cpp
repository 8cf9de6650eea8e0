// Writing below a folder: the atomic and the appending write, writes cut short, symbolic links that would lead
// out (under the kernel's resolution and under the component walk that stands in where the kernel lacks it), and
// private folders.
#include "platform/files.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <fstream>

#include "support/temp_folder.h"

namespace vantrel::platform {
namespace {

namespace stdfs = std::filesystem;

// Names in base_ are what the tests write, and outside_ beside it is what must stay unchanged. The
// suites below take this fixture under other names through aliases, so a change here reaches them
// all.
class TempFolder : public testing_support::TempFolder {
 protected:
  // The parent's SetUp stays first, because both folders are made under its root_.
  void SetUp() override {
    testing_support::TempFolder::SetUp();
    base_ = root_ / "Downloads";
    outside_ = root_ / "outside";
    stdfs::create_directories(base_);
    stdfs::create_directories(outside_);
  }
  // Uses lstat, so a symbolic link is measured itself and not its target. The mask 07777 keeps
  // setuid, setgid and sticky beside the nine permission bits, so 04600 cannot pass for 0600. A
  // failed lstat is reported but does not stop the test; the zeroed struct then gives 0.
  static unsigned mode_of(const stdfs::path& p) {
    struct stat st {};
    EXPECT_EQ(::lstat(p.c_str(), &st), 0);
    return st.st_mode & 07777;
  }
  // Also reads the name itself and not where a link leads. After a failed lstat it returns 0,
  // which is root's uid, so trust the reported failure and not the value.
  static uid_t owner_of(const stdfs::path& p) {
    struct stat st {};
    EXPECT_EQ(::lstat(p.c_str(), &st), 0);
    return st.st_uid;
  }

  // Siblings under root_, which is why the link tests can reach outside_ from base_ as
  // "../outside".
  stdfs::path base_, outside_;
};

using AtomicWrite = TempFolder;

// The second content is the shorter one on purpose: written over the first without cutting it, the
// file would read "shortg first content".
TEST_F(AtomicWrite, ReplacesTheWholeContentAndLeavesNoTemporaryFile) {
  ASSERT_TRUE(write_file_beneath(base_, "a.csv", "a long first content", {}));
  ASSERT_TRUE(write_file_beneath(base_, "a.csv", "short", {}));
  EXPECT_EQ(read(base_ / "a.csv"), "short");
  EXPECT_EQ(listing(base_), std::vector<std::string>{"a.csv"});
}

// Parent folders are not made by a write: "missing" is absent, so the opening fails with ENOENT,
// and the empty listing shows that the folder was not created on the way.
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
  // An empty path and "." both name base_ itself, and must give the same EISDIR as a real
  // sub-folder.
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
  // With create_new an existing name is an error (EEXIST, 17) and not a replacement. The listing
  // at the end also shows that the refused write left nothing beside the file.
  options.create_new = true;
  auto done = write_file_beneath(base_, "a.csv", "second", options);
  ASSERT_FALSE(done);
  EXPECT_EQ(done.error().text, "File exists (os error 17)");
  EXPECT_EQ(read(base_ / "a.csv"), "first");
  EXPECT_EQ(listing(base_), std::vector<std::string>{"a.csv"});
}

TEST_F(AtomicWrite, ANameTooLongFailsAtTheOpeningAndWritesNothing) {
  // Linux file systems commonly allow 255 bytes in a name, so 300 is too long. A replacing write
  // puts its bytes in a temporary file first, yet it must report the long name as an "open"
  // failure, just as an append does.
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
  // The umask belongs to the whole process, so it is fixed for the calls and put back before the
  // first ASSERT, which would return early and leave it changed. With 022 the requested 0755 comes
  // through whole.
  const mode_t mask = ::umask(022);
  auto made = create_folder_with_parents(root_ / "a" / "b" / "Downloads", 0755);
  // The folder exists by now: the call succeeds, and the mode checks below expect 0755 still, so
  // the 0700 given here does not apply to a folder already there.
  auto again = create_folder_with_parents(root_ / "a" / "b" / "Downloads", 0700);
  ::umask(mask);
  ASSERT_TRUE(made) << made.error().text;
  ASSERT_TRUE(again) << again.error().text;
  for (const auto& folder : {root_ / "a", root_ / "a" / "b", root_ / "a" / "b" / "Downloads"})
    EXPECT_EQ(mode_of(folder), 0755u) << folder;
  std::ofstream(root_ / "file") << "x";
  // A plain file stands where a parent folder is needed, so the call must fail with ENOTDIR and
  // not replace the file.
  auto blocked = create_folder_with_parents(root_ / "file" / "Downloads", 0755);
  ASSERT_FALSE(blocked);
  EXPECT_EQ(blocked.error().system_error, ENOTDIR);
}

TEST_F(AtomicWrite, AppendAddsAndCreateFalseNeedsAnExistingFile) {
  FileWriteOptions no_create;
  // Without create a missing file is a failure, and the failed call must not leave an empty
  // log.txt behind.
  no_create.create = false;
  EXPECT_FALSE(write_file_beneath(base_, "log.txt", "x", no_create));
  EXPECT_FALSE(stdfs::exists(base_ / "log.txt"));
  FileWriteOptions append;
  append.append = true;
  // Append leaves create at its default, so this first call makes the file and the second adds to
  // it.
  ASSERT_TRUE(write_file_beneath(base_, "log.txt", "one,", append));
  ASSERT_TRUE(write_file_beneath(base_, "log.txt", "two", append));
  EXPECT_EQ(read(base_ / "log.txt"), "one,two");
}

TEST_F(AtomicWrite, KeepsThePermissionBitsOfTheFileItReplacesButNoSetuid) {
  ASSERT_TRUE(write_file_beneath(base_, "a.csv", "x", {}));
  // 04600 is setuid plus read and write for the owner. The replacement must end at 0600: the 04000
  // bit is dropped, while the owner-only bits are carried over and do not become the 0644 a new
  // file gets under umask 022.
  ASSERT_EQ(::chmod((base_ / "a.csv").c_str(), 04600), 0);
  ASSERT_TRUE(write_file_beneath(base_, "a.csv", "y", {}));
  EXPECT_EQ(mode_of(base_ / "a.csv"), 0600u);
}

TEST_F(AtomicWrite, ANewFileGetsOnlyPermissionBitsWithinTheUmask) {
  // Fixed so the expected modes don't depend on who runs the test, and restored before the checks.
  const mode_t mask = ::umask(022);
  FileWriteOptions setuid_world_writable;
  // 2559 is 4 * 512 + 511, which is 04777 in octal. Masked to permission bits it is 0777, and
  // umask 022 takes that to 0755, for a replacing and an appending write alike. With no mode
  // given, the result is 0644, as 0666 under the same umask.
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
  // Takes one whole path where write_file_beneath takes a folder and a name below it.
  ASSERT_TRUE(write_file_atomically(base_ / "entry.desktop", "[Desktop Entry]\n"));
  EXPECT_EQ(read(base_ / "entry.desktop"), "[Desktop Entry]\n");
}

// Writes cut short. A child process stands for the program: its file size limit stops a write midway, where
// SIGXFSZ then kills it as kill -9 would, with nothing of ours running after.
constexpr rlim_t kSizeLimit = rlim_t{64} * 1024;
// Sixteen times kSizeLimit, so a write of it is stopped after a part is on disk. It has to stay
// larger than the limit, or the child processes would finish their writes.
const std::string kLargeContent(std::size_t{1024} * 1024, 'x');

// The limit holds for the rest of the process and, with the hard limit lowered too, may not be
// raised again without privilege, so call this in a death test's child and not in the test itself.
// Exit code 3 matches none of the expected endings, so a failed setrlimit fails the test.
void limit_file_size(rlim_t bytes) {
  const rlimit limit{bytes, bytes};
  if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) std::_Exit(3);
}

// SIGXFSZ alone would end the child with that signal. Sending SIGKILL from the handler ends it at
// once with no cleanup, and gives EXPECT_EXIT a signal that tells this ending apart. Both calls
// are allowed in a signal handler.
void killed_at_the_size_limit(int) { ::kill(::getpid(), SIGKILL); }

// The hidden temporary files in `folder`.
std::vector<std::string> temporaries(const stdfs::path& folder) {
  // Matches by prefix alone and in no fixed order, so callers use the count, or the single entry
  // after checking there is just one.
  std::vector<std::string> found;
  for (const auto& e : stdfs::directory_iterator(folder))
    if (e.path().filename().string().starts_with(".vantrel-write-")) found.push_back(e.path().filename());
  return found;
}

// Each test runs twice, once with a temporary file that has no name in the folder and once with
// one that has.
class CutWrite : public TempFolder, public ::testing::WithParamInterface<TemporaryFile> {};

TEST_P(CutWrite, AKillDuringAWriteLeavesTheFolderAsItWasOnceTheNextWriteRan) {
  GTEST_FLAG_SET(death_test_style, "fast");  // the child writes in this test's folder
  std::ofstream(base_ / "a.csv") << "before";
  // The statement runs in a child process, and the checks after it look at what the dead child
  // left on disk. Reaching _Exit(0) means the write was not cut, and fails the match on SIGKILL.
  EXPECT_EXIT(
      {
        limit_file_size(kSizeLimit);
        ::signal(SIGXFSZ, killed_at_the_size_limit);
        (void)write_file_beneath(base_, "a.csv", kLargeContent, {}, Resolution::Kernel, GetParam());
        std::_Exit(0);
      },
      ::testing::KilledBySignal(SIGKILL), "");
  // The old content is whole because the new bytes had not yet taken the name a.csv.
  EXPECT_EQ(read(base_ / "a.csv"), "before");
  // Unnamed, nothing is left at all; named, one is left until the next write in the folder.
  EXPECT_EQ(temporaries(base_).size(), GetParam() == TemporaryFile::Unnamed ? 0u : 1u);
  // Writes another name, so the exact listing below proves that the leftover was swept from the
  // folder, not merely overwritten. The dead child's locks went with it, so nothing marks that
  // file as in use.
  ASSERT_TRUE(write_file_beneath(base_, "b.csv", "next", {}, Resolution::Kernel, GetParam()));
  EXPECT_EQ(listing(base_), (std::vector<std::string>{"a.csv", "b.csv"}));
}

TEST_P(CutWrite, ATemporaryFileStillInUseOrNotOursIsLeftAlone) {
  // One a write still holds (locked), and names the program never makes.
  const auto in_use = base_ / ".vantrel-write-AbC123";
  // Six characters follow the prefix, so this name has the form of a real temporary file, and the
  // lock alone protects it.
  std::ofstream(in_use) << "being written";
  const int held = ::open(in_use.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(held, 0);
  // flock belongs to the open file, not to the process, so this lock also stands against a
  // descriptor the write opens for itself in the same process.
  ASSERT_EQ(::flock(held, LOCK_EX), 0);
  std::ofstream(outside_ / "kept") << "kept";
  // Near misses: five characters after the prefix, seven characters, no leading dot, and an
  // ordinary name.
  for (const char* name : {".vantrel-write-short", ".vantrel-write-toolong", "vantrel-write-abcdef", "a.csv"})
    std::ofstream(base_ / name) << name;
  // "folder" and "linked" are six characters long as well, so these two fit the pattern by name,
  // and must be spared for being a directory and a symbolic link.
  stdfs::create_directory(base_ / ".vantrel-write-folder");
  stdfs::create_symlink(outside_ / "kept", base_ / ".vantrel-write-linked");
  const auto before = listing(base_);

  ASSERT_TRUE(write_file_beneath(base_, "b.csv", "next", {}, Resolution::Kernel, GetParam()));
  auto expected = before;
  // upper_bound puts b.csv at its sorted place, so the comparison needs the listing to be in
  // sorted order.
  expected.insert(std::upper_bound(expected.begin(), expected.end(), "b.csv"), "b.csv");
  EXPECT_EQ(listing(base_), expected);
  EXPECT_EQ(read(in_use), "being written");
  EXPECT_EQ(read(outside_ / "kept"), "kept");

  ::close(held);  // its writer is gone: the next write removes it
  // The same file that was spared above is now removed, which shows that the lock made the
  // difference and not the name.
  ASSERT_TRUE(write_file_beneath(base_, "c.csv", "next", {}, Resolution::Kernel, GetParam()));
  EXPECT_FALSE(stdfs::exists(in_use));
}

INSTANTIATE_TEST_SUITE_P(Temporaries, CutWrite, ::testing::Values(TemporaryFile::Unnamed, TemporaryFile::Named),
                         [](const auto& info) {
                           // Becomes the end of the test's name, as in
                           // Temporaries/CutWrite.<test>/Unnamed. googletest needs these names to
                           // be unique and free of punctuation.
                           return std::string(info.param == TemporaryFile::Unnamed ? "Unnamed" : "Named");
                         });

TEST_F(AtomicWrite, AnAppendThatFailsMidwayCutsTheFileBackToItsLengthAndSaysSo) {
  // With SIGXFSZ ignored, the write past the limit returns EFBIG (27) and the program goes on to
  // repair the file. The child passes the error out through stderr, where the pattern below is
  // matched; it exits with 1 if the write succeeded.
  GTEST_FLAG_SET(death_test_style, "fast");  // the child writes in this test's folder
  std::ofstream(base_ / "log.txt") << "old,";
  FileWriteOptions append;
  append.append = true;
  // The child reports the failure it was answered; the size limit is reached midway, after a part was written.
  EXPECT_EXIT(
      {
        limit_file_size(kSizeLimit);
        ::signal(SIGXFSZ, SIG_IGN);
        auto done = write_file_beneath(base_, "log.txt", kLargeContent, append);
        if (done) std::_Exit(1);
        std::fprintf(stderr, "answered %s: %s\n", done.error().code.c_str(), done.error().text.c_str());
        std::_Exit(0);
      },
      ::testing::ExitedWithCode(0), "answered write: File too large \\(os error 27\\)");
  // Four bytes is "old," alone. Up to the limit of 65536 bytes the append could have added 65532,
  // so any part left in place would show in the size.
  ASSERT_EQ(stdfs::file_size(base_ / "log.txt"), 4u);
  EXPECT_EQ(read(base_ / "log.txt"), "old,");
}

TEST_F(AtomicWrite, ATemporaryFileHasTheFinalBitsFromItsStart) {
  GTEST_FLAG_SET(death_test_style, "fast");  // the child writes in this test's folder
  FileWriteOptions group_readable;
  // Umask 022 takes nothing from 0640, so the value must arrive unchanged. It also differs from
  // the 0644 default, so a temporary file that gets its bits at the end would be caught.
  group_readable.mode = 0640;
  // Set before the child is forked, which inherits it. The kill then freezes the temporary file in
  // the middle of the write, and the Named kind is used because it leaves something to inspect.
  const mode_t mask = ::umask(022);
  EXPECT_EXIT(
      {
        limit_file_size(kSizeLimit);
        ::signal(SIGXFSZ, killed_at_the_size_limit);
        (void)write_file_beneath(base_, "a.csv", kLargeContent, group_readable, Resolution::Kernel,
                                 TemporaryFile::Named);
        std::_Exit(0);
      },
      ::testing::KilledBySignal(SIGKILL), "");
  ::umask(mask);
  const auto left = temporaries(base_);
  // Must stop the test on failure, as front() below needs an entry.
  ASSERT_EQ(left.size(), 1u);
  EXPECT_EQ(mode_of(base_ / left.front()), 0640u);
}

// Private folders: made the user's alone whatever an earlier start or another account left.
using PrivateFolder = TempFolder;

TEST_F(PrivateFolder, IsCreatedOrTightenedTo0700WhateverItsMode) {
  struct Case {
    const char* name;
    std::optional<unsigned> mode;  // of the folder before; none: missing, with its parent
  };
  // These cover a folder to create along with its parent, two to tighten, and one already right
  // that must come through unchanged.
  const Case cases[] = {{"missing", std::nullopt}, {"open", 0755}, {"world-writable", 0777}, {"private", 0700}};
  for (const auto& c : cases) {
    const auto folder = root_ / c.name / "com.vantrel-app.app";
    if (c.mode) {
      stdfs::create_directories(folder);
      // create_directories is subject to the umask, so the starting mode is set explicitly.
      ASSERT_EQ(::chmod(folder.c_str(), *c.mode), 0);
    }
    auto made = make_private_folder(folder);
    ASSERT_TRUE(made) << c.name << ": " << made.error().text;
    EXPECT_EQ(mode_of(folder), 0700u) << c.name;
  }
}

TEST_F(PrivateFolder, TakesOthersRightsOffTheFilesInsideOnlyWhenAskedAndOnlyThere) {
  const auto folder = root_ / "com.vantrel-app.app";
  stdfs::create_directories(folder / "inner");
  // Starting modes with group bits, other bits, both or neither; all must end at 0600. The names
  // differ too, since the tightening goes by what lies in the folder and not by database names.
  const std::pair<const char*, unsigned> files[] = {
      {"main.db", 0644}, {"main.db-wal", 0644}, {"main.db-shm", 0664}, {"mydatabase.db", 0600}, {"club", 0604}};
  for (const auto& [name, mode] : files) {
    std::ofstream(folder / name) << name;
    ASSERT_EQ(::chmod((folder / name).c_str(), mode), 0);
  }
  ASSERT_EQ(::chmod((folder / "inner").c_str(), 0755), 0);
  std::ofstream(outside_ / "linked.db") << "outside";
  ASSERT_EQ(::chmod((outside_ / "linked.db").c_str(), 0644), 0);
  // chmod follows links, so a careless pass over the folder would turn the file outside from 0644
  // to 0600. The last check looks for that.
  stdfs::create_symlink(outside_ / "linked.db", folder / "linked.db");

  // Kept has to come before OwnerOnly: once the files are 0600, leaving them alone could not be
  // told from tightening them.
  ASSERT_TRUE(make_private_folder(folder, FilesInside::Kept));
  EXPECT_EQ(mode_of(folder / "main.db"), 0644u);

  ASSERT_TRUE(make_private_folder(folder, FilesInside::OwnerOnly));
  for (const auto& [name, mode] : files) EXPECT_EQ(mode_of(folder / name), 0600u) << name;
  EXPECT_EQ(read(folder / "main.db"), "main.db");
  EXPECT_EQ(mode_of(folder / "inner"), 0755u);  // only the files directly inside
  EXPECT_EQ(mode_of(outside_ / "linked.db"), 0644u);
}

TEST_F(PrivateFolder, ANameThatIsNoFolderFailsWithTheSystemsError) {
  std::ofstream(root_ / "file") << "x";
  // The first path is itself a file, the second lies below one. Both must give "io", distinct from
  // the "foreign_owner" code of a folder that belongs to someone else.
  for (const auto& folder : {root_ / "file", root_ / "file" / "com.vantrel-app.app"}) {
    auto made = make_private_folder(folder);
    ASSERT_FALSE(made) << folder;
    EXPECT_EQ(made.error().code, "io") << folder;
  }
}

// Another account: a folder made for it (root only: the test hands it to "nobody").
class ForeignFolder : public TempFolder {
 protected:
  // The uid is also spelled out in refusal() below, so the two must change together.
  static constexpr uid_t kOther = 65534;
  // The skip comes before the parent's SetUp and returns from here, and googletest then does not
  // run the test body.
  void SetUp() override {
    if (::geteuid() != 0) GTEST_SKIP() << "giving a folder to another account needs root";
    TempFolder::SetUp();
  }
  // The whole message, with the folder as the caller gave it: for a link that is the link's own
  // path, not its target's.
  static std::string refusal(const stdfs::path& folder) {
    return "the folder " + folder.string() + " belongs to another account (uid 65534) and is not used";
  }
};

TEST_F(ForeignFolder, IsRefusedNamingItAndLeftAsItIs) {
  const auto folder = root_ / "shared" / "com.vantrel-app.app";
  stdfs::create_directories(folder);
  std::ofstream(folder / "main.db") << "theirs";
  // Open to everyone, so the refusal must come from the owner and not from a lack of access.
  ASSERT_EQ(::chmod(folder.c_str(), 0777), 0);
  ASSERT_EQ(::chown(folder.c_str(), kOther, kOther), 0);
  for (auto files : {FilesInside::Kept, FilesInside::OwnerOnly}) {
    auto made = make_private_folder(folder, files);
    ASSERT_FALSE(made);
    EXPECT_EQ(made.error().code, "foreign_owner");
    EXPECT_EQ(made.error().text, refusal(folder));
  }
  EXPECT_EQ(mode_of(folder), 0777u);
  EXPECT_EQ(owner_of(folder), kOther);
  // The file was created as 0666 less the umask: 022 gives 0644, and 0644 & 077 is 044. Had
  // OwnerOnly reached it before the refusal, this would be 0.
  EXPECT_EQ(mode_of(folder / "main.db") & 077u, 044u);
}

TEST_F(ForeignFolder, ALinkOfAnotherAccountIsNotFollowedAndOneOfTheUsersOwnIsCheckedWhereItLeads) {
  const auto own = root_ / "own";  // a folder of the user's, which another account's link points at
  stdfs::create_directory(own);
  ASSERT_EQ(::chmod(own.c_str(), 0755), 0);
  const auto theirs = root_ / "theirs";
  stdfs::create_directory(theirs);
  ASSERT_EQ(::chown(theirs.c_str(), kOther, kOther), 0);

  stdfs::create_directory_symlink(own, root_ / "their-link");
  // lchown changes the link and not the folder it points at, so own still belongs to the user and
  // the link's owner is the one reason to refuse.
  ASSERT_EQ(::lchown((root_ / "their-link").c_str(), kOther, kOther), 0);
  stdfs::create_directory_symlink(theirs, root_ / "link-to-theirs");
  stdfs::create_directory_symlink(own, root_ / "link-to-own");

  auto through_their_link = make_private_folder(root_ / "their-link");
  ASSERT_FALSE(through_their_link);
  EXPECT_EQ(through_their_link.error().text, refusal(root_ / "their-link"));
  // Checked here because the accepted link at the end of the test changes this same folder to
  // 0700.
  EXPECT_EQ(mode_of(own), 0755u);
  // The reverse case: the link is the user's, the folder behind it is not. Checking the link's
  // owner alone would let this through.
  auto to_theirs = make_private_folder(root_ / "link-to-theirs");
  ASSERT_FALSE(to_theirs);
  EXPECT_EQ(to_theirs.error().text, refusal(root_ / "link-to-theirs"));

  ASSERT_TRUE(make_private_folder(root_ / "link-to-own"));
  EXPECT_EQ(mode_of(own), 0700u);
}

TEST_F(ForeignFolder, AFileOfAnotherAccountInsideKeepsItsBits) {
  const auto folder = root_ / "com.vantrel-app.app";
  stdfs::create_directory(folder);
  std::ofstream(folder / "theirs.db") << "theirs";
  ASSERT_EQ(::chmod((folder / "theirs.db").c_str(), 0644), 0);
  ASSERT_EQ(::chown((folder / "theirs.db").c_str(), kOther, kOther), 0);
  // The folder is the user's, so the call succeeds and passes over the one foreign file. The test
  // runs as root, which could change that file, so its unchanged bits come from an ownership check
  // and not from a failed chmod.
  ASSERT_TRUE(make_private_folder(folder, FilesInside::OwnerOnly));
  EXPECT_EQ(mode_of(folder / "theirs.db"), 0644u);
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
  // Passes both test parameters on, so each test body runs against all four pairings of resolution
  // and write mode.
  Result<void> write(const stdfs::path& relative, std::string_view bytes) {
    return write_file_beneath(base_, relative, bytes, options(), resolution());
  }
};

TEST_P(SymbolicLinks, AFolderLinkOutOfTheFolderIsNotFollowed) {
  stdfs::create_directory_symlink(outside_, base_ / "linkdir");
  auto done = write("linkdir/escaped.txt", "x");
  ASSERT_FALSE(done);
  EXPECT_EQ(done.error().code, "open");
  // The kernel reports the step out of the folder as EXDEV. The walk does not look where the link
  // leads: it finds a link where it needs a folder, hence ENOTDIR.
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
    // Here the link is the last part of the path, so the walk answers ELOOP where a link in the
    // middle gives ENOTDIR.
    EXPECT_EQ(done.error().system_error, resolution() == Resolution::Kernel ? EXDEV : ELOOP) << name;
    // A replacing write could avoid following the link and still put a new file over its name, so
    // the link itself must survive too.
    EXPECT_TRUE(stdfs::is_symlink(base_ / name)) << name;
  }
  EXPECT_EQ(read(outside_ / "bashrc"), "kept");
  // Following the dangling link would have created "relative" here.
  EXPECT_EQ(listing(outside_), std::vector<std::string>{"bashrc"});
}

TEST_P(SymbolicLinks, ALinkThatStaysInsideIsFollowedByTheKernelOnly) {
  stdfs::create_directory(base_ / "real");
  std::ofstream(base_ / "real" / "a.txt") << "old,";
  stdfs::create_directory_symlink("real", base_ / "alias");
  stdfs::create_symlink("real/a.txt", base_ / "a-link.txt");
  auto through_folder = write("alias/b.txt", "b");
  auto through_file = write("a-link.txt", "new");
  // The walk refuses links wherever they lead, so the same two writes fail and leave the target as
  // it was.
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
  // The file behind the link was written or replaced, and the link still points to it.
  EXPECT_TRUE(stdfs::is_symlink(base_ / "a-link.txt"));
}

TEST_P(SymbolicLinks, AnAbsolutePathOrAClimbIsRefused) {
  // Has to exist, so that "real/../../outside/x" leads somewhere: into real, back to base_, up to
  // root_, then into outside. The refusal is then about the climb and not about a missing folder.
  stdfs::create_directory(base_ / "real");
  for (const char* path : {"../outside/x", "real/../../outside/x"}) EXPECT_FALSE(write(path, "x")) << path;
  // Joining an absolute path to a folder with std::filesystem drops the folder, so base_ /
  // (outside_ / "x") would be the outside file itself.
  EXPECT_FALSE(write(outside_ / "x", "x"));
  EXPECT_TRUE(listing(outside_).empty());
}

// Hard links: a file that has another name, out of the folder, is never written in place; replacing it gives
// the name inside a new file.
TEST_P(SymbolicLinks, AFileWithAnotherHardLinkIsNotWrittenThrough) {
  std::ofstream(outside_ / "bashrc") << "kept";
  ASSERT_EQ(::link((outside_ / "bashrc").c_str(), (base_ / "hard.txt").c_str()), 0);
  auto done = write("hard.txt", "overwritten");
  // Holds in both modes, so it is checked before they part. An append has to write into the shared
  // file and is refused with EMLINK; a replacement gives the name a new file and leaves the other
  // name its old content.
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
  // Through the link even a replacing write is refused, unlike a write to hard.txt by name. The
  // outside file must not be emptied either, so an opening that truncates before the links are
  // counted would fail here. The walk stops earlier, at the link, with ELOOP.
  auto done = write("soft.txt", "overwritten");
  ASSERT_FALSE(done);
  EXPECT_EQ(done.error().system_error, resolution() == Resolution::Kernel ? EMLINK : ELOOP);
  EXPECT_EQ(read(outside_ / "bashrc"), "kept");
}

INSTANTIATE_TEST_SUITE_P(Resolutions, SymbolicLinks,
                         ::testing::Combine(::testing::Values(Resolution::Kernel, Resolution::Walk), ::testing::Bool()),
                         [](const auto& info) {
                           // Names the four combinations KernelReplace, KernelAppend, WalkReplace
                           // and WalkAppend.
                           return std::string(std::get<0>(info.param) == Resolution::Kernel ? "Kernel" : "Walk") +
                                  (std::get<1>(info.param) ? "Append" : "Replace");
                         });

}  // namespace
}  // namespace vantrel::platform
