moxel_folder(Core/Text)
moxel_folder(Core/Fill PAGE USES Text VIEWS Text)
moxel_folder(Core/Top PAGE USES Fill Text)
