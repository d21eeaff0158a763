# The bridge in the real host, driven through WebKitWebDriver in a virtual display with its own session bus.
if(RIROZU_TEST_HOOKS)
  add_test(NAME host-bridge
    COMMAND xvfb-run -a -s "-screen 0 1920x1080x24" dbus-run-session --
            node --test --test-reporter=tap ${CMAKE_CURRENT_SOURCE_DIR}/bridge/bridge-real-host.test.mjs)
  set_tests_properties(host-bridge PROPERTIES
    TIMEOUT 240
    ENVIRONMENT "RIROZU_HOST=$<TARGET_FILE:rirozu-control>;RIROZU_BUILD_DIR=${CMAKE_BINARY_DIR};RIROZU_TEST_ARTIFACTS=${CMAKE_BINARY_DIR}/test-artifacts/host-bridge")
endif()

# The system opener alone, in a private desktop environment (no window needed).
add_executable(bridge-opener-tests ${CMAKE_CURRENT_SOURCE_DIR}/bridge/url_opener_test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/../src/gtk/url_opener.cpp ${CMAKE_CURRENT_SOURCE_DIR}/../src/gtk/background_task.cpp)
target_include_directories(bridge-opener-tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/../src)
target_link_libraries(bridge-opener-tests PRIVATE PkgConfig::GLIB GTest::gtest)
# Its own session bus: GIO announces each launch on the bus, and must not start one of its own for that.
add_test(NAME host-bridge-opener COMMAND dbus-run-session -- $<TARGET_FILE:bridge-opener-tests>)
set_tests_properties(host-bridge-opener PROPERTIES TIMEOUT 60)
