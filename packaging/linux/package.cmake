# The Debian package of the host (CPack's DEB generator). `make package` builds it from a Release build
# folder against the real service; scripts/build-package runs cpack and the validators.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME rirozu-control)
set(CPACK_PACKAGE_VERSION ${RIROZU_VERSION})
set(CPACK_PACKAGE_VENDOR Rirozu)
set(RIROZU_PACKAGE_MAINTAINER "Rirozu <support@rirozu.com>" CACHE STRING "Maintainer field of the Debian package")
set(CPACK_PACKAGE_CONTACT ${RIROZU_PACKAGE_MAINTAINER})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Secure desktop control for Rirozu client websites")
set(CPACK_PACKAGE_DESCRIPTION "The desktop client for customers of the Rirozu website service: sign in
through the system browser, see the website projects of the account and
what it may change, describe a change in plain words (optionally with a
photo of a restaurant menu), review the field-by-field preview, confirm and
publish. Per project a MailerLite account can be connected by its API key.
German and English.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION net)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE https://rirozu.com)
# The libraries come from the binary itself (dpkg-shlibdeps), so the list follows the window toolkit.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The page's designed typefaces, where Debian has them (the display face has no package); without them the
# page falls back to the system's own faces.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-manrope, fonts-jetbrains-mono, fonts-inter")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)

# Read again by cpack, which refuses to package a build with test-only or development options.
set(CPACK_RIROZU_TEST_HOOKS ${RIROZU_TEST_HOOKS})
set(CPACK_RIROZU_DEV_SERVER ${RIROZU_DEV_SERVER})
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_CURRENT_LIST_DIR}/package-guard.cmake)

include(CPack)
