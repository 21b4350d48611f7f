# Marks tests: the notes of typo fixes in fields, the pencil stroke, and the fix mark under the
# words just fixed (its window offscreen on Qt Quick's software renderer: no warning, qmllint
# clean), measured and told through the road's marks port; the words left unmarked (the word
# being typed, the writer's template triggers) in fields and in the scratchpad.
find_package(Qt6 REQUIRED COMPONENTS Core Gui Qml Quick)
file(GLOB _marks_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/marks/*.cpp)
moxel_test_area(marks SOURCES ${_marks_sources} LIBS AmberMoxelApp Qt6::Gui Qt6::Qml Qt6::Quick)

# On a desktop of its own: the program fixing a typo typed into the Qt and GTK hosts' fields,
# its fix mark found in the screen's pixels under the word; the count pill's shadow margins
# letting the pointer through to a window beneath, under a compositor.
include(${CMAKE_CURRENT_SOURCE_DIR}/DesktopSuites.cmake)
find_package(X11)
if(TARGET ambermoxel AND TARGET moxel_qt_host AND TARGET moxel_gtk_host AND X11_FOUND)
  file(GLOB _marks_desktop CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/marks/desktop/*Test.cpp)
  add_executable(test_marks_desktop ${_marks_desktop})
  target_link_libraries(test_marks_desktop PRIVATE MoxelTestSupport GTest::gtest_main ${X11_LIBRARIES})
  target_compile_definitions(test_marks_desktop PRIVATE MOXEL_APP_PROGRAM="$<TARGET_FILE:ambermoxel>"
    MOXEL_QT_HOST="$<TARGET_FILE:moxel_qt_host>" MOXEL_GTK_HOST="$<TARGET_FILE:moxel_gtk_host>")
  add_dependencies(test_marks_desktop ambermoxel moxel_qt_host moxel_gtk_host)
  moxel_desktop_suites(test_marks_desktop "marks;desktop" ${_marks_desktop})
endif()
