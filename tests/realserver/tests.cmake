# The real model server: llama.cpp's llama-server, built from its pinned source by
# scripts/llama-server.sh (or taken from that script's cache), and a tiny random-weight model
# made at test time from the same source. Label "realserver".
set(realserver_dir ${CMAKE_CURRENT_SOURCE_DIR}/realserver)
set(realserver_data ${CMAKE_CURRENT_BINARY_DIR}/realserver-data)

# Puts llama-server beside the model host and makes the model; every real-server test needs it.
add_test(NAME realserver.setup
  COMMAND ${realserver_dir}/setup.sh $<TARGET_FILE_DIR:moxel-model-host> ${realserver_data})
set_tests_properties(realserver.setup PROPERTIES FIXTURES_SETUP realserver LABELS realserver TIMEOUT 3600)

file(GLOB realserver_sources CONFIGURE_DEPENDS ${realserver_dir}/*Test.cpp)
add_executable(test_realserver ${realserver_sources} ${realserver_dir}/RealServerFixture.cpp)
target_link_libraries(test_realserver PRIVATE MoxelSecondUser MoxelTestSupport GTest::gtest_main)
target_include_directories(test_realserver PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/security)
target_compile_definitions(test_realserver PRIVATE
  MOXEL_SECOND_USER_PATH="$<TARGET_FILE:moxel-second-user>"
  MOXEL_MODEL_HOST_PATH="$<TARGET_FILE:moxel-model-host>"
  MOXEL_HOST_PARENT_PATH="$<TARGET_FILE:moxel-standin-host-parent>"
  MOXEL_REALSERVER_DATA="${realserver_data}"
  MOXEL_BUILD_DIR="${CMAKE_BINARY_DIR}")
add_dependencies(test_realserver moxel-model-host moxel-standin-host-parent moxel-second-user)
# The installed tree's test installs the program too.
if(TARGET ambermoxel)
  add_dependencies(test_realserver ambermoxel)
endif()
gtest_discover_tests(test_realserver DISCOVERY_MODE PRE_TEST
  PROPERTIES LABELS realserver TIMEOUT 300 ENVIRONMENT MOXEL_UNDER_TESTS=1 FIXTURES_REQUIRED realserver
  RESOURCE_GROUPS ${MOXEL_TEST_SHARES})

# The main road once with the built-in source on the real server and the tiny model: the
# program types into the Qt host's field what the model suggests (gibberish; its words are not
# checked, only that a suggestion shows and is taken).
find_package(X11)
if(TARGET ambermoxel AND TARGET moxel_qt_host AND TARGET moxel_gtk_host AND X11_FOUND)
  set(_realroad ${realserver_dir}/desktop/MainRoadRealServerSuite.cpp)
  add_executable(test_realserver_desktop ${_realroad} ${CMAKE_CURRENT_SOURCE_DIR}/mainroad/MainRoadFixture.cpp)
  target_include_directories(test_realserver_desktop PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/mainroad)
  target_link_libraries(test_realserver_desktop PRIVATE MoxelTestSupport GTest::gtest_main ${X11_LIBRARIES})
  target_compile_definitions(test_realserver_desktop PRIVATE
    MOXEL_APP_PROGRAM="$<TARGET_FILE:ambermoxel>"
    MOXEL_MODEL_HOST="$<TARGET_FILE:moxel-model-host>"
    MOXEL_STANDIN_SERVER="$<TARGET_FILE_DIR:moxel-model-host>/llama-server"
    MOXEL_REAL_MODEL="${realserver_data}/tiny.gguf"
    MOXEL_QT_HOST="$<TARGET_FILE:moxel_qt_host>"
    MOXEL_GTK_HOST="$<TARGET_FILE:moxel_gtk_host>")
  add_dependencies(test_realserver_desktop ambermoxel moxel_qt_host moxel_gtk_host moxel-model-host)
  moxel_desktop_suites(test_realserver_desktop "realserver;desktop;mainroad" ${_realroad})
  if(TEST realserver_desktop.MainRoadRealServer)
    set_tests_properties(realserver_desktop.MainRoadRealServer PROPERTIES TIMEOUT 420 FIXTURES_REQUIRED realserver)
  endif()
endif()
