/*
 * Builds the service's HTML pages as strings, and leaves sending to the caller. Every page goes
 * through document, which escapes the locale and title but inserts the body as it is. The
 * functions that build a body therefore have to escape each value that is not fixed markup. The
 * login and dashboard pages choose German for the locale "de" and English for any other, while
 * messagePage takes text that is already in the right language.
 */
#include "pages.hpp"

namespace rirozu::local {
namespace {

std::string document(const std::string& locale, const std::string& title, const std::string& body) {
  return "<!doctype html>\n<html lang=\"" + escapeHtml(locale) +
         "\"><head><meta charset=\"utf-8\"><meta name=\"viewport\" content=\"width=device-width\">"
         "<title>" +
         escapeHtml(title) +
         "</title><style>body{font-family:system-ui,sans-serif;max-width:34rem;margin:3rem auto;padding:0 1rem;"
         "color:#1d2530}fieldset{border:1px solid #ccd;border-radius:8px;padding:1rem}label{display:block;"
         "margin:.4rem 0}button{font:inherit;padding:.5rem 1rem;margin:1rem .5rem 0 0}</style></head><body>" +
         body + "</body></html>\n";
}

// name goes in unescaped, so pass a literal; value may hold any text.
std::string hidden(const char* name, const std::string& value) {
  return std::string("<input type=\"hidden\" name=\"") + name + "\" value=\"" + escapeHtml(value) + "\">";
}

}  // namespace

std::string escapeHtml(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  // One pass over the input, so an "&" that was just written is not escaped again. "R&B" becomes
  // "R&amp;B"; calling this twice would give "R&amp;amp;B". Bytes of multi-byte UTF-8 characters
  // pass through unchanged.
  for (const char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&#39;"; break;
      default: out += c;
    }
  }
  return out;
}

std::string loginPage(const LoginRequest& r, const std::vector<AccountSummary>& accounts) {
  const bool de = r.locale == "de";
  // The hidden fields carry the four request parameters to the POST, so their names have to match
  // those that answerLogin reads. The std::string around the heading is needed because two C
  // strings cannot be joined with "+".
  std::string body =
      "<h1>" + std::string(de ? "Bei Rirozu anmelden" : "Sign in to Rirozu") + "</h1><p>" +
      (de ? "Lokaler Demo-Dienst. Wählen Sie ein Demo-Konto." : "Local demo service. Choose a demo account.") +
      "</p><form method=\"post\" action=\"/" + escapeHtml(r.locale) + "/login\">" + hidden("callback", r.callback) +
      hidden("state", r.state) + hidden("codeChallenge", r.codeChallenge) +
      hidden("codeChallengeMethod", r.codeChallengeMethod) + "<fieldset><legend>" +
      (de ? "Demo-Konto" : "Demo account") + "</legend>";
  // The first account is preselected. With an empty list there is no account field in the form,
  // and answerLogin falls back to its default key.
  bool first = true;
  for (const auto& a : accounts) {
    body += "<label><input type=\"radio\" name=\"account\" value=\"" + escapeHtml(a.key) + "\"" +
            (first ? " checked" : "") + "> " + escapeHtml(a.name) + " &lt;" + escapeHtml(a.email) + "&gt;</label>";
    first = false;
  }
  // Both buttons share the name decision, and the browser sends only the value of the one pressed.
  // answerLogin looks for "cancel".
  body += std::string("</fieldset><button type=\"submit\" name=\"decision\" value=\"approve\">") +
          (de ? "Als Demo-Kunde anmelden" : "Sign in as a demo client") +
          "</button><button type=\"submit\" name=\"decision\" value=\"cancel\">" + (de ? "Abbrechen" : "Cancel") +
          "</button></form>";
  return document(r.locale, de ? "Anmelden" : "Sign in", body);
}

std::string messagePage(const std::string& locale, const std::string& title, const std::string& message) {
  // The title is escaped once for each place it appears: here for the heading and in document for
  // the title element. Callers pass plain text.
  return document(locale, title, "<h1>" + escapeHtml(title) + "</h1><p>" + escapeHtml(message) + "</p>");
}

std::string dashboardPage(const std::string& locale, const std::string& section) {
  const bool de = locale == "de";
  std::string title;
  std::string text;
  if (section == "billing") {
    title = de ? "Abrechnung" : "Billing";
    text = de ? "Hier würden Sie Ihr Abonnement aktivieren. (Lokaler Demo-Dienst)"
              : "This is where you would activate your plan. (Local demo service)";
  } else if (section == "preview") {
    title = de ? "Vorschau" : "Preview";
    text = de ? "Vollständige visuelle Vorschau des Entwurfs. (Lokaler Demo-Dienst)"
              : "Full visual preview of the draft. (Local demo service)";
  } else {
    // Any section other than billing and preview ends up here, an empty one included.
    title = de ? "Website-Editor" : "Website editor";
    text = de ? "Hier würden Sie Ihre Website bearbeiten. (Lokaler Demo-Dienst)"
              : "This is where you would edit your website. (Local demo service)";
  }
  return document(locale, title, "<h1>" + escapeHtml(title) + "</h1><p>" + escapeHtml(text) + "</p>");
}

}  // namespace rirozu::local
