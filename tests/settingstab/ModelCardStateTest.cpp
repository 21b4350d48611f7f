// The active model's card state from the inference center's facts, and its title and summary.
#include <gtest/gtest.h>

#include "Inference/ModelCardState.h"

namespace moxel {
namespace {

using CardKind = ModelCardState::Kind;
using CardFacts = ModelCardState::Facts;

// Checks which card state a set of facts leads to, then the title and summary each state gives.
// This helper builds the facts for a built-in model called "writer" and leaves the source at its
// default. Another model is installed in either case, so a list that is merely not empty must not
// count as having the writer. The first test feeds these facts to ModelCardState::from; the second
// builds its states by hand, so a fault in the rules cannot hide one in the words.
CardFacts builtIn(bool installed, bool loading, bool ready, bool standingIn, std::optional<std::string> problem = {}) {
    CardFacts facts;
    facts.builtInModelID = "writer";
    if (installed) facts.installed = {"other", "writer"};
    else facts.installed = {"other"};
    facts.loading = loading;
    facts.ready = ready;
    facts.standingIn = standingIn;
    facts.loadProblem = std::move(problem);
    return facts;
}

TEST(ModelCardState, FirstRuleThatAppliesDecides) {
    struct Case {
        const char* name;
        CardFacts facts;
        ModelCardState state;
    } cases[] = {
        {"installed and ready", builtIn(true, false, true, false), {CardKind::ready, false, ""}},
        {"ready while the system model still stands in", builtIn(true, false, true, true), {CardKind::loading, true, ""}},
        {"installed, not ready yet", builtIn(true, false, false, false), {CardKind::loading, false, ""}},
        {"loading wins over a problem", builtIn(true, true, false, false, "bad file"), {CardKind::loading, false, ""}},
        {"a load failure wins over a missing download", builtIn(false, false, false, true, "bad file"),
         {CardKind::failed, true, "bad file"}},
        {"not installed", builtIn(false, false, false, false), {CardKind::missing, false, ""}},
        {"not installed, system model standing in", builtIn(false, false, true, true), {CardKind::missing, true, ""}},
    };
    for (const Case& c : cases) EXPECT_EQ(ModelCardState::from(c.facts), c.state) << c.name;
    for (auto source : {InferenceSource::ollama, InferenceSource::cloud, InferenceSource::system}) {
        // With the built-in source these facts would give loading, so the result shows that the
        // source is looked at first.
        CardFacts facts = builtIn(false, true, false, true, "bad file");
        facts.source = source;
        EXPECT_EQ(ModelCardState::from(facts).kind, CardKind::otherSource);
    }
}

// Loading, missing and failed share one summary while the system model stands in; their titles
// still differ. The problem text "x" appears in neither.
TEST(ModelCardState, TitlesAndSummariesNameTheModelAndWhatStandsIn) {
    struct Case {
        ModelCardState state;
        const char* title;
        const char* summary;
    } cases[] = {
        {{CardKind::ready, false, ""}, "Writer writes your suggestions", "Writer, in use"},
        {{CardKind::otherSource, false, ""}, "Writer writes your suggestions", "Writer, in use"},
        {{CardKind::loading, true, ""}, "System writes until Writer is ready", "System, until Writer is ready"},
        {{CardKind::loading, false, ""}, "Writer is getting ready", "Writer, loading"},
        {{CardKind::missing, true, ""}, "System writes until Writer is downloaded", "System, until Writer is ready"},
        {{CardKind::missing, false, ""}, "No model is writing", "Writer isn\u2019t downloaded"},
        {{CardKind::failed, true, "x"}, "System writes until Writer can start", "System, until Writer is ready"},
        {{CardKind::failed, false, "x"}, "No model is writing", "Writer failed to load"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.state.title("Writer", "System"), c.title);
        EXPECT_EQ(c.state.summary("Writer", "System"), c.summary);
    }
}

}  // namespace
}  // namespace moxel
