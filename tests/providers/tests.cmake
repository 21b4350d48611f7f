# The provider tests, and the check of the request bodies against the providers' own client
# libraries (node and npm where present).
moxel_test_area(providers)

add_executable(moxel_provider_bodies ${CMAKE_CURRENT_SOURCE_DIR}/providers/typescript/Bodies.cpp)
target_link_libraries(moxel_provider_bodies PRIVATE AmberMoxelCore)
add_test(NAME ProviderBodies.TypeCheckedByTheClientLibraries
         COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/providers/typescript/check.sh $<TARGET_FILE:moxel_provider_bodies>
                 ${CMAKE_CURRENT_BINARY_DIR}/provider-bodies)
set_tests_properties(ProviderBodies.TypeCheckedByTheClientLibraries PROPERTIES LABELS providers SKIP_RETURN_CODE 77
                     TIMEOUT 600)
