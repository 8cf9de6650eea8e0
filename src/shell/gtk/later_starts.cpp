// Later starts on the main loop: one source for the listening socket, and for each connection a source for its
// line and a timer that drops it once kLaterStartWait has passed. Needs gtk+-3.0 (GLib's Unix sources).
#include "shell/gtk/later_starts.h"

#include <glib-unix.h>
#include <glib.h>

#include <iostream>
#include <list>
#include <memory>
#include <optional>
#include <utility>

#include "platform/single_instance.h"

namespace vantrel::shell::gtk {

namespace {

// As many as the socket's backlog: a peer beyond them is closed at once, so silent peers cannot use up the
// process's descriptors.
constexpr std::size_t kMaxWaiting = 8;

struct Waiting {
  platform::LaterStart start;
  guint readable = 0;
  guint late = 0;
};

struct Listener {
  std::filesystem::path folder;
  ShowWindow show;
  int fd = -1;
  guint watch = 0;
  std::list<Waiting> waiting;
};

std::optional<Listener> g_listener;

void forget(std::list<Waiting>::iterator it) {
  if (it->readable != 0) g_source_remove(it->readable);
  if (it->late != 0) g_source_remove(it->late);
  g_listener->waiting.erase(it);  // closes its connection
}

std::list<Waiting>::iterator find(const Waiting* waiting) {
  auto& list = g_listener->waiting;
  for (auto it = list.begin(); it != list.end(); ++it)
    if (&*it == waiting) return it;
  return list.end();
}

gboolean on_readable(gint, GIOCondition, gpointer data) {
  const auto it = find(static_cast<Waiting*>(data));
  if (it == g_listener->waiting.end()) return G_SOURCE_REMOVE;
  const auto read = it->start.read_available();
  if (read == platform::LaterStart::Read::Waiting) return G_SOURCE_CONTINUE;
  it->readable = 0;  // removed by the return below
  if (read == platform::LaterStart::Read::Done && g_listener->show(it->start.token())) it->start.answer_shown();
  forget(it);
  return G_SOURCE_REMOVE;
}

gboolean on_late(gpointer data) {
  const auto it = find(static_cast<Waiting*>(data));
  if (it == g_listener->waiting.end()) return G_SOURCE_REMOVE;
  it->late = 0;  // removed by the return below
  forget(it);
  return G_SOURCE_REMOVE;
}

gboolean on_connection(gint fd, GIOCondition, gpointer) {
  auto start = platform::LaterStart::accept(fd);
  if (!start || g_listener->waiting.size() >= kMaxWaiting) return G_SOURCE_CONTINUE;
  Waiting& waiting = g_listener->waiting.emplace_back(Waiting{std::move(*start)});
  waiting.readable = g_unix_fd_add(waiting.start.fd(), static_cast<GIOCondition>(G_IO_IN | G_IO_HUP | G_IO_ERR),
                                   on_readable, &waiting);
  waiting.late = g_timeout_add(static_cast<guint>(platform::kLaterStartWait.count()), on_late, &waiting);
  return G_SOURCE_CONTINUE;
}

}  // namespace

void listen_for_later_starts(const std::filesystem::path& folder, ShowWindow show) {
  auto fd = platform::listen_for_later_starts(folder);
  if (!fd) {
    std::cerr << "vantrel: " << fd.error().text << "; a later start will not bring this window forward" << std::endl;
    return;
  }
  g_listener.emplace();
  g_listener->folder = folder;
  g_listener->show = std::move(show);
  g_listener->fd = fd.value();
  g_listener->watch = g_unix_fd_add(g_listener->fd, G_IO_IN, on_connection, nullptr);
}

void stop_later_starts() {
  if (!g_listener) return;
  while (!g_listener->waiting.empty()) forget(g_listener->waiting.begin());
  g_source_remove(g_listener->watch);
  platform::stop_listening_for_later_starts(g_listener->folder, g_listener->fd);
  g_listener.reset();
}

}  // namespace vantrel::shell::gtk
