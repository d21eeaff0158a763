#include "gtk/window/window_language.h"

#include <glib/gi18n-lib.h>
#include <libintl.h>
#include <locale.h>

#include "core/glib_ptr.h"

namespace rirozu::gtk {

namespace {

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

std::optional<std::string> environmentLanguage() {
  const char* own = g_getenv("LANGUAGE");
  return own ? std::optional<std::string>(own) : std::nullopt;
}

}  // namespace

WindowLanguage::WindowLanguage(std::string_view remembered) : userLanguage_(environmentLanguage()) {
  // gettext ignores LANGUAGE under the C locale; C.UTF-8 is the same locale with UTF-8 and honours it.
  const char* messages = setlocale(LC_MESSAGES, nullptr);
  if (!messages || g_str_equal(messages, "C") || g_str_equal(messages, "POSIX")) setlocale(LC_MESSAGES, "C.UTF-8");
  bindtextdomain(GETTEXT_PACKAGE, localeDir().c_str());
  bind_textdomain_codeset(GETTEXT_PACKAGE, "UTF-8");
  if (!set(remembered)) set("de");
}

bool WindowLanguage::set(std::string_view language) {
  if ((language != "de" && language != "en") || language == current_) return false;
  current_ = language;
  // LANGUAGE governs every catalogue, GTK's too; textdomain() with the same name tells gettext that
  // the environment changed.
  g_setenv("LANGUAGE", current_.c_str(), TRUE);
  textdomain(textdomain(nullptr));
  return true;
}

void WindowLanguage::keepUserLanguage(GAppLaunchContext* context) const {
  if (userLanguage_)
    g_app_launch_context_setenv(context, "LANGUAGE", userLanguage_->c_str());
  else
    g_app_launch_context_unsetenv(context, "LANGUAGE");
}

}  // namespace rirozu::gtk
