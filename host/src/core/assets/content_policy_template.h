#pragma once

#include <span>
#include <string_view>

namespace rirozu {

// One directive of policy/content-policy.json; its sources may hold placeholders ("{service-origin}").
struct PolicyTemplateDirective {
  std::string_view name;
  std::span<const std::string_view> sources;
};

struct PolicyTemplate {
  std::span<const PolicyTemplateDirective> directives;
  // The first sources of script-src; the page build's script hashes follow them.
  std::span<const std::string_view> scriptSources;
  // host:port of the development server (`npm run dev`), which development builds load the page from.
  std::string_view developmentServer;
};

// Generated from policy/content-policy.json when the host is configured.
extern const PolicyTemplate kContentPolicyTemplate;

}  // namespace rirozu
