# The notice center on manual clocks; the desktop's notifications against a stand-in notification
# server on a session bus of the test's own (a dbus-daemon it starts); the app model's notices
# reaching both.
find_package(Qt6 REQUIRED COMPONENTS Core DBus)
file(GLOB _notices_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/notices/*.cpp)
moxel_test_area(notices SOURCES ${_notices_sources} LIBS AmberMoxelApp Qt6::DBus LABELS pipeline)
