# What `cmake --install` puts under the prefix, and the Debian package CPack makes of it. Only the program and
# its desktop files: the test and benchmark executables have no install rule.
include(GNUInstallDirs)
string(JSON VANTREL_ID GET "${VANTREL_APP_JSON}" identifier)
string(JSON VANTREL_DESCRIPTION GET "${VANTREL_APP_JSON}" package description)
# The menu entry's id, which also names its icons and metainfo: the identifier with "_" for "-", since a
# hyphen has no place in an application id on the desktop's bus. The data folders keep the identifier.
string(REPLACE "-" "_" VANTREL_DESKTOP_ID "${VANTREL_ID}")
target_compile_definitions(vantrel_assembly PRIVATE VANTREL_DESKTOP_ID="${VANTREL_DESKTOP_ID}")
set(VANTREL_EXECUTABLE vantrel)
# The window's WM_CLASS (and Wayland app id), set by the window shell; the menu entry groups the window by it.
set(VANTREL_WINDOW_CLASS vantrel)

set(VANTREL_PACKAGING ${CMAKE_SOURCE_DIR}/packaging/linux)
configure_file(${VANTREL_PACKAGING}/com.vantrel_app.app.desktop.in
               ${CMAKE_BINARY_DIR}/install/${VANTREL_DESKTOP_ID}.desktop @ONLY)
configure_file(${VANTREL_PACKAGING}/com.vantrel_app.app.metainfo.xml.in
               ${CMAKE_BINARY_DIR}/install/${VANTREL_DESKTOP_ID}.metainfo.xml @ONLY)

install(TARGETS vantrel RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${CMAKE_BINARY_DIR}/install/${VANTREL_DESKTOP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${CMAKE_BINARY_DIR}/install/${VANTREL_DESKTOP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
foreach(icon 32x32.png:32x32 128x128.png:128x128 128x128@2x.png:256x256)
  string(REPLACE ":" ";" icon ${icon})
  list(GET icon 0 file)
  list(GET icon 1 size)
  install(FILES ${CMAKE_SOURCE_DIR}/icons/${file} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}/apps
          RENAME ${VANTREL_DESKTOP_ID}.png)
endforeach()
install(FILES ${CMAKE_SOURCE_DIR}/icons/icon.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps
        RENAME ${VANTREL_DESKTOP_ID}.svg)

# The package's documents: the copyright file, with the licence of every font and npm package the web build
# embedded (from the list of modules it bundled), and the changelog. Without the web build there is no list.
if(VANTREL_BUILD_WEB)
  set(VANTREL_DOC_DIR ${CMAKE_INSTALL_DATADIR}/doc/vantrel)
  add_custom_command(
    OUTPUT ${CMAKE_BINARY_DIR}/install/copyright
    COMMAND Python3::Interpreter ${VANTREL_PACKAGING}/copyright.py --modules ${VANTREL_BUNDLED_MODULES}
            --root ${CMAKE_SOURCE_DIR} --out ${CMAKE_BINARY_DIR}/install/copyright
    DEPENDS ${VANTREL_PACKAGING}/copyright.py ${VANTREL_BUNDLED_MODULES} ${CMAKE_SOURCE_DIR}/package-lock.json
    COMMENT "Writing the package's copyright file"
    VERBATIM)
  add_custom_command(
    OUTPUT ${CMAKE_BINARY_DIR}/install/changelog.gz
    COMMAND sh -c "gzip -9n < \"$0\" > \"$1\"" ${VANTREL_PACKAGING}/changelog ${CMAKE_BINARY_DIR}/install/changelog.gz
    DEPENDS ${VANTREL_PACKAGING}/changelog
    VERBATIM)
  add_custom_target(vantrel_docs ALL DEPENDS ${CMAKE_BINARY_DIR}/install/copyright ${CMAKE_BINARY_DIR}/install/changelog.gz)
  install(FILES ${CMAKE_BINARY_DIR}/install/copyright ${CMAKE_BINARY_DIR}/install/changelog.gz
          DESTINATION ${VANTREL_DOC_DIR})
endif()

# --- The Debian package: `cpack --config build/CPackConfig.cmake -G DEB` (scripts/package.sh) -------------------
# Its runtime dependencies come from dpkg-shlibdeps over the installed executable, not from the build packages.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME vantrel)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${VANTREL_DESCRIPTION}")
# Who answers for the package: the club sets it once, `VANTREL_MAINTAINER="Name <address>" bash scripts/package.sh`
# (README, "Build the package"). The default is a well-formed address that reaches nobody.
set(VANTREL_MAINTAINER "Vantrel <vantrel@club.invalid>" CACHE STRING "The Debian package's Maintainer field")
set(CPACK_PACKAGE_CONTACT "${VANTREL_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${VANTREL_MAINTAINER}")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/package)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Lines of at most 80 characters, as the Description field wants them.
set(CPACK_PACKAGE_DESCRIPTION "A desktop program for the boathouse: the boats available and on the water,
outings taken out and ended, their history, exports and statistics.
The interface is in French.")
include(CPack)
