# Installs the host (the executable and its private window-shell library) with its desktop entry (the handler
# of the "rirozu" scheme), icons, AppStream metadata, manual page, copyright and changelog. Included from
# host/CMakeLists.txt with RIROZU_HOST_TARGET and RIROZU_SHELL_INSTALL_DIR set. Everything is in the component
# "desktop".
include(GNUInstallDirs)
if(NOT RIROZU_HOST_TARGET)
  set(RIROZU_HOST_TARGET rirozu-control)
endif()
if(NOT RIROZU_APPLICATION_ID)
  set(RIROZU_APPLICATION_ID com.rirozu.Control)
endif()
set(RIROZU_LINUX_PACKAGING ${CMAKE_CURRENT_LIST_DIR})
# Debian looks for the copyright and changelog under the package's name.
set(RIROZU_DOC_DIR ${CMAKE_INSTALL_DATAROOTDIR}/doc/rirozu-control)

install(TARGETS ${RIROZU_HOST_TARGET} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT desktop)
# The window shell that the executable loads, in the private folder its run path names; a library that is
# loaded, not run, so not executable.
install(TARGETS rirozu-shell LIBRARY DESTINATION ${RIROZU_SHELL_INSTALL_DIR} COMPONENT desktop
        PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
# A stripped install (cpack, cmake --install --strip) also drops the compilers' version notes, as Debian's
# own packages do; strip alone keeps them.
install(CODE "
  if(CMAKE_INSTALL_DO_STRIP)
    foreach(file IN ITEMS ${CMAKE_INSTALL_BINDIR}/${RIROZU_HOST_TARGET} ${RIROZU_SHELL_INSTALL_DIR}/$<TARGET_FILE_NAME:rirozu-shell>)
      execute_process(COMMAND \"${CMAKE_OBJCOPY}\" --remove-section=.comment
        \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/\${file}\" COMMAND_ERROR_IS_FATAL ANY)
    endforeach()
  endif()
" COMPONENT desktop)
# The @2 folders hold the same sizes for screens at twice the scale, so the icon is sharp there too.
foreach(icon IN ITEMS "32x32.png;32x32" "32x32@2x.png;32x32@2" "128x128.png;128x128" "128x128@2x.png;128x128@2"
                      "128x128@2x.png;256x256")
  list(GET icon 0 file)
  list(GET icon 1 size)
  install(FILES ${CMAKE_SOURCE_DIR}/icons/${file}
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}/apps
          RENAME ${RIROZU_APPLICATION_ID}.png COMPONENT desktop)
endforeach()
# The version in the metadata, the manual page and the changelog is the program's (project()'s and its suffix).
set(RIROZU_CONFIGURED_DIR ${CMAKE_BINARY_DIR}/packaging)
foreach(name IN ITEMS ${RIROZU_APPLICATION_ID}.metainfo.xml rirozu-control.1 changelog)
  configure_file(${RIROZU_LINUX_PACKAGING}/${name}.in ${RIROZU_CONFIGURED_DIR}/${name} @ONLY)
endforeach()
install(FILES ${RIROZU_CONFIGURED_DIR}/${RIROZU_APPLICATION_ID}.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo COMPONENT desktop)
install(FILES ${RIROZU_LINUX_PACKAGING}/copyright
        DESTINATION ${RIROZU_DOC_DIR} COMPONENT desktop)

# Debian wants the manual page and the changelog compressed with gzip -9n (no name or time stamp inside).
foreach(name IN ITEMS rirozu-control.1 changelog)
  execute_process(COMMAND gzip -9n -c ${RIROZU_CONFIGURED_DIR}/${name}
                  OUTPUT_FILE ${RIROZU_CONFIGURED_DIR}/${name}.gz COMMAND_ERROR_IS_FATAL ANY)
endforeach()
install(FILES ${RIROZU_CONFIGURED_DIR}/rirozu-control.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT desktop)
install(FILES ${RIROZU_CONFIGURED_DIR}/changelog.gz DESTINATION ${RIROZU_DOC_DIR} COMPONENT desktop)

# The desktop entry is written at install time so that Exec names the executable under the prefix chosen
# then (cmake --install --prefix). GTK names the window class after the executable.
install(DIRECTORY DESTINATION ${CMAKE_INSTALL_DATADIR}/applications COMPONENT desktop)
install(CODE "
  set(RIROZU_DESKTOP_ID \"${RIROZU_APPLICATION_ID}\")
  set(RIROZU_DESKTOP_EXEC \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/${RIROZU_HOST_TARGET}\")
  set(RIROZU_WM_CLASS \"${RIROZU_HOST_TARGET}\")
  set(applications \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_DATADIR}/applications\")
  set(entry \"\${applications}/\${RIROZU_DESKTOP_ID}.desktop\")
  message(STATUS \"Installing: \${entry}\")
  configure_file(\"${RIROZU_LINUX_PACKAGING}/rirozu-control.desktop.in\" \"\${entry}\" @ONLY)
  file(CHMOD \"\${entry}\" PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)

  # A staged install (DESTDIR, as in a package build) must not carry the desktop database: the package
  # manager's triggers rebuild it on the target machine. A direct install registers the scheme itself,
  # since the MimeType line alone does not make GIO route the scheme.
  if(\"\$ENV{DESTDIR}\" STREQUAL \"\")
    find_program(UPDATE_DESKTOP_DATABASE update-desktop-database)
    if(UPDATE_DESKTOP_DATABASE)
      execute_process(COMMAND \${UPDATE_DESKTOP_DATABASE} -q \${applications} RESULT_VARIABLE status)
      if(NOT status EQUAL 0)
        message(WARNING \"update-desktop-database failed: the rirozu scheme is not registered\")
      endif()
    else()
      message(WARNING \"update-desktop-database not found: the rirozu scheme is not registered\")
    endif()
  endif()
" COMPONENT desktop)
