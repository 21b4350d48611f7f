# Latency records, their log file and the signposts: unit tests on a manual clock.
moxel_test_area(latency LIBS AmberMoxelApp LABELS pipeline)
