moxel_folder(Core/Text USES Top)
moxel_folder(Core/Fill USES Text)
moxel_folder(Core/Top USES Fill Text)
