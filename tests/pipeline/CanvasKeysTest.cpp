// The screen reading keeps the keys typed since its last reset; a read of the field's own text
// supersedes them, so text an application replaced never comes back from the screen.
#include <gtest/gtest.h>

#include "Pipeline/FeaturePorts.h"
#include "PipelineFixture.h"

namespace moxel::test {
namespace {

struct RecordingCanvas final : CanvasPort {
    std::vector<bool> resets;  // keepingCaret of each reset
    std::string typed;
    void type(const std::string& text) override { typed += text; }
    void accepted(const std::string&) override {}
    void reset(bool keepingCaret) override {
        resets.push_back(keepingCaret);
        typed.clear();
    }
    bool reads(const CanvasHost&) override { return false; }
    RoadCancel snapshot(const CanvasHost&, std::function<void(std::optional<FieldSnapshot>)> done) override {
        done(std::nullopt);
        return {};
    }
};

class CanvasKeys : public PipelineFixture {};

TEST_F(CanvasKeys, AReadOfTheFieldsOwnTextDropsTheKeysTheScreenReadingKept) {
    struct Case {
        const char* name;
        std::optional<FieldRead> answer;  // nothing: the field answers with its text
        bool drops;
    };
    const Case cases[] = {
        {"the field's text", std::nullopt, true},
        {"an empty field", FieldRead::blocked("Start typing to see a suggestion"), true},
        {"a refusal that says nothing of the text", FieldRead::blocked("Text composition in progress"), false},
        {"a host read from the screen", FieldRead::canvas(CanvasHost{}), false},
    };
    for (const auto& c : cases) {
        auto canvas = std::make_shared<RecordingCanvas>();
        extend([&](Hooks& h) { h.canvas = canvas; });
        field.prefix = "Dear Sam, ";
        if (c.answer) field.scripted.push_back(*c.answer);
        type("T");
        tick(1);
        EXPECT_EQ(!canvas->resets.empty(), c.drops) << c.name;
        EXPECT_EQ(canvas->typed.empty(), c.drops) << c.name;
    }
}

}  // namespace
}  // namespace moxel::test
