#pragma once
// Where the typing services are built: the model hands the state and services they take
// (TypingServices, App/AppModelSeamsTyping.h), and the services come back for the model to keep
// (TypingFeatures): the typing rhythm, the take-back typing, typo fixing and its checks.
namespace moxel {

struct AppModelSeams;
struct TypingFeatures;
struct TypingServices;

// Builds the typing services of `services` (once, before the road's features are built).
TypingFeatures buildTyping(const TypingServices& services);

// Sets `seams.buildTyping` to buildTyping when empty.
void addTypingComposition(AppModelSeams& seams);

}  // namespace moxel
