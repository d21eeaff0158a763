#pragma once

#include <string>
#include <string_view>

namespace rirozu::local {

// Base64 with the URL-safe alphabet and no padding.
std::string base64Url(std::string_view bytes);

// Raw 32-byte SHA-256 digest.
std::string sha256(std::string_view data);

// Random bytes from the system's cryptographic source, Base64-URL encoded.
std::string randomToken(std::size_t bytes);

// The verifier alphabet of RFC 7636: unreserved characters, 43 to 128 of them.
bool isWellFormedVerifier(std::string_view verifier);

// BASE64URL(SHA256(verifier)) == challenge, compared in constant time.
bool verifierMatchesChallenge(std::string_view verifier, std::string_view challenge);

}  // namespace rirozu::local
