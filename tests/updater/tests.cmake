# The updater: a feed and builds served on loopback, signed with the openssl command line; the
# application's updater through the real app model, with the install helper run by a stand-in
# pkexec. The install helper's own tests run it as root in a temporary tree (skipped without root).
file(GLOB _updater_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/updater/*.cpp)
moxel_test_area(updater SOURCES ${_updater_sources} LIBS AmberMoxelApp Qt6::Test LABELS shell security)
# The helper with the trust of the temporary tree it is copied into.
add_executable(moxel-test-update-install ${CMAKE_CURRENT_SOURCE_DIR}/updater/helper/TestUpdateInstall.cpp)
target_link_libraries(moxel-test-update-install PRIVATE AmberMoxelCore)
add_dependencies(test_updater moxel-test-update-install ambermoxel-update-install)
target_compile_definitions(test_updater INTERFACE MOXEL_TEST_UPDATE_HELPER="$<TARGET_FILE:moxel-test-update-install>"
  MOXEL_UPDATE_HELPER="$<TARGET_FILE:ambermoxel-update-install>"
  MOXEL_QMLLINT="/usr/lib/qt6/bin/qmllint")
