# Team templates: the policy record, weekly counts and their model, signed team pack tokens,
# the team service client against an HTTPS stand-in, sending to the admins, and the team
# service inside the real app model.
file(GLOB _team_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/team/*Test.cpp)
moxel_test_area(team SOURCES ${_team_sources} LIBS AmberMoxelApp)
target_compile_definitions(test_team INTERFACE MOXEL_TEAM_REFERENCES="${CMAKE_CURRENT_SOURCE_DIR}/team/reference")
