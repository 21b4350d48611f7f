# The own editors with inline guesses and the sample lines: Qt without a display (offscreen,
# software Quick); timers are fired by hand.
find_package(Qt6 REQUIRED COMPONENTS Core Gui Qml Quick)
file(GLOB _ghost_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/ghost/*.cpp)
moxel_test_area(ghost SOURCES ${_ghost_sources} LIBS AmberMoxelApp Qt6::Gui Qt6::Quick LABELS overlay)
target_compile_definitions(test_ghost INTERFACE MOXEL_QMLLINT="/usr/lib/qt6/bin/qmllint")
