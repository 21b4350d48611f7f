# The Model page over a real app model offscreen: the built-in rows and the wizard's download
# card following a real download from the loopback model hub stand-in (the meter moving, then
# the model ready), a hub that can't be reached, and the Ollama and cloud sections.
file(GLOB _modelpage_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/modelpage/*Test.cpp)
moxel_test_area(modelpage SOURCES ${_modelpage_sources} LIBS MoxelHostFixture AmberMoxelApp)
# A copy of the model host, without a model server beside it, for a model that cannot start.
target_include_directories(test_modelpage INTERFACE ${CMAKE_CURRENT_SOURCE_DIR}/modelhost)
add_dependencies(test_modelpage moxel-model-host moxel-standin-llama-server)
target_compile_definitions(test_modelpage INTERFACE
  MOXEL_MODEL_HOST_PATH="$<TARGET_FILE:moxel-model-host>"
  MOXEL_STANDIN_SERVER_PATH="$<TARGET_FILE:moxel-standin-llama-server>")
