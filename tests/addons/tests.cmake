# The Add-ons tab: its cards and texts, the equal-column grid, the navigation state of the add-on
# pages, and the tab's frame in the main window over a real app model offscreen.
set(_addons_dir ${CMAKE_CURRENT_SOURCE_DIR}/addons)
file(GLOB _addons_sources CONFIGURE_DEPENDS ${_addons_dir}/*Test.cpp)
find_package(Qt6 REQUIRED COMPONENTS Test)
moxel_test_area(addons SOURCES ${_addons_sources} LIBS AmberMoxelApp Qt6::Test)
target_compile_definitions(test_addons INTERFACE MOXEL_QMLLINT="/usr/lib/qt6/bin/qmllint"
  MOXEL_ADDONS_REFERENCES="${_addons_dir}/reference")

# On a desktop of its own: the real program's Extensions gallery driven with xdotool, over a
# library stand-in where its build information names one.
include(${CMAKE_CURRENT_SOURCE_DIR}/DesktopSuites.cmake)
find_package(X11)
file(GLOB _addons_desktop CONFIGURE_DEPENDS ${_addons_dir}/desktop/*Test.cpp)
if(_addons_desktop AND TARGET ambermoxel AND X11_FOUND)
  add_executable(test_addons_desktop ${_addons_desktop})
  target_link_libraries(test_addons_desktop PRIVATE AmberMoxelApp MoxelTestSupport GTest::gtest_main ${X11_LIBRARIES})
  target_compile_definitions(test_addons_desktop PRIVATE
    MOXEL_APP_PROGRAM="$<TARGET_FILE:ambermoxel>"
    MOXEL_SOURCE_RESOURCES="${CMAKE_SOURCE_DIR}/resources"
    MOXEL_ATSPI_ELEMENTS="${CMAKE_CURRENT_SOURCE_DIR}/firstrun/desktop/atspi_find.py --text")
  add_dependencies(test_addons_desktop ambermoxel)
  moxel_desktop_suites(test_addons_desktop "addons;desktop" ${_addons_desktop})
endif()
