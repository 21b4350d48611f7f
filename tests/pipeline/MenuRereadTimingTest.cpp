// A caret menu that follows keys the field does not show yet has the field read again after its
// pause: that read is still the key's request, its time counted from the key.
#include <algorithm>
#include <string>

#include "PipelineFixture.h"
#include "Pipeline/SuggestionPipeline.h"

namespace moxel::test {
namespace {

class MenuRereadTiming : public PipelineFixture {};

TEST_F(MenuRereadTiming, TheReadAgainCountsItsTimeFromTheKey) {
    struct Case {
        const char* name;
        double firstRead;  // how long the read before the menu's pause took
    };
    for (const Case& c : {Case{"a quick read", 0}, Case{"a slow read", 0.3}}) {
        SetUp();
        int rereads = 1;
        extend([&rereads](Hooks& s) {
            s.menuReread = [&rereads](const std::string&) -> std::optional<double> {
                if (rereads == 0) return std::nullopt;
                --rereads;
                return 0.015;
            };
        });
        field.prefix = "Thanks for th";
        field.holdReads = true;
        const double key = now();
        type("e");
        tick(c.firstRead);
        field.holdReads = false;
        field.release();
        queue->drain();
        EXPECT_TRUE(calls.empty()) << c.name << ": the menu's pause comes first";
        tick(0.015);
        ASSERT_EQ(calls.size(), 1u) << c.name;
        EXPECT_DOUBLE_EQ(pipeline().session().startedAt, key) << c.name;
        EXPECT_NEAR(calls[0].remaining, 2.0 - (now() - key), 1e-6) << c.name << ": the model has what is left of the key's time";
        // Nothing comes: the miss is counted two seconds after the key.
        auto timedOut = [this] {
            auto said = outcomes();
            return std::count(said.begin(), said.end(), std::string("timeout"));
        };
        tick(2.0 - (now() - key) - 0.001);
        EXPECT_EQ(timedOut(), 0) << c.name;
        tick(0.002);
        EXPECT_EQ(timedOut(), 1) << c.name;
    }
}

}  // namespace
}  // namespace moxel::test
