# Shell tests: the command line, the configuration, the single-copy lock and the launch order
# against fakes; the real program started offscreen and stopped by signal; on a desktop session,
# the accessibility probe of a fresh copy.
file(GLOB _shell_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/shell/*.cpp)
moxel_test_area(shell SOURCES ${_shell_sources} LIBS AmberMoxelApp LABELS pipeline)
target_compile_definitions(test_shell PRIVATE MOXEL_PROGRAM="$<TARGET_FILE:ambermoxel>")
add_dependencies(test_shell ambermoxel)

include(${CMAKE_CURRENT_SOURCE_DIR}/DesktopSuites.cmake)
file(GLOB _shell_desktop CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/shell/desktop/*.cpp)
if(_shell_desktop)
  add_executable(test_shell_desktop ${_shell_desktop})
  target_link_libraries(test_shell_desktop PRIVATE AmberMoxelApp MoxelTestSupport GTest::gtest_main)
  target_compile_definitions(test_shell_desktop PRIVATE MOXEL_PROGRAM="$<TARGET_FILE:ambermoxel>")
  add_dependencies(test_shell_desktop ambermoxel)
  moxel_desktop_suites(test_shell_desktop "shell;desktop" ENVIRONMENT MOXEL_UNDER_TESTS=1 ${_shell_desktop})
endif()
