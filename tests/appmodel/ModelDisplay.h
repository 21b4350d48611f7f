#pragma once
// The grey text's display of a model (to look at its overlay in a test).
#include "App/AppModel.h"
#include "App/Ports/OverlayDisplay.h"
#include "Pipeline/SuggestionPipeline.h"

namespace moxel::testing {

inline OverlayDisplay& displayOf(AppModel& model) {
    return dynamic_cast<OverlayDisplay&>(*model.pipeline().ports().display);
}

}  // namespace moxel::testing
