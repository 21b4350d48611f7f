#pragma once
// The features that take part in a focus change: each registers once and is told every step in
// the order the road takes them (FocusStep), doing its own part and ignoring the rest.
//
// Main thread only.
#include <memory>
#include <vector>

#include "Pipeline/RoadTypes.h"

namespace moxel {

class FocusListener {
public:
    virtual ~FocusListener() = default;
    virtual void focusStep(FocusStep step) = 0;
};

class FocusSteps {
public:
    void add(std::shared_ptr<FocusListener> listener) {
        if (listener) listeners_.push_back(std::move(listener));
    }
    // Tells every listener, in the order they were added.
    void tell(FocusStep step) const {
        for (const auto& listener : listeners_) listener->focusStep(step);
    }
    const std::vector<std::shared_ptr<FocusListener>>& listeners() const { return listeners_; }

private:
    std::vector<std::shared_ptr<FocusListener>> listeners_;
};

}  // namespace moxel
