#include "gtk/page/navigation_guard.h"

#include <memory>

#include "core/navigation_policy.h"
#include "gtk/object_ties.h"

namespace rirozu::gtk {

namespace {

struct Guard {
  std::vector<std::string> pageOrigins;
  std::vector<std::string> openerScope;
  const UrlOpener& openUrl;
  SignalConnection decidePolicy;
};

// WebKit2GTK's navigation actions do not say which frame they are for; the page's policy allows no frames
// (frame-src 'none'), so every navigation judged here is the main frame's.
gboolean onDecidePolicy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type, gpointer data) {
  const auto& guard = *static_cast<const Guard*>(data);
  if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) {
    if (webkit_response_policy_decision_is_mime_type_supported(WEBKIT_RESPONSE_POLICY_DECISION(decision))) return FALSE;
    webkit_policy_decision_ignore(decision);
    return TRUE;
  }
  WebKitNavigationAction* action =
      webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  const std::string url = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  const NavigationVerdict verdict = type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION
                                        ? judgeNewWindow(url, guard.openerScope)
                                        : judgeNavigation(url, guard.pageOrigins, guard.openerScope);
  if (verdict == NavigationVerdict::Allow) {
    webkit_policy_decision_use(decision);
    return TRUE;
  }
  webkit_policy_decision_ignore(decision);
  // Only what the user started reaches the browser: a page's script (a meta refresh, a scripted click, a change
  // of location) opens nothing outside. As with a link the page's own script hands over, nobody waits for the
  // outcome.
  if (verdict == NavigationVerdict::OpenExternally && webkit_navigation_action_is_user_gesture(action))
    guard.openUrl(url, [](Outcome<void>) {});
  return TRUE;
}

}  // namespace

void guardNavigation(WebKitWebView* view, std::vector<std::string> pageOrigins,
                     const std::vector<std::string>& openerScope, const UrlOpener& openUrl) {
  Guard& guard = tieToObject(view, "rirozu-navigation-guard",
                             std::unique_ptr<Guard>(new Guard{std::move(pageOrigins), openerScope, openUrl, {}}));
  guard.decidePolicy = SignalConnection(view, "decide-policy", G_CALLBACK(onDecidePolicy), &guard);
}

}  // namespace rirozu::gtk
