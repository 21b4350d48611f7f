# Selection actions: the action menu's rules, the selection menu controller with its panel, the
# run of an action and the write in place of the selection.
file(GLOB _selection_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/selection/*.cpp)
moxel_test_area(selection SOURCES ${_selection_sources} LIBS AmberMoxelApp)

# On a desktop of its own: the program rewriting a selection in the Qt and GTK hosts' fields with
# an Ollama stand-in.
include(${CMAKE_CURRENT_SOURCE_DIR}/DesktopSuites.cmake)
find_package(X11)
if(TARGET ambermoxel AND TARGET moxel_qt_host AND TARGET moxel_gtk_host AND X11_FOUND)
  file(GLOB _selection_desktop CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/selection/desktop/*Test.cpp)
  add_executable(test_selection_desktop ${_selection_desktop})
  target_link_libraries(test_selection_desktop PRIVATE MoxelTestSupport GTest::gtest_main ${X11_LIBRARIES})
  target_compile_definitions(test_selection_desktop PRIVATE MOXEL_APP_PROGRAM="$<TARGET_FILE:ambermoxel>"
    MOXEL_QT_HOST="$<TARGET_FILE:moxel_qt_host>" MOXEL_GTK_HOST="$<TARGET_FILE:moxel_gtk_host>")
  add_dependencies(test_selection_desktop ambermoxel moxel_qt_host moxel_gtk_host)
  moxel_desktop_suites(test_selection_desktop "selection;desktop" ${_selection_desktop})
endif()

# On a desktop of its own with a window manager: the X11 word of window activations and desktop
# switches that closes the menu left behind.
if(X11_FOUND)
  set(_selection_x11 ${CMAKE_CURRENT_SOURCE_DIR}/selection/x11/DesktopLeavesDesktopTest.cpp)
  add_executable(test_selection_x11 ${_selection_x11})
  target_link_libraries(test_selection_x11 PRIVATE AmberMoxelApp MoxelTestSupport GTest::gtest_main ${X11_LIBRARIES})
  moxel_desktop_suites(test_selection_x11 "selection;desktop" ENVIRONMENT "MOXEL_DESKTOP_WM=openbox" ${_selection_x11})
endif()
