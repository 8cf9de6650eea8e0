// The scripts injected at document start: the host flag and the command bridge with its key in a closure.
// No GTK here; the names come from config/bridge.json through the generated host_bridge_names.h.
#include "shell/host_bridge.h"

#include <nlohmann/json.hpp>

#include "shell/host_bridge_names.h"

namespace vantrel::shell {

namespace {

namespace names = bridge_names;

// A JavaScript string literal for `text` that cannot close a <script> element or the literal itself.
std::string js_string(std::string_view text) {
  std::string quoted = nlohmann::json(std::string(text)).dump(-1, ' ', true, nlohmann::json::error_handler_t::replace);
  std::string out;
  out.reserve(quoted.size());
  for (char c : quoted) {
    if (c == '<') out += "\\u003c";
    else if (c == '>') out += "\\u003e";
    else out += c;
  }
  return out;
}

void replace_all(std::string& text, std::string_view from, std::string_view to) {
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
}

// The fetch and random functions are taken when the script runs, before any page script could replace them,
// so the key never passes through code of the page. The request's init and headers are objects without a
// prototype: fetch reads members the init does not have (signal, mode...), and a getter or setter that the page
// put on Object.prototype would otherwise see the init, and the key in it.
constexpr std::string_view kBridgeTemplate = R"js((function () {
  "use strict";
  var key = @KEY@;
  var label = @LABEL@;
  var base = @BASE@;
  var post = window.fetch.bind(window);
  var random = window.crypto.getRandomValues.bind(window.crypto);
  var blank = Object.create.bind(Object, null);
  function id() { return String(random(new Uint32Array(1))[0]); }
  function invoke(cmd, payload, headers) {
    var sent = blank();
    if (headers) {
      if (typeof Headers !== "undefined" && headers instanceof Headers) {
        headers.forEach(function (value, name) { sent[name] = value; });
      } else {
        Object.keys(headers).forEach(function (name) { sent[name] = String(headers[name]); });
      }
    }
    var body;
    if (payload instanceof Uint8Array || payload instanceof ArrayBuffer) {
      sent["Content-Type"] = "application/octet-stream";
      body = payload;
    } else {
      sent["Content-Type"] = "application/json";
      body = JSON.stringify(payload === undefined || payload === null ? {} : payload);
    }
    sent[@KEY_HEADER@] = key;
    sent[@CALLBACK_HEADER@] = id();
    sent[@ERROR_HEADER@] = id();
    var init = blank();
    init.method = "POST";
    init.headers = sent;
    init.body = body;
    return post(base + encodeURIComponent(cmd), init).then(
      function (response) {
        if (response.status === 204) return new Promise(function () {});
        return response.text().then(function (text) {
          if (response.status !== 200) throw text;
          return text === "" ? null : JSON.parse(text);
        });
      },
      function (error) { throw (error && error.message) || String(error); }).catch(function (error) {
        // Failures reach the page as plain texts, whichever step failed.
        throw typeof error === "string" ? error : (error && error.message) || String(error);
      });
  }
  Object.defineProperty(window, @GLOBAL@, {
    value: Object.freeze({ label: label, invoke: invoke }),
    writable: false, configurable: false, enumerable: false
  });
})();
)js";

constexpr std::string_view kFlagTemplate = R"js(Object.defineProperty(window, @FLAG@, {
  value: true, writable: false, configurable: false, enumerable: false
});
)js";

}  // namespace

std::string host_bridge_script(std::string_view key, std::string_view label, std::string_view endpoint_base) {
  std::string script(kBridgeTemplate);
  replace_all(script, "@KEY_HEADER@", js_string(names::key_header));
  replace_all(script, "@CALLBACK_HEADER@", js_string(names::callback_header));
  replace_all(script, "@ERROR_HEADER@", js_string(names::error_header));
  replace_all(script, "@GLOBAL@", js_string(names::bridge_global));
  replace_all(script, "@LABEL@", js_string(label));
  replace_all(script, "@BASE@", js_string(endpoint_base));
  replace_all(script, "@KEY@", js_string(key));  // last: no other value can bring a marker in
  return script;
}

std::string host_flag_script() {
  std::string script(kFlagTemplate);
  replace_all(script, "@FLAG@", js_string(names::host_flag));
  return script;
}

std::string host_scripts_element(std::string_view key, std::string_view label, std::string_view endpoint_base) {
  // The element removes itself once it has run, so the key is not left in the page's DOM.
  return "<script>\n" + host_flag_script() + host_bridge_script(key, label, endpoint_base) +
         "if (document.currentScript) document.currentScript.remove();\n</script>\n";
}

std::string inject_host_scripts(std::string_view html, std::string_view scripts_element) {
  std::string page(html);
  auto lower_page = page;
  for (auto& c : lower_page) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
  std::size_t head = lower_page.find("<head");
  if (head != std::string::npos) {
    char after = head + 5 < lower_page.size() ? lower_page[head + 5] : '>';
    std::size_t close = lower_page.find('>', head);
    if ((after == '>' || after == ' ' || after == '\t' || after == '\n' || after == '\r') &&
        close != std::string::npos) {
      page.insert(close + 1, scripts_element);
      return page;
    }
  }
  // No <head>: before the first element that is not the doctype or <html>, which browsers put in the head.
  std::size_t at = 0;
  for (;;) {
    std::size_t tag = lower_page.find('<', at);
    if (tag == std::string::npos) break;
    std::string_view rest = std::string_view(lower_page).substr(tag);
    if (rest.rfind("<!doctype", 0) == 0 || rest.rfind("<html", 0) == 0 || rest.rfind("<!--", 0) == 0) {
      std::size_t close = lower_page.find('>', tag);
      if (close == std::string::npos) break;
      at = close + 1;
      continue;
    }
    page.insert(tag, scripts_element);
    return page;
  }
  page.insert(at, scripts_element);
  return page;
}

}  // namespace vantrel::shell
