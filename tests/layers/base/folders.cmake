moxel_folder(Core/Text)
moxel_folder(Core/Fill USES Text)
moxel_folder(Core/Top USES Fill Text)
