#include "launcher/load_shell.h"

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>

#include "launcher/shell_entry.h"

namespace rirozu::launcher {

namespace {

constexpr int kFatalStatus = 101;

[[noreturn]] void cannotLoad(const char* reason) {
  std::fprintf(stderr, "error while running Rirozu Control: the window shell %s could not be loaded: %s\n",
               kShellLibrary, reason ? reason : "unknown error");
  std::fflush(stderr);
  std::_Exit(kFatalStatus);
}

}  // namespace

int runInShell(std::vector<std::string>& arguments, const AssetTable& assets) {
  // Never closed: GTK and WebKit cannot be unloaded, and the process ends with the application.
  void* shell = dlopen(kShellLibrary, RTLD_NOW | RTLD_LOCAL);
  if (!shell) cannotLoad(dlerror());
  auto* entry = reinterpret_cast<ShellEntry*>(dlsym(shell, kShellEntryName));
  if (!entry) cannotLoad(dlerror());
  std::vector<char*> argv;
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  return entry(static_cast<int>(arguments.size()), argv.data(), &assets);
}

}  // namespace rirozu::launcher
