#include "launcher/terminal_options.h"

#include <glib.h>
#include <libintl.h>
#include <locale.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "core/bridge/application_urls.h"
#include "core/glib_ptr.h"
#include "launcher/message_language.h"

#ifndef RIROZU_VERSION
#error "RIROZU_VERSION must be defined by the build"
#endif

namespace rirozu::launcher {

namespace {

constexpr const char* kTextDomain = "rirozu-control";

// The catalogues sit in a "locale" folder beside the executable in the build tree, and in <prefix>/share/locale
// when installed.
std::string localeDir() {
  const GlibText exe(g_file_read_link("/proc/self/exe", nullptr));
  const GlibText dir(g_path_get_dirname(exe ? exe.get() : "."));
  const GlibText beside(g_build_filename(dir.get(), "locale", nullptr));
  if (g_file_test(beside.get(), G_FILE_TEST_IS_DIR)) return beside.get();
  const GlibText installed(g_build_filename(dir.get(), "..", "share", "locale", nullptr));
  return installed.get();
}

// gettext in the language the user's environment names. gettext itself ignores LANGUAGE under the C locale (a
// terminal without LANG), and a German locale may not be installed at all: the language is chosen here, handed to
// gettext as LANGUAGE, and the message catalogue read under C.UTF-8 when the locale is C.
void useUserLanguage() {
  const std::string language(chooseMessageLanguage(std::getenv("LANGUAGE"), std::getenv("LC_ALL"),
                                                   std::getenv("LC_MESSAGES"), std::getenv("LANG")));
  setlocale(LC_ALL, "");
  const char* messages = setlocale(LC_MESSAGES, nullptr);
  if (!messages || std::strcmp(messages, "C") == 0 || std::strcmp(messages, "POSIX") == 0)
    setlocale(LC_MESSAGES, "C.UTF-8");
  g_setenv("LANGUAGE", language.c_str(), TRUE);
  bindtextdomain(kTextDomain, localeDir().c_str());
  bind_textdomain_codeset(kTextDomain, "UTF-8");
}

const char* text(const char* english) { return dgettext(kTextDomain, english); }

void printHelp() {
  std::printf("%s\n  rirozu-control [--help | --version] [URL…]\n\n", text("Usage:"));
  std::printf(text("Opens the Rirozu Control window. Each rirozu: URL given is handed\nto it (at most %zu per launch, "
                   "each at most %zu bytes); any other argument\nis refused."),
              kMaxUrlsPerLaunch, kMaxLaunchUrlBytes);
  std::printf("\n\n%s\n", text("Options:"));
  std::printf("  --help     %s\n", text("Show this help and exit"));
  std::printf("  --version  %s\n", text("Show the program's version and exit"));
}

bool asked(const std::vector<std::string>& arguments, const char* option) {
  return std::find(arguments.begin(), arguments.end(), option) != arguments.end();
}

}  // namespace

std::optional<int> answerTerminalOptions(const std::vector<std::string>& arguments) {
  // URLs never begin with '-', so an argument equal to an option is one.
  const bool help = asked(arguments, "--help");
  if (!help && !asked(arguments, "--version")) return std::nullopt;
  if (help) {
    useUserLanguage();
    printHelp();
  } else {
    std::printf("Rirozu Control %s\n", RIROZU_VERSION);
  }
  return std::fflush(stdout) == 0 ? 0 : 1;
}

}  // namespace rirozu::launcher
