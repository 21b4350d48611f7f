# Security: what another local user can reach. The tests act as a second user through the
# moxel-second-user helper, started with setpriv under an unprivileged uid (they need root and
# are skipped without it), against the real model host with the stand-in server. The core's
# tests and the application's (app/) are two programs, both under the label "security".
set(security_dir ${CMAKE_CURRENT_SOURCE_DIR}/security)
add_executable(moxel-second-user ${security_dir}/helper/SecondUser.cpp)
# The second user's side of the tests, which the real-server tests use too: compiled once.
add_library(MoxelSecondUser STATIC ${security_dir}/SecondUser.cpp)
target_include_directories(MoxelSecondUser PUBLIC ${security_dir})
target_link_libraries(MoxelSecondUser PUBLIC MoxelTestSupport)
target_compile_definitions(MoxelSecondUser PRIVATE MOXEL_SECOND_USER_PATH="$<TARGET_FILE:moxel-second-user>")
file(GLOB security_sources CONFIGURE_DEPENDS ${security_dir}/*.cpp)
list(REMOVE_ITEM security_sources ${security_dir}/SecondUser.cpp)
moxel_test_area(security SOURCES ${security_sources} LIBS MoxelHostFixture MoxelSecondUser)
file(GLOB security_app_sources CONFIGURE_DEPENDS ${security_dir}/app/*.cpp)
add_executable(test_security_app ${security_app_sources})
target_link_libraries(test_security_app PRIVATE MoxelSecondUser MoxelTestSupport GTest::gtest_main AmberMoxelApp)
# The real program, for the cache of its compiled views.
target_compile_definitions(test_security_app PRIVATE MOXEL_PROGRAM="$<TARGET_FILE:ambermoxel>")
add_dependencies(test_security_app ambermoxel)
gtest_discover_tests(test_security_app DISCOVERY_MODE PRE_TEST
  PROPERTIES LABELS "security" TIMEOUT 120 ENVIRONMENT MOXEL_UNDER_TESTS=1 RESOURCE_GROUPS ${MOXEL_TEST_SHARES})
foreach(target test_security test_security_app)
  # test_security carries its area's settings to the program that holds it.
  set(_scope PRIVATE)
  if(target STREQUAL "test_security")
    set(_scope INTERFACE)
  endif()
  target_include_directories(${target} ${_scope} ${CMAKE_CURRENT_SOURCE_DIR}/modelhost ${security_dir})
  add_dependencies(${target} moxel-second-user)
  target_compile_definitions(${target} ${_scope} MOXEL_SECOND_USER_PATH="$<TARGET_FILE:moxel-second-user>")
endforeach()
add_dependencies(test_security moxel-model-host moxel-standin-llama-server)
target_compile_definitions(test_security INTERFACE
  MOXEL_MODEL_HOST_PATH="$<TARGET_FILE:moxel-model-host>"
  MOXEL_STANDIN_SERVER_PATH="$<TARGET_FILE:moxel-standin-llama-server>")
