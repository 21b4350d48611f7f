# The layer and folder check (cmake/CheckLayers.cmake) on fixture trees.
add_test(NAME layer_check
  COMMAND ${CMAKE_COMMAND} -DSOURCE=${CMAKE_CURRENT_SOURCE_DIR}/layers
    -DWORK=${CMAKE_CURRENT_BINARY_DIR}/layers -DMOXEL_CMAKE_DIR=${PROJECT_SOURCE_DIR}/cmake
    -DGENERATOR=${CMAKE_GENERATOR} -P ${CMAKE_CURRENT_SOURCE_DIR}/layers/CheckFixtures.cmake)
set_tests_properties(layer_check PROPERTIES LABELS layers TIMEOUT 120)
