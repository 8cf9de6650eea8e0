// The loopback test host: the program's own assembly (src/lib, the compiled context) behind HTTP instead of the
// window: pages at http://vantrel.localhost:PORT, commands at http://ipc.localhost:PORT. Test-only, no GTK.
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>
#include <algorithm>

#include <httplib.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <future>
#include <iostream>
#include <memory>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "context/app_context.h"
#include "context/embedded_files.h"
#include "lib/host_modules.h"
#include "lib/startup.h"
#include "services/shell_open/shell_open_module.h"
#include "shell/app_builder.h"
#include "shell/dispatch.h"
#include "shell/host_bridge.h"
#include "shell/running_shell.h"

namespace fs = std::filesystem;
using vantrel::Result;
using vantrel::context::AppContext;
using vantrel::shell::AppBuilder;

namespace {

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

// Signals are taken by one thread with sigwait, so stopping never runs in a signal handler. SIGUSR1 is the
// process's own wake-up, sent once the shell has ended by itself.
sigset_t taken_signals() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGTERM);
  sigaddset(&set, SIGINT);
  sigaddset(&set, SIGUSR1);
  return set;
}

// The test host's transport around the shell's life: the one window "main" is the served page, over HTTP.
class LoopbackShell final {
 public:
  LoopbackShell(AppBuilder builder, AppContext app, const Options& options)
      : life_(std::move(builder), std::move(app)), options_(options) {}

  // Sets the modules up as the window does, binds its socket (the window now exists), runs the setup hook, serves
  // until stopped, and answers 0. Throws FatalError when a module's set-up, the setup hook or the socket fails.
  int run();

  // The modules' exit steps (SQL interrupts what runs), then the server's stop, which joins its request threads:
  // in this order, so a request waiting on an endless statement cannot hold the stop. Once; from any thread.
  void stop();

 private:
  void serve();
  bool close_window(const std::string& label);
  void serve_page(const httplib::Request& req, httplib::Response& res) const;
  void serve_command(const httplib::Request& req, httplib::Response& res);

  vantrel::shell::RunningShell life_;
  std::string key_;  // the invoke key as this transport hands it out and checks it
  const Options options_;
  vantrel::shell::Context dispatch_context_;
  std::string app_origin_;
  std::string scripts_;
  httplib::Server server_;
  std::atomic<bool> listen_ended_{false};
  std::atomic<bool> closed_by_page_{false};
  std::once_flag stopped_;
  std::thread closer_;  // the stop asked for by the page, joined once the server has ended
};

bool LoopbackShell::close_window(const std::string& label) {
  if (label != "main") return false;
  if (closed_by_page_.exchange(true)) return true;
  std::cout << "window closed" << std::endl;
  // Let the answer go out, then stop as closing the window would; the process ends with 0.
  closer_ = std::thread([this] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    stop();
  });
  return true;
}

void LoopbackShell::stop() {
  std::call_once(stopped_, [this] {
    // The server's stop does nothing before it runs, and the modules are still being set up until then: a stop
    // asked for early waits until it can take effect.
    while (!server_.is_running() && !listen_ended_) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    life_.exit_modules();
    server_.stop();
  });
}

void LoopbackShell::serve_page(const httplib::Request& req, httplib::Response& res) const {
  if (req.method != "GET" && req.method != "HEAD") {
    res.status = 405;
    res.set_content("only GET is served here", "text/plain; charset=utf-8");
    return;
  }
  std::string target = req.target.substr(0, req.target.find_first_of("?#"));
  vantrel::context::PageResponse page = options_.dist ? serve_from_folder(*options_.dist, target)
                                                      : vantrel::context::handle_page_request(
                                                            vantrel::context::embedded_web_files(), target);
  std::string body = page.body;
  if (page.content_type.rfind("text/html", 0) == 0) body = vantrel::shell::inject_host_scripts(body, scripts_);
  res.status = page.status;
  res.set_header("Cache-Control", "no-cache, no-store, must-revalidate");
  res.set_header("Access-Control-Allow-Origin", app_origin_);
  res.set_content(body, page.content_type);
}

void LoopbackShell::serve_command(const httplib::Request& req, httplib::Response& res) {
  vantrel::shell::Request request;
  request.method = req.method;
  request.path = req.target;
  for (const auto& [name, value] : req.headers) request.headers.emplace_back(name, value);
  request.body = std::move(const_cast<httplib::Request&>(req).body);  // this handler is its last reader
  request.window_label = "main";
  request.webview_label = "main";
  std::promise<vantrel::shell::Answer> answered;
  auto future = answered.get_future();
  vantrel::shell::dispatch(std::move(request), dispatch_context_,
                           [&answered](vantrel::shell::Answer answer) { answered.set_value(std::move(answer)); });
  vantrel::shell::Answer answer = future.get();
  res.status = answer.status;
  std::string content_type;
  for (const auto& [name, value] : answer.headers) {
    if (name == "Content-Type") content_type = value;
    else res.set_header(name, value);
  }
  if (!answer.answered) return;  // the wrong key: an empty 204 that the bridge ignores
  if (!content_type.empty()) res.set_content(answer.body, content_type);
}

int LoopbackShell::run() {
  try {
    serve();
  } catch (...) {
    listen_ended_ = true;
    throw;
  }
  listen_ended_ = true;
  if (closer_.joinable()) closer_.join();
  life_.exit_modules();  // already done when a stop ended the server
  return 0;
}

void LoopbackShell::serve() {
  // The one window is "main"; closing it ends the process as closing the window would.
  life_.set_up_modules([this](const std::string& label) { return close_window(label); });

  // Set before the socket is made: an answer's header and body go out at once, without a delayed ACK's wait.
  server_.set_tcp_nodelay(true);
  server_.set_keep_alive_max_count(10000);  // the page keeps one connection instead of a new one every 5 requests
  // The server stops only once idle kept-alive connections time out, so a short time-out keeps exits quick.
  server_.set_keep_alive_timeout(1);
  const int port = options_.port == 0 ? server_.bind_to_any_port("127.0.0.1")
                                      : (server_.bind_to_port("127.0.0.1", options_.port) ? options_.port : -1);
  if (port <= 0) throw vantrel::shell::FatalError("cannot listen on 127.0.0.1:" + std::to_string(options_.port));
  app_origin_ = "http://vantrel.localhost:" + std::to_string(port);
  const std::string endpoint = "http://ipc.localhost:" + std::to_string(port) + "/";
  // cpp-httplib percent-decodes every header value it reads, so a key holding "%" and two hex digits would reach
  // the dispatch changed. This transport's key is the builder's with "%" made "#", which the library keeps as sent.
  key_ = life_.builder().invoke_key();
  std::replace(key_.begin(), key_.end(), '%', '#');
  scripts_ = vantrel::shell::host_scripts_element(key_, "main", endpoint);
  for (const auto& script : life_.page_scripts()) scripts_ += "<script>\n" + script + "</script>\n";
  dispatch_context_ = life_.dispatch_context(key_, app_origin_);
  // The port is bound, so the window exists: the setup hook runs before the first request is served.
  life_.run_setup_hook();

  auto route = [this](const httplib::Request& req, httplib::Response& res) {
    // Two lengths could each frame the body differently: the request is refused and its connection closed.
    if (req.get_header_value_count("Content-Length") > 1) {
      res.status = 400;
      res.set_header("Connection", "close");
      res.set_content("more than one Content-Length header", "text/plain; charset=utf-8");
      return;
    }
    // Nothing is compressed on loopback: the library would otherwise Brotli-encode large answers at a cost
    // of a second per 10,000-row select. It reads this header after the handler, from this same request.
    const_cast<httplib::Request&>(req).headers.erase("Accept-Encoding");
    std::string host = host_only(req.get_header_value("Host"));
    if (host == "vantrel.localhost") return serve_page(req, res);
    if (host == "ipc.localhost") return serve_command(req, res);
    res.status = 421;  // only the two loopback names are served, whatever the Host says
    res.set_content("unknown host", "text/plain; charset=utf-8");
  };
  server_.Get(".*", route);
  server_.Post(".*", route);
  server_.Put(".*", route);
  server_.Patch(".*", route);
  server_.Delete(".*", route);
  server_.Options(".*", route);
  // A body beyond the bridge's limit is refused from its declared length, before it is buffered.
  server_.set_payload_max_length(vantrel::shell::kMaxBodyBytes);
  server_.set_error_handler(httplib::Server::HandlerWithResponse([this](const httplib::Request&,
                                                                        httplib::Response& res) {
    if (res.status != 413 || !res.body.empty()) return httplib::Server::HandlerResponse::Unhandled;
    res.set_header("Access-Control-Allow-Origin", app_origin_);
    res.set_content(vantrel::shell::refusal_text(vantrel::shell::Refusal::BodyTooLarge), "text/plain; charset=utf-8");
    return httplib::Server::HandlerResponse::Handled;
  }));

  std::cout << "listening on " << app_origin_ << "/" << std::endl;
  server_.listen_after_bind();
}

}  // namespace

int main(int argc, char** argv) {
  const Options options = parse_options(argc, argv);

  const sigset_t signals = taken_signals();
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);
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
  // The desktop's folders, all under DIR; the modules make their own folders inside them.
  setenv("HOME", data.c_str(), 1);
  setenv("XDG_CONFIG_HOME", (data / "config").c_str(), 1);
  setenv("XDG_DATA_HOME", (data / "data").c_str(), 1);
  std::error_code ec;
  for (const fs::path& dir : {data / "config", data / "data", data / "Downloads"}) fs::create_directories(dir, ec);
  if (ec) {
    std::cerr << "vantrel-testhost: cannot create " << data << ": " << ec.message() << "\n";
    return 101;
  }

  std::mutex shell_mutex;
  LoopbackShell* running = nullptr;  // set while the shell exists, for the signal thread
  std::thread signal_thread([&] {
    int number = 0;
    sigwait(&signals, &number);
    std::lock_guard lock(shell_mutex);
    if (number != SIGUSR1 && running != nullptr) running->stop();
  });

  auto steps = vantrel::lib::program_assembly([&](AppBuilder builder, AppContext app) {
    // Links are reported, not opened: a test run must not start a browser. "shell" is the builder's last module,
    // so replacing it keeps the order.
    builder.add_module(vantrel::services::shell_open::make_shell_open_module([](std::string_view address) {
      std::cout << "open " << address << std::endl;
      return Result<void>{};
    }));
    LoopbackShell shell(std::move(builder), std::move(app), options);
    {
      std::lock_guard lock(shell_mutex);
      running = &shell;
    }
    // Whether it returns or throws, the signal thread no longer reaches the shell once it is gone.
    struct Forget {
      std::mutex& mutex;
      LoopbackShell*& shell;
      ~Forget() {
        std::lock_guard lock(mutex);
        shell = nullptr;
      }
    } forget{shell_mutex, running};
    return shell.run();
  });
  const int code = vantrel::lib::start_runtime([&] { return vantrel::lib::run(steps); });

  kill(getpid(), SIGUSR1);  // the signal thread ends here if no signal ended the shell
  signal_thread.join();
  if (remove_data) fs::remove_all(data, ec);
  return code;
}
