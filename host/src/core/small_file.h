#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "core/outcome.h"

namespace rirozu {

// The contents of a small file of this program's own, or none when there is no such file. Only a regular file of
// at most `maxBytes` is read: the path is opened without following a final link and without blocking, and checked
// on the open descriptor, so a FIFO, a device, a link or a huge file in its place can neither hang nor flood the
// start; each is refused with a reason.
Outcome<std::optional<std::string>> readSmallRegularFile(const std::string& path, std::size_t maxBytes);

}  // namespace rirozu
