# Template expansion on the typing road, through the real app model with stand-ins for the
# desktop (tests/appmodel/AppModelRoad.h).
file(GLOB _expansion_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/expansion/*Test.cpp)
moxel_test_area(expansion SOURCES ${_expansion_sources} LIBS AmberMoxelApp)

# On a desktop of its own: the program typing templates into the Qt host's field, with the model
# host and the stand-in model server.
include(${CMAKE_CURRENT_SOURCE_DIR}/DesktopSuites.cmake)
find_package(X11)
if(TARGET ambermoxel AND TARGET moxel_qt_host AND X11_FOUND)
  # The model server the program's model host starts: the model host tests' stand-in.
  add_executable(moxel-expansion-llama-server $<TARGET_OBJECTS:MoxelStandInServer>
    ${CMAKE_CURRENT_SOURCE_DIR}/modelhost/standin/GuidedReplies.cpp)
  set_target_properties(moxel-expansion-llama-server PROPERTIES OUTPUT_NAME llama-server
    RUNTIME_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/expansion-standin)
  target_link_libraries(moxel-expansion-llama-server PRIVATE PkgConfig::HTTPLIB nlohmann_json::nlohmann_json Threads::Threads)
  file(GLOB _expansion_desktop CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/expansion/desktop/*Test.cpp)
  add_executable(test_expansion_desktop ${_expansion_desktop})
  target_link_libraries(test_expansion_desktop PRIVATE MoxelTestSupport GTest::gtest_main ${X11_LIBRARIES})
  target_compile_definitions(test_expansion_desktop PRIVATE MOXEL_APP_PROGRAM="$<TARGET_FILE:ambermoxel>"
    MOXEL_QT_HOST="$<TARGET_FILE:moxel_qt_host>" MOXEL_MODEL_HOST="$<TARGET_FILE:moxel-model-host>"
    MOXEL_STANDIN_SERVER="$<TARGET_FILE:moxel-expansion-llama-server>")
  add_dependencies(test_expansion_desktop ambermoxel moxel_qt_host moxel-model-host moxel-expansion-llama-server)
  moxel_desktop_suites(test_expansion_desktop "expansion;desktop" ${_expansion_desktop})
endif()
