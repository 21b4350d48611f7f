// The model that fills the card's blanks, over a real inference center: it names the model its
// requests go to, so that a model whose guesses from the screen are only offered is known.
#include <gtest/gtest.h>

#include "FillCard/FillRoad.h"
#include "FillEngine/FillInference.h"
#include "inference/CenterRig.h"

namespace moxel::test {
namespace {

class InferenceFillModelTest : public CenterRig {
protected:
    void chooseBuiltIn(const std::string& id) { preferences->set(PreferenceValue(id), "builtInModel"); }
};

TEST_F(InferenceFillModelTest, NamesTheModelThatFills) {
    struct Case {
        const char* name;
        std::string chosen;
        bool systemModel;
        std::optional<std::string> answers;
        bool offersScreen;
    } cases[] = {
        {"the chosen built-in model", "derure-8b-q1", false, "derure-8b-q1", true},
        {"the system model", "", true, "system.model", false},
    };
    for (const auto& c : cases) {
        center.reset();
        if (!c.chosen.empty()) chooseBuiltIn(c.chosen);
        std::vector<BuiltInModel> catalogue;
        if (!c.chosen.empty()) catalogue.push_back(installed(c.chosen, "weights " + c.chosen));
        make(catalogue, c.systemModel);
        if (c.systemModel) center->useSystemModel();
        std::shared_ptr<InferenceCenter> shared(center.get(), [](InferenceCenter*) {});
        InferenceFillModel model(shared);
        EXPECT_EQ(model.modelID(), c.answers) << c.name;
        const auto id = model.modelID();
        EXPECT_EQ(id && FillInference::offersScreenGuesses().count(*id) > 0, c.offersScreen) << c.name;
    }
}

}  // namespace
}  // namespace moxel::test
