# App model tests: settings, recorded keys, invalidation and routes against a memory store and
# recording stand-ins for the services the model drives.
moxel_test_area(appmodel SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/appmodel/AppModelTest.cpp
                LIBS AmberMoxelApp LABELS pipeline)
