#pragma once

#include "core/assets/asset_table.h"

// The window shell (GTK + WebKit) is a private library that the executable loads only when it has to show a
// window, so a launch that just hands its URLs to the running instance never maps those libraries.
namespace rirozu {

// Next to the executable in the build tree, in its private folder when installed.
inline constexpr char kShellLibrary[] = "librirozu-shell.so";
inline constexpr char kShellEntryName[] = "rirozu_shell_run";
// The shell's build id (a NUL-terminated text), which must equal the executable's own before anything else of the
// shell is used: C++ types cross between the two.
inline constexpr char kShellBuildIdName[] = "rirozu_shell_build_id";

// Builds and runs the application with the program's arguments (URLs already percent-encoded) and the page's
// compiled-in files; returns the exit status.
using ShellEntry = int(int argc, char** argv, const AssetTable* assets);

}  // namespace rirozu

extern "C" rirozu::ShellEntry rirozu_shell_run;
extern "C" const char rirozu_shell_build_id[];
