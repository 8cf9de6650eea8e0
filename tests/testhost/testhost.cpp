// The loopback test host: the app's pages at http://vantrel.localhost:PORT and the same command dispatch as
// the window at http://ipc.localhost:PORT, with the real services on a data folder. Test-only, never installed.
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <httplib.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <future>
#include <iostream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "context/embedded_files.h"
#include "context/permission_authority.h"
#include "services/autostart/autostart_module.h"
#include "services/dialog/dialog_module.h"
#include "services/fs/fs_module.h"
#include "services/shell_open/shell_open_module.h"
#include "services/sql/sql_module.h"
#include "shell/dispatch.h"
#include "shell/host_bridge.h"
#include "shell/window_module.h"

namespace fs = std::filesystem;
using vantrel::Result;
using vantrel::shell::Json;

namespace {

constexpr const char* kIdentifier = "com.vantrel-app.app";

struct Options {
  int port = 0;
  std::optional<fs::path> data;
  std::optional<fs::path> dist;
};

[[noreturn]] void usage_error(const std::string& text) {
  std::cerr << "vantrel-testhost: " << text << "\nusage: vantrel-testhost [--port N] [--data DIR] [--dist DIR]\n";
  std::exit(2);
}

Options parse_options(int argc, char** argv) {
  Options options;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    auto value = [&]() -> std::string {
      if (i + 1 >= argc) usage_error(arg + " needs a value");
      return argv[++i];
    };
    if (arg == "--port") {
      try {
        options.port = std::stoi(value());
      } catch (...) {
        usage_error("--port needs a number");
      }
      if (options.port < 0 || options.port > 65535) usage_error("--port out of range");
    } else if (arg == "--data") {
      options.data = fs::absolute(value());
    } else if (arg == "--dist") {
      options.dist = fs::absolute(value());
    } else {
      usage_error("unknown argument " + arg);
    }
  }
  return options;
}

std::string random_key() {
  std::ifstream random("/dev/urandom", std::ios::binary);
  unsigned char bytes[16] = {};
  random.read(reinterpret_cast<char*>(bytes), sizeof bytes);
  if (!random) {
    std::cerr << "vantrel-testhost: no random bytes for the invoke key\n";
    std::exit(101);
  }
  static const char* hex = "0123456789abcdef";
  std::string key;
  for (unsigned char b : bytes) {
    key += hex[b >> 4];
    key += hex[b & 15];
  }
  return key;
}

// The page's files from a folder, with the look-up rules of the embedded table.
vantrel::context::PageResponse serve_from_folder(const fs::path& dist, const std::string& target) {
  std::string path = vantrel::context::decode_request_path(target);
  std::string key = vantrel::context::form_key(path);
  for (const std::string& candidate : {key, key + ".html", key + "/index.html", std::string("/index.html")}) {
    fs::path file = dist / candidate.substr(1);
    std::error_code ec;
    if (candidate.find("..") != std::string::npos || !fs::is_regular_file(file, ec)) continue;
    std::ifstream in(file, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return {200, vantrel::context::content_type_for(candidate, bytes.str()), bytes.str()};
  }
  return {500, "text/plain; charset=utf-8", "asset not found: " + key};
}

std::string host_only(const std::string& host_header) {
  std::string host = host_header.substr(0, host_header.rfind(':'));
  for (auto& c : host) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return host;
}

}  // namespace

int main(int argc, char** argv) {
  Options options = parse_options(argc, argv);

  // Signals are taken by one thread with sigwait, so stopping the server never runs in a signal handler.
  sigset_t stop_signals;
  sigemptyset(&stop_signals);
  sigaddset(&stop_signals, SIGTERM);
  sigaddset(&stop_signals, SIGINT);
  pthread_sigmask(SIG_BLOCK, &stop_signals, nullptr);
  signal(SIGPIPE, SIG_IGN);

  bool remove_data = false;
  fs::path data;
  if (options.data) {
    data = *options.data;
  } else {
    std::string tmpl = (fs::temp_directory_path() / "vantrel-testhost-XXXXXX").string();
    if (!mkdtemp(tmpl.data())) {
      std::perror("vantrel-testhost: mkdtemp");
      return 101;
    }
    data = tmpl;
    remove_data = true;
  }
  // The desktop's folders, all under DIR.
  setenv("HOME", data.c_str(), 1);
  setenv("XDG_CONFIG_HOME", (data / "config").c_str(), 1);
  setenv("XDG_DATA_HOME", (data / "data").c_str(), 1);
  std::error_code ec;
  for (const fs::path& dir : {data / "config" / kIdentifier, data / "data" / kIdentifier, data / "Downloads"})
    fs::create_directories(dir, ec);
  if (ec) {
    std::cerr << "vantrel-testhost: cannot create " << data << ": " << ec.message() << "\n";
    return 101;
  }

  httplib::Server server;
  // stop() does nothing before the server runs, so a stop asked for early waits until it can take effect.
  std::atomic<bool> listen_ended{false};
  auto stop_server = [&server, &listen_ended] {
    while (!server.is_running() && !listen_ended) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    server.stop();
  };
  std::atomic<bool> closed_by_page{false};
  // The one window is "main"; closing it ends the process as closing the window would.
  auto close_window = [&](const std::string& label) {
    if (label != "main") return false;
    if (closed_by_page.exchange(true)) return true;
    std::cout << "window closed" << std::endl;
    // Let the answer go out, then stop; main runs the modules' exit steps and ends with 0.
    std::thread([stop_server] {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      stop_server();
    }).detach();
    return true;
  };

  auto authority = std::make_shared<vantrel::context::PermissionAuthority>(
      vantrel::context::permission_manifests(), vantrel::context::command_grant());
  vantrel::shell::ModuleRegistry modules;
  std::vector<vantrel::shell::ServiceModulePtr> ordered = {
      vantrel::shell::make_window_module(close_window),
      vantrel::services::fs::make_fs_module(authority),
      vantrel::services::dialog::make_dialog_module(),
      vantrel::services::sql::make_sql_module(data / "config" / kIdentifier,
                                              vantrel::services::sql::program_host_migrations(),
                                              {"sqlite:mydatabase.db"}),
      // Links are reported, not opened: a test run must not start a browser.
      vantrel::services::shell_open::make_shell_open_module([](std::string_view address) -> Result<void> {
        std::cout << "open " << address << std::endl;
        return {};
      }),
  };
  for (const auto& module : ordered) {
    Result<void> ready = module->setup();
    if (!ready) {
      std::cerr << "vantrel-testhost: error while running the application: " << ready.error().text << "\n";
      return 101;
    }
    modules.add(module);
  }
  auto autostart = vantrel::services::autostart::make_autostart_module();
  if (Result<void> ready = autostart->setup(); ready) {
    modules.add(autostart);
    ordered.push_back(autostart);
  } else {
    std::cerr << "Failed to initialize autostart plugin: " << ready.error().text << "\n";
    modules.mark_unavailable("autostart");
  }

  // Set before the socket is made: an answer's header and body go out at once, without a delayed ACK's wait.
  server.set_tcp_nodelay(true);
  server.set_keep_alive_max_count(10000);  // the page keeps one connection instead of a new one every 5 requests
  // The server stops only once idle kept-alive connections time out, so a short time-out keeps exits quick.
  server.set_keep_alive_timeout(1);
  int port = options.port == 0 ? server.bind_to_any_port("127.0.0.1")
                               : (server.bind_to_port("127.0.0.1", options.port) ? options.port : -1);
  if (port <= 0) {
    std::cerr << "vantrel-testhost: cannot listen on 127.0.0.1:" << options.port << "\n";
    return 101;
  }
  const std::string app_origin = "http://vantrel.localhost:" + std::to_string(port);
  const std::string endpoint = "http://ipc.localhost:" + std::to_string(port) + "/";
  const std::string key = random_key();  // lives only in the context and in the injected script
  std::string scripts = vantrel::shell::host_scripts_element(key, "main", endpoint);
  for (const auto& module : ordered) {
    const std::string script = module->page_script();
    if (!script.empty()) scripts += "<script>\n" + script + "</script>\n";
  }
  vantrel::shell::Context context{key, app_origin, authority.get(), &modules};

  auto serve_page = [&](const httplib::Request& req, httplib::Response& res) {
    if (req.method != "GET" && req.method != "HEAD") {
      res.status = 405;
      res.set_content("only GET is served here", "text/plain; charset=utf-8");
      return;
    }
    std::string target = req.target.substr(0, req.target.find_first_of("?#"));
    vantrel::context::PageResponse page =
        options.dist ? serve_from_folder(*options.dist, target)
                     : vantrel::context::handle_page_request(vantrel::context::embedded_web_files(), target);
    std::string body = page.body;
    if (page.content_type.rfind("text/html", 0) == 0) body = vantrel::shell::inject_host_scripts(body, scripts);
    res.status = page.status;
    res.set_header("Cache-Control", "no-cache, no-store, must-revalidate");
    res.set_header("Access-Control-Allow-Origin", app_origin);
    res.set_content(body, page.content_type);
  };

  auto serve_command = [&](const httplib::Request& req, httplib::Response& res) {
    vantrel::shell::Request request;
    request.method = req.method;
    request.path = req.target;
    for (const auto& [name, value] : req.headers) request.headers.emplace_back(name, value);
    request.body = std::move(const_cast<httplib::Request&>(req).body);  // this handler is its last reader
    request.window_label = "main";
    request.webview_label = "main";
    std::promise<vantrel::shell::Answer> answered;
    auto future = answered.get_future();
    vantrel::shell::dispatch(std::move(request), context, [&answered](vantrel::shell::Answer answer) {
      answered.set_value(std::move(answer));
    });
    vantrel::shell::Answer answer = future.get();
    res.status = answer.status;
    std::string content_type;
    for (const auto& [name, value] : answer.headers) {
      if (name == "Content-Type") content_type = value;
      else res.set_header(name, value);
    }
    if (!answer.answered) return;  // the wrong key: an empty 204 that the bridge ignores
    if (!content_type.empty()) res.set_content(answer.body, content_type);
  };

  auto route = [&](const httplib::Request& req, httplib::Response& res) {
    // Nothing is compressed on loopback: the library would otherwise Brotli-encode large answers at a cost
    // of a second per 10,000-row select. It reads this header after the handler, from this same request.
    const_cast<httplib::Request&>(req).headers.erase("Accept-Encoding");
    std::string host = host_only(req.get_header_value("Host"));
    if (host == "vantrel.localhost") return serve_page(req, res);
    if (host == "ipc.localhost") return serve_command(req, res);
    res.status = 421;  // only the two loopback names are served, whatever the Host says
    res.set_content("unknown host", "text/plain; charset=utf-8");
  };
  server.Get(".*", route);
  server.Post(".*", route);
  server.Put(".*", route);
  server.Patch(".*", route);
  server.Delete(".*", route);
  server.Options(".*", route);
  // A body beyond the bridge's limit is refused from its declared length, before it is buffered.
  server.set_payload_max_length(vantrel::shell::kMaxBodyBytes);
  server.set_error_handler(httplib::Server::HandlerWithResponse([&](const httplib::Request&, httplib::Response& res) {
    if (res.status != 413 || !res.body.empty()) return httplib::Server::HandlerResponse::Unhandled;
    res.set_header("Access-Control-Allow-Origin", app_origin);
    res.set_content(vantrel::shell::refusal_text(vantrel::shell::Refusal::BodyTooLarge), "text/plain; charset=utf-8");
    return httplib::Server::HandlerResponse::Handled;
  }));

  std::thread signal_thread([&] {
    int signal_number = 0;
    sigwait(&stop_signals, &signal_number);
    stop_server();
  });

  std::cout << "listening on " << app_origin << "/" << std::endl;
  server.listen_after_bind();
  listen_ended = true;

  for (const auto& module : ordered) module->exit();
  if (closed_by_page) {
    // The signal thread still waits: wake it so it can be joined.
    pthread_kill(signal_thread.native_handle(), SIGTERM);
  }
  signal_thread.join();
  if (remove_data) fs::remove_all(data, ec);
  return 0;
}
