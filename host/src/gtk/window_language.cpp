#include "gtk/window_language.h"

#include <glib/gi18n-lib.h>
#include <libintl.h>
#include <locale.h>

#include "core/glib_ptr.h"
#include "gtk/user_language.h"
#include "gtk/window_state.h"

namespace rirozu::gtk {

namespace {

std::string current = "de";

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

}  // namespace

void initWindowLanguage() {
  // gettext ignores LANGUAGE under the C locale; C.UTF-8 is the same locale with UTF-8 and honours it.
  const char* messages = setlocale(LC_MESSAGES, nullptr);
  if (!messages || g_str_equal(messages, "C") || g_str_equal(messages, "POSIX")) setlocale(LC_MESSAGES, "C.UTF-8");
  bindtextdomain(GETTEXT_PACKAGE, localeDir().c_str());
  bind_textdomain_codeset(GETTEXT_PACKAGE, "UTF-8");
  current.clear();
  const auto& remembered = rememberedWindowState();
  if (!remembered || !setWindowLanguage(remembered->language)) setWindowLanguage("de");
}

std::string_view windowLanguage() { return current; }

bool setWindowLanguage(std::string_view language) {
  if ((language != "de" && language != "en") || language == current) return false;
  current = language;
  // LANGUAGE governs every catalogue, GTK's too; textdomain() with the same name tells gettext that
  // the environment changed.
  setProcessLanguage(current.c_str());
  textdomain(textdomain(nullptr));
  return true;
}

}  // namespace rirozu::gtk
