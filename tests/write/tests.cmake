# The scratchpad: the range folds behind typed text and marks, the writing marks, the practice
# editor and the Write page over a real app model offscreen (with a loopback model stand-in),
# every view loaded without a warning and qmllint-clean, and the page's pictures against the
# reviewed references.
set(_write_dir ${CMAKE_CURRENT_SOURCE_DIR}/write)
file(GLOB _write_sources CONFIGURE_DEPENDS ${_write_dir}/*Test.cpp)
moxel_test_area(write SOURCES ${_write_sources} LIBS AmberMoxelApp)
target_compile_definitions(test_write INTERFACE MOXEL_QMLLINT="/usr/lib/qt6/bin/qmllint"
  MOXEL_WRITE_REFERENCES="${_write_dir}/reference")

# On a desktop of its own: the real program typed into with xdotool.
include(${CMAKE_CURRENT_SOURCE_DIR}/DesktopSuites.cmake)
file(GLOB _write_desktop CONFIGURE_DEPENDS ${_write_dir}/desktop/*Test.cpp)
find_package(X11)
if(_write_desktop AND TARGET ambermoxel AND X11_FOUND)
  add_executable(test_write_desktop ${_write_desktop})
  target_link_libraries(test_write_desktop PRIVATE MoxelTestSupport GTest::gtest_main ${X11_LIBRARIES})
  target_compile_definitions(test_write_desktop PRIVATE
    MOXEL_APP_PROGRAM="$<TARGET_FILE:ambermoxel>"
    MOXEL_ATSPI_TEXT="${_write_dir}/desktop/atspi_text.py")
  add_dependencies(test_write_desktop ambermoxel)
  moxel_desktop_suites(test_write_desktop "write;desktop" ${_write_desktop})
endif()
