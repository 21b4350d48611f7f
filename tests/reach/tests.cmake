# The reach suite: the real program in applications from Debian's archive (text editors, a word
# processor, a spreadsheet, two browsers, a terminal), each on a desktop of its own with a window
# manager and the accessibility bus, typed into through xdotool, with an Ollama stand-in that
# answers at once.
include(${CMAKE_CURRENT_SOURCE_DIR}/DesktopSuites.cmake)

set(_reach_dir ${CMAKE_CURRENT_SOURCE_DIR}/reach)

find_package(X11)
pkg_check_modules(REACH_ATSPI IMPORTED_TARGET atspi-2)
if(TARGET ambermoxel AND X11_FOUND AND REACH_ATSPI_FOUND)
  # Shared with the reach benchmark.
  add_library(MoxelReachDesk STATIC ${_reach_dir}/ReachDesk.cpp)
  target_compile_options(MoxelReachDesk PRIVATE ${MOXEL_TESTS_TIMED})
  target_link_libraries(MoxelReachDesk PUBLIC MoxelTestSupport PkgConfig::REACH_ATSPI ${X11_LIBRARIES})
  target_compile_definitions(MoxelReachDesk PUBLIC MOXEL_APP_PROGRAM="$<TARGET_FILE:ambermoxel>")
  add_dependencies(MoxelReachDesk ambermoxel)
  # The accessibility tests' Qt host, as an editor that reports phantom focus.
  if(TARGET moxel_qt_host)
    target_compile_definitions(MoxelReachDesk PUBLIC MOXEL_QT_HOST="$<TARGET_FILE:moxel_qt_host>")
    add_dependencies(MoxelReachDesk moxel_qt_host)
  endif()

  add_executable(test_reach_desktop ${_reach_dir}/ReachTest.cpp ${_reach_dir}/ReachWrapTest.cpp)
  target_link_libraries(test_reach_desktop PRIVATE MoxelReachDesk GTest::gtest_main)
  moxel_desktop_suites(test_reach_desktop "reach;desktop" ENVIRONMENT "MOXEL_DESKTOP_WM=openbox"
    ${_reach_dir}/ReachTest.cpp ${_reach_dir}/ReachWrapTest.cpp)
  # This one is about a desktop without a window manager.
  if(TEST reach_desktop.ReachWithoutWindowManager)
    set_tests_properties(reach_desktop.ReachWithoutWindowManager PROPERTIES ENVIRONMENT "MOXEL_DESKTOP_WM=")
  endif()
  # An application's start takes seconds (a browser's up to a minute on a loaded machine).
  foreach(_suite ReachMousepad ReachGedit ReachGnomeTextEditor ReachFeatherpad ReachKwrite ReachKate ReachWriter
                 ReachFirefox ReachChromium ReachWithoutWindowManager ReachTerminal ReachTerminalBlockCursor ReachCalc ReachCalcCell
                 ReachPhantomFocus ReachPassingCells ReachQtHost ReachScreenTerminal ReachScreenTerminalEdge ReachDefaultXterm)
    if(TEST reach_desktop.${_suite})
      set_tests_properties(reach_desktop.${_suite} PROPERTIES TIMEOUT 600)
    endif()
  endforeach()

  # Templates typed for their triggers, walked and filled on the card, in a GTK editor and a
  # browser's textarea.
  add_executable(test_reach_templates ${_reach_dir}/ReachTemplatesTest.cpp)
  target_link_libraries(test_reach_templates PRIVATE MoxelReachDesk GTest::gtest_main)
  moxel_desktop_suites(test_reach_templates "reach;desktop" ENVIRONMENT "MOXEL_DESKTOP_WM=openbox"
    ${_reach_dir}/ReachTemplatesTest.cpp)
  foreach(_suite ReachTemplatesMousepad ReachTemplatesFirefox)
    if(TEST reach_templates.${_suite})
      set_tests_properties(reach_templates.${_suite} PROPERTIES TIMEOUT 900)
    endif()
  endforeach()
else()
  message(STATUS "Reach desktop tests left out: the program, X11 or AT-SPI is missing")
endif()

# Terminals: a VTE terminal's shell line read through the accessibility bus phrase after
# phrase, and xterm's lines read from the screen.
if(TARGET MoxelReachDesk)
  set(_reach_terminal_sources ${_reach_dir}/ReachTerminalReadTest.cpp ${_reach_dir}/ReachScreenTerminalLinesTest.cpp)
  list(APPEND _reach_terminal_sources ${_reach_dir}/ReachScreenEditorTest.cpp)  # an editor read from the screen
  add_executable(test_reach_terminal_desktop ${_reach_terminal_sources})
  target_link_libraries(test_reach_terminal_desktop PRIVATE MoxelReachDesk GTest::gtest_main)
  moxel_desktop_suites(test_reach_terminal_desktop "reach;desktop" ENVIRONMENT "MOXEL_DESKTOP_WM=openbox"
    ${_reach_terminal_sources})
  foreach(_suite ReachTerminalRead ReachScreenTerminalLines ReachScreenTerminalBlockLines)
    set_tests_properties(reach_terminal_desktop.${_suite} PROPERTIES TIMEOUT 600)
  endforeach()
endif()

# The reader's questions to the applications, counted as they go out on the bus.
if(TARGET MoxelReachDesk)
  add_executable(test_reach_read_desktop ${_reach_dir}/ReachReadTripsTest.cpp)
  target_link_libraries(test_reach_read_desktop PRIVATE MoxelReachDesk AmberMoxelApp GTest::gtest_main ${CMAKE_DL_LIBS})
  moxel_desktop_suites(test_reach_read_desktop "reach;desktop" ENVIRONMENT "MOXEL_DESKTOP_WM=openbox"
    ${_reach_dir}/ReachReadTripsTest.cpp)
  foreach(_suite ReachReadTrips ReachReadTripsGnomeTextEditor ReachReadTripsWriter ReachReadTripsCalc
                 ReachReadTripsFirefox)
    set_tests_properties(reach_read_desktop.${_suite} PROPERTIES TIMEOUT 600)
  endforeach()
endif()

# The caret menus, selection actions and typo fixes in three of the applications.
if(TARGET MoxelReachDesk)
  add_executable(test_reach_caret_desktop ${_reach_dir}/ReachCaretTest.cpp)
  target_link_libraries(test_reach_caret_desktop PRIVATE MoxelReachDesk GTest::gtest_main)
  moxel_desktop_suites(test_reach_caret_desktop "reach;desktop" ENVIRONMENT "MOXEL_DESKTOP_WM=openbox"
    ${_reach_dir}/ReachCaretTest.cpp)
  foreach(_suite ReachCaretMousepad ReachCaretFirefox ReachCaretWriter)
    set_tests_properties(reach_caret_desktop.${_suite} PROPERTIES TIMEOUT 900)
  endforeach()
endif()
