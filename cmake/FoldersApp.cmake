# The application's folder rules: one moxel_folder(AmberMoxel/<Folder> USES <Folder>...) per
# folder of the features layer (every folder but Linux/ and Shell/, which are layers of their own).
# Without any rule here the application's folders are checked by the layers alone.
