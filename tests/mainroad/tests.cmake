# End-to-end tests of the application program: it runs for real on a desktop of its own (one
# Xvfb, D-Bus and accessibility session per suite) with our Qt and GTK host programs, typed
# into through xdotool, with the built-in model source (model host + stand-in model server) or
# an Ollama stand-in.
include(${CMAKE_CURRENT_SOURCE_DIR}/DesktopSuites.cmake)

set(_mainroad_dir ${CMAKE_CURRENT_SOURCE_DIR}/mainroad)

find_package(X11)
# The model host is defined elsewhere; its path and dependency are resolved when the build is
# generated.
if(TARGET ambermoxel AND TARGET moxel_qt_host AND TARGET moxel_gtk_host AND X11_FOUND)
  # The model server the program's model host starts: the model host tests' stand-in, built to
  # answer with the start each request forces.
  add_executable(moxel-mainroad-llama-server $<TARGET_OBJECTS:MoxelStandInServer>
    ${CMAKE_CURRENT_SOURCE_DIR}/modelhost/standin/GuidedReplies.cpp)
  set_target_properties(moxel-mainroad-llama-server PROPERTIES OUTPUT_NAME llama-server
    RUNTIME_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/mainroad-standin)
  target_link_libraries(moxel-mainroad-llama-server PRIVATE PkgConfig::HTTPLIB nlohmann_json::nlohmann_json Threads::Threads)

  file(GLOB _mainroad_tests CONFIGURE_DEPENDS ${_mainroad_dir}/*Test.cpp)
  add_executable(test_mainroad_desktop ${_mainroad_tests} ${_mainroad_dir}/MainRoadFixture.cpp)
  target_link_libraries(test_mainroad_desktop PRIVATE MoxelTestSupport GTest::gtest_main ${X11_LIBRARIES})
  target_compile_definitions(test_mainroad_desktop PRIVATE
    MOXEL_APP_PROGRAM="$<TARGET_FILE:ambermoxel>"
    MOXEL_MODEL_HOST="$<TARGET_FILE:moxel-model-host>"
    MOXEL_STANDIN_SERVER="$<TARGET_FILE:moxel-mainroad-llama-server>"
    MOXEL_QT_HOST="$<TARGET_FILE:moxel_qt_host>"
    MOXEL_GTK_HOST="$<TARGET_FILE:moxel_gtk_host>")
  add_dependencies(test_mainroad_desktop ambermoxel moxel_qt_host moxel_gtk_host moxel-model-host
    moxel-mainroad-llama-server)

  moxel_desktop_suites(test_mainroad_desktop "pipeline;desktop;mainroad" ${_mainroad_tests})
  # Each suite starts the program and its model source once and types a few dozen words.
  foreach(_suite MainRoadQt MainRoadGtk MainRoadOllama)
    if(TEST mainroad_desktop.${_suite})
      set_tests_properties(mainroad_desktop.${_suite} PROPERTIES TIMEOUT 420)
    endif()
  endforeach()
else()
  message(STATUS "Main-road desktop tests left out: the program, a host program or X11 is missing")
endif()
