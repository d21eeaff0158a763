/*
 * Checks that readSmallRegularFile returns the contents of a small regular file, reports a missing
 * one as a success without contents, and refuses anything else with a reason. Each table case gets
 * its own temporary folder, puts one kind of file system object at the path under test and then
 * reads it. The kinds include those that would block or never end if they were simply opened and
 * read.
 */
#include "core/small_file.h"

#include <glib.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <optional>
#include <string>

#include "refusal_text.h"

namespace rirozu {
namespace {

constexpr std::size_t kLimit = 64;

// A fresh folder per case, removed with everything in it.
class Folder {
 public:
  Folder() : path_(g_dir_make_tmp("small-file-XXXXXX", nullptr)) {}
  // Removing the whole folder also clears FIFOs, links and subfolders that a case made; rm does
  // not follow the links, so their targets outside stay.
  ~Folder() {
    const std::string command = "rm -rf '" + path_ + "'";
    [[maybe_unused]] const int ignored = std::system(command.c_str());
  }
  std::string file() const { return path_ + "/window.ini"; }
  std::string other() const { return path_ + "/elsewhere.ini"; }

 private:
  std::string path_;
};

// ASSERT_TRUE needs a function returning void, and a failure leaves only this helper: the calling
// case goes on.
void write(const std::string& path, const std::string& contents) {
  ASSERT_TRUE(g_file_set_contents(path.c_str(), contents.data(), static_cast<gssize>(contents.size()), nullptr));
}

struct ReadCase {
  const char* what;
  // Runs before the read, and leaves file() absent when the case is about a missing file.
  std::function<void(const Folder&)> prepare;
  // Read: what the file holds (none: no file). Refused: the reason's beginning.
  std::optional<std::optional<std::string>> contents;
  const char* refusal;
};

class ReadSmallRegularFile : public ::testing::TestWithParam<ReadCase> {};

TEST_P(ReadSmallRegularFile, ReadsOnlyASmallRegularFileAndRefusesEverythingElseAtOnce) {
  const Folder folder;
  GetParam().prepare(folder);
  const auto read = readSmallRegularFile(folder.file(), kLimit);
  if (GetParam().contents) {
    ASSERT_TRUE(read.ok()) << read.refusal().text;
    EXPECT_EQ(read.value(), *GetParam().contents);
  } else {
    // rfind with position 0 can match only at the start, so this tests for a prefix. An unexpected
    // success becomes "(read)", which matches none of the reasons and fails.
    EXPECT_EQ(refusalText(read).value_or("(read)").rfind(GetParam().refusal, 0), 0u) << refusalText(read).value_or("");
  }
}

// The outer optional is empty when a refusal is expected; the inner one is empty when there is no
// file, which differs from a file with empty contents. The limit is inclusive: 64 bytes are read
// and 65 refused.
INSTANTIATE_TEST_SUITE_P(
    Table, ReadSmallRegularFile,
    ::testing::Values(
        ReadCase{"missing", [](const Folder&) {}, std::optional<std::string>{}, nullptr},
        ReadCase{"small", [](const Folder& f) { write(f.file(), "[window]\nwidth=1\n"); },
                 std::optional<std::string>("[window]\nwidth=1\n"), nullptr},
        ReadCase{"empty", [](const Folder& f) { write(f.file(), ""); }, std::optional<std::string>(""), nullptr},
        ReadCase{"at the limit", [](const Folder& f) { write(f.file(), std::string(kLimit, 'x')); },
                 std::optional<std::string>(std::string(kLimit, 'x')), nullptr},
        ReadCase{"one byte over", [](const Folder& f) { write(f.file(), std::string(kLimit + 1, 'x')); }, std::nullopt,
                 "it is larger than 64 bytes"},
        // With no writer, a blocking open of a FIFO would never return.
        ReadCase{"FIFO", [](const Folder& f) { ASSERT_EQ(mkfifo(f.file().c_str(), 0600), 0); }, std::nullopt,
                 "it is not a regular file"},
        ReadCase{"folder", [](const Folder& f) { ASSERT_EQ(mkdir(f.file().c_str(), 0700), 0); }, std::nullopt,
                 "it is not a regular file"},
        ReadCase{"link to a regular file",
                 [](const Folder& f) {
                   // The target is a small regular file that would be readable by itself, so only
                   // the link can cause the refusal.
                   write(f.other(), "[window]\n");
                   ASSERT_EQ(symlink(f.other().c_str(), f.file().c_str()), 0);
                 },
                 std::nullopt, "it is a symbolic link"},
        ReadCase{"link to a device", [](const Folder& f) { ASSERT_EQ(symlink("/dev/zero", f.file().c_str()), 0); },
                 std::nullopt, "it is a symbolic link"},
        ReadCase{"dangling link", [](const Folder& f) { ASSERT_EQ(symlink(f.other().c_str(), f.file().c_str()), 0); },
                 std::nullopt, "it is a symbolic link"}),
    [](const auto& info) {
      // GoogleTest allows only letters, digits and underscores in these names, so "one byte over"
      // becomes "one_byte_over". Two descriptions must not become equal this way.
      std::string name = info.param.what;
      for (char& c : name)
        if (!g_ascii_isalnum(c)) c = '_';
      return name;
    });

TEST(ReadSmallRegularFile, RefusesADeviceInsteadOfReadingItsEndlessBytes) {
  // The device is named directly, without a link, so the refusal has to come from the check of the
  // file type.
  const auto read = readSmallRegularFile("/dev/zero", kLimit);
  EXPECT_EQ(refusalText(read), "it is not a regular file");
}

}  // namespace
}  // namespace rirozu
