// The loopback test host as a process: its first line, the page with the scripts injected first, commands
// through the same dispatch, the Host check, and its two ways to end. Serves tests/testhost/fixture.
#include <arpa/inet.h>
#include <httplib.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <thread>

namespace {

namespace fs = std::filesystem;

// Starts the host program as a child process for each test, on a port the system picks and a data
// folder of its own, and talks to it over loopback HTTP. SetUp reads the port from the child's
// first output line, and the helpers build the Host and Origin values from it. Commands need the
// invoke key, so a test first fetches it from the served page with key() and passes it to
// command(). Tests that expect the process to end call wait_exit(), which clears pid_ so that
// TearDown leaves the process alone; otherwise TearDown stops it with SIGTERM.
class TestHost : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string tmpl = (fs::temp_directory_path() / "vantrel-testhost-test-XXXXXX").string();
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    data_ = tmpl;
    int out[2];
    ASSERT_EQ(pipe(out), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child's standard output becomes the pipe's write end, while its error output stays that
    // of the test run.
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    // These strings must live until posix_spawn returns, because argv holds pointers into their
    // buffers.
    std::string exe = VANTREL_TESTHOST, data = data_.string(), dist = VANTREL_TESTHOST_FIXTURE;
    std::vector<char*> argv = {exe.data(),
                               const_cast<char*>("--port"),
                               const_cast<char*>("0"),
                               const_cast<char*>("--data"),
                               data.data(),
                               const_cast<char*>("--dist"),
                               dist.data(),
                               nullptr};
    ASSERT_EQ(posix_spawn(&pid_, exe.c_str(), &actions, nullptr, argv.data(), environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    // With this copy left open, a child that ends without printing would never give end of file,
    // and read_line would block for good.
    close(out[1]);
    out_ = fdopen(out[0], "r");
    // Blocks until the host has bound its port and run its setup hook, since it prints the line
    // after both.
    first_line_ = read_line();
    std::smatch m;
    ASSERT_TRUE(std::regex_match(first_line_, m, std::regex(R"(listening on http://vantrel\.localhost:(\d+)/\n)")))
        << first_line_;
    port_ = std::stoi(m[1]);
  }

  // GoogleTest also calls this after a fatal failure in SetUp, so the process and the stream may
  // not exist yet. The folder goes last, once the child has ended and no longer writes to it.
  void TearDown() override {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
    if (out_) fclose(out_);
    fs::remove_all(data_);
  }

  // Keeps the newline, which the expected texts therefore include, and answers an empty string at
  // end of file.
  std::string read_line() {
    char buffer[512];
    return fgets(buffer, sizeof buffer, out_) ? buffer : "";
  }

  // A death by signal is told apart from a normal exit as a shell does it: SIGTERM is 15 and gives
  // 143. An expected 0 therefore proves that the host ended by itself.
  int wait_exit() {
    int status = 0;
    waitpid(pid_, &status, 0);
    pid_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }

  // Connects by address, so no name has to resolve; the Host header alone chooses between page and
  // commands.
  httplib::Client client() const { return httplib::Client("127.0.0.1", port_); }
  std::string host(const char* name) const { return std::string(name) + ":" + std::to_string(port_); }
  std::string origin() { return "http://" + host("vantrel.localhost"); }

  std::string key() {
    auto page = client().Get("/", {{"Host", host("vantrel.localhost")}});
    std::smatch m;
    // The captured group includes the quotes, which makes it a complete JSON string for the parse
    // below.
    std::regex_search(page->body, m, std::regex(R"re(var key = ("[^"]+");)re"));
    return nlohmann::json::parse(m[1].str()).get<std::string>();  // a JavaScript string: "<" comes escaped
  }

  // The name goes into the path as given, so callers pass it percent-encoded.
  httplib::Result command(const std::string& name, const std::string& body, const std::string& k) {
    return client().Post("/" + name,
                         {{"Host", host("ipc.localhost")},
                          {"Origin", origin()},
                          {"Vantrel-Invoke-Key", k},
                          {"Vantrel-Callback", "1"},
                          {"Vantrel-Error", "2"}},
                         body, "application/json");
  }

  fs::path data_;
  pid_t pid_ = -1;
  FILE* out_ = nullptr;
  std::string first_line_;
  int port_ = 0;
};

TEST_F(TestHost, ServesThePageWithTheScriptsBeforeThePagesOwnAndWithoutCaching) {
  auto page = client().Get("/", {{"Host", host("vantrel.localhost")}});
  ASSERT_TRUE(page);
  EXPECT_EQ(page->status, 200);
  EXPECT_EQ(page->get_header_value("Cache-Control"), "no-cache, no-store, must-revalidate");
  std::size_t flag = page->body.find("__VANTREL_DESKTOP__");
  std::size_t bridge = page->body.find("__VANTREL_IPC__");
  std::size_t own = page->body.find("window.firstPageScriptSaw");
  EXPECT_LT(flag, bridge);
  EXPECT_LT(bridge, own);
  EXPECT_NE(page->body.find("var base = \"http://" + host("ipc.localhost") + "/\";"), std::string::npos);
  // Paths the files do not hold answer the page; files answer themselves.
  EXPECT_NE(client().Get("/logbook/x", {{"Host", host("vantrel.localhost")}})->body.find("fixture"), std::string::npos);
  auto css = client().Get("/assets/app.css", {{"Host", host("vantrel.localhost")}});
  EXPECT_EQ(css->body, "body { color: black; }\n");
  // A prefix check, so a charset after the type is accepted.
  EXPECT_EQ(css->get_header_value("Content-Type").rfind("text/css", 0), 0u);
}

TEST_F(TestHost, AnswersCommandsThroughTheDispatchWithTheRealServices) {
  std::string k = key();
  auto load = command("plugin%3Asql%7Cload", R"({"db":"sqlite:main.db"})", k);
  ASSERT_TRUE(load);
  EXPECT_EQ(load->status, 200);
  EXPECT_EQ(load->body, "\"sqlite:main.db\"");
  EXPECT_EQ(load->get_header_value("Access-Control-Allow-Origin"), origin());
  EXPECT_TRUE(fs::exists(data_ / "config" / "com.vantrel-app.app" / "main.db"));
  EXPECT_TRUE(fs::exists(data_ / "config" / "com.vantrel-app.app" / "mydatabase.db"));
  EXPECT_EQ(command("plugin%3Aautostart%7Cenable", "{}", k)->body, "null");
  EXPECT_TRUE(fs::exists(data_ / "config" / "autostart" / "Vantrel.desktop"));
  auto refused = command("plugin%3Awindow%7Cset_title", "{}", k);
  EXPECT_EQ(refused->status, 400);
  EXPECT_EQ(refused->body, "Command plugin:window|set_title not allowed by ACL");
  // A wrong key gets an empty 204 instead of an error text, still with the origin header.
  auto wrong = command("plugin%3Asql%7Cload", R"({"db":"sqlite:main.db"})", "not-the-key");
  EXPECT_EQ(wrong->status, 204);
  EXPECT_EQ(wrong->body, "");
  EXPECT_EQ(wrong->get_header_value("Access-Control-Allow-Origin"), origin());
  auto get = client().Get("/plugin%3Asql%7Cload", {{"Host", host("ipc.localhost")}});
  EXPECT_EQ(get->status, 405);
  EXPECT_EQ(get->body, "only POST and OPTIONS are allowed");
  auto preflight = client().Options("/plugin%3Asql%7Cload", {{"Host", host("ipc.localhost")}, {"Origin", origin()}});
  EXPECT_EQ(preflight->status, 204);
  EXPECT_EQ(preflight->get_header_value("Access-Control-Allow-Methods"), "POST, OPTIONS");
}

TEST_F(TestHost, RefusesOtherHostNames) {
  auto other = client().Get("/", {{"Host", "evil.example"}});
  EXPECT_EQ(other->status, 421);
}

TEST_F(TestHost, RefusesBodiesTooDeepOrTooLargeAndGoesOn) {
  std::string k = key();
  // 75000 brackets each way make 150000 bytes, far below the size limit, so the refusal can come
  // from the depth alone.
  auto deep = command("plugin%3Asql%7Cload", std::string(75000, '[') + std::string(75000, ']'), k);
  ASSERT_TRUE(deep);
  EXPECT_EQ(deep->status, 400);
  EXPECT_EQ(deep->body, "the request body is nested deeper than 1000 levels");
  // Streamed, so the test holds no copy: the host refuses it from its declared length.
  const std::size_t size = std::size_t{256} * 1024 * 1024 + 1;
  // One MiB, sent again and again until the declared size is reached, which is one byte over the
  // limit: 268435457.
  const std::string chunk(1 << 20, 'x');
  auto large = client().Post(
      "/plugin%3Afs%7Cwrite_file",
      {{"Host", host("ipc.localhost")},
       {"Origin", origin()},
       {"Vantrel-Invoke-Key", k},
       {"Vantrel-Callback", "1"},
       {"Vantrel-Error", "2"},
       {"path", "large.bin"},
       {"options", R"({"baseDir":7})"}},
      size,
      [&](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
        // Writes at most one chunk per call; the client calls again with a larger offset, and the
        // last piece is cut to what remains.
        sink.write(chunk.data(), std::min({length, chunk.size(), size - offset}));
        return true;
      },
      "application/octet-stream");
  ASSERT_TRUE(large);
  EXPECT_EQ(large->status, 413);
  EXPECT_EQ(large->body, "the request body is larger than the limit of 268435456 bytes");
  EXPECT_EQ(large->get_header_value("Access-Control-Allow-Origin"), origin());
  EXPECT_FALSE(fs::exists(data_ / "Downloads" / "large.bin"));
  // The same host process must still serve an ordinary command after both refusals.
  EXPECT_EQ(command("plugin%3Asql%7Cload", R"({"db":"sqlite:main.db"})", k)->status, 200);
}

TEST_F(TestHost, WindowCloseForMainPrintsWindowClosedAndExitsWithZero) {
  std::string k = key();
  auto other = command("plugin%3Awindow%7Cclose", R"({"label":"second"})", k);
  EXPECT_EQ(other->status, 400);
  EXPECT_EQ(other->body, "window not found");
  auto not_an_object = command("plugin%3Awindow%7Cclose", R"(["main"])", k);
  EXPECT_EQ(not_an_object->status, 400);
  EXPECT_EQ(not_an_object->body,
            "invalid args `label` for command `close`: invalid type: expected an object of arguments");
  // The answer is not checked here; the printed line and the exit code show the effect.
  command("plugin%3Awindow%7Cclose", R"({"label":"main"})", k);
  EXPECT_EQ(read_line(), "window closed\n");
  EXPECT_EQ(wait_exit(), 0);
}

TEST_F(TestHost, EndsCleanlyOnSigterm) {
  // The first line is printed just before the server starts listening, so the signal can arrive
  // too early for a stop. The host's stop() waits until the server runs.
  kill(pid_, SIGTERM);
  EXPECT_EQ(wait_exit(), 0);
}

TEST_F(TestHost, EndsOnSigtermWhileAStatementNeverEnds) {
  std::string k = key();
  const fs::path wal = data_ / "config" / "com.vantrel-app.app" / "mydatabase.db-wal";
  std::error_code ec;
  // The log file may be missing or already hold earlier writes, so growth beyond this size is the
  // sign to wait for.
  const auto before = fs::exists(wal, ec) ? fs::file_size(wal, ec) : 0;
  int status = 0;
  std::string body;
  // The table is committed first, so the test sees when the endless statement has begun.
  std::thread endless([&] {
    // Two statements in one query: the first makes the log grow, the second counts a recursion
    // without an end and so never yields its row.
    auto answer = command("plugin%3Asql%7Cexecute",
                          R"({"db":"sqlite:mydatabase.db","query":"CREATE TABLE started (x); )"
                          R"(WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c) SELECT count(*) FROM c",)"
                          R"("values":[]})",
                          k);
    // Written by the request thread and read after join(), so no lock is needed.
    if (answer) status = answer->status, body = answer->body;
  });
  // Bounds the wait, so a table that is never created cannot keep the loop running.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while ((!fs::exists(wal, ec) || fs::file_size(wal, ec) <= before) && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  // Its request thread now waits on SQL: the exit must interrupt it before the server joins that thread.
  kill(pid_, SIGTERM);
  EXPECT_EQ(wait_exit(), 0);
  endless.join();
  // The modules exit before the server stops, so the interrupted request can still send its
  // answer.
  EXPECT_EQ(status, 400);
  EXPECT_NE(body.find("interrupted"), std::string::npos) << body;
}

// A raw request on its own connection; answers everything the host wrote until it closed the connection.
std::string exchange(int port, const std::string& request) {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) return "no connection";
  (void)!write(fd, request.data(), request.size());
  std::string answer;
  char buffer[4096];
  // Reads until the peer closes, so a request sent this way must lead to a closed connection; with
  // keep-alive this would wait for the host's time-out.
  for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) > 0;) answer.append(buffer, static_cast<std::size_t>(n));
  close(fd);
  return answer;
}

TEST_F(TestHost, RefusesARequestWithTwoContentLengthsAndClosesItsConnection) {
  // The second length would leave a request of its own after the body the first one frames.
  const std::string smuggled = "GET / HTTP/1.1\r\nHost: " + host("vantrel.localhost") + "\r\n\r\n";
  // The JSON part is 23 bytes long; the GET request follows it directly.
  const std::string body = R"({"db":"sqlite:main.db"})" + smuggled;
  const std::string head = "POST /plugin%3Asql%7Cload HTTP/1.1\r\nHost: " + host("ipc.localhost") +
                           "\r\nOrigin: " + origin() + "\r\nVantrel-Invoke-Key: " + key() +
                           "\r\nVantrel-Callback: 1\r\nVantrel-Error: 2\r\nContent-Type: application/json\r\n";
  // The first length covers the JSON and the GET, the second just the JSON. Keep-alive is asked
  // for, so it is the host's own decision that closes the connection.
  const std::string two_lengths = head + "Content-Length: " + std::to_string(body.size()) +
                                  "\r\nContent-Length: 23\r\nConnection: keep-alive\r\n\r\n" + body;
  const std::string refused = exchange(port_, two_lengths);
  EXPECT_EQ(refused.rfind("HTTP/1.1 400 ", 0), 0u) << refused;
  EXPECT_NE(refused.find("more than one Content-Length header"), std::string::npos) << refused;
  // The search starts at 1 to skip the status line at position 0; another match would be a second
  // answer.
  EXPECT_EQ(refused.find("HTTP/1.1", 1), std::string::npos) << "the smuggled request was answered: " << refused;
  // No database file shows that the refusal came before the load command ran.
  EXPECT_FALSE(fs::exists(data_ / "config" / "com.vantrel-app.app" / "main.db"));
  // One length is served as before.
  const std::string one_length = head + "Content-Length: 23\r\nConnection: close\r\n\r\n" + body.substr(0, 23);
  // The same head and key with a single length succeed, so the refusal above was due to the second
  // one.
  EXPECT_EQ(exchange(port_, one_length).rfind("HTTP/1.1 200 ", 0), 0u);
}

TEST_F(TestHost, EndsCleanlyOnSigint) {
  // SIGINT is in the same signal set as SIGTERM and takes the same path through stop().
  kill(pid_, SIGINT);
  EXPECT_EQ(wait_exit(), 0);
}

}  // namespace
