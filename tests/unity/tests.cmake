# The unity batch check (cmake/UnityCheck.py) on small files.
find_package(Python3 REQUIRED COMPONENTS Interpreter)
add_test(NAME unity.TheCheckKeepsFilesThatMeetApart
  COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_SOURCE_DIR}/unity/unity_check_test.py)
set_tests_properties(unity.TheCheckKeepsFilesThatMeetApart PROPERTIES LABELS "layers")
