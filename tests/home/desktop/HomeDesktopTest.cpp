// The real program on a desktop of its own, its main window on the Home tab. xdotool drives the
// finder as a user would: letters find a settings row with its rest shown as a guess, Tab takes
// the guess, Escape closes the card and then clears the text, and arrows with Return open the
// chosen result's place. The field's text is read over the accessibility bus.
#include "support/OwnFieldDesk.h"

namespace moxel::test {
namespace {

class HomeDesktop : public OwnFieldDesk {
protected:
    void SetUp() override { start("home", "Find"); }
};

TEST_F(HomeDesktop, TheFinderByKeys) {
    ASSERT_TRUE(focusField(20));

    // Letters, then Tab takes the guess of the best title that starts with them.
    bool guessed = eventually(
        [&] {
            key("ctrl+a BackSpace");
            type("emoj");
            if (!textIs("emoj", std::chrono::seconds(5))) return false;
            key("Tab");
            return textIs("emoji list", std::chrono::seconds(5));
        },
        std::chrono::seconds(60));
    ASSERT_TRUE(guessed) << "Tab did not take the guess" << diagnostics();
    // Escape closes the card and keeps the text; the next one clears it; the window stays.
    key("Escape");
    ASSERT_TRUE(textIs("emoji list")) << diagnostics();
    key("Escape");
    ASSERT_TRUE(textIs("")) << diagnostics();
    EXPECT_TRUE(app->running());

    // Arrows choose, Return opens the chosen place: the Home tab gives way to the Settings tab.
    type("keyb");
    ASSERT_TRUE(textIs("keyb")) << diagnostics();
    key("Down");
    key("Up");
    key("Return");
    ASSERT_TRUE(eventually([&] { return !field().has_value(); }, std::chrono::seconds(15)))
        << "Return did not open the result's place" << diagnostics();
    EXPECT_TRUE(app->running());
}

}  // namespace
}  // namespace moxel::test
