// The bridge's request check and dispatch: each request beside its exact answer, in the order of the checks.
// Headless: the real generated grant and real modules where they can run, an echo module where the answer
// of the command itself does not matter.
#include "shell/dispatch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <future>
#include <optional>
#include <thread>

#include "services/dialog/dialog_module.h"

namespace vantrel::shell {
namespace {

// Sends requests through the real dispatch and compares the whole outcome: status, body, headers
// and how often the answer callback ran. Most tests start from valid_request, which passes the
// checks, and change one thing; Bridge supplies the grant, the modules, this key and the app
// origin. Two tables hold the refused and the accepted requests, and the tests after them cover
// CORS, size limits and the ways a module can reply. Those tests swap in their own module named
// "sql", which works because adding a name again replaces the earlier module.
constexpr const char* kKey = "k3y-of-this-process";
// The origin valid_request sends and Bridge::context() expects. Tests about ports put their own
// app_origin in the context instead.
constexpr const char* kAppOrigin = "vantrel://localhost";

// Answers what it was given, so a test sees what the dispatcher handed over.
class EchoModule final : public ServiceModule {
 public:
  EchoModule(std::string name, std::vector<std::string> commands)
      : name_(std::move(name)), commands_(std::move(commands)) {}
  // The view points into name_, so it is valid only while the module lives.
  std::string_view name() const override { return name_; }
  bool has_command(std::string_view command) const override {
    return std::find(commands_.begin(), commands_.end(), command) != commands_.end();
  }
  // Bytes are echoed as "body" and JSON as "args", never both, so the expected echo also proves
  // which way the body was read. "path" appears only when that header was sent. Expected echoes in
  // the table list their keys in the order written here.
  void handle(CommandInput input, Reply reply) override {
    Json echo = {{"command", input.command}, {"raw", input.raw}, {"window", input.window_label}};
    if (input.raw) echo["body"] = input.raw_body;
    else echo["args"] = input.args;
    if (auto path = input.headers.find("path"); path != input.headers.end()) echo["path"] = path->second;
    reply(echo);
  }

 private:
  std::string name_;
  std::vector<std::string> commands_;
};

// Owns the grant and the registry that its contexts point to, so a Bridge must outlive each
// request dispatched with them. Tests build their own, so a module swapped in one does not reach
// another.
class Bridge {
 public:
  // What is left out matters as much as what is added. There is no webview module, and window
  // knows only close, so granted commands outside these end in "not found". autostart is marked
  // unavailable and gets a text naming the plugin instead of the command.
  Bridge() : authority_(context::permission_manifests(), context::command_grant()) {
    modules_.add(std::make_shared<EchoModule>("sql", std::vector<std::string>{"load", "execute", "select", "close"}));
    modules_.add(std::make_shared<EchoModule>("shell", std::vector<std::string>{"open"}));
    modules_.add(std::make_shared<EchoModule>("window", std::vector<std::string>{"close"}));
    modules_.add(services::dialog::make_dialog_module());
    modules_.mark_unavailable("autostart");
  }
  // Holds pointers to this object's members; a test may change its own copy, such as app_origin,
  // without touching the Bridge.
  Context context() const { return Context{kKey, kAppOrigin, &authority_, &modules_}; }
  // Lets a test add a module under an existing name, which takes the earlier one's place, or mark
  // one unavailable.
  ModuleRegistry& modules() { return modules_; }

  // Only for modules that reply before dispatch returns: the callback writes to locals of this
  // function. A reply from another thread needs its own callback, as the worker thread test has.
  Answer send(Request request) const {
    std::optional<Answer> got;
    int calls = 0;
    dispatch(std::move(request), context(), [&](Answer answer) {
      ++calls;
      got = std::move(answer);
    });
    // Checked for each request sent this way, so an answer given twice or not at all fails any
    // test that uses send.
    EXPECT_EQ(calls, 1);
    // With no answer the count above has already failed; a default Answer avoids reading an empty
    // optional.
    return got.value_or(Answer{});
  }

 private:
  context::PermissionAuthority authority_;
  ModuleRegistry modules_;
};

// `depth` arrays inside one another, innermost holding 1: "[[1]]" for 2.
std::string nested_arrays(std::size_t depth) { return std::string(depth, '[') + "1" + std::string(depth, ']'); }

// A request that passes the checks, so a changed copy shows the effect of its change alone. The
// default path decodes to "plugin:sql|select": %3A is the colon and %7C the bar.
Request valid_request(const std::string& path = "plugin%3Asql%7Cselect") {
  Request r;
  r.method = "POST";
  r.path = "/" + path;
  r.headers = {{"Content-Type", "application/json"},
               {"Vantrel-Invoke-Key", kKey},
               {"Vantrel-Callback", "1"},
               {"Vantrel-Error", "2"},
               {"Origin", kAppOrigin}};
  r.body = R"({"db":"sqlite:main.db"})";
  // The grant covers the window "main"; with "other" the same request is refused by the ACL.
  r.window_label = "main";
  r.webview_label = "main";
  return r;
}

// Names are compared with their exact case, so a header is removed only under the spelling
// valid_request gave it. Dropping an absent header does nothing.
void drop_header(Request& r, const std::string& name) {
  std::erase_if(r.headers, [&](const auto& h) { return h.first == name; });
}

// Leaves a single header of this exact spelling, placed at the end of the list.
void set_header(Request& r, const std::string& name, const std::string& value) {
  drop_header(r, name);
  r.headers.emplace_back(name, value);
}

// Returns the first header with this exact name, or an empty string when there is none. An
// expected "" therefore means that the header is missing or empty.
std::string header_of(const Answer& a, const std::string& name) {
  for (const auto& [n, v] : a.headers)
    if (n == name) return v;
  return {};
}

struct Case {
  // Becomes the googletest name of the row, so it may hold only letters, digits and underscores
  // and must be unique within the table.
  const char* name;
  // Applied to a new valid_request before sending; it may replace any part, from the method to the
  // body.
  std::function<void(Request&)> change;
  int status;
  std::string body;  // exact, for refusals; empty means "the echo module answered"
};

class RefusalTable : public ::testing::TestWithParam<Case> {};

// Each row gets its own Bridge and its own request, so rows do not affect each other and can run
// alone.
TEST_P(RefusalTable, AnswersTheRequestWithItsExactStatusAndText) {
  Bridge bridge;
  Request request = valid_request();
  GetParam().change(request);
  Answer answer = bridge.send(request);
  EXPECT_EQ(answer.status, GetParam().status);
  // Compared for every row, empty bodies included: the wrong-key rows expect 204 with nothing in
  // it.
  EXPECT_EQ(answer.body, GetParam().body);
  // These statuses carry an error text, which must be marked as plain text. The 204 of a wrong key
  // has no body to describe.
  if (answer.status == 400 || answer.status == 405 || answer.status == 500) {
    EXPECT_EQ(header_of(answer, "Content-Type"), "text/plain; charset=utf-8");
  }
}

// A row with two faults fixes which check comes first, so changing the order of the checks in
// dispatch breaks it. Bounds are tested at the edge: 4294967296 is 2^32, one more than 32 unsigned
// bits hold, and an object around nested_arrays(1000) makes 1001 levels where 1000 are allowed.
const Case kRefusals[] = {
    // 1. Methods: only POST and OPTIONS, whatever else the request lacks.
    {"get_is_refused",
     [](Request& r) {
       // With the headers cleared as well, the 405 shows that the method is judged before any
       // header is read.
       r.method = "GET";
       r.headers.clear();
     },
     405, "only POST and OPTIONS are allowed"},
    {"put_is_refused", [](Request& r) { r.method = "PUT"; }, 405, "only POST and OPTIONS are allowed"},
    {"lower_case_post_is_refused", [](Request& r) { r.method = "post"; }, 405, "only POST and OPTIONS are allowed"},
    // 2. The sending web view must still be known.
    {"web_view_gone",
     [](Request& r) {
       // No window label stands for a web view that is gone. The missing Origin would be refused
       // too, so the text proves that the web view is checked first.
       r.window_label.clear();
       drop_header(r, "Origin");
     },
     500, "failed to acquire webview reference"},
    // 2b. Content type: JSON or bytes; anything unreadable or other is refused.
    {"text_plain_is_not_implemented", [](Request& r) { set_header(r, "Content-Type", "text/plain"); }, 500,
     "content type text/plain is not implemented"},
    {"form_data_is_not_implemented",
     [](Request& r) { set_header(r, "Content-Type", "multipart/form-data; boundary=x"); }, 500,
     "content type multipart/form-data is not implemented"},
    {"content_type_without_subtype_is_unknown", [](Request& r) { set_header(r, "Content-Type", "application"); }, 500,
     "unknown content type"},
    {"content_type_with_bad_bytes_is_unknown", [](Request& r) { set_header(r, "Content-Type", "appl\xc3\xa9/json"); },
     500, "unknown content type"},
    {"empty_content_type_is_unknown", [](Request& r) { set_header(r, "Content-Type", ""); }, 500,
     "unknown content type"},
    // 3. The key header must be there and be text.
    {"missing_key", [](Request& r) { drop_header(r, "Vantrel-Invoke-Key"); }, 500, "missing Vantrel-Invoke-Key header"},
    {"key_that_is_not_text", [](Request& r) { set_header(r, "Vantrel-Invoke-Key", "k\xff"); }, 500,
     "Vantrel-Invoke-Key header value must be a string"},
    // 4. Origin: present, text, a URL.
    {"missing_origin", [](Request& r) { drop_header(r, "Origin"); }, 500, "missing Origin header"},
    {"origin_that_is_not_text",
     [](Request& r) {
       // The literal is split because a hex escape takes every hex digit that follows, and the c
       // of "calhost" is one. Joined, it would no longer be the two bytes of the letter.
       set_header(r, "Origin",
                  "vantrel://l\xc3\xb6"
                  "calhost");
     },
     500, "Origin header value must be a string"},
    {"opaque_origin_null", [](Request& r) { set_header(r, "Origin", "null"); }, 500,
     "Origin header is not a valid URL"},
    {"origin_without_host", [](Request& r) { set_header(r, "Origin", "vantrel://"); }, 500,
     "Origin header is not a valid URL"},
    {"origin_with_bad_port", [](Request& r) { set_header(r, "Origin", "http://vantrel.localhost:80x"); }, 500,
     "Origin header is not a valid URL"},
    // 5. Callback numbers: present, decimal.
    {"missing_callback", [](Request& r) { drop_header(r, "Vantrel-Callback"); }, 500,
     "missing Vantrel-Callback header"},
    {"callback_not_a_number", [](Request& r) { set_header(r, "Vantrel-Callback", "one"); }, 500,
     "Vantrel-Callback header value must be a number"},
    {"callback_too_large", [](Request& r) { set_header(r, "Vantrel-Callback", "4294967296"); }, 500,
     "Vantrel-Callback header value must be a number"},
    {"missing_error_callback", [](Request& r) { drop_header(r, "Vantrel-Error"); }, 500,
     "missing Vantrel-Error header"},
    {"negative_error_callback", [](Request& r) { set_header(r, "Vantrel-Error", "-2"); }, 500,
     "Vantrel-Error header value must be a number"},
    // 6. Reading comes before the key: a foreign request without Origin learns nothing about the key.
    {"wrong_key_and_missing_origin_reports_the_origin",
     [](Request& r) {
       // Both the key and the origin are at fault, and the answer must name the origin: the
       // headers are all read before the key is compared.
       set_header(r, "Vantrel-Invoke-Key", "guess");
       drop_header(r, "Origin");
     },
     500, "missing Origin header"},
    // 7. The wrong key: no answer at all.
    {"wrong_key_gets_no_answer", [](Request& r) { set_header(r, "Vantrel-Invoke-Key", "guess"); }, 204, ""},
    {"key_prefix_gets_no_answer", [](Request& r) { set_header(r, "Vantrel-Invoke-Key", "k3y"); }, 204, ""},
    {"longer_key_gets_no_answer", [](Request& r) { set_header(r, "Vantrel-Invoke-Key", std::string(kKey) + "x"); }, 204,
     ""},
    // 8. The grant: app origin, window "main".
    {"foreign_origin_is_not_allowed", [](Request& r) { set_header(r, "Origin", "https://evil.example"); }, 400,
     "Command plugin:sql|select not allowed by ACL"},
    {"app_host_under_another_scheme_is_not_allowed", [](Request& r) { set_header(r, "Origin", "http://localhost"); },
     400, "Command plugin:sql|select not allowed by ACL"},
    {"another_window_is_not_allowed",
     [](Request& r) {
       // Key and origin are right here, so only the window can cause the refusal.
       r.window_label = "other";
       r.webview_label = "other";
     },
     400, "Command plugin:sql|select not allowed by ACL"},
    {"set_title_is_not_granted", [](Request& r) { r.path = "/plugin%3Awindow%7Cset_title"; }, 400,
     "Command plugin:window|set_title not allowed by ACL"},
    {"fs_read_is_not_granted", [](Request& r) { r.path = "/plugin%3Afs%7Cread"; }, 400,
     "Command plugin:fs|read not allowed by ACL"},
    {"unknown_service_is_not_granted", [](Request& r) { r.path = "/plugin%3Anope%7Cx"; }, 400,
     "Command plugin:nope|x not allowed by ACL"},
    {"plugin_without_bar_is_not_granted", [](Request& r) { r.path = "/plugin%3Asql"; }, 400,
     "Command plugin:sql not allowed by ACL"},
    // 9. Granted, but nothing handles it.
    {"granted_name_that_is_no_command", [](Request& r) { r.path = "/plugin%3Afs%7Cscope-app-index"; }, 400,
     "Command scope-app-index not found"},
    {"granted_command_of_an_unregistered_service",
     [](Request& r) { r.path = "/plugin%3Awebview%7Cinternal_toggle_devtools"; }, 400,
     "Command internal_toggle_devtools not found"},
    {"granted_window_query_not_implemented", [](Request& r) { r.path = "/plugin%3Awindow%7Cis_maximized"; }, 400,
     "Command is_maximized not found"},
    {"granted_dialog_command", [](Request& r) { r.path = "/plugin%3Adialog%7Cask"; }, 400, "Command ask not found"},
    {"start_at_login_not_set_up", [](Request& r) { r.path = "/plugin%3Aautostart%7Cis_enabled"; }, 400,
     "plugin autostart not found"},
    {"application_command_skips_the_grant", [](Request& r) { r.path = "/hello%20world"; }, 400,
     "Command hello world not found"},
    {"application_command_from_a_foreign_origin",
     [](Request& r) {
       // A path without "plugin:" is an application command. The foreign origin would fail the
       // grant, so "not found" shows that the grant is not asked for such names.
       r.path = "/hello";
       set_header(r, "Origin", "https://evil.example");
     },
     400, "Command hello not found"},
    // 10. A JSON body that is not JSON fails the command, not the process.
    {"json_body_that_is_not_json", [](Request& r) { r.body = "{nope"; }, 400, "the request body is not valid JSON"},
    // 11. JSON nested past the limit is refused before it is parsed: deep enough once crashed the process.
    {"json_one_level_past_the_limit", [](Request& r) { r.body = R"({"values":)" + nested_arrays(1000) + "}"; }, 400,
     "the request body is nested deeper than 1000 levels"},
    {"json_nested_75000_levels", [](Request& r) { r.body = nested_arrays(75000); }, 400,
     "the request body is nested deeper than 1000 levels"},
    {"json_objects_count_as_levels",
     [](Request& r) {
       std::string body;
       // 1001 objects inside one another, closed again below, so the text is well-formed JSON and
       // only its depth can be refused.
       for (int i = 0; i < 1001; ++i) body += R"({"a":)";
       r.body = body + "1" + std::string(1001, '}');
     },
     400, "the request body is nested deeper than 1000 levels"},
    {"unclosed_deep_json_is_refused_for_its_depth", [](Request& r) { r.body = std::string(5000, '['); }, 400,
     "the request body is nested deeper than 1000 levels"},
};

// Tests are named after their rows, so a failure names the case and one row can be picked with a
// filter.
INSTANTIATE_TEST_SUITE_P(Checks, RefusalTable, ::testing::ValuesIn(kRefusals),
                         [](const auto& info) { return std::string(info.param.name); });

struct Passing {
  const char* name;
  std::function<void(Request&)> change;
  // The complete echo, not a part of it, so an extra or missing key fails the row.
  Json echo;
};

class AcceptedTable : public ::testing::TestWithParam<Passing> {};

// The 200 and the JSON content type come from the dispatcher, the body from EchoModule; together
// they show that the request arrived and what the module was given.
TEST_P(AcceptedTable, HandsTheCommandToItsModule) {
  Bridge bridge;
  Request request = valid_request();
  GetParam().change(request);
  Answer answer = bridge.send(request);
  EXPECT_EQ(answer.status, 200) << answer.body;
  EXPECT_EQ(header_of(answer, "Content-Type"), "application/json");
  EXPECT_EQ(Json::parse(answer.body), GetParam().echo);
}

// The counterpart of kRefusals, with its limits met from the other side: an object around
// nested_arrays(999) is exactly 1000 levels and passes. Brackets inside strings do not count, even
// after an escaped quote.
const Passing kAccepted[] = {
    {"json_select",
     [](Request&) {},
     {{"command", "select"}, {"raw", false}, {"window", "main"}, {"args", {{"db", "sqlite:main.db"}}}}},
    {"json_with_charset",
     [](Request& r) { set_header(r, "content-type", "Application/JSON; charset=utf-8"); },
     {{"command", "select"}, {"raw", false}, {"window", "main"}, {"args", {{"db", "sqlite:main.db"}}}}},
    {"empty_json_body_is_an_empty_object",
     [](Request& r) { r.body = ""; },
     {{"command", "select"}, {"raw", false}, {"window", "main"}, {"args", Json::object()}}},
    {"bytes_body",
     [](Request& r) {
       // Any command may get bytes instead of JSON; the body then arrives unparsed as raw_body and
       // there are no args to echo.
       set_header(r, "Content-Type", "application/octet-stream");
       r.body = "\x01\x02";
     },
     {{"command", "select"}, {"raw", true}, {"window", "main"}, {"body", "\x01\x02"}}},
    {"no_content_type_is_bytes",
     [](Request& r) {
       // Without a content type the body counts as bytes, even though another row refuses an empty
       // content type as unknown.
       drop_header(r, "Content-Type");
       r.body = "abc";
     },
     {{"command", "select"}, {"raw", true}, {"window", "main"}, {"body", "abc"}}},
    {"header_names_in_any_case",
     [](Request& r) {
       // Replaces the whole list, so no header in the usual spelling is left to hide a comparison
       // that minds the case. The path value must arrive still encoded, as "a%20b": the dispatcher
       // does not decode it.
       r.headers = {{"content-type", "application/json"},
                    {"vantrel-invoke-key", kKey},
                    {"VANTREL-CALLBACK", "7"},
                    {"vantrel-error", "8"},
                    {"origin", kAppOrigin},
                    {"PATH", "a%20b"}};
     },
     {{"command", "select"},
      {"raw", false},
      {"window", "main"},
      {"args", {{"db", "sqlite:main.db"}}},
      {"path", "a%20b"}}},
    {"origin_with_a_path",
     [](Request& r) { set_header(r, "Origin", "vantrel://LOCALHOST/"); },
     {{"command", "select"}, {"raw", false}, {"window", "main"}, {"args", {{"db", "sqlite:main.db"}}}}},
    {"path_without_leading_slash_and_with_query",
     [](Request& r) { r.path = "plugin%3Asql%7Cload?x=1"; },
     {{"command", "load"}, {"raw", false}, {"window", "main"}, {"args", {{"db", "sqlite:main.db"}}}}},
    {"unencoded_path",
     [](Request& r) { r.path = "/plugin:sql|execute"; },
     {{"command", "execute"}, {"raw", false}, {"window", "main"}, {"args", {{"db", "sqlite:main.db"}}}}},
    {"key_granted_twice_behaves_as_once",
     [](Request& r) {
       r.path = "/plugin%3Ashell%7Copen";
       r.body = "{}";
     },
     {{"command", "open"}, {"raw", false}, {"window", "main"}, {"args", Json::object()}}},
    {"window_close",
     [](Request& r) {
       r.path = "/plugin%3Awindow%7Cclose";
       // The label is just an argument for the module; the "window" in the echo comes from the
       // request's window_label.
       r.body = R"({"label":"main"})";
     },
     {{"command", "close"}, {"raw", false}, {"window", "main"}, {"args", {{"label", "main"}}}}},
    {"json_nested_to_the_limit",
     [](Request& r) { r.body = R"({"values":)" + nested_arrays(999) + "}"; },
     {{"command", "select"},
      {"raw", false},
      {"window", "main"},
      {"args", Json::parse(R"({"values":)" + nested_arrays(999) + "}")}}},
    // Brackets inside strings, escaped quotes included, are text, not levels.
    {"brackets_in_strings_are_no_levels",
     [](Request& r) { r.body = R"({"query":"\"[)" + std::string(5000, '[') + R"(","values":[["]"]]})"; },
     {{"command", "select"},
      {"raw", false},
      {"window", "main"},
      {"args", {{"query", "\"[" + std::string(5000, '[')}, {"values", Json::array({Json::array({"]"})})}}}}},
    {"bytes_are_not_read_as_json",
     [](Request& r) {
       set_header(r, "Content-Type", "application/octet-stream");
       // The same 5000 brackets are refused for their depth when sent as JSON. As bytes they must
       // pass, so the depth check may look at JSON bodies only.
       r.body = std::string(5000, '[');
     },
     {{"command", "select"}, {"raw", true}, {"window", "main"}, {"body", std::string(5000, '[')}}},
};

INSTANTIATE_TEST_SUITE_P(Checks, AcceptedTable, ::testing::ValuesIn(kAccepted),
                         [](const auto& info) { return std::string(info.param.name); });

// The preflight request has no key, no callback numbers and no window label, yet gets its answer:
// OPTIONS is handled before those checks.
TEST(Preflight, IsAnsweredAtOnceWithTheCorsHeadersForTheAppsOwnOriginAlone) {
  Bridge bridge;
  Context context = bridge.context();
  // An origin with a port, so that one of the foreign origins below can differ from it in the port
  // alone.
  context.app_origin = "http://vantrel.localhost:4000";
  auto preflight = [&](const std::string& origin) {
    Request request;
    request.method = "OPTIONS";
    request.path = "/plugin%3Asql%7Cselect";
    request.headers = {{"Origin", origin}};
    std::optional<Answer> got;
    dispatch(request, context, [&](Answer a) { got = std::move(a); });
    // Reading the optional here relies on dispatch answering a preflight before it returns.
    return *got;
  };
  Answer answer = preflight("http://vantrel.localhost:4000");
  EXPECT_EQ(answer.status, 204);
  // A wrong key also gives 204; this flag is what tells the two apart, being false there.
  EXPECT_TRUE(answer.answered);
  EXPECT_EQ(answer.body, "");
  EXPECT_EQ(header_of(answer, "Access-Control-Allow-Origin"), "http://vantrel.localhost:4000");
  EXPECT_EQ(header_of(answer, "Access-Control-Allow-Methods"), "POST, OPTIONS");
  EXPECT_EQ(header_of(answer, "Access-Control-Allow-Headers"),
            "*, Content-Type, Vantrel-Invoke-Key, Vantrel-Callback, Vantrel-Error, path, options");
  // Another origin is told nothing, so its browser never sends the request itself.
  for (const char* origin : {"https://evil.example", "http://vantrel.localhost:4001", "null"}) {
    Answer other = preflight(origin);
    EXPECT_EQ(other.status, 204) << origin;
    EXPECT_EQ(header_of(other, "Access-Control-Allow-Origin"), "") << origin;
    EXPECT_EQ(header_of(other, "Access-Control-Allow-Headers"), "") << origin;
    // The answer depends on the Origin header, so a cache must keep answers for different origins
    // apart, including those without the CORS headers.
    EXPECT_EQ(header_of(other, "Vary"), "Origin") << origin;
  }
}

// Only the page's own origin may read an answer: any other gets none of the CORS headers, whatever the answer.
TEST(Answers, NameTheAppsOwnOriginAloneForTheBridgeToReadThem) {
  Bridge bridge;
  EXPECT_EQ(header_of(bridge.send(valid_request()), "Access-Control-Allow-Origin"), kAppOrigin);
  // The last of these begins with the app's own origin, so comparing only the start of the text
  // would let it in.
  for (const char* origin : {"https://evil.example", "http://localhost", "vantrel://localhost.evil.example"}) {
    Request foreign = valid_request();
    set_header(foreign, "Origin", origin);
    Answer refused = bridge.send(foreign);
    EXPECT_EQ(refused.status, 400) << origin;
    EXPECT_EQ(refused.body, "Command plugin:sql|select not allowed by ACL") << origin;
    EXPECT_EQ(header_of(refused, "Access-Control-Allow-Origin"), "") << origin;
    // Built from the foreign request, so the wrong key and the wrong origin come together: even
    // the empty 204 must not name the origin.
    Request wrong_key = foreign;
    set_header(wrong_key, "Vantrel-Invoke-Key", "guess");
    ::testing::internal::CaptureStderr();
    // A wrong key makes the dispatcher write a line to stderr, which is caught so that it does not
    // land in the test output.
    EXPECT_EQ(header_of(bridge.send(wrong_key), "Access-Control-Allow-Origin"), "") << origin;
    (void)::testing::internal::GetCapturedStderr();
    // This one fails while the headers are being read, before the grant is asked, so the CORS
    // decision cannot depend on the grant's refusal.
    Request missing_callback = foreign;
    drop_header(missing_callback, "Vantrel-Callback");
    EXPECT_EQ(header_of(bridge.send(missing_callback), "Access-Control-Allow-Origin"), "") << origin;
  }
}

// Scheme, host and port must all match, and the host ignores case. Each 400 row changes one part:
// the port, the scheme, or the host by a name in front.
TEST(Origins, TheTestHostOriginCountsWithItsPort) {
  Bridge bridge;
  Context context = bridge.context();
  context.app_origin = "http://vantrel.localhost:4000";
  auto send = [&](const std::string& origin) {
    Request request = valid_request();
    set_header(request, "Origin", origin);
    std::optional<Answer> got;
    dispatch(request, context, [&](Answer a) { got = std::move(a); });
    return got->status;
  };
  EXPECT_EQ(send("http://vantrel.localhost:4000"), 200);
  EXPECT_EQ(send("http://VANTREL.localhost:4000"), 200);
  EXPECT_EQ(send("http://vantrel.localhost:4001"), 400);
  EXPECT_EQ(send("https://vantrel.localhost:4000"), 400);
  EXPECT_EQ(send("http://evil.vantrel.localhost:4000"), 400);
}

// Hands what it was given to a test, then answers null.
class ScriptedModuleWithInput final : public ServiceModule {
 public:
  // see runs inside handle, before the reply, so what it stores is ready once Bridge::send
  // returns.
  explicit ScriptedModuleWithInput(std::function<void(CommandInput)> see) : see_(std::move(see)) {}
  // The name valid_request asks for; adding this module replaces the echo module of the same name.
  std::string_view name() const override { return "sql"; }
  bool has_command(std::string_view) const override { return true; }
  void handle(CommandInput input, Reply reply) override {
    // Moved rather than copied, so that the test of the moved body can compare the address of its
    // bytes.
    see_(std::move(input));
    reply(Json(nullptr));
  }

 private:
  std::function<void(CommandInput)> see_;
};

TEST(WrongKey, IsNotDispatchedAndWritesOneLineNamingNoKey) {
  Bridge bridge;
  std::atomic<int> handled{0};
  // Counts its calls and accepts any command, so a request that got past the key check could not
  // go unnoticed for want of a matching command.
  class Counting final : public ServiceModule {
   public:
    explicit Counting(std::atomic<int>& n) : n_(n) {}
    std::string_view name() const override { return "sql"; }
    bool has_command(std::string_view) const override { return true; }
    void handle(CommandInput, Reply reply) override {
      ++n_;
      reply(Json(nullptr));
    }
    // Refers to the counter in the test, which must outlive the module; it is declared after the
    // Bridge but no request runs once the test ends.
    std::atomic<int>& n_;
  };
  bridge.modules().add(std::make_shared<Counting>(handled));
  Request request = valid_request();
  set_header(request, "Vantrel-Invoke-Key", "a-guessed-key");
  ::testing::internal::CaptureStderr();
  Answer answer = bridge.send(request);
  std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_FALSE(answer.answered);
  EXPECT_EQ(answer.status, 204);
  EXPECT_EQ(handled, 0);
  // Counts line ends: exactly one line per refused request, and the two searches below make sure
  // that it holds neither the guessed key nor the real one.
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1);
  EXPECT_EQ(err.find("a-guessed-key"), std::string::npos);
  EXPECT_EQ(err.find(kKey), std::string::npos);
  // The empty answer still carries the CORS headers, or the page's fetch would fail instead of ending quietly.
  EXPECT_EQ(header_of(answer, "Access-Control-Allow-Origin"), kAppOrigin);
  EXPECT_EQ(header_of(answer, "Vary"), "Origin");
}

TEST(RequestLimits, ABodyPastTheSizeLimitIsRefusedWithItsTextAndCors) {
  Bridge bridge;
  Request request = valid_request();
  set_header(request, "Content-Type", "application/octet-stream");
  // One byte past the limit, and sent as bytes because JSON has a smaller limit of its own. The
  // limit in the text, 268435456, is 256 * 1024 * 1024.
  request.body.assign(kMaxBodyBytes + 1, 'x');
  Answer answer = bridge.send(std::move(request));
  EXPECT_EQ(answer.status, 413);
  EXPECT_EQ(answer.body, "the request body is larger than the limit of 268435456 bytes");
  EXPECT_EQ(header_of(answer, "Access-Control-Allow-Origin"), kAppOrigin);
}

// JSON bodies are the page's commands, kilobytes: their limit is far below the files' bytes.
TEST(RequestLimits, AJsonBodyPastItsLimitIsRefusedBeforeItIsParsedAndFileBytesAreNot) {
  // Parameters such as the charset and the case of the type must not matter, or a JSON body could
  // get the larger limit meant for bytes. No type at all counts as bytes.
  EXPECT_EQ(max_body_bytes("application/json; charset=utf-8"), kMaxJsonBodyBytes);
  EXPECT_EQ(max_body_bytes("Application/JSON"), kMaxJsonBodyBytes);
  EXPECT_EQ(max_body_bytes("application/octet-stream"), kMaxBodyBytes);
  EXPECT_EQ(max_body_bytes(std::nullopt), kMaxBodyBytes);
  Bridge bridge;
  // Holds the number of bytes for a raw body and the number of elements in "values" for JSON, so
  // it shows that the whole body arrived.
  std::size_t seen = 0;
  bridge.modules().add(std::make_shared<ScriptedModuleWithInput>(
      [&](CommandInput input) { seen = input.raw ? input.raw_body.size() : input.args.at("values").size(); }));
  // The largest JSON body still read: an array of numbers up to the limit.
  std::string values(kMaxJsonBodyBytes - 21, '0');  // "0,0,...,0": an odd length ends on a number
  // Puts a comma at each odd index. With a limit of 8388608 the text is 8388587 long, so its last
  // index, 8388586, is even and holds a digit; a trailing comma would not be JSON.
  for (std::size_t i = 1; i < values.size(); i += 2) values[i] = ',';
  Request largest = valid_request();
  // The wrapper adds 13 characters, 11 in front and 2 behind, which makes 8388600 in all, still
  // under the limit.
  largest.body = "{\"values\":[" + values + "]}";
  ASSERT_LE(largest.body.size(), kMaxJsonBodyBytes);
  EXPECT_EQ(bridge.send(std::move(largest)).status, 200);
  // Digits sit at the even indexes: (8388587 + 1) / 2 = 4194294 numbers.
  EXPECT_EQ(seen, (kMaxJsonBodyBytes - 21 + 1) / 2);
  Request past = valid_request();
  // The two brackets bring it to two bytes past the limit. It would be valid JSON of one level, so
  // only its size can be refused.
  past.body = "[" + std::string(kMaxJsonBodyBytes, '1') + "]";
  Answer refused = bridge.send(std::move(past));
  EXPECT_EQ(refused.status, 413);
  EXPECT_EQ(refused.body, "the JSON request body is larger than the limit of 8388608 bytes");
  EXPECT_EQ(header_of(refused, "Access-Control-Allow-Origin"), kAppOrigin);
  Request bytes = valid_request();
  set_header(bytes, "Content-Type", "application/octet-stream");
  // One byte more than JSON may have, yet accepted as bytes: the smaller limit goes by content
  // type.
  bytes.body.assign(kMaxJsonBodyBytes + 1, 'x');
  EXPECT_EQ(bridge.send(std::move(bytes)).status, 200);
  EXPECT_EQ(seen, kMaxJsonBodyBytes + 1);
}

TEST(RequestLimits, TheBodyIsMovedToTheModuleNotCopied) {
  Bridge bridge;
  const char* seen = nullptr;
  bridge.modules().add(
      std::make_shared<ScriptedModuleWithInput>([&](CommandInput input) { seen = input.raw_body.data(); }));
  Request request = valid_request();
  set_header(request, "Content-Type", "application/octet-stream");
  // Long enough for std::string to keep its bytes on the heap. A short string is stored inside the
  // object, and moving it would change the address.
  request.body.assign(1 << 20, 'x');
  // Taken before the move and later only compared, not read through. Equal addresses mean that the
  // buffer was handed on through every step without a copy.
  const char* sent = request.body.data();
  std::optional<Answer> got;
  dispatch(std::move(request), bridge.context(), [&](Answer a) { got = std::move(a); });
  ASSERT_TRUE(got);
  EXPECT_EQ(seen, sent);
}

// Modules whose replies come back in other ways than a plain value.
class ScriptedModule final : public ServiceModule {
 public:
  // The test decides how and when to reply; the input is ignored. Like the other scripted modules
  // it takes the place of "sql".
  explicit ScriptedModule(std::function<void(Reply)> run) : run_(std::move(run)) {}
  std::string_view name() const override { return "sql"; }
  bool has_command(std::string_view) const override { return true; }
  void handle(CommandInput, Reply reply) override { run_(std::move(reply)); }

 private:
  std::function<void(Reply)> run_;
};

TEST(ModuleReplies, AnErrorIsAnswered400WithItsTextAsPlainText) {
  Bridge bridge;
  bridge.modules().add(std::make_shared<ScriptedModule>(
      [](const Reply& reply) { reply(make_error("sql", "database sqlite:x.db not loaded")); }));
  Answer answer = bridge.send(valid_request());
  EXPECT_EQ(answer.status, 400);
  EXPECT_EQ(answer.body, "database sqlite:x.db not loaded");
  EXPECT_EQ(header_of(answer, "Content-Type"), "text/plain; charset=utf-8");
}

TEST(ModuleReplies, AThrowingModuleIsAnsweredWithTheExceptionText) {
  Bridge bridge;
  // Throws without replying. The dispatcher has to catch it and answer for the module, with the
  // same status 400 as an error the module returns itself.
  bridge.modules().add(std::make_shared<ScriptedModule>([](const Reply&) { throw std::runtime_error("boom"); }));
  Answer answer = bridge.send(valid_request());
  EXPECT_EQ(answer.status, 400);
  EXPECT_EQ(answer.body, "boom");
}

TEST(ModuleReplies, ASecondReplyIsDropped) {
  Bridge bridge;
  bridge.modules().add(std::make_shared<ScriptedModule>([](const Reply& reply) {
    reply(Json(1));
    reply(Json(2));
  }));
  Answer answer = bridge.send(valid_request());  // send() checks that done ran once
  // The first reply wins, and dropping the second also keeps the callback from running twice.
  EXPECT_EQ(answer.body, "1");
}

TEST(ModuleReplies, AReplyFromAWorkerThreadFinishesTheRequestLater) {
  Bridge bridge;
  // Declared outside the module's function so that the test can join it; a std::thread destroyed
  // while joinable ends the process.
  std::thread worker;
  bridge.modules().add(std::make_shared<ScriptedModule>([&](const Reply& reply) {
    // The reply is copied into the thread, because the reference is only good until the module's
    // function returns.
    worker = std::thread([reply] { reply(Json::array({Json{{"count", 3}}})); });
  }));
  std::promise<Answer> got;
  // Uses dispatch directly with a promise, since Bridge::send would return before the worker has
  // answered.
  dispatch(valid_request(), bridge.context(), [&](Answer a) { got.set_value(std::move(a)); });
  Answer answer = got.get_future().get();
  worker.join();
  EXPECT_EQ(answer.status, 200);
  EXPECT_EQ(answer.body, R"([{"count":3}])");
}

TEST(ModuleReplies, TextThatIsNotUtf8IsAnsweredWithReplacementCharacters) {
  Bridge bridge;
  bridge.modules().add(std::make_shared<ScriptedModule>([](const Reply& reply) {
    // The literal is split so that b, a hex digit, is not read as part of the escape. The byte
    // 0xff never occurs in UTF-8 and must come out as U+FFFD, the bytes ef bf bd, with the letters
    // around it kept.
    reply(
        Json("a\xff"
             "b"));
  }));
  Answer answer = bridge.send(valid_request());
  EXPECT_EQ(answer.status, 200);
  EXPECT_EQ(answer.body,
            "\"a\xef\xbf\xbd"
            "b\"");
}

TEST(ModuleReplies, JsonTextIsAnsweredAsItStandsWithTheHeadersOfAJsonValue) {
  Bridge bridge;
  // Spaces and a number form a dump would not write, so a re-encoded text would show.
  bridge.modules().add(std::make_shared<ScriptedModule>(
      [](const Reply& reply) { reply(Result<ReplyValue>(JsonText{R"([ {"a" : 1.50, "b":"\u00e9"} ])"})); }));
  Answer text = bridge.send(valid_request());
  EXPECT_EQ(text.status, 200);
  // Equal byte for byte: the spaces, 1.50 and the escaped letter would all change if the text were
  // parsed and written again.
  EXPECT_EQ(text.body, R"([ {"a" : 1.50, "b":"\u00e9"} ])");

  bridge.modules().add(std::make_shared<ScriptedModule>([](const Reply& reply) {
    reply(Json::array({Json{{"a", 1.5}}}));
  }));
  Answer value = bridge.send(valid_request());
  EXPECT_EQ(value.body, R"([{"a":1.5}])");
  // A page cannot tell from the headers whether a module replied with ready text or with a value.
  EXPECT_EQ(text.headers, value.headers);
}

TEST(ModuleReplies, AHandlerOfJsonValuesGetsJsonTextParsedAndErrorsAsThey) {
  std::vector<Result<Json>> got;
  // A Reply made from a handler that knows only Json values. It converts each kind of reply, so
  // such a handler never sees JsonText.
  Reply reply = [&](Result<Json> r) { got.push_back(std::move(r)); };
  reply(Result<ReplyValue>(JsonText{R"([{"b":2,"a":[0,255]}])"}));
  reply(Json(true));
  reply(make_error("sql", "database sqlite:x.db not loaded"));
  // Text that breaks off. It must reach the handler as an error and not as an exception out of the
  // reply.
  reply(Result<ReplyValue>(JsonText{"[{"}));
  // Fatal, because the lines below index into the vector.
  ASSERT_EQ(got.size(), 4u);
  ASSERT_TRUE(got[0].ok());
  // b stays in front of a, so the order of the keys in the text survives the parsing.
  EXPECT_EQ(got[0].value().dump(), R"([{"b":2,"a":[0,255]}])");
  EXPECT_EQ(got[1].value(), Json(true));
  EXPECT_EQ(got[2].error().text, "database sqlite:x.db not loaded");
  EXPECT_FALSE(got[3].ok());
}

TEST(ModuleRegistry, AddingANameAgainReplacesTheEarlierModuleAndClearsItsFailure) {
  ModuleRegistry registry;
  registry.mark_unavailable("autostart");
  auto first = std::make_shared<EchoModule>("autostart", std::vector<std::string>{"enable"});
  auto second = std::make_shared<EchoModule>("autostart", std::vector<std::string>{"enable"});
  registry.add(first);
  // Added between the two so that the order below shows where the replacement goes: to the end of
  // the list, after fs, not into the first one's place.
  registry.add(std::make_shared<EchoModule>("fs", std::vector<std::string>{}));
  registry.add(second);
  EXPECT_FALSE(registry.unavailable("autostart"));
  // Compares the pointers, since both modules have the same name and commands.
  EXPECT_EQ(registry.find("autostart"), second);
  ASSERT_EQ(registry.modules().size(), 2u);
  EXPECT_EQ(registry.modules()[0]->name(), "fs");
  EXPECT_EQ(registry.modules()[1], second);
}

TEST(Helpers, KeysCompareByEveryByteAndLength) {
  EXPECT_TRUE(keys_equal("abc", "abc"));
  EXPECT_TRUE(keys_equal("", ""));
  EXPECT_FALSE(keys_equal("abc", "abd"));
  EXPECT_FALSE(keys_equal("abc", "ab"));
  EXPECT_FALSE(keys_equal("ab", "abc"));
  // The view is two bytes long and ends in a zero byte. A comparison that stops at the zero would
  // call the two equal.
  EXPECT_FALSE(keys_equal(std::string_view("a\0", 2), "a"));
}

TEST(Refusals, KeepTheirNumbersAndStatuses) {
  // Values are appended, never renumbered: logs and tests may name them by number.
  EXPECT_EQ(static_cast<int>(Refusal::MethodNotAllowed), 1);
  EXPECT_EQ(static_cast<int>(Refusal::WrongKey), 13);
  EXPECT_EQ(static_cast<int>(Refusal::BadBody), 17);
  EXPECT_EQ(static_cast<int>(Refusal::WebviewGone), 18);
  EXPECT_EQ(static_cast<int>(Refusal::BodyTooLarge), 19);
  EXPECT_EQ(static_cast<int>(Refusal::BodyTooDeep), 20);
  EXPECT_EQ(static_cast<int>(Refusal::JsonBodyTooLarge), 21);
  // Only the two size refusals and the method have statuses of their own among those tested here;
  // the texts below show that a subject is filled in where the text has a place for it.
  EXPECT_EQ(refusal_status(Refusal::JsonBodyTooLarge), 413);
  EXPECT_EQ(refusal_status(Refusal::MethodNotAllowed), 405);
  EXPECT_EQ(refusal_status(Refusal::OriginNotUrl), 500);
  EXPECT_EQ(refusal_status(Refusal::NotAllowedByAcl), 400);
  EXPECT_EQ(refusal_text(Refusal::CommandNotFound, "x"), "Command x not found");
  EXPECT_EQ(refusal_text(Refusal::MissingOrigin, "ignored"), "missing Origin header") << "a text without a subject";
  // Each row of the table sits at its reason's value, so a row put in the middle is found here.
  EXPECT_TRUE(refusal_table_in_order());
}

}  // namespace
}  // namespace vantrel::shell
