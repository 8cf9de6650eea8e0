// One program per user: the lock, and a later start's request to bring the running window forward over the
// socket beside it (what is sent, what is refused, what is left by a program that crashed).
#include "platform/single_instance.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <optional>
#include <string>
#include <utility>

#include "support/temp_folder.h"

namespace vantrel::platform {
namespace {

class SingleInstance : public testing_support::TempFolder {
 protected:
  void TearDown() override {
    if (listener_ >= 0) ::close(listener_);
    TempFolder::TearDown();
  }
  // A raw client that sends `bytes` as they are, then closes its side when asked to.
  int raw_client(const std::string& bytes, bool close_after = true) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string path = (root_ / "vantrel.sock").string();
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    EXPECT_EQ(::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)), 0);
    EXPECT_EQ(::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL), static_cast<ssize_t>(bytes.size()));
    if (close_after) {
      ::close(fd);
      return -1;
    }
    return fd;
  }
  void listen() {
    auto fd = listen_for_later_starts(root_);
    ASSERT_TRUE(fd.ok()) << fd.error().text;
    listener_ = fd.value();
  }
  // Takes the next start and reads what it sent before closing its side: its token, or nothing when refused.
  std::optional<std::string> next_start() const {
    auto start = LaterStart::accept(listener_);
    if (!start) return std::nullopt;
    for (;;) {
      pollfd wait{start->fd(), POLLIN, 0};
      if (::poll(&wait, 1, 10000) != 1) return std::nullopt;
      switch (start->read_available()) {
        case LaterStart::Read::Waiting: continue;
        case LaterStart::Read::Done: return start->token();
        case LaterStart::Read::Dropped: return std::nullopt;
      }
    }
  }
  int listener_ = -1;
};

TEST_F(SingleInstance, TheLockIsHeldOnceAtATime) {
  EXPECT_TRUE(take_single_instance_lock(root_).value());
  EXPECT_FALSE(take_single_instance_lock(root_).value());  // another open of the same file, as a second process does
  const auto missing = take_single_instance_lock(root_ / "missing");
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error().text,
            "cannot open " + (root_ / "missing" / "vantrel.lock").string() + ": No such file or directory");
}

TEST_F(SingleInstance, ALaterStartHandsItsTokenToTheRunningProgram) {
  listen();
  struct stat info {};
  ASSERT_EQ(::stat((root_ / "vantrel.sock").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0077, 0u) << "the socket is the user's only";

  for (const std::string token : {"gnome-shell-2210-boathouse-vantrel-0_TIME4242", ""}) {
    ASSERT_TRUE(ask_running_instance_to_show(root_, token));
    EXPECT_EQ(next_start(), token);
  }
  // A token that cannot be one line of printable characters is not passed on; the window still comes forward.
  ASSERT_TRUE(ask_running_instance_to_show(root_, "two\nlines"));
  EXPECT_EQ(next_start(), "");
  EXPECT_EQ(next_start(), std::nullopt) << "no later start waits";

  // At the end nothing is left in the folder, and a later start finds nobody.
  stop_listening_for_later_starts(root_, std::exchange(listener_, -1));
  EXPECT_FALSE(std::filesystem::exists(root_ / "vantrel.sock"));
  EXPECT_FALSE(ask_running_instance_to_show(root_, "x"));
}

// A later start ends only when the running program says its window is shown. A program whose window has closed
// and which is ending says nothing: it drops the request, or its socket closes with the request still waiting.
TEST_F(SingleInstance, ALaterStartHearsWhetherTheWindowIsShown) {
  enum class Running { Shows, DropsIt, ClosesItsSocket, StaysSilent, AnswersSomethingElse };
  struct Case {
    const char* what;
    Running running;
    bool shown;
  };
  for (const Case& c : {Case{"the window is shown", Running::Shows, true},
                        Case{"dropped unanswered by an ending program", Running::DropsIt, false},
                        Case{"still waiting when the ending program's socket closes", Running::ClosesItsSocket, false},
                        Case{"no answer yet", Running::StaysSilent, false},
                        Case{"another answer", Running::AnswersSomethingElse, false}}) {
    if (listener_ < 0) listen();
    auto request = ask_running_instance_to_show(root_, "token");
    ASSERT_TRUE(request.has_value()) << c.what;
    std::optional<LaterStart> start;
    if (c.running != Running::ClosesItsSocket) {
      start = LaterStart::accept(listener_);
      ASSERT_TRUE(start.has_value()) << c.what;
      pollfd wait{start->fd(), POLLIN, 0};
      ASSERT_EQ(::poll(&wait, 1, 10000), 1) << c.what;
      ASSERT_EQ(start->read_available(), LaterStart::Read::Done) << c.what;
    }
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    switch (c.running) {
      case Running::Shows: start->answer_shown(); break;
      case Running::DropsIt: start.reset(); break;
      case Running::ClosesItsSocket: stop_listening_for_later_starts(root_, std::exchange(listener_, -1)); break;
      case Running::StaysSilent: deadline = std::chrono::steady_clock::now(); break;
      case Running::AnswersSomethingElse: ASSERT_EQ(::send(start->fd(), "no\n", 3, MSG_NOSIGNAL), 3); break;
    }
    EXPECT_EQ(request->shown(deadline), c.shown) << c.what;
  }
}

TEST_F(SingleInstance, WhatIsNotOneShowLineIsIgnored) {
  listen();
  const std::string too_long = "show " + std::string(2000, 'a') + "\n";
  for (const std::string sent : {"hello\n", "show a b\n", "show unfinished", "", too_long.c_str()}) {
    raw_client(sent);
    EXPECT_EQ(next_start(), std::nullopt) << "sent: " << sent.substr(0, 40);
  }
}

TEST_F(SingleInstance, APeerThatSendsNothingHoldsNoOneUp) {
  listen();
  // Its connection is taken and read without waiting: nothing has come, and the reader says so at once.
  const int silent = raw_client("", false);
  auto waiting = LaterStart::accept(listener_);
  ASSERT_TRUE(waiting.has_value());
  EXPECT_EQ(waiting->read_available(), LaterStart::Read::Waiting);
  // The next start is heard while the silent one is still open, and a line that comes in pieces is read whole.
  ASSERT_TRUE(ask_running_instance_to_show(root_, "after"));
  EXPECT_EQ(next_start(), "after");
  EXPECT_EQ(::send(silent, "show la", 7, MSG_NOSIGNAL), 7);
  pollfd wait{waiting->fd(), POLLIN, 0};
  ASSERT_EQ(::poll(&wait, 1, 10000), 1);
  EXPECT_EQ(waiting->read_available(), LaterStart::Read::Waiting);
  EXPECT_EQ(::send(silent, "te\n", 3, MSG_NOSIGNAL), 3);
  ASSERT_EQ(::poll(&wait, 1, 10000), 1);
  EXPECT_EQ(waiting->read_available(), LaterStart::Read::Done);
  EXPECT_EQ(waiting->token(), "late");
  ::close(silent);
}

TEST_F(SingleInstance, AStartOfAnotherUserIsRefused) {
  if (::geteuid() != 0) GTEST_SKIP() << "starting a peer as another user needs root";
  listen();
  // Open the way as a careless folder or umask would, so that only the check of the peer stands.
  ASSERT_EQ(::chmod(root_.c_str(), 0755), 0);
  ASSERT_EQ(::chmod((root_ / "vantrel.sock").c_str(), 0777), 0);
  const pid_t child = ::fork();
  if (child == 0) {
    if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(2);
    ::_exit(ask_running_instance_to_show(root_, "intruder") ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the other user's start could not even connect";
  EXPECT_EQ(next_start(), std::nullopt);
  ASSERT_TRUE(ask_running_instance_to_show(root_, "own"));
  EXPECT_EQ(next_start(), "own");
}

TEST_F(SingleInstance, NothingListeningOrACrashedProgramsSocket) {
  EXPECT_FALSE(ask_running_instance_to_show(root_, "x")) << "no socket at all";
  // A socket file whose program is gone: nobody answers, and the next program replaces it.
  const auto stale = listen_for_later_starts(root_);
  ASSERT_TRUE(stale.ok());
  ::close(stale.value());
  EXPECT_FALSE(ask_running_instance_to_show(root_, "x"));
  listen();
  ASSERT_TRUE(ask_running_instance_to_show(root_, "x"));
  EXPECT_EQ(next_start(), "x");
}

TEST_F(SingleInstance, ASocketThatCannotBeMadeSaysWhy) {
  const auto deep = root_ / std::string(120, 'd');
  std::filesystem::create_directories(deep);
  const auto too_deep = listen_for_later_starts(deep);
  ASSERT_FALSE(too_deep.ok());
  EXPECT_EQ(too_deep.error().text, "cannot make the socket " + (deep / "vantrel.sock").string() +
                                       ": the path is longer than a socket's name can be (107 bytes)");
  EXPECT_FALSE(ask_running_instance_to_show(deep, "x"));

  // A folder at the socket's name is left as it is, with what it holds.
  std::filesystem::create_directories(root_ / "vantrel.sock" / "kept");
  const auto folder = listen_for_later_starts(root_);
  ASSERT_FALSE(folder.ok());
  EXPECT_EQ(folder.error().text, "cannot make the socket " + (root_ / "vantrel.sock").string() + ": Is a directory");
  EXPECT_TRUE(std::filesystem::is_directory(root_ / "vantrel.sock" / "kept"));
}

TEST(ActivationToken, WaylandsTokenBeforeX11sStartupId) {
  struct Case {
    const char* wayland;
    const char* x11;
    std::string expected;
  };
  for (const Case& c : {Case{"wl-token", "x-id_TIME1", "wl-token"}, Case{nullptr, "x-id_TIME1", "x-id_TIME1"},
                        Case{"", "x-id_TIME1", "x-id_TIME1"}, Case{nullptr, nullptr, ""}}) {
    c.wayland ? ::setenv("XDG_ACTIVATION_TOKEN", c.wayland, 1) : ::unsetenv("XDG_ACTIVATION_TOKEN");
    c.x11 ? ::setenv("DESKTOP_STARTUP_ID", c.x11, 1) : ::unsetenv("DESKTOP_STARTUP_ID");
    EXPECT_EQ(activation_token_from_environment(), c.expected);
  }
  ::unsetenv("XDG_ACTIVATION_TOKEN");
  ::unsetenv("DESKTOP_STARTUP_ID");
}

}  // namespace
}  // namespace vantrel::platform
