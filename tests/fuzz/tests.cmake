# The fuzzing targets (fuzz/) built by scripts/fuzz.sh as the README says, each then run for two
# seconds from its seeds: a target whose sources no longer link, or whose own checks no longer
# hold for the code it reads, fails here rather than when someone next fuzzes. The build is the
# script's own (clang's libFuzzer and sanitizers) in the build folder's fuzz/, compiling each
# source once and again only when it changed; it takes both of the processors it is given, and
# so do the runs, two targets at a time (every_target.sh).
add_test(NAME fuzz.EveryTargetBuildsAndRuns
  COMMAND ${CMAKE_COMMAND} -E env FUZZ_BUILD_DIR=${CMAKE_BINARY_DIR}/fuzz FUZZ_JOBS=2
    ${CMAKE_CURRENT_LIST_DIR}/every_target.sh ${PROJECT_SOURCE_DIR}/scripts/fuzz.sh 2)
# Started first when no times are kept from an earlier run: it waits for both processors (both
# processors' shares when CTest is given scripts/test.sh's resources).
set_tests_properties(fuzz.EveryTargetBuildsAndRuns PROPERTIES LABELS fuzz PROCESSORS 2 TIMEOUT 1200 COST 60
  RESOURCE_GROUPS "shares:4")
