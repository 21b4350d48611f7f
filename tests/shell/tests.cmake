# Shell tests: the command line, the configuration, the single-copy lock and the launch order
# against fakes; the real program started offscreen and stopped by signal.
file(GLOB _shell_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/shell/*.cpp)
moxel_test_area(shell SOURCES ${_shell_sources} LIBS AmberMoxelApp LABELS pipeline)
target_compile_definitions(test_shell PRIVATE MOXEL_PROGRAM="$<TARGET_FILE:ambermoxel>")
add_dependencies(test_shell ambermoxel)
