// Keys typed through the grey text are read back from the field: the suggestion stays when the
// field shows them in the look it was drawn in, and gives way to a fresh request when the field
// now draws its text in another typeface.
#include <gtest/gtest.h>

#include "Pipeline/SuggestionPipeline.h"
#include "appmodel/AppModelRoad.h"

namespace moxel {
namespace {

class SameReplyRuntime final : public moxel::testing::ServingRuntime {
public:
    explicit SameReplyRuntime(std::string reply) : ServingRuntime(BuiltInModel::catalog().front()), reply_(std::move(reply)) {}

protected:
    std::string complete(const CompletionRequest&, std::stop_token) override { return reply_; }

private:
    std::string reply_;
};

TEST(AppModelTypedThrough, TheReadBackKeepsTheSuggestionOnlyInTheLookItWasDrawnIn) {
    struct Case {
        const char* name;
        std::map<std::string, std::string> attributes;  // the field's look once the key is in
        bool kept;
    };
    const Case cases[] = {
        {"the same typeface", {{"family-name", "DejaVu Sans"}, {"size", "11"}}, true},
        {"another family", {{"family-name", "DejaVu Serif"}, {"size", "11"}}, false},
        {"another size", {{"family-name", "DejaVu Sans"}, {"size", "14"}}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto runtime = std::make_shared<SameReplyRuntime>(" the boats came in.");  // a sentence: no top-up
        moxel::testing::RoadRig rig({.builtIn = runtime});
        rig.show("Thanks for");
        rig.type(" ");
        ASSERT_TRUE(rig.run([&] { return !rig.model->pipeline().visibleSuggestion().empty(); }));
        ASSERT_EQ(runtime->requests(), 1);
        const std::string before = rig.model->pipeline().visibleSuggestion();
        ASSERT_EQ(before.substr(0, 1), "t");

        rig.access->fields["field"].attributes = c.attributes;
        rig.type("t");
        ASSERT_TRUE(rig.model->pipeline().typingThrough());
        ASSERT_TRUE(rig.run([&] { return !rig.model->pipeline().typingThrough(); }));
        if (c.kept) {
            EXPECT_EQ(rig.model->pipeline().visibleSuggestion(), before.substr(1));
            rig.run([] { return false; }, 0.5);
            EXPECT_EQ(runtime->requests(), 1) << "nothing asked again";
        } else {
            ASSERT_TRUE(rig.run([&] { return runtime->requests() == 2; })) << "a fresh request for the key";
        }
    }
}

}  // namespace
}  // namespace moxel
