#include "Shell/Composition/RoadFeatures.h"

#include "App/RoadParts.h"
#include "Extensions/ExtensionOffers.h"
#include "Extensions/TemplateOfferSource.h"

namespace moxel {

RoadFeatures buildRoad(const RoadServices& services) {
    RoadFeatures features;
    buildOfferSources(services, features);
    return features;
}

}  // namespace moxel
