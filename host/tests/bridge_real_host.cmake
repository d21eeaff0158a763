# The system opener alone, in a private desktop environment (no window needed).
add_executable(bridge-opener-tests ${CMAKE_CURRENT_SOURCE_DIR}/bridge/url_opener_test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/../src/gtk/url_opener.cpp ${CMAKE_CURRENT_SOURCE_DIR}/../src/gtk/background_task.cpp)
target_include_directories(bridge-opener-tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/../src)
target_link_libraries(bridge-opener-tests PRIVATE PkgConfig::GLIB GTest::gtest)
# Its own session bus: GIO announces each launch on the bus, and must not start one of its own for that.
add_test(NAME host-bridge-opener COMMAND dbus-run-session -- $<TARGET_FILE:bridge-opener-tests>)
set_tests_properties(host-bridge-opener PROPERTIES TIMEOUT 60)
