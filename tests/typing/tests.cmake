# Typing tests: the typo-fix memory, the field tracker, the suggestion records, and the
# spinner and tip views, run with Qt offscreen on the software Quick backend and a manual clock.
set(_typing_dir ${CMAKE_CURRENT_SOURCE_DIR}/typing)

find_package(Qt6 REQUIRED COMPONENTS Core Gui Qml Quick)
if(TARGET Qt6::Platform)
  get_property(_platform_global TARGET Qt6::Platform PROPERTY IMPORTED_GLOBAL)
  if(NOT _platform_global)
    set_property(TARGET Qt6::Platform PROPERTY IMPORTED_GLOBAL TRUE)
  endif()
endif()

file(GLOB _typing_sources CONFIGURE_DEPENDS ${_typing_dir}/*.cpp)
moxel_test_area(typing SOURCES ${_typing_sources} LIBS AmberMoxelApp Qt6::Gui Qt6::Qml Qt6::Quick LABELS keyboard)
