# The bridge in the real host, driven through WebKitWebDriver in a virtual display with its own session bus.
if(RIROZU_TEST_HOOKS)
  add_test(NAME host-bridge
    COMMAND xvfb-run -a -s "-screen 0 1920x1080x24" dbus-run-session --
            node --test --test-reporter=spec ${CMAKE_CURRENT_SOURCE_DIR}/bridge/bridge-real-host.test.mjs)
  set_tests_properties(host-bridge PROPERTIES
    TIMEOUT 240
    ENVIRONMENT "RIROZU_HOST=$<TARGET_FILE:rirozu-control>;RIROZU_BUILD_DIR=${CMAKE_BINARY_DIR};RIROZU_TEST_ARTIFACTS=${CMAKE_BINARY_DIR}/test-artifacts/host-bridge")
endif()
