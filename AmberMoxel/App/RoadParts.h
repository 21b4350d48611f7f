#pragma once
// What the app model has made for the suggestion road and the key tap, handed to the composition
// root once, when the model is built (AppModelSeams::composeRoad). The root makes the road's
// smaller features from these services and registers every feature at its place: the offer
// sources (OfferPlace), the focus steps (FocusPlace) and the key handlers (KeyPlace).
// Main thread only; the references live as long as the model.
#include <memory>

#include "Pipeline/SuggestionPipeline.h"

namespace moxel {

class AppModel;
class FieldMarksReader;
class FocusListener;
class FrontApplication;
class HoldWatcher;
class KeyClaimsRefresh;
class KeyHandler;
class KeyHandlers;
class MainQueue;
class NotesList;
class OfferSource;
class TakeBackTyping;
class TypoFixes;

struct RoadParts {
    AppModel& model;
    // The road's ports; its registries, `offers` and `focus`, take the offer sources and focus steps.
    const SuggestionPipeline::Ports& ports;
    KeyHandlers& keys;  // the key tap's

    // The services the smaller features take.
    std::shared_ptr<const bool> alive;
    std::shared_ptr<MainQueue> main;
    std::shared_ptr<FrontApplication> front;
    std::shared_ptr<KeyClaimsRefresh> claims;
    std::shared_ptr<TypoFixes> typos;
    std::shared_ptr<TakeBackTyping> takeBack;
    HoldWatcher& holdWatcher;
    FieldMarksReader* marks = nullptr;  // the field's marks (none: no marks' keys)
    NotesList* notes = nullptr;         // their notes list (none: no list's keys)

    // The features the model made.
    std::shared_ptr<OfferSource> templateOffers;
    std::shared_ptr<OfferSource> extensionOffers;
    std::shared_ptr<FocusListener> display;
    std::shared_ptr<FocusListener> fillRoadSteps;
    std::shared_ptr<FocusListener> canvas;
    std::shared_ptr<KeyHandler> fillRoadKeys;
    std::shared_ptr<KeyHandler> actionMenu;
    std::shared_ptr<KeyHandler> caretMenus;
};

}  // namespace moxel
