// The two scripts the host injects at document start into the app's pages: the host flag and the command bridge.
// No GTK here; the window adds them as user scripts, the loopback test host inlines them into index.html.
#pragma once

#include <string>
#include <string_view>

namespace vantrel::shell {

// The bridge script: defines the frozen, non-writable page global (config/bridge.json's `bridgeGlobal`) with
// `label` and `invoke(cmd, payload, headers)`. The key and the endpoint base live only in the script's
// closure. `endpoint_base` ends with "/" ("ipc://localhost/", "http://ipc.localhost:PORT/"). The three
// values are written as escaped JavaScript strings, so no value can end the script or the element around it.
std::string host_bridge_script(std::string_view key, std::string_view label, std::string_view endpoint_base);

// The host flag script: sets the page global `hostFlag` to true, non-writable.
std::string host_flag_script();

// Both scripts wrapped for an HTML page: one inline <script> element, the flag first, that removes itself
// from the document once it has run.
std::string host_scripts_element(std::string_view key, std::string_view label, std::string_view endpoint_base);

// `html` with that element put at the top of <head> (or before the first tag when there is no <head>),
// so it runs before any other script of the page.
std::string inject_host_scripts(std::string_view html, std::string_view scripts_element);

}  // namespace vantrel::shell
