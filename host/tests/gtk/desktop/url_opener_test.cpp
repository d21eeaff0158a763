// The system opener on its own, against a private desktop environment: the default handler gets the URL as one
// argument, unchanged and unread by any shell; the answer comes before the handler finishes; no handler fails.
#include <gtest/gtest.h>

#include <gio/gio.h>
#include <glib/gstdio.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>

#include "core/glib_ptr.h"
#include "gtk/desktop/url_opener.h"
#include "refusal_text.h"

namespace {

std::string root;

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

void writeFile(const std::string& path, const std::string& text, int mode = 0644) {
  std::ofstream(path, std::ios::binary) << text;
  g_chmod(path.c_str(), mode);
}

// The handler for https records each argument, NUL-terminated, after a pause longer than the opener may wait.
void makeDesktopEnvironment() {
  const rirozu::GlibText dir(g_dir_make_tmp("rirozu-opener-XXXXXX", nullptr));
  root = dir.get();
  for (const char* sub : {"/data/applications", "/config", "/empty", "/bin"})
    g_mkdir_with_parents((root + sub).c_str(), 0700);
  writeFile(root + "/bin/fake-browser",
            "#!/bin/sh\nsleep 2\nfor url in \"$@\"; do printf '%s\\0' \"$url\" >> '" + root + "/browser.log'; done\n",
            0755);
  writeFile(root + "/data/applications/fake-browser.desktop",
            "[Desktop Entry]\nType=Application\nName=Fake Browser\nExec=" + root +
                "/bin/fake-browser %u\nMimeType=x-scheme-handler/https;\n");
  writeFile(root + "/config/mimeapps.list", "[Default Applications]\nx-scheme-handler/https=fake-browser.desktop\n");
  // Only this environment counts: no system-wide handler can answer for tel:.
  g_setenv("XDG_DATA_HOME", (root + "/data").c_str(), TRUE);
  g_setenv("XDG_DATA_DIRS", (root + "/empty").c_str(), TRUE);
  g_setenv("XDG_CONFIG_HOME", (root + "/config").c_str(), TRUE);
  g_setenv("XDG_CONFIG_DIRS", (root + "/empty").c_str(), TRUE);
}

struct Opening {
  std::optional<std::string> failure;
  std::thread::id thread;
  std::chrono::milliseconds after{};
};

Opening openAndWait(const std::string& url) {
  const rirozu::GlibPtr<GMainLoop, &g_main_loop_unref> loop(g_main_loop_new(nullptr, FALSE));
  Opening outcome;
  auto start = std::chrono::steady_clock::now();
  // A plain context: the display's own needs a window system, which this test has not.
  rirozu::GlibPtr<GAppLaunchContext> context(g_app_launch_context_new());
  rirozu::gtk::openUrlWithDefaultHandler(url, std::move(context), [&](rirozu::Outcome<void> opened) {
    outcome = {rirozu::refusalText(opened), std::this_thread::get_id(),
               std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start)};
    g_main_loop_quit(loop.get());
  });
  g_main_loop_run(loop.get());
  return outcome;
}

TEST(UrlOpener, HandsTheUrlUnchangedToTheDefaultHandlerAndAnswersWithoutWaitingForIt) {
  const std::string url = "https://example.com/a?x=$(touch " + root + "/pwned)&y='q'`id`;z=\"w\" b#frag";
  Opening outcome = openAndWait(url);
  EXPECT_FALSE(outcome.failure.has_value()) << *outcome.failure;
  EXPECT_EQ(outcome.thread, std::this_thread::get_id()) << "the answer comes on the main context";
  EXPECT_LT(outcome.after.count(), 1500) << "the opener must not wait for the handler";

  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (readFile(root + "/browser.log").empty() && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  EXPECT_EQ(readFile(root + "/browser.log"), url + '\0');
  EXPECT_FALSE(g_file_test((root + "/pwned").c_str(), G_FILE_TEST_EXISTS)) << "the URL went through a shell";
}

TEST(UrlOpener, FailsWithADescribingTextWhenNoHandlerCanOpenTheUrl) {
  Opening outcome = openAndWait("tel:+4930123");
  ASSERT_TRUE(outcome.failure.has_value());
  EXPECT_TRUE(outcome.failure->starts_with("Failed to open url tel:+4930123: ")) << *outcome.failure;
  EXPECT_GT(outcome.failure->size(), std::string("Failed to open url tel:+4930123: ").size());
}

}  // namespace

int main(int argc, char** argv) {
  // Before anything of GIO reads the desktop directories.
  makeDesktopEnvironment();
  ::testing::InitGoogleTest(&argc, argv);
  int status = RUN_ALL_TESTS();
  std::string cleanup = "rm -rf '" + root + "'";
  if (std::system(cleanup.c_str()) != 0) status = status ? status : 1;
  return status;
}
