// The program ambermoxel.
#include "Shell/AmberMoxelApplication.h"

int main(int argc, char** argv) { return moxel::AmberMoxelApplication::main(argc, argv); }
