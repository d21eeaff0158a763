# Runs inside cpack: a package must never carry the test hooks or the development server.
if(CPACK_RIROZU_TEST_HOOKS OR CPACK_RIROZU_DEV_SERVER)
  message(FATAL_ERROR "This build folder has RIROZU_TEST_HOOKS or RIROZU_DEV_SERVER on; packages are made "
                      "from a release build without them (make package).")
endif()
