// The maintainers' pack tool: checks files of a library working copy.
#include <iostream>

#include "Library/PackToolCommand.h"

int main(int argc, char** argv) {
    return moxel::PackToolCommand::run(std::vector<std::string>(argv + 1, argv + argc), std::cout, std::cerr);
}
