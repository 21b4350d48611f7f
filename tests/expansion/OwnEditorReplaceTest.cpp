// A line command's text put into one of the program's own editors, through the real app model:
// the road keeps the editor's text and caret as they are once the text is in, as it does after
// any edit of its own there.
#include <gtest/gtest.h>

#include "Pipeline/SuggestionPipeline.h"
#include "expansion/TemplateRoad.h"
#include "library/OwnEditor.h"
#include "templates/TemplateTestSupport.h"

namespace moxel {
namespace {

TEST(OwnEditorReplace, TheRoadKnowsTheEditorAsTheCommandLeftIt) {
    struct Case {
        const char* name;
        std::string typed;
        std::string shown;
    };
    const std::vector<Case> cases = {
        {"a plain template after words", "Re: ;plain", "Re: thanks, all well."},
        {"a template of two lines", "Notes\n;lines", "Notes\nSee you,\nDana"},
    };
    moxel::testing::TemplateRoad road(
        {test::makeTemplate("plain", "Thanks, all well.", "7d4e5f6a-7b8c-4d9e-8f0a-1b2c3d4e5f71"),
         test::makeTemplate("lines", "See you,\nDana", "7d4e5f6a-7b8c-4d9e-8f0a-1b2c3d4e5f72")});
    ASSERT_TRUE(road.runUntil([&] { return road.rig->model->templates().loaded(); }));
    SuggestionPipeline& pipeline = road.rig->model->pipeline();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto editor = std::make_shared<test::OwnEditor>();
        editor->set(c.typed);
        ASSERT_TRUE(road.rig->model->expandSlashCommand(editor));
        ASSERT_TRUE(road.drainUntil([&] { return editor->content == c.shown; })) << editor->content;
        EXPECT_EQ(pipeline.practiceText(), std::optional<std::string>(c.shown));
        EXPECT_EQ(pipeline.practiceSelection(), std::optional<UTF16Range>(UTF16Range{utf16Length(c.shown), 0}));
    }
}

}  // namespace
}  // namespace moxel
