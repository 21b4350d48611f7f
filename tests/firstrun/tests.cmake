# The first run and the main window: the wizard's steps, moves and frame over a real app model
# offscreen, every view loaded without a warning and qmllint-clean, the pictures of each step
# against the reviewed references; on a desktop of its own, the real program started as a new
# user and taken through the wizard with xdotool to a suggestion in the Qt host's field, and
# once with the built-in model downloaded from the loopback hub stand-in.
include(${CMAKE_CURRENT_SOURCE_DIR}/DesktopSuites.cmake)

set(_firstrun_dir ${CMAKE_CURRENT_SOURCE_DIR}/firstrun)
file(GLOB _firstrun_unit CONFIGURE_DEPENDS ${_firstrun_dir}/*Test.cpp)
moxel_test_area(firstrun SOURCES ${_firstrun_unit} LIBS AmberMoxelApp)
target_compile_definitions(test_firstrun INTERFACE MOXEL_QMLLINT="/usr/lib/qt6/bin/qmllint"
  MOXEL_FIRSTRUN_REFERENCES="${_firstrun_dir}/reference")

find_package(X11)
file(GLOB _firstrun_desktop CONFIGURE_DEPENDS ${_firstrun_dir}/desktop/*Test.cpp)
if(_firstrun_desktop AND TARGET ambermoxel AND TARGET moxel_qt_host AND X11_FOUND)
  add_executable(test_firstrun_desktop ${_firstrun_desktop})
  target_link_libraries(test_firstrun_desktop PRIVATE MoxelTestSupport GTest::gtest_main ${X11_LIBRARIES})
  target_compile_definitions(test_firstrun_desktop PRIVATE
    MOXEL_APP_PROGRAM="$<TARGET_FILE:ambermoxel>"
    MOXEL_QT_HOST="$<TARGET_FILE:moxel_qt_host>"
    MOXEL_ATSPI_FIND="${_firstrun_dir}/desktop/atspi_find.py"
    MOXEL_README="${CMAKE_SOURCE_DIR}/README.md"
    MOXEL_MODEL_HOST="$<TARGET_FILE:moxel-model-host>"
    MOXEL_MODEL_SERVER="$<TARGET_FILE_DIR:moxel-model-host>/llama-server"
    MOXEL_REAL_MODEL="${CMAKE_CURRENT_BINARY_DIR}/realserver-data/tiny.gguf")
  add_dependencies(test_firstrun_desktop ambermoxel moxel_qt_host moxel-model-host)
  moxel_desktop_suites(test_firstrun_desktop "firstrun;desktop" ${_firstrun_desktop})
  foreach(_suite FirstRunDesktop FirstRunBuiltInDesktop)
    if(TEST firstrun_desktop.${_suite})
      set_tests_properties(firstrun_desktop.${_suite} PROPERTIES TIMEOUT 420)
    endif()
  endforeach()
  # The built-in source's download is loaded by the real model server and the tiny model the
  # real-server setup makes.
  if(TEST firstrun_desktop.FirstRunBuiltInDesktop)
    set_tests_properties(firstrun_desktop.FirstRunBuiltInDesktop PROPERTIES FIXTURES_REQUIRED realserver)
  endif()
endif()
