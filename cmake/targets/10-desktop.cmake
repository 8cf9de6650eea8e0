# The desktop host: embedded web files, the compiled configuration, start-up, the GTK window, and their tests.
# Only src/shell/gtk links GTK/WebKit; everything else here builds and tests without a display.

pkg_check_modules(BROTLI REQUIRED IMPORTED_TARGET libbrotlienc libbrotlidec)
find_package(nlohmann_json REQUIRED)

# --- Build-time generator of the embedded file table -----------------------------------------------------------
add_executable(vantrel-embed ${CMAKE_SOURCE_DIR}/tools/embed/embed.cpp)
target_link_libraries(vantrel-embed PRIVATE PkgConfig::BROTLI)
set_target_properties(vantrel-embed PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tools)

# Runs at every build, after `web`; the generator rewrites its output only when dist/ changed, so nothing
# downstream rebuilds otherwise. A missing dist/ stops the build with a message to run the web build.
set(VANTREL_WEB_TABLE ${CMAKE_BINARY_DIR}/generated/embedded_web_files.cpp)
add_custom_target(vantrel_web_table
  COMMAND vantrel-embed --dist ${VANTREL_DIST_DIR} --out ${VANTREL_WEB_TABLE}
  BYPRODUCTS ${VANTREL_WEB_TABLE} ${CMAKE_BINARY_DIR}/generated/embedded_web_files.bin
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

# --- The application context, generated from config/app.json -----------------------------------------------
find_package(Python3 REQUIRED COMPONENTS Interpreter)
set(VANTREL_CONTEXT_CPP ${CMAKE_BINARY_DIR}/generated/app_context.cpp)
add_custom_command(
  OUTPUT ${VANTREL_CONTEXT_CPP}
  COMMAND Python3::Interpreter ${CMAKE_SOURCE_DIR}/tools/config/gen_config.py
          --config ${CMAKE_SOURCE_DIR}/config/app.json --root ${CMAKE_SOURCE_DIR} --out ${VANTREL_CONTEXT_CPP}
  DEPENDS ${CMAKE_SOURCE_DIR}/tools/config/gen_config.py ${CMAKE_SOURCE_DIR}/config/app.json
          ${CMAKE_SOURCE_DIR}/icons/32x32.png
  COMMENT "Generating the application context from config/app.json"
  VERBATIM)

add_library(vantrel_context STATIC ${CMAKE_SOURCE_DIR}/src/context/app_context.cpp ${VANTREL_CONTEXT_CPP})
target_include_directories(vantrel_context PUBLIC ${CMAKE_SOURCE_DIR}/src)
target_link_libraries(vantrel_context PUBLIC vantrel_embedded nlohmann_json::nlohmann_json)

# --- Platform pieces and the builder (no GTK) ------------------------------------------------------------------
add_library(vantrel_startup_core STATIC
  ${CMAKE_SOURCE_DIR}/src/platform/random_linux.cpp
  ${CMAKE_SOURCE_DIR}/src/platform/threads_linux.cpp
  ${CMAKE_SOURCE_DIR}/src/shell/app_builder.cpp)
target_include_directories(vantrel_startup_core PUBLIC ${CMAKE_SOURCE_DIR}/src)
target_link_libraries(vantrel_startup_core PUBLIC nlohmann_json::nlohmann_json Threads::Threads)

# The start-up routine, without the program's own steps (host modules, GTK shell), for the tests.
add_library(vantrel_startup STATIC ${CMAKE_SOURCE_DIR}/src/lib/startup.cpp)
target_link_libraries(vantrel_startup PUBLIC vantrel_startup_core vantrel_context)

# The permission tables come from the bridge's fragment (names resolve once every fragment is read).
target_link_libraries(vantrel_context PUBLIC vantrel_permissions)

# --- The shell's life, shared by the window and the loopback test host (no GTK) ----------------------------------
add_library(vantrel_shell_life STATIC ${CMAKE_SOURCE_DIR}/src/shell/running_shell.cpp)
target_link_libraries(vantrel_shell_life PUBLIC vantrel_startup vantrel_bridge)

# --- The program's assembly: host modules in their order and the setup hook, for any shell (no GTK) ---------------
add_library(vantrel_assembly STATIC ${CMAKE_SOURCE_DIR}/src/lib/host_modules.cpp)
target_link_libraries(vantrel_assembly PUBLIC vantrel_startup vantrel_host_services vantrel_sql)

# --- The program: the assembly in the GTK window shell, the executable -------------------------------------------
pkg_check_modules(GTK3 REQUIRED IMPORTED_TARGET gtk+-3.0)
pkg_check_modules(WEBKIT REQUIRED IMPORTED_TARGET webkit2gtk-4.1)

set(VANTREL_DESKTOP_SOURCES
  ${CMAKE_SOURCE_DIR}/src/main.cpp
  ${CMAKE_SOURCE_DIR}/src/lib/program.cpp
  ${CMAKE_SOURCE_DIR}/src/shell/gtk/window_shell.cpp
  ${CMAKE_SOURCE_DIR}/src/shell/gtk/later_starts.cpp
  ${CMAKE_SOURCE_DIR}/src/shell/gtk/window.cpp
  ${CMAKE_SOURCE_DIR}/src/shell/gtk/scheme_answer.cpp
  ${CMAKE_SOURCE_DIR}/src/shell/gtk/page_scheme.cpp
  ${CMAKE_SOURCE_DIR}/src/shell/gtk/command_scheme.cpp
  ${CMAKE_SOURCE_DIR}/src/shell/gtk/navigation_policy.cpp
  ${CMAKE_SOURCE_DIR}/src/shell/gtk/engine_environment.cpp)
set(VANTREL_DESKTOP_LIBS vantrel_assembly vantrel_shell_life vantrel_startup vantrel_host_services vantrel_bridge vantrel_platform_files vantrel_sql
    PkgConfig::GTK3 PkgConfig::WEBKIT)
# GModule's flags export every symbol of the program for GtkBuilder's signal look-up, which the window does not use:
# about 5,000 C++ symbols (830 KB of symbol table) that the loader then searches and keeps in memory. Given as a
# library item, it comes after those flags on the link line.
set(VANTREL_DESKTOP_LINK_OPTIONS -Wl,--no-export-dynamic)

add_executable(vantrel ${VANTREL_DESKTOP_SOURCES})
target_link_libraries(vantrel PRIVATE ${VANTREL_DESKTOP_LIBS})
target_link_libraries(vantrel PRIVATE ${VANTREL_DESKTOP_LINK_OPTIONS})
set_target_properties(vantrel PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})


# --- Tests ------------------------------------------------------------------------------------------------------
if(VANTREL_TESTS)
  include(GoogleTest)
  set(VANTREL_FIXTURE_WEB ${CMAKE_SOURCE_DIR}/tests/desktop/fixtures/web)
  set(VANTREL_FIXTURE_TABLE ${CMAKE_BINARY_DIR}/generated/embedded_fixture_files.cpp)
  file(GLOB_RECURSE VANTREL_FIXTURE_WEB_FILES CONFIGURE_DEPENDS ${VANTREL_FIXTURE_WEB}/*)
  add_custom_command(
    OUTPUT ${VANTREL_FIXTURE_TABLE} ${CMAKE_BINARY_DIR}/generated/embedded_fixture_files.bin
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
  gtest_discover_tests(vantrel_embedded_test DISCOVERY_TIMEOUT ${VANTREL_GTEST_DISCOVERY_TIMEOUT}
                       PROPERTIES TIMEOUT ${VANTREL_GTEST_TIMEOUT})

  add_executable(vantrel_startup_test ${CMAKE_SOURCE_DIR}/tests/desktop/startup_test.cpp)
  target_include_directories(vantrel_startup_test PRIVATE ${CMAKE_SOURCE_DIR}/tests)
  target_link_libraries(vantrel_startup_test PRIVATE vantrel_assembly GTest::gtest_main)
  set_target_properties(vantrel_startup_test PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
  gtest_discover_tests(vantrel_startup_test DISCOVERY_TIMEOUT ${VANTREL_GTEST_DISCOVERY_TIMEOUT}
                       PROPERTIES TIMEOUT ${VANTREL_GTEST_TIMEOUT})

  add_executable(vantrel_single_instance_test ${CMAKE_SOURCE_DIR}/tests/platform/single_instance_test.cpp)
  target_include_directories(vantrel_single_instance_test PRIVATE ${CMAKE_SOURCE_DIR}/tests)
  target_link_libraries(vantrel_single_instance_test PRIVATE vantrel_platform_files GTest::gtest_main)
  set_target_properties(vantrel_single_instance_test PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
  gtest_discover_tests(vantrel_single_instance_test DISCOVERY_TIMEOUT ${VANTREL_GTEST_DISCOVERY_TIMEOUT}
                       PROPERTIES TIMEOUT ${VANTREL_GTEST_TIMEOUT})

  add_executable(vantrel_running_shell_test ${CMAKE_SOURCE_DIR}/tests/shell/running_shell_test.cpp)
  target_link_libraries(vantrel_running_shell_test PRIVATE vantrel_shell_life GTest::gtest_main)
  set_target_properties(vantrel_running_shell_test PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
  gtest_discover_tests(vantrel_running_shell_test DISCOVERY_TIMEOUT ${VANTREL_GTEST_DISCOVERY_TIMEOUT}
                       PROPERTIES TIMEOUT ${VANTREL_GTEST_TIMEOUT})

  # The same program with one test hook compiled in (VANTREL_TEST_PROBE runs a script in the loaded page);
  # the product `vantrel` never has it.
  add_executable(vantrel-probe ${VANTREL_DESKTOP_SOURCES} ${CMAKE_SOURCE_DIR}/src/shell/gtk/test_hook.cpp)
  target_link_libraries(vantrel-probe PRIVATE ${VANTREL_DESKTOP_LIBS})
  target_link_libraries(vantrel-probe PRIVATE ${VANTREL_DESKTOP_LINK_OPTIONS})
  target_compile_definitions(vantrel-probe PRIVATE VANTREL_WINDOW_TEST_HOOKS=1)
  set_target_properties(vantrel-probe PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})

  # The real window under Xvfb (xvfb-run), with temporary XDG folders.
  add_test(NAME desktop_window
           COMMAND bash ${CMAKE_SOURCE_DIR}/tests/desktop/window/window_test.sh ${CMAKE_BINARY_DIR})
  set_tests_properties(desktop_window PROPERTIES LABELS window TIMEOUT 900)
endif()
