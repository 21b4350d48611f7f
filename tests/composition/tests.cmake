# The desktop's objects are made in Shell/Composition only: feature code (the application's
# features and the core's topics) needs no symbol that the Linux layers alone define, beyond the
# calls listed in composition/linux_calls_known.txt (each to be moved there in its turn).
find_package(Python3 REQUIRED COMPONENTS Interpreter)
add_test(NAME composition.FeaturesCallNoLinuxCode
  COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_SOURCE_DIR}/composition/linux_calls.py
    --known ${CMAKE_CURRENT_SOURCE_DIR}/composition/linux_calls_known.txt
    --linux "$<TARGET_OBJECTS:AmberMoxelLinux>" "$<TARGET_OBJECTS:AmberMoxelCoreLinux>"
    --features "$<TARGET_OBJECTS:AmberMoxelApp>" "$<TARGET_OBJECTS:AmberMoxelCore>"
    --skip "$<TARGET_OBJECTS:AmberMoxelShell>"
  COMMAND_EXPAND_LISTS)
add_test(NAME composition.TheCheckFindsACallIntoLinux
  COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_SOURCE_DIR}/composition/linux_calls_test.py)
set_tests_properties(composition.FeaturesCallNoLinuxCode composition.TheCheckFindsACallIntoLinux
  PROPERTIES LABELS "layers")
