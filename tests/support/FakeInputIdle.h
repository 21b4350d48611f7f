#pragma once
// The desktop's idle time for tests: a fixed age, or a function of the test's own time.
#include <functional>

#include "Shell/TabPrewarmer.h"

namespace moxel {

class FakeInputIdle final : public InputIdle {
public:
    explicit FakeInputIdle(std::function<double()> age) : age_(std::move(age)) {}
    explicit FakeInputIdle(double age) : age_([age] { return age; }) {}
    double inputAge() override { return age_(); }

private:
    std::function<double()> age_;
};

}  // namespace moxel
