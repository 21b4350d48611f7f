# Caret menus: the slash and emoji menus' rules, the emoji table against Unicode's emoji test data,
# and the caret menu controller with its panel on the application library.
file(GLOB _menus_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/menus/*.cpp)
moxel_test_area(menus SOURCES ${_menus_sources} LIBS AmberMoxelApp)
target_compile_definitions(test_menus INTERFACE MOXEL_EMOJI_TEST="${MOXEL_EMOJI_TEST}")

# On a desktop of its own: the program typing into the Qt and GTK hosts' fields with an Ollama stand-in.
include(${CMAKE_CURRENT_SOURCE_DIR}/DesktopSuites.cmake)
find_package(X11)
if(TARGET ambermoxel AND TARGET moxel_qt_host AND TARGET moxel_gtk_host AND X11_FOUND)
  file(GLOB _menus_desktop CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/menus/desktop/*Test.cpp)
  add_executable(test_menus_desktop ${_menus_desktop})
  target_link_libraries(test_menus_desktop PRIVATE MoxelTestSupport GTest::gtest_main ${X11_LIBRARIES})
  target_compile_definitions(test_menus_desktop PRIVATE MOXEL_APP_PROGRAM="$<TARGET_FILE:ambermoxel>"
    MOXEL_QT_HOST="$<TARGET_FILE:moxel_qt_host>" MOXEL_GTK_HOST="$<TARGET_FILE:moxel_gtk_host>")
  add_dependencies(test_menus_desktop ambermoxel moxel_qt_host moxel_gtk_host)
  moxel_desktop_suites(test_menus_desktop "menus;desktop" ${_menus_desktop})
endif()
