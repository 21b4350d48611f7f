# Template store tests: its files on real temporary folders, the synced folder and conflict
# copies, team packs, the contact card, two stores in two processes on synced folders, and the
# store inside the real app model. The peer program is one of those processes.
add_executable(templatestore_peer ${CMAKE_CURRENT_SOURCE_DIR}/templatestore/peer/TemplateStorePeer.cpp)
target_link_libraries(templatestore_peer PRIVATE AmberMoxelCore)
file(GLOB _templatestore_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/templatestore/*Test.cpp)
moxel_test_area(templatestore SOURCES ${_templatestore_sources} LIBS AmberMoxelApp)
target_compile_definitions(test_templatestore INTERFACE MOXEL_TEMPLATESTORE_PEER="$<TARGET_FILE:templatestore_peer>")
add_dependencies(test_templatestore templatestore_peer)
