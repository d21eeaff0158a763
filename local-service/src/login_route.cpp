/*
 * Checks a sign-in request, then shows the account form or redirects to the app. GET and POST go
 * through the same parameter check, because the form sends the values back in hidden fields and
 * they arrive as new input. After that a GET renders the form, and a POST ends in a redirect with
 * either a code or an error. The state goes back with both results, so the app can match the
 * answer to its request.
 */
#include "login_route.hpp"

#include "pages.hpp"
#include "replies.hpp"
#include "url_text.hpp"

#include <algorithm>

namespace rirozu::local {
namespace {

constexpr const char* kCallback = "rirozu://auth/callback";

// The reason the request cannot start a sign-in, in the page's language; empty when it can.
std::string loginProblem(const LoginRequest& login, bool de) {
  if (login.callback != kCallback) return de ? "Unbekannte Rücksprungadresse." : "Unknown callback address.";
  if (login.state.empty() || login.state.size() > 512)
    return de ? "Der Parameter state fehlt." : "The state parameter is missing.";
  if (login.codeChallengeMethod != "S256")
    return de ? "Nur die Challenge-Methode S256 wird unterstützt." : "Only the challenge method S256 is supported.";
  // 43 is the length of a 32-byte SHA-256 digest in Base64-URL without padding; a trailing "=" is
  // refused.
  if (login.codeChallenge.size() != 43 ||
      login.codeChallenge.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_") !=
          std::string::npos)
    return de ? "Die Code-Challenge ist ungültig." : "The code challenge is not valid.";
  return "";
}

}  // namespace

void answerLogin(World& world, const httplib::Request& req, const Body& body, httplib::Response& res,
                 const std::string& locale) {
  const bool de = locale == "de";
  // GET carries the parameters in the query, the form's POST in a urlencoded body.
  httplib::Params params = req.params;
  if (req.method == "POST") {
    // The query parameters are dropped first, so a POST is judged by its body alone.
    params.clear();
    httplib::detail::parse_query_text(body.raw, params);
  }
  const auto param = [&](const char* name) {
    const auto it = params.find(name);
    // A missing parameter reads as an empty string, so loginProblem treats missing and empty
    // alike.
    return it == params.end() ? std::string() : it->second;
  };
  LoginRequest login{locale, param("callback"), param("state"), param("codeChallenge"), param("codeChallengeMethod")};
  if (const std::string problem = loginProblem(login, de); !problem.empty()) {
    sendHtml(res, 400, messagePage(locale, de ? "Anmeldung nicht möglich" : "Cannot sign in", problem));
    return;
  }
  if (req.method == "GET") {
    sendHtml(res, 200, loginPage(login, world.accounts()));
    return;
  }
  // Other methods get here only with valid parameters; with bad ones they have already had the 400
  // page.
  if (req.method != "POST") {
    sendError(res, 405, "method_not_allowed", "Use GET or POST.");
    return;
  }
  std::string location = std::string(kCallback) + "?";
  if (param("decision") == "cancel") {
    // Encoding the state keeps an "&" inside it from starting another parameter.
    location += "error=access_denied&state=" + urlEncode(login.state);
  } else {
    // The default applies only when the field is missing. An empty account field is looked up as
    // it is.
    const std::string account = params.count("account") ? param("account") : "demo";
    const auto accounts = world.accounts();
    if (std::none_of(accounts.begin(), accounts.end(), [&](const auto& a) { return a.key == account; })) {
      sendHtml(res, 400,
               messagePage(locale, de ? "Anmeldung nicht möglich" : "Cannot sign in",
                           de ? "Unbekanntes Konto." : "Unknown account."));
      return;
    }
    const std::string code = world.createCode(account, login.codeChallenge, login.state, login.callback);
    location += "code=" + urlEncode(code) + "&state=" + urlEncode(login.state);
  }
  // 303 makes the browser follow with a GET instead of sending the form again. no-store below
  // keeps the code in the address out of caches.
  res.status = 303;
  res.set_header("Location", location);
  res.set_header("Cache-Control", "no-store");
}

}  // namespace rirozu::local
