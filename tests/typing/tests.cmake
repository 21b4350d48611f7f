# Typing tests: the typo-fix memory, the field tracker, the suggestion records, and the
# spinner and tip views, run with Qt offscreen on the software Quick backend and a manual clock.
set(_typing_dir ${CMAKE_CURRENT_SOURCE_DIR}/typing)


file(GLOB _typing_sources CONFIGURE_DEPENDS ${_typing_dir}/*.cpp)
moxel_test_area(typing SOURCES ${_typing_sources} LIBS AmberMoxelApp Qt6::Gui Qt6::Qml Qt6::Quick LABELS keyboard marks)

# Desktop tests: typo fixing in our GTK host under Xvfb, with the key tap, the accessibility
# reader and writer and the typo checks wired in-process.
include(${CMAKE_CURRENT_SOURCE_DIR}/DesktopSuites.cmake)
find_package(X11 COMPONENTS Xtst)
if(TARGET moxel_gtk_host AND TARGET X11::Xtst)
  file(GLOB _typing_desktop CONFIGURE_DEPENDS ${_typing_dir}/desktop/*.cpp)
  add_executable(test_typing_desktop ${_typing_desktop})
  target_include_directories(test_typing_desktop PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/accessibility/desktop)
  target_link_libraries(test_typing_desktop PRIVATE MoxelHostProcess AmberMoxelApp MoxelTestSupport GTest::gtest_main X11::X11 X11::Xtst)
  target_compile_definitions(test_typing_desktop PRIVATE MOXEL_GTK_HOST="$<TARGET_FILE:moxel_gtk_host>")
  add_dependencies(test_typing_desktop moxel_gtk_host)
  moxel_desktop_suites(test_typing_desktop "typing;keyboard;desktop" ENVIRONMENT MOXEL_UNDER_TESTS=1 ${_typing_desktop})
endif()
