# The desktop benchmarks' floor: a minimal GTK 3 + WebKitGTK program with nothing of ours linked in.
# Cheap to build, so it is part of `all`; bench/desktop-floor.mjs runs it beside the real window.
add_executable(vantrel-webkit-floor ${CMAKE_SOURCE_DIR}/bench/floor/webkit-floor.c)
target_link_libraries(vantrel-webkit-floor PRIVATE PkgConfig::GTK3 PkgConfig::WEBKIT)
set_target_properties(vantrel-webkit-floor PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
