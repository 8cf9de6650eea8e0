# What `cmake --install` puts under the prefix, and the Debian package CPack makes of it. Only the program and
# its desktop files: the test and benchmark executables have no install rule.
include(GNUInstallDirs)
string(JSON VANTREL_ID GET "${VANTREL_APP_JSON}" identifier)
string(JSON VANTREL_DESCRIPTION GET "${VANTREL_APP_JSON}" package description)
string(JSON VANTREL_AUTHORS GET "${VANTREL_APP_JSON}" package authors)
set(VANTREL_EXECUTABLE vantrel)
# The window's WM_CLASS (and Wayland app id), set by the window shell; the menu entry groups the window by it.
set(VANTREL_WINDOW_CLASS vantrel)

set(VANTREL_PACKAGING ${CMAKE_SOURCE_DIR}/packaging/linux)
configure_file(${VANTREL_PACKAGING}/com.vantrel-app.app.desktop.in ${CMAKE_BINARY_DIR}/install/${VANTREL_ID}.desktop
               @ONLY)
configure_file(${VANTREL_PACKAGING}/com.vantrel-app.app.metainfo.xml.in
               ${CMAKE_BINARY_DIR}/install/${VANTREL_ID}.metainfo.xml @ONLY)

install(TARGETS vantrel RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${CMAKE_BINARY_DIR}/install/${VANTREL_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${CMAKE_BINARY_DIR}/install/${VANTREL_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
foreach(icon 32x32.png:32x32 128x128.png:128x128 128x128@2x.png:256x256)
  string(REPLACE ":" ";" icon ${icon})
  list(GET icon 0 file)
  list(GET icon 1 size)
  install(FILES ${CMAKE_SOURCE_DIR}/icons/${file} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}/apps
          RENAME ${VANTREL_ID}.png)
endforeach()
install(FILES ${CMAKE_SOURCE_DIR}/icons/icon.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps
        RENAME ${VANTREL_ID}.svg)

# --- The Debian package: `cpack --config build/CPackConfig.cmake -G DEB` (scripts/package.sh) -------------------
# Its runtime dependencies come from dpkg-shlibdeps over the installed executable, not from the build packages.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME vantrel)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${VANTREL_DESCRIPTION}")
set(CPACK_PACKAGE_CONTACT "${VANTREL_AUTHORS}")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/package)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_PACKAGE_DESCRIPTION "A desktop program for the boathouse: the boats available and on the water, \
outings taken out and ended, their history, exports and statistics. The interface is in French.")
include(CPack)
