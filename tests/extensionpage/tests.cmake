# An extension's page and its consent alert over the real views offscreen.
find_package(Qt6 REQUIRED COMPONENTS Test)
set(_extensionpage_dir ${CMAKE_CURRENT_SOURCE_DIR}/extensionpage)
file(GLOB _extensionpage_sources CONFIGURE_DEPENDS ${_extensionpage_dir}/*Test.cpp)
moxel_test_area(extensionpage SOURCES ${_extensionpage_sources} LIBS AmberMoxelApp Qt6::Test)
target_compile_definitions(test_extensionpage INTERFACE MOXEL_EXTENSIONPAGE_REFERENCES="${_extensionpage_dir}/reference")
