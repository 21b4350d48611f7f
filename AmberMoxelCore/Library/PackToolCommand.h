#pragma once
// The pack tool's command line: which check to run on which files of a library working copy,
// what it prints and its exit status (0 done, 1 a check failed or found problems, 2 a usage
// error). Nothing is written but the fill results file of the "record" command, whole and
// atomically.
#include <ostream>
#include <string>
#include <vector>

namespace moxel::PackToolCommand {

// `arguments` are those after the program's name.
int run(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& error);

}  // namespace moxel::PackToolCommand
