#include "launcher/load_shell.h"

#include <dlfcn.h>
#include <limits.h>
#include <unistd.h>

#include <cstring>

#include "build_id.h"
#include "core/shell_entry.h"
#include "core/startup_failure.h"

#ifndef RIROZU_SHELL_DIR_FROM_BIN
#error "RIROZU_SHELL_DIR_FROM_BIN must be defined by the build"
#endif

namespace rirozu::launcher {

namespace {

[[noreturn]] void cannotLoad(const std::string& shell, const char* reason) {
  failStartup("error while running Rirozu Control: the window shell " + shell +
              " could not be loaded: " + (reason ? reason : "unknown error"));
}

// The folder of this executable, as the kernel names it (symbolic links resolved).
std::string executableFolder() {
  char path[PATH_MAX];
  const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
  if (length <= 0) cannotLoad(kShellLibrary, "the executable's own path is unknown");
  const std::string self(path, static_cast<std::size_t>(length));
  return self.substr(0, self.rfind('/'));
}

// A full path, so that neither the working folder nor LD_LIBRARY_PATH nor the loader's cache can supply another
// library: next to the executable in the build tree, else in the installed private folder.
std::string shellPath() {
  const std::string folder = executableFolder();
  const std::string beside = folder + "/" + kShellLibrary;
  if (access(beside.c_str(), F_OK) == 0) return beside;
  return folder + "/" RIROZU_SHELL_DIR_FROM_BIN "/" + kShellLibrary;
}

}  // namespace

int runInShell(std::vector<std::string>& arguments, const AssetTable& assets) {
  const std::string path = shellPath();
  // Never closed: GTK and WebKit cannot be unloaded, and the process ends with the application.
  void* shell = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!shell) cannotLoad(path, dlerror());
  const auto* buildId = static_cast<const char*>(dlsym(shell, kShellBuildIdName));
  if (!buildId || std::strcmp(buildId, RIROZU_BUILD_ID) != 0)
    cannotLoad(path, "it comes from another build of Rirozu Control");
  auto* entry = reinterpret_cast<ShellEntry*>(dlsym(shell, kShellEntryName));
  if (!entry) cannotLoad(path, dlerror());
  std::vector<char*> argv;
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  return entry(static_cast<int>(arguments.size()), argv.data(), &assets);
}

}  // namespace rirozu::launcher
