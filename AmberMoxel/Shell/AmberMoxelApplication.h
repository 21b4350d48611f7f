#pragma once
// The program's entry: the accessibility probe, or the application with its delegate and event
// loop until it quits.
namespace moxel::AmberMoxelApplication {

// Answers the process's exit status.
int main(int argc, char** argv);

}  // namespace moxel::AmberMoxelApplication
