#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace rirozu {

// The bytes of a received URL as text that a URL may hold: every valid UTF-8 sequence and every printable
// ASCII character is kept (percent-escapes unchanged); every other byte (one outside valid UTF-8, a control
// character, NUL, space) becomes %XX with upper-case hex digits, as browsers write it. The result is valid UTF-8
// without NUL, and encoding it again changes nothing.
std::string percentEncodeUrlBytes(std::string_view received);

// The scheme a text starts with (letters, then letters, digits, "+", "-" or ".", then ":"), in lower case; none
// when it starts with none. GLib's g_uri_peek_scheme would do, but it interns every scheme it sees for the life of
// the process, so texts from outside would grow memory without bound.
std::optional<std::string> urlScheme(std::string_view text);

// The URL as delivered to the page: its bytes percent-encoded as above, the scheme (if it has one) in lower case.
std::string writeOutUrl(std::string_view received);

}  // namespace rirozu
