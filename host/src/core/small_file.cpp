/*
 * Reads a whole file through one descriptor: open, examine, then read up to a fixed bound. A
 * missing file gives an empty optional, while other failures give a Refusal. Descriptor closes the
 * file on each return.
 */
#include "core/small_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace rirozu {

namespace {

// Closes the descriptor on every way out.
class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  // A copy would close the same descriptor twice.
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  ~Descriptor() {
    if (fd_ >= 0) close(fd_);
  }
  int get() const { return fd_; }

 private:
  int fd_;
};

// Call it straight after the failing call, before something else changes errno.
Refusal systemError(const char* what) { return Refusal{std::string(what) + ": " + std::strerror(errno)}; }

}  // namespace

Outcome<std::optional<std::string>> readSmallRegularFile(const std::string& path, std::size_t maxBytes) {
  const Descriptor file(open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY));
  if (file.get() < 0) {
    // ENOENT also covers a missing folder on the way to the file.
    if (errno == ENOENT) return std::optional<std::string>{};
    // O_NOFOLLOW's answer to a final symbolic link.
    if (errno == ELOOP) return Refusal{"it is a symbolic link, not a regular file"};
    return systemError("cannot open it");
  }
  struct stat info = {};
  if (fstat(file.get(), &info) != 0) return systemError("cannot examine it");
  if (!S_ISREG(info.st_mode)) return Refusal{"it is not a regular file"};
  // Refuses by the stated size before the buffer is allocated.
  if (static_cast<std::size_t>(info.st_size) > maxBytes)
    return Refusal{"it is larger than " + std::to_string(maxBytes) + " bytes"};
  // One byte more than allowed shows a file that grew after fstat.
  std::string contents(maxBytes + 1, '\0');
  // With maxBytes 4 the buffer holds 5: a file of 4 bytes stops at end of file with filled at 4
  // and is accepted, while one grown to 6 fills all 5 and is refused below.
  std::size_t filled = 0;
  while (filled < contents.size()) {
    const ssize_t count = read(file.get(), contents.data() + filled, contents.size() - filled);
    // A signal interrupted the read before it delivered anything, so it is tried again.
    if (count < 0 && errno == EINTR) continue;
    if (count < 0) return systemError("cannot read it");
    if (count == 0) break;
    filled += static_cast<std::size_t>(count);
  }
  if (filled > maxBytes) return Refusal{"it is larger than " + std::to_string(maxBytes) + " bytes"};
  contents.resize(filled);
  return std::optional<std::string>(std::move(contents));
}

}  // namespace rirozu
