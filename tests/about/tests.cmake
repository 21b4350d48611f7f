# The program's icon (the picks, the tile colours, the recolouring checked against ImageMagick,
# the choice over the settings and the icon set on the running program), the mascot and the
# About pages, offscreen.
file(GLOB _about_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/about/*Test.cpp)
moxel_test_area(about SOURCES ${_about_sources} LIBS AmberMoxelApp)
target_compile_definitions(test_about INTERFACE MOXEL_ABOUT_REFERENCES="${CMAKE_CURRENT_SOURCE_DIR}/about/reference")

# On a desktop of its own: the real program's window icon, read with xprop, also after a pick
# clicked in its Settings tab.
include(${CMAKE_CURRENT_SOURCE_DIR}/DesktopSuites.cmake)
file(GLOB _about_desktop CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/about/desktop/*Test.cpp)
if(_about_desktop AND TARGET ambermoxel)
  add_executable(test_about_desktop ${_about_desktop})
  target_link_libraries(test_about_desktop PRIVATE MoxelTestSupport AmberMoxelApp GTest::gtest_main ${X11_LIBRARIES})
  target_compile_definitions(test_about_desktop PRIVATE MOXEL_APP_PROGRAM="$<TARGET_FILE:ambermoxel>"
    MOXEL_ATSPI_FIND="${CMAKE_CURRENT_SOURCE_DIR}/firstrun/desktop/atspi_find.py")
  add_dependencies(test_about_desktop ambermoxel)
  moxel_desktop_suites(test_about_desktop "about;desktop" ${_about_desktop})
endif()
