// The window shell on Linux: GTK 3 window, WebKitGTK 4.1 web view, the "vantrel" and "ipc" URI schemes,
// the injected bridge, navigation policy, the single-instance lock, the main loop and the exit.
// Needs gtk+-3.0, webkit2gtk-4.1 (libsoup-3.0); nothing outside src/shell/gtk may include them.
#include "shell/gtk/window_shell.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <gtk/gtk.h>
#include <libsoup/soup.h>
#include <webkit2/webkit2.h>

#include "context/embedded_files.h"
#include "platform/folders.h"
#include "shell/dispatch.h"
#include "shell/host_bridge.h"

namespace vantrel::shell::gtk {

namespace {

namespace fs = std::filesystem;

// The command endpoint's origin: kEndpointBase without its closing "/".
constexpr std::string_view kEndpointOrigin = kEndpointBase.substr(0, kEndpointBase.size() - 1);

// --- The shell's state, owned by build_and_run for the life of the loop (main thread only) ----------------

struct Shell;

struct WindowEntry {
  std::string label;
  GtkWidget* window = nullptr;
  WebKitWebView* view = nullptr;
};

class WindowModule;

struct Shell final : RunningApp {
  AppBuilder builder;
  context::AppContext app;
  ModuleRegistry registry;
  Context dispatch_context;
  fs::path local_data;
  std::vector<WindowEntry> windows;
  std::vector<ServiceModulePtr> set_up;  // every module whose set-up ran, in order, for the exit steps
  WebKitWebContext* web_context = nullptr;

  Shell(AppBuilder b, context::AppContext c) : builder(std::move(b)), app(std::move(c)) {}

  const context::AppContext& context() const override { return app; }

  Result<void> add_module(ServiceModulePtr module) override {
    check_module_name(module->name());
    if (auto done = module->setup(); !done) {
      registry.mark_unavailable(std::string(module->name()));
      return done;
    }
    registry.add(module);
    set_up.push_back(std::move(module));
    return {};
  }
};

Shell* g_shell = nullptr;  // main thread only; set while the loop runs

// --- Single instance ------------------------------------------------------------------------------------

// Holds an exclusive lock on a file in $APPLOCALDATA for the life of the process. Answers false when another
// process of this user holds it. The lock is released by the system when the process ends, however it ends.
bool take_single_instance_lock(const fs::path& folder) {
  const fs::path lock_path = folder / "vantrel.lock";
  const int fd = ::open(lock_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) throw FatalError("error while running the application: cannot open " + lock_path.string() + ": " +
                               std::strerror(errno));
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    const int err = errno;
    ::close(fd);
    if (err == EWOULDBLOCK) return false;
    throw FatalError("error while running the application: cannot lock " + lock_path.string() + ": " +
                     std::strerror(err));
  }
  return true;  // fd stays open on purpose
}

// --- Answering URI scheme requests --------------------------------------------------------------------------

void finish_request(WebKitURISchemeRequest* request, int status, const std::string& content_type,
                    const std::vector<std::pair<std::string, std::string>>& headers, const std::string& body) {
  GBytes* bytes = g_bytes_new(body.data(), body.size());
  GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
  WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, static_cast<gint64>(body.size()));
  webkit_uri_scheme_response_set_status(response, static_cast<guint>(status), nullptr);
  SoupMessageHeaders* soup_headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  std::string type = content_type;
  for (const auto& [name, value] : headers) {
    if (g_ascii_strcasecmp(name.c_str(), "Content-Type") == 0) {
      type = value;
      continue;
    }
    soup_message_headers_append(soup_headers, name.c_str(), value.c_str());
  }
  if (!type.empty()) {
    webkit_uri_scheme_response_set_content_type(response, type.c_str());
    soup_message_headers_replace(soup_headers, "Content-Type", type.c_str());
  }
  webkit_uri_scheme_response_set_http_headers(response, soup_headers);  // takes the headers
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
  g_object_unref(stream);
  g_bytes_unref(bytes);
}

// The part of `uri` after `origin` (possibly empty); nothing when `uri` names another origin.
std::optional<std::string_view> path_after_origin(std::string_view uri, std::string_view origin) {
  if (!uri.starts_with(origin)) return std::nullopt;
  uri.remove_prefix(origin.size());
  if (!uri.empty() && uri[0] != '/' && uri[0] != '?' && uri[0] != '#') return std::nullopt;  // "localhostx"
  return uri;
}

void on_page_request(WebKitURISchemeRequest* request, gpointer) {
  if (g_shell == nullptr) return;
  const std::string uri = webkit_uri_scheme_request_get_uri(request);
  const auto page = context::handle_page_request(*g_shell->app.embedded_files,
                                                 std::string(path_after_origin(uri, kAppOrigin).value_or("")));
  finish_request(request, page.status, page.content_type,
                 {{"Access-Control-Allow-Origin", std::string(kAppOrigin)}}, page.body);
}

// Reads the whole request body into `body` (/* OUT: */). On a read error answers false with its message in
// `error_text`: a cut body must never reach a command (a file write would store it cut).
bool read_body(WebKitURISchemeRequest* request, std::string& body, std::string& error_text) {
  GInputStream* stream = webkit_uri_scheme_request_get_http_body(request);
  if (stream == nullptr) return true;
  char buffer[65536];
  bool complete = true;
  for (;;) {
    GError* error = nullptr;
    const gssize got = g_input_stream_read(stream, buffer, sizeof buffer, nullptr, &error);
    if (got < 0) {
      error_text = error ? error->message : "unknown error";
      if (error) g_error_free(error);
      complete = false;
      break;
    }
    if (got == 0) break;
    body.append(buffer, static_cast<std::size_t>(got));
  }
  g_object_unref(stream);
  return complete;
}

struct PendingAnswer {
  WebKitURISchemeRequest* request;
  Answer answer;
};

gboolean deliver_answer(gpointer data) {
  std::unique_ptr<PendingAnswer> pending(static_cast<PendingAnswer*>(data));
  // A request without an answer (a wrong key) is still finished, empty, so WebKit frees it; the bridge ignores 204.
  const Answer& a = pending->answer;
  finish_request(pending->request, a.answered ? a.status : 204, {}, a.headers, a.answered ? a.body : std::string());
  g_object_unref(pending->request);
  return G_SOURCE_REMOVE;
}

void on_command_request(WebKitURISchemeRequest* request, gpointer) {
  if (g_shell == nullptr) return;
  Request r;
  const char* method = webkit_uri_scheme_request_get_http_method(request);
  r.method = method ? method : "GET";
  r.path = std::string(path_after_origin(webkit_uri_scheme_request_get_uri(request), kEndpointOrigin).value_or(""));
  if (SoupMessageHeaders* headers = webkit_uri_scheme_request_get_http_headers(request)) {
    SoupMessageHeadersIter iter;
    const char* name = nullptr;
    const char* value = nullptr;
    soup_message_headers_iter_init(&iter, headers);
    while (soup_message_headers_iter_next(&iter, &name, &value)) r.headers.emplace_back(name, value);
  }
  if (std::string error_text; !read_body(request, r.body, error_text)) {
    finish_request(request, 500, "text/plain; charset=utf-8",
                   {{"Access-Control-Allow-Origin", std::string(kAppOrigin)}},
                   "the request body could not be read: " + error_text);
    return;
  }
  // The sender's label: the window that owns the requesting web view.
  WebKitWebView* view = webkit_uri_scheme_request_get_web_view(request);
  for (const auto& w : g_shell->windows) {
    if (w.view == view) r.window_label = r.webview_label = w.label;
  }
  g_object_ref(request);
  dispatch(r, g_shell->dispatch_context, [request](Answer answer) {
    // Answers may come from a worker thread; WebKit is main-thread only.
    g_main_context_invoke(nullptr, deliver_answer, new PendingAnswer{request, std::move(answer)});
  });
}

// --- Navigation policy ----------------------------------------------------------------------------------

bool is_app_address(std::string_view uri) {
  return path_after_origin(uri, kAppOrigin).has_value() || uri == "about:blank" || uri == "about:srcdoc";
}

// Keeps every frame on the app origin, so no foreign page ever runs where the bridge and its key are.
gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type, gpointer) {
  if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && type != WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION)
    return FALSE;
  auto* navigation = WEBKIT_NAVIGATION_POLICY_DECISION(decision);
  WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(navigation);
  const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && uri != nullptr && is_app_address(uri)) return FALSE;
  std::cerr << "vantrel: refused to leave the app origin for " << (uri ? uri : "(none)") << std::endl;
  webkit_policy_decision_ignore(decision);
  return TRUE;
}

// --- Windows --------------------------------------------------------------------------------------------

void on_window_destroy(GtkWidget* widget, gpointer) {
  if (g_shell == nullptr) return;
  std::erase_if(g_shell->windows, [&](const WindowEntry& w) { return w.window == widget; });
  if (g_shell->windows.empty()) gtk_main_quit();  // nothing prevents the exit
}

void add_user_script(WebKitUserContentManager* manager, const std::string& source) {
  const std::string app_pages = std::string(kAppOrigin) + "/*";
  const char* allow[] = {app_pages.c_str(), nullptr};
  WebKitUserScript* script = webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                    WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allow, nullptr);
  webkit_user_content_manager_add_script(manager, script);
  webkit_user_script_unref(script);
}

std::vector<std::string> module_page_scripts(const Shell& shell) {
  std::vector<std::string> scripts;
  for (const auto& module : shell.builder.modules()) {
    std::string script = module->page_script();
    if (!script.empty()) scripts.push_back(std::move(script));
  }
  return scripts;
}

#ifdef VANTREL_WINDOW_TEST_HOOKS
// Test builds only: VANTREL_TEST_PROBE names a file holding the body of an async function, run in the page once
// it has loaded; its JSON result goes to stdout as "probe: <json>". The product is built without this.
void on_probe_done(GObject* view, GAsyncResult* result, gpointer) {
  GError* error = nullptr;
  JSCValue* value = webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(view), result, &error);
  if (value == nullptr) {
    std::cout << "probe failed: " << (error ? error->message : "unknown") << std::endl;
    if (error) g_error_free(error);
    return;
  }
  char* json = jsc_value_to_json(value, 0);
  std::cout << "probe: " << (json ? json : "null") << std::endl;
  g_free(json);
  g_object_unref(value);
}

void on_load_changed_for_probe(WebKitWebView* view, WebKitLoadEvent event, gpointer) {
  static bool ran = false;  // once per process: a page that reloads itself does not run it twice
  if (event != WEBKIT_LOAD_FINISHED || ran) return;
  const char* path = g_getenv("VANTREL_TEST_PROBE");
  if (path == nullptr) return;
  ran = true;
  std::ifstream in(path);
  std::stringstream body;
  body << in.rdbuf();
  const std::string source = body.str();
  webkit_web_view_call_async_javascript_function(view, source.c_str(), static_cast<gssize>(source.size()), nullptr,
                                                 nullptr, nullptr, nullptr, on_probe_done, nullptr);
}
#endif

WebKitWebContext* make_web_context(const fs::path& local_data) {
  const std::string data_dir = local_data.string();
  const std::string cache_dir = (local_data / "cache").string();
  WebKitWebsiteDataManager* data = webkit_website_data_manager_new(
      "base-data-directory", data_dir.c_str(), "base-cache-directory", cache_dir.c_str(), nullptr);
  WebKitWebContext* web_context = webkit_web_context_new_with_website_data_manager(data);
  g_object_unref(data);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(web_context);
  for (const char* scheme : {"vantrel", "ipc"}) {
    webkit_security_manager_register_uri_scheme_as_secure(security, scheme);
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme);
  }
  webkit_web_context_register_uri_scheme(web_context, "vantrel", on_page_request, nullptr, nullptr);
  webkit_web_context_register_uri_scheme(web_context, "ipc", on_command_request, nullptr, nullptr);
  return web_context;
}

// Creates one window with its web view and starts loading its page. Main thread only.
void create_window(Shell& shell, const context::WindowConfig& config) {
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window), config.title.c_str());
  gtk_window_set_default_size(GTK_WINDOW(window), static_cast<int>(config.width), static_cast<int>(config.height));
  gtk_window_set_resizable(GTK_WINDOW(window), config.resizable);
  gtk_window_set_decorated(GTK_WINDOW(window), config.decorations);
  gtk_window_set_deletable(GTK_WINDOW(window), config.closable);
  if (const auto& icon = shell.app.default_window_icon) {
    GdkPixbuf* pixbuf = gdk_pixbuf_new_from_data(icon->rgba.data(), GDK_COLORSPACE_RGB, TRUE, 8,
                                                 static_cast<int>(icon->width), static_cast<int>(icon->height),
                                                 static_cast<int>(icon->width * 4), nullptr, nullptr);
    gtk_window_set_icon(GTK_WINDOW(window), pixbuf);
    g_object_unref(pixbuf);
  }

  WebKitUserContentManager* content = webkit_user_content_manager_new();
  add_user_script(content, host_flag_script());
  add_user_script(content, host_bridge_script(shell.builder.invoke_key(), config.label, kEndpointBase));
  for (const auto& script : module_page_scripts(shell)) add_user_script(content, script);

  auto* view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", shell.web_context,
                                            "user-content-manager", content, nullptr));
  g_object_unref(content);
  WebKitSettings* settings = webkit_web_view_get_settings(view);
  webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
  if (config.user_agent) webkit_settings_set_user_agent(settings, config.user_agent->c_str());
  g_signal_connect(view, "decide-policy", G_CALLBACK(on_decide_policy), nullptr);
#ifdef VANTREL_WINDOW_TEST_HOOKS
  g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed_for_probe), nullptr);
#endif
  gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
  g_signal_connect(window, "destroy", G_CALLBACK(on_window_destroy), nullptr);
  shell.windows.push_back({config.label, window, view});

  if (config.maximized) gtk_window_maximize(GTK_WINDOW(window));
  if (config.fullscreen) gtk_window_fullscreen(GTK_WINDOW(window));
  if (config.visible) gtk_widget_show_all(window);
  const std::string url = std::string(kAppOrigin) + "/" + config.url;
  webkit_web_view_load_uri(view, url.c_str());
}

gboolean on_ready(gpointer) {
  Shell& shell = *g_shell;
  try {
    for (const auto& config : shell.app.config.application.windows) {
      if (config.create) create_window(shell, config);
    }
    if (shell.builder.setup_hook()) {
      if (auto done = shell.builder.setup_hook()(shell); !done) throw FatalError(done.error().text);
    }
  } catch (const std::exception& e) {
    std::cerr << "vantrel: fatal error on thread 'main': Failed to setup app: " << e.what() << std::endl;
    std::_Exit(101);
  }
  return G_SOURCE_REMOVE;
}

// --- The core module "window" ---------------------------------------------------------------------------

gboolean close_window_by_label(gpointer data) {
  std::unique_ptr<std::string> label(static_cast<std::string*>(data));
  if (g_shell == nullptr) return G_SOURCE_REMOVE;
  for (const auto& w : g_shell->windows) {
    if (w.label == *label) {
      gtk_window_close(GTK_WINDOW(w.window));
      break;
    }
  }
  return G_SOURCE_REMOVE;
}

// "plugin:window|close": a window may close itself only. Its other granted commands are not implemented.
class WindowModule final : public ServiceModule {
 public:
  std::string_view name() const override { return "window"; }
  bool has_command(std::string_view command) const override { return command == "close"; }
  void handle(CommandInput input, Reply reply) override {
    if (input.args.is_object() && input.args.contains("label")) {
      const auto& label = input.args["label"];
      if (!label.is_string() || label.get<std::string>() != input.window_label) {
        reply(make_error("window", "a window may close only itself"));
        return;
      }
    }
    reply(Json());  // answered first: the page's promise settles before its view goes away
    g_idle_add(close_window_by_label, new std::string(input.window_label));
  }
};

// --- Building -----------------------------------------------------------------------------------------

fs::path local_data_folder(const context::AppContext& app) {
  auto folder = platform::app_local_data_dir(app.config.identifier);
  if (!folder) throw FatalError("error while running the application: No App local data path was found!");
  std::error_code ec;
  fs::create_directories(folder.value(), ec);
  if (ec || !fs::is_directory(folder.value(), ec)) {
    throw FatalError("error while running the application: Couldn't create app local data dir " +
                     folder.value().string());
  }
  return folder.value();
}

}  // namespace

int build_and_run(AppBuilder builder, context::AppContext app) {
  auto shell = std::make_unique<Shell>(std::move(builder), std::move(app));

  // No argv: nothing of the command line reaches GTK's or GLib's option parsing.
  g_set_prgname("vantrel");
  if (!gtk_init_check(nullptr, nullptr)) {
    throw FatalError("error while running the application: cannot open the display (is DISPLAY set?)");
  }

  // Two web processes on one profile can lose the club's stored data: a second start ends before touching it.
  shell->local_data = local_data_folder(shell->app);
  if (!take_single_instance_lock(shell->local_data)) {
    std::cerr << "vantrel: already running for this user; this start ends here" << std::endl;
    return 0;
  }

  shell->dispatch_context.invoke_key = shell->builder.invoke_key();
  shell->dispatch_context.app_origin = std::string(kAppOrigin);
  shell->dispatch_context.authority = shell->app.authority.get();
  shell->dispatch_context.modules = &shell->registry;

  auto window_module = std::make_shared<WindowModule>();
  shell->registry.add(window_module);
  shell->set_up.push_back(window_module);
  for (const auto& module : shell->builder.modules()) {
    if (auto done = shell->add_module(module); !done) {
      throw FatalError("error while running the application: " + done.error().text);
    }
  }

  shell->web_context = make_web_context(shell->local_data);
  g_shell = shell.get();
  g_idle_add(on_ready, nullptr);
  gtk_main();

  for (const auto& module : shell->set_up) module->exit();  // "sql" closes its pools here
  g_shell = nullptr;
  g_object_unref(shell->web_context);
  return 0;
}

}  // namespace vantrel::shell::gtk
