# cmake -DOUTPUT=<cpp> -DSCRIPT_DIR=<dir> -P embed_scripts.cmake
set(entries
  "kHostBridgeScriptSource=host_bridge.js"
  "kBridgeIsolatedWorldScriptSource=bridge_isolated_world.js"
  "kLinkInterceptionScriptSource=link_interception.js"
  "kPageLanguageScriptSource=page_language.js")
set(out "// Generated from host/src/scripts; do not edit. Declared where they are used.\nnamespace rirozu::gtk {\n")
foreach(entry IN LISTS entries)
  string(REPLACE "=" ";" parts "${entry}")
  list(GET parts 0 name)
  list(GET parts 1 file)
  file(READ ${SCRIPT_DIR}/${file} source)
  if(source MATCHES "\\)rirozu_js\"")
    message(FATAL_ERROR "${file} contains the raw-string delimiter")
  endif()
  string(APPEND out "extern const char* const ${name};\nconst char* const ${name} = R\"rirozu_js(${source})rirozu_js\";\n")
endforeach()
string(APPEND out "}  // namespace rirozu::gtk\n")
file(WRITE ${OUTPUT}.tmp "${out}")
file(COPY_FILE ${OUTPUT}.tmp ${OUTPUT} ONLY_IF_DIFFERENT)
