# The updater: a feed and builds served on loopback, signed with the openssl command line; the
# application's updater through the real app model, with the install helper run by a stand-in
# pkexec.
file(GLOB _updater_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/updater/*.cpp)
moxel_test_area(updater SOURCES ${_updater_sources} LIBS AmberMoxelApp LABELS shell)
add_dependencies(test_updater ambermoxel-update-install)
target_compile_definitions(test_updater PRIVATE MOXEL_UPDATE_HELPER="$<TARGET_FILE:ambermoxel-update-install>"
  MOXEL_QMLLINT="/usr/lib/qt6/bin/qmllint")
