#pragma once
// Where the road's features are wired: each offer source, focus step and key handler the app model
// made (RoadParts), and the smaller key handlers and the model's own focus step made here from
// the model's services, registered at its place. A new feature's place is its line in the list of
// its registry (OfferPlace, FocusPlace, KeyPlace); its registration is one line here.
namespace moxel {

struct AppModelSeams;
struct RoadParts;

// Registers the road's features of `parts` (once, as the model is built).
void composeRoad(const RoadParts& parts);

// Sets `seams.buildRoad` to buildRoad (Shell/Composition/RoadFeatures.h) and `seams.composeRoad`
// to composeRoad, each when empty.
void addRoadComposition(AppModelSeams& seams);

}  // namespace moxel
