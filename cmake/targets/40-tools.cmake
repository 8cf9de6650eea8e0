# Tests of the build-time generators in tools/: their refusals of a wrong configuration or grant.
if(VANTREL_TESTS)
  find_package(Python3 REQUIRED COMPONENTS Interpreter)
  add_test(NAME Tools.GeneratorRefusals
           COMMAND Python3::Interpreter -m unittest discover -s ${CMAKE_SOURCE_DIR}/tests/tools -p "*_test.py"
           WORKING_DIRECTORY ${CMAKE_SOURCE_DIR})
  set_tests_properties(Tools.GeneratorRefusals PROPERTIES LABELS tools TIMEOUT 300)
endif()
