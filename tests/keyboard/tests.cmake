# Keyboard tests: the unit tests run the tap's decisions, the hold watcher and the recorded keys
# against fakes and a manual clock; the desktop tests type into our Qt host under Xvfb, the tap's
# own and the whole program's (keyboard/program).
include(${CMAKE_CURRENT_SOURCE_DIR}/DesktopSuites.cmake)

set(_kb_dir ${CMAKE_CURRENT_SOURCE_DIR}/keyboard)

file(GLOB _kb_unit CONFIGURE_DEPENDS ${_kb_dir}/*Test.cpp)
moxel_test_area(keyboard SOURCES ${_kb_unit} LIBS AmberMoxelApp)

find_package(X11 COMPONENTS Xtst)
if(TARGET moxel_qt_host AND TARGET X11::Xtst)
  file(GLOB _kb_desktop CONFIGURE_DEPENDS ${_kb_dir}/desktop/*.cpp)
  add_executable(test_keyboard_desktop ${_kb_desktop})
  target_include_directories(test_keyboard_desktop PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/accessibility/desktop)
  target_link_libraries(test_keyboard_desktop PRIVATE MoxelHostProcess AmberMoxelApp MoxelTestSupport GTest::gtest_main X11::X11 X11::Xtst)
  target_compile_definitions(test_keyboard_desktop PRIVATE MOXEL_QT_HOST="$<TARGET_FILE:moxel_qt_host>")
  add_dependencies(test_keyboard_desktop moxel_qt_host)

  # One desktop session per suite, each through the accessibility area's wrapper.
  moxel_desktop_suites(test_keyboard_desktop "keyboard;desktop" ENVIRONMENT MOXEL_UNDER_TESTS=1 ${_kb_desktop})
endif()

# The whole program typing into the Qt host, with the model host and the expansion tests' stand-in
# model server.
if(TARGET ambermoxel AND TARGET moxel_qt_host AND TARGET moxel-expansion-llama-server)
  file(GLOB _kb_program CONFIGURE_DEPENDS ${_kb_dir}/program/*Test.cpp)
  add_executable(test_keyboard_program ${_kb_program})
  target_link_libraries(test_keyboard_program PRIVATE MoxelTestSupport GTest::gtest_main ${X11_LIBRARIES})
  target_compile_definitions(test_keyboard_program PRIVATE MOXEL_APP_PROGRAM="$<TARGET_FILE:ambermoxel>"
    MOXEL_QT_HOST="$<TARGET_FILE:moxel_qt_host>" MOXEL_MODEL_HOST="$<TARGET_FILE:moxel-model-host>"
    MOXEL_STANDIN_SERVER="$<TARGET_FILE:moxel-expansion-llama-server>")
  add_dependencies(test_keyboard_program ambermoxel moxel_qt_host moxel-model-host moxel-expansion-llama-server)
  moxel_desktop_suites(test_keyboard_program "keyboard;desktop" ${_kb_program})
endif()
