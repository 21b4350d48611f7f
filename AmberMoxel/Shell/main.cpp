// The program ambermoxel.
#include "Security/ProcessHardening.h"
#include "Shell/AmberMoxelApplication.h"

// Applies the hardening before the application's main runs, whose result becomes the exit code.
int main(int argc, char** argv) {
    moxel::ProcessHardening::apply();
    return moxel::AmberMoxelApplication::main(argc, argv);
}
