/*
 * Builds the content security policy as a list of directives and writes it out as text. The
 * production and development policies differ only in their connect sources and share the rest
 * through policyWithConnect. Neither contains script-src: servedPolicy adds it for each document,
 * since the permitted hashes depend on that document.
 */
#include "core/content_policy.h"

namespace rirozu {

std::string policyText(const ContentPolicy& policy) {
    std::string text;
    for (const PolicyDirective& directive : policy) {
        if (!text.empty()) text += "; ";
        text += directive.name;
        for (const std::string& source : directive.sources) {
            // Sources are written as they stand, so keywords and hashes must already carry their
            // single quotes, as "'self'" does.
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

ContentPolicy policyWithConnect(std::vector<std::string> connect, std::string_view serviceOrigin) {
    const std::string origin(serviceOrigin);
    const std::string subdomains = serviceSubdomainSource(serviceOrigin);
    connect.push_back(origin);
    connect.push_back(subdomains);
    return {
        {"default-src", {"'self'"}},
        {"connect-src", std::move(connect)},
        {"img-src", {"'self'", "data:", "blob:", origin, subdomains}},
        {"style-src", {"'self'", "'unsafe-inline'"}},
        {"font-src", {"'self'"}},
        {"frame-src", {"'none'"}},
        {"object-src", {"'none'"}},
        {"base-uri", {"'none'"}},
        {"form-action", {"'none'"}},
    };
}

}  // namespace

ContentPolicy productionPolicy(std::string_view serviceOrigin) {
    return policyWithConnect({"'self'"}, serviceOrigin);
}

ContentPolicy developmentPolicy(std::string_view serviceOrigin, std::string_view devHost, int devPort) {
    const std::string authority = std::string(devHost) + ":" + std::to_string(devPort);
    return policyWithConnect({"'self'", "http://" + authority, "ws://" + authority}, serviceOrigin);
}

ContentPolicy servedPolicy(const ContentPolicy& configured, const AssetTable& table, const AssetEntry& document) {
    // Works on a copy, so the hashes of one document do not leak into the policy of the next.
    ContentPolicy served = configured;
    PolicyDirective scripts{"script-src", {"'self'"}};
    for (std::string_view hash : table.scriptHashes) scripts.sources.emplace_back(hash);
    for (std::string_view hash : document.inlineScriptHashes) scripts.sources.emplace_back(hash);
    served.push_back(std::move(scripts));
    return served;
}

}  // namespace rirozu
