/*
 * Answers a web view's request for an embedded page file. answerAssetRequest turns the URL into a
 * lookup path with requestPath, lets resolveAsset pick and decompress an entry, labels the bytes
 * through mediaTypeFor, and builds the headers and body. Path decoding runs in two passes, percent
 * escapes first and UTF-8 repair second, so the table is searched with valid UTF-8. Nothing is
 * kept between requests: the entry is decompressed anew for an answer.
 */
#include "core/asset_request.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace rirozu {

std::optional<std::string> AssetResponse::header(std::string_view name) const {
    for (const auto& [key, value] : headers) {
        if (key == name) return value;
    }
    return std::nullopt;
}

namespace {

// Returns -1 for a non-digit so that callers can test and convert with the same function; 'b'
// gives 98 - 97 + 10 = 11.
int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

// Length of the valid UTF-8 sequence at `pos`, or 0 with `consumed` set to the maximal invalid
// subpart (each such subpart becomes one U+FFFD, as WHATWG's decoder does).
size_t validSequence(std::string_view s, size_t pos, size_t& consumed) {
    const auto b = [&](size_t i) { return static_cast<unsigned char>(s[i]); };
    const unsigned char lead = b(pos);
    if (lead < 0x80) return 1;
    size_t need;
    // The second byte has a narrower range after some leads: E0 and F0 would otherwise admit
    // overlong forms, and F4 values above U+10FFFF. Later bytes use 80 to BF.
    unsigned char lower = 0x80, upper = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) need = 1;
    else if (lead >= 0xE0 && lead <= 0xEF) {
        need = 2;
        if (lead == 0xE0) lower = 0xA0;
        if (lead == 0xED) upper = 0x9F;  // no surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        need = 3;
        if (lead == 0xF0) lower = 0x90;
        if (lead == 0xF4) upper = 0x8F;
    } else {
        consumed = 1;
        return 0;
    }
    size_t i = 1;
    for (; i <= need; ++i) {
        if (pos + i >= s.size()) break;
        const unsigned char c = b(pos + i);
        const unsigned char lo = i == 1 ? lower : 0x80;
        const unsigned char hi = i == 1 ? upper : 0xBF;
        if (c < lo || c > hi) break;
    }
    if (i == need + 1) return need + 1;
    // Here i counts the lead and the continuation bytes accepted before the failure, so it is at
    // least 1 and the caller advances. For E2 82 41 it is 2, and 41 is then read as a character of
    // its own.
    consumed = i;
    return 0;
}

}  // namespace

// Unescaping is finished before UTF-8 is checked because one character can span several escapes:
// "%C3%A9" becomes the bytes C3 A9, one valid sequence. The result is not unescaped again, so
// "%2541" yields "%41".
std::string percentDecodeUtf8(std::string_view text) {
    std::string bytes;
    bytes.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size() && hexValue(text[i + 1]) >= 0 && hexValue(text[i + 2]) >= 0) {
            bytes.push_back(static_cast<char>(hexValue(text[i + 1]) * 16 + hexValue(text[i + 2])));
            i += 2;
        } else {
            bytes.push_back(text[i]);
        }
    }
    std::string out;
    out.reserve(bytes.size());
    for (size_t pos = 0; pos < bytes.size();) {
        size_t consumed = 0;
        if (size_t len = validSequence(bytes, pos, consumed)) {
            out.append(bytes, pos, len);
            pos += len;
        } else {
            out += kReplacement;
            pos += consumed;
        }
    }
    return out;
}

std::string requestPath(std::string_view url, std::string_view assetOrigin) {
    if (auto cut = url.find_first_of("?#"); cut != std::string_view::npos) url = url.substr(0, cut);
    if (url.starts_with(assetOrigin)) url.remove_prefix(assetOrigin.size());
    if (url.ends_with('/')) url.remove_suffix(1);
    std::string path = percentDecodeUtf8(url);
    if (path.empty()) return "index.html";
    if (path.front() == '/') path.erase(0, 1);
    return path;
}

std::optional<ResolvedAsset> resolveAsset(const AssetTable& table, std::string_view path) {
    const std::string base(path);
    // For "about" the keys tried are "/about", "/about.html", "/about/index.html" and
    // "/index.html". The last makes an unknown path open the index page, so nullopt means that
    // even that one is missing or does not decompress.
    const std::array<std::string, 4> candidates{base, base + ".html", base + "/index.html", "index.html"};
    for (const std::string& candidate : candidates) {
        std::string key = candidate.starts_with('/') ? candidate : "/" + candidate;
        const AssetEntry* entry = table.find(key);
        if (!entry) continue;
        if (auto bytes = decompressBrotli(entry->brotli)) return ResolvedAsset{std::move(key), entry, std::move(*bytes)};
    }
    return std::nullopt;
}

namespace {

bool startsWith(std::span<const std::uint8_t> bytes, std::string_view magic, size_t offset = 0) {
    return bytes.size() >= offset + magic.size() && std::memcmp(bytes.data() + offset, magic.data(), magic.size()) == 0;
}

std::string sniffMediaType(std::span<const std::uint8_t> bytes) {
    struct Signature {
        std::string_view magic;
        size_t offset;
        std::string_view type;
    };
    // The icon magic needs an explicit length: it starts with a zero byte, at which a plain
    // literal would end and leave an empty magic that matches everything.
    static constexpr Signature signatures[] = {
        {"\x89PNG\r\n\x1A\n", 0, "image/png"},
        {"\xFF\xD8\xFF", 0, "image/jpeg"},
        {"GIF87a", 0, "image/gif"},
        {"GIF89a", 0, "image/gif"},
        {"WEBP", 8, "image/webp"},
        {std::string_view("\x00\x00\x01\x00", 4), 0, "image/x-icon"},
        {"wOFF", 0, "font/woff"},
        {"wOF2", 0, "font/woff2"},
        {"%PDF-", 0, "application/pdf"},
    };
    for (const Signature& s : signatures) {
        if (startsWith(bytes, s.magic, s.offset)) {
            // Bytes 4 to 7 of a RIFF file hold its size, so "WEBP" is matched at offset 8 and the
            // "RIFF" in front is checked apart.
            if (s.type == "image/webp" && !startsWith(bytes, "RIFF")) continue;
            return std::string(s.type);
        }
    }
    // An SVG document is text that opens with an XML declaration or an <svg element.
    std::string_view head(reinterpret_cast<const char*>(bytes.data()), std::min<size_t>(bytes.size(), 512));
    while (!head.empty() && (head.front() == ' ' || head.front() == '\n' || head.front() == '\r' || head.front() == '\t'))
        head.remove_prefix(1);
    if (head.starts_with("<svg") || (head.starts_with("<?xml") && head.find("<svg") != std::string_view::npos))
        return "image/svg+xml";
    return "application/octet-stream";
}

}  // namespace

std::string mediaTypeFor(std::string_view key, std::span<const std::uint8_t> bytes) {
    const auto dot = key.rfind('.');
    const auto slash = key.rfind('/');
    // A dot before the last slash belongs to a folder: "/v1.2/readme" has no extension and is
    // sniffed.
    if (dot != std::string_view::npos && (slash == std::string_view::npos || dot > slash)) {
        const std::string_view ext = key.substr(dot + 1);
        if (ext == "html") return "text/html";
        if (ext == "js") return "text/javascript";
        if (ext == "css") return "text/css";
    }
    return sniffMediaType(bytes);
}

AssetResponse answerAssetRequest(const AssetTable& table, const ContentPolicy& policy,
                                 std::string_view assetOrigin, std::string_view url) {
    const std::string path = requestPath(url, assetOrigin);
    AssetResponse response;
    std::optional<ResolvedAsset> resolved = resolveAsset(table, path);
    if (!resolved) {
        response.status = 500;
        response.contentType = "text/plain";
        const std::string text = "asset not found: " + path;
        response.body.assign(text.begin(), text.end());
        response.headers = {{"Content-Type", response.contentType},
                            {"Access-Control-Allow-Origin", std::string(assetOrigin)}};
        return response;
    }
    response.contentType = mediaTypeFor(resolved->key, resolved->bytes);
    response.headers = {{"Content-Type", response.contentType},
                        {"Access-Control-Allow-Origin", std::string(assetOrigin)}};
    // The resolved key decides, not the URL, since a request for "/about" may have been answered
    // by "/about.html".
    if (resolved->key.ends_with(".html"))
        response.headers.emplace_back("Content-Security-Policy",
                                      policyText(servedPolicy(policy, table, *resolved->entry)));
    response.body = std::move(resolved->bytes);
    return response;
}

}  // namespace rirozu
