#pragma once
// A suite of reach cases on one application: the first case opens it on a desk of its own and
// the desk goes with the suite.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "reach/ReachDesk.h"

namespace moxel::test::reach {

class ReachSuite : public ::testing::Test {
protected:
    static void TearDownTestSuite() { desk_.reset(); }

    void open(const std::string& name) {
        if (desk_) return;
        auto app = application(name);
        ASSERT_TRUE(app) << "no application " << name;
        desk_ = std::make_unique<ReachDesk>(*app);
        if (auto problem = desk_->start()) FAIL() << *problem << desk_->diagnostics();
    }
    ReachDesk& desk() { return *desk_; }

    // Sends a terminal's line with Return and waits, 10 s at most, for its `cat` to hand back
    // `line`; answers the last line it handed back.
    std::string sendLine(const std::string& line) {
        if (!desk().key("Return")) return "";
        std::string last;
        auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (std::chrono::steady_clock::now() < until) {
            auto lines = desk().received();
            last = lines.empty() ? "" : lines.back();
            if (last == line) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return last;
    }

    static inline std::unique_ptr<ReachDesk> desk_;
};

}  // namespace moxel::test::reach
