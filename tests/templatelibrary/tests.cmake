# The template library: what its pages show as values, and the library place of the Templates tab
# in the real main window over a real app model reading a signed shelf from the library stand-in,
# offscreen on Qt Quick's software renderer (no warning, qmllint clean).
find_package(Qt6 REQUIRED COMPONENTS Core Gui Qml Quick Test)
set(_templatelibrary_dir ${CMAKE_CURRENT_SOURCE_DIR}/templatelibrary)
file(GLOB _templatelibrary_unit CONFIGURE_DEPENDS ${_templatelibrary_dir}/*Test.cpp)
moxel_test_area(templatelibrary SOURCES ${_templatelibrary_unit} LIBS AmberMoxelApp Qt6::Gui Qt6::Quick Qt6::Test)
target_compile_definitions(test_templatelibrary INTERFACE MOXEL_QMLLINT="/usr/lib/qt6/bin/qmllint"
  MOXEL_TEMPLATELIBRARY_REFERENCES="${_templatelibrary_dir}/reference")
# On a desktop of its own: the real program over a library stand-in of 200 packs, driven with xdotool.
include(${CMAKE_CURRENT_SOURCE_DIR}/DesktopSuites.cmake)
find_package(X11)
file(GLOB _templatelibrary_desktop CONFIGURE_DEPENDS ${_templatelibrary_dir}/desktop/*Test.cpp)
if(_templatelibrary_desktop AND TARGET ambermoxel AND X11_FOUND)
  add_executable(test_templatelibrary_desktop ${_templatelibrary_desktop})
  target_link_libraries(test_templatelibrary_desktop PRIVATE AmberMoxelApp MoxelTestSupport GTest::gtest_main ${X11_LIBRARIES})
  target_compile_definitions(test_templatelibrary_desktop PRIVATE
    MOXEL_APP_PROGRAM="$<TARGET_FILE:ambermoxel>"
    MOXEL_SOURCE_RESOURCES="${CMAKE_SOURCE_DIR}/resources"
    MOXEL_ATSPI_ELEMENTS="${CMAKE_CURRENT_SOURCE_DIR}/firstrun/desktop/atspi_find.py --text")
  add_dependencies(test_templatelibrary_desktop ambermoxel)
  moxel_desktop_suites(test_templatelibrary_desktop "templatelibrary;desktop" ${_templatelibrary_desktop})
endif()
