/*
 * Turns the inference center's state into one card value and words it. `of` copies the center's
 * readings into plain `Facts`, `from` picks the kind from those facts alone, and `title` and
 * `summary` build sentences from the result. The tests in `from` run in order of precedence, so
 * moving one changes which state wins when several hold.
 */
#include "Inference/ModelCardState.h"

#include "Inference/InferenceCenter.h"
#include "Models/ModelDownloads.h"

namespace moxel {

ModelCardState ModelCardState::from(const Facts& facts) {
    if (facts.source != InferenceSource::builtIn) return {Kind::otherSource, false, {}};
    // Loading outranks a recorded problem, so a retry shows as loading even while `loadProblem` is
    // still set.
    if (facts.loading) return {Kind::loading, facts.standingIn, {}};
    if (facts.loadProblem) return {Kind::failed, facts.standingIn, *facts.loadProblem};
    if (facts.installed.contains(facts.builtInModelID)) {
        if (facts.ready && !facts.standingIn) return {Kind::ready, false, {}};
        return {Kind::loading, facts.standingIn, {}};
    }
    return {Kind::missing, facts.standingIn, {}};
}

ModelCardState ModelCardState::of(const InferenceCenter& center) {
    Facts facts;
    facts.source = center.source();
    facts.loading = center.loading();
    facts.ready = center.ready();
    facts.standingIn = center.standingIn();
    facts.loadProblem = center.loadProblem();
    facts.builtInModelID = center.builtInModelID();
    // Without downloads `installed` stays empty, so a model that is neither loading nor failed
    // comes out as missing.
    if (center.downloads()) facts.installed = center.downloads()->installed();
    return from(facts);
}

std::string ModelCardState::title(const std::string& model, const std::string& system) const {
    switch (kind) {
    case Kind::ready:
    case Kind::otherSource: return model + " writes your suggestions";
    case Kind::loading: return standingIn ? system + " writes until " + model + " is ready" : model + " is getting ready";
    case Kind::missing: return standingIn ? system + " writes until " + model + " is downloaded" : "No model is writing";
    case Kind::failed: return standingIn ? system + " writes until " + model + " can start" : "No model is writing";
    }
    return {};
}

std::string ModelCardState::summary(const std::string& model, const std::string& system) const {
    if (standingIn && kind != Kind::ready && kind != Kind::otherSource) return system + ", until " + model + " is ready";
    switch (kind) {
    case Kind::ready:
    case Kind::otherSource: return model + ", in use";
    case Kind::loading: return model + ", loading";
    case Kind::missing: return model + " isn\u2019t downloaded";
    case Kind::failed: return model + " failed to load";
    }
    return {};
}

}  // namespace moxel
