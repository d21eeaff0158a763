# Embeds the page scripts of the bridge into host_gtk as C++ string constants, regenerated when a script changes.
set(RIROZU_BRIDGE_SCRIPTS
  ${CMAKE_CURRENT_LIST_DIR}/host_bridge.js
  ${CMAKE_CURRENT_LIST_DIR}/bridge_isolated_world.js
  ${CMAKE_CURRENT_LIST_DIR}/link_interception.js
  ${CMAKE_CURRENT_LIST_DIR}/page_language.js)
set(RIROZU_BRIDGE_SCRIPTS_CPP ${CMAKE_CURRENT_BINARY_DIR}/generated/bridge_script_sources.cpp)
add_custom_command(
  OUTPUT ${RIROZU_BRIDGE_SCRIPTS_CPP}
  COMMAND ${CMAKE_COMMAND} -DOUTPUT=${RIROZU_BRIDGE_SCRIPTS_CPP} -DSCRIPT_DIR=${CMAKE_CURRENT_LIST_DIR}
          -P ${CMAKE_CURRENT_LIST_DIR}/embed_scripts.cmake
  DEPENDS ${RIROZU_BRIDGE_SCRIPTS} ${CMAKE_CURRENT_LIST_DIR}/embed_scripts.cmake
  COMMENT "Embedding the bridge scripts"
  VERBATIM)
target_sources(host_gtk PRIVATE ${RIROZU_BRIDGE_SCRIPTS_CPP})
