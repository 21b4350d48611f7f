# The inference center: Qt Core objects driven on a manual main queue, against the model host with
# the stand-in model server, and the Ollama and cloud stand-ins on loopback.
set(inference_dir ${CMAKE_CURRENT_SOURCE_DIR}/inference)
file(GLOB inference_sources CONFIGURE_DEPENDS ${inference_dir}/*.cpp)
if(inference_sources)
  moxel_test_area(inference SOURCES ${inference_sources} LIBS MoxelHostFixture AmberMoxelApp OpenSSL::Crypto)
  target_include_directories(test_inference INTERFACE ${CMAKE_CURRENT_SOURCE_DIR}/modelhost)
  add_dependencies(test_inference moxel-model-host moxel-standin-llama-server)
  target_compile_definitions(test_inference INTERFACE
    MOXEL_MODEL_HOST_PATH="$<TARGET_FILE:moxel-model-host>"
    MOXEL_STANDIN_SERVER_PATH="$<TARGET_FILE:moxel-standin-llama-server>")
endif()
