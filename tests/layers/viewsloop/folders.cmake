moxel_folder(Core/Text VIEWS Fill)
moxel_folder(Core/Fill USES Text VIEWS Text)
moxel_folder(Core/Top USES Fill Text)
