# App model tests: settings, recorded keys, invalidation, routes, readiness, start and stop, the
# key tap's hooks and the desktop's events, against a memory store, a manual clock and queue and
# stand-ins for the desktop (tests/appmodel/AppModelFakes.h).
file(GLOB _appmodel_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/appmodel/*Test.cpp)
moxel_test_area(appmodel SOURCES ${_appmodel_sources} LIBS AmberMoxelApp LABELS pipeline)
