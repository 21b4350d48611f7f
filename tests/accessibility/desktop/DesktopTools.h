#pragma once
// Small tools of the desktop tests: waiting for a condition and typing as a user would.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

namespace moxel::testing {

// Polls `check` until it holds, at most `tries` times, 25 ms apart.
template <typename Check>
bool eventually(Check check, int tries = 200) {
    for (int i = 0; i < tries; ++i) {
        if (check()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    return false;
}

// Runs xdotool with these arguments (its keys come through XTest, as a user's would as far as
// the key tap can tell).
inline void xdotool(const std::string& arguments) {
    std::string command = "xdotool " + arguments;
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
}

}  // namespace moxel::testing
