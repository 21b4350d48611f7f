# The updater: a feed and builds served on loopback, signed with the openssl command line.
file(GLOB _updater_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/updater/*.cpp)
moxel_test_area(updater SOURCES ${_updater_sources} LABELS shell)
