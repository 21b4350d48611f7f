# The Home tab: the finder's index, ranking, completion, results and targets, and the finder
# field driven by keys in the main window over a real app model offscreen.
set(_home_dir ${CMAKE_CURRENT_SOURCE_DIR}/home)
file(GLOB _home_sources CONFIGURE_DEPENDS ${_home_dir}/*Test.cpp)
moxel_test_area(home SOURCES ${_home_sources} LIBS AmberMoxelApp)
target_compile_definitions(test_home INTERFACE MOXEL_QMLLINT="/usr/lib/qt6/bin/qmllint"
  MOXEL_HOME_REFERENCES="${_home_dir}/reference")

# On a desktop of its own: the real program's finder driven with xdotool.
include(${CMAKE_CURRENT_SOURCE_DIR}/DesktopSuites.cmake)
file(GLOB _home_desktop CONFIGURE_DEPENDS ${_home_dir}/desktop/*Test.cpp)
find_package(X11)
if(_home_desktop AND TARGET ambermoxel AND X11_FOUND)
  add_executable(test_home_desktop ${_home_desktop})
  target_link_libraries(test_home_desktop PRIVATE MoxelTestSupport GTest::gtest_main ${X11_LIBRARIES})
  target_compile_definitions(test_home_desktop PRIVATE
    MOXEL_APP_PROGRAM="$<TARGET_FILE:ambermoxel>"
    MOXEL_ATSPI_TEXT="${CMAKE_CURRENT_SOURCE_DIR}/write/desktop/atspi_text.py")
  add_dependencies(test_home_desktop ambermoxel)
  moxel_desktop_suites(test_home_desktop "home;desktop" ${_home_desktop})
endif()
