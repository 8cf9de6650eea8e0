# The desktop host: embedded web files, the compiled configuration, start-up, the GTK window, and their tests.
# Only src/shell/gtk links GTK/WebKit; everything else here builds and tests without a display.

pkg_check_modules(BROTLI REQUIRED IMPORTED_TARGET libbrotlienc libbrotlidec)

# --- Build-time generator of the embedded file table -----------------------------------------------------------
add_executable(vantrel-embed ${CMAKE_SOURCE_DIR}/tools/embed/embed.cpp)
target_link_libraries(vantrel-embed PRIVATE PkgConfig::BROTLI)
set_target_properties(vantrel-embed PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tools)

# Runs at every build, after `web`; the generator rewrites its output only when dist/ changed, so nothing
# downstream rebuilds otherwise. A missing dist/ stops the build with a message to run the web build.
set(VANTREL_WEB_TABLE ${CMAKE_BINARY_DIR}/generated/embedded_web_files.cpp)
add_custom_target(vantrel_web_table
  COMMAND vantrel-embed --dist ${VANTREL_DIST_DIR} --out ${VANTREL_WEB_TABLE}
  BYPRODUCTS ${VANTREL_WEB_TABLE}
  COMMENT "Embedding the built web files from ${VANTREL_DIST_DIR}"
  VERBATIM)
add_dependencies(vantrel_web_table web vantrel-embed)

# Look-up and serving rules, without any table: what the tests and the hosts share.
add_library(vantrel_embedded_core STATIC ${CMAKE_SOURCE_DIR}/src/context/embedded_files.cpp)
target_include_directories(vantrel_embedded_core PUBLIC ${CMAKE_SOURCE_DIR}/src)
target_link_libraries(vantrel_embedded_core PUBLIC PkgConfig::BROTLI)

# The rules plus the table of the built user interface (`embedded_web_files()`).
add_library(vantrel_embedded STATIC ${VANTREL_WEB_TABLE})
target_link_libraries(vantrel_embedded PUBLIC vantrel_embedded_core)
add_dependencies(vantrel_embedded vantrel_web_table)

# --- Tests ------------------------------------------------------------------------------------------------------
if(VANTREL_TESTS)
  include(GoogleTest)
  set(VANTREL_FIXTURE_WEB ${CMAKE_SOURCE_DIR}/tests/desktop/fixtures/web)
  set(VANTREL_FIXTURE_TABLE ${CMAKE_BINARY_DIR}/generated/embedded_fixture_files.cpp)
  file(GLOB_RECURSE VANTREL_FIXTURE_WEB_FILES CONFIGURE_DEPENDS ${VANTREL_FIXTURE_WEB}/*)
  add_custom_command(
    OUTPUT ${VANTREL_FIXTURE_TABLE}
    COMMAND vantrel-embed --dist ${VANTREL_FIXTURE_WEB} --out ${VANTREL_FIXTURE_TABLE}
            --function embedded_fixture_files --quality 5
    DEPENDS vantrel-embed ${VANTREL_FIXTURE_WEB_FILES}
    COMMENT "Embedding the test fixture web files"
    VERBATIM)

  add_executable(vantrel_embedded_test
    ${CMAKE_SOURCE_DIR}/tests/desktop/embedded_files_test.cpp ${VANTREL_FIXTURE_TABLE})
  target_link_libraries(vantrel_embedded_test PRIVATE vantrel_embedded_core GTest::gtest_main)
  target_compile_definitions(vantrel_embedded_test PRIVATE VANTREL_FIXTURE_WEB="${VANTREL_FIXTURE_WEB}")
  set_target_properties(vantrel_embedded_test PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
  gtest_discover_tests(vantrel_embedded_test)
endif()
