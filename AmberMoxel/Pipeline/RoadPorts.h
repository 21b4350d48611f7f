#pragma once
// The ports a suggestion road is built on: the clocks and the main queue, the application's
// sides, the field, the model, the display and the feedback, the registries features add to, and
// the feature ports. The road (SuggestionPipeline) is made from one; its owner keeps the value to
// build the road again. Main thread only.
#include <memory>

#include "Pipeline/FocusSteps.h"
#include "Pipeline/OfferSources.h"

namespace moxel {

class CanvasPort;
class CardsPort;
class Clock;
class DisplayPort;
class FeedbackPort;
class FieldPort;
class LatencyRecorder;
class MainQueue;
class MarksPort;
class MenusPort;
class ModelPort;
class PromptSources;
class RoadApplication;
class RoadGate;
class RoadRecords;
class RoadTiming;
class TemplatesPort;
class TypoFixes;

// What the road is built on. The application's five sides and the next four ports are
// required (the constructor refuses a road without them); the feature ports are absent while
// their feature is not built, and the registries may be empty.
struct RoadPorts {
    std::shared_ptr<Clock> uptime;      // key times, stage times and deadlines (stops in sleep)
    std::shared_ptr<Clock> continuous;  // debounces and re-read waits (runs on in sleep)
    std::shared_ptr<MainQueue> main;

    std::shared_ptr<RoadGate> gate;
    std::shared_ptr<RoadTiming> timing;
    std::shared_ptr<PromptSources> prompt;
    std::shared_ptr<RoadRecords> records;
    std::shared_ptr<RoadApplication> app;
    std::shared_ptr<FieldPort> field;
    std::shared_ptr<ModelPort> model;
    std::shared_ptr<DisplayPort> display;
    std::shared_ptr<FeedbackPort> feedback;

    // Offer sources asked before a model request, and the listeners of a focus change.
    std::shared_ptr<OfferSources> offers = std::make_shared<OfferSources>();
    std::shared_ptr<FocusSteps> focus = std::make_shared<FocusSteps>();

    std::shared_ptr<MarksPort> marks;
    std::shared_ptr<MenusPort> menus;
    std::shared_ptr<CardsPort> cards;
    std::shared_ptr<TemplatesPort> templates;
    // Fields of applications that draw their own text, read from the screen (absent: none).
    std::shared_ptr<CanvasPort> canvas;
    // The typo fixer whose latest fix is marked (absent: no fix marks).
    std::shared_ptr<TypoFixes> typos;
    // Timing records (absent: nothing is recorded).
    std::shared_ptr<LatencyRecorder> latency;
};

}  // namespace moxel
