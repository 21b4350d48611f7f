#include "Shell/Composition/RoadFeatures.h"

#include "App/AppModel.h"
#include "App/AppModelOptions.h"
#include "App/Ports/AppCards.h"
#include "App/Ports/CanvasPorts.h"
#include "App/Ports/OverlayDisplay.h"
#include "App/RoadParts.h"
#include "Overlay/SuggestionStyle.h"
#include "Pipeline/RoadPorts.h"
#include "Screen/WindowCapture.h"

namespace moxel {

RoadFeatures buildRoad(const RoadServices& services) {
    RoadFeatures features;
    buildModelPorts(services, features);
    // The grey text at other applications' carets, with the look and key names of the settings.
    features.display = std::make_shared<OverlayDisplay>(services.model, services.model.desktop(), services.main,
                                                        services.clock, services.claims, services.alive);
    services.ports.display = features.display;
    buildFillRoad(services, features);
    buildOfferSources(services, features);

    // Fields of applications that draw their own text, read from captures of their windows.
    auto windows = std::make_shared<PatientWindowCapture>(services.seams.windows, services.clock);
    auto fields = std::make_shared<AppCanvasFields>(
        services.model.editEvidence(),
        AppCanvasFields::Services{services.reader, services.apps, services.front, services.passwordFocus,
                                  features.display, services.alive});
    features.canvas = std::make_shared<CanvasReader>(
        CanvasReader::Dependencies{services.main, services.clock, std::make_shared<QtCanvasTimer>(), windows,
                                   services.seams.textRecognition, std::move(fields), services.apps.get()});
    services.ports.canvas = features.canvas;
    // Canvas fields that name their font are measured against the line read from the screen.
    SuggestionStyle::setTextRecognition(services.seams.textRecognition);

    // A test stands its fakes in for ports here; a port it gave is not made.
    if (services.seams.adjustPorts) services.seams.adjustPorts(services.ports);
    if (!services.ports.menus) buildCaretMenus(services, features);
    if (!services.ports.marks) buildFixMarks(services, features);
    // The model takes the action menu once the road is made; the cards port asks for it when a card
    // is to close.
    AppModel& model = services.model;
    if (!services.ports.cards)
        services.ports.cards = std::make_shared<AppCards>([&model] { return model.selectionMenu(); }, features.blankFill);
    buildActionMenu(services, features);
    return features;
}

}  // namespace moxel
