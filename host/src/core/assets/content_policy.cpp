/*
 * Builds Content-Security-Policy text in stages. expandPolicy fills the placeholders of the
 * generated template for the service origin and, in development, the page server; servedPolicy
 * then adds script-src for one HTML document, and policyText joins the directives into a header
 * value. Script hashes come in at the second stage because some of them depend on the document
 * being sent.
 */
#include "core/assets/content_policy.h"

#include <algorithm>
#include <optional>

#include "core/assets/content_policy_template.h"

namespace rirozu {

std::string policyText(const ContentPolicy& policy) {
  std::string text;
  for (const PolicyDirective& directive : policy) {
    if (!text.empty()) text += "; ";
    text += directive.name;
    for (const std::string& source : directive.sources) {
      text += ' ';
      text += source;
    }
  }
  return text;
}

std::string serviceSubdomainSource(std::string_view serviceOrigin) {
  std::string_view host = serviceOrigin;
  if (auto scheme = host.find("://"); scheme != std::string_view::npos) host.remove_prefix(scheme + 3);
  if (auto slash = host.find('/'); slash != std::string_view::npos) host = host.substr(0, slash);
  if (auto at = host.rfind('@'); at != std::string_view::npos) host.remove_prefix(at + 1);
  // Drop a port, but not the colons inside a bracketed IPv6 literal.
  if (auto colon = host.rfind(':'); colon != std::string_view::npos && host.find(']') == std::string_view::npos)
    host = host.substr(0, colon);
  return "https://*." + std::string(host);
}

namespace {

struct PlaceholderValue {
  std::string_view name;
  std::optional<std::string> value;
};

// The source with every "{name}" replaced, or none when one of its placeholders has no value in this build.
std::optional<std::string> expandSource(std::string_view source, std::span<const PlaceholderValue> values) {
  std::string out;
  while (!source.empty()) {
    const auto open = source.find('{');
    const auto close = open == std::string_view::npos ? open : source.find('}', open);
    // An unclosed "{" is kept as literal text along with the rest.
    if (close == std::string_view::npos) break;
    out.append(source.substr(0, open));
    const std::string_view name = source.substr(open + 1, close - open - 1);
    const auto match = std::find_if(values.begin(), values.end(), [&](const auto& v) { return v.name == name; });
    // An unknown name is treated like a missing value, so the whole source is dropped and no raw
    // placeholder reaches the policy.
    if (match == values.end() || !match->value) return std::nullopt;
    out.append(*match->value);
    source.remove_prefix(close + 1);
  }
  out.append(source);
  return out;
}

ContentPolicy expandPolicy(std::string_view serviceOrigin, std::optional<std::string> developmentServer) {
  const PlaceholderValue values[] = {
      {"service-origin", std::string(serviceOrigin)},
      {"service-subdomains", serviceSubdomainSource(serviceOrigin)},
      {"development-server", std::move(developmentServer)},
  };
  ContentPolicy policy;
  for (const PolicyTemplateDirective& directive : kContentPolicyTemplate.directives) {
    // The directive is kept even when all its sources drop out; a bare name such as "connect-src"
    // then allows nothing.
    PolicyDirective& expanded = policy.emplace_back(PolicyDirective{std::string(directive.name), {}});
    for (std::string_view source : directive.sources) {
      if (auto text = expandSource(source, values)) expanded.sources.push_back(std::move(*text));
    }
  }
  return policy;
}

}  // namespace

ContentPolicy productionPolicy(std::string_view serviceOrigin) { return expandPolicy(serviceOrigin, std::nullopt); }

ContentPolicy developmentPolicy(std::string_view serviceOrigin, std::string_view devHost, int devPort) {
  return expandPolicy(serviceOrigin, std::string(devHost) + ":" + std::to_string(devPort));
}

ContentPolicy servedPolicy(const ContentPolicy& configured, const AssetTable& table, const AssetEntry& document) {
  // Works on a copy, so one document's inline hashes do not leak into the next answer. The
  // configured policy must hold no script-src of its own, as browsers ignore a repeated directive.
  ContentPolicy served = configured;
  PolicyDirective scripts{"script-src", {}};
  for (std::string_view source : kContentPolicyTemplate.scriptSources) scripts.sources.emplace_back(source);
  for (std::string_view hash : table.scriptHashes) scripts.sources.emplace_back(hash);
  for (std::string_view hash : document.inlineScriptHashes) scripts.sources.emplace_back(hash);
  served.push_back(std::move(scripts));
  return served;
}

}  // namespace rirozu
