# The Settings tab: the page's numbers (progressive build, going to a section, the section in
# view), its search, the cards' wording and rules, and the tab over a real app model and main
# window offscreen (every view loaded without a warning, qmllint-clean, the cards' pictures
# against reviewed references).
set(_settingstab_dir ${CMAKE_CURRENT_SOURCE_DIR}/settingstab)
file(GLOB _settingstab_unit CONFIGURE_DEPENDS ${_settingstab_dir}/*Test.cpp)
moxel_test_area(settingstab SOURCES ${_settingstab_unit} LIBS AmberMoxelApp LABELS settings)
target_compile_definitions(test_settingstab INTERFACE MOXEL_QMLLINT="/usr/lib/qt6/bin/qmllint"
  MOXEL_SETTINGSTAB_REFERENCES="${_settingstab_dir}/reference")

# On a desktop of its own: the real program driven with xdotool.
include(${CMAKE_CURRENT_SOURCE_DIR}/DesktopSuites.cmake)
find_package(X11)
file(GLOB _settingstab_desktop CONFIGURE_DEPENDS ${_settingstab_dir}/desktop/*Test.cpp)
if(_settingstab_desktop AND TARGET ambermoxel AND X11_FOUND)
  add_executable(test_settingstab_desktop ${_settingstab_desktop})
  target_link_libraries(test_settingstab_desktop PRIVATE MoxelTestSupport GTest::gtest_main ${X11_LIBRARIES})
  target_compile_definitions(test_settingstab_desktop PRIVATE
    MOXEL_APP_PROGRAM="$<TARGET_FILE:ambermoxel>"
    MOXEL_ATSPI_FIND="${CMAKE_CURRENT_SOURCE_DIR}/firstrun/desktop/atspi_find.py")
  add_dependencies(test_settingstab_desktop ambermoxel)
  if(TARGET moxel_qt_host)
    target_compile_definitions(test_settingstab_desktop PRIVATE MOXEL_QT_HOST="$<TARGET_FILE:moxel_qt_host>")
    add_dependencies(test_settingstab_desktop moxel_qt_host)
  endif()
  moxel_desktop_suites(test_settingstab_desktop "settingstab;settings;desktop" ${_settingstab_desktop})
endif()
