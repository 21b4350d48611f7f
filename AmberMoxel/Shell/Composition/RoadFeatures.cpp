#include "Shell/Composition/RoadFeatures.h"

#include "App/AppModel.h"
#include "App/Ports/OverlayDisplay.h"
#include "App/RoadParts.h"
#include "Extensions/ExtensionOffers.h"
#include "Extensions/TemplateOfferSource.h"

namespace moxel {

RoadFeatures buildRoad(const RoadServices& services) {
    RoadFeatures features;
    // The grey text at other applications' carets, with the look and key names of the settings.
    features.display = std::make_shared<OverlayDisplay>(services.model, services.model.desktop(), services.main,
                                                        services.clock, services.claims, services.alive);
    services.ports.display = features.display;
    buildOfferSources(services, features);
    return features;
}

}  // namespace moxel
