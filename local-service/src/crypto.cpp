/*
 * Wraps OpenSSL for hashing and random bytes and adds the text encoding that PKCE needs. A
 * challenge check runs through three steps: hash the verifier, encode the raw digest, compare the
 * text with the challenge. The length and alphabet check of a verifier is a separate call that the
 * comparison does not make, so a caller that wants both has to ask for both. The functions share
 * no state.
 */
#include "crypto.hpp"

#include <openssl/crypto.h>
#include <openssl/rand.h>
#include <openssl/sha.h>

#include <stdexcept>

namespace rirozu::local {

std::string base64Url(std::string_view bytes) {
  static constexpr char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
  std::string out;
  // Rounds up to the exact unpadded length: 32 bytes give (128 + 2) / 3 = 43 characters.
  out.reserve((bytes.size() * 4 + 2) / 3);
  std::size_t i = 0;
  for (; i + 2 < bytes.size(); i += 3) {
    // Without the casts to unsigned char, a byte of 0x80 or more could sign-extend and spoil the
    // neighbouring bits.
    const unsigned n = (static_cast<unsigned char>(bytes[i]) << 16) | (static_cast<unsigned char>(bytes[i + 1]) << 8) |
                       static_cast<unsigned char>(bytes[i + 2]);
    out += alphabet[(n >> 18) & 63];
    out += alphabet[(n >> 12) & 63];
    out += alphabet[(n >> 6) & 63];
    out += alphabet[n & 63];
  }
  const std::size_t rest = bytes.size() - i;
  if (rest == 1) {
    const unsigned n = static_cast<unsigned char>(bytes[i]) << 16;
    out += alphabet[(n >> 18) & 63];
    out += alphabet[(n >> 12) & 63];
  } else if (rest == 2) {
    const unsigned n = (static_cast<unsigned char>(bytes[i]) << 16) | (static_cast<unsigned char>(bytes[i + 1]) << 8);
    out += alphabet[(n >> 18) & 63];
    out += alphabet[(n >> 12) & 63];
    out += alphabet[(n >> 6) & 63];
  }
  return out;
}

std::string sha256(std::string_view data) {
  unsigned char digest[SHA256_DIGEST_LENGTH];
  SHA256(reinterpret_cast<const unsigned char*>(data.data()), data.size(), digest);
  return std::string(reinterpret_cast<const char*>(digest), sizeof digest);
}

std::string randomToken(std::size_t bytes) {
  std::string raw(bytes, '\0');
  // RAND_bytes reports success as 1. Anything else throws, so the zero-filled buffer cannot go out
  // as a token.
  if (RAND_bytes(reinterpret_cast<unsigned char*>(raw.data()), static_cast<int>(bytes)) != 1) {
    throw std::runtime_error("no random bytes available");
  }
  return base64Url(raw);
}

bool isWellFormedVerifier(std::string_view verifier) {
  if (verifier.size() < 43 || verifier.size() > 128) return false;
  for (const char c : verifier) {
    const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                    c == '.' || c == '_' || c == '~';
    if (!ok) return false;
  }
  return true;
}

bool verifierMatchesChallenge(std::string_view verifier, std::string_view challenge) {
  const std::string expected = base64Url(sha256(verifier));
  // CRYPTO_memcmp reads the same count from both buffers, so a challenge that is not 43 characters
  // long has to be turned away first.
  if (expected.size() != challenge.size()) return false;
  return CRYPTO_memcmp(expected.data(), challenge.data(), expected.size()) == 0;
}

}  // namespace rirozu::local
