# The Templates window and the seams pages share: the file chooser over Qt Quick Dialogs and the
# live label's announcements; the Templates tab's models over a real app model and template
# store, and its views offscreen on Qt Quick's software renderer (no warning, qmllint clean).
find_package(Qt6 REQUIRED COMPONENTS Core Gui Qml Quick Test)
set(_templateswindow_dir ${CMAKE_CURRENT_SOURCE_DIR}/templateswindow)
file(GLOB _templateswindow_unit CONFIGURE_DEPENDS ${_templateswindow_dir}/*Test.cpp)
moxel_test_area(templateswindow SOURCES ${_templateswindow_unit} LIBS AmberMoxelApp Qt6::Gui Qt6::Quick Qt6::Test)
target_compile_definitions(test_templateswindow INTERFACE MOXEL_QMLLINT="/usr/lib/qt6/bin/qmllint"
  MOXEL_TEMPLATESWINDOW_REFERENCES="${_templateswindow_dir}/reference")

# On a desktop of its own: the real program's Templates tab driven with xdotool.
include(${CMAKE_CURRENT_SOURCE_DIR}/DesktopSuites.cmake)
find_package(X11)
file(GLOB _templateswindow_desktop CONFIGURE_DEPENDS ${_templateswindow_dir}/desktop/*Test.cpp)
if(_templateswindow_desktop AND TARGET ambermoxel AND X11_FOUND)
  add_executable(test_templateswindow_desktop ${_templateswindow_desktop})
  target_link_libraries(test_templateswindow_desktop PRIVATE MoxelTestSupport GTest::gtest_main ${X11_LIBRARIES})
  target_compile_definitions(test_templateswindow_desktop PRIVATE
    MOXEL_APP_PROGRAM="$<TARGET_FILE:ambermoxel>"
    MOXEL_ATSPI_ELEMENTS="${CMAKE_CURRENT_SOURCE_DIR}/firstrun/desktop/atspi_find.py --text")
  add_dependencies(test_templateswindow_desktop ambermoxel)
  moxel_desktop_suites(test_templateswindow_desktop "templateswindow;desktop" ${_templateswindow_desktop})
endif()
