# Library tests: signed feeds, the registry against an HTTPS stand-in (test authority made by the
# openssl command line), library links and their hand-over; with the application library for the
# link reading and the real app model. On a desktop session, a link opened with xdg-open reaches
# the running copy.
file(GLOB _library_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/library/*.cpp)
moxel_test_area(library SOURCES ${_library_sources} LIBS AmberMoxelApp Qt6::Network Qt6::Test)
# The pack tool's own program is started by one test.
add_dependencies(test_library ambermoxel-pack)
target_compile_definitions(test_library INTERFACE MOXEL_PACK_TOOL="$<TARGET_FILE:ambermoxel-pack>"
  MOXEL_QMLLINT="/usr/lib/qt6/bin/qmllint")

include(${CMAKE_CURRENT_SOURCE_DIR}/DesktopSuites.cmake)
file(GLOB _library_desktop CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/library/desktop/*.cpp)
if(_library_desktop)
  add_executable(test_library_desktop ${_library_desktop})
  target_link_libraries(test_library_desktop PRIVATE AmberMoxelApp MoxelTestSupport GTest::gtest_main)
  target_compile_definitions(test_library_desktop PRIVATE MOXEL_PROGRAM="$<TARGET_FILE:ambermoxel>"
    MOXEL_SOURCE_RESOURCES="${CMAKE_SOURCE_DIR}/resources")
  add_dependencies(test_library_desktop ambermoxel)
  moxel_desktop_suites(test_library_desktop "library;desktop" ENVIRONMENT MOXEL_UNDER_TESTS=1 ${_library_desktop})
endif()
