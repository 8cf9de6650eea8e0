// The web context and the windows: the schemes, the injected scripts and one web view per window. Main thread
// only. Needs gtk+-3.0 and webkit2gtk-4.1; nothing outside src/shell/gtk may include them.
#include "shell/gtk/window.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include <gdk/gdk.h>
#ifdef GDK_WINDOWING_X11
#include <gdk/gdkx.h>
#endif
#ifdef GDK_WINDOWING_WAYLAND
#include <gdk/gdkwayland.h>
#endif

#include "shell/app_address.h"
#include "shell/gtk/command_scheme.h"
#include "shell/gtk/navigation_policy.h"
#include "shell/gtk/page_scheme.h"
#include "shell/host_bridge.h"
#ifdef VANTREL_WINDOW_TEST_HOOKS
#include "shell/gtk/test_hook.h"
#endif

namespace vantrel::shell::gtk {

namespace {

// Entries hold plain pointers, so the entry must go as its widget is destroyed: later look-ups by
// label or by web view then no longer meet it. With two windows open, the first destroy only
// shrinks the list; the second empties it and ends the loop.
void on_window_destroy(GtkWidget* widget, gpointer) {
  if (g_shell == nullptr) return;
  std::erase_if(g_shell->windows, [&](const WindowEntry& w) { return w.window == widget; });
  if (!g_shell->windows.empty()) return;
  g_shell->closed = true;
  gtk_main_quit();  // nothing prevents the exit
}

// WebKit injects the source before the page's own scripts run, in the top frame only, and only
// where the address matches the allow list. The bridge script carries the invoke key, so widening
// either limit would hand the key to more documents.
void add_user_script(WebKitUserContentManager* manager, const std::string& source) {
  const std::string app_pages = std::string(kAppOrigin) + "/*";
  const char* allow[] = {app_pages.c_str(), nullptr};
  WebKitUserScript* script = webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                    WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allow, nullptr);
  webkit_user_content_manager_add_script(manager, script);
  // The manager holds its own reference from here on.
  webkit_user_script_unref(script);
}

// The page paints without accelerated compositing: it has no video, canvas or 3D, and setting up the GL of the
// first frames was most of the first page's start (it painted about 0.3 s sooner, the processes held about
// 10 % less, and the commands answered sooner while the busy look ran). Such a page draws no backdrop filter,
// so the overlays blur what lies under them as a filter on it instead.
void tune_compositing(WebKitSettings* settings) {
  webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
}

// Idle callback queued by close_window_later; it owns the label string and frees it on every
// return. The window is looked up again because it may have gone since the call was queued.
gboolean close_window_by_label(gpointer data) {
  std::unique_ptr<std::string> label(static_cast<std::string*>(data));
  if (g_shell == nullptr) return G_SOURCE_REMOVE;
  for (const auto& w : g_shell->windows) {
    if (w.label == *label) {
      // Takes the same path as the title bar's close button; the entry is removed later, by
      // on_window_destroy.
      gtk_window_close(GTK_WINDOW(w.window));
      break;
    }
  }
  return G_SOURCE_REMOVE;
}

}  // namespace

// Must run before create_window, which builds each view on this context. The caller owns the
// returned reference.
WebKitWebContext* make_web_context(const std::filesystem::path& local_data) {
  const std::string data_dir = local_data.string();
  const std::string cache_dir = (local_data / "cache").string();
  WebKitWebsiteDataManager* data = webkit_website_data_manager_new("base-data-directory", data_dir.c_str(),
                                                                   "base-cache-directory", cache_dir.c_str(), nullptr);
  WebKitWebContext* web_context = webkit_web_context_new_with_website_data_manager(data);
  g_object_unref(data);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(web_context);
  // The page on "vantrel" calls "ipc" across origins: without the CORS registration WebKit would
  // refuse those fetches, whatever headers the answer carries.
  for (const char* scheme : {"vantrel", "ipc"}) {
    webkit_security_manager_register_uri_scheme_as_secure(security, scheme);
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme);
  }
  webkit_web_context_register_uri_scheme(web_context, "vantrel", on_page_request, nullptr, nullptr);
  webkit_web_context_register_uri_scheme(web_context, "ipc", on_command_request, nullptr, nullptr);
  return web_context;
}

// The order matters: scripts, settings and the policy handler are in place before the load at the
// end, so the first page already has the bridge and its first navigation is checked.
void create_window(Shell& shell, const context::WindowConfig& config) {
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window), config.title.c_str());
  gtk_window_set_default_size(GTK_WINDOW(window), static_cast<int>(config.width), static_cast<int>(config.height));
  gtk_window_set_resizable(GTK_WINDOW(window), config.resizable);
  gtk_window_set_decorated(GTK_WINDOW(window), config.decorations);
  gtk_window_set_deletable(GTK_WINDOW(window), config.closable);
  if (const auto& icon = shell.app().default_window_icon) {
    // The pixbuf borrows the icon's bytes without copying or freeing them, so they must outlive
    // it. Rows are packed RGBA: an icon 32 pixels wide has a stride of 128 bytes.
    GdkPixbuf* pixbuf = gdk_pixbuf_new_from_data(icon->rgba.data(), GDK_COLORSPACE_RGB, TRUE, 8,
                                                 static_cast<int>(icon->width), static_cast<int>(icon->height),
                                                 static_cast<int>(icon->width * 4), nullptr, nullptr);
    gtk_window_set_icon(GTK_WINDOW(window), pixbuf);
    g_object_unref(pixbuf);
  }

  WebKitUserContentManager* content = webkit_user_content_manager_new();
  // Scripts run in the order they are added, so the page scripts find the flag and the bridge
  // already there. The manager is made per window because the bridge script contains the window's
  // label.
  add_user_script(content, host_flag_script());
  add_user_script(content, host_bridge_script(shell.life.builder().invoke_key(), config.label, kEndpointBase));
  for (const auto& script : shell.life.page_scripts()) add_user_script(content, script);

  // Both properties can be set only at construction.
  auto* view = WEBKIT_WEB_VIEW(
      g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", shell.web_context, "user-content-manager", content, nullptr));
  g_object_unref(content);
  WebKitSettings* settings = webkit_web_view_get_settings(view);
  webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
  if (config.user_agent) webkit_settings_set_user_agent(settings, config.user_agent->c_str());
  tune_compositing(settings);
  g_signal_connect(view, "decide-policy", G_CALLBACK(on_decide_policy), nullptr);
#ifdef VANTREL_WINDOW_TEST_HOOKS
  install_test_hook(view);
#endif
  gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
  g_signal_connect(window, "destroy", G_CALLBACK(on_window_destroy), nullptr);
  // Listed before the load starts, because on_command_request finds the sender's label by
  // comparing views here.
  shell.windows.push_back({config.label, window, view});

  if (config.maximized) gtk_window_maximize(GTK_WINDOW(window));
  if (config.fullscreen) gtk_window_fullscreen(GTK_WINDOW(window));
  if (config.visible) gtk_widget_show_all(window);
  // The configured url is relative to the origin: "index.html" becomes the origin followed by
  // "/index.html".
  const std::string url = std::string(kAppOrigin) + "/" + config.url;
  webkit_web_view_load_uri(view, url.c_str());
}

// The front entry is the oldest window still open. An empty token skips the startup steps and only
// presents the window.
void present_main_window(Shell& shell, const std::string& token) {
  if (shell.windows.empty()) return;  // not created yet: it shows when it is
  GtkWindow* window = GTK_WINDOW(shell.windows.front().window);
  GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(window));
  if (!token.empty()) {
#ifdef GDK_WINDOWING_X11
    // GDK may be built with both backends, so the display in use is tested at run time. The token
    // must be set before the present call, which uses it to justify taking the focus.
    if (GDK_IS_X11_DISPLAY(display)) gdk_x11_display_set_startup_notification_id(display, token.c_str());
#endif
#ifdef GDK_WINDOWING_WAYLAND
    if (GDK_IS_WAYLAND_DISPLAY(display)) gdk_wayland_display_set_startup_notification_id(display, token.c_str());
#endif
  }
  gtk_window_present(window);
  if (!token.empty()) gdk_notify_startup_complete_with_id(token.c_str());
}

// True means a close was queued, not that the window has closed. Waiting for the loop lets a
// caller running inside that window's own callback return first.
bool close_window_later(const std::string& label) {
  if (g_shell == nullptr) return false;
  const bool found = std::any_of(g_shell->windows.begin(), g_shell->windows.end(),
                                 [&](const WindowEntry& w) { return w.label == label; });
  if (found) g_idle_add(close_window_by_label, new std::string(label));
  return found;
}

}  // namespace vantrel::shell::gtk
