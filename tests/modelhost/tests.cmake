# The model host area: the host and the runtime against a stand-in model server named
# "llama-server" that the tests put beside a copy of the host in a temporary folder.
set(modelhost_dir ${CMAKE_CURRENT_SOURCE_DIR}/modelhost)

add_executable(moxel-standin-llama-server $<TARGET_OBJECTS:MoxelStandInServer> ${modelhost_dir}/standin/PlainReplies.cpp)
set_target_properties(moxel-standin-llama-server PROPERTIES OUTPUT_NAME llama-server
  RUNTIME_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/modelhost-standin)
target_link_libraries(moxel-standin-llama-server PRIVATE PkgConfig::HTTPLIB nlohmann_json::nlohmann_json Threads::Threads)

add_executable(moxel-standin-host-parent ${modelhost_dir}/standin/HostParent.cpp)
set_target_properties(moxel-standin-host-parent PROPERTIES OUTPUT_NAME host-parent
  RUNTIME_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/modelhost-standin)

# The host fixture, which the inference, model page and security tests use too: compiled once.
add_library(MoxelHostFixture STATIC ${modelhost_dir}/HostFixture.cpp)
target_include_directories(MoxelHostFixture PUBLIC ${modelhost_dir})
target_link_libraries(MoxelHostFixture PUBLIC MoxelTestSupport)
target_compile_definitions(MoxelHostFixture PRIVATE
  MOXEL_MODEL_HOST_PATH="$<TARGET_FILE:moxel-model-host>"
  MOXEL_STANDIN_SERVER_PATH="$<TARGET_FILE:moxel-standin-llama-server>")

file(GLOB modelhost_sources CONFIGURE_DEPENDS ${modelhost_dir}/*.cpp)
list(REMOVE_ITEM modelhost_sources ${modelhost_dir}/HostFixture.cpp)
moxel_test_area(modelhost SOURCES ${modelhost_sources} LIBS MoxelHostFixture OpenSSL::Crypto LABELS inference)
add_dependencies(test_modelhost moxel-model-host moxel-standin-llama-server moxel-standin-host-parent)
target_compile_definitions(test_modelhost INTERFACE
  MOXEL_MODEL_HOST_PATH="$<TARGET_FILE:moxel-model-host>"
  MOXEL_STANDIN_SERVER_PATH="$<TARGET_FILE:moxel-standin-llama-server>"
  MOXEL_HOST_PARENT_PATH="$<TARGET_FILE:moxel-standin-host-parent>")
