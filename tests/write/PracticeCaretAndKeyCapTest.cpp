// The scratchpad's caret and the key cap after its grey guess, over a real app model and its
// suggestion road: the caret follows the desktop's Reduce Motion as it is switched, with no key
// pressed; the key that takes the next word shows after the guess once the Tab-hint delay has
// passed, and goes with the guess.
#include <gtest/gtest.h>

#include "Design/TabHintKeySizing.h"
#include "Kit/KitAppearance.h"
#include "WriteRig.h"
#include "support/ImageDifference.h"

namespace moxel {
namespace {

using writetest::eventually;
using writetest::WriteRig;

void switchDesktop(bool dark, bool reduceMotion) {
    DesktopLook look;
    look.dark = dark;
    look.reduceMotion = reduceMotion;
    KitAppearance::shared().setDesktop(look);
    kittest::settle();
}

TEST(PracticeCaret, FollowsReduceMotionSwitchedWhileTheEditorHasTheKeyboard) {
    switchDesktop(false, false);
    WriteRig rig;
    ASSERT_TRUE(rig.view());
    rig.type("Hello");
    ASSERT_TRUE(rig.view()->editorFocused());
    ASSERT_TRUE(rig.view()->blinking()) << "the caret blinks in the focused scratchpad";
    struct Step {
        const char* change;
        bool dark, reduceMotion;
        bool blinking;
    };
    const Step steps[] = {
        {"Reduce Motion on", false, true, false},
        {"dark, Reduce Motion still on", true, true, false},
        {"Reduce Motion off", true, false, true},
        {"light again", false, false, true},
    };
    for (const Step& s : steps) {
        switchDesktop(s.dark, s.reduceMotion);
        EXPECT_EQ(rig.view()->blinking(), s.blinking) << s.change;
        EXPECT_TRUE(rig.view()->caretOn()) << s.change << ": the caret shows at once";
    }
    switchDesktop(false, false);
}

// The key cap after the guess, and how it looks: reduced motion keeps the caret steady and the
// key's fade instant, so the picture is the settled one (MOXEL_UPDATE_REFERENCES=1 writes it
// afresh, to be looked at before it is kept).
TEST(PracticeKeyCap, TheNextWordKeyShowsAfterTheGuessOnceTheDelayHasPassed) {
    switchDesktop(false, true);
    WriteRig rig({" lovely", " spring", " flowers."});
    ASSERT_TRUE(rig.view());
    rig.quick->resize(1100, 720);
    rig.model->preferences().set(PreferenceValue(0.2), "tabHintDelay");
    ASSERT_TRUE(eventually([&] { return rig.model->inference().ready(); })) << "the stand-in model never got ready";
    rig.type("What a");
    ASSERT_TRUE(eventually([&] { return rig.view()->hasGuess(); })) << "no grey suggestion was drawn";
    ASSERT_TRUE(rig.view()->tabKey()) << "the guess leaves no room for the key";
    // The key that takes the next word, by its printed name ("tab" for ⇥).
    auto printed = sizeTabHintKey(rig.model->wordAccept().label, QFont());
    ASSERT_TRUE(printed);
    EXPECT_EQ(rig.view()->tabKey()->label, printed->label);
    ASSERT_TRUE(eventually([&] { return rig.view()->tabKeyShown(); })) << "the key never showed";
    EXPECT_DOUBLE_EQ(rig.view()->tabKeyOpacity(), rig.view()->guessOpacity());
    // It stands on the guess's line, after its end, inside the editor.
    const QRectF key = rig.view()->tabKeyFrame();
    const QRectF guess = rig.view()->guessArea();
    EXPECT_GT(key.left(), guess.left());
    EXPECT_LT(key.top(), guess.bottom());
    EXPECT_GT(key.bottom(), guess.top());
    EXPECT_TRUE(rig.view()->boundingRect().contains(key));
    kittest::settle(20);
    // The line with the guess and its key only: the heading names today and the status line the
    // model's latest timing.
    const QRect line = rig.view()->mapRectToScene(guess.united(key)).toAlignedRect().adjusted(-96, -16, 24, 16);
    EXPECT_TRUE(testing::looksAsReviewed(rig.quick->grabWindow().copy(line).convertToFormat(QImage::Format_RGB32),
                                         QString(MOXEL_WRITE_REFERENCES) + "/write-keycap-light.png"));
    // The key cap switched off in the settings goes at once; the guess stays (and the key does
    // not come back for it).
    rig.model->setTabHint(false);
    kittest::settle();
    EXPECT_FALSE(rig.view()->tabKeyShown());
    EXPECT_TRUE(rig.view()->hasGuess());
    rig.model->setTabHint(true);
    // Taking the word takes the key away with the guess it stood after (and the rest of the
    // guess waits a whole delay again, here longer than the test).
    rig.model->preferences().set(PreferenceValue(600.0), "tabHintDelay");
    rig.tab();
    ASSERT_TRUE(eventually([&] { return rig.text().startsWith("What a lovely"); })) << rig.text().toStdString();
    EXPECT_TRUE(rig.view()->hasGuess());
    EXPECT_FALSE(rig.view()->tabKeyShown());
    switchDesktop(false, false);
}

}  // namespace
}  // namespace moxel
