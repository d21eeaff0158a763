#pragma once

// The scripts of host/src/scripts, embedded when the host is built (see host/src/scripts/scripts.cmake).
namespace rirozu::gtk {

extern const char* const kHostBridgeScriptSource;
extern const char* const kBridgeIsolatedWorldScriptSource;
extern const char* const kLinkInterceptionScriptSource;
extern const char* const kPageLanguageScriptSource;

}  // namespace rirozu::gtk
