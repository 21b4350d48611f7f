# The template editor: the field picker, the badged text and its round trip over real texts,
# the editor's coordinator and undo steps, the draft and its saving against a real store (core);
# the editor page in the real main window offscreen (no warning, qmllint clean, pictures).
find_package(Qt6 REQUIRED COMPONENTS Core Gui Qml Quick Test)
set(_templateeditor_dir ${CMAKE_CURRENT_SOURCE_DIR}/templateeditor)
file(GLOB _templateeditor_unit CONFIGURE_DEPENDS ${_templateeditor_dir}/*Test.cpp)
moxel_test_area(templateeditor SOURCES ${_templateeditor_unit} LIBS AmberMoxelApp Qt6::Gui Qt6::Quick Qt6::Test)
target_compile_definitions(test_templateeditor INTERFACE MOXEL_QMLLINT="/usr/lib/qt6/bin/qmllint"
  MOXEL_TEMPLATEEDITOR_REFERENCES="${_templateeditor_dir}/reference")

# On a desktop of its own: the real program's editor driven with xdotool.
include(${CMAKE_CURRENT_SOURCE_DIR}/DesktopSuites.cmake)
find_package(X11)
file(GLOB _templateeditor_desktop CONFIGURE_DEPENDS ${_templateeditor_dir}/desktop/*Test.cpp)
if(_templateeditor_desktop AND TARGET ambermoxel AND X11_FOUND)
  add_executable(test_templateeditor_desktop ${_templateeditor_desktop})
  target_link_libraries(test_templateeditor_desktop PRIVATE MoxelTestSupport GTest::gtest_main ${X11_LIBRARIES})
  target_compile_definitions(test_templateeditor_desktop PRIVATE
    MOXEL_APP_PROGRAM="$<TARGET_FILE:ambermoxel>"
    MOXEL_ATSPI_ELEMENTS="${CMAKE_CURRENT_SOURCE_DIR}/firstrun/desktop/atspi_find.py --text")
  add_dependencies(test_templateeditor_desktop ambermoxel)
  moxel_desktop_suites(test_templateeditor_desktop "templateeditor;desktop" ${_templateeditor_desktop})
endif()
