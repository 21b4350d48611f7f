# Security: what another local user can reach. The tests act as a second user through the
# moxel-second-user helper, started with setpriv under an unprivileged uid (they need root and
# are skipped without it), against the real model host with the stand-in server.
set(security_dir ${CMAKE_CURRENT_SOURCE_DIR}/security)
add_executable(moxel-second-user ${security_dir}/helper/SecondUser.cpp)
file(GLOB security_sources CONFIGURE_DEPENDS ${security_dir}/*.cpp)
moxel_test_area(security SOURCES ${security_sources} ${CMAKE_CURRENT_SOURCE_DIR}/modelhost/HostFixture.cpp
  LIBS AmberMoxelApp)
target_include_directories(test_security PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/modelhost)
add_dependencies(test_security moxel-second-user moxel-model-host moxel-standin-llama-server)
target_compile_definitions(test_security PRIVATE
  MOXEL_SECOND_USER_PATH="$<TARGET_FILE:moxel-second-user>"
  MOXEL_MODEL_HOST_PATH="$<TARGET_FILE:moxel-model-host>"
  MOXEL_STANDIN_SERVER_PATH="$<TARGET_FILE:moxel-standin-llama-server>")
