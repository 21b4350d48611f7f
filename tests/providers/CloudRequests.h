#pragma once
// The field the cloud provider tests ask about, and its suggestion request.
#include "Completion/CompletionRequest.h"
#include "Completion/TextContext.h"

namespace moxel::test {

// Cloud models are asked for the completed final clause, so scripted replies begin with it.
inline const TextContext cloudContext{"Thanks for the update. I will ", "", "", ""};
// The suggestion request of `cloudContext` with 30 seconds to go.
inline const CompletionRequest cloudSuggestion{.context = cloudContext, .remaining = 30};

}  // namespace moxel::test
