// Keeps every frame on the app origin, so no foreign page ever runs where the bridge and its key are.
// Needs gtk+-3.0 or webkit2gtk-4.1; nothing outside src/shell/gtk may include them.
#pragma once

#include <webkit2/webkit2.h>

namespace vantrel::shell::gtk {

// The web view's "decide-policy" handler.
gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type, gpointer);

}  // namespace vantrel::shell::gtk
