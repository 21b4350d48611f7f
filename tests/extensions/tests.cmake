# Extension tests. The hostile-input ones (Hostile*.cpp) are a program of their own that also
# carries the label "security".
file(GLOB _extensions_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/extensions/*.cpp)
list(FILTER _extensions_sources EXCLUDE REGEX "/Hostile[^/]*\\.cpp$")
moxel_test_area(extensions SOURCES ${_extensions_sources})
file(GLOB _extensions_hostile CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/extensions/Hostile*.cpp)
add_executable(test_extensions_hostile ${_extensions_hostile})
target_link_libraries(test_extensions_hostile PRIVATE MoxelTestSupport GTest::gtest_main)
moxel_desktop_pch(test_extensions_hostile)
gtest_discover_tests(test_extensions_hostile DISCOVERY_MODE PRE_TEST
  PROPERTIES LABELS "extensions/security" TIMEOUT 120 ENVIRONMENT MOXEL_UNDER_TESTS=1
  RESOURCE_GROUPS ${MOXEL_TEST_SHARES})
