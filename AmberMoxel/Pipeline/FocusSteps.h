#pragma once
// The features that take part in a focus change: each registers once, at its FocusPlace (the list
// below), and is told every step in the order the road takes them (FocusStep), doing its own part
// and ignoring the rest. Within a step the listeners are told in the order of their places.
//
// A new feature derives from FocusListener, gets its own line in FocusPlace, and is added at that
// place by the composition root (Shell/Composition/RoadComposition.cpp). Main thread only.
#include <algorithm>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "Pipeline/RoadTypes.h"

namespace moxel {

class FocusListener {
public:
    virtual ~FocusListener() = default;
    virtual void focusStep(FocusStep step) = 0;
};

// Where a listener is told each step, first to last. One listener takes a place.
enum class FocusPlace {
    display,    // the grey text's display: the measured look of the old field
    appModel,   // the model's own part: notes, typing session, typos, activity, marks, the front app
    templates,  // the fill road: a template walk in the old field ends
    canvas,     // the screen-text reader of drawn fields
};

class FocusSteps {
public:
    // Puts `listener` among the others by its place, whatever the order of the calls. A place
    // already taken is refused (std::invalid_argument, nothing added); an empty listener is ignored.
    void add(FocusPlace place, std::shared_ptr<FocusListener> listener) {
        if (!listener) return;
        auto at = std::lower_bound(places_.begin(), places_.end(), place);
        if (at != places_.end() && *at == place)
            throw std::invalid_argument("Two focus listeners at one place (" + std::to_string(int(place)) + ").");
        listeners_.insert(listeners_.begin() + (at - places_.begin()), std::move(listener));
        places_.insert(at, place);
    }
    // Tells every listener, in the order of their places.
    void tell(FocusStep step) const {
        for (const auto& listener : listeners_) listener->focusStep(step);
    }
    const std::vector<std::shared_ptr<FocusListener>>& listeners() const { return listeners_; }
    const std::vector<FocusPlace>& places() const { return places_; }

private:
    std::vector<std::shared_ptr<FocusListener>> listeners_;
    std::vector<FocusPlace> places_;  // each listener's, alongside
};

}  // namespace moxel
