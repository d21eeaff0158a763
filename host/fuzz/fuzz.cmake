# Short runs of the host's fuzz targets under CTest. The targets need clang (libFuzzer) while the main build
# uses g++, so they are built as a project of their own in <build>/host-fuzz. `make fuzz` runs them longer.
find_program(RIROZU_FUZZ_CLANG clang)
find_program(RIROZU_FUZZ_CLANGXX clang++)
if(NOT RIROZU_FUZZ_CLANG OR NOT RIROZU_FUZZ_CLANGXX)
  message(WARNING "clang not found: the host's fuzz targets are not built or run")
  return()
endif()

include(ExternalProject)
set(RIROZU_FUZZ_DIR ${CMAKE_BINARY_DIR}/host-fuzz)
set(RIROZU_FUZZ_SOURCE ${CMAKE_CURRENT_LIST_DIR})
set(RIROZU_FUZZ_TARGETS fuzz_asset_request fuzz_bridge_message fuzz_url_scope fuzz_url_delivery fuzz_launch_input)
set(RIROZU_FUZZ_SECONDS 15 CACHE STRING "Seconds each fuzz target runs under CTest")

ExternalProject_Add(host_fuzz_targets
  SOURCE_DIR ${RIROZU_FUZZ_SOURCE}
  BINARY_DIR ${RIROZU_FUZZ_DIR}
  CMAKE_ARGS -DCMAKE_C_COMPILER=${RIROZU_FUZZ_CLANG} -DCMAKE_CXX_COMPILER=${RIROZU_FUZZ_CLANGXX}
             -DCMAKE_BUILD_TYPE=RelWithDebInfo
  # A core that clang cannot build fails the fuzz tests (their programs are removed), not the whole build.
  BUILD_COMMAND sh -c "\"$0\" --build \"$1\" -j 2 || (rm -f \"$1\"/fuzz_* && echo 'host fuzz targets did not build: their tests fail' >&2)"
                ${CMAKE_COMMAND} ${RIROZU_FUZZ_DIR}
  INSTALL_COMMAND ""
  # The core's sources live outside this step's view; the inner build tracks them itself.
  BUILD_ALWAYS ON)

foreach(target IN LISTS RIROZU_FUZZ_TARGETS)
  set(work ${RIROZU_FUZZ_DIR}/ctest-corpus/${target})
  set(artifacts ${RIROZU_FUZZ_DIR}/artifacts/${target}/)
  # A fixed seed and a fresh work folder: the seeds are replayed first, then the same search each run.
  add_test(NAME fuzz-${target}
    COMMAND sh -c "rm -rf \"$0\" && mkdir -p \"$0\" \"$1\" && exec \"$2\" -seed=1 -max_total_time=$3 -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix=\"$1\" \"$0\" \"$4\""
            ${work} ${artifacts} ${RIROZU_FUZZ_DIR}/${target} ${RIROZU_FUZZ_SECONDS} ${RIROZU_FUZZ_SOURCE}/corpus/${target})
  set_tests_properties(fuzz-${target} PROPERTIES TIMEOUT 120 LABELS fuzz)
endforeach()
