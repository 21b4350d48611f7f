# Screen tests: the caret finder, screen text and the canvas reader on made frames (with
# Tesseract checked against its own command line on text rendered by pango-view); the desktop
# suite types into xterm, a host that draws its own text, beside the real program.
include(${CMAKE_CURRENT_SOURCE_DIR}/DesktopSuites.cmake)

set(_screen_dir ${CMAKE_CURRENT_SOURCE_DIR}/screen)

file(GLOB _screen_unit CONFIGURE_DEPENDS ${_screen_dir}/*.cpp)
# A program of its own: its global test environment keeps fonts from outside the tree out of every
# case it runs.
moxel_test_area(screen SOURCES ${_screen_unit} LIBS AmberMoxelApp Qt6::Gui ALONE)

find_package(X11)
if(TARGET ambermoxel AND X11_FOUND)
  file(GLOB _screen_desktop CONFIGURE_DEPENDS ${_screen_dir}/desktop/*Test.cpp)
  add_executable(test_screen_desktop ${_screen_desktop})
  target_link_libraries(test_screen_desktop PRIVATE MoxelTestSupport GTest::gtest_main ${X11_LIBRARIES})
  target_compile_definitions(test_screen_desktop PRIVATE MOXEL_APP_PROGRAM="$<TARGET_FILE:ambermoxel>")
  add_dependencies(test_screen_desktop ambermoxel)
  moxel_desktop_suites(test_screen_desktop "screen;desktop" ${_screen_desktop})
  foreach(_suite XtermCanvas)
    if(TEST screen_desktop.${_suite})
      set_tests_properties(screen_desktop.${_suite} PROPERTIES TIMEOUT 600)
    endif()
  endforeach()
else()
  message(STATUS "Screen desktop tests left out: the program or X11 is missing")
endif()

# Captures of covered windows and shared-memory reads, on a desktop of their own.
if(X11_FOUND)
  file(GLOB _screen_capture CONFIGURE_DEPENDS ${_screen_dir}/capture/*Test.cpp)
  add_executable(test_screen_capture ${_screen_capture})
  target_link_libraries(test_screen_capture PRIVATE MoxelTestSupport GTest::gtest_main AmberMoxelApp X11::X11
    X11::Xext X11::Xcomposite)
  moxel_desktop_suites(test_screen_capture "screen;desktop" ${_screen_capture})
endif()
