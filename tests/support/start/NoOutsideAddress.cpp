// Linked into every test program: before any test runs, the extension library's address is a
// loopback port nobody answers, so a test that reads the catalogue without its own stand-in finds
// the library unreachable at once instead of reaching the shipped address outside the machine.
// Tests that serve a library point the registry at their stand-in and put this address back.
#include "Library/ExtensionRegistry.h"

namespace {

const bool nowhere = [] {
    moxel::ExtensionRegistry::setBase("https://127.0.0.1:9/");
    return true;
}();

}  // namespace
