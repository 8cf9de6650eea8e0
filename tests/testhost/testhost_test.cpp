// The loopback test host as a process: its first line, the page with the scripts injected first, commands
// through the same dispatch, the Host check, and its two ways to end. Serves tests/testhost/fixture.
#include <httplib.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>

extern char** environ;

namespace {

namespace fs = std::filesystem;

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
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    std::string exe = VANTREL_TESTHOST, data = data_.string(), dist = VANTREL_TESTHOST_FIXTURE;
    std::vector<char*> argv = {exe.data(), const_cast<char*>("--port"), const_cast<char*>("0"),
                               const_cast<char*>("--data"), data.data(), const_cast<char*>("--dist"), dist.data(),
                               nullptr};
    ASSERT_EQ(posix_spawn(&pid_, exe.c_str(), &actions, nullptr, argv.data(), environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    out_ = fdopen(out[0], "r");
    first_line_ = read_line();
    std::smatch m;
    ASSERT_TRUE(std::regex_match(first_line_, m, std::regex(R"(listening on http://vantrel\.localhost:(\d+)/\n)")))
        << first_line_;
    port_ = std::stoi(m[1]);
  }

  void TearDown() override {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
    if (out_) fclose(out_);
    fs::remove_all(data_);
  }

  std::string read_line() {
    char buffer[512];
    return fgets(buffer, sizeof buffer, out_) ? buffer : "";
  }

  int wait_exit() {
    int status = 0;
    waitpid(pid_, &status, 0);
    pid_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }

  httplib::Client client() { return httplib::Client("127.0.0.1", port_); }
  std::string host(const char* name) { return std::string(name) + ":" + std::to_string(port_); }
  std::string origin() { return "http://" + host("vantrel.localhost"); }

  std::string key() {
    auto page = client().Get("/", {{"Host", host("vantrel.localhost")}});
    std::smatch m;
    std::regex_search(page->body, m, std::regex(R"re(var key = "([^"]+)";)re"));
    return m[1];
  }

  httplib::Result command(const std::string& name, const std::string& body, const std::string& k) {
    return client().Post("/" + name, {{"Host", host("ipc.localhost")}, {"Origin", origin()}, {"Vantrel-Invoke-Key", k},
                                      {"Vantrel-Callback", "1"}, {"Vantrel-Error", "2"}},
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
  auto deep = command("plugin%3Asql%7Cload", std::string(75000, '[') + std::string(75000, ']'), k);
  ASSERT_TRUE(deep);
  EXPECT_EQ(deep->status, 400);
  EXPECT_EQ(deep->body, "the request body is nested deeper than 1000 levels");
  // Streamed, so the test holds no copy: the host refuses it from its declared length.
  const std::size_t size = std::size_t{256} * 1024 * 1024 + 1;
  const std::string chunk(1 << 20, 'x');
  auto large = client().Post(
      "/plugin%3Afs%7Cwrite_file",
      {{"Host", host("ipc.localhost")}, {"Origin", origin()}, {"Vantrel-Invoke-Key", k}, {"Vantrel-Callback", "1"},
       {"Vantrel-Error", "2"}, {"path", "large.bin"}, {"options", R"({"baseDir":7})"}},
      size,
      [&](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
        sink.write(chunk.data(), std::min({length, chunk.size(), size - offset}));
        return true;
      },
      "application/octet-stream");
  ASSERT_TRUE(large);
  EXPECT_EQ(large->status, 413);
  EXPECT_EQ(large->body, "the request body is larger than the limit of 268435456 bytes");
  EXPECT_EQ(large->get_header_value("Access-Control-Allow-Origin"), origin());
  EXPECT_FALSE(fs::exists(data_ / "Downloads" / "large.bin"));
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
  command("plugin%3Awindow%7Cclose", R"({"label":"main"})", k);
  EXPECT_EQ(read_line(), "window closed\n");
  EXPECT_EQ(wait_exit(), 0);
}

TEST_F(TestHost, EndsCleanlyOnSigterm) {
  kill(pid_, SIGTERM);
  EXPECT_EQ(wait_exit(), 0);
}

TEST_F(TestHost, EndsCleanlyOnSigint) {
  kill(pid_, SIGINT);
  EXPECT_EQ(wait_exit(), 0);
}

}  // namespace
