// Typed-through keys the host does not show drop the suggestion for a fresh request of the key
// that led there: that request goes as a typed key's does, the model asked on the field just
// read while the request reads it again.
#include <string>

#include "PipelineFixture.h"
#include "Pipeline/SuggestionPipeline.h"

namespace moxel::test {
namespace {

class DropThroughRequest : public PipelineFixture {};

TEST_F(DropThroughRequest, TheFreshRequestAsksTheModelWhileTheFieldIsRead) {
    struct Case {
        const char* name;
        std::string shows;  // the field as the read-backs find it
        int readBacks;
    };
    const Case cases[] = {
        {"the host shows other text", "I will call you Sam", 1},
        {"the host stays behind", "I will call you", 7},
    };
    for (const Case& c : cases) {
        SetUp();
        extend([](Hooks& s) { s.usesRemote = [] { return false; }; });  // the model on this computer
        showSuggestion("I will call you", " tomorrow after lunch.");
        ASSERT_EQ(calls.size(), 1u) << c.name;
        pipeline().handleInput(KeyboardTap::Input::typing(" "), now());
        ASSERT_TRUE(pipeline().typingThrough()) << c.name;
        field.prefix = c.shows;
        for (int i = 0; i < c.readBacks; ++i) field.scripted.push_back(FieldRead::ready(field.snapshot()));
        field.holdReads = true;  // the fresh request's read waits
        for (int i = 0; i < 600 && field.held.empty(); ++i) tick(0.001);
        ASSERT_EQ(field.held.size(), 1u) << c.name << ": the fresh request reads the field";
        ASSERT_EQ(calls.size(), 2u) << c.name << ": the model is asked before the read answers";
        EXPECT_EQ(calls[1].request.prefix, c.shows) << c.name;
        EXPECT_TRUE(pipeline().speculating()) << c.name;
        field.holdReads = false;
        field.release();
        queue->drain();
        EXPECT_EQ(calls.size(), 2u) << c.name << ": the read proves the early request, which is kept";
        answer(" tomorrow", 1);
        EXPECT_EQ(pipeline().session().suggestion, " tomorrow") << c.name;
    }
}

}  // namespace
}  // namespace moxel::test
