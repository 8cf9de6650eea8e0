# The host SQL service with its host migrations: library vantrel_sql (no GTK), and its tests.
find_package(PkgConfig REQUIRED)
pkg_check_modules(SQLITE3 REQUIRED IMPORTED_TARGET sqlite3)
pkg_check_modules(GLIB REQUIRED IMPORTED_TARGET glib-2.0)
find_package(nlohmann_json REQUIRED)

# The services' one worker queue: files, start at login and SQL run their commands on it.
add_library(vantrel_worker_queue STATIC ${CMAKE_SOURCE_DIR}/src/services/worker_queue.cpp)
target_include_directories(vantrel_worker_queue PUBLIC ${CMAKE_SOURCE_DIR}/src)
target_link_libraries(vantrel_worker_queue PUBLIC Threads::Threads)
set_target_properties(vantrel_worker_queue PROPERTIES POSITION_INDEPENDENT_CODE ON)

add_library(vantrel_sql STATIC
  ${CMAKE_SOURCE_DIR}/src/services/sql/authorizer.cpp
  ${CMAKE_SOURCE_DIR}/src/services/sql/command_order.cpp
  ${CMAKE_SOURCE_DIR}/src/services/sql/connection.cpp
  ${CMAKE_SOURCE_DIR}/src/services/sql/row_text.cpp
  ${CMAKE_SOURCE_DIR}/src/services/sql/pool.cpp
  ${CMAKE_SOURCE_DIR}/src/services/sql/host_migrations.cpp
  ${CMAKE_SOURCE_DIR}/src/services/sql/sql_service.cpp
  ${CMAKE_SOURCE_DIR}/src/services/sql/sql_module.cpp)
target_include_directories(vantrel_sql PUBLIC ${CMAKE_SOURCE_DIR}/src)
target_link_libraries(vantrel_sql PUBLIC nlohmann_json::nlohmann_json Threads::Threads vantrel_platform_files
                                  vantrel_worker_queue
                                  PRIVATE PkgConfig::SQLITE3 PkgConfig::GLIB)
set_target_properties(vantrel_sql PROPERTIES POSITION_INDEPENDENT_CODE ON)

if(VANTREL_TESTS)
  include(GoogleTest)
  add_executable(vantrel_sql_tests
    ${CMAKE_SOURCE_DIR}/tests/services/command_order_test.cpp
    ${CMAKE_SOURCE_DIR}/tests/services/sql_service_test.cpp
    ${CMAKE_SOURCE_DIR}/tests/services/sql_settings_test.cpp
    ${CMAKE_SOURCE_DIR}/tests/services/sql_module_test.cpp
    ${CMAKE_SOURCE_DIR}/tests/services/row_text_test.cpp
    ${CMAKE_SOURCE_DIR}/tests/services/host_migrations_test.cpp)
  # The dispatcher too: some commands are sent the page's way.
  target_link_libraries(vantrel_sql_tests PRIVATE vantrel_sql vantrel_bridge PkgConfig::SQLITE3
                                          GTest::gtest GTest::gtest_main)
  target_include_directories(vantrel_sql_tests PRIVATE ${CMAKE_SOURCE_DIR}/tests)
  set_target_properties(vantrel_sql_tests PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
  gtest_discover_tests(vantrel_sql_tests DISCOVERY_TIMEOUT ${VANTREL_GTEST_DISCOVERY_TIMEOUT}
                       PROPERTIES LABELS sql TIMEOUT ${VANTREL_GTEST_TIMEOUT})
endif()
