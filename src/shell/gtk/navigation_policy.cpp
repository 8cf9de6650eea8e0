// The navigation policy: frames and new windows stay on the app origin; links elsewhere are refused.
// Needs webkit2gtk-4.1; what counts as the app origin comes from src/shell/app_address.
#include "shell/gtk/navigation_policy.h"

#include <iostream>

#include "shell/app_address.h"

namespace vantrel::shell::gtk {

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

}  // namespace vantrel::shell::gtk
