moxel_folder(Core/Text)
moxel_folder(Core/Fill USES Text)
