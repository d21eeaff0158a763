# Builds the page with Vite into dist/; any change under page/ (or the build setting) rebuilds it.
file(GLOB_RECURSE RIROZU_PAGE_SOURCES CONFIGURE_DEPENDS
  ${CMAKE_SOURCE_DIR}/page/*.ts ${CMAKE_SOURCE_DIR}/page/*.tsx
  ${CMAKE_SOURCE_DIR}/page/*.css ${CMAKE_SOURCE_DIR}/page/*.html)
list(FILTER RIROZU_PAGE_SOURCES EXCLUDE REGEX "\\.(test|fixture)\\.tsx?$")

set(RIROZU_PAGE_STAMP ${CMAKE_BINARY_DIR}/page-build.stamp)
file(WRITE ${CMAKE_BINARY_DIR}/page-origin.txt.in "${RIROZU_SERVICE_ORIGIN}\n")
configure_file(${CMAKE_BINARY_DIR}/page-origin.txt.in ${CMAKE_BINARY_DIR}/page-origin.txt COPYONLY)

add_custom_command(
  OUTPUT ${RIROZU_PAGE_STAMP}
  COMMAND ${CMAKE_COMMAND} -E env RIROZU_SERVICE_ORIGIN=${RIROZU_SERVICE_ORIGIN}
          npm run --silent build -- --logLevel warn --outDir ${RIROZU_DIST_DIR} --emptyOutDir
  COMMAND ${CMAKE_COMMAND} -E touch ${RIROZU_PAGE_STAMP}
  DEPENDS ${RIROZU_PAGE_SOURCES} ${CMAKE_BINARY_DIR}/page-origin.txt
          ${CMAKE_SOURCE_DIR}/vite.config.ts ${CMAKE_SOURCE_DIR}/package-lock.json
  WORKING_DIRECTORY ${CMAKE_SOURCE_DIR}
  COMMENT "Building the page (Vite) for ${RIROZU_SERVICE_ORIGIN}"
  VERBATIM)
add_custom_target(page ALL DEPENDS ${RIROZU_PAGE_STAMP})
