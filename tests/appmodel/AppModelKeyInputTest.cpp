// The key tap's inputs through the real app model: which of them end the writer's burst of
// typing for the measured typing speed, and which close the notes list beside the caret.
#include <gtest/gtest.h>

#include "App/AppModel.h"
#include "Kit/KitRegistration.h"
#include "MarkCanvas/NotesList.h"
#include "TimeBack/TimeBackRecorder.h"
#include "appmodel/AppModelRoad.h"

namespace moxel {
namespace {

using TapInput = KeyboardTap::Input;

struct KeyInputCase {
    const char* name;
    KeyboardTap::Input input;
    bool effect;
};

// Twenty keys a tenth of a second apart make a burst the speed counts once the writer stops:
// every input but a typed key stops the burst.
TEST(AppModelKeyInput, InputsThatAreNoTypingEndTheBurstOfTyping) {
    const KeyInputCase cases[] = {
        {"a held key's repeat", TapInput::repeated(), true},
        {"a caret move", TapInput::move(), true},
        {"a line break", TapInput::newline(), true},
        {"Escape", TapInput::escape(), true},
        {"an accept key", TapInput::accept(false), true},
        {"the manual shortcut", TapInput::manual(), true},
    };
    for (const KeyInputCase& c : cases) {
        SCOPED_TRACE(c.name);
        moxel::testing::RoadRig rig({.builtIn = std::make_shared<moxel::testing::NoModel>()});
        ASSERT_TRUE(rig.model->timeBack());
        const double start = rig.model->readClock();
        for (int i = 0; i < 20; ++i)
            rig.model->keyboard().owner()->input(TapInput::typing("a"), start + 0.1 * i);
        EXPECT_EQ(rig.model->timeBack()->speed().keys(), 0) << "the burst is under way";
        rig.model->keyboard().owner()->input(c.input, start + 2.0);
        EXPECT_EQ(rig.model->timeBack()->speed().keys(), c.effect ? 19 : 0);
        EXPECT_NEAR(rig.model->timeBack()->speed().seconds(), c.effect ? 1.9 : 0, 1e-9);
    }
}

// The list stands beside the caret: a caret move or a line break (a click in the field, Return
// the list did not take) leaves it pointing at nothing, and it closes.
TEST(AppModelKeyInput, TheNotesListClosesWhenTheCaretLeaves) {
    const KeyInputCase cases[] = {
        {"a caret move", TapInput::move(), true},
        {"a line break", TapInput::newline(), true},
        {"the manual shortcut", TapInput::manual(), false},
    };
    for (const KeyInputCase& c : cases) {
        SCOPED_TRACE(c.name);
        Kit::registerTypes();
        moxel::testing::RoadRig rig({.builtIn = std::make_shared<moxel::testing::NoModel>()});
        auto* list = rig.model->findChild<NotesList*>(QStringLiteral("notesList"), Qt::FindDirectChildrenOnly);
        ASSERT_TRUE(list);
        ASSERT_TRUE(list->open({{"r", NotesList::NoteRow::Kind::spelling, "cta \u2192 cat", "Fix"}}, Rect{200, 150, 2, 18}));
        rig.key(c.input);
        rig.fakes.queue->drain();
        EXPECT_EQ(list->isOpen(), !c.effect);
    }
}

}  // namespace
}  // namespace moxel
