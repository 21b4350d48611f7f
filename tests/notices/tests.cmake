# The notice center on manual clocks; the desktop's notifications against a stand-in notification
# server on a session bus of the test's own (a dbus-daemon it starts), or one that bus starts on
# demand; the app model's notices reaching both.
find_package(Qt6 REQUIRED COMPONENTS Core DBus)
# The stand-in notification server, which the sharing tests use too: compiled once.
add_library(MoxelNotificationStandIn STATIC ${CMAKE_CURRENT_SOURCE_DIR}/notices/NotificationStandIn.cpp)
target_include_directories(MoxelNotificationStandIn PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(MoxelNotificationStandIn PUBLIC MoxelTestSupport Qt6::DBus)
file(GLOB _notices_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/notices/*.cpp)
list(REMOVE_ITEM _notices_sources ${CMAKE_CURRENT_SOURCE_DIR}/notices/NotificationStandIn.cpp)
moxel_test_area(notices SOURCES ${_notices_sources} LIBS MoxelNotificationStandIn AmberMoxelApp Qt6::DBus LABELS pipeline)

# A notification server for the bus to start on demand (from a service file a test writes).
add_executable(moxel_activated_notifications ${CMAKE_CURRENT_SOURCE_DIR}/notices/activated-server/main.cpp)
target_link_libraries(moxel_activated_notifications PRIVATE Qt6::Core Qt6::DBus)
target_compile_definitions(test_notices INTERFACE MOXEL_ACTIVATED_SERVER="$<TARGET_FILE:moxel_activated_notifications>")
add_dependencies(test_notices moxel_activated_notifications)
# The file reveal test catches opened folders with a slot of its own.
set_target_properties(test_notices PROPERTIES AUTOMOC ON)
