# Accessibility tests: the unit tests need nothing but the build; the desktop tests run our
# two host programs under Xvfb in their own D-Bus session with the accessibility bus up.
include(${CMAKE_CURRENT_SOURCE_DIR}/DesktopSuites.cmake)

set(_a11y_dir ${CMAKE_CURRENT_SOURCE_DIR}/accessibility)

file(GLOB _a11y_unit CONFIGURE_DEPENDS ${_a11y_dir}/*Test.cpp)
moxel_test_area(accessibility SOURCES ${_a11y_unit} LIBS AmberMoxelApp)
# The desktop wrapper's slots and time limit (it starts desktops of its own on one processor).
add_test(NAME accessibility.DesktopSlots
  COMMAND sh ${_a11y_dir}/desktop-slots-test.sh ${_a11y_dir}/run-desktop.sh)
set_tests_properties(accessibility.DesktopSlots PROPERTIES LABELS accessibility TIMEOUT 300)

find_package(Qt6 COMPONENTS Widgets)
pkg_check_modules(GTK3 IMPORTED_TARGET gtk+-3.0)

if(Qt6_FOUND AND GTK3_FOUND)
  add_executable(moxel_qt_host ${_a11y_dir}/hosts/qt-host/main.cpp)
  target_link_libraries(moxel_qt_host PRIVATE Qt6::Widgets)
  add_executable(moxel_gtk_host ${_a11y_dir}/hosts/gtk-host/main.cpp)
  target_link_libraries(moxel_gtk_host PRIVATE PkgConfig::GTK3)

  file(GLOB _a11y_desktop CONFIGURE_DEPENDS ${_a11y_dir}/desktop/*.cpp)
  list(REMOVE_ITEM _a11y_desktop ${_a11y_dir}/desktop/HostProcess.cpp)
  add_executable(test_accessibility_desktop ${_a11y_desktop})
  target_link_libraries(test_accessibility_desktop PRIVATE MoxelHostProcess AmberMoxelApp MoxelTestSupport GTest::gtest_main)
  # The owner thread's own loop is driven with GLib sources in its tests.
  pkg_check_modules(A11Y_GLIB REQUIRED IMPORTED_TARGET glib-2.0)
  target_link_libraries(test_accessibility_desktop PRIVATE PkgConfig::A11Y_GLIB)
  # Bus connections are set up through the accessibility library as it does itself.
  pkg_check_modules(A11Y_ATSPI REQUIRED IMPORTED_TARGET atspi-2)
  target_link_libraries(test_accessibility_desktop PRIVATE PkgConfig::A11Y_ATSPI)
  target_compile_definitions(test_accessibility_desktop PRIVATE
    MOXEL_QT_HOST="$<TARGET_FILE:moxel_qt_host>"
    MOXEL_GTK_HOST="$<TARGET_FILE:moxel_gtk_host>")
  add_dependencies(test_accessibility_desktop moxel_qt_host moxel_gtk_host)

  # One desktop session per suite, each through the wrapper; suites are read from the sources.
  moxel_desktop_suites(test_accessibility_desktop "accessibility;desktop" ${_a11y_desktop})
  # The terminal takes the focus from a window manager, as on a user's desktop.
  if(TEST accessibility_desktop.TerminalDesktop)
    set_tests_properties(accessibility_desktop.TerminalDesktop PROPERTIES ENVIRONMENT "MOXEL_DESKTOP_WM=openbox")
  endif()
else()
  message(STATUS "Accessibility desktop tests left out: Qt 6 Widgets or GTK 3 not found")
endif()
