/*
 * Puts the road's offer sources, focus steps and key handlers into their registries, each under a
 * named place. Most come ready made in the parts; the focus step of the app model and several key
 * handlers are created here from the services the parts carry. A second function installs this
 * wiring, together with the builder of the road, in the model's seams, so the model reaches both
 * through them.
 */
#include "Shell/Composition/RoadComposition.h"

#include "App/AppModelOptions.h"
#include "App/Ports/AppPipelineHost.h"
#include "App/Ports/AppTapOwner.h"
#include "App/RoadParts.h"
#include "Keyboard/KeyHandlers.h"
#include "MarkCanvas/FieldMarksReader.h"
#include "MarkCanvas/NotesList.h"
#include "Pipeline/FocusSteps.h"
#include "Pipeline/OfferSources.h"
#include "Pipeline/RoadPorts.h"
#include "Shell/Composition/RoadFeatures.h"

namespace moxel {

// The offer and focus registries and the typo fixing are dereferenced without a check, so they
// must be set before this runs.
void composeRoad(const RoadParts& parts) {
    // Asked before the model, in the order of their places.
    OfferSources& offers = *parts.ports.offers;
    offers.add(OfferPlace::templates, parts.templateOffers);
    offers.add(OfferPlace::extensions, parts.extensionOffers);

    FocusSteps& focus = *parts.ports.focus;
    focus.add(FocusPlace::display, parts.display);
    focus.add(FocusPlace::appModel, std::make_shared<AppFocusSteps>(parts.model, *parts.typos, parts.ports));
    focus.add(FocusPlace::templates, parts.fillRoadSteps);
    focus.add(FocusPlace::canvas, parts.canvas);

    KeyHandlers& keys = parts.keys;
    keys.add(KeyPlace::fillCard, parts.fillRoadKeys);
    // Marks and notes may be absent; their key handlers are then not registered at all.
    if (parts.marks) keys.add(KeyPlace::litMarks, std::make_shared<LitReturnKeys>(parts.marks, parts.holdWatcher));
    keys.add(KeyPlace::holdChord,
             std::make_shared<HoldKeyHandler>(parts.model, parts.holdWatcher, parts.takeBack, parts.alive));
    keys.add(KeyPlace::selectionShortcut, std::make_shared<SelectionShortcutHandler>(parts.model, parts.front, parts.alive));
    keys.add(KeyPlace::actionMenu, parts.actionMenu);
    if (parts.notes) keys.add(KeyPlace::notesList, std::make_shared<NotesListKeys>(parts.notes));
    if (parts.marks) keys.add(KeyPlace::markTip, std::make_shared<MarkTipKeys>(parts.marks));
    keys.add(KeyPlace::typoBackspace,
             std::make_shared<TypoBackspaceHandler>(parts.typos, parts.front, parts.claims, parts.alive));
    keys.add(KeyPlace::caretMenus, parts.caretMenus);
    keys.add(KeyPlace::undo, std::make_shared<TimeBackKeys>(parts.model, parts.front, parts.main, parts.alive));
}

void addRoadComposition(AppModelSeams& seams) {
    // A function the caller has already set stays, so a second call changes nothing.
    if (!seams.buildRoad) seams.buildRoad = buildRoad;
    if (!seams.composeRoad) seams.composeRoad = composeRoad;
}

}  // namespace moxel
