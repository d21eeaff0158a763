# Installs the host with its desktop entry and icons, and declares it the handler of the "rirozu" scheme.
# Included from host/CMakeLists.txt with RIROZU_HOST_TARGET set. Everything is in the component "desktop".
include(GNUInstallDirs)
if(NOT RIROZU_HOST_TARGET)
  set(RIROZU_HOST_TARGET rirozu-control)
endif()
if(NOT RIROZU_APPLICATION_ID)
  set(RIROZU_APPLICATION_ID com.rirozu.Control)
endif()

install(TARGETS ${RIROZU_HOST_TARGET} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT desktop)
foreach(icon IN ITEMS "32x32.png;32x32" "128x128.png;128x128" "128x128@2x.png;256x256")
  list(GET icon 0 file)
  list(GET icon 1 size)
  install(FILES ${CMAKE_SOURCE_DIR}/icons/${file}
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}/apps
          RENAME ${RIROZU_APPLICATION_ID}.png COMPONENT desktop)
endforeach()

# Written at install time so that Exec names the executable under the prefix chosen then (cmake --install --prefix).
# The MimeType line alone does not make GIO route the scheme: the desktop database must list it too.
install(CODE "
  set(RIROZU_DESKTOP_ID \"${RIROZU_APPLICATION_ID}\")
  set(RIROZU_DESKTOP_EXEC \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/${RIROZU_HOST_TARGET}\")
  set(applications \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_DATADIR}/applications\")
  message(STATUS \"Installing: \${applications}/\${RIROZU_DESKTOP_ID}.desktop\")
  configure_file(\"${CMAKE_CURRENT_LIST_DIR}/rirozu-control.desktop.in\" \"\${applications}/\${RIROZU_DESKTOP_ID}.desktop\" @ONLY)
  find_program(UPDATE_DESKTOP_DATABASE update-desktop-database)
  if(UPDATE_DESKTOP_DATABASE)
    execute_process(COMMAND \${UPDATE_DESKTOP_DATABASE} -q \${applications} RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
      message(WARNING \"update-desktop-database failed: the rirozu scheme is not registered\")
    endif()
  else()
    message(WARNING \"update-desktop-database not found: the rirozu scheme is not registered\")
  endif()
" COMPONENT desktop)
