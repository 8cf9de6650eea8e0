# The command bridge: permission tables (generated from config/acl), the request check and dispatch, the
# host services fs/autostart/shell/dialog, the platform folders, the loopback test host, tests, fuzz, bench.
# Nothing here links GTK.
find_package(Python3 REQUIRED COMPONENTS Interpreter)
find_package(nlohmann_json REQUIRED)

set(VANTREL_GENERATED ${CMAKE_BINARY_DIR}/generated)

# --- The bridge's shared names, from config/bridge.json ----------------------------------------------------------
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/config/bridge.json)
file(READ ${CMAKE_SOURCE_DIR}/config/bridge.json VANTREL_BRIDGE_JSON)
foreach(pair bridgeGlobal:GLOBAL hostFlag:HOST_FLAG keyHeader:KEY_HEADER callbackHeader:CALLBACK_HEADER
             errorHeader:ERROR_HEADER pathHeader:PATH_HEADER optionsHeader:OPTIONS_HEADER)
  string(REPLACE ":" ";" pair_list ${pair})
  list(GET pair_list 0 json_name)
  list(GET pair_list 1 var_name)
  string(JSON VANTREL_BRIDGE_${var_name} GET "${VANTREL_BRIDGE_JSON}" ${json_name})
endforeach()
configure_file(${CMAKE_SOURCE_DIR}/src/shell/host_bridge_names.h.in
               ${VANTREL_GENERATED}/bridge/shell/host_bridge_names.h @ONLY)

# --- Permission manifests and the grant of window "main", resolved at build time ----------------------------------
# The generator fails the build when the resolved keys differ from config/acl/granted-keys.txt.
file(GLOB VANTREL_ACL_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/config/acl/*.json
     ${CMAKE_SOURCE_DIR}/config/acl/manifests/*.json)
set(VANTREL_ACL_TABLES ${VANTREL_GENERATED}/acl/permission_tables.cpp)
add_custom_command(
  OUTPUT ${VANTREL_ACL_TABLES}
  COMMAND Python3::Interpreter ${CMAKE_SOURCE_DIR}/tools/acl_gen.py
          --manifests ${CMAKE_SOURCE_DIR}/config/acl/manifests
          --window ${CMAKE_SOURCE_DIR}/config/acl/window-main.json
          --golden ${CMAKE_SOURCE_DIR}/config/acl/granted-keys.txt
          --out ${VANTREL_ACL_TABLES}
          --resolved ${VANTREL_GENERATED}/acl/resolved-grant.json
  DEPENDS ${CMAKE_SOURCE_DIR}/tools/acl_gen.py ${VANTREL_ACL_SOURCES} ${CMAKE_SOURCE_DIR}/config/acl/granted-keys.txt
  COMMENT "Resolving the permission grant of window main from config/acl"
  VERBATIM)

add_library(vantrel_permissions STATIC
  ${CMAKE_SOURCE_DIR}/src/context/permission_authority.cpp
  ${VANTREL_ACL_TABLES})
target_include_directories(vantrel_permissions PUBLIC ${CMAKE_SOURCE_DIR}/src)
target_link_libraries(vantrel_permissions PUBLIC nlohmann_json::nlohmann_json)
# The generated table is one long function per manifest; optimising it buys nothing.
set_source_files_properties(${VANTREL_ACL_TABLES} PROPERTIES COMPILE_OPTIONS "-O0")

# --- The request check and dispatch, and the injected scripts ------------------------------------------------------
add_library(vantrel_bridge STATIC
  ${CMAKE_SOURCE_DIR}/src/shell/dispatch.cpp
  ${CMAKE_SOURCE_DIR}/src/shell/refusal.cpp
  ${CMAKE_SOURCE_DIR}/src/shell/module_registry.cpp
  ${CMAKE_SOURCE_DIR}/src/shell/media_type.cpp
  ${CMAKE_SOURCE_DIR}/src/shell/origin.cpp
  ${CMAKE_SOURCE_DIR}/src/shell/body_buffer.cpp
  ${CMAKE_SOURCE_DIR}/src/shell/host_bridge.cpp
  ${CMAKE_SOURCE_DIR}/src/shell/app_address.cpp
  ${CMAKE_SOURCE_DIR}/src/shell/window_module.cpp)
target_include_directories(vantrel_bridge PUBLIC ${CMAKE_SOURCE_DIR}/src ${VANTREL_GENERATED}/bridge)
target_link_libraries(vantrel_bridge PUBLIC vantrel_permissions nlohmann_json::nlohmann_json Threads::Threads)

# --- Platform folders, files, executable path, opening links, the single-instance lock and socket (Linux) ---------
add_library(vantrel_platform_files STATIC
  ${CMAKE_SOURCE_DIR}/src/platform/folders_linux.cpp
  ${CMAKE_SOURCE_DIR}/src/platform/files_linux.cpp
  ${CMAKE_SOURCE_DIR}/src/platform/executable_path_linux.cpp
  ${CMAKE_SOURCE_DIR}/src/platform/open_link_linux.cpp
  ${CMAKE_SOURCE_DIR}/src/platform/single_instance_linux.cpp)
target_include_directories(vantrel_platform_files PUBLIC ${CMAKE_SOURCE_DIR}/src)
target_link_libraries(vantrel_platform_files PUBLIC Threads::Threads)

# --- Host services: fs, autostart, shell (open), dialog -------------------------------------------------------------
add_library(vantrel_host_services STATIC
  ${CMAKE_SOURCE_DIR}/src/services/fs/fs_module.cpp
  ${CMAKE_SOURCE_DIR}/src/services/autostart/autostart_module.cpp
  ${CMAKE_SOURCE_DIR}/src/services/shell_open/shell_open_module.cpp
  ${CMAKE_SOURCE_DIR}/src/services/dialog/dialog_module.cpp)
target_link_libraries(vantrel_host_services PUBLIC vantrel_bridge vantrel_platform_files vantrel_worker_queue)

# --- The loopback test host (test-only, not installed) ---------------------------------------------------------------
if(VANTREL_TESTS)
  pkg_check_modules(HTTPLIB REQUIRED IMPORTED_TARGET cpp-httplib)
  add_executable(vantrel-testhost ${CMAKE_SOURCE_DIR}/tests/testhost/testhost.cpp)
  target_link_libraries(vantrel-testhost PRIVATE vantrel_assembly vantrel_shell_life PkgConfig::HTTPLIB Threads::Threads)
  set_target_properties(vantrel-testhost PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
endif()

# --- Tests -----------------------------------------------------------------------------------------------------------
if(VANTREL_TESTS)
  include(GoogleTest)
  add_executable(vantrel_bridge_tests
    ${CMAKE_SOURCE_DIR}/tests/shell/dispatch_test.cpp
    ${CMAKE_SOURCE_DIR}/tests/shell/host_bridge_test.cpp
    ${CMAKE_SOURCE_DIR}/tests/shell/window_module_test.cpp
    ${CMAKE_SOURCE_DIR}/tests/shell/body_buffer_test.cpp
    ${CMAKE_SOURCE_DIR}/tests/context/grant_test.cpp
    ${CMAKE_SOURCE_DIR}/tests/services/fs_test.cpp
    ${CMAKE_SOURCE_DIR}/tests/services/autostart_test.cpp
    ${CMAKE_SOURCE_DIR}/tests/services/shell_open_test.cpp
    ${CMAKE_SOURCE_DIR}/tests/core/text_test.cpp
    ${CMAKE_SOURCE_DIR}/tests/platform/files_test.cpp
    ${CMAKE_SOURCE_DIR}/tests/services/worker_queue_test.cpp)
  target_link_libraries(vantrel_bridge_tests PRIVATE vantrel_host_services GTest::gtest GTest::gtest_main)
  target_include_directories(vantrel_bridge_tests PRIVATE ${CMAKE_SOURCE_DIR}/tests)
  target_compile_definitions(vantrel_bridge_tests PRIVATE
    VANTREL_GOLDEN_KEYS="${CMAKE_SOURCE_DIR}/config/acl/granted-keys.txt")
  set_target_properties(vantrel_bridge_tests PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
  gtest_discover_tests(vantrel_bridge_tests DISCOVERY_TIMEOUT ${VANTREL_GTEST_DISCOVERY_TIMEOUT}
                       PROPERTIES LABELS bridge TIMEOUT ${VANTREL_GTEST_TIMEOUT})

  add_executable(vantrel_testhost_tests ${CMAKE_SOURCE_DIR}/tests/testhost/testhost_test.cpp)
  target_link_libraries(vantrel_testhost_tests PRIVATE PkgConfig::HTTPLIB nlohmann_json::nlohmann_json GTest::gtest
                                               GTest::gtest_main)
  target_compile_definitions(vantrel_testhost_tests PRIVATE
    VANTREL_TESTHOST="$<TARGET_FILE:vantrel-testhost>"
    VANTREL_TESTHOST_FIXTURE="${CMAKE_SOURCE_DIR}/tests/testhost/fixture")
  add_dependencies(vantrel_testhost_tests vantrel-testhost)
  set_target_properties(vantrel_testhost_tests PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
  gtest_discover_tests(vantrel_testhost_tests DISCOVERY_TIMEOUT ${VANTREL_GTEST_DISCOVERY_TIMEOUT}
                       PROPERTIES LABELS bridge TIMEOUT ${VANTREL_GTEST_TIMEOUT})

  # The injected scripts in a real page: Debian's Chromium through playwright-core, against the test host.
  find_program(VANTREL_NODE node)
  if(VANTREL_NODE AND EXISTS ${CMAKE_SOURCE_DIR}/node_modules/playwright-core)
    add_test(NAME TestHost.BridgeScriptsInChromium
             COMMAND ${VANTREL_NODE} ${CMAKE_SOURCE_DIR}/tests/testhost/bridge_page_test.mjs
                     $<TARGET_FILE:vantrel-testhost> ${CMAKE_SOURCE_DIR}/tests/testhost/fixture
             WORKING_DIRECTORY ${CMAKE_SOURCE_DIR})
    set_tests_properties(TestHost.BridgeScriptsInChromium PROPERTIES LABELS bridge TIMEOUT 120)
  endif()
endif()

# --- libFuzzer targets (scripts/fuzz.sh configures build-fuzz with clang and instruments every library) ---------
if(VANTREL_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "VANTREL_FUZZ needs clang (CMAKE_CXX_COMPILER=clang++)")
  endif()
  foreach(name request sql_args fs_write)
    add_executable(vantrel_fuzz_${name} ${CMAKE_SOURCE_DIR}/tests/fuzz/fuzz_${name}.cpp)
    target_compile_options(vantrel_fuzz_${name} PRIVATE -fsanitize=fuzzer,address -fno-omit-frame-pointer)
    target_link_options(vantrel_fuzz_${name} PRIVATE -fsanitize=fuzzer,address)
    target_include_directories(vantrel_fuzz_${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests)
    set_target_properties(vantrel_fuzz_${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
  endforeach()
  target_link_libraries(vantrel_fuzz_request PRIVATE vantrel_host_services)
  target_link_libraries(vantrel_fuzz_sql_args PRIVATE vantrel_bridge vantrel_sql)
  target_link_libraries(vantrel_fuzz_fs_write PRIVATE vantrel_host_services)
endif()

# --- Benchmarks: built, never run by CTest ---------------------------------------------------------------------------
find_package(benchmark QUIET)
if(benchmark_FOUND)
  add_executable(vantrel_bridge_bench ${CMAKE_SOURCE_DIR}/bench/bridge_bench.cpp)
  target_link_libraries(vantrel_bridge_bench PRIVATE vantrel_bridge vantrel_sql benchmark::benchmark)
  target_include_directories(vantrel_bridge_bench PRIVATE ${CMAKE_SOURCE_DIR}/tests)
  set_target_properties(vantrel_bridge_bench PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
endif()
