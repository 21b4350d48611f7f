# Shell tests: the command line, the configuration, the single-copy lock and the launch order
# against fakes; the real program started offscreen and stopped by signal; on a desktop session,
# the accessibility probe of a fresh copy.
file(GLOB _shell_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/shell/*.cpp)
moxel_test_area(shell SOURCES ${_shell_sources} LIBS AmberMoxelApp LABELS pipeline)
target_compile_definitions(test_shell INTERFACE MOXEL_PROGRAM="$<TARGET_FILE:ambermoxel>")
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

# The status area's watcher stand-in, and the status icon's desktop suite over it and the Qt host.
if(TARGET moxel_qt_host)
  find_package(Qt6 REQUIRED COMPONENTS Core DBus)
  add_executable(moxel_sni_watcher ${CMAKE_CURRENT_SOURCE_DIR}/shell/sni-watcher/main.cpp)
  set_target_properties(moxel_sni_watcher PROPERTIES AUTOMOC ON)
  target_link_libraries(moxel_sni_watcher PRIVATE Qt6::Core Qt6::DBus)
  set(_status_desktop ${CMAKE_CURRENT_SOURCE_DIR}/shell/status-desktop/StatusPanelDesktopTest.cpp)
  add_executable(test_status_desktop ${_status_desktop})
  target_link_libraries(test_status_desktop PRIVATE MoxelHostProcess AmberMoxelApp MoxelTestSupport GTest::gtest_main)
  target_compile_definitions(test_status_desktop PRIVATE
    MOXEL_SNI_WATCHER="$<TARGET_FILE:moxel_sni_watcher>" MOXEL_QT_HOST="$<TARGET_FILE:moxel_qt_host>")
  add_dependencies(test_status_desktop moxel_sni_watcher moxel_qt_host)
  moxel_desktop_suites(test_status_desktop "shell;desktop" ENVIRONMENT MOXEL_UNDER_TESTS=1 ${_status_desktop})
endif()

# The status icon in real status areas (an XEmbed tray, a StatusNotifierItem watcher and host)
# under openbox, started before the program and after it, clicked with xdotool.
set(_tray_desktop ${CMAKE_CURRENT_SOURCE_DIR}/shell/tray-desktop/TrayDesktopTest.cpp)
add_executable(test_tray_desktop ${_tray_desktop})
target_link_libraries(test_tray_desktop PRIVATE AmberMoxelApp MoxelTestSupport GTest::gtest_main Qt6::DBus)
moxel_desktop_suites(test_tray_desktop "shell;desktop;firstmeeting"
  ENVIRONMENT "MOXEL_UNDER_TESTS=1;MOXEL_DESKTOP_WM=openbox" ${_tray_desktop})

# The icon in an XEmbed tray that the window manager moves, a notice's card beside it.
set(_tray_moves ${CMAKE_CURRENT_SOURCE_DIR}/shell/tray-desktop/TrayMovesDesktopTest.cpp)
add_executable(test_tray_moves_desktop ${_tray_moves})
target_link_libraries(test_tray_moves_desktop PRIVATE AmberMoxelApp MoxelTestSupport GTest::gtest_main)
moxel_desktop_suites(test_tray_moves_desktop "shell;desktop"
  ENVIRONMENT "MOXEL_UNDER_TESTS=1;MOXEL_DESKTOP_WM=openbox" ${_tray_moves})
